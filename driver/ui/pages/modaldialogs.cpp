// The launcher of the modal dialogs the pages open.
#include "driver/ui/device/devicelib.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/paper/paperregister.h"
#include "driver/ui/settings/settingsfile.h"
#include "driver/ui/sheet/pageframe.h"

namespace {

// One row of the launcher's table: the template id that OpenModalDialog matches on, and the dialog
// procedure that RunDialogBox drives for that template.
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

}  // namespace

// Scans kModalDialogs in order and runs the first row whose id matches. The sheet context goes in
// as the creation parameter, so the dialog procedure can reach the working image. An id with no
// row falls through to 2, and no window is made.
INT_PTR OpenModalDialog(HWND parent, int dialogId, SHEETCONTEXT* context) {
    for (const MODALDIALOGENTRY& entry : kModalDialogs)
        if (entry.DialogId == dialogId)
            return RunDialogBox(GetDriverInstance(), parent, dialogId, entry.Proc, reinterpret_cast<LPARAM>(context));
    return 2;
}
