#include "platform/core/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void ExitProcess(UINT uExitCode) {
    std::fflush(nullptr);
    std::exit(static_cast<int>(uExitCode));
}
