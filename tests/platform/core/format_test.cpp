/*
 * Tests the printf-style formatters wvsprintfW, wvsprintfA, wsprintf, StringCchPrintf, _snwprintf
 * and the qx FormatA and FormatW helpers. W and A pass their variadic arguments through to the
 * v-forms and check that the returned count equals the length stored. Case tables cover flags,
 * widths, precisions, size prefixes and string conversions between wide text and code page 932.
 * Separate tests fix the 1024-unit cap of wsprintf, the truncation and return codes of the bounded
 * forms, and the absence of any cap in the qx helpers.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "platform/core/format.h"

namespace {

// Formats through wvsprintfW and checks the answer is the length stored.
std::u16string W(const char16_t* fmt, ...) {
    // 1100 units leaves room above the 1024-unit wsprintf limit so output cannot overrun.
    char16_t buf[1100];
    va_list ap;
    va_start(ap, fmt);
    const int n = wvsprintfW(buf, fmt, ap);
    va_end(ap);
    // The string stops at the first zero unit, so output with an embedded terminator would fail
    // the length check.
    std::u16string s(buf);
    EXPECT_EQ(static_cast<size_t>(n), s.size());
    return s;
}

std::string A(const char* fmt, ...) {
    char buf[1100];
    va_list ap;
    va_start(ap, fmt);
    const int n = wvsprintfA(buf, fmt, ap);
    va_end(ap);
    std::string s(buf);
    EXPECT_EQ(static_cast<size_t>(n), s.size());
    return s;
}

TEST(Format, WideConversions) {
    // Among the cases: %hd narrows 65535 to -1, a zero flag with '-' or with a precision pads with
    // spaces, %.0d of 0 prints nothing, a negative * width left-justifies, %S decodes a code page
    // 932 byte string, a null %s prints "(null)", an unknown %q prints q and a trailing lone %
    // prints nothing.
    const LONG minusFive = -5;
    const struct {
        std::u16string got;
        const char16_t* expected;
    } cases[] = {
        {W(u"FONT%d_CODE%02d", 1, 3), u"FONT1_CODE03"},
        {W(u"CT%04d", 12), u"CT0012"},
        {W(u"%d.%d.%d.%d", 11, 0, 0, 60), u"11.0.0.60"},
        {W(u"%3ld.%3ld.%3ld.%3ld", 192, 168, 1, 5), u"192.168.  1.  5"},
        {W(u"%02d:%s", 7, u"\u30B3\u30E1\u30F3\u30C8"), u"07:\u30B3\u30E1\u30F3\u30C8"},
        {W(u"%ld|%lu|%lx", minusFive, 4294967295u, 0x80000000u), u"-5|4294967295|80000000"},
        {W(u"%d|%u|%i", INT32_MIN, -1, -7), u"-2147483648|4294967295|-7"},
        {W(u"%hd|%hu", 65535, -1), u"-1|65535"},
        {W(u"%x|%X|%02x|%04x", 0xBEEFu, 0xBEEFu, 0xA, 3), u"beef|BEEF|0a|0003"},
        {W(u"%#x|%#X|%#x", 255, 255, 0), u"0xff|0XFF|0"},
        {W(u"[%5d][%-5d][%05d][%-05d]", -42, 42, -42, 42), u"[  -42][42   ][-0042][42   ]"},
        {W(u"[%+d][%+d][% d][%+u]", 5, -5, 5, 5u), u"[+5][-5][ 5][5]"},
        {W(u"[%*d][%-*d][%.*d]", 6, 42, 4, 1, 3, 7), u"[    42][1   ][007]"},
        {W(u"[%*d]", -4, 1), u"[1   ]"},
        {W(u"[%.3d][%.0d][%08.3d]", 7, 0, 5), u"[007][][     005]"},
        {W(u"%c%c|%C", u'\u3042', 'x', 'A'), u"\u3042x|A"},
        {W(u"[%s][%5s][%-5s][%.2s]", u"abc", u"abc", u"abc", u"abc"), u"[abc][  abc][abc  ][ab]"},
        {W(u"%S|%hs|%ls", "\x82\xA0\xB1", "x", u"y"), u"\u3042\uFF71|x|y"},
        {W(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {W(u"100%% %I64d %lld", INT64_C(-9000000000), INT64_C(123)), u"100% -9000000000 123"},
        {W(u"%s_%04d", u"Printer", 7), u"Printer_0007"},
        {W(u"%q|%"), u"q|"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, ByteConversions) {
    // In byte output %S, %C and %lc encode wide text to 932, with U+00E9 falling back to '?'; %x
    // of -1 prints all 32 bits.
    const struct {
        std::string got;
        const char* expected;
    } cases[] = {
        {A("\x1bNP%03d%c%s", 2, '0', "12"), "\x1bNP0020" "12"},
        {A("\x1b" "F%04d%c%04d,%02d,%02d,%1d", 1, '+', 1, 5, 0, 0), "\x1b" "F0001+0001,05,00,0"},
        {A("%s|%S", "\x82\xA0", u"\u3042"), "\x82\xA0|\x82\xA0"},
        {A("%c|%C|%lc", 'x', u'\u3042', u'\u30A2'), "x|\x82\xA0|\x83\x41"},
        {A("%S", u"\u00E9"), "?"},
        {A("%02x%02x", 0x0b, 0), "0b00"},
        {A("%x", -1), "ffffffff"},
        {A("Start hRtc = %d", 2), "Start hRtc = 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Format, WsprintfStopsAt1024UnitsWithTerminator) {
    const std::u16string longText(2000, u'x');
    std::u16string buf(1100, u'#');
    // A 2000-unit argument is cut to 1023 units plus a terminator at index 1023, and index 1024 is
    // left untouched.
    EXPECT_EQ(wsprintfW(buf.data(), u"%s", longText.c_str()), 1023);
    EXPECT_EQ(buf[1022], u'x');
    EXPECT_EQ(buf[1023], u'\0');
    EXPECT_EQ(buf[1024], u'#');

    const std::string longBytes(2000, 'y');
    std::string bytes(1100, '#');
    EXPECT_EQ(wsprintfA(bytes.data(), "%s", longBytes.c_str()), 1023);
    EXPECT_EQ(bytes[1023], '\0');
    EXPECT_EQ(bytes[1024], '#');
}

TEST(Format, StringCchPrintfTruncatesAndReportsIt) {
    char16_t buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // A count of 5 holds four digits and the terminator; the rest of 123456 is dropped, reported
    // as STRSAFE_E_INSUFFICIENT_BUFFER, with buf[5] unwritten.
    EXPECT_EQ(StringCchPrintfW(buf, 5, u"%d", 123456), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buf), u"1234");
    EXPECT_EQ(buf[5], u'#');
    // An exact fit succeeds with 0.
    EXPECT_EQ(StringCchPrintfW(buf, 5, u"%d", 1234), 0);
    EXPECT_EQ(std::u16string(buf), u"1234");
    EXPECT_EQ(StringCchPrintfW(buf, 0, u"%d", 1), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, static_cast<int32_t>(0x8007007A));

    char bytes[4];
    // sizeof bytes is 4, so three characters and the terminator fit.
    EXPECT_EQ(StringCchPrintfA(bytes, sizeof bytes, "%s", "abcdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(bytes, "abc");
}

TEST(Format, SnwprintfTerminatesOnlyWhenThereIsRoom) {
    const struct {
        const char16_t* text;
        int result;
        bool terminated;
    } cases[] = {{u"ab", 2, true}, {u"abc", 3, false}, {u"abcd", -1, false}};
    for (const auto& c : cases) {
        char16_t buf[6];
        std::fill(std::begin(buf), std::end(buf), u'#');
        EXPECT_EQ(_snwprintf(buf, 3, u"%s", c.text), c.result) << c.result;
        const std::u16string kept(buf, 3);
        EXPECT_EQ(kept.substr(0, 2), std::u16string(c.text).substr(0, 2));
        EXPECT_EQ(buf[2] == u'\0', c.terminated && c.result == 2) << c.result;
        EXPECT_EQ(buf[3], u'#');
    }
    // A null buffer with count 0 returns the length the output would need.
    EXPECT_EQ(_snwprintf(nullptr, 0, u"%d", 12345), 5);
}

TEST(Format, QxFormatHasNoLimit) {
    const std::string longBytes(3000, 'z');
    // 3000 characters plus the two brackets give 3002, far past the 1024 cap of wsprintf.
    EXPECT_EQ(qx::core::FormatA("<%s>", longBytes.c_str()).size(), 3002u);
    EXPECT_EQ(qx::core::FormatW(u"%d-%s", 5, u"\u3042"), u"5-\u3042");
}

}  // namespace
