// The edit class: single and multiple line text with a selection, a text
// limit that applies to typing, read-only and number-only styles, and the
// EN_UPDATE / EN_CHANGE notifications in Windows' order.
#include <algorithm>

#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// The length the limit is measured in: characters, or code-page-932 bytes
// for a window created through the A functions.
size_t Measure(const WindowPtr& w, const std::u16string& s) {
    return w->ansi ? ToAnsi(s).size() : s.size();
}

// Every text change reports EN_UPDATE first and EN_CHANGE second, and callers send both only after
// the text and caret are already updated, so a parent reading the text from either handler sees
// the new text.
void Changed(HWND hwnd) {
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with `insert` as typing or EM_REPLACESEL would;
// answers false when the limit leaves no room.
bool ReplaceSelection(const WindowPtr& w, std::u16string insert, bool cutToFit) {
    auto lock = Locked();
    int len = static_cast<int>(w->text.size());
    // Both ends are ordered and clamped into the text, so a reversed or stale selection still
    // names a valid range: selStart 7 and selEnd 3 on a 5-character text give a = 3 and b = 5.
    int a = std::clamp(std::min(w->selStart, w->selEnd), 0, len);
    int b = std::clamp(std::max(w->selStart, w->selEnd), 0, len);
    std::u16string rest = w->text.substr(0, static_cast<size_t>(a)) + w->text.substr(static_cast<size_t>(b));
    // Room is what the limit leaves once the selection is removed, and a text already at or over
    // the limit gives zero. With limit 5 and text "abcd" with "bc" selected, "ad" is left, so room
    // is 3.
    size_t room = w->limit > Measure(w, rest) ? w->limit - Measure(w, rest) : 0;
    if (Measure(w, insert) > room) {
        // Cutting drops trailing code units until the rest fits: with room 2, "xyz" becomes "xy".
        // If nothing fits, the call fails and the text is untouched.
        if (!cutToFit) return false;
        while (!insert.empty() && Measure(w, insert) > room) insert.pop_back();
        if (insert.empty()) return false;
    }
    w->text = rest.substr(0, static_cast<size_t>(a)) + insert + rest.substr(static_cast<size_t>(a));
    // The caret collapses just after the inserted text, and modified is set even for an empty
    // insert, as in a deletion.
    w->selStart = w->selEnd = a + static_cast<int>(insert.size());
    w->modified = true;
    w->needsPaint = true;
    return true;
}

void Char(HWND hwnd, const WindowPtr& w, char16_t ch) {
    // A read-only edit ignores every character, including backspace and Enter.
    if (w->style & ES_READONLY) return;
    // Backspace with no selection first widens the selection one code unit to the left and then
    // deletes it through ReplaceSelection. At position 0 nothing happens and no notification is
    // sent.
    if (ch == 0x08) {
        {
            // This scope releases the lock before ReplaceSelection, which takes it itself.
            auto lock = Locked();
            if (w->selStart == w->selEnd) {
                if (w->selStart == 0) return;
                w->selStart -= 1;
            }
        }
        ReplaceSelection(w, u"", false);
        Changed(hwnd);
        return;
    }
    bool multi = (w->style & ES_MULTILINE) != 0;
    // Enter inserts a CR LF pair only in a multi-line edit. In a single-line edit the carriage
    // return falls through to the control-character test below and is dropped.
    if (ch == u'\r' && multi) {
        if (!ReplaceSelection(w, u"\r\n", false)) {
            NotifyParent(hwnd, EN_MAXTEXT);
            return;
        }
        Changed(hwnd);
        return;
    }
    // Other control characters, such as tab and escape, never enter the text.
    if (ch < 0x20) return;
    // A number-only edit beeps and drops anything but ASCII digits, and the case styles below
    // change only ASCII letters.
    if ((w->style & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
        MessageBeep(0);
        return;
    }
    if ((w->style & ES_UPPERCASE) && ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
    if ((w->style & ES_LOWERCASE) && ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
    // A character that does not fit sends EN_MAXTEXT instead of EN_UPDATE and EN_CHANGE, and the
    // text stays as it was.
    if (!ReplaceSelection(w, std::u16string(1, ch), false)) {
        NotifyParent(hwnd, EN_MAXTEXT);
        return;
    }
    Changed(hwnd);
}

}  // namespace

namespace qx::ui::detail {

namespace {

// Edit text replaced by code (WM_SETTEXT): no limit, EN_UPDATE then EN_CHANGE.
void EditSetTextByCode(HWND hwnd, const std::u16string& text) {
    auto w = Get(hwnd);
    if (!w) return;
    {
        auto lock = Locked();
        w->text = text;
        // The caret goes to the start and the modified flag is cleared, so EM_GETMODIFY reports
        // FALSE until typing, deleting or EM_REPLACESEL changes the text.
        w->selStart = w->selEnd = 0;
        w->modified = false;
        w->needsPaint = true;
    }
    Changed(hwnd);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_SETTEXT:
            // lParam is read as a wide string, converted, and stored whole, whatever the limit.
            EditSetTextByCode(hwnd, FromWide(reinterpret_cast<LPCWSTR>(lParam)));
            return TRUE;
        case WM_CHAR: Char(hwnd, w, static_cast<char16_t>(wParam)); return 0;
        case WM_KEYDOWN:
            // Delete with no selection widens the selection one unit to the right and deletes it.
            // At the end of the text it returns before any change or notification.
            if (wParam == VK_DELETE && !(w->style & ES_READONLY)) {
                {
                    auto lock = Locked();
                    if (w->selStart == w->selEnd) {
                        if (w->selEnd >= static_cast<int>(w->text.size())) return 0;
                        w->selEnd += 1;
                    }
                }
                ReplaceSelection(w, u"", false);
                Changed(hwnd);
            }
            return 0;
        case WM_GETDLGCODE: {
            // Dialog navigation keys stay with the dialog unless a multi-line edit also has
            // ES_WANTRETURN.
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if ((w->style & ES_MULTILINE) && (w->style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
            return code;
        }
        case EM_SETSEL: {
            auto lock = Locked();
            int len = static_cast<int>(w->text.size());
            int a = static_cast<int>(static_cast<intptr_t>(wParam));
            int b = static_cast<int>(lParam);
            // A start of -1 removes the selection, leaving the caret where the selection ended,
            // and ignores lParam.
            if (a == -1) {
                w->selStart = w->selEnd;  // deselect, keeping the caret
                return 0;
            }
            // An end of -1 or past the text means the end of the text, and so does a start out of
            // range. The pair is then ordered, so (5, 2) on a 10-character text selects 2 to 5 and
            // (-5, 3) selects 3 to 10.
            if (b == -1 || b > len) b = len;
            if (a < 0 || a > len) a = len;
            w->selStart = std::min(a, b);
            w->selEnd = std::max(a, b);
            return 0;
        }
        case EM_GETSEL: {
            auto lock = Locked();
            DWORD a = static_cast<DWORD>(w->selStart), b = static_cast<DWORD>(w->selEnd);
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
            // The out-parameters are filled first. The packed return holds each end in 16 bits, so
            // either end above 0xFFFF makes it -1.
            if (a > 0xFFFF || b > 0xFFFF) return -1;
            return MAKELRESULT(a, b);
        }
        case EM_REPLACESEL:
            // EM_REPLACESEL cuts the inserted text to fit the limit instead of refusing it and
            // never sends EN_MAXTEXT. It notifies unless the limit cut a non-empty insert down to
            // nothing.
            if (ReplaceSelection(w, FromWide(reinterpret_cast<LPCWSTR>(lParam)), true)) Changed(hwnd);
            return 0;
        case EM_LIMITTEXT: {
            auto lock = Locked();
            // A wParam of 0 selects the large default rather than a zero limit. The limit binds
            // only later typing and EM_REPLACESEL, not text already present or WM_SETTEXT.
            w->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
            return 0;
        }
        case EM_GETLIMITTEXT: {
            auto lock = Locked();
            return static_cast<LRESULT>(w->limit);
        }
        case EM_GETMODIFY: {
            auto lock = Locked();
            return w->modified ? TRUE : FALSE;
        }
        case EM_SETMODIFY: {
            auto lock = Locked();
            w->modified = wParam != 0;
            return 0;
        }
        case EM_SETREADONLY: {
            auto lock = Locked();
            if (wParam) w->style |= ES_READONLY;
            else w->style &= ~ES_READONLY;
            return TRUE;
        }
        case EM_GETLINECOUNT: {
            auto lock = Locked();
            // Lines are counted as line feeds plus one, so empty text has one line and "a\r\nb"
            // has two.
            return 1 + std::count(w->text.begin(), w->text.end(), u'\n');
        }
        // No undo buffer is kept, so nothing can be undone.
        case EM_CANUNDO: return FALSE;
        case EM_SCROLLCARET: return TRUE;
        case WM_SETFOCUS: NotifyParent(hwnd, EN_SETFOCUS); return 0;
        case WM_KILLFOCUS: NotifyParent(hwnd, EN_KILLFOCUS); return 0;
        case WM_LBUTTONDOWN:
            // A click only moves focus, and only on an enabled window; the caret and selection
            // stay where they were.
            if (IsWindowEnabled(hwnd)) SetFocus(hwnd);
            return 0;
        case WM_PAINT: PaintControl(hwnd); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qx::ui::detail
