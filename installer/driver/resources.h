// Registers the driver installer's strings and dialogs for the program in
// the given interface language (0x411 Japanese, 0x409 English; any other
// takes the Japanese table).
#pragma once

#include "platform/core/wintypes.h"
#include "platform/mfc/afxwin.h"

namespace qx::installer {
void RegisterDenvikResources(LANGID language);
// A string of the table in use; empty when it holds none.
CString LoadText(UINT id);
}
