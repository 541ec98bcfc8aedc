// The download-font list: the download fonts and logo fonts the printer's
// data holds, each under its name.
#include "driver/common/dlfont.h"
#include "driver/ui/device/devicelib.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"

namespace {

constexpr int kDownloadList = 1184, kLogoList = 1186, kClose = 1209;

// Reads the count first, then fonts 1 to FontCount. The first failed read stops the fill and keeps
// the names already added. Because count is value-initialized, a count call that writes nothing
// leaves FontCount at 0, and nothing is read.
void FillDownloadFontList(HWND dialog, SHEETCONTEXT* context) {
    DLFONTCOUNT count{};
    ReadDownloadFontCount(context->Printer.Handle, context->Printer.Name, &count);
    for (int n = 1; n <= count.FontCount; ++n) {
        DLFONTDATA data{};
        if (!ReadDownloadFontData(context->Printer.Handle, context->Printer.Name, &data, n)) return;
        // The name: bytes 4 to 35, up to the first zero.
        WCHAR name[sizeof data.FontName + 1];
        // The name buffer has one element more than FontName, which leaves room for a terminator
        // after a name that fills the whole field.
        CodePageToWide(data.FontName, sizeof data.FontName, name, sizeof name);
        // A nonzero LogoFont sends the name to the logo list; every other font goes to the
        // download list.
        SendDlgItemMessageW(dialog, data.LogoFont != 0 ? kLogoList : kDownloadList, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(name));
    }
}

}  // namespace

INT_PTR FontInfoDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        if (SHEETCONTEXT* context = KeepDialogContext(dialog, lParam)) {
            SendDlgItemMessageW(dialog, kDownloadList, LB_RESETCONTENT, 0, 0);
            StartDescriptionLine(dialog, context, DLG_FONT_INFO, DESCRIPTION_START_TEXT);
            FillDownloadFontList(dialog, context);
        }
        return TRUE;
    }
    SHEETCONTEXT* context = PageContext(dialog);
    if (context == nullptr) return FALSE;
    switch (msg) {
        case WM_COMMAND: {
            const int control = LOWORD(wParam);
            // List notifications of any code update the description line. Close and Cancel act
            // only on BN_CLICKED, and both end the dialog with 1, the same result as WM_CLOSE.
            if (control == kDownloadList || control == kLogoList)
                DescribeControl(dialog, context, control);
            else if ((control == kClose || control == IDCANCEL) && HIWORD(wParam) == BN_CLICKED)
                EndDialog(dialog, 1);
            return TRUE;
        }
        case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
        default: return FALSE;
    }
}
