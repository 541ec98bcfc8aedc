// Byte <-> UTF-16 pairs that the code pages define but glibc's converters
// refuse; consulted before iconv in both directions.
#pragma once

#include <cstdint>

namespace qx::core::cptables {

struct BytePair {
    uint8_t byte;
    char16_t ch;
};

// Code page 932: 0x80 and the three bytes above the double-byte range, and
// 0xA0, map to U+0080 and to private-use characters.
inline constexpr BytePair kExtra932[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

// Code page 1252: the five bytes left undefined by the code page pass through
// to the C1 control characters of the same value.
inline constexpr BytePair kExtra1252[] = {
    {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
};

struct BestFit {
    char16_t ch;
    uint16_t code;  // lead byte * 256 + trail byte, or a single byte
};

// One-way mappings of code page 932 to a look-alike code (the code decodes
// to another character). Used only when iconv refuses the character.
inline constexpr BestFit kBestFit932[] = {
    {0x00A2, 0x8191}, {0x00A3, 0x8192}, {0x00A5, 0x005C}, {0x00AC, 0x81CA},
    {0x2016, 0x8161}, {0x203E, 0x007E}, {0x2212, 0x817C}, {0x301C, 0x8160},
};

}  // namespace qx::core::cptables
