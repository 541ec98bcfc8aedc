/*
 * Implements the Windows lstr*, Char* and StringCch* string helpers over templates shared by the
 * wide and ANSI forms. It also converts between UTF-16 and code pages, cuts byte strings without
 * splitting a code page 932 pair, and encodes and decodes hex. The ANSI case-insensitive compare
 * and the ANSI case mappings pass dbcs, so a byte after a 932 lead byte counts as a trail byte and
 * is left exact. The wide forms fold ASCII letters only. The StringCch functions report through
 * STRSAFE codes rather than null.
 */
#include "platform/core/text.h"

#include <cstring>

namespace {

using qx::core::IsLeadByte932;

template <typename Ch>
int Length(const Ch* s) {
    // A null string has length 0; the count is narrowed to int.
    if (s == nullptr) return 0;
    size_t n = 0;
    while (s[n] != 0) ++n;
    return static_cast<int>(n);
}

template <typename Ch>
Ch* Copy(Ch* dst, const Ch* src) {
    if (dst == nullptr || src == nullptr) return nullptr;
    size_t i = 0;
    // The do-while copies the terminating zero too, so dst needs Length(src)+1 units.
    do {
        dst[i] = src[i];
    } while (src[i++] != 0);
    return dst;
}

template <typename Ch>
Ch* CopyN(Ch* dst, const Ch* src, int max) {
    if (dst == nullptr || src == nullptr) return nullptr;
    // Writes at most max-1 characters and then a zero, so max 4 with "abcdef" gives "abc"; a
    // nonpositive max writes nothing.
    if (max <= 0) return dst;
    int i = 0;
    for (; i < max - 1 && src[i] != 0; ++i) dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

template <typename Ch>
Ch* Cat(Ch* dst, const Ch* src) {
    if (dst == nullptr || src == nullptr) return nullptr;
    // Appends at dst's terminator; dst must have room for both strings and the zero.
    Copy(dst + Length(dst), src);
    return dst;
}

template <typename U>
U FoldLower(U c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<U>(c + ('a' - 'A')) : c;
}

template <typename U>
U FoldUpper(U c) {
    return (c >= 'a' && c <= 'z') ? static_cast<U>(c - ('a' - 'A')) : c;
}

int Sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Compares as unsigned units. With dbcs, a byte following a lead byte in its
// own string is a trail byte and is compared exactly, even when folding.
template <typename U, typename Ch>
int Compare(const Ch* a, const Ch* b, bool fold, bool dbcs) {
    // A null string sorts before any non-null one, and two nulls are equal.
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
    bool trailA = false;
    bool trailB = false;
    for (size_t i = 0;; ++i) {
        U ca = static_cast<U>(a[i]);
        U cb = static_cast<U>(b[i]);
        const U fa = (fold && !trailA) ? FoldLower(ca) : ca;
        const U fb = (fold && !trailB) ? FoldLower(cb) : cb;
        // Folded units are compared unsigned, so a high byte sorts above 'z'; Sign brings the
        // difference to -1, 0 or 1.
        if (fa != fb) return Sign(static_cast<int>(fa) - static_cast<int>(fb));
        // Reached only when both units are equal, so both strings end together here.
        if (ca == 0) return 0;
        if (dbcs) {
            // After a lead byte, the next byte is flagged as trail whatever its own value, and the
            // flag clears after it, so a trail byte never opens a new pair.
            trailA = !trailA && IsLeadByte932(static_cast<BYTE>(ca));
            trailB = !trailB && IsLeadByte932(static_cast<BYTE>(cb));
        }
    }
}

template <typename U, typename Ch>
void MapBuffer(Ch* s, size_t n, bool stopAtNul, bool upper, bool dbcs) {
    for (size_t i = 0; i < n; ++i) {
        const U c = static_cast<U>(s[i]);
        if (stopAtNul && c == 0) return;
        if (dbcs && IsLeadByte932(static_cast<BYTE>(c))) {
            // The trail byte is skipped as well, but never past n or onto a terminator; a lead
            // byte at the end is left unchanged.
            if (i + 1 < n && (!stopAtNul || s[i + 1] != 0)) ++i;
            continue;
        }
        s[i] = static_cast<Ch>(upper ? FoldUpper(c) : FoldLower(c));
    }
}

// A pointer whose value fits in 16 bits is a single character passed by value, so
// CharUpperW((LPWSTR)'a') returns 'A' cast to a pointer.
bool IsSingleChar(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

template <typename U, typename Ch>
Ch* MapString(Ch* s, bool upper, bool dbcs) {
    if (s == nullptr) return nullptr;
    if (IsSingleChar(s)) {
        const U c = static_cast<U>(reinterpret_cast<uintptr_t>(s));
        const U m = upper ? FoldUpper(c) : FoldLower(c);
        return reinterpret_cast<Ch*>(static_cast<uintptr_t>(m));
    }
    // A length of size_t(-1) with stopAtNul leaves the terminator as the only stop.
    MapBuffer<U>(s, static_cast<size_t>(-1), true, upper, dbcs);
    return s;
}

template <typename Ch>
HRESULT SafeCopy(Ch* dst, size_t cch, const Ch* src) {
    // cch counts the terminator; 0 or a value above STRSAFE_MAX_CCH is rejected without touching
    // dst.
    if (dst == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    if (src == nullptr) {
        dst[0] = 0;
        return 0;
    }
    size_t i = 0;
    for (; i + 1 < cch && src[i] != 0; ++i) dst[i] = src[i];
    // Copying stops at cch-1 units. If src still has characters left, it was cut: cch 4 with
    // "hello" gives "hel" and STRSAFE_E_INSUFFICIENT_BUFFER.
    const bool cut = src[i] != 0;
    dst[i] = 0;
    return cut ? STRSAFE_E_INSUFFICIENT_BUFFER : 0;
}

template <typename Ch>
HRESULT SafeLength(const Ch* s, size_t max, size_t* out) {
    // out is zeroed first, so every failure reports length 0.
    if (out != nullptr) *out = 0;
    if (s == nullptr || max > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    for (size_t i = 0; i < max; ++i) {
        if (s[i] == 0) {
            if (out != nullptr) *out = i;
            return 0;
        }
    }
    // No terminator within max units is an error, not a length of max.
    return STRSAFE_E_INVALID_PARAMETER;
}

template <typename Ch>
HRESULT SafeCat(Ch* dst, size_t cch, const Ch* src) {
    if (dst == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    size_t len = 0;
    // A destination without a terminator within cch is refused. Otherwise len < cch, and the copy
    // gets the remaining cch-len units with SafeCopy's cutting rules.
    if (SafeLength(dst, cch, &len) != 0) return STRSAFE_E_INVALID_PARAMETER;
    return SafeCopy(dst + len, cch - len, src);
}

}  // namespace

int lstrlenW(LPCWSTR lpString) { return Length(lpString); }
int lstrlenA(LPCSTR lpString) { return Length(lpString); }
LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) { return Copy(lpString1, lpString2); }
LPSTR lstrcpyA(LPSTR lpString1, LPCSTR lpString2) { return Copy(lpString1, lpString2); }
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    return CopyN(lpString1, lpString2, iMaxLength);
}
LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    return CopyN(lpString1, lpString2, iMaxLength);
}
LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) { return Cat(lpString1, lpString2); }
LPSTR lstrcatA(LPSTR lpString1, LPCSTR lpString2) { return Cat(lpString1, lpString2); }

int lstrcmpW(LPCWSTR a, LPCWSTR b) { return Compare<char16_t>(a, b, false, false); }
int lstrcmpA(LPCSTR a, LPCSTR b) { return Compare<uint8_t>(a, b, false, false); }
int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Compare<char16_t>(a, b, true, false); }
// Only the ANSI case-insensitive compare is DBCS-aware; lstrcmpA compares bytes exactly.
int lstrcmpiA(LPCSTR a, LPCSTR b) { return Compare<uint8_t>(a, b, true, true); }

LPWSTR CharUpperW(LPWSTR lpsz) { return MapString<char16_t>(lpsz, true, false); }
LPSTR CharUpperA(LPSTR lpsz) { return MapString<uint8_t>(lpsz, true, true); }
LPWSTR CharLowerW(LPWSTR lpsz) { return MapString<char16_t>(lpsz, false, false); }
LPSTR CharLowerA(LPSTR lpsz) { return MapString<uint8_t>(lpsz, false, true); }

DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
    if (lpsz == nullptr) return 0;
    MapBuffer<char16_t>(lpsz, cchLength, false, false, false);
    // Maps exactly cchLength units, past any embedded zero, and returns that count as given.
    return cchLength;
}

HRESULT StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) { return SafeCopy(pszDest, cchDest, pszSrc); }
HRESULT StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) { return SafeCat(pszDest, cchDest, pszSrc); }
HRESULT StringCchLengthA(LPCSTR psz, size_t cchMax, size_t* pcchLength) { return SafeLength(psz, cchMax, pcchLength); }

namespace qx::core {

std::string ToCodePage(UINT codePage, std::u16string_view text) {
    if (text.empty()) return {};
    // The first call sizes the output with a null buffer and the second fills it; a failed or
    // empty conversion gives an empty string.
    const int n = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::u16string FromCodePage(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

size_t CutAnsi(std::string_view bytes, size_t maxBytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        // A lead byte in last place counts as one byte. A pair that would cross maxBytes is
        // dropped whole: "a", then a lead and a trail byte, with maxBytes 2 returns 1.
        const size_t step = IsLeadByte932(static_cast<BYTE>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if (i + step > maxBytes) break;
        i += step;
    }
    return i;
}

std::string ToHex(const void* data, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        unsigned char b = static_cast<const unsigned char*>(data)[i];
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

bool FromHex(std::string_view text, std::vector<unsigned char>* bytes) {
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    bytes->clear();
    // An odd length or any non-hex character fails, and bytes may keep the pairs decoded before
    // the bad one; both letter cases are accepted.
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes->push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return true;
}

}  // namespace qx::core
