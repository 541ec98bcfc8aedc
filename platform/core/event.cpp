/*
 * Events keep a signalled flag under their own mutex. A wait first lets any pending transfer spend
 * the time, and otherwise waits on the current clock, which rechecks TakeSignal after every
 * WakeWaiters that Set calls. The waiter that takes an auto-reset signal clears it. The handle
 * functions look events up and report ERROR_INVALID_HANDLE for anything else.
 */
#include "platform/core/event.h"

#include "platform/core/clock.h"
#include "platform/core/error.h"

namespace qx::core {

// An auto-reset event is cleared by the waiter that takes it, so each Set releases a single
// waiter.
bool Event::TakeSignal() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!signalled_) return false;
    if (!manual_) signalled_ = false;
    return true;
}

DWORD Event::Wait(DWORD ms) {
    // The transfer is copied under the lock but run outside it, since completing it calls Set,
    // which locks mutex_.
    std::function<void(DWORD)> transfer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!signalled_) transfer = transfer_;
    }
    if (transfer) transfer(ms);
    if (TakeSignal()) return WAIT_OBJECT_0;
    // The transfer has already spent the wait's time, so there is no further wait on the clock.
    if (transfer) return WAIT_TIMEOUT;
    bool got = CurrentClock()->WaitUntil([this] { return TakeSignal(); }, ms);
    return got ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
        // A signalled event has no transfer left to complete.
        transfer_ = nullptr;
    }
    // Required after signalled_ changes, so that clock waiters rerun TakeSignal.
    CurrentClock()->WakeWaiters();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

void Event::SetTransfer(std::function<void(DWORD ms)> complete) {
    std::lock_guard<std::mutex> lock(mutex_);
    transfer_ = std::move(complete);
}

}  // namespace qx::core

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
    if (lpName && *lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Success clears the last error.
    SetLastError(NO_ERROR);
    return qx::core::AddHandle(std::make_shared<qx::core::Event>(bManualReset != FALSE, bInitialState != FALSE));
}

namespace {
template <class F>
BOOL OnEvent(HANDLE h, F f) {
    auto e = qx::core::LookupHandleAs<qx::core::Event>(h);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    f(*e);
    return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE hEvent) { return OnEvent(hEvent, [](qx::core::Event& e) { e.Set(); }); }
BOOL ResetEvent(HANDLE hEvent) { return OnEvent(hEvent, [](qx::core::Event& e) { e.Reset(); }); }
