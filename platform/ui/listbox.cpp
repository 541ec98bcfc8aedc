// The list box and combo box classes. Selections set by code send nothing;
// selections made as by the mouse (the input hooks) send the notifications.
#include <algorithm>

#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// Implements the window procedures for list boxes and combo boxes over an item vector kept in each
// window's state. Each procedure first offers the message to CommonItems, which uses the kList or
// kCombo code table to handle add, insert, delete, reset, count, text, data and search under the
// lock; anything it declines falls through to the control's own switch. An item holds text when
// HasStrings says the style stores strings, and otherwise only the caller's LPARAM value. curSel,
// caret and anchor are indices into the vector, and the insert and delete paths shift them so they
// keep naming the same item. Changes set needsPaint so that the message loop later delivers
// WM_PAINT.
bool HasStrings(const WindowPtr& w) {
    if (w->kind == Kind::ComboBox)
        return !(w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (w->style & CBS_HASSTRINGS);
    return !(w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (w->style & LBS_HASSTRINGS);
}

// Combo and list boxes use different style bits for sorting, so the window kind picks which flag
// is tested.
bool Sorted(const WindowPtr& w) {
    return w->kind == Kind::ComboBox ? (w->style & CBS_SORT) != 0 : (w->style & LBS_SORT) != 0;
}

int Count(const WindowPtr& w) { return static_cast<int>(w->items.size()); }
// Casting to intptr_t first makes a WPARAM holding -1, or any value with the top bit set, test as
// negative rather than as a huge index.
bool InRange(const WindowPtr& w, WPARAM i) { return static_cast<intptr_t>(i) >= 0 && static_cast<int>(i) < Count(w); }

// Adds or inserts an item; answers its index.
int AddItem(const WindowPtr& w, LPARAM lParam, int at, bool sort) {
    ListItem item;
    // In an owner-drawn list without strings, lParam itself becomes the item's data; otherwise
    // lParam is read as a wide string pointer and converted.
    if (HasStrings(w)) item.text = FromWide(reinterpret_cast<LPCWSTR>(lParam));
    else item.data = lParam;
    int n = Count(w);
    // A position out of range, -1 included, means append at the end.
    if (at < 0 || at > n) at = n;
    // Sorting overrides any given position; a data-only list is never sorted.
    if (sort && HasStrings(w)) {
        std::u16string key = Fold(item.text);
        // The scan stops at the first item whose folded text is greater than the key, so an equal
        // key goes after its equals: with items "a", "b", "b" and key "B", at ends at 3.
        at = 0;
        while (at < n && Fold(w->items[static_cast<size_t>(at)].text) <= key) ++at;
    }
    w->items.insert(w->items.begin() + at, item);
    // Keeps curSel on the same item: with curSel 2, inserting at 1 makes it 3; -1 stays -1 because
    // at is never negative here.
    if (w->curSel >= at) ++w->curSel;
    return at;
}

// Prefix (or exact) search without regard to case, after `start`, wrapping.
int FindItem(const WindowPtr& w, WPARAM start, LPARAM lParam, bool exact) {
    int n = Count(w);
    if (n == 0) return -1;
    // start is read as a signed index, and -1 or anything out of range searches from item 0. The
    // order runs from the item after start and wraps round to start itself: with n 4 and start 2,
    // items are checked as 3, 0, 1, 2.
    int from = static_cast<int>(static_cast<intptr_t>(start));
    if (from < -1 || from >= n) from = -1;
    // A data-only list compares lParam for equality with each item's data, in the same wrapping
    // order.
    if (!HasStrings(w)) {
        for (int k = 1; k <= n; ++k) {
            int i = (from + k) % n;
            if (w->items[static_cast<size_t>(i)].data == lParam) return i;
        }
        return -1;
    }
    // Key and item texts are both case-folded, so the match ignores case.
    std::u16string key = Fold(FromWide(reinterpret_cast<LPCWSTR>(lParam)));
    for (int k = 1; k <= n; ++k) {
        int i = (from + k) % n;
        std::u16string t = Fold(w->items[static_cast<size_t>(i)].text);
        // A prefix match compares only the first key.size() characters, so an empty key matches
        // the first item checked.
        if (exact ? t == key : t.compare(0, key.size(), key) == 0) return i;
    }
    return -1;
}

// Answers -1 for a bad index, otherwise the text length in characters without the terminator, or
// sizeof(LPARAM) for a data-only item; a null buffer still gets the length.
LRESULT CopyItem(const WindowPtr& w, WPARAM i, LPARAM buffer) {
    if (!InRange(w, i)) return -1;
    const ListItem& item = w->items[i];
    if (!HasStrings(w)) {
        if (buffer) *reinterpret_cast<LPARAM*>(buffer) = item.data;
        return sizeof(LPARAM);
    }
    if (buffer) {
        auto* out = reinterpret_cast<LPWSTR>(buffer);
        std::copy(item.text.begin(), item.text.end(), out);
        // The terminator goes after the copied characters, so the buffer must hold size() + 1
        // characters.
        out[item.text.size()] = 0;
    }
    return static_cast<LRESULT>(item.text.size());
}

// Messages that list and combo boxes answer alike (with their own codes).
struct Codes {
    UINT add, insert, del, reset, count, getText, getTextLen, getData, setData, find, findExact;
};
// The combo table puts CB_GETLBTEXT and CB_GETLBTEXTLEN in the slots that the list table fills
// with its text messages.
constexpr Codes kList{LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
                      LB_GETTEXT, LB_GETTEXTLEN, LB_GETITEMDATA, LB_SETITEMDATA, LB_FINDSTRING,
                      LB_FINDSTRINGEXACT};
constexpr Codes kCombo{CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT,
                       CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_GETITEMDATA, CB_SETITEMDATA, CB_FINDSTRING,
                       CB_FINDSTRINGEXACT};

// Answers true when the message was one of the common ones.
bool CommonItems(const WindowPtr& w, const Codes& c, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* r) {
    // The lock is held for the whole dispatch; the helpers called below do not take it themselves.
    auto lock = Locked();
    // Add sorts only when the control has its sort style; insert never sorts.
    if (msg == c.add) {
        *r = AddItem(w, lParam, -1, Sorted(w));
    } else if (msg == c.insert) {
        // Insert takes a signed index: a negative one passes this check and AddItem appends it,
        // while an index past the end answers -1.
        int at = static_cast<int>(static_cast<intptr_t>(wParam));
        if (at > Count(w)) *r = -1;
        else *r = AddItem(w, lParam, at, false);
    } else if (msg == c.del) {
        if (!InRange(w, wParam)) {
            *r = -1;
        } else {
            int i = static_cast<int>(wParam);
            w->items.erase(w->items.begin() + i);
            // Deleting the selected item clears the selection; deleting one above it moves it up,
            // so curSel 3 becomes 2 after deleting index 1.
            if (w->curSel == i) w->curSel = -1;
            else if (w->curSel > i) --w->curSel;
            // The caret is clamped to the new last item, or to 0 once the list is empty; the
            // answer is the remaining count.
            if (w->caret >= Count(w)) w->caret = std::max(0, Count(w) - 1);
            *r = Count(w);
        }
    } else if (msg == c.reset) {
        w->items.clear();
        w->curSel = -1;
        w->caret = w->anchor = 0;
        // Reset also empties a combo box's text, which the combo's select paths fill from an item.
        if (w->kind == Kind::ComboBox) w->text.clear();
        *r = 0;
    } else if (msg == c.count) {
        *r = Count(w);
    } else if (msg == c.getText) {
        *r = CopyItem(w, wParam, lParam);
    } else if (msg == c.getTextLen) {
        *r = !InRange(w, wParam) ? -1 : HasStrings(w) ? static_cast<LRESULT>(w->items[wParam].text.size())
                                                      : static_cast<LRESULT>(sizeof(LPARAM));
    } else if (msg == c.getData) {
        *r = InRange(w, wParam) ? w->items[wParam].data : -1;
    } else if (msg == c.setData) {
        if (!InRange(w, wParam)) {
            *r = -1;
        } else {
            w->items[wParam].data = lParam;
            *r = TRUE;
        }
    } else if (msg == c.find || msg == c.findExact) {
        *r = FindItem(w, wParam, lParam, msg == c.findExact);
    } else {
        // Unhandled messages return before needsPaint is touched and go on to the control's own
        // switch.
        return false;
    }
    // Every message handled here marks the control for repaint, read-only ones such as count
    // included.
    w->needsPaint = true;
    return true;
}

// Both multiple and extended styles keep per-item selected flags and leave curSel unused.
bool MultiSel(const WindowPtr& w) { return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Clears every flag and then sets one; an index out of range leaves nothing selected.
void SelectListOnly(const WindowPtr& w, int index) {
    for (auto& it : w->items) it.selected = false;
    if (index >= 0 && index < Count(w)) w->items[static_cast<size_t>(index)].selected = true;
}

}  // namespace

namespace qx::ui::detail {

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hwnd);
    if (!w) return 0;
    LRESULT r = 0;
    // Common item messages are answered first; only the remaining ones reach the switch.
    if (CommonItems(w, kList, msg, wParam, lParam, &r)) return r;
    switch (msg) {
        case LB_SETCURSEL: {
            auto lock = Locked();
            // Multi-selection lists keep no single selection, so setting one fails.
            if (MultiSel(w)) return LB_ERR;
            // An index out of range, -1 included, clears the selection but still answers LB_ERR.
            if (!InRange(w, wParam)) {
                w->curSel = -1;
                return LB_ERR;
            }
            w->curSel = w->caret = static_cast<int>(wParam);
            w->needsPaint = true;
            return w->curSel;
        }
        case LB_GETCURSEL: {
            auto lock = Locked();
            // Multi-selection lists answer with the caret, since they keep no curSel.
            if (MultiSel(w)) return w->caret;
            return w->curSel;
        }
        case LB_SETSEL: {
            auto lock = Locked();
            if (!MultiSel(w)) return LB_ERR;
            int i = static_cast<int>(lParam);
            // lParam -1 applies the state to every item; wParam nonzero selects and zero
            // deselects.
            if (i == -1) {
                for (auto& it : w->items) it.selected = wParam != 0;
            } else if (i >= 0 && i < Count(w)) {
                w->items[static_cast<size_t>(i)].selected = wParam != 0;
            } else {
                return LB_ERR;
            }
            w->needsPaint = true;
            return 0;
        }
        case LB_SELITEMRANGE: {
            auto lock = Locked();
            if (!MultiSel(w)) return LB_ERR;
            // The range comes as two 16-bit words, low and high index inclusive, and stops at the
            // last item: lo 2 and hi 9 in a list of 5 items touch items 2 to 4.
            int lo = LOWORD(lParam), hi = HIWORD(lParam);
            for (int i = lo; i <= hi && i < Count(w); ++i) w->items[static_cast<size_t>(i)].selected = wParam != 0;
            return 0;
        }
        case LB_GETSEL: {
            auto lock = Locked();
            if (!InRange(w, wParam)) return LB_ERR;
            return MultiSel(w) ? (w->items[wParam].selected ? 1 : 0) : (w->curSel == static_cast<int>(wParam) ? 1 : 0);
        }
        case LB_GETSELCOUNT: {
            auto lock = Locked();
            if (!MultiSel(w)) return LB_ERR;
            return std::count_if(w->items.begin(), w->items.end(), [](const ListItem& i) { return i.selected; });
        }
        case LB_GETSELITEMS: {
            auto lock = Locked();
            if (!MultiSel(w)) return LB_ERR;
            int n = 0;
            auto* out = reinterpret_cast<INT*>(lParam);
            // wParam caps how many indices are written, so out must hold that many INTs; the
            // answer is the count written, in ascending order.
            for (int i = 0; i < Count(w) && n < static_cast<int>(wParam); ++i)
                if (w->items[static_cast<size_t>(i)].selected) out[n++] = i;
            return n;
        }
        case LB_SELECTSTRING: {
            auto lock = Locked();
            if (MultiSel(w)) return LB_ERR;
            // The search starts after wParam and wraps, matching a prefix without regard to case.
            int i = FindItem(w, wParam, lParam, false);
            if (i >= 0) w->curSel = w->caret = i;
            return i;
        }
        case LB_GETCARETINDEX: {
            auto lock = Locked();
            return w->caret;
        }
        case LB_SETCARETINDEX: {
            auto lock = Locked();
            if (!InRange(w, wParam)) return LB_ERR;
            w->caret = static_cast<int>(wParam);
            return 0;
        }
        case LB_GETANCHORINDEX: {
            auto lock = Locked();
            return w->anchor;
        }
        case LB_SETANCHORINDEX: {
            auto lock = Locked();
            if (!InRange(w, wParam)) return LB_ERR;
            w->anchor = static_cast<int>(wParam);
            return 0;
        }
        // The top index is not tracked; getting and setting it both answer 0.
        case LB_GETTOPINDEX: return 0;
        case LB_SETTOPINDEX: return 0;
        // A simulated click on item wParam: lParam 0 is a plain click, 2 a shift click, and any
        // other nonzero value toggles the item in an extended list.
        case kMsgListClick: {
            if (!IsWindowEnabled(hwnd)) return 0;
            // Focus moves even when the index later proves out of range, because the range check
            // comes after this call.
            SetFocus(hwnd);
            {
                auto lock = Locked();
                int i = static_cast<int>(wParam);
                if (i < 0 || i >= Count(w)) return 0;
                // Multiple-selection lists toggle the clicked item alone.
                if (w->style & LBS_MULTIPLESEL) {
                    w->items[static_cast<size_t>(i)].selected = !w->items[static_cast<size_t>(i)].selected;
                } else if (w->style & LBS_EXTENDEDSEL) {
                    if (lParam == 2) {
                        // Shift: the range from the anchor to the item, alone.
                        int from = std::min(w->anchor, i), to = std::max(w->anchor, i);
                        // With the anchor at 1 and a click on 4, items 1 to 4 end up selected and
                        // all others cleared.
                        for (int k = 0; k < Count(w); ++k)
                            w->items[static_cast<size_t>(k)].selected = k >= from && k <= to;
                        // The anchor stays put, so further shift clicks extend from the same item.
                        w->caret = i;
                        w->needsPaint = true;
                        // Jumping to notify skips the shared caret and anchor update below and
                        // leaves the locked block, which releases the lock.
                        goto notify;
                    }
                    if (lParam) w->items[static_cast<size_t>(i)].selected = !w->items[static_cast<size_t>(i)].selected;
                    else SelectListOnly(w, i);
                } else {
                    // Single-selection lists just move curSel.
                    w->curSel = i;
                }
                // Every other kind of click moves both the caret and the anchor to the clicked
                // item.
                w->caret = w->anchor = i;
                w->needsPaint = true;
            }
        notify:
            // By here the lock has been released; the parent hears of the change only when the
            // style asks for it.
            if (w->style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: NotifyParent(hwnd, LBN_SETFOCUS); return 0;
        case WM_KILLFOCUS: NotifyParent(hwnd, LBN_KILLFOCUS); return 0;
        case WM_PAINT: PaintControl(hwnd); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hwnd);
    if (!w) return 0;
    // Masking the low two style bits isolates the combo type; list is true for the drop-down list,
    // whose text can only come from an item.
    bool list = (w->style & 0x3) == CBS_DROPDOWNLIST;
    LRESULT r = 0;
    if (CommonItems(w, kCombo, msg, wParam, lParam, &r)) return r;
    switch (msg) {
        case CB_SETCURSEL: {
            auto lock = Locked();
            // needsPaint is set on both paths, including the failing one that clears the text.
            w->needsPaint = true;
            // An index out of range, -1 included, empties both the selection and the text and
            // answers CB_ERR.
            if (!InRange(w, wParam)) {
                w->curSel = -1;
                w->text.clear();
                return CB_ERR;
            }
            w->curSel = static_cast<int>(wParam);
            // The edit text takes the item's text so that the two agree.
            w->text = w->items[wParam].text;
            return w->curSel;
        }
        case CB_GETCURSEL: {
            auto lock = Locked();
            return w->curSel;
        }
        case CB_SELECTSTRING: {
            auto lock = Locked();
            int i = FindItem(w, wParam, lParam, false);
            if (i >= 0) {
                w->curSel = i;
                w->text = w->items[static_cast<size_t>(i)].text;
                w->needsPaint = true;
            }
            return i;
        }
        case CB_LIMITTEXT: {
            auto lock = Locked();
            // Zero means no limit and is replaced by a large fixed cap; WM_CHAR checks lengths
            // against this value.
            w->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
            return TRUE;
        }
        case CB_SHOWDROPDOWN: {
            bool was;
            {
                auto lock = Locked();
                was = w->dropped;
                w->dropped = wParam != 0;
            }
            // Notifications go out after the lock is released and only on a real change, so
            // showing an already open list sends nothing.
            if (!was && wParam) NotifyParent(hwnd, CBN_DROPDOWN);
            if (was && !wParam) NotifyParent(hwnd, CBN_CLOSEUP);
            return TRUE;
        }
        case CB_GETDROPPEDSTATE: {
            auto lock = Locked();
            return w->dropped ? TRUE : FALSE;
        }
        case CB_SETITEMHEIGHT:
        case CB_SETDROPPEDWIDTH: return 0;
        // Item height is fixed, and setting it or the drop width has no effect.
        case CB_GETITEMHEIGHT: return 16;
        case CB_GETEDITSEL: return 0;
        // A drop-down list has no edit field to select in, so it fails there.
        case CB_SETEDITSEL: return list ? CB_ERR : TRUE;
        case WM_SETTEXT: {
            auto lock = Locked();
            std::u16string t = FromWide(reinterpret_cast<LPCWSTR>(lParam));
            // The text is looked up as an exact, case-insensitive match starting from item 0.
            int i = FindItem(w, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.c_str()), true);
            w->needsPaint = true;
            // A drop-down list accepts only text that names an item, and then shows the item's own
            // text with the item's casing.
            if (list) {
                if (i < 0) return CB_ERR;
                w->curSel = i;
                w->text = w->items[static_cast<size_t>(i)].text;
                return TRUE;
            }
            // Editable kinds keep the text as given; curSel becomes the matching item, or -1 when
            // none matches.
            w->text = t;
            w->curSel = i;
            return TRUE;
        }
        case WM_CHAR: {
            // Typing does nothing in a drop-down list.
            if (list) return 0;
            char16_t ch = static_cast<char16_t>(wParam);
            {
                auto lock = Locked();
                // Backspace removes the last character; other control characters are ignored.
                if (ch == 0x08) {
                    if (w->text.empty()) return 0;
                    w->text.pop_back();
                } else if (ch < 0x20) {
                    return 0;
                } else {
                    // The limit is checked against the length after adding the character, counted
                    // in bytes for ANSI controls and UTF-16 units otherwise: with limit 3 and text
                    // "ab" the third character is accepted and a fourth is refused.
                    size_t len = w->ansi ? ToAnsi(w->text + ch).size() : w->text.size() + 1;
                    if (len > w->limit) return 0;
                    w->text.push_back(ch);
                }
                w->needsPaint = true;
            }
            // EDITUPDATE and then EDITCHANGE are sent after the lock is released.
            NotifyParent(hwnd, CBN_EDITUPDATE);
            NotifyParent(hwnd, CBN_EDITCHANGE);
            return 0;
        }
        // Simulates picking item wParam from the drop-down: the parent gets DROPDOWN, SELENDOK and
        // CLOSEUP in that order, then SELCHANGE only when the selection moved.
        case kMsgComboChoose: {
            if (!IsWindowEnabled(hwnd)) return 0;
            SetFocus(hwnd);
            int i = static_cast<int>(wParam);
            bool changed;
            {
                auto lock = Locked();
                // A bad index returns before any notification, though focus has already moved.
                if (i < 0 || i >= Count(w)) return 0;
                // Each state block drops the lock before the next notification, so the parent sees
                // dropped true during DROPDOWN and SELENDOK and false by CLOSEUP.
                w->dropped = true;
            }
            NotifyParent(hwnd, CBN_DROPDOWN);
            {
                auto lock = Locked();
                changed = w->curSel != i;
                w->curSel = i;
                w->text = w->items[static_cast<size_t>(i)].text;
                w->needsPaint = true;
            }
            NotifyParent(hwnd, CBN_SELENDOK);
            {
                auto lock = Locked();
                w->dropped = false;
            }
            NotifyParent(hwnd, CBN_CLOSEUP);
            if (changed) NotifyParent(hwnd, CBN_SELCHANGE);
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: NotifyParent(hwnd, CBN_SETFOCUS); return 0;
        // Losing focus closes an open drop-down, sending CLOSEUP before KILLFOCUS.
        case WM_KILLFOCUS: {
            bool was;
            {
                auto lock = Locked();
                was = w->dropped;
                w->dropped = false;
            }
            if (was) NotifyParent(hwnd, CBN_CLOSEUP);
            NotifyParent(hwnd, CBN_KILLFOCUS);
            return 0;
        }
        case WM_PAINT: PaintControl(hwnd); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qx::ui::detail
