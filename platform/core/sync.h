// Critical sections: recursive locks owned by a thread, as Windows' are. The
// structure holds only a pointer to its lock, so it can live in any record.
#pragma once

#include "platform/core/wintypes.h"

struct CRITICAL_SECTION {
    void* Lock;            // the lock, made by InitializeCriticalSection
    LONG RecursionCount;   // entries of the owning thread not yet left
    DWORD SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Waits for the section; the owning thread may enter again (each entry needs
// its own leave).
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Enters without waiting: TRUE when entered (or already owned by this thread).
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
