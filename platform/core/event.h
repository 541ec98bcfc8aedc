// Events: kernel objects that a thread signals and others wait for, with
// manual or automatic reset. An event can also stand for a transfer in
// progress on a device: waiting for it lets the transfer complete.
#pragma once

#include <functional>
#include <mutex>

#include "platform/core/wait.h"
#include "platform/core/wintypes.h"

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD ERROR_IO_INCOMPLETE = 996;
inline constexpr DWORD ERROR_IO_PENDING = 997;
inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;

// Names are not supported: a named event fails with ERROR_INVALID_PARAMETER.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

namespace qx::core {

class Event : public Waitable {
public:
    Event(bool manualReset, bool signalled) : manual_(manualReset), signalled_(signalled) {}
    // WAIT_OBJECT_0 when signalled within `ms` of the clock; a transfer the
    // event stands for is given the time to complete (real milliseconds, as
    // the device is a real one).
    DWORD Wait(DWORD ms) override;
    void Set();
    void Reset();
    // The transfer this event reports from now on: called by a wait with its
    // milliseconds, it completes the transfer when it can (and sets the
    // event). Null when no transfer is in progress.
    void SetTransfer(std::function<void(DWORD ms)> complete);

private:
    bool TakeSignal();
    std::mutex mutex_;
    bool manual_;
    bool signalled_;
    std::function<void(DWORD ms)> transfer_;
};

}  // namespace qx::core
