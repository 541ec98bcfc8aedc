#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "driver/common/textconv.h"

namespace {

TEST(ParseDecimal, BlanksSignAndDigits) {
    EXPECT_EQ(ParseDecimal("  -12ab"), -12);
    EXPECT_EQ(ParseDecimal("+"), 0);
    EXPECT_EQ(ParseDecimal("7 8"), 7);
    EXPECT_EQ(ParseDecimal(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(ParseDecimal("\t5"), 0);  // only the space counts as a blank
    EXPECT_EQ(ParseDecimal(u" 42"), 42);
}

TEST(ParseDecimal, WrapsIn32Bits) {
    EXPECT_EQ(ParseDecimal("4294967297"), 1);  // 2^32 + 1
    EXPECT_EQ(ParseDecimal("2147483648"), INT_MIN);
    EXPECT_EQ(ParseDecimal("-2147483648"), INT_MIN);
    EXPECT_EQ(ParseDecimal("99999999999999999999"), static_cast<INT>(0x630FFFFFu));  // 10^20 - 1 mod 2^32
}

// The same reading held to INT's range rather than wrapped, with the number's
// own text: what a count is read and quoted as.
TEST(ReadDecimal, HoldsTheNumberAndKeepsItsText) {
    const struct {
        const char* Text;
        INT Held;
        const char* Written;
    } cases[] = {
        {"  71,3", 71, "71"},
        {"4294967296", INT_MAX, "4294967296"},
        {"4294967318", INT_MAX, "4294967318"},
        {"2147483647", INT_MAX, "2147483647"},
        {"2147483648", INT_MAX, "2147483648"},
        {"-2147483648", INT_MIN, "-2147483648"},
        {"-2147483649", INT_MIN, "-2147483649"},
        {"+0007x", 7, "+0007"},
        {"x", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const DecimalNumber n = ReadDecimal(c.Text);
        EXPECT_EQ(n.Held, c.Held);
        EXPECT_EQ(std::string(c.Text).substr(n.Begin, n.End - n.Begin), c.Written);
        EXPECT_EQ(n.Wrapped, ParseDecimal(c.Text));
    }
}

TEST(IsDbcsLeadByte, CodePage932Ranges) {
    EXPECT_FALSE(IsDbcsLeadByte(0x80));
    EXPECT_TRUE(IsDbcsLeadByte(0x81));
    EXPECT_TRUE(IsDbcsLeadByte(0x9F));
    EXPECT_FALSE(IsDbcsLeadByte(0xA0));
    EXPECT_FALSE(IsDbcsLeadByte(0xDF));
    EXPECT_TRUE(IsDbcsLeadByte(0xE0));
    EXPECT_TRUE(IsDbcsLeadByte(0xFC));
    EXPECT_FALSE(IsDbcsLeadByte(0xFD));
}

TEST(GetDeviceNamePart, ModesAndLimits) {
    WCHAR dest[DEVICE_NAME_CHARS];
    EXPECT_EQ(std::u16string(GetDeviceNamePart(dest, u"\\\\server\\Label,winspool,Ne00:", 2)), u"Label");
    EXPECT_EQ(std::u16string(GetDeviceNamePart(dest, u"\\\\server\\Label,winspool,Ne00:", 0)), u"\\\\server\\Label");
    EXPECT_EQ(std::u16string(GetDeviceNamePart(dest, u"Plain", 2)), u"Plain");
    EXPECT_EQ(GetDeviceNamePart(dest, nullptr, 0), nullptr);
    std::u16string longName(400, u'x');
    GetDeviceNamePart(dest, longName.c_str(), 0);
    EXPECT_EQ(std::u16string(dest), std::u16string(259, u'x'));
}

TEST(WideToMultiByte, KeepsWholeDoubleByteCharacters) {
    // Twenty Japanese characters are 40 bytes in code page 932.
    std::u16string text = u"日本語日本語日本語日本語日本語日本語日本";
    ASSERT_EQ(text.size(), 20u);
    char dest[33];
    EXPECT_EQ(WideToMultiByte(text.c_str(), 20, dest, sizeof(dest), 932), 32);
    EXPECT_EQ(dest[32], 0);
    EXPECT_EQ(std::memcmp(dest, "\x93\xfa\x96\x7b\x8c\xea", 6), 0);  // 日本語

    // With one ASCII character first, the 16th double-byte character would
    // straddle the limit and is left out entirely.
    std::u16string shifted = u"a" + text;
    EXPECT_EQ(WideToMultiByte(shifted.c_str(), 21, dest, sizeof(dest), 932), 31);
    EXPECT_EQ(static_cast<BYTE>(dest[29]), 0x8C);  // 語, the 15th character: lead at 29, trail at 30
    EXPECT_EQ(static_cast<BYTE>(dest[30]), 0xEA);
    EXPECT_EQ(dest[31], 0);

    EXPECT_EQ(WideToMultiByte(u"ABC", 3, dest, sizeof(dest), 1252), 3);
    EXPECT_STREQ(dest, "ABC");
}

TEST(MultiByteToWide, ConvertsAtMost32BytesWithoutSplitting) {
    WCHAR dest[MB_TO_WIDE_CHARS];
    EXPECT_EQ(MultiByteToWide("Label", dest, 932), 5);  // a short text is not read past its end
    EXPECT_EQ(std::u16string(dest), u"Label");

    std::string sjis = "a";
    for (int i = 0; i < 16; ++i) sjis += "\x93\xfa";  // 日 sixteen times: 33 bytes in all
    EXPECT_EQ(MultiByteToWide(sjis.c_str(), dest, 932), 16);  // 'a' and 15 whole characters
    EXPECT_EQ(dest[15], u'日');
    EXPECT_EQ(dest[16], 0);

    std::string ascii(40, 'z');
    EXPECT_EQ(MultiByteToWide(ascii.c_str(), dest, 1252), 32);
    EXPECT_EQ(dest[32], 0);
}

TEST(FormatString, ConversionsAndBounds) {
    char a[64];
    // %ld takes a 32-bit value here, unlike the C library's printf, which
    // the compiler's format check follows.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    EXPECT_EQ(FormatStringA(a, sizeof(a), "%d|%u|%ld|%c|%s|%03d", -5, 7u, static_cast<LONG>(-70000), 'x', "str", 7),
              21);
#pragma GCC diagnostic pop
    EXPECT_STREQ(a, "-5|7|-70000|x|str|007");
    char small[5];
    EXPECT_EQ(FormatStringA(small, sizeof(small), "%s", "abcdefgh"), 4);
    EXPECT_STREQ(small, "abcd");

    WCHAR w[40];
    EXPECT_EQ(FormatStringW(w, 40, u"FONT%d_CODE%02d", 1, 3), 12);
    EXPECT_EQ(std::u16string(w), u"FONT1_CODE03");
    EXPECT_EQ(FormatStringW(w, 4, u"%s", u"日本語テキスト"), 3);
    EXPECT_EQ(std::u16string(w), u"日本語");
    FormatStringW(w, 40, u"%c%-4d|%x", u'日', 12, 0xBEEFu);
    EXPECT_EQ(std::u16string(w), u"日12  |beef");
}

}  // namespace
