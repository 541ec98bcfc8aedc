// Hex, UTF-8 and code page 932 text of job files.
#include "tools/qxprint/job/encodings.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/codepage.h"

namespace qxprint {

// `high` holds a pending high nibble, or -1 when none is pending. Whitespace is allowed only
// between bytes: "1b 41" passes, while "1 b41" fails. Empty text gives true and no bytes. On
// false, `out` keeps the bytes already read.
bool ParseHex(std::string_view text, std::vector<BYTE>* out) {
    out->clear();
    int high = -1;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (high >= 0) return false;  // a byte split by space
            continue;
        }
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (v < 0) return false;
        if (high < 0) {
            high = v;
        } else {
            out->push_back(BYTE(high << 4 | v));
            high = -1;
        }
    }
    // An odd digit count leaves a nibble pending, which gives false.
    return high < 0;
}

// The lead byte fixes the sequence length. Input is rejected when it is truncated, has a bad
// continuation byte, is overlong, encodes a surrogate or exceeds 0x10FFFF. On false, `out` keeps
// the units already written.
bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
    out->clear();
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else return false;
        if (i + len > in.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Indexed by length: a 2-byte form must encode at least 0x80 and a 3-byte form at least
        // 0x800, so overlong forms fail.
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Example: U+1F600 less 0x10000 is 0xF600, which becomes the pair 0xD83D, 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out->push_back(char16_t(0xD800 + (cp >> 10)));
            out->push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out->push_back(char16_t(cp));
        }
        i += len;
    }
    return true;
}

// Converts one UTF-16 unit per call, so the two halves of a surrogate pair are converted
// separately. A result of 0 or less adds no bytes.
std::vector<BYTE> Cp932(const std::u16string& text) {
    std::vector<BYTE> out;
    for (char16_t c : text) {
        char bytes[4] = {};
        const int n = WideCharToMultiByte(932, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
        out.insert(out.end(), bytes, bytes + std::max(n, 0));
    }
    return out;
}

}  // namespace qxprint
