// The process: its id, and its normal end (exit handlers run, so a UI
// script's transcript is closed) with the given exit code.
#pragma once

#include "platform/core/wintypes.h"

// The host's process id (names of temporary files carry it, so a file that a
// run which has ended left behind can be told from one still being written).
DWORD GetCurrentProcessId();
[[noreturn]] void ExitProcess(UINT uExitCode);
