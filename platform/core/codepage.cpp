/*
 * Converts between UTF-16 and code page 932, 1252 or UTF-8 one character at a time, following the
 * Windows protocol: a zero destination size asks for the size, -1 means terminated input, and
 * failure sets the last error. ASCII, the extra byte tables and all UTF-8 work are handled
 * directly, while other 932 and 1252 characters go through glibc iconv descriptors kept per thread
 * and opened on first use. The decoders and EncodeSingle each handle one character, and the two
 * public converters loop over them, counting output even when no buffer is given. With
 * WC_NO_BEST_FIT_CHARS, encoding decodes its own result to reject look-alike codes.
 */
#include "platform/core/codepage.h"

#include <iconv.h>

#include <cstring>

#include "platform/core/codepage_tables.h"
#include "platform/core/error.h"

namespace {

using qx::core::IsLeadByte932;
namespace tables = qx::core::cptables;

// Every code page ID maps to one of these; kUnknown makes the public calls fail with
// ERROR_INVALID_PARAMETER.
enum class Cp { k932, k1252, kUtf8, kUnknown };

// The ANSI, OEM and thread code page IDs all resolve to 932, matching GetACP and GetOEMCP.
Cp Resolve(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_OEMCP:
        case CP_THREAD_ACP:
        case 932:
            return Cp::k932;
        case 1252:
            return Cp::k1252;
        case CP_UTF8:
            return Cp::kUtf8;
        default:
            return Cp::kUnknown;
    }
}

// iconv descriptors are not safe to share between threads, so every thread
// opens its own on first use and closes them when it ends.
class IconvSet {
public:
    // The Enc descriptors convert UTF-16LE to the code page and the Dec descriptors the reverse;
    // the two name tables in Get are indexed by these values.
    enum Which { kEnc932, kDec932, kEnc1252, kDec1252, kCount };

    ~IconvSet() {
        for (iconv_t& cd : cds_) {
            if (cd != Invalid()) iconv_close(cd);
        }
    }

    // A descriptor is opened at its first request. tried_ stops a failed iconv_open from being
    // retried on every character, so a missing converter costs one attempt per thread and Get then
    // keeps answering Invalid().
    iconv_t Get(Which which) {
        static constexpr const char* kTo[kCount] = {"CP932", "UTF-16LE", "CP1252", "UTF-16LE"};
        static constexpr const char* kFrom[kCount] = {"UTF-16LE", "CP932", "UTF-16LE", "CP1252"};
        if (cds_[which] == Invalid() && !tried_[which]) {
            tried_[which] = true;
            cds_[which] = iconv_open(kTo[which], kFrom[which]);
        }
        return cds_[which];
    }

    // The value iconv_open returns on failure, also used to mark descriptors not yet opened.
    static iconv_t Invalid() { return reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1)); }

private:
    iconv_t cds_[kCount] = {Invalid(), Invalid(), Invalid(), Invalid()};
    bool tried_[kCount] = {};
};

thread_local IconvSet t_iconv;

// Runs one complete character through cd. Answers the bytes produced, or 0
// when the converter refuses it (the descriptor is then reset).
size_t Convert(iconv_t cd, const void* in, size_t inLen, void* out, size_t outCap) {
    if (cd == IconvSet::Invalid()) return 0;
    // iconv takes char** for its input but does not write through it, hence the const_cast.
    char* ip = static_cast<char*>(const_cast<void*>(in));
    char* op = static_cast<char*>(out);
    size_t il = inLen;
    size_t ol = outCap;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    // Leftover input also counts as refusal, since callers pass exactly one character. The call
    // with null arguments returns the descriptor to its initial state so the next character starts
    // clean.
    if (r == static_cast<size_t>(-1) || il != 0) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    return outCap - ol;
}

// ---- decoding --------------------------------------------------------------

struct Decoded {
    char32_t ch;  // a code point; above 0xFFFF for UTF-8 only
    int used;     // bytes consumed
    bool valid;   // false: ch is a replacement for undecodable input
};

// Only a single UTF-16 unit, two little-endian output bytes, counts as success; any other output
// size is treated as failure.
bool DecodeIconv(IconvSet::Which which, const uint8_t* p, size_t n, char16_t& out) {
    uint8_t buf[4];
    if (Convert(t_iconv.Get(which), p, n, buf, sizeof buf) != 2) return false;
    out = static_cast<char16_t>(buf[0] | (buf[1] << 8));
    return true;
}

// Trail bytes of a double-byte pair run from 0x40 to 0xFC, except 0x7F.
bool ValidTrail932(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

Decoded Decode932(const uint8_t* p, size_t n) {
    const uint8_t b = p[0];
    if (b < 0x80) return {b, 1, true};
    // Table bytes are checked before iconv, and none of them is a lead byte, so each always
    // decodes alone.
    for (const auto& e : tables::kExtra932) {
        if (e.byte == b) return {e.ch, 1, true};
    }
    if (IsLeadByte932(b)) {
        if (n >= 2 && ValidTrail932(p[1])) {
            char16_t ch;
            // A well-formed pair that iconv still refuses consumes both bytes and yields the
            // default character, marked invalid.
            if (DecodeIconv(IconvSet::kDec932, p, 2, ch)) return {ch, 2, true};
            return {qx::core::kDefaultUnicodeChar932, 2, false};
        }
        // A lead byte without a usable trail byte stands alone, so the byte
        // after it (often ASCII or the terminator) is not swallowed.
        return {qx::core::kDefaultUnicodeChar932, 1, false};
    }
    // Any remaining byte above 0x7F goes to iconv on its own.
    char16_t ch;
    if (DecodeIconv(IconvSet::kDec932, p, 1, ch)) return {ch, 1, true};
    return {qx::core::kDefaultUnicodeChar932, 1, false};
}

Decoded Decode1252(const uint8_t* p) {
    const uint8_t b = p[0];
    if (b < 0x80) return {b, 1, true};
    for (const auto& e : tables::kExtra1252) {
        if (e.byte == b) return {e.ch, 1, true};
    }
    char16_t ch;
    if (DecodeIconv(IconvSet::kDec1252, p, 1, ch)) return {ch, 1, true};
    // An undecodable 1252 byte becomes '?' rather than the 932 default character.
    return {u'?', 1, false};
}

Decoded DecodeUtf8(const uint8_t* p, size_t n) {
    const uint8_t b = p[0];
    if (b < 0x80) return {b, 1, true};
    int len;
    char32_t cp;
    // The second byte's range rules out overlong forms, surrogates and
    // values past U+10FFFF.
    uint8_t lo = 0x80;
    uint8_t hi = 0xBF;
    // Example: E3 81 82 gives len 3 and cp 0x03, then (0x03 << 6) | 0x01 = 0xC1, then (0xC1 << 6)
    // | 0x02 = 0x3042.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        // Stray continuation bytes 0x80 to 0xBF, and C0, C1 and F5 to FF, never start a character;
        // each is replaced on its own, consuming one byte.
        return {0xFFFD, 1, false};
    }
    for (int i = 1; i < len; ++i) {
        // Running past n is also a break, so a truncated sequence at the end of the input consumes
        // only the bytes present.
        const bool ok = static_cast<size_t>(i) < n &&
                        (i == 1 ? (p[i] >= lo && p[i] <= hi) : (p[i] & 0xC0) == 0x80);
        // The bytes read so far form one bad sequence; the byte that broke it
        // starts the next character.
        if (!ok) return {0xFFFD, i, false};
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return {cp, len, true};
}

// ---- encoding --------------------------------------------------------------

// Encodes one character; answers the byte count, 0 when the code page has no
// code for it.
int EncodeSingle(Cp cp, char32_t ch, DWORD flags, uint8_t out[4]) {
    // ASCII passes through unchanged in both code pages.
    if (ch < 0x80) {
        out[0] = static_cast<uint8_t>(ch);
        return 1;
    }
    // Supplementary characters and surrogates have no code in 932 or 1252, so the caller writes
    // the default character for them.
    if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return 0;
    const auto& extra = cp == Cp::k932 ? tables::kExtra932 : tables::kExtra1252;
    for (const auto& e : extra) {
        if (e.ch == ch) {
            out[0] = e.byte;
            return 1;
        }
    }
    // The character as one UTF-16LE unit, low byte first, which is the input the Enc descriptors
    // are opened for.
    const uint8_t in[2] = {static_cast<uint8_t>(ch & 0xFF), static_cast<uint8_t>(ch >> 8)};
    const auto which = cp == Cp::k932 ? IconvSet::kEnc932 : IconvSet::kEnc1252;
    const size_t n = Convert(t_iconv.Get(which), in, 2, out, 4);
    const bool noBestFit = (flags & WC_NO_BEST_FIT_CHARS) != 0;
    // One or two output bytes is a result; a refusal (0) or a longer output falls through to the
    // best-fit table.
    if (n == 1 || n == 2) {
        if (noBestFit) {
            // Only codes that decode back to the same character count.
            const Decoded back = cp == Cp::k932 ? Decode932(out, n) : Decode1252(out);
            // A code that does not decode, decodes to another character, or decodes with a
            // different length is rejected, so the caller writes the default character instead.
            if (!back.valid || back.ch != ch || static_cast<size_t>(back.used) != n) return 0;
        }
        return static_cast<int>(n);
    }
    // Best-fit codes apply only to 932, and only when the caller allows them.
    if (cp == Cp::k932 && !noBestFit) {
        for (const auto& e : tables::kBestFit932) {
            if (e.ch != ch) continue;
            // Codes above 0xFF are two bytes, lead first: 0x8191 is written as 0x81 then 0x91.
            if (e.code > 0xFF) {
                out[0] = static_cast<uint8_t>(e.code >> 8);
                out[1] = static_cast<uint8_t>(e.code & 0xFF);
                return 2;
            }
            out[0] = static_cast<uint8_t>(e.code);
            return 1;
        }
    }
    return 0;
}

// Its only caller passes no surrogate and nothing above 0x10FFFF. Example: 0x3042 gives E3 81 82.
int EncodeUtf8(char32_t cp, uint8_t out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Sets the thread's last error and answers 0, so a caller can fail with a single return statement.
int Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    const Cp cp = Resolve(CodePage);
    // These inputs are rejected before anything is written: a null or zero-length source, a length
    // below -1, a negative destination size, a missing destination when a size is given, and a
    // destination at the source's address.
    if (cp == Cp::kUnknown || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr) ||
        (cbMultiByte > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (cp == Cp::kUtf8) {
        // UTF-8 takes no default character, so both default arguments must be null, and
        // WC_ERR_INVALID_CHARS is the only flag accepted.
        if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr) return Fail(ERROR_INVALID_PARAMETER);
        if ((dwFlags & ~WC_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);
    }
    size_t n = static_cast<size_t>(cchWideChar);
    // With -1 the terminator is counted and converted, so it is included in the answer.
    if (cchWideChar == -1) {
        n = 0;
        while (lpWideCharStr[n] != 0) ++n;
        ++n;
    }

    // The default starts as '?' and is written for every character the code page cannot encode.
    uint8_t dflt[2] = {'?', 0};
    int dfltLen = 1;
    if (lpDefaultChar != nullptr) {
        dflt[0] = static_cast<uint8_t>(lpDefaultChar[0]);
        // A two-byte default is used only for 932, when its first byte is a lead byte followed by
        // a nonzero byte; otherwise only the first byte is used.
        if (cp == Cp::k932 && IsLeadByte932(dflt[0]) && lpDefaultChar[1] != 0) {
            dflt[1] = static_cast<uint8_t>(lpDefaultChar[1]);
            dfltLen = 2;
        }
    }
    // Cleared first, so an early failure leaves it FALSE.
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = FALSE;

    bool usedDefault = false;
    size_t written = 0;
    for (size_t i = 0; i < n;) {
        char32_t ch = lpWideCharStr[i];
        size_t units = 1;
        // A pair is combined only when both halves lie within n; a lone or split surrogate goes on
        // as its own unit. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (IsHigh(lpWideCharStr[i]) && i + 1 < n && IsLow(lpWideCharStr[i + 1])) {
            ch = 0x10000 + ((static_cast<char32_t>(lpWideCharStr[i]) - 0xD800) << 10) +
                 (static_cast<char32_t>(lpWideCharStr[i + 1]) - 0xDC00);
            units = 2;
        }
        uint8_t buf[4];
        const uint8_t* bytes = buf;
        int len;
        if (cp == Cp::kUtf8) {
            // Only lone surrogates reach this test, since paired ones were combined above.
            if (ch >= 0xD800 && ch <= 0xDFFF) {
                if (dwFlags & WC_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
                ch = 0xFFFD;
            }
            len = EncodeUtf8(ch, buf);
        } else {
            len = EncodeSingle(cp, ch, dwFlags, buf);
            // A character EncodeSingle cannot code, including every supplementary character and
            // lone surrogate, is written as the default and reported through lpUsedDefaultChar.
            if (len == 0) {
                bytes = dflt;
                len = dfltLen;
                usedDefault = true;
            }
        }
        // With cbMultiByte 0 nothing is written and the loop only counts. Otherwise, a character
        // that would not fit fails the call, and the characters before it stay in the buffer.
        if (cbMultiByte > 0) {
            if (written + static_cast<size_t>(len) > static_cast<size_t>(cbMultiByte)) {
                return Fail(ERROR_INSUFFICIENT_BUFFER);
            }
            std::memcpy(lpMultiByteStr + written, bytes, static_cast<size_t>(len));
        }
        written += static_cast<size_t>(len);
        i += units;
    }
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return static_cast<int>(written);
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    const Cp cp = Resolve(CodePage);
    if (cp == Cp::kUnknown || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr) ||
        (cchWideChar > 0 && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // MB_PRECOMPOSED and MB_COMPOSITE exclude each other. For 932 and 1252 other flags are
    // accepted, but the loop reads only MB_ERR_INVALID_CHARS.
    if ((dwFlags & MB_PRECOMPOSED) && (dwFlags & MB_COMPOSITE)) return Fail(ERROR_INVALID_FLAGS);
    if (cp == Cp::kUtf8 && (dwFlags & ~MB_ERR_INVALID_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);

    const auto* src = reinterpret_cast<const uint8_t*>(lpMultiByteStr);
    size_t n = static_cast<size_t>(cbMultiByte);
    // With -1, strlen plus one includes the terminator, which decodes to U+0000 and is counted.
    if (cbMultiByte == -1) n = std::strlen(lpMultiByteStr) + 1;

    size_t written = 0;
    for (size_t i = 0; i < n;) {
        Decoded d{};
        switch (cp) {
            case Cp::k932: d = Decode932(src + i, n - i); break;
            case Cp::k1252: d = Decode1252(src + i); break;
            default: d = DecodeUtf8(src + i, n - i); break;
        }
        // Without MB_ERR_INVALID_CHARS, an undecodable sequence yields its replacement character
        // and conversion goes on.
        if (!d.valid && (dwFlags & MB_ERR_INVALID_CHARS)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        char16_t units[2];
        size_t count = 1;
        // Only UTF-8 yields code points above 0xFFFF, and each becomes a surrogate pair. Example:
        // 0x1F600 - 0x10000 = 0xF600, so the high unit is 0xD800 + 0x3D = D83D and the low unit is
        // 0xDC00 + 0x200 = DE00.
        if (d.ch > 0xFFFF) {
            units[0] = static_cast<char16_t>(0xD800 + ((d.ch - 0x10000) >> 10));
            units[1] = static_cast<char16_t>(0xDC00 + ((d.ch - 0x10000) & 0x3FF));
            count = 2;
        } else {
            units[0] = static_cast<char16_t>(d.ch);
        }
        if (cchWideChar > 0) {
            if (written + count > static_cast<size_t>(cchWideChar)) return Fail(ERROR_INSUFFICIENT_BUFFER);
            for (size_t k = 0; k < count; ++k) lpWideCharStr[written + k] = units[k];
        }
        written += count;
        // Every decoder consumes at least one byte, so the loop always ends.
        i += static_cast<size_t>(d.used);
    }
    return static_cast<int>(written);
}

// Tests against 932 whatever code page is in use elsewhere.
BOOL IsDBCSLeadByte(BYTE TestChar) { return IsLeadByte932(TestChar) ? TRUE : FALSE; }

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) {
    const Cp cp = Resolve(CodePage);
    if (cp == Cp::kUnknown) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // 1252 and UTF-8 have no lead bytes, so they answer FALSE without setting an error.
    return cp == Cp::k932 && IsLeadByte932(TestChar) ? TRUE : FALSE;
}

LPSTR CharNextA(LPCSTR lpsz) {
    if (*lpsz == 0) return const_cast<LPSTR>(lpsz);
    // A lead byte followed by the terminator moves only one byte, so stepping never passes the
    // terminator.
    if (IsLeadByte932(static_cast<BYTE>(*lpsz)) && lpsz[1] != 0) return const_cast<LPSTR>(lpsz + 2);
    return const_cast<LPSTR>(lpsz + 1);
}

LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    // At or before the start, the start itself is answered.
    if (lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
    // Walk forward from the start: only that way is it known whether a byte
    // is a lead byte or the trail byte of the character before it.
    LPCSTR p = lpszStart;
    for (;;) {
        LPCSTR next = p + 1;
        // A lead byte counts as two bytes only when its trail lies before lpszCurrent. Example: in
        // 'A', 0x82, 0xA0, 'B' with lpszCurrent at 'B', p reaches offset 1, whose pair ends at
        // offset 3, so offset 1 is answered.
        if (IsLeadByte932(static_cast<BYTE>(*p)) && p + 1 < lpszCurrent) next = p + 2;
        if (next >= lpszCurrent) return const_cast<LPSTR>(p);
        p = next;
    }
}

// Fixed at 932, the code page Resolve uses for CP_ACP and CP_OEMCP.
UINT GetACP() { return 932; }
UINT GetOEMCP() { return 932; }
