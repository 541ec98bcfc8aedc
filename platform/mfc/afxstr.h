// CString: the programs' byte string in code page 932. Lengths and indexes
// count bytes. Searching, trimming and case changes step over double-byte
// characters whole (a trail byte may be 0x5C or an ASCII letter and never
// matches on its own); Mid, Left and Right cut bytes where they are told, as
// the class library does, so a caller that cuts text keeps to boundaries.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/core/wintypes.h"

using TCHAR = char;
using LPTSTR = char*;
using LPCTSTR = const char*;
#ifndef _T
#define _T(x) x
#endif

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCSTR text) : s_(text ? text : "") {}
    CString(LPCSTR text, int length) : s_(text ? std::string(text, static_cast<size_t>(length > 0 ? length : 0)) : "") {}
    CString(char ch, int repeat = 1) : s_(static_cast<size_t>(repeat > 0 ? repeat : 0), ch) {}
    explicit CString(std::string_view text) : s_(text) {}
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR text) {
        s_ = text ? text : "";
        return *this;
    }
    CString& operator=(char ch) {
        s_.assign(1, ch);
        return *this;
    }

    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    char GetAt(int index) const { return s_.at(static_cast<size_t>(index)); }
    void SetAt(int index, char ch) { s_.at(static_cast<size_t>(index)) = ch; }
    char operator[](int index) const { return GetAt(index); }
    operator LPCSTR() const { return s_.c_str(); }
    LPCSTR GetString() const { return s_.c_str(); }
    const std::string& str() const { return s_; }

    CString& operator+=(const CString& other) {
        s_ += other.s_;
        return *this;
    }
    CString& operator+=(LPCSTR text) {
        if (text) s_ += text;
        return *this;
    }
    CString& operator+=(char ch) {
        s_ += ch;
        return *this;
    }
    void Append(LPCSTR text) { *this += text; }
    void AppendChar(char ch) { s_ += ch; }

    // Byte-wise comparison (strcmp order); the NoCase form folds ASCII
    // letters outside double-byte characters only.
    int Compare(LPCSTR text) const;
    int CompareNoCase(LPCSTR text) const;

    // Cutting by bytes; starts and counts beyond the text are clipped.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

    // Searching: the byte index of the first match at or after start, -1
    // when none. Matches start only at character boundaries.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR chars) const;

    // Removes leading and/or trailing white space (blank, tab, CR, LF, VT,
    // FF), or the given single-byte characters.
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(char ch);
    CString& TrimLeft(char ch);
    CString& TrimRight(char ch);
    CString& TrimLeft(LPCSTR chars);
    CString& TrimRight(LPCSTR chars);

    CString& MakeUpper();
    CString& MakeLower();
    int Replace(char from, char to);
    int Replace(LPCSTR from, LPCSTR to);
    int Insert(int index, LPCSTR text);
    int Insert(int index, char ch);

    // printf-style formatting into the string (arguments as vsnprintf takes
    // them: pass a CString through LPCSTR or GetString()).
    void Format(LPCSTR format, ...);
    void FormatV(LPCSTR format, va_list args);
    void AppendFormat(LPCSTR format, ...);
    // Loads a string of the program's string table in code page 932. FALSE
    // (and an empty string) when the id has no text.
    BOOL LoadString(UINT id);

    // Direct buffer access: GetBuffer gives room for at least minLength bytes
    // plus the terminator; ReleaseBuffer(-1) takes the length up to the first
    // NUL, ReleaseBuffer(n) sets it to n.
    LPSTR GetBuffer(int minLength = 0);
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, LPCSTR b) { return CString(a.s_ + (b ? b : "")); }
    friend CString operator+(LPCSTR a, const CString& b) { return CString(std::string(a ? a : "") + b.s_); }
    friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
    friend CString operator+(char a, const CString& b) { return CString(std::string(1, a) + b.s_); }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, LPCSTR b) { return a.s_ == (b ? b : ""); }
    friend bool operator==(LPCSTR a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
    friend bool operator!=(LPCSTR a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

private:
    // The byte index of the character boundary at or before index.
    size_t Boundary(size_t index) const;
    // Whether index starts a character (not the trail byte of a pair).
    bool AtBoundary(size_t index) const { return Boundary(index) == index; }

    std::string s_;
};

// The string table text of an id with "%1" replaced by the argument.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
