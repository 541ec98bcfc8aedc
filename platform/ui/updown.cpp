// The up-down control: range, position, base, buddy window. With
// UDS_SETBUDDYINT the position is written into the buddy's text and read
// back from it; a click asks the parent with UDN_DELTAPOS, which may refuse.
#include <algorithm>

#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// Implements the up-down control's window procedure over its Window record (lower, upper, pos,
// base, buddy, accel), reading and writing those fields only under Locked(). The range may be
// stored upside down; Lo and Hi give the ordered bounds used for every clamp. With
// UDS_SETBUDDYINT, SetPos writes the position into the buddy as text through Format, and ReadBuddy
// parses that text back through Parse before UDM_GETPOS, UDM_GETPOS32 and each arrow click. A
// click focuses the buddy, re-reads it, asks the parent with UDN_DELTAPOS, then moves, clamps or
// wraps and sends scroll messages. Calls that send messages (SetWindowTextW, SetFocus,
// SendMessageW) are made with the lock released.
int Lo(const WindowPtr& w) { return std::min(w->lower, w->upper); }
int Hi(const WindowPtr& w) { return std::max(w->lower, w->upper); }

// Digits are pushed least significant first and the string is reversed at the end, which is why
// the hex prefix is appended as "x0".
std::u16string Format(const WindowPtr& w, int value) {
    std::u16string out;  // built backwards
    if (w->base == 16) {
        static const char16_t kHex[] = u"0123456789ABCDEF";
        unsigned v = static_cast<unsigned>(value);
        // Hex always has at least four digits and shows a negative value as its 32-bit pattern:
        // 255 pushes F, F, 0, 0, then "x0", giving "0x00FF" after the reverse; -1 gives
        // "0xFFFFFFFF".
        for (int i = 0; i < 4 || v; ++i, v >>= 4) out.push_back(kHex[v & 15]);
        out += u"x0";
    } else {
        // Decimal works in long long so that negating the smallest int cannot overflow.
        long long v = value;
        bool neg = v < 0;
        if (neg) v = -v;
        int n = 0;
        do {
            // A comma goes before every fourth, seventh, ... digit unless UDS_NOTHOUSANDS is set:
            // 1234567 becomes "1,234,567".
            if (n && n % 3 == 0 && !(w->style & UDS_NOTHOUSANDS)) out.push_back(u',');
            out.push_back(static_cast<char16_t>(u'0' + v % 10));
            v /= 10;
            ++n;
        } while (v);
        if (neg) out.push_back(u'-');
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Parses a buddy text in the control's base; false when it is not a number.
bool Parse(const WindowPtr& w, const std::u16string& text, int* out) {
    // In base 10 without UDS_NOTHOUSANDS every comma is dropped wherever it stands, so "12,34"
    // parses as 1234.
    std::u16string t;
    for (char16_t c : text)
        if (!(c == u',' && w->base == 10 && !(w->style & UDS_NOTHOUSANDS))) t.push_back(c);
    size_t i = 0;
    bool neg = false;
    // A leading minus is accepted only in base 10; in base 16 it fails below as a non-digit.
    if (w->base == 10 && i < t.size() && t[i] == u'-') {
        neg = true;
        ++i;
    }
    // Base 16 accepts an optional "0x" or "0X" prefix.
    if (w->base == 16 && t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) i = 2;
    // Empty text, a lone "-" and a lone "0x" are not numbers.
    if (i >= t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        char16_t c = t[i];
        int d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (w->base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (w->base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else return false;
        v = v * w->base + d;
        // Values past 0x7FFFFFFF fail, so the negated result is never below -2147483647;
        // "-2147483648" is rejected.
        if (v > 0x7FFFFFFF) return false;
    }
    *out = static_cast<int>(neg ? -v : v);
    return true;
}

// Does nothing unless UDS_SETBUDDYINT is set and a buddy is recorded. The buddy handle and text
// are taken under the lock, and the text is set after it is released because SetWindowTextW runs
// the buddy's procedure.
void WriteBuddy(const WindowPtr& w) {
    HWND buddy;
    std::u16string text;
    {
        auto lock = Locked();
        if (!(w->style & UDS_SETBUDDYINT) || !w->buddy) return;
        buddy = w->buddy;
        text = Format(w, w->pos);
    }
    SetWindowTextW(buddy, text.c_str());
}

// Reads the position from the buddy; false when the text is not a number in
// range (the position stays).
bool ReadBuddy(const WindowPtr& w) {
    // Without UDS_SETBUDDYINT it answers true and the stored position is used as it is. A missing
    // or destroyed buddy counts as a failed read.
    HWND buddy;
    {
        auto lock = Locked();
        if (!(w->style & UDS_SETBUDDYINT)) return true;
        buddy = w->buddy;
    }
    if (!buddy || !IsWindow(buddy)) return false;
    // The buddy's text is read before the lock is taken again. With range 0..100, a buddy reading
    // "150" or "abc" answers false and pos stays.
    std::u16string text = qx::ui::Text(buddy);
    int v;
    auto lock = Locked();
    if (!Parse(w, text, &v) || v < Lo(w) || v > Hi(w)) return false;
    w->pos = v;
    return true;
}

// Clamps into [Lo, Hi] and answers the previous position: with range 0..100, SetPos(250) stores
// 100. The buddy is rewritten even when the position did not change.
int SetPos(const WindowPtr& w, int value) {
    int old;
    {
        auto lock = Locked();
        old = w->pos;
        w->pos = std::clamp(value, Lo(w), Hi(w));
    }
    WriteBuddy(w);
    return old;
}

// direction is +1 for the up arrow and -1 for down; a disabled control ignores the click.
void ArrowClick(HWND hwnd, const WindowPtr& w, int direction) {
    if (!IsWindowEnabled(hwnd)) return;
    HWND buddy;
    {
        auto lock = Locked();
        buddy = w->buddy;
    }
    // The buddy, when it is a live, enabled window, takes the focus as a mouse click would give
    // it.
    if (buddy && IsWindow(buddy) && IsWindowEnabled(buddy)) SetFocus(buddy);
    ReadBuddy(w);
    NMUPDOWN nm{};
    {
        auto lock = Locked();
        // The step is the first acceleration entry's increment, or 1 when no table is set.
        int step = w->accel.empty() ? 1 : static_cast<int>(w->accel.front().nInc);
        // The up arrow moves toward the upper limit, which may be the smaller.
        int sign = w->upper >= w->lower ? 1 : -1;
        nm.iPos = w->pos;
        nm.iDelta = direction * sign * step;
    }
    nm.hdr.code = UDN_DELTAPOS;
    // A nonzero reply from the parent cancels the click. The parent may also rewrite iDelta, and
    // the rewritten value is used below.
    if (NotifyParentNm(hwnd, &nm.hdr) != 0) return;
    int newPos;
    {
        auto lock = Locked();
        newPos = w->pos + nm.iDelta;
        if (newPos < Lo(w) || newPos > Hi(w)) {
            // UDS_WRAP jumps to the opposite end, however far the step overshoots: with range
            // 0..10, pos 10 and delta +1 gives 11, which wraps to 0, and without wrap it clamps to
            // 10.
            if (w->style & UDS_WRAP) newPos = newPos < Lo(w) ? Hi(w) : Lo(w);
            else newPos = std::clamp(newPos, Lo(w), Hi(w));
        }
    }
    SetPos(w, newPos);
    HWND parent = GetParent(hwnd);
    if (!parent) return;
    UINT scroll = (w->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    // The scroll messages carry the new position truncated to 16 bits in the high word and the
    // control in lParam: SB_THUMBPOSITION first, then SB_ENDSCROLL.
    SendMessageW(parent, scroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(newPos)),
                 reinterpret_cast<LPARAM>(hwnd));
    SendMessageW(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(newPos)), reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace

namespace qx::ui::detail {

// Unknown handles answer 0. The range, position, buddy and acceleration messages work on the
// stored fields; everything else not listed goes to DefWindowProcW.
LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Get(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_CREATE: {
            auto lock = Locked();
            // A new control starts with range 0..100.
            w->lower = 0;
            w->upper = 100;
            // UDS_AUTOBUDDY takes the previous sibling. Children are appended as they are created,
            // so this is the control created just before this one.
            if (w->style & UDS_AUTOBUDDY) w->buddy = GetWindow(hwnd, GW_HWNDPREV);
            return 0;
        }
        case UDM_SETRANGE: {
            auto lock = Locked();
            // The low word is the upper limit and the high word is the lower limit, each
            // sign-extended from 16 bits; the current position is not re-clamped.
            w->upper = static_cast<SHORT>(LOWORD(lParam));
            w->lower = static_cast<SHORT>(HIWORD(lParam));
            return 0;
        }
        case UDM_GETRANGE: {
            auto lock = Locked();
            // Packs the limits the same way as UDM_SETRANGE, truncating each to 16 bits.
            return MAKELONG(static_cast<WORD>(w->upper), static_cast<WORD>(w->lower));
        }
        case UDM_SETRANGE32: {
            auto lock = Locked();
            // wParam is the lower limit and lParam the upper limit, stored as given.
            w->lower = static_cast<int>(static_cast<intptr_t>(wParam));
            w->upper = static_cast<int>(lParam);
            return 0;
        }
        case UDM_GETRANGE32: {
            auto lock = Locked();
            if (wParam) *reinterpret_cast<INT*>(wParam) = w->lower;
            if (lParam) *reinterpret_cast<INT*>(lParam) = w->upper;
            return 0;
        }
        // The 16-bit position is sign-extended before clamping, and the previous position comes
        // back truncated to a WORD.
        case UDM_SETPOS: return static_cast<WORD>(SetPos(w, static_cast<SHORT>(LOWORD(lParam))));
        case UDM_SETPOS32: return SetPos(w, static_cast<int>(lParam));
        case UDM_GETPOS: {
            bool ok = ReadBuddy(w);
            auto lock = Locked();
            // The high word is 1 when the buddy text could not be read; the low word is then the
            // unchanged stored position.
            return MAKELONG(static_cast<WORD>(w->pos), ok ? 0 : 1);
        }
        case UDM_GETPOS32: {
            bool ok = ReadBuddy(w);
            // The BOOL that lParam points to receives TRUE on a failed read, so it reports an
            // error rather than success.
            if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
            auto lock = Locked();
            return w->pos;
        }
        case UDM_SETBUDDY: {
            auto lock = Locked();
            HWND old = w->buddy;
            // Changing the buddy does not write the position into the new buddy.
            w->buddy = reinterpret_cast<HWND>(wParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY: {
            auto lock = Locked();
            return reinterpret_cast<LRESULT>(w->buddy);
        }
        case UDM_SETBASE: {
            int old;
            {
                auto lock = Locked();
                // Bases other than 10 and 16 are refused with 0 and leave the base unchanged.
                if (wParam != 10 && wParam != 16) return 0;
                old = w->base;
                w->base = static_cast<int>(wParam);
            }
            // The buddy is rewritten only when the base actually changes.
            if (old != static_cast<int>(wParam)) WriteBuddy(w);
            return old;
        }
        case UDM_GETBASE: {
            auto lock = Locked();
            return w->base;
        }
        case UDM_SETACCEL: {
            auto lock = Locked();
            const auto* a = reinterpret_cast<const UDACCEL*>(lParam);
            // Needs both an array and a count; the table is replaced by copies of the wParam
            // entries.
            if (!a || wParam == 0) return FALSE;
            w->accel.assign(a, a + wParam);
            return TRUE;
        }
        case UDM_GETACCEL: {
            auto lock = Locked();
            auto* a = reinterpret_cast<UDACCEL*>(lParam);
            // With no table set, one implicit entry {0, 1} is reported. At most wParam entries are
            // copied, and the full count is returned either way.
            size_t n = std::min<size_t>(wParam, w->accel.empty() ? 1 : w->accel.size());
            for (size_t i = 0; a && i < n; ++i) a[i] = w->accel.empty() ? UDACCEL{0, 1} : w->accel[i];
            return static_cast<LRESULT>(w->accel.empty() ? 1 : w->accel.size());
        }
        // wParam carries the direction as a signed value, so -1 survives the cast through
        // intptr_t.
        case kMsgUpDownClick: ArrowClick(hwnd, w, static_cast<int>(static_cast<intptr_t>(wParam))); return 0;
        case WM_PAINT: PaintControl(hwnd); return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qx::ui::detail
