// Texts of the program's string table.
#pragma once

#include "platform/mfc/afxwin.h"

namespace qx::installer {

// The string of that id; empty when the table has none.
inline CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace qx::installer
