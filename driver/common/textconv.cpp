/*
 * Converts text between UTF-16 and the printer's code pages into fixed buffers, checks that text
 * survives a round trip through code page 932, reads decimal numbers and formats printf-style into
 * bounded buffers. Both conversions zero their destination first and cut at a code page 932
 * character boundary using IsDbcsLeadByte, so a lead byte is never kept without its trail byte.
 * FindCodePageMiss converts one character at a time through WideToMultiByte and reads it back with
 * MultiByteToWideChar. ReadDecimal and both ParseDecimal overloads share ReadDecimalT. All
 * formatters go through FormatT, which writes through Sink so output is cut and always terminated.
 */
#include "driver/common/textconv.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"

bool IsDbcsLeadByte(BYTE b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

static bool IsCodePage932(UINT codePage) {
    // The system, OEM and thread code pages are treated as 932, so text converted under them is
    // cut at 932 character boundaries.
    return codePage == 932 || codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP;
}

size_t BoundedLength(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

void CopyBounded(WCHAR* dest, size_t maxChars, const WCHAR* src, size_t srcChars) {
    // Copies up to the smaller of the two limits, stopping at the terminator. With maxChars 3 and
    // src "abcdef" (srcChars 10), n is 3 and dest becomes "abc".
    size_t n = BoundedLength(src, srcChars < maxChars ? srcChars : maxChars);
    std::memcpy(dest, src, n * sizeof(WCHAR));
    dest[n] = 0;
}

int WideToMultiByte(const WCHAR* text, int length, char* dest, int destSize, UINT codePage) {
    if (dest == nullptr || destSize <= 0) return 0;
    std::memset(dest, 0, destSize);
    if (text == nullptr || length <= 0) return 0;
    // Convert the whole text aside, then keep what fits before the last byte.
    int needed = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return 0;
    std::vector<char> all(needed);
    int got = WideCharToMultiByte(codePage, 0, text, length, all.data(), needed, nullptr, nullptr);
    if (got <= 0) return 0;
    int room = destSize - 1;
    int keep = 0;
    bool dbcs = IsCodePage932(codePage);
    while (keep < got) {
        // A lead byte counts as two only when a trail byte follows it. Example: destSize 4 gives
        // room 3; for "A" followed by two double-byte characters (5 bytes), keep goes 1, then 3,
        // then stops because 5 > 3.
        int step = (dbcs && IsDbcsLeadByte(static_cast<BYTE>(all[keep])) && keep + 1 < got) ? 2 : 1;
        if (keep + step > room) break;
        keep += step;
    }
    std::memcpy(dest, all.data(), keep);
    dest[destSize - 1] = 0;
    // The length is measured up to the first 0, not taken from keep.
    return static_cast<int>(strnlen(dest, destSize));
}

int MultiByteToWide(const char* text, WCHAR* dest, UINT codePage) {
    if (dest == nullptr) return 0;
    std::memset(dest, 0, MB_TO_WIDE_CHARS * sizeof(WCHAR));
    if (text == nullptr) return 0;
    int bytes = static_cast<int>(strnlen(text, MB_TO_WIDE_BYTES));
    if (IsCodePage932(codePage)) {
        // Drop a lead byte whose trail byte lies beyond the 32 bytes.
        int i = 0;
        // The walk starts at the first byte, so each lead byte is paired with the byte after it.
        // If the 32nd byte is a lead byte, bytes becomes 31.
        while (i < bytes) {
            if (IsDbcsLeadByte(static_cast<BYTE>(text[i]))) {
                if (i + 1 >= bytes) {
                    bytes = i;
                    break;
                }
                i += 2;
            } else {
                ++i;
            }
        }
    }
    if (bytes > 0) MultiByteToWideChar(codePage, 0, text, bytes, dest, MB_TO_WIDE_CHARS);
    // 32 bytes give at most 32 characters, so the forced terminator in the 33rd slot never
    // overwrites converted text.
    dest[MB_TO_WIDE_CHARS - 1] = 0;
    return static_cast<int>(BoundedLength(dest, MB_TO_WIDE_CHARS));
}

WCHAR* GetDeviceNamePart(WCHAR* dest, const WCHAR* name, int mode) {
    if (dest == nullptr) return nullptr;
    std::memset(dest, 0, DEVICE_NAME_CHARS * sizeof(WCHAR));
    if (name == nullptr) return nullptr;
    const WCHAR* start = name;
    // Only mode 2 skips a server prefix. For "\\srv\Printer,port" in mode 2, dest becomes
    // "Printer"; any other mode starts at the first character.
    if (mode == 2) {
        for (const WCHAR* p = name; *p != 0; ++p) {
            if (*p == u'\\') start = p + 1;
        }
    }
    int n = 0;
    while (n < DEVICE_NAME_CHARS - 1 && start[n] != 0 && start[n] != u',') {
        dest[n] = start[n];
        ++n;
    }
    dest[n] = 0;
    return dest;
}

template <class C>
static DecimalNumber ReadDecimalT(const C* text) {
    DecimalNumber number{};
    if (text == nullptr) return number;
    const C* p = text;
    while (*p == ' ') ++p;
    number.Begin = static_cast<size_t>(p - text);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The magnitude modulo 2^32, and the magnitude itself held at 2^31:
    // no value of INT lies further out.
    constexpr uint64_t kHeld = uint64_t{1} << 31;
    uint32_t low = 0;
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const auto digit = static_cast<uint32_t>(*p - '0');
        low = low * 10u + digit;
        // low wraps modulo 2^32 while magnitude stops at 2^31. For "4294967297", Wrapped is 1 and
        // Held is INT32_MAX. For "-2147483648", both are INT32_MIN.
        magnitude = std::min(magnitude * 10u + digit, kHeld);
    }
    number.End = static_cast<size_t>(p - text);
    number.Wrapped = static_cast<INT>(negative ? 0u - low : low);
    if (negative) number.Held = magnitude >= kHeld ? INT32_MIN : -static_cast<INT>(magnitude);
    else number.Held = magnitude >= kHeld ? INT32_MAX : static_cast<INT>(magnitude);
    return number;
}

BOOL HasVisibleText(const WCHAR* text) {
    if (text == nullptr) return FALSE;
    for (; *text; ++text)
        if (*text != u' ' && *text != u'\u3000') return TRUE;
    return FALSE;
}

CodePageMiss FindCodePageMiss(const WCHAR* text, int count) {
    if (text == nullptr) return {-1, false};
    for (int i = 0; i < count && text[i] != 0; ++i) {
        char bytes[4] = {};
        // Four bytes hold any single character of code page 932 plus its terminator.
        const int length = WideToMultiByte(&text[i], 1, bytes, sizeof bytes, 932);
        // A '?' produced for a character other than '?' is taken to mean the code page has no form
        // of that character.
        if (bytes[0] == '?' && text[i] != u'?') return {i, true};
        WCHAR back[2] = {};
        // The bytes must read back as exactly one character equal to the original; otherwise the
        // Index is reported with Lacked false.
        if (MultiByteToWideChar(932, 0, bytes, length, back, 2) != 1 || back[0] != text[i]) return {i, false};
    }
    return {-1, false};
}

BOOL IsCodePageText(const WCHAR* text, int count) { return FindCodePageMiss(text, count).Index < 0 ? TRUE : FALSE; }

DecimalNumber ReadDecimal(const char* text) { return ReadDecimalT(text); }
INT ParseDecimal(const char* text) { return ReadDecimalT(text).Wrapped; }
INT ParseDecimal(const WCHAR* text) { return ReadDecimalT(text).Wrapped; }

namespace {

// Output into a bounded buffer, counting what was kept.
template <class C>
struct Sink {
    C* dest;
    size_t size;
    size_t len = 0;
    void Put(C c) {
        // One element is always kept for the terminator. Output past that is dropped, so len
        // counts only what was kept, not what would have been written.
        if (len + 1 < size) dest[len++] = c;
    }
};

template <class C>
void PutPadded(Sink<C>& out, const C* body, size_t bodyLen, int width, bool left, bool zero) {
    size_t pad = width > 0 && static_cast<size_t>(width) > bodyLen ? width - bodyLen : 0;
    size_t i = 0;
    // With zero padding, the '-' goes before the zeros. "%05d" of -42 pads "-42" by 2 and gives
    // "-0042".
    if (!left && zero && bodyLen > 0 && body[0] == '-') {
        out.Put(body[0]);
        i = 1;
    }
    if (!left) {
        // When '-' is also given, left padding with spaces wins and the '0' flag is ignored.
        for (size_t k = 0; k < pad; ++k) out.Put(zero ? C('0') : C(' '));
    }
    for (; i < bodyLen; ++i) out.Put(body[i]);
    if (left) {
        for (size_t k = 0; k < pad; ++k) out.Put(C(' '));
    }
}

template <class C>
size_t Digits(C* buf, uint32_t v, unsigned base, bool upper) {
    // 16 slots cover the 10 decimal or 8 hexadecimal digits of a 32-bit value. The digits are
    // produced lowest first, then reversed into buf.
    C tmp[16];
    size_t n = 0;
    do {
        unsigned d = v % base;
        tmp[n++] = static_cast<C>(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
        v /= base;
    } while (v != 0);
    for (size_t i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
    return n;
}

template <class C, class S>
int FormatT(C* dest, size_t destSize, const C* fmt, va_list ap) {
    if (dest == nullptr || destSize == 0) return 0;
    Sink<C> out{dest, destSize};
    for (const C* p = fmt; p != nullptr && *p != 0; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.Put(C('%'));
            continue;
        }
        bool left = false, zero = false;
        for (;; ++p) {
            if (*p == '-') left = true;
            else if (*p == '0') zero = true;
            else break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        while (*p == 'l' || *p == 'h') ++p;  // 'l' is 32 bits here
        C buf[16];
        size_t n = 0;
        switch (*p) {
        case 'd':
        case 'i': {
            int32_t v = va_arg(ap, int32_t);
            // Negating in unsigned arithmetic gives INT32_MIN the magnitude 2147483648 without
            // signed overflow.
            uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            if (v < 0) buf[n++] = C('-');
            n += Digits(buf + n, mag, 10, false);
            PutPadded(out, buf, n, width, left, zero);
            break;
        }
        case 'u':
            n = Digits(buf, va_arg(ap, uint32_t), 10, false);
            PutPadded(out, buf, n, width, left, zero);
            break;
        case 'x':
        case 'X':
            n = Digits(buf, va_arg(ap, uint32_t), 16, *p == 'X');
            PutPadded(out, buf, n, width, left, zero);
            break;
        case 'c':
            buf[0] = static_cast<C>(va_arg(ap, int));
            PutPadded(out, buf, 1, width, left, false);
            break;
        case 's': {
            const S* s = va_arg(ap, const S*);
            static const C kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
            // Both instantiations have S equal to C, so the cast keeps the pointer type. A null
            // string prints "(null)".
            const C* str = s != nullptr ? reinterpret_cast<const C*>(s) : kNull;
            size_t len = 0;
            while (str[len] != 0) ++len;
            PutPadded(out, str, len, width, left, false);
            break;
        }
        case 0:
            // Stepping back lets the loop's ++p land on the terminator, so the loop ends without
            // reading past it.
            --p;  // a lone '%' at the end
            break;
        default:
            // An unknown conversion prints its own letter and takes no argument: "%q" gives "q".
            out.Put(*p);
            break;
        }
    }
    // out.len is at most destSize - 1, so the terminator always fits.
    dest[out.len] = 0;
    return static_cast<int>(out.len);
}

}  // namespace

int FormatStringA(char* dest, size_t destSize, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = FormatStringVA(dest, destSize, format, ap);
    va_end(ap);
    return n;
}

int FormatStringVA(char* dest, size_t destSize, const char* format, va_list args) {
    return FormatT<char, char>(dest, destSize, format, args);
}

int FormatStringW(WCHAR* dest, size_t destSize, const WCHAR* format, ...) {
    va_list ap;
    va_start(ap, format);
    // FormatStringW calls FormatT directly; there is no wide va_list entry point.
    int n = FormatT<WCHAR, WCHAR>(dest, destSize, format, ap);
    va_end(ap);
    return n;
}
