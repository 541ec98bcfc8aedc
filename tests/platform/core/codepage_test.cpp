/*
 * Tests the code-page converters WideCharToMultiByte and MultiByteToWideChar for code pages 932,
 * 1252 and UTF-8. It also covers the ANSI aliases, the DBCS lead-byte queries, CharNextA and
 * CharPrevA, and the qx string helpers layered on them. Encode and Decode wrap each call with an
 * explicit length and a 64-unit buffer. Tables of character and byte pairs drive most cases. Later
 * tests check the call protocol itself: size queries, terminators, short buffers, bad arguments
 * and the last-error codes left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/core/text.h"

namespace {

// Result of one encode; usedDefault starts at -1, neither TRUE nor FALSE, so each check proves the
// converter actually wrote the flag.
struct Encoded {
    std::string bytes;
    int result = 0;
    BOOL usedDefault = -1;
};

// Passes the text's exact length, so no terminator is converted or counted; on a failing call
// (result 0) bytes stays empty.
Encoded Encode(UINT cp, std::u16string_view text, DWORD flags = 0, const char* dflt = nullptr) {
    Encoded e;
    char buf[64];
    e.result = WideCharToMultiByte(cp, flags, text.data(), static_cast<int>(text.size()), buf, sizeof buf, dflt,
                                   &e.usedDefault);
    if (e.result > 0) e.bytes.assign(buf, static_cast<size_t>(e.result));
    return e;
}

// A failed or empty conversion (n not above 0) yields an empty string rather than reading the
// buffer.
std::u16string Decode(UINT cp, std::string_view bytes, DWORD flags = 0) {
    char16_t buf[64];
    const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), buf, 64);
    return std::u16string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

struct Pair {
    char16_t ch;
    const char* bytes;
};

// Characters that code page 932 encodes, including the one-way look-alikes
// (U+301C and friends), the user-defined area and the bytes above 0xFC.
TEST(CodePage932, EncodesKnownCharacters) {
    // Some entries share one byte code, so encoding is many-to-one; each must still map without
    // the default character.
    const Pair cases[] = {
        {0x301C, "\x81\x60"}, {0xFF5E, "\x81\x60"}, {0x2016, "\x81\x61"}, {0x2212, "\x81\x7C"},
        {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00AC, "\x81\xCA"}, {0xFFE2, "\x81\xCA"},
        {0x00A5, "\x5C"},     {0x203E, "\x7E"},     {0xE000, "\xF0\x40"}, {0xE757, "\xF9\xFC"},
        {0x2170, "\xFA\x40"}, {0x3042, "\x82\xA0"}, {0xFF71, "\xB1"},     {0x0080, "\x80"},
        {0xF8F0, "\xA0"},     {0xF8F1, "\xFD"},     {0xF8F3, "\xFF"},     {u'\\', "\x5C"},
    };
    for (const Pair& c : cases) {
        const Encoded e = Encode(932, std::u16string(1, c.ch));
        EXPECT_EQ(e.bytes, c.bytes) << std::hex << unsigned(c.ch);
        EXPECT_EQ(e.usedDefault, FALSE) << std::hex << unsigned(c.ch);
    }
}

// Decoding gives one character per code, so a code shared by several entries in the encode table
// comes back as only one of them.
TEST(CodePage932, DecodesKnownCodes) {
    const Pair cases[] = {
        {0xFF5E, "\x81\x60"}, {0x2225, "\x81\x61"}, {0xE000, "\xF0\x40"}, {0x2170, "\xEE\xEF"},
        {0x3042, "\x82\xA0"}, {0xFF71, "\xB1"},     {0x005C, "\x5C"},     {0x0080, "\x80"},
        {0xF8F0, "\xA0"},     {0xF8F1, "\xFD"},     {0xF8F2, "\xFE"},     {0xF8F3, "\xFF"},
    };
    for (const Pair& c : cases) EXPECT_EQ(Decode(932, c.bytes), std::u16string(1, c.ch)) << c.bytes;
}

TEST(CodePage932, AnsiAliasesMeanCodePage932) {
    // Each alias must behave exactly like 932 in both directions, matching GetACP and GetOEMCP
    // below.
    for (UINT cp : {CP_ACP, CP_OEMCP, CP_THREAD_ACP}) {
        EXPECT_EQ(Encode(cp, u"\u3042\uFF71").bytes, "\x82\xA0\xB1");
        EXPECT_EQ(Decode(cp, "\x82\xA0\xB1"), u"\u3042\uFF71");
    }
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
}

TEST(CodePage932, UnmappableCharactersBecomeTheDefault) {
    // U+00E9 has no code in 932, so it becomes the default '?' and usedDefault turns TRUE.
    Encoded e = Encode(932, u"a\u00E9b");
    EXPECT_EQ(e.bytes, "a?b");
    EXPECT_EQ(e.usedDefault, TRUE);

    // A caller-supplied default replaces '?'.
    e = Encode(932, u"\u00E9", 0, "*");
    EXPECT_EQ(e.bytes, "*");

    // A surrogate pair is one character with no code: one '?'. A lone
    // surrogate is likewise replaced.
    e = Encode(932, u"\U0001F600x");
    EXPECT_EQ(e.bytes, "?x");
    EXPECT_EQ(e.usedDefault, TRUE);
    const char16_t lone[] = {0xD800, u'x'};
    EXPECT_EQ(Encode(932, std::u16string_view(lone, 2)).bytes, "?x");

    // Without best fit, only codes that decode back to the same character.
    e = Encode(932, u"\u301C\uFF5E", WC_NO_BEST_FIT_CHARS);
    EXPECT_EQ(e.bytes, "?\x81\x60");
    EXPECT_EQ(e.usedDefault, TRUE);
}

TEST(CodePage932, UndecodableBytes) {
    // An unassigned pair, a lead byte before a byte that cannot trail (the
    // byte after it survives) and a lead byte cut off at the end.
    EXPECT_EQ(Decode(932, "\x85\x40"), u"\u30FB");
    // The lead byte alone is replaced; the '1' is not consumed as its trail and survives.
    EXPECT_EQ(Decode(932, "\x81" "1"), u"\u30FB" "1");
    EXPECT_EQ(Decode(932, "A\x81"), u"A\u30FB");

    SetLastError(0);
    char16_t buf[8];
    // With MB_ERR_INVALID_CHARS the same cut-off lead byte fails the whole call instead of being
    // replaced.
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x81", 2, buf, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

// Both directions must round-trip each pair, including bytes the converter has no character for,
// which map straight to the matching code point.
TEST(CodePage1252, BytesOutsideTheConverterPassThrough) {
    const Pair cases[] = {
        {0x0081, "\x81"}, {0x008D, "\x8D"}, {0x008F, "\x8F"}, {0x0090, "\x90"},
        {0x009D, "\x9D"}, {0x20AC, "\x80"}, {0x00E9, "\xE9"}, {0x0178, "\x9F"},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(Encode(1252, std::u16string(1, c.ch)).bytes, c.bytes);
        EXPECT_EQ(Decode(1252, c.bytes), std::u16string(1, c.ch));
    }
    const Encoded e = Encode(1252, u"\u3042");
    EXPECT_EQ(e.bytes, "?");
    EXPECT_EQ(e.usedDefault, TRUE);
}

TEST(CodePageUtf8, ConvertsAndReplaces) {
    char buf[16];
    // A surrogate pair is two units in but one four-byte sequence out.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\U0001F600", 2, buf, 16, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(buf, 4), "\xF0\x9F\x98\x80");
    const char16_t lone[] = {0xDC00};
    // A lone surrogate becomes the three-byte U+FFFD by default; with WC_ERR_INVALID_CHARS the
    // call fails instead.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 1, buf, 16, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(buf, 3), "\xEF\xBF\xBD");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, buf, 16, nullptr, nullptr), 0);

    EXPECT_EQ(Decode(CP_UTF8, "\xE3\x81\x82\xF0\x9F\x98\x80"), u"\u3042\U0001F600");
    // A truncated sequence, an overlong form and an encoded surrogate.
    EXPECT_EQ(Decode(CP_UTF8, "\xE3\x81" "a"), u"\uFFFD" "a");
    // An overlong form is replaced byte by byte, giving two replacements.
    EXPECT_EQ(Decode(CP_UTF8, "\xC0\xAF"), u"\uFFFD\uFFFD");
    // Only the first unit is checked; how many replacements follow is left open.
    EXPECT_EQ(Decode(CP_UTF8, "\xED\xA0\x80").substr(0, 1), u"\uFFFD");

    BOOL used = FALSE;
    SetLastError(0);
    // For UTF-8 a non-null usedDefault pointer is rejected even with no flags, leaving
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, buf, 16, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePageProtocol, SizeQueryAndTerminator) {
    // A length of -1 counts the terminator: 1 byte for 'A', 2 for U+3042 and 1 for the terminator
    // give 4; decoding gives 2 characters plus 1 terminator.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"A\u3042", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(MultiByteToWideChar(932, 0, "A\x82\xA0", -1, nullptr, 0), 3);

    char bytes[8];
    ASSERT_EQ(WideCharToMultiByte(932, 0, u"A\u3042", -1, bytes, 8, nullptr, nullptr), 4);
    EXPECT_EQ(std::string(bytes, 4), std::string("A\x82\xA0\0", 4));
    char16_t wide[8];
    ASSERT_EQ(MultiByteToWideChar(932, 0, "A\x82\xA0", -1, wide, 8), 3);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"A\u3042\0", 3));

    // An explicit length converts embedded terminators too, and adds none.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "a\0b", 3, wide, 8), 3);
    EXPECT_EQ(wide[1], 0);
}

TEST(CodePageProtocol, ShortBufferFailsWithoutWritingPastIt) {
    char bytes[8];
    std::memset(bytes, 0x55, sizeof bytes);
    SetLastError(0);
    // Four bytes are needed but the buffer is declared as 2, so the call fails with 0; the loop
    // only checks bytes from index 2, so the first two may have been written.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"A\u3042", -1, bytes, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(bytes[i], 0x55) << i;

    char16_t wide[8];
    std::fill(std::begin(wide), std::end(wide), u'#');
    SetLastError(0);
    // Six bytes decode to three characters, one more than the two-unit buffer holds.
    EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82\xA0\x82\xA2\x82\xA4", 6, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(wide[i], u'#') << i;
}

TEST(CodePageProtocol, RejectsBadArguments) {
    char bytes[8];
    char16_t wide[8];
    struct Call {
        const char* what;
        int result;
    };
    SetLastError(0);
    // Every call runs while the array is built, before any check; GetLastError is read once after
    // all six, so it shows the code left by the last call to set one.
    const Call calls[] = {
        {"empty source", WideCharToMultiByte(932, 0, u"a", 0, bytes, 8, nullptr, nullptr)},
        {"null source", WideCharToMultiByte(932, 0, nullptr, 1, bytes, 8, nullptr, nullptr)},
        {"unknown code page", WideCharToMultiByte(437, 0, u"a", 1, bytes, 8, nullptr, nullptr)},
        {"negative size", MultiByteToWideChar(932, 0, "a", 1, wide, -1)},
        {"null destination", MultiByteToWideChar(932, 0, "a", 1, nullptr, 4)},
        {"empty source", MultiByteToWideChar(1252, 0, "a", 0, wide, 8)},
    };
    for (const Call& c : calls) EXPECT_EQ(c.result, 0) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Cases sit on each edge of the 932 lead ranges, 0x81 to 0x9F and 0xE0 to 0xFC; 1252 has no lead
// bytes at all.
TEST(CodePageLeadBytes, Ranges) {
    const struct {
        BYTE b;
        BOOL lead;
    } cases[] = {{0x40, FALSE}, {0x5C, FALSE}, {0x80, FALSE}, {0x81, TRUE},  {0x9F, TRUE},  {0xA0, FALSE},
                 {0xA1, FALSE}, {0xDF, FALSE}, {0xE0, TRUE},  {0xFC, TRUE},  {0xFD, FALSE}, {0xFF, FALSE}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsDBCSLeadByte(c.b), c.lead) << int(c.b);
        EXPECT_EQ(IsDBCSLeadByteEx(932, c.b), c.lead) << int(c.b);
        EXPECT_EQ(IsDBCSLeadByteEx(CP_ACP, c.b), c.lead) << int(c.b);
        EXPECT_EQ(IsDBCSLeadByteEx(1252, c.b), FALSE) << int(c.b);
    }
}

TEST(CodePageLeadBytes, CharNextAndPrevStepOverDoubleByteCharacters) {
    // "A", "あ", "ソ" (trail byte 0x5C), "B".
    const char text[] = "A\x82\xA0\x83\x5C" "B";
    EXPECT_EQ(CharNextA(text), text + 1);
    EXPECT_EQ(CharNextA(text + 1), text + 3);
    EXPECT_EQ(CharNextA(text + 3), text + 5);
    // At the terminator CharNextA stays put, and CharPrevA at the start does likewise.
    EXPECT_EQ(CharNextA(text + 6), text + 6);  // at the terminator
    EXPECT_EQ(CharPrevA(text, text + 6), text + 5);
    EXPECT_EQ(CharPrevA(text, text + 5), text + 3);
    EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
    EXPECT_EQ(CharPrevA(text, text), text);
    const char cut[] = "\x82";
    // A lead byte followed by the terminator advances one byte and never steps past the
    // terminator.
    EXPECT_EQ(CharNextA(cut), cut + 1);
}

TEST(CodePageThreads, ConcurrentConversionsAgree) {
    const std::u16string text = u"ラベル\u301C\u00A5x\u00E9";
    const std::string expected = "\x83\x89\x83\x78\x83\x8B\x81\x60\x5Cx?";
    std::vector<std::thread> threads;
    // Each thread counts failures in its own slot, so no two threads write one counter.
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Four threads each run 300 rounds of both helpers to catch shared converter state
            // corrupted by concurrent use.
            for (int i = 0; i < 300; ++i) {
                if (qx::core::ToAnsi(text) != expected) ++bad[t];
                if (qx::core::FromAnsi(expected).substr(0, 3) != u"ラベル") ++bad[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(bad[t], 0) << t;
}

TEST(CodePageStrings, QxHelpersRoundTrip) {
    EXPECT_EQ(qx::core::ToAnsi(u"用紙"), "\x97\x70\x8E\x86");
    EXPECT_EQ(qx::core::FromAnsi("\x97\x70\x8E\x86"), u"用紙");
    EXPECT_EQ(qx::core::ToUtf8(u"用紙"), "用紙");
    EXPECT_EQ(qx::core::FromUtf8("用紙"), u"用紙");
    // Empty input gives an empty string rather than an error.
    EXPECT_EQ(qx::core::ToAnsi(u""), "");
}

}  // namespace
