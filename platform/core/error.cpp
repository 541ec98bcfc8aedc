/*
 * Keeps one last error per thread, starting at zero.
 */
#include "platform/core/error.h"

namespace {
thread_local DWORD t_lastError = 0;
}

void SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }
DWORD GetLastError() { return t_lastError; }
