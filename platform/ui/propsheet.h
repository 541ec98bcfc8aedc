// The property sheet host shared by PropertySheetW and the common property
// sheet UI: a modal sheet with a tab per page, pages made when first shown.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/commctrl.h"

namespace qx::ui::detail {

struct SheetOptions {
    HWND owner = nullptr;
    std::u16string title;
    std::vector<HPROPSHEETPAGE> pages;
    int startPage = 0;
    bool noApply = false;
};

// Runs the sheet; answers 1 after OK (2 or 3 when a page asked for a restart
// or reboot), 0 after Cancel, -1 when the sheet could not be shown.
INT_PTR RunPropertySheet(const SheetOptions& options);

}  // namespace qx::ui::detail
