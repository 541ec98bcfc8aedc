// Time: Sleep and the tick counts read one replaceable clock. By default it is
// the real monotonic clock; tests install a ManualClock whose time moves only
// when told, so nothing waits for real seconds. Anything that waits with a
// timeout (the window system's timers, polling loops) waits on this clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/wintypes.h"

inline constexpr DWORD INFINITE = 0xFFFFFFFF;

void Sleep(DWORD dwMilliseconds);
// Milliseconds of the current clock; the 32-bit count wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

namespace qx::core {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary fixed start.
    virtual uint64_t NowMs() = 0;
    virtual void Sleep(DWORD ms) = 0;
    // Blocks until `ready()` holds or `timeoutMs` of this clock's time have
    // passed (INFINITE: no limit); answers whether `ready()` held. `ready` is
    // called without any lock of the clock held, first at once and again after
    // every WakeWaiters(), so whoever changes what it looks at must call
    // WakeWaiters() afterwards.
    virtual bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs) = 0;
    // Makes every waiter look at its condition again.
    void WakeWaiters();

protected:
    // Guards the wake count (and a derived clock's own time); a change of the
    // wake count is what waiters wait for.
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t wakeCount_ = 0;
};

// The host's monotonic clock.
class RealClock : public Clock {
public:
    uint64_t NowMs() override;
    void Sleep(DWORD ms) override;
    bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs) override;
};

// A clock that stands still until Advance. With auto-advance on (the default)
// a Sleep or a timed wait that is not satisfied moves the clock forward by its
// time instead of blocking, as if the time had passed at once; with it off they
// block until another thread advances the clock far enough.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint64_t startMs = 0) : now_(startMs) {}
    uint64_t NowMs() override;
    void Sleep(DWORD ms) override;
    bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs) override;
    void Advance(uint64_t ms);
    void SetAutoAdvance(bool on);
    // Total milliseconds asked of Sleep on this clock (tests check pauses).
    uint64_t SleptMs();

private:
    uint64_t now_;
    bool autoAdvance_ = true;
    uint64_t slept_ = 0;
};

// The clock in use (the real one unless another is installed).
std::shared_ptr<Clock> CurrentClock();

// Installs a clock for a scope and puts the previous one back afterwards.
class ScopedClock {
public:
    explicit ScopedClock(std::shared_ptr<Clock> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::shared_ptr<Clock> previous_;
};

}  // namespace qx::core
