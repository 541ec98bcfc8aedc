// CString operations over code-page-932 bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/mfc/afxstr.h"
#include "platform/ui/winuser.h"

namespace {

bool Lead(char c) { return qx::core::IsLeadByte932(static_cast<BYTE>(c)); }
bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

size_t CString::Boundary(size_t index) const {
    size_t i = 0;
    while (i < s_.size()) {
        // Returns the start of the character that contains index. Example: for lead, trail, 'a',
        // index 1 gives 0 and index 2 gives 2. A lead byte in the last position counts as a single
        // byte, and indexes past the end give the size.
        size_t next = i + ((Lead(s_[i]) && i + 1 < s_.size()) ? 2 : 1);
        if (next > index) return i;
        i = next;
    }
    return std::min(index, s_.size());
}

// A null argument compares as the empty string.
int CString::Compare(LPCSTR text) const { return std::strcmp(s_.c_str(), text ? text : ""); }

// Only ASCII letters are folded; double-byte characters compare byte for byte.
int CString::CompareNoCase(LPCSTR text) const {
    CString a(*this), b(text);
    a.MakeLower();
    b.MakeLower();
    return a.Compare(b);
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
    int n = GetLength();
    // Positions and counts are in bytes, clamped to the text. Example: "hello" with Mid(3, 10)
    // gives "lo", and with Mid(-2, 2) gives "he".
    int from = std::clamp(first, 0, n);
    int len = std::clamp(count, 0, n - from);
    return CString(std::string_view(s_).substr(static_cast<size_t>(from), static_cast<size_t>(len)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
    int n = GetLength();
    // Example: Right(10) on "abc" clamps to 3 and returns Mid(0, 3).
    int c = std::clamp(count, 0, n);
    return Mid(n - c, c);
}

int CString::Find(char ch, int start) const {
    char text[2] = {ch, 0};
    return Find(text, start);
}

int CString::Find(LPCSTR sub, int start) const {
    if (!sub || start < 0 || start > GetLength()) return -1;
    size_t len = std::strlen(sub);
    // Scanning starts at the character boundary, so a match can never begin on a trail byte. A
    // character straddling start is skipped. Example: with "A" followed by a pair at bytes 1–2,
    // start 2 moves back to 1, skips it, and tries byte 3 next.
    for (size_t i = Boundary(static_cast<size_t>(start)); i <= s_.size();) {
        if (i >= static_cast<size_t>(start) && s_.compare(i, len, sub) == 0 && i + len <= s_.size())
            return static_cast<int>(i);
        if (i == s_.size()) break;
        i += (Lead(s_[i]) && i + 1 < s_.size()) ? 2 : 1;
    }
    return -1;
}

int CString::ReverseFind(char ch) const {
    int found = -1;
    for (size_t i = 0; i < s_.size();) {
        bool pair = Lead(s_[i]) && i + 1 < s_.size();
        // Only single-byte characters match, so a trail byte equal to ch, such as a backslash, is
        // ignored.
        if (!pair && s_[i] == ch) found = static_cast<int>(i);
        i += pair ? 2 : 1;
    }
    return found;
}

int CString::FindOneOf(LPCSTR chars) const {
    if (!chars) return -1;
    for (size_t i = 0; i < s_.size();) {
        bool pair = Lead(s_[i]) && i + 1 < s_.size();
        // The zero check is needed because strchr would otherwise find the set's terminator for an
        // embedded NUL.
        if (!pair && s_[i] != 0 && std::strchr(chars, s_[i])) return static_cast<int>(i);
        i += pair ? 2 : 1;
    }
    return -1;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < s_.size() && Space(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight() {
    // Only characters that start at a boundary count: the trail byte of a
    // pair is never white space to trim.
    size_t keep = 0;
    for (size_t i = 0; i < s_.size();) {
        bool pair = Lead(s_[i]) && i + 1 < s_.size();
        i += pair ? 2 : 1;
        // keep marks the end of the last character that is not white space. Example: "ab  " gives
        // keep 2.
        if (pair || !Space(s_[i - 1])) keep = i;
    }
    s_.resize(keep);
    return *this;
}

CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }

CString& CString::TrimLeft(char ch) {
    char set[2] = {ch, 0};
    return TrimLeft(set);
}

CString& CString::TrimRight(char ch) {
    char set[2] = {ch, 0};
    return TrimRight(set);
}

CString& CString::TrimLeft(LPCSTR chars) {
    size_t i = 0;
    while (i < s_.size() && !Lead(s_[i]) && chars && std::strchr(chars, s_[i]) && s_[i]) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight(LPCSTR chars) {
    size_t keep = 0;
    for (size_t i = 0; i < s_.size();) {
        bool pair = Lead(s_[i]) && i + 1 < s_.size();
        i += pair ? 2 : 1;
        // With a null set, every character is kept.
        if (pair || !chars || !s_[i - 1] || !std::strchr(chars, s_[i - 1])) keep = i;
    }
    s_.resize(keep);
    return *this;
}

CString& CString::MakeUpper() {
    for (size_t i = 0; i < s_.size();) {
        // A trail byte that falls in the letter range is skipped, so double-byte characters are
        // not altered.
        if (Lead(s_[i]) && i + 1 < s_.size()) {
            i += 2;
            continue;
        }
        if (s_[i] >= 'a' && s_[i] <= 'z') s_[i] = static_cast<char>(s_[i] - 'a' + 'A');
        ++i;
    }
    return *this;
}

CString& CString::MakeLower() {
    for (size_t i = 0; i < s_.size();) {
        if (Lead(s_[i]) && i + 1 < s_.size()) {
            i += 2;
            continue;
        }
        if (s_[i] >= 'A' && s_[i] <= 'Z') s_[i] = static_cast<char>(s_[i] - 'A' + 'a');
        ++i;
    }
    return *this;
}

int CString::Replace(char from, char to) {
    char f[2] = {from, 0}, t[2] = {to, 0};
    return Replace(f, t);
}

int CString::Replace(LPCSTR from, LPCSTR to) {
    if (!from || !*from) return 0;
    std::string out;
    size_t len = std::strlen(from);
    int count = 0;
    for (size_t i = 0; i < s_.size();) {
        // Matches are tried only at character boundaries, from left to right, without overlap.
        // Example: replacing "aa" with "b" in "aaa" gives "ba" and a count of 1. A null to deletes
        // each match.
        if (s_.compare(i, len, from) == 0 && i + len <= s_.size()) {
            out += to ? to : "";
            i += len;
            ++count;
            continue;
        }
        size_t step = (Lead(s_[i]) && i + 1 < s_.size()) ? 2 : 1;
        out.append(s_, i, step);
        i += step;
    }
    s_ = out;
    return count;
}

int CString::Insert(int index, LPCSTR text) {
    // The index is clamped to the text. The result is the new length in bytes.
    size_t at = static_cast<size_t>(std::clamp(index, 0, GetLength()));
    s_.insert(at, text ? text : "");
    return GetLength();
}

int CString::Insert(int index, char ch) {
    char t[2] = {ch, 0};
    return Insert(index, t);
}

void CString::FormatV(LPCSTR format, va_list args) {
    if (!format) {
        s_.clear();
        return;
    }
    va_list copy;
    // The count is measured on a copy, because vsnprintf consumes a va_list. The text is then
    // formatted into n + 1 bytes and the terminator is dropped. A null format or a formatting
    // error gives an empty string.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) {
        s_.clear();
        return;
    }
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    s_ = out;
}

void CString::Format(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(LPCSTR format, ...) {
    // Formatting goes into a temporary first, so arguments that point into this string are read
    // before it changes.
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    s_ += more.s_;
}

BOOL CString::LoadString(UINT id) {
    // The string table holds texts of any length; grow until it fits.
    for (int size = 256; size <= (1 << 20); size *= 4) {
        std::string buf(static_cast<size_t>(size), '\0');
        int n = LoadStringA(nullptr, id, buf.data(), size);
        if (n <= 0) {
            s_.clear();
            return FALSE;
        }
        if (n < size - 2) {
            buf.resize(static_cast<size_t>(n));
            s_ = buf;
            return TRUE;
        }
    }
    return FALSE;
}

LPSTR CString::GetBuffer(int minLength) {
    size_t want = static_cast<size_t>(std::max(minLength, 0));
    // The buffer only grows, never shrinks; a negative minLength counts as 0.
    if (s_.size() < want) s_.resize(want, '\0');
    return s_.data();
}

LPSTR CString::GetBufferSetLength(int length) {
    s_.resize(static_cast<size_t>(std::max(length, 0)), '\0');
    return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // A negative length means measuring up to the first NUL; otherwise the text is cut to
        // newLength and never grown.
        s_.resize(std::strlen(s_.c_str()));
    } else {
        s_.resize(std::min(static_cast<size_t>(newLength), s_.size()));
    }
}

namespace {

void FormatWithArgs(CString& out, UINT id, LPCSTR a1, LPCSTR a2) {
    CString pattern;
    pattern.LoadString(id);
    std::string text;
    const std::string& p = pattern.str();
    for (size_t i = 0; i < p.size(); ++i) {
        // Pairs are copied whole, so a trail byte equal to '%' is never read as a marker. %1 and
        // %2 become the arguments, with null giving empty text. Every other '%' is copied as it
        // is. Example: "File %1 missing" with "x.txt" gives "File x.txt missing".
        if (qx::core::IsLeadByte932(static_cast<BYTE>(p[i])) && i + 1 < p.size()) {
            text.append(p, i, 2);
            ++i;
        } else if (p[i] == '%' && i + 1 < p.size() && (p[i + 1] == '1' || p[i + 1] == '2')) {
            LPCSTR arg = p[i + 1] == '1' ? a1 : a2;
            text += arg ? arg : "";
            ++i;
        } else {
            text += p[i];
        }
    }
    out = CString(std::string_view(text));
}

}  // namespace

// Passes null for the second argument, so any %2 in the pattern becomes empty.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) { FormatWithArgs(rString, nIDS, lpsz1, nullptr); }
