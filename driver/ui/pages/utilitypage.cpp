// The utility page: buttons that open the settings-file, download-font, test
// print and device-settings dialogs; and the launcher of the pages' modal
// dialogs.
#include "driver/ui/devicelib.h"
#include "driver/ui/settingsfile.h"
#include "platform/ui/commctrl.h"

namespace {

constexpr int kDevice = 1184, kTestPrint = 1183, kBackup = 1180, kFontInfo = 1181;

struct MODALDIALOGENTRY {
    int DialogId;
    DLGPROC Proc;
};
// The modal dialogs of the pages.
constexpr MODALDIALOGENTRY kModalDialogs[] = {
    {DLG_PAPER_REGISTER, PaperRegisterDlgProc},
    {DLG_REFERENCE_PAPER, ReferencePaperDlgProc},
    {DLG_DEVICE, DeviceDlgProc},
    {DLG_BACKUP, BackupDlgProc},
    {DLG_FONT_INFO, FontInfoDlgProc},
    {DLG_TEST_PRINT, TestPrintDlgProc},
};

constexpr struct {
    int Button;
    int DialogId;
} kUtilityButtons[] = {{kBackup, DLG_BACKUP}, {kFontInfo, DLG_FONT_INFO}, {kTestPrint, DLG_TEST_PRINT}, {kDevice, DLG_DEVICE}};

// The device dialog's fill; on this page only its permission row tells.
void FillUtilityPage(HWND page, SHEETCONTEXT* context) { DisableWithoutPermission(page, context, DLG_DEVICE); }

BOOL ReadUtilityPage(HWND page, SHEETCONTEXT* context) { return RefreshPublicFields(context, page); }

}  // namespace

INT_PTR OpenModalDialog(HWND parent, int dialogId, SHEETCONTEXT* context) {
    for (const MODALDIALOGENTRY& entry : kModalDialogs)
        if (entry.DialogId == dialogId)
            return RunDialogBox(GetDriverInstance(), parent, dialogId, entry.Proc, reinterpret_cast<LPARAM>(context));
    return 2;
}

INT_PTR UtilityPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SHEETCONTEXT* context = KeepPageContext(page, lParam);
        if (context && (context->SheetMode == SHEETMODE_DOCUMENT || context->SheetMode == SHEETMODE_ADVANCED)) {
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
