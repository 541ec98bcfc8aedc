/*
 * Looks up a handle as a Waitable object and hands the wait to it, failing on unknown handles.
 */
#include "platform/core/wait.h"

#include "platform/core/error.h"

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto object = qx::core::LookupHandleAs<qx::core::Waitable>(hHandle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return object->Wait(dwMilliseconds);
}
