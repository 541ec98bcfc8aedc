// The static class: text, icons and bitmaps, owner drawing, STN_CLICKED.
#include "platform/ui/uistate.h"

namespace qx::ui::detail {

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_GETDLGCODE: return DLGC_STATIC;
        // STM_SETICON carries the handle in wParam and STM_SETIMAGE in lParam. Both use one image
        // slot, answer the previous handle and repaint with erase.
        case STM_SETICON:
        case STM_SETIMAGE: {
            HANDLE old;
            {
                auto lock = Locked();
                old = w->image;
                w->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam);
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
        case STM_GETIMAGE: {
            auto lock = Locked();
            return reinterpret_cast<LRESULT>(w->image);
        }
        case WM_LBUTTONDOWN:
            // A click is reported only with SS_NOTIFY on an enabled control, as WM_COMMAND to the
            // parent or owner.
            if ((w->style & SS_NOTIFY) && IsWindowEnabled(hwnd)) NotifyParent(hwnd, STN_CLICKED);
            return 0;
        case WM_PAINT: PaintControl(hwnd); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qx::ui::detail
