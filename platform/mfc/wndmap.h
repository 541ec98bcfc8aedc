// Internal to platform/mfc: the map from windows to their objects, and the
// exception that ends a failed data exchange inside UpdateData.
#pragma once

#include "platform/mfc/afxwin.h"

namespace qx::mfc {

struct DataExchangeFailure {};

CWnd* MapPermanent(HWND hwnd);
CWnd* MapTemporary(HWND hwnd);
// The window system's id of the calling thread (PostThreadMessage takes it).
DWORD CurrentUiThreadId();

}  // namespace qx::mfc
