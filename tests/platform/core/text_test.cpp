/*
 * Checks the string helpers against Windows behaviour: bounded copies that truncate and terminate,
 * length, copy and concatenation. Also checked are compares whose ANSI forms do not fold a
 * double-byte character's trail byte, case mapping that leaves double-byte characters alone, the
 * StringCch error codes, and CutAnsi, which never splits a double-byte character.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/text.h"

namespace {

// With n, lstrcpynW copies at most n - 1 characters and a terminator. For n 3, "ab" fills
// wide[0..1], wide[2] is the terminator, and wide[3] onward stays '#'.
TEST(Text, CopyNCopiesAtMostNMinusOneAndTerminates) {
    const struct {
        int n;
        const char16_t* expected;
    } cases[] = {{1, u""}, {3, u"ab"}, {6, u"abcde"}, {9, u"abcde"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n);
        char16_t wide[10];
        std::fill(std::begin(wide), std::end(wide), u'#');
        EXPECT_EQ(lstrcpynW(wide, u"abcde", c.n), wide);
        EXPECT_EQ(std::u16string(wide), c.expected) << c.n;
        for (int i = c.n; i < 10; ++i) EXPECT_EQ(wide[i], u'#') << c.n << " " << i;

        char bytes[10];
        std::fill(std::begin(bytes), std::end(bytes), '#');
        lstrcpynA(bytes, "abcde", c.n);
        // The ANSI copy is only checked for length, against the wide case's expected text.
        EXPECT_EQ(std::u16string(c.expected).size(), std::string(bytes).size()) << c.n;
        for (int i = c.n; i < 10; ++i) EXPECT_EQ(bytes[i], '#') << c.n << " " << i;
    }
    char16_t untouched[2] = {u'#', u'#'};
    // With n 0 nothing is written, not even a terminator.
    lstrcpynW(untouched, u"abc", 0);
    EXPECT_EQ(untouched[0], u'#');
}

TEST(Text, LengthCopyAndConcatenate) {
    char16_t wide[16];
    lstrcpyW(wide, u"ab");
    lstrcatW(wide, u"\u3042c");
    EXPECT_EQ(std::u16string(wide), u"ab\u3042c");
    EXPECT_EQ(lstrlenW(wide), 4);
    // A null pointer counts as an empty string.
    EXPECT_EQ(lstrlenW(nullptr), 0);

    char bytes[16];
    lstrcpyA(bytes, "ab");
    lstrcatA(bytes, "\x82\xA0");
    // lstrlenA counts bytes, so the two-byte character adds 2.
    EXPECT_EQ(lstrlenA(bytes), 4);
    EXPECT_EQ(lstrlenA(nullptr), 0);
}

TEST(Text, Compare) {
    const struct {
        const char* a;
        const char* b;
        int cmp;
        int cmpi;
    } cases[] = {
        {"abc", "abc", 0, 0},
        {"ABC", "abc", -1, 0},
        {"abc", "abd", -1, -1},
        {"ab", "abc", -1, -1},
        {"b", "A", 1, 1},
        {"\x82\xA0", "a", 1, 1},  // bytes compare unsigned
        // Equal text before a double-byte character is still folded ...
        {"X\x83\x41", "x\x83\x41", -1, 0},
        // ... but its trail byte is not: 0x8341 and 0x8361 are different
        // characters although 0x41 and 0x61 are 'A' and 'a'.
        {"\x83\x41", "\x83\x61", -1, -1},
        {"\x83\x5C" "A", "\x83\x5C" "a", -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.cmp) << c.a << " / " << c.b;
        // Each case is also checked with its operands swapped, so the sign must flip.
        EXPECT_EQ(lstrcmpA(c.b, c.a), -c.cmp) << c.b << " / " << c.a;
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.cmpi) << c.a << " / " << c.b;
        EXPECT_EQ(lstrcmpiA(c.b, c.a), -c.cmpi) << c.b << " / " << c.a;
    }
    EXPECT_EQ(lstrcmpiW(u"Printer_0001", u"PRINTER_0001"), 0);
    EXPECT_EQ(lstrcmpiW(u"\uFF21", u"\uFF41"), -1);  // full-width letters are not folded
    EXPECT_EQ(lstrcmpW(u"a", u"b"), -1);
    EXPECT_EQ(lstrcmpW(u"\uFFFF", u"a"), 1);
    // Null sorts before the empty string, and two nulls compare equal.
    EXPECT_EQ(lstrcmpW(nullptr, u""), -1);
    EXPECT_EQ(lstrcmpiA("", nullptr), 1);
    EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
}

TEST(Text, CaseMappingLeavesDoubleByteCharactersAlone) {
    char bytes[] = "a\x83\x61z\x83\x5C" "b";
    EXPECT_EQ(CharUpperA(bytes), bytes);
    EXPECT_STREQ(bytes, "A\x83\x61Z\x83\x5C" "B");
    CharLowerA(bytes);
    EXPECT_STREQ(bytes, "a\x83\x61z\x83\x5C" "b");

    char16_t wide[] = u"aZ\u00E9\uFF41";
    CharUpperW(wide);
    EXPECT_EQ(std::u16string(wide), u"AZ\u00E9\uFF41");
    // Only the first character is lowered, so 'A' becomes 'a' and the 'Z' after it stays.
    CharLowerBuffW(wide, 1);
    EXPECT_EQ(std::u16string(wide), u"aZ\u00E9\uFF41");

    // A value below 0x10000 in place of the pointer is one character.
    auto single = [](char16_t c) { return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)); };
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(single(u'q'))), uintptr_t(u'Q'));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerW(single(u'Q'))), uintptr_t(u'q'));
}

TEST(Text, SafeCopyAndCatTruncateAndTerminate) {
    char16_t buf[6];
    std::fill(std::begin(buf), std::end(buf), u'#');
    // With room for 4 characters, 3 are copied and terminated, and buf[4] is left untouched.
    EXPECT_EQ(StringCchCopyW(buf, 4, u"abcdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(buf[4], u'#');
    EXPECT_EQ(StringCchCopyW(buf, 6, u"ab"), 0);
    EXPECT_EQ(StringCchCatW(buf, 6, u"cd"), 0);
    EXPECT_EQ(std::u16string(buf), u"abcd");
    EXPECT_EQ(StringCchCatW(buf, 6, u"ef"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buf), u"abcde");
    EXPECT_EQ(StringCchCopyW(buf, 0, u"a"), STRSAFE_E_INVALID_PARAMETER);

    size_t len = 99;
    EXPECT_EQ(StringCchLengthA("abc", 4, &len), 0);
    EXPECT_EQ(len, 3u);
    // A limit equal to the length leaves no room for the terminator, so the call is refused.
    EXPECT_EQ(StringCchLengthA("abc", 3, &len), STRSAFE_E_INVALID_PARAMETER);
}

TEST(Text, CutAnsiNeverSplitsADoubleByteCharacter) {
    const std::string text = "abc\x82\xA0\x83\x5C";
    const struct {
        size_t max;
        size_t len;
    } cases[] = {{0, 0}, {3, 3}, {4, 3}, {5, 5}, {6, 5}, {7, 7}, {20, 7}};
    for (const auto& c : cases) EXPECT_EQ(qx::core::CutAnsi(text, c.max), c.len) << c.max;
}

}  // namespace
