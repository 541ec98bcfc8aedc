// Ending the process: the program's normal end (exit handlers run, so a UI
// script's transcript is closed) with the given exit code.
#pragma once

#include "platform/core/wintypes.h"

[[noreturn]] void ExitProcess(UINT uExitCode);
