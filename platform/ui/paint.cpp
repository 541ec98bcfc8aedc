// Painting of the built-in controls and dialog backgrounds into their
// windows' device contexts; owner-drawn buttons and statics ask their parent
// with WM_DRAWITEM.
#include <algorithm>

#include "platform/ui/gdi.h"
#include "platform/ui/uistate.h"

namespace qx::ui::detail {

namespace {

// Selecting the null brush makes Rectangle draw only the outline with the current pen; the old
// brush is restored.
void Frame(HDC dc, const RECT& r) {
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, oldBrush);
}

// Describes the whole client area, not only the invalid part, with the disabled, focus and pushed
// states; a window without a parent gets no drawing at all.
void OwnerDraw(HWND hwnd, const WindowPtr& w, HDC dc, UINT type) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(w->id);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) | (GetFocus() == hwnd ? ODS_FOCUS : 0) |
                    (w->pushed ? ODS_SELECTED : 0);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    if (HWND parent = GetParent(hwnd))
        SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&dis));
}

// The brush a static's background (and a check box's, a radio button's or a
// group box's) is filled with before its text: the one the parent returns to
// WM_CTLCOLORSTATIC, where it may also set the text colour, else the dialog
// face.
HBRUSH StaticBackground(HWND hwnd, HDC dc) {
    // The parent's reply is 0 when it does not handle WM_CTLCOLORSTATIC, and then the dialog face
    // brush is used.
    HBRUSH brush = nullptr;
    if (HWND parent = GetParent(hwnd))
        brush = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

}  // namespace

void PaintControl(HWND hwnd) {
    auto w = Get(hwnd);
    // A handle that Get does not know is skipped without calling BeginPaint.
    if (!w) return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc = ps.rcPaint;
    std::u16string text;
    {
        // The text is copied under the lock and drawing happens without it, so the messages sent
        // while drawing (WM_DRAWITEM, WM_CTLCOLORSTATIC) reach the parent without the lock held.
        auto lock = Locked();
        text = w->text;
    }
    if (w->font) SelectObject(dc, w->font);
    SetBkMode(dc, TRANSPARENT);
    // Set before StaticBackground, so a parent answering WM_CTLCOLORSTATIC can still change the
    // text colour.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, RGB(128, 128, 128));
    DWORD style = w->style;
    switch (w->kind) {
        case Kind::Dialog:
            FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
            break;
        case Kind::Button: {
            DWORD type = style & BS_TYPEMASK;
            if (type == BS_OWNERDRAW) {
                OwnerDraw(hwnd, w, dc, ODT_BUTTON);
            } else if (type == BS_GROUPBOX) {
                // The window system leaves a group box's inside to its parent;
                // a picture has no see-through layers, so the box takes the
                // background its parent gives the box's caption.
                FillRect(dc, &rc, StaticBackground(hwnd, dc));
                // The frame starts 6 pixels down so the caption, in a 12-pixel strip from the top,
                // crosses its top edge.
                Frame(dc, RECT{rc.left, rc.top + 6, rc.right, rc.bottom});
                RECT t{rc.left + 8, rc.top, rc.right, rc.top + 12};
                DrawTextW(dc, text.c_str(), -1, &t, DT_LEFT | DT_SINGLELINE);
            } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
                // A push button is always drawn in the system's face colour.
                FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
                Frame(dc, rc);
                // A default push button gets a second frame 1 pixel inside the first.
                if (type == BS_DEFPUSHBUTTON) Frame(dc, RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1});
                DrawTextW(dc, text.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            } else {
                // Every other button type, such as a check box or a radio button, is drawn as a 12
                // by 12 box 2 pixels down with its text 16 pixels to the right; only BST_CHECKED
                // fills the mark, 3 pixels inside the box.
                FillRect(dc, &rc, StaticBackground(hwnd, dc));
                RECT box{rc.left, rc.top + 2, rc.left + 12, rc.top + 14};
                FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                Frame(dc, box);
                if (w->check == BST_CHECKED) {
                    RECT mark{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
                    FillRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                }
                RECT t{rc.left + 16, rc.top, rc.right, rc.bottom};
                DrawTextW(dc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            }
            break;
        }
        case Kind::Static: {
            DWORD type = style & SS_TYPEMASK;
            if (type == SS_OWNERDRAW) {
                OwnerDraw(hwnd, w, dc, ODT_STATIC);
                break;
            }
            // Text, bitmap and icon statics fill their background first, so a
            // changed text or image leaves nothing of the old one.
            if (type <= SS_RIGHT || type == SS_BITMAP || type == SS_ICON) FillRect(dc, &rc, StaticBackground(hwnd, dc));
            if (type == SS_BITMAP && w->image) {
                BITMAP bm{};
                if (GetObjectW(w->image, sizeof bm, &bm)) {
                    HDC mem = CreateCompatibleDC(dc);
                    HGDIOBJ old = SelectObject(mem, w->image);
                    // The bitmap is copied at its own size to the top-left corner, without
                    // stretching it to the control.
                    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                    SelectObject(mem, old);
                    DeleteDC(mem);
                }
            } else if (type == SS_ICON && w->image) {
                DrawIcon(dc, 0, 0, static_cast<HICON>(w->image));
            } else if (type <= SS_RIGHT) {
                UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
                // Text statics are not single-line, so long text wraps; '&' prefixes are handled
                // unless SS_NOPREFIX is set.
                DrawTextW(dc, text.c_str(), -1, &rc, align | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
            }
            break;
        }
        case Kind::Edit:
        case Kind::ComboBox: {
            FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            Frame(dc, rc);
            RECT t{rc.left + 3, rc.top, rc.right - 3, rc.bottom};
            // Only an edit with ES_PASSWORD is masked, one '*' per character.
            std::u16string shown = (style & ES_PASSWORD) && w->kind == Kind::Edit
                                       ? std::u16string(text.size(), u'*')
                                       : text;
            UINT align = w->kind == Kind::Edit && (style & ES_RIGHT) ? DT_RIGHT
                         : w->kind == Kind::Edit && (style & ES_CENTER) ? DT_CENTER
                                                                        : DT_LEFT;
            DrawTextW(dc, shown.c_str(), -1, &t, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (w->kind == Kind::ComboBox) {
                MoveToEx(dc, rc.right - 14, rc.top, nullptr);
                LineTo(dc, rc.right - 14, rc.bottom);
            }
            break;
        }
        case Kind::ListBox: {
            FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            Frame(dc, rc);
            std::vector<ListItem> items;
            int cur;
            {
                auto lock = Locked();
                items = w->items;
                cur = w->curSel;
            }
            int y = rc.top + 2;
            // Rows are 14 pixels high from 2 pixels down; rows that would start at or below the
            // bottom are not drawn.
            for (size_t i = 0; i < items.size() && y < rc.bottom; ++i, y += 14) {
                // A row is shaded if its item is marked selected or it is the current selection.
                bool sel = items[i].selected || static_cast<int>(i) == cur;
                RECT line{rc.left + 2, y, rc.right - 2, y + 14};
                if (sel) FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
                DrawTextW(dc, items[i].text.c_str(), -1, &line, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
            }
            break;
        }
        case Kind::UpDown:
            // Draws two frames, one for each half of the control.
            Frame(dc, RECT{rc.left, rc.top, rc.right, (rc.top + rc.bottom) / 2});
            Frame(dc, RECT{rc.left, (rc.top + rc.bottom) / 2, rc.right, rc.bottom});
            break;
        case Kind::Progress: {
            FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
            Frame(dc, rc);
            int lo, hi, pos;
            {
                auto lock = Locked();
                lo = w->pbLow;
                hi = w->pbHigh;
                pos = w->pbPos;
            }
            if (hi > lo) {
                // The bar's width scales the inner width by the position: a 102-wide control,
                // range 0..100 and position 50 give 100 * 50 / 100 = 50 pixels. The product uses
                // long long so large ranges cannot overflow int.
                RECT bar{rc.left + 1, rc.top + 1,
                         rc.left + 1 + static_cast<LONG>(static_cast<long long>(rc.right - rc.left - 2) * (pos - lo) / (hi - lo)),
                         rc.bottom - 1};
                // The brush is created for this paint and deleted right after use.
                HBRUSH green = CreateSolidBrush(RGB(6, 176, 37));
                FillRect(dc, &bar, green);
                DeleteObject(green);
            }
            break;
        }
        case Kind::Tab: {
            std::vector<ListItem> items;
            {
                auto lock = Locked();
                items = w->items;
            }
            FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
            Frame(dc, RECT{rc.left, rc.top + 20, rc.right, rc.bottom});
            int x = rc.left;
            for (const auto& item : items) {
                // Each tab is 80 by 21 pixels and overlaps the body's top frame line by one pixel;
                // the selected tab is drawn like the others.
                RECT t{x, rc.top, x + 80, rc.top + 21};
                Frame(dc, t);
                DrawTextW(dc, item.text.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                x += 80;
            }
            break;
        }
        case Kind::Generic: break;
    }
    EndPaint(hwnd, &ps);
}

}  // namespace qx::ui::detail
