// The paper registration dialog (114) and the reference-paper dialog (121)
// the paper page opens: the size limits of a head density, a new paper's
// defaults, the dialog's fields and its checks.
#pragma once

#include "driver/common/devmode.h"
#include "driver/common/paper_limits.h"
#include "driver/ui/sheet/sheetcontext.h"

inline constexpr int DLG_PAPER_REGISTER = 114;
inline constexpr int DLG_REFERENCE_PAPER = 121;
INT_PTR PaperRegisterDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ReferencePaperDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The 16 size limits (ComputePaperLimits) converted: direction 0 to 0.001
// inch, 1 back to 0.1 mm.
void ConvertPaperLimits(WORD* limits, int direction);
