/*
 * Each critical section is backed by a heap-allocated std::recursive_mutex whose address sits in
 * the structure's Lock field, and LockOf turns it back into the mutex for every call. Initialize
 * must come before any enter or leave. Delete frees the mutex and clears the pointer, so the
 * section needs Initialize again before reuse. RecursionCount changes only while the mutex is
 * held.
 */
#include "platform/core/sync.h"

#include <mutex>

namespace {

std::recursive_mutex& LockOf(LPCRITICAL_SECTION section) {
    return *static_cast<std::recursive_mutex*>(section->Lock);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
    lpCriticalSection->Lock = new std::recursive_mutex;
    lpCriticalSection->RecursionCount = 0;
    lpCriticalSection->SpinCount = dwSpinCount;
    return TRUE;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    InitializeCriticalSectionAndSpinCount(lpCriticalSection, 0);
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    LockOf(lpCriticalSection).lock();
    ++lpCriticalSection->RecursionCount;  // only the owner writes it
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    if (!LockOf(lpCriticalSection).try_lock()) return FALSE;
    ++lpCriticalSection->RecursionCount;
    return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    // The count drops before unlocking, while this thread still owns the lock, so no other thread
    // can be writing it at the same moment.
    --lpCriticalSection->RecursionCount;
    LockOf(lpCriticalSection).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    delete static_cast<std::recursive_mutex*>(lpCriticalSection->Lock);
    lpCriticalSection->Lock = nullptr;
    lpCriticalSection->RecursionCount = 0;
}
