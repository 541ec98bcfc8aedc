// The process: its id, its normal end (exit handlers run, so a UI script's
// transcript is closed) with the given exit code, and other processes of the
// host opened by their id.
#pragma once

#include "platform/core/access.h"
#include "platform/core/wintypes.h"

// The host's process id (names of temporary files carry it, so a file that a
// run which has ended left behind can be told from one still being written).
DWORD GetCurrentProcessId();
[[noreturn]] void ExitProcess(UINT uExitCode);

// Opens the host's process `dwProcessId`. The handle stays bound to that
// process, also once it has ended and its id is given to another; waiting
// for it (WaitForSingleObject) answers WAIT_OBJECT_0 once the process has
// ended, WAIT_TIMEOUT while it runs. No process with the id (an ended one
// that its parent has reaped, the id 0): NULL with ERROR_INVALID_PARAMETER;
// the host refusing the look: NULL with ERROR_ACCESS_DENIED. The access
// asked is not checked.
HANDLE OpenProcess(ACCESS_MASK dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
