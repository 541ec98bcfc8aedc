/*
 * Provides the time source behind Sleep and GetTickCount: RealClock uses the steady clock and real
 * thread sleeps, and ManualClock keeps a virtual time moved by Advance or, when auto-advance is
 * on, by Sleep itself. Both share a mutex, a wake counter and a condition variable, so WaitUntil
 * can notice any change announced by WakeWaiters or Advance. One process-wide clock is current at
 * a time, and a ScopedClock swaps it in and puts the previous one back when destroyed.
 */
#include "platform/core/clock.h"

#include <chrono>
#include <thread>

namespace qx::core {

void Clock::WakeWaiters() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakeCount_;
    changed_.notify_all();
}

uint64_t RealClock::NowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::Sleep(DWORD ms) {
    if (ms == INFINITE) {
        // INFINITE never returns. The thread sleeps a day at a time forever.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    if (ms == 0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool RealClock::WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen = wakeCount_;
        }
        // Read the wake count before looking, so a change made after the look
        // and announced by WakeWaiters() is never missed.
        if (ready()) return true;
        std::unique_lock<std::mutex> lock(mutex_);
        auto woken = [&] { return wakeCount_ != seen; };
        if (timeoutMs == INFINITE) {
            changed_.wait(lock, woken);
        } else if (!changed_.wait_until(lock, deadline, woken)) {
            lock.unlock();
            return ready();
        }
    }
}

uint64_t ManualClock::NowMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

// slept_ adds up every requested delay. Without auto-advance the caller blocks until Advance moves
// now_ to the target. For example, at now 5000 a Sleep(300) waits for now_ to reach 5300.
void ManualClock::Sleep(DWORD ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    slept_ += ms;
    uint64_t target = now_ + ms;
    if (autoAdvance_) {
        now_ = target;
        ++wakeCount_;
        changed_.notify_all();
        return;
    }
    changed_.wait(lock, [&] { return now_ >= target; });
}

bool ManualClock::WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs) {
    uint64_t deadline;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deadline = now_ + timeoutMs;
    }
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen = wakeCount_;
        }
        if (ready()) return true;
        std::unique_lock<std::mutex> lock(mutex_);
        // A wake between the check and taking the lock means the state may have changed, so it is
        // checked again before waiting.
        if (wakeCount_ != seen) continue;
        if (timeoutMs != INFINITE) {
            if (now_ >= deadline) {
                lock.unlock();
                return ready();
            }
            if (autoAdvance_) {
                // Nothing else will happen: let the timeout pass at once.
                now_ = deadline;
                ++wakeCount_;
                changed_.notify_all();
                lock.unlock();
                return ready();
            }
        }
        changed_.wait(lock, [&] { return wakeCount_ != seen; });
    }
}

void ManualClock::Advance(uint64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += ms;
    ++wakeCount_;
    changed_.notify_all();
}

void ManualClock::SetAutoAdvance(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    autoAdvance_ = on;
}

uint64_t ManualClock::SleptMs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return slept_;
}

namespace {

std::mutex& CurrentMutex() {
    static std::mutex mutex;
    return mutex;
}

// A single shared instance, so resetting to null restores the same real clock object.
std::shared_ptr<Clock> TheRealClock() {
    static std::shared_ptr<Clock> real = std::make_shared<RealClock>();
    return real;
}

std::shared_ptr<Clock>& CurrentSlot() {
    static std::shared_ptr<Clock> clock = TheRealClock();
    return clock;
}

}  // namespace

std::shared_ptr<Clock> CurrentClock() {
    std::lock_guard<std::mutex> lock(CurrentMutex());
    return CurrentSlot();
}

namespace {

// Installs a clock; null goes back to the real one.
void SetClock(std::shared_ptr<Clock> clock) {
    std::lock_guard<std::mutex> lock(CurrentMutex());
    CurrentSlot() = clock ? std::move(clock) : TheRealClock();
}

}  // namespace

// The previous clock is captured before the new one is installed, so nested scopes restore in
// reverse order.
ScopedClock::ScopedClock(std::shared_ptr<Clock> clock) : previous_(CurrentClock()) {
    SetClock(std::move(clock));
}

ScopedClock::~ScopedClock() { SetClock(std::move(previous_)); }

}  // namespace qx::core

void Sleep(DWORD dwMilliseconds) { qx::core::CurrentClock()->Sleep(dwMilliseconds); }

// The millisecond count is cut to 32 bits, so the value wraps after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(qx::core::CurrentClock()->NowMs()); }

ULONGLONG GetTickCount64() { return qx::core::CurrentClock()->NowMs(); }
