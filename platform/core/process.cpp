#include "platform/core/process.h"

#include <cstdio>
#include <cstdlib>

void ExitProcess(UINT uExitCode) {
    std::fflush(nullptr);
    std::exit(static_cast<int>(uExitCode));
}
