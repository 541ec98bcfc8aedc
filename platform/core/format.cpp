/*
 * Formats printf-style text into UTF-16 or byte buffers through several entry points that differ
 * only in how they bound and report the output. Each entry point copies its va_list into an Args
 * and hands FormatCore a Sink. FormatCore walks the format, parses the flags, width, precision and
 * size of each conversion, pulls the argument and passes it to EmitInt or EmitText, both of which
 * pad through PadAround. The Sink stores units only up to its capacity but counts every unit, so a
 * caller learns the full length even when the text was cut. VFormat relies on this to run the
 * format twice: once into a capacity-zero sink to measure, then into a string of exactly that
 * length.
 */
#include "platform/core/format.h"

#include <string_view>
#include <type_traits>

#include "platform/core/codepage.h"

namespace {

// wsprintf never produces more than this many units, terminator included.
constexpr size_t kWsprintfLimit = 1024;

// Collects output up to a capacity while counting the full length.
template <typename Ch>
class Sink {
public:
    // A null buffer gets capacity 0, so Put only counts; VFormat's measuring pass relies on this.
    Sink(Ch* buf, size_t cap) : buf_(buf), cap_(buf == nullptr ? 0 : cap) {}
    void Put(Ch c) {
        // Units past the capacity are dropped but still counted: capacity 3 and "hello" store
        // "hel", with Total 5 and Stored 3.
        if (total_ < cap_) buf_[total_] = c;
        ++total_;
    }
    void Put(std::basic_string_view<Ch> s) {
        for (Ch c : s) Put(c);
    }
    void Repeat(Ch c, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(c);
    }
    size_t Total() const { return total_; }
    // Never more than the capacity, which is where callers put the terminator; Wvsprintf and
    // CchVPrintf size the sink one unit below the buffer so that index stays inside it.
    size_t Stored() const { return total_ < cap_ ? total_ : cap_; }

private:
    Ch* buf_;
    size_t cap_;
    size_t total_ = 0;
};

// Wraps va_list so it can be passed by reference on every ABI.
struct Args {
    va_list ap;
};

// One conversion's parsed specification; precision -1 means none was given.
struct Field {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    size_t width = 0;
    int precision = -1;
    enum Size { kDefault, kShort, kLong, kLongLong, kWide } size = kDefault;
};

// Pads with spaces to field.width around whatever body writes, so len must equal the units body
// puts: width 6 and len 2 give four spaces before, or after when left-justified.
template <typename Ch>
void PadAround(Sink<Ch>& out, const Field& field, size_t len, auto&& body) {
    const size_t pad = field.width > len ? field.width - len : 0;
    if (!field.left) out.Repeat(Ch(' '), pad);
    body();
    if (field.left) out.Repeat(Ch(' '), pad);
}

template <typename Ch>
void EmitInt(Sink<Ch>& out, const Field& field, bool isSigned, bool negative, uint64_t magnitude, unsigned base,
             bool upper) {
    // Octal needs at most 22 digits for a uint64_t, so 24 covers every base used here.
    char digits[24];
    size_t nd = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out least significant first and are written reversed below; a zero magnitude
    // yields none here.
    for (uint64_t v = magnitude; v != 0; v /= base) digits[nd++] = set[v % base];
    // Zero with precision 0 prints no digits at all, so %.0d of 0 is only padding.
    if (magnitude == 0 && field.precision != 0) digits[nd++] = '0';

    char prefix[2];
    size_t np = 0;
    // Sign characters apply only to signed conversions; %u, %x and %o never get '+' or ' '.
    if (isSigned) {
        if (negative) prefix[np++] = '-';
        else if (field.plus) prefix[np++] = '+';
        else if (field.space) prefix[np++] = ' ';
    }
    if (field.alt && base == 16 && magnitude != 0) {
        prefix[np++] = '0';
        prefix[np++] = upper ? 'X' : 'x';
    }
    size_t zeros = 0;
    // Precision is a minimum digit count: %.5d of 42 adds three zeros, giving 00042.
    if (field.precision >= 0 && static_cast<size_t>(field.precision) > nd) zeros = static_cast<size_t>(field.precision) - nd;
    // With # in octal, one leading zero is added unless precision zeros or a most significant
    // digit of '0' already supply it.
    if (field.alt && base == 8 && zeros == 0 && (nd == 0 || digits[nd - 1] != '0')) zeros = 1;
    // The 0 flag fills the width between prefix and digits only without '-' and without a
    // precision: %+06d of -42 gives np 1, nd 2, so zeros 3 and the text -00042.
    if (field.zero && !field.left && field.precision < 0 && field.width > np + zeros + nd) {
        zeros = field.width - np - nd;
    }
    // The length passed here is exactly what the body writes, so space padding only remains when
    // zero fill did not take the width.
    PadAround(out, field, np + zeros + nd, [&] {
        for (size_t i = 0; i < np; ++i) out.Put(Ch(prefix[i]));
        out.Repeat(Ch('0'), zeros);
        while (nd > 0) out.Put(Ch(digits[--nd]));
    });
}

// Text of a %c/%s argument in the output's unit type.
template <typename Ch>
std::basic_string<Ch> FromWide(std::u16string_view s) {
    // UTF-16 output keeps the text; byte output converts it with ToAnsi.
    if constexpr (std::is_same_v<Ch, char16_t>) {
        return std::u16string(s);
    } else {
        return qx::core::ToAnsi(s);
    }
}

template <typename Ch>
std::basic_string<Ch> FromNarrow(std::string_view s) {
    if constexpr (std::is_same_v<Ch, char>) {
        return std::string(s);
    } else {
        return qx::core::FromAnsi(s);
    }
}

template <typename Ch>
void EmitText(Sink<Ch>& out, const Field& field, std::basic_string_view<Ch> text) {
    // Truncation counts output units after conversion: %.3s of "abcdef" prints "abc".
    if (field.precision >= 0 && text.size() > static_cast<size_t>(field.precision)) {
        text = text.substr(0, static_cast<size_t>(field.precision));
    }
    PadAround(out, field, text.size(), [&] { out.Put(text); });
}

// Consumes every digit but stops accumulating once the value reaches 100000, so the result stays
// below 1000000 and cannot overflow.
template <typename Ch>
size_t ParseNumber(const Ch*& f) {
    size_t n = 0;
    while (*f >= Ch('0') && *f <= Ch('9')) {
        if (n < 100000) n = n * 10 + static_cast<size_t>(*f - Ch('0'));
        ++f;
    }
    return n;
}

template <typename Ch>
void FormatCore(Sink<Ch>& out, const Ch* f, Args& args) {
    constexpr bool kWideOut = std::is_same_v<Ch, char16_t>;
    // A null format writes nothing; the callers still place their terminator.
    if (f == nullptr) return;
    while (*f != 0) {
        if (*f != Ch('%')) {
            out.Put(*f++);
            continue;
        }
        ++f;
        Field field;
        // Flags may repeat and come in any order; the loop ends at the first character that is not
        // one.
        for (;; ++f) {
            if (*f == Ch('-')) field.left = true;
            else if (*f == Ch('0')) field.zero = true;
            else if (*f == Ch('+')) field.plus = true;
            else if (*f == Ch(' ')) field.space = true;
            else if (*f == Ch('#')) field.alt = true;
            else break;
        }
        // A * width comes from the next int argument, read before the value; a negative one means
        // left-justified with its magnitude, and INT32_MIN, which has no positive int, becomes
        // width 0.
        if (*f == Ch('*')) {
            ++f;
            const int w = va_arg(args.ap, int);
            if (w < 0) {
                field.left = true;
                field.width = w == INT32_MIN ? 0 : static_cast<size_t>(-w);
            } else {
                field.width = static_cast<size_t>(w);
            }
        } else {
            field.width = ParseNumber(f);
        }
        if (*f == Ch('.')) {
            ++f;
            if (*f == Ch('*')) {
                ++f;
                const int p = va_arg(args.ap, int);
                // A negative * precision counts as no precision.
                field.precision = p < 0 ? -1 : p;
            } else {
                field.precision = static_cast<int>(ParseNumber(f));
            }
        }
        // Only one size prefix is read; I32 is consumed but keeps the default size, while ll and
        // I64 both select 64-bit arguments.
        if (*f == Ch('h')) {
            field.size = Field::kShort, ++f;
        } else if (*f == Ch('l') && f[1] == Ch('l')) {
            field.size = Field::kLongLong, f += 2;
        } else if (*f == Ch('l')) {
            field.size = Field::kLong, ++f;
        } else if (*f == Ch('w')) {
            field.size = Field::kWide, ++f;
        } else if (*f == Ch('I') && f[1] == Ch('6') && f[2] == Ch('4')) {
            field.size = Field::kLongLong, f += 3;
        } else if (*f == Ch('I') && f[1] == Ch('3') && f[2] == Ch('2')) {
            f += 3;
        }
        const Ch conv = *f;
        // A format ending inside a specification stops output there without taking an argument.
        if (conv == 0) break;
        ++f;
        switch (conv) {
            case Ch('%'):
                out.Put(Ch('%'));
                break;
            case Ch('d'):
            case Ch('i'): {
                int64_t v;
                if (field.size == Field::kLongLong) v = va_arg(args.ap, int64_t);
                else v = va_arg(args.ap, int);  // %ld is a 32-bit LONG
                // h narrows after an int was read: %hd of 40000 prints -25536.
                if (field.size == Field::kShort) v = static_cast<int16_t>(v);
                // The magnitude is taken in unsigned arithmetic so INT64_MIN negates without
                // overflow: 0 - 2^63 wraps to 2^63.
                const uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                EmitInt(out, field, true, v < 0, mag, 10, false);
                break;
            }
            case Ch('u'):
            case Ch('x'):
            case Ch('X'):
            case Ch('o'): {
                uint64_t v;
                if (field.size == Field::kLongLong) v = va_arg(args.ap, uint64_t);
                else v = va_arg(args.ap, unsigned int);
                // %hu of 70000 prints 4464.
                if (field.size == Field::kShort) v = static_cast<uint16_t>(v);
                const unsigned base = conv == Ch('u') ? 10 : (conv == Ch('o') ? 8 : 16);
                EmitInt(out, field, false, false, v, base, conv == Ch('X'));
                break;
            }
            case Ch('p'): {
                // Pointers print in upper-case hex with two digits per byte of a pointer,
                // zero-filled through the precision, and never with 0x even under #.
                const auto v = reinterpret_cast<uintptr_t>(va_arg(args.ap, void*));
                Field p = field;
                p.precision = static_cast<int>(2 * sizeof(void*));
                p.alt = false;
                EmitInt(out, p, false, false, v, 16, true);
                break;
            }
            case Ch('c'):
            case Ch('C'): {
                // The comparison is true for %c into UTF-16 and for %C into bytes; h then forces
                // bytes and l or w force UTF-16.
                bool wideArg = (conv == Ch('c')) == kWideOut;
                if (field.size == Field::kShort) wideArg = false;
                if (field.size == Field::kLong || field.size == Field::kWide) wideArg = true;
                // Either kind of character arrives as a promoted int and is narrowed to one unit.
                const int v = va_arg(args.ap, int);
                std::basic_string<Ch> text;
                if (wideArg) {
                    const char16_t c = static_cast<char16_t>(v);
                    text = FromWide<Ch>(std::u16string_view(&c, 1));
                } else {
                    const char c = static_cast<char>(v);
                    text = FromNarrow<Ch>(std::string_view(&c, 1));
                }
                Field s = field;
                // Precision is ignored for characters, so %.0c still prints the character.
                s.precision = -1;
                EmitText<Ch>(out, s, text);
                break;
            }
            case Ch('s'):
            case Ch('S'): {
                bool wideArg = (conv == Ch('s')) == kWideOut;
                if (field.size == Field::kShort) wideArg = false;
                if (field.size == Field::kLong || field.size == Field::kWide) wideArg = true;
                std::basic_string<Ch> text;
                if (wideArg) {
                    const auto* s = va_arg(args.ap, const char16_t*);
                    // A null pointer of either width prints (null), converted to the output type.
                    text = s == nullptr ? FromNarrow<Ch>("(null)") : FromWide<Ch>(s);
                } else {
                    const auto* s = va_arg(args.ap, const char*);
                    text = FromNarrow<Ch>(s == nullptr ? "(null)" : s);
                }
                EmitText<Ch>(out, field, text);
                break;
            }
            default:
                // An unknown conversion prints its own character.
                out.Put(conv);
                break;
        }
    }
}

template <typename Ch>
int Wvsprintf(Ch* out, const Ch* fmt, va_list arglist) {
    // A null output returns 0 without reading the format.
    if (out == nullptr) return 0;
    Args args;
    va_copy(args.ap, arglist);
    // Capacity 1023 leaves index Stored inside a 1024-unit buffer for the terminator; longer text
    // is cut without notice and the stored count is returned, not the full length.
    Sink<Ch> sink(out, kWsprintfLimit - 1);
    FormatCore(sink, fmt, args);
    va_end(args.ap);
    out[sink.Stored()] = 0;
    return static_cast<int>(sink.Stored());
}

template <typename Ch>
HRESULT CchVPrintf(Ch* dst, size_t cch, const Ch* fmt, va_list arglist) {
    // Invalid buffers are left untouched; a null format still gets an empty terminated string.
    if (dst == nullptr || cch == 0 || cch > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
    if (fmt == nullptr) {
        dst[0] = 0;
        return STRSAFE_E_INVALID_PARAMETER;
    }
    Args args;
    va_copy(args.ap, arglist);
    Sink<Ch> sink(dst, cch - 1);
    FormatCore(sink, fmt, args);
    va_end(args.ap);
    dst[sink.Stored()] = 0;
    // Truncation shows in the full count: cch 4 and "hello" store "hel", Total 5 exceeds 3, so the
    // result is STRSAFE_E_INSUFFICIENT_BUFFER.
    return sink.Total() > cch - 1 ? STRSAFE_E_INSUFFICIENT_BUFFER : 0;
}

template <typename Ch>
std::basic_string<Ch> VFormat(const Ch* fmt, va_list arglist) {
    // Each pass needs its own va_copy because FormatCore consumes the arguments it reads.
    Args count;
    va_copy(count.ap, arglist);
    Sink<Ch> measure(nullptr, 0);
    FormatCore(measure, fmt, count);
    va_end(count.ap);
    // The string holds exactly the measured length and supplies its own terminator, so the second
    // sink needs no spare unit.
    std::basic_string<Ch> text(measure.Total(), Ch(0));
    Args fill;
    va_copy(fill.ap, arglist);
    Sink<Ch> sink(text.data(), text.size());
    FormatCore(sink, fmt, fill);
    va_end(fill.ap);
    return text;
}

}  // namespace

int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) { return Wvsprintf(lpOut, lpFmt, arglist); }
int wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist) { return Wvsprintf(lpOut, lpFmt, arglist); }

int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    const int n = Wvsprintf(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}

int wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...) {
    va_list ap;
    va_start(ap, lpFmt);
    const int n = Wvsprintf(lpOut, lpFmt, ap);
    va_end(ap);
    return n;
}

namespace {

int _vsnwprintf(LPWSTR buffer, size_t count, LPCWSTR format, va_list argptr) {
    Args args;
    va_copy(args.ap, argptr);
    // The capacity is count itself, so no unit is set aside for the terminator.
    Sink<char16_t> sink(buffer, count);
    FormatCore(sink, format, args);
    va_end(args.ap);
    const size_t total = sink.Total();
    // A null buffer with count 0 measures and returns the full length; a null buffer with any
    // other count returns -1.
    if (buffer == nullptr) return count == 0 ? static_cast<int>(total) : -1;
    // Shorter text is terminated; text of exactly count units fills the buffer unterminated and
    // returns count; longer text returns -1 after count units were written.
    if (total < count) {
        buffer[total] = 0;
        return static_cast<int>(total);
    }
    return total == count ? static_cast<int>(total) : -1;
}

}  // namespace

int _snwprintf(LPWSTR buffer, size_t count, LPCWSTR format, ...) {
    va_list ap;
    va_start(ap, format);
    const int n = _vsnwprintf(buffer, count, format, ap);
    va_end(ap);
    return n;
}

HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...) {
    va_list ap;
    va_start(ap, pszFormat);
    const HRESULT hr = CchVPrintf(pszDest, cchDest, pszFormat, ap);
    va_end(ap);
    return hr;
}

HRESULT StringCchPrintfA(LPSTR pszDest, size_t cchDest, LPCSTR pszFormat, ...) {
    va_list ap;
    va_start(ap, pszFormat);
    const HRESULT hr = CchVPrintf(pszDest, cchDest, pszFormat, ap);
    va_end(ap);
    return hr;
}

namespace qx::core {

std::u16string VFormatW(const char16_t* format, va_list args) { return VFormat(format, args); }

std::u16string FormatW(const char16_t* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::u16string s = VFormat(format, ap);
    va_end(ap);
    return s;
}

std::string FormatA(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string s = VFormat(format, ap);
    va_end(ap);
    return s;
}

}  // namespace qx::core
