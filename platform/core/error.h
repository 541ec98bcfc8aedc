// The thread's last error.
#pragma once

#include "platform/core/wintypes.h"

void SetLastError(DWORD dwErrCode);
DWORD GetLastError();
