// The utility page: buttons that open the settings-file, download-font, test
// print and device-settings dialogs.
#include "driver/ui/device/devicelib.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/settings/settingsfile.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"

namespace {

constexpr int kDevice = 1184, kTestPrint = 1183, kBackup = 1180, kFontInfo = 1181;

// Each button is paired with the dialog it opens. A click on a control that is not in this table
// opens nothing but is still reported as handled.
constexpr struct {
    int Button;
    int DialogId;
} kUtilityButtons[] = {{kBackup, DLG_BACKUP}, {kFontInfo, DLG_FONT_INFO}, {kTestPrint, DLG_TEST_PRINT}, {kDevice, DLG_DEVICE}};

// The device dialog's fill; on this page only its permission row tells.
void FillUtilityPage(HWND page, SHEETCONTEXT* context) { DisableWithoutPermission(page, context, DLG_DEVICE); }

constexpr PAGEDESC kUtilityPage{
    [](HWND page, SHEETCONTEXT* context) {
        // In document and advanced modes the backup and test-print buttons are disabled. The
        // font-info and device buttons are left as the permission rows set them.
        if (context &&
            (context->Access.SheetMode == SHEETMODE_DOCUMENT || context->Access.SheetMode == SHEETMODE_ADVANCED)) {
            EnableDlgItem(page, kBackup, FALSE);
            EnableDlgItem(page, kTestPrint, FALSE);
        }
    },
    [](HWND page, SHEETCONTEXT* context, int control, WORD code) -> BOOL {
        // Only clicks are handled here; other notifications return FALSE.
        if (code != BN_CLICKED) return FALSE;
        for (const auto& b : kUtilityButtons)
            if (b.Button == control) OpenModalDialog(page, b.DialogId, context);
        return TRUE;
    },
    nullptr,
    FillUtilityPage,
    ReadPublicFields,
    PageApply::ResultThenFonts,
    0,
    0,
    false,
};

}  // namespace

INT_PTR UtilityPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kUtilityPage, page, msg, wParam, lParam);
}
