// What the decorated-font and barcode-font dialogs do alike with their
// messages.
#include "driver/ui/fonts/fonts.h"
#include "driver/ui/sheet/pageframe.h"

INT_PTR HandleFontDialogMessage(const FONTDIALOGHANDLERS& handlers, HWND dialog, UINT msg, WPARAM wParam,
                                LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // Init runs only when KeepDialogContext answers a context, but TRUE is answered either
        // way.
        if (SHEETCONTEXT* context = KeepDialogContext(dialog, lParam)) handlers.Init(dialog, context);
        return TRUE;
    }
    SHEETCONTEXT* context = PageContext(dialog);
    // Until a context has been kept, every message answers FALSE and is left to the default dialog
    // handling.
    if (context == nullptr) return FALSE;
    switch (msg) {
        case WM_COMMAND: handlers.Command(dialog, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_DRAWITEM:
            // TRUE is answered for any WM_DRAWITEM, even one from another control or when Draw is
            // null.
            if (handlers.Draw != nullptr && wParam == IDC_FONT_PREVIEW) handlers.Draw(dialog, context);
            return TRUE;
        case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
        default: return FALSE;
    }
}
