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

constexpr struct {
    int Button;
    int DialogId;
} kUtilityButtons[] = {{kBackup, DLG_BACKUP}, {kFontInfo, DLG_FONT_INFO}, {kTestPrint, DLG_TEST_PRINT}, {kDevice, DLG_DEVICE}};

// The device dialog's fill; on this page only its permission row tells.
void FillUtilityPage(HWND page, SHEETCONTEXT* context) { DisableWithoutPermission(page, context, DLG_DEVICE); }

BOOL ReadUtilityPage(HWND page, SHEETCONTEXT* context) { return RefreshPublicFields(context, page); }

}  // namespace

INT_PTR UtilityPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SHEETCONTEXT* context = KeepPageContext(page, lParam);
        if (context &&
            (context->Access.SheetMode == SHEETMODE_DOCUMENT || context->Access.SheetMode == SHEETMODE_ADVANCED)) {
            EnableDlgItem(page, kBackup, FALSE);
            EnableDlgItem(page, kTestPrint, FALSE);
        }
        return TRUE;
    }
    SHEETCONTEXT* context = PageContext(page);
    if (context == nullptr) return FALSE;
    switch (msg) {
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) return FALSE;
            for (const auto& b : kUtilityButtons)
                if (b.Button == LOWORD(wParam)) OpenModalDialog(page, b.DialogId, context);
            return TRUE;
        case WM_NOTIFY:
            return HandlePageNotify(page, context, reinterpret_cast<const NMHDR*>(lParam), FillUtilityPage,
                                    ReadUtilityPage);
        default: return FALSE;
    }
}
