// Waiting on kernel objects: every object that can be waited for (mutexes,
// processes) implements Waitable, and WaitForSingleObject works on any of
// their handles.
#pragma once

#include "platform/core/clock.h"
#include "platform/core/handles.h"
#include "platform/core/wintypes.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

namespace qx::core {

struct Waitable : KernelObject {
    // WAIT_OBJECT_0 (or WAIT_ABANDONED) when the object was signalled within
    // `ms` milliseconds of the clock, WAIT_TIMEOUT otherwise.
    virtual DWORD Wait(DWORD ms) = 0;
};

}  // namespace qx::core

// WAIT_FAILED with ERROR_INVALID_HANDLE for a handle that is not open or
// cannot be waited for.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
