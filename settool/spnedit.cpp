// Numeric edit controls of the main dialog.
#include "settool/spnedit.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/common/units.h"

// CSpnEdit runs a dialog's up-down and edit pair, found by id, as one value held in tenths and
// shown as text with one decimal place, and CIntEdit lets through only the keys of a signed
// integer. Each CSpnEdit call that touches the controls first looks up both handles again from
// m_hParent, m_nSpinID and m_nEditID, so those three fields must be set before any call. The
// edit's text is the value: GetValue parses it, OnEditUpdate copies it to the up-down, and
// OnDeltaPos writes the up-down's position back as text. While m_bDelta is set, OnDeltaPos applies
// its step, and the next OnEditUpdate skips its copy and clears the flag.
IMPLEMENT_DYNAMIC(CSpnEdit, CObject)

void CSpnEdit::Lookup() {
    m_pSpin = ::GetDlgItem(m_hParent, m_nSpinID);
    m_pEdit = ::GetDlgItem(m_hParent, m_nEditID);
}

// Uses m_pSpin as it stands, so the caller must have run Lookup, directly or through GetValue,
// before this.
void CSpnEdit::Range(int& lower, int& upper) {
    ::SendMessageA(m_pSpin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

void CSpnEdit::SetRange(int minimum, int maximum, int value) {
    Lookup();
    ::SendMessageA(m_pSpin, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(maximum), static_cast<WORD>(minimum)));
    // A value below the minimum is raised to it; a value above the maximum is kept as it is.
    int position = value > minimum ? value : minimum;
    ::SendMessageA(m_pSpin, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(position), 0));
    ::SendMessageA(m_pEdit, EM_LIMITTEXT, static_cast<WPARAM>(GetTextLimit(minimum, maximum)), 0);
    char text[32];
    ::SetWindowTextA(m_pEdit, FormatValue(position, text, 1));
}

// Reads at most 15 characters and parses them with one decimal, so "12.3" gives 123 and "12" gives
// 120.
int CSpnEdit::GetValue() {
    Lookup();
    char text[16] = {};
    ::GetWindowTextA(m_pEdit, text, sizeof text);
    return ParseValue(text, 1);
}

int CSpnEdit::OnEditUpdate() {
    Lookup();
    if (m_bDelta) {
        m_bDelta = 0;
        return 1;
    }
    // Only text that passes the check moves the up-down; failing text has already been rewritten
    // by IsValidText.
    if (IsValidText() == 1) {
        int v = GetValue();
        ::SendMessageA(m_pSpin, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(v), 0));
    }
    return 1;
}

int CSpnEdit::CheckRange() {
    int v = GetValue(), lower = 0, upper = 0;
    Range(lower, upper);
    // The range is inclusive: a value equal to lower or upper gives 0.
    return v < lower ? 1 : v > upper ? 2 : 0;
}

int CSpnEdit::CheckRangeAtDpi(int dpi) {
    int v = GetValue(), lower = 0, upper = 0;
    Range(lower, upper);
    // Whole dots and back; wide arithmetic keeps a saturated value above.
    auto round = [dpi](int64_t t) { return DotsToTenthMm(TenthMmToDotsRounded(t, dpi), dpi); };
    int64_t rv = round(v), rl = round(lower), ru = round(upper);
    return rv < rl ? 1 : rv > ru ? 2 : 0;
}

// Called with 0, or while m_bDelta is clear, this only rewrites the text from the up-down's
// current position.
void CSpnEdit::OnDeltaPos(int delta) {
    Lookup();
    if (!m_bDelta) delta = 0;
    int lower = 0, upper = 0;
    Range(lower, upper);
    // The cast to short keeps negative positions negative.
    int position = static_cast<short>(LOWORD(::SendMessageA(m_pSpin, UDM_GETPOS, 0, 0)));
    // A step is dropped at the bound it points toward, so the text never passes the range by a
    // step.
    if ((delta < 0 && position <= lower) || (delta > 0 && position >= upper)) delta = 0;
    char text[32];
    ::SetWindowTextA(m_pEdit, FormatValue(position + delta, text, 1));
}

// Counts the digits of the larger magnitude, plus one for the point, with at least 3. For example
// 0 to 999 gives 4 ("99.9"), and -50 to 50 gives 3 plus 1 for the sign, which is 4 ("-5.0").
int CSpnEdit::GetTextLimit(int minimum, int maximum) {
    int lo = minimum < 0 ? -minimum : minimum, hi = maximum < 0 ? -maximum : maximum;
    int m = lo > hi ? lo : hi;
    int limit = 3;
    if (m >= 10) {
        int digits = 0;
        for (int x = m; x > 0; x /= 10) ++digits;
        limit = digits + 1;
    }
    // The sign needs a character only when the negative end is at least as wide as the maximum.
    if (minimum < 0 && lo >= maximum) ++limit;
    return limit;
}

int CSpnEdit::IsValidText() {
    Lookup();
    char text[80] = {};
    ::GetWindowTextA(m_pEdit, text, sizeof text);
    // Only the first 19 characters are checked. Spaces may only lead, one point is allowed, and
    // empty text counts as valid.
    text[19] = 0;
    bool seenDigit = false, seenPoint = false, valid = true;
    for (const char* p = text; *p && valid; ++p) {
        if (*p == ' ') valid = !seenDigit && !seenPoint;
        else if (*p == '.') valid = !seenPoint, seenPoint = true;
        else if (*p >= '0' && *p <= '9') seenDigit = true;
        else valid = false;
    }
    if (valid) return 1;
    OnDeltaPos(0);
    return 0;
}

// Example: value -5 with one decimal gives v 5 and scale 10, so "-" + "0" + "." + "5" makes
// "-0.5". The 64-bit magnitude keeps INT_MIN from overflowing, and the buffer must hold the whole
// result.
char* CSpnEdit::FormatValue(int value, char* buffer, int decimals) {
    int64_t v = value < 0 ? -int64_t(value) : value;
    int64_t scale = 1;
    if (decimals > 9) decimals = 9;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(v / scale);
    if (decimals > 0) {
        std::string fraction = std::to_string(v % scale);
        text += '.' + std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// Example: "12.34" with one decimal takes whole 12 and fraction 3 and drops the 4, giving 123. "7"
// has no point, so it gives 70, and a second sign after '-' is skipped. A negative result is the
// negation of the capped value.
int CSpnEdit::ParseValue(const char* text, int decimals) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '-') negative = true, ++p;
    if (*p == '+' || *p == '-') ++p;
    int64_t whole = 0, fraction = 0, scale = 1;
    for (int i = 0; i < decimals && i < 5; ++i) scale *= 10;
    constexpr int64_t kCap = INT_MAX;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (whole <= kCap) whole = whole * 10 + (*p - '0');
    if (*p == '.') {
        ++p;
        int taken = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            if (taken < decimals && taken < 5) fraction = fraction * 10 + (*p - '0'), ++taken;
        for (; taken < decimals && taken < 5; ++taken) fraction *= 10;
    }
    int64_t result = whole > kCap ? kCap : whole * scale + fraction;
    if (result > kCap) result = kCap;
    return static_cast<int>(negative ? -result : result);
}

BEGIN_MESSAGE_MAP(CIntEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

void CIntEdit::OnChar(UINT nChar, UINT, UINT) {
    // Backspace (0x08) passes as well as these characters; any other key, including any at 0x80 or
    // above, is swallowed.
    static constexpr char kAllowed[] = "-0123456789";
    bool allowed = nChar == 0x08 || (nChar < 0x80 && nChar && std::strchr(kAllowed, static_cast<int>(nChar)));
    if (!allowed) return;
    // '-' is accepted only while the edit is empty.
    if (nChar == '-' && GetWindowTextLength() != 0) return;
    Default();
}
