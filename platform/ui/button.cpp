// The button class: push and default push buttons, check boxes, radio buttons
// (automatic ones grouped by WS_GROUP), group boxes and owner-drawn buttons.
#include <algorithm>

#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// The type is only the style's low type bits, so flags such as BS_NOTIFY or WS_GROUP never change
// which branch a message takes.
DWORD TypeOf(const WindowPtr& w) { return w->style & BS_TYPEMASK; }

// Only these six types keep a check state; push buttons, group boxes and owner-drawn buttons
// answer BM_GETCHECK with BST_UNCHECKED and ignore BM_SETCHECK.
bool IsCheckType(DWORD t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE ||
           t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON;
}

// False for a handle that no longer resolves or for a window of another kind, so non-button
// members of a group are left alone when radio buttons are cleared.
bool IsRadio(HWND h) {
    auto w = Get(h);
    if (!w || w->kind != Kind::Button) return false;
    DWORD t = TypeOf(w);
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

// The automatic types change their state by sending BM_SETCHECK to themselves, so ButtonProc's
// clamping applies; BN_CLICKED then goes to the parent for every type, after the state has
// changed.
void Clicked(HWND hwnd) {
    auto w = Get(hwnd);
    if (!w) return;
    DWORD t = TypeOf(w);
    if (t == BS_AUTOCHECKBOX) {
        SendMessageW(hwnd, BM_SETCHECK, w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (t == BS_AUTO3STATE) {
        // Cycles unchecked, checked, indeterminate; for example a check of 2 gives (2 + 1) % 3 =
        // 0, back to unchecked.
        SendMessageW(hwnd, BM_SETCHECK, (w->check + 1) % 3, 0);
    } else if (t == BS_AUTORADIOBUTTON) {
        // Every other radio button in the group, manual ones included, is unchecked before this
        // one is checked, so at most this one stays checked.
        for (HWND other : GroupOf(hwnd))
            if (other != hwnd && IsRadio(other)) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    }
    NotifyParent(hwnd, BN_CLICKED);
}

}  // namespace

namespace qx::ui::detail {

// Copies the parent's child list under the lock, then walks the copy without it; with no parent, a
// vanished parent or a control missing from the list, the group is the control alone.
std::vector<HWND> GroupOf(HWND control) {
    auto w = Get(control);
    if (!w || !w->parent) return {control};
    std::vector<HWND> siblings;
    {
        auto lock = Locked();
        auto p = Get(w->parent);
        if (!p) return {control};
        siblings = p->children;
    }
    auto it = std::find(siblings.begin(), siblings.end(), control);
    if (it == siblings.end()) return {control};
    // Back to the control that starts the group, then on to the next start.
    auto start = it;
    // Moves back to the nearest sibling with WS_GROUP, the control itself included, else to the
    // first child; with children A(WS_GROUP), B, C, D(WS_GROUP), E, the group of C is A, B, C.
    while (start != siblings.begin()) {
        auto s = Get(*start);
        if (s && (s->style & WS_GROUP)) break;
        --start;
    }
    // The start is always a member even without WS_GROUP; siblings whose handles no longer resolve
    // stay in the group, since only a resolved WS_GROUP ends it.
    std::vector<HWND> group{*start};
    for (auto i = start + 1; i != siblings.end(); ++i) {
        auto s = Get(*i);
        if (s && (s->style & WS_GROUP)) break;
        group.push_back(*i);
    }
    return group;
}

// The type is read once on entry, so a BM_SETSTYLE that changes it counts from the next message
// on.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hwnd);
    if (!w) return 0;
    DWORD type = TypeOf(w);
    switch (msg) {
        case WM_GETDLGCODE:
            if (type == BS_GROUPBOX) return DLGC_STATIC;
            if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            // Every check box and three-state type ends here with plain DLGC_BUTTON.
            return DLGC_BUTTON;
        case BM_GETCHECK: {
            auto lock = Locked();
            return IsCheckType(type) ? w->check : BST_UNCHECKED;
        }
        case BM_SETCHECK: {
            {
                auto lock = Locked();
                if (!IsCheckType(type)) return 0;
                UINT v = static_cast<UINT>(wParam);
                // Only three-state types keep BST_INDETERMINATE; for others it becomes checked, as
                // does any value above it: 5 on BS_CHECKBOX stores BST_CHECKED.
                if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
                w->check = v > BST_INDETERMINATE ? BST_CHECKED : v;
                // A checked automatic radio button becomes the group's tab stop.
            }
            // The repaint is asked for after the lock is released.
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case BM_GETSTATE: {
            auto lock = Locked();
            // Non-check types report 0 in the check bits, with the pushed and focus flags OR-ed on
            // top.
            return (IsCheckType(type) ? w->check : 0) | (w->pushed ? BST_PUSHED : 0) | (w->hasFocus ? BST_FOCUS : 0);
        }
        case BM_SETSTATE: {
            auto lock = Locked();
            // Sets only the pushed look; no click or notification follows.
            w->pushed = wParam != 0;
            return 0;
        }
        case BM_SETSTYLE: {
            {
                auto lock = Locked();
                // Replaces the low sixteen style bits with the low word of wParam and keeps the
                // upper window style bits; a nonzero lParam also redraws with erase.
                w->style = (w->style & ~0xFFFFu) | LOWORD(wParam);
            }
            if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case BM_SETIMAGE: {
            auto lock = Locked();
            HANDLE old = w->image;
            w->image = reinterpret_cast<HANDLE>(lParam);
            // Answers the handle it replaced.
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE: {
            auto lock = Locked();
            return reinterpret_cast<LRESULT>(w->image);
        }
        case BM_CLICK:
            // A disabled or hidden button ignores the click; the release clicks only if the press
            // set pushed, so a group box never clicks.
            if (!IsWindowEnabled(hwnd) || !IsWindowVisible(hwnd)) return 0;
            SendMessageW(hwnd, WM_LBUTTONDOWN, 1, 0);
            SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
            return 0;
        case WM_LBUTTONDOWN:
            if (!IsWindowEnabled(hwnd) || type == BS_GROUPBOX) return 0;
            SetFocus(hwnd);
            {
                auto lock = Locked();
                w->pushed = true;
            }
            return 0;
        // A WM_KILLFOCUS between press and release clears pushed, so the release then does
        // nothing; Clicked runs outside the lock because it sends messages.
        case WM_LBUTTONUP: {
            bool was;
            {
                auto lock = Locked();
                was = w->pushed;
                w->pushed = false;
            }
            if (was) Clicked(hwnd);
            return 0;
        }
        case WM_KEYDOWN:
            // Space goes through BM_CLICK so the same enabled and visible checks apply.
            if (wParam == VK_SPACE) SendMessageW(hwnd, BM_CLICK, 0, 0);
            return 0;
        case WM_SETFOCUS:
            {
                auto lock = Locked();
                w->hasFocus = true;
            }
            if (w->style & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            {
                auto lock = Locked();
                w->hasFocus = false;
                // Losing focus drops a press that is still held.
                w->pushed = false;
            }
            if (w->style & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
            return 0;
        case WM_PAINT: PaintControl(hwnd); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qx::ui::detail
