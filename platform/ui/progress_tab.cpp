// The progress bar and the tab control.
#include <algorithm>

#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace qx::ui::detail {

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hwnd);
    if (!w) return 0;
    // The bounds are sorted first, so a range whose low end is above its high end still clamps.
    auto clampPos = [&](int v) { return std::clamp(v, std::min(w->pbLow, w->pbHigh), std::max(w->pbLow, w->pbHigh)); };
    auto lock = Locked();
    switch (msg) {
        case PBM_SETRANGE:
        case PBM_SETRANGE32: {
            // The old range is returned packed into two 16-bit words.
            LRESULT old = MAKELONG(static_cast<WORD>(w->pbLow), static_cast<WORD>(w->pbHigh));
            if (msg == PBM_SETRANGE) {
                // PBM_SETRANGE takes two unsigned 16-bit halves of lParam, while PBM_SETRANGE32
                // takes full signed ints from wParam and lParam.
                w->pbLow = LOWORD(lParam);
                w->pbHigh = HIWORD(lParam);
            } else {
                w->pbLow = static_cast<int>(static_cast<intptr_t>(wParam));
                w->pbHigh = static_cast<int>(lParam);
            }
            w->pbPos = clampPos(w->pbPos);
            w->needsPaint = true;
            return old;
        }
        case PBM_GETRANGE: {
            if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{w->pbLow, w->pbHigh};
            // A nonzero wParam asks for the low end, and zero asks for the high end.
            return wParam ? w->pbLow : w->pbHigh;
        }
        case PBM_SETPOS: {
            int old = w->pbPos;
            w->pbPos = clampPos(static_cast<int>(static_cast<intptr_t>(wParam)));
            w->needsPaint = true;
            return old;
        }
        case PBM_GETPOS: return w->pbPos;
        case PBM_DELTAPOS: {
            int old = w->pbPos;
            w->pbPos = clampPos(old + static_cast<int>(static_cast<intptr_t>(wParam)));
            w->needsPaint = true;
            return old;
        }
        case PBM_SETSTEP: {
            int old = w->pbStep;
            w->pbStep = static_cast<int>(static_cast<intptr_t>(wParam));
            return old;
        }
        case PBM_STEPIT: {
            int old = w->pbPos;
            int next = old + w->pbStep;
            // Past the end the bar starts over from the beginning.
            if (next > w->pbHigh) next = w->pbLow + (next - w->pbHigh);
            w->pbPos = clampPos(next);
            w->needsPaint = true;
            return old;
        }
        // The lock is released first because PaintControl takes it again to copy the text.
        case WM_PAINT: lock.unlock(); PaintControl(hwnd); return 0;
        default: lock.unlock(); return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hwnd);
    if (!w) return 0;
    // The count is read once without the lock and used for every range check below.
    int count = static_cast<int>(w->items.size());
    switch (msg) {
        case TCM_INSERTITEMW: {
            const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
            if (!item) return -1;
            auto lock = Locked();
            // An index past the end appends the tab; a negative one inserts it first.
            int at = std::clamp(static_cast<int>(static_cast<intptr_t>(wParam)), 0, count);
            ListItem li;
            if ((item->mask & TCIF_TEXT) && item->pszText) li.text = item->pszText;
            if (item->mask & TCIF_PARAM) li.data = item->lParam;
            w->items.insert(w->items.begin() + at, li);
            // The first tab inserted, or any tab inserted while nothing is selected, becomes the
            // selection; inserting at or before the selected tab moves the selection index up by
            // one, so the same tab stays selected.
            if (w->curSel < 0) w->curSel = 0;
            else if (at <= w->curSel && count > 0) ++w->curSel;
            w->needsPaint = true;
            return at;
        }
        case TCM_SETITEMW:
        case TCM_GETITEMW: {
            auto* item = reinterpret_cast<TCITEMW*>(lParam);
            auto lock = Locked();
            int i = static_cast<int>(static_cast<intptr_t>(wParam));
            if (!item || i < 0 || i >= count) return FALSE;
            ListItem& li = w->items[static_cast<size_t>(i)];
            if (msg == TCM_SETITEMW) {
                if ((item->mask & TCIF_TEXT) && item->pszText) li.text = item->pszText;
                if (item->mask & TCIF_PARAM) li.data = item->lParam;
                w->needsPaint = true;
            } else {
                // Text is copied out within cchTextMax characters.
                if (item->mask & TCIF_TEXT) CopyOut(li.text, item->pszText, item->cchTextMax);
                if (item->mask & TCIF_PARAM) item->lParam = li.data;
            }
            return TRUE;
        }
        case TCM_DELETEITEM: {
            auto lock = Locked();
            int i = static_cast<int>(static_cast<intptr_t>(wParam));
            if (i < 0 || i >= count) return FALSE;
            w->items.erase(w->items.begin() + i);
            // Deleting the selected tab leaves nothing selected; deleting one before it moves the
            // index down.
            if (w->curSel == i) w->curSel = -1;
            else if (w->curSel > i) --w->curSel;
            return TRUE;
        }
        case TCM_DELETEALLITEMS: {
            auto lock = Locked();
            w->items.clear();
            w->curSel = -1;
            return TRUE;
        }
        case TCM_GETITEMCOUNT: return count;
        case TCM_GETCURSEL: {
            auto lock = Locked();
            return w->curSel;
        }
        case TCM_SETCURSEL: {
            auto lock = Locked();
            int i = static_cast<int>(static_cast<intptr_t>(wParam));
            // An index out of range returns -1 and leaves the selection as it was; this message
            // sends no notifications.
            if (i < 0 || i >= count) return -1;
            int old = w->curSel;
            w->curSel = i;
            w->needsPaint = true;
            return old;
        }
        case kMsgTabClick: {
            int i = static_cast<int>(wParam);
            // A click is ignored when the control is disabled, out of range, or on the tab already
            // selected.
            if (!IsWindowEnabled(hwnd) || i < 0 || i >= count) return 0;
            {
                auto lock = Locked();
                if (w->curSel == i) return 0;
            }
            NMHDR nm{};
            nm.code = TCN_SELCHANGING;
            // A nonzero reply to TCN_SELCHANGING cancels the change; the lock is not held while
            // the parent is notified.
            if (NotifyParentNm(hwnd, &nm)) return 0;
            {
                auto lock = Locked();
                w->curSel = i;
                w->needsPaint = true;
            }
            nm.code = TCN_SELCHANGE;
            NotifyParentNm(hwnd, &nm);
            return 0;
        }
        case WM_PAINT: PaintControl(hwnd); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qx::ui::detail

void InitCommonControls() {}
// Returns TRUE for any non-null pointer without reading the structure.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* p) { return p ? TRUE : FALSE; }
