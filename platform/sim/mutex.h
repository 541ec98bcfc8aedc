// Mutexes. A named mutex belongs to the simulated machine: every process
// that runs on the same root and opens the name shares it (a lock file in
// the machine's "mutexes" folder holds the ownership), so a second program
// run sees the first one's hold. An unnamed one lives in its process.
// The owning thread may take it again; each take needs its own release.
#pragma once

#include "platform/core/wait.h"
#include "platform/core/wintypes.h"
#include "platform/sim/files.h"

inline constexpr DWORD ERROR_NOT_OWNER = 288;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE hMutex);
