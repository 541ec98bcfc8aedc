// CString over code-page-932 bytes: searching that never matches a trail
// byte, byte-wise cutting, formatting and the string table.
#include <cstring>

#include "mfc_fixture.h"

using namespace mfctest;

namespace {

// 表 is 0x95 0x5C (its trail byte is a backslash); ア is 0x83 0x41 (its trail
// byte is 'A'); ャ is 0x83 0x61 (its trail byte is 'a').
const std::string kHyo = "\x95\x5C";
const std::string kA = "\x83\x41";
const std::string kSmallYa = "\x83\x61";

struct FindCase {
    std::string text;
    std::string needle;
    int start;
    int want;
};

TEST(CStringTest, FindMatchesOnlyAtCharacterBoundaries) {
    const FindCase cases[] = {
        {kHyo, "\\", 0, -1},                   // the trail byte is not a backslash
        {kHyo + "\\", "\\", 0, 2},             // the real one after it
        {"ab" + kHyo + "\\x", "\\", 0, 4},
        {kA, "A", 0, -1},
        {kA + "A", "A", 0, 2},
        {kHyo + kA, "\\\x83", 0, -1},          // spans a pair's trail and the next lead
        {kHyo + "\\", "\\", 1, 2},             // a start inside a pair
        {"abcabc", "bc", 2, 4},
        {"abc", "", 0, 0},
        {"abc", "x", 0, -1},
        {"abc", "c", 5, -1},                   // start beyond the text
    };
    for (const auto& c : cases) {
        CString s(c.text.c_str());
        EXPECT_EQ(s.Find(c.needle.c_str(), c.start), c.want) << c.text << " / " << c.needle;
        if (c.needle.size() == 1) {
            EXPECT_EQ(s.Find(c.needle[0], c.start), c.want) << c.text;
        }
    }
}

TEST(CStringTest, ReverseFindAndFindOneOfSkipTrailBytes) {
    CString path(("C:\\dir\\" + kHyo).c_str());
    EXPECT_EQ(path.ReverseFind('\\'), 6);
    EXPECT_EQ(CString(kHyo.c_str()).ReverseFind('\\'), -1);
    EXPECT_EQ(CString((kA + "xA").c_str()).FindOneOf("A"), 3);
}

TEST(CStringTest, MidLeftRightCutBytesAndClip) {
    CString s(("ab" + kHyo + "cd").c_str());
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_EQ(s.Mid(2, 2), kHyo.c_str());
    EXPECT_EQ(s.Mid(4), "cd");
    EXPECT_EQ(s.Mid(3, 1), "\x5C");  // bytes, as asked
    EXPECT_EQ(s.Mid(5, 10), "d");
    EXPECT_EQ(s.Mid(9), "");
    EXPECT_EQ(s.Mid(-3, 2), "ab");
    EXPECT_EQ(s.Left(3), ("ab" + kHyo.substr(0, 1)).c_str());
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(2), "cd");
    EXPECT_EQ(s.Right(99), s);
}

TEST(CStringTest, TrimAndCaseLeaveDoubleByteCharactersAlone) {
    CString t((" \t" + kHyo + " \r\n").c_str());
    t.Trim();
    EXPECT_EQ(t, kHyo.c_str());
    CString slash((kHyo + "\\\\").c_str());
    slash.TrimRight('\\');
    EXPECT_EQ(slash, kHyo.c_str());  // the trail byte stays
    CString up(("a" + kSmallYa + "z").c_str());
    up.MakeUpper();
    EXPECT_EQ(up, ("A" + kSmallYa + "Z").c_str());
    EXPECT_EQ(CString("Set").CompareNoCase("SET"), 0);
    EXPECT_LT(CString("a").Compare("b"), 0);
}

TEST(CStringTest, FormatGrowsAsNeededAndKeepsBytes) {
    CString s;
    s.Format("%s %d/%d", kHyo.c_str(), 2, 3);
    EXPECT_EQ(s, (kHyo + " 2/3").c_str());
    std::string longText(1000, 'x');
    s.Format("[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 1002);
    s.AppendFormat("%04d", 7);
    EXPECT_EQ(s.Right(4), "0007");
    CString joined = CString("a") + "b" + 'c' + CString("d");
    EXPECT_EQ(joined, "abcd");
}

TEST(CStringTest, BufferAccessTakesLengthFromTerminatorOrCount) {
    CString s;
    std::strcpy(s.GetBuffer(16), "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 5);
    std::memcpy(s.GetBuffer(8), "abcdefgh", 8);
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "abc");
}

TEST_F(MfcTest, LoadStringAndFormatString1UseTheStringTableInCodePage932) {
    qx::ui::RegisterString(nullptr, 510, u"印字濃度を選択します。通常は、「%1」となります。");
    CString s;
    ASSERT_TRUE(s.LoadString(510));
    EXPECT_EQ(s.str(), Sjis(u"印字濃度を選択します。通常は、「%1」となります。"));
    AfxFormatString1(s, 510, "A");
    EXPECT_EQ(s.str(), Sjis(u"印字濃度を選択します。通常は、「A」となります。"));
    CString missing("old");
    EXPECT_FALSE(missing.LoadString(9999));
    EXPECT_TRUE(missing.IsEmpty());
}

}  // namespace
