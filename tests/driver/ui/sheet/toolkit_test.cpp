// The dialog toolkit: fixed-point text, parsing, unit conversion, code page
// conversions, text tests, edit/up-down pairs, the description line and the
// message texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/core/text.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/gdi.h"
#include "tests/driver/ui/support/drvui_fixture.h"

namespace {

using drvuitest::DrvUiTest;
using drvuitest::Instance;

// FormatUnitLong writes into the local buffer and returns a pointer into it. The pointer is turned
// into a std::u16string before the function returns, so callers never hold the buffer after it
// ends.
std::u16string Unit(LONG value, int unit) {
    WCHAR text[FIXED_TEXT_CHARS];
    return FormatUnitLong(value, text, unit);
}

// The unit picks the scale. Millimetre values are tenths (1180 gives 118.0) and inch values are
// thousandths (12345 gives 12.345). Plain and dot values print as whole numbers.
TEST(FixedPointText, FormatsByUnit) {
    struct Case {
        LONG value;
        int unit;
        const char16_t* text;
    } cases[] = {
        {1180, UNIT_MM, u"118.0"}, {5, UNIT_MM, u"0.5"},        {0, UNIT_MM, u"0.0"},
        {-5, UNIT_MM, u"-0.5"},    {0, UNIT_INCH, u"0.000"},    {5, UNIT_INCH, u"0.005"},
        {12345, UNIT_INCH, u"12.345"}, {-99, UNIT_PLAIN, u"-99"}, {305, UNIT_DOT, u"305"},
        {INT_MIN, UNIT_MM, u"-214748364.8"},
    };
    // The INT_MIN row shows that the magnitude is formed without overflowing: -2147483648 tenths
    // prints as -214748364.8.
    for (const Case& c : cases) EXPECT_EQ(Unit(c.value, c.unit), c.text) << c.value << " unit " << c.unit;
    WCHAR text[FIXED_TEXT_CHARS];
    // FormatUnitValue is the SHORT-width twin of FormatUnitLong, so a plain value prints the same
    // through both.
    EXPECT_EQ(std::u16string(FormatUnitValue(-99, text, UNIT_PLAIN)), u"-99");
}

// Extra decimals are cut, not rounded: 1.2345 at 3 decimals gives 1234. Missing decimals are
// padded: -7 at 1 decimal gives -70. Leading blanks are skipped, and parsing stops at the first
// character that is not part of a number, so 1.5mm gives 15.
TEST(FixedPointText, ParsesWithoutRoundingOrOverflow) {
    struct Case {
        const char16_t* text;
        int decimals;
        LONG value;
    } cases[] = {
        {u"1.5", 3, 1500},       {u"1.2345", 3, 1234},     {u"-0.5", 1, -5},  {u"12.3456", 3, 12345},
        {u"  -7", 1, -70},       {u"abc", 1, 0},           {u"1.5mm", 1, 15}, {u"", 1, 0},
        {u"\t42", 0, 42},        {u"118.0", 1, 1180},
        // Values beyond 32 bits saturate instead of wrapping.
        {u"99999999999", 3, INT_MAX}, {u"-99999999999", 1, INT_MIN}, {u"3000000.5", 3, INT_MAX},
    };
    // The 3000000.5 row overflows only after scaling: 3000000500 is above INT_MAX, so the result
    // is clamped.
    for (const Case& c : cases) EXPECT_EQ(ParseFixedPoint(c.text, c.decimals), c.value) << c.decimals;
    // A null text parses as 0, like an empty one.
    EXPECT_EQ(ParseFixedPoint(nullptr, 1), 0);
    // ParseDecimalW skips leading blanks, accepts a plus sign and stops at the x.
    EXPECT_EQ(ParseDecimalW(u"  +12x"), 12);
    // One below INT_MIN clamps to INT_MIN rather than wrapping.
    EXPECT_EQ(ParseDecimalW(u"-2147483649"), INT_MIN);
}

// Millimetres are tenths, inches are thousandths and dots use the resolution passed as the last
// argument. For example, 250 (25.0 mm) becomes 984 thousandths of an inch, and 305 dots at 305 dpi
// become 254 tenths, which is 25.4 mm. Plain values pass through unchanged in either direction.
TEST(UnitConversion, FollowsTheUnitFormulasAndKeepsTheSign) {
    struct Case {
        SHORT value;
        int from, to;
        SHORT result;
    } cases[] = {
        {250, UNIT_MM, UNIT_INCH, 984},   {1180, UNIT_MM, UNIT_INCH, 4646}, {80, UNIT_MM, UNIT_DOT, 96},
        {1000, UNIT_INCH, UNIT_MM, 254},  {1000, UNIT_INCH, UNIT_DOT, 305}, {305, UNIT_DOT, UNIT_MM, 254},
        {305, UNIT_DOT, UNIT_INCH, 1000}, {123, UNIT_MM, UNIT_MM, 123},     {-800, UNIT_PLAIN, UNIT_MM, -800},
        {500, UNIT_MM, UNIT_PLAIN, 500},
        // Negative lengths convert by their magnitude.
        {-250, UNIT_MM, UNIT_INCH, -984}, {-80, UNIT_MM, UNIT_DOT, -96},    {-305, UNIT_DOT, UNIT_MM, -254},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertUnitValue(c.value, c.from, c.to, 305), c.result) << c.value << " " << c.from << "->" << c.to;
    // The 32-bit form cuts a converted result to 16 bits and keeps an unchanged one.
    EXPECT_EQ(ConvertUnitValueLong(100000, UNIT_MM, UNIT_MM, 305), 100000);
    // Millimetres to inches is (v*1000+127)/254. Here that gives 100000127/254 = 393701, which
    // does not fit 16 bits. The cast keeps the low 16 bits, 393701 - 6*65536 = 485.
    EXPECT_EQ(ConvertUnitValueLong(100000, UNIT_MM, UNIT_INCH, 305), static_cast<SHORT>((100000 * 1000 + 127) / 254));
    EXPECT_EQ(ConvertUnitValueLong(-1180, UNIT_MM, UNIT_INCH, 305), -4646);
}

// Ranges are looked up by dialog id and control id, then converted from the unit they are stored
// in to the unit asked for. Control 1053 of dialog 114 yields 984 to 4646 in inches, the same
// bounds InitSpinEdit is given as 250 to 1180 tenths of a millimetre below.
TEST(SpinRanges, ComeFromThePairTableInTheUnitAsked) {
    SHORT lo = -1, hi = -1;
    EXPECT_TRUE(GetSpinRange(114, 1054, &lo, &hi, UNIT_DOT, 305));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 96);
    EXPECT_TRUE(GetSpinRange(114, 1053, &lo, &hi, UNIT_INCH, 305));
    EXPECT_EQ(lo, 984);
    EXPECT_EQ(hi, 4646);
    EXPECT_TRUE(GetSpinRange(111, 1099, &lo, &hi, UNIT_MM, 305));  // plain rows stand as they are
    EXPECT_EQ(lo, -999);
    EXPECT_EQ(hi, 999);
    // A known dialog without a row for the control still succeeds, with 0 for both bounds. Only an
    // unknown dialog, as at the next check, returns false.
    EXPECT_TRUE(GetSpinRange(114, 4242, &lo, &hi, UNIT_MM, 305));  // no row: 0 to 0
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    EXPECT_FALSE(GetSpinRange(999, 1053, &lo, &hi, UNIT_MM, 305));
    // A bound that is not 0 never converts to 0.
    EXPECT_TRUE(GetSpinRange(125, 1107, &lo, &hi, UNIT_MM, 305));
    // The expected bound is 27 dots put through the dot-to-millimetre rounding: (27*254+152)/305 =
    // 7010/305 = 22.
    EXPECT_EQ(lo, (27 * 254 + 152) / 305);
    // Edits and up-downs are looked up as pairs in both directions, and 0 means no pair.
    EXPECT_EQ(GetEditOfSpin(114, 1104), 1054);
    EXPECT_EQ(GetSpinOfEdit(125, 1151), 1152);
    EXPECT_EQ(GetSpinOfEdit(125, 4242), 0);
}

// The limit is the width of the longer bound as printed in the unit, sign included. 250 to 1180 mm
// allows five characters for 118.0, and 0 to 80 inch allows five for 0.080. -100 to 99 plain needs
// four for -100.
TEST(SpinRanges, TextLimitCountsDigitsDecimalsAndSign) {
    EXPECT_EQ(GetEditTextLimit(-99, 99, UNIT_PLAIN), 3);
    EXPECT_EQ(GetEditTextLimit(250, 1180, UNIT_MM), 5);
    EXPECT_EQ(GetEditTextLimit(1, 9999, UNIT_PLAIN), 4);
    EXPECT_EQ(GetEditTextLimit(0, 5, UNIT_MM), 3);
    EXPECT_EQ(GetEditTextLimit(0, 80, UNIT_INCH), 5);
    EXPECT_EQ(GetEditTextLimit(-100, 99, UNIT_PLAIN), 4);
}

TEST(TextTests, VisibleTextAndCodePage) {
    // U+3000, the full-width space, counts as blank, just like an ordinary space.
    EXPECT_FALSE(HasVisibleText(u""));
    EXPECT_FALSE(HasVisibleText(u"\u3000"));
    EXPECT_FALSE(HasVisibleText(u" \u3000 "));
    EXPECT_TRUE(HasVisibleText(u"\u3000A"));
    EXPECT_FALSE(IsCodePageText(u"ab\u0100c", 4));
    // A literal question mark is accepted, so a round-trip check cannot mistake it for a
    // replacement mark.
    EXPECT_TRUE(IsCodePageText(u"a?b", 3));
    EXPECT_TRUE(IsCodePageText(u"ラベル", 3));
    // The length argument bounds the check, so U+0100 past the second character is not seen, and a
    // zero length always passes.
    EXPECT_TRUE(IsCodePageText(u"ab\u0100c", 2));  // only the first two are looked at
    EXPECT_TRUE(IsCodePageText(u"\u0100", 0));
    // A character whose code-page form reads back as another is refused;
    // the forms a Japanese input method types come back the same.
    for (const char16_t* changed : {u"W\u301CX", u"\u00A5", u"\u2212", u"\u2016", u"\u00A2", u"\u00AC"})
        EXPECT_FALSE(IsCodePageText(changed, 3)) << qx::core::ToUtf8(changed);
    // The full-width forms of the refused characters, and a plain backslash, come back unchanged
    // and are accepted.
    EXPECT_TRUE(IsCodePageText(u"W\uFF5EX\uFFE5\uFF0D\\", 6));
}

TEST(TextTests, CodePageConversionsCutBetweenCharacters) {
    char out[4];
    // The 'x' filler shows that bytes past the cut are zeroed; out[3] is zero, not left as 'x'.
    std::memset(out, 'x', sizeof out);
    // The return is the number of bytes written. The second character's two bytes plus a
    // terminator would need five bytes, so only the first fits.
    EXPECT_EQ(WideToCodePage(u"あい", 2, out, 4), 2);
    EXPECT_EQ(std::string(out), "\x82\xA0");
    EXPECT_EQ(out[3], 0);
    char three[3];
    // With three bytes, the single-byte 'a' fits, but the next two-byte character cannot also keep
    // room for the terminator. It is dropped whole, so the return is 1.
    EXPECT_EQ(WideToCodePage(u"aあ", 2, three, 3), 1);  // no lead byte without its trail byte
    EXPECT_EQ(std::string(three), "a");

    WCHAR wide[3];
    // The size is in bytes, as sizeof gives it: 6 bytes is three wide units, room for two
    // characters and a terminator.
    EXPECT_EQ(CodePageToWide("\x82\xA0\x82\xA2", 4, wide, sizeof wide), 2);
    EXPECT_EQ(std::u16string(wide), u"あい");
    WCHAR two[2];
    // Four bytes hold only one character and the terminator.
    EXPECT_EQ(CodePageToWide("\x82\xA0\x82\xA2", 4, two, sizeof two), 1);
    EXPECT_EQ(std::u16string(two), u"あ");
}

TEST(TextTests, FormatterStaysInsideItsDestination) {
    WCHAR buffer[8];
    for (WCHAR& c : buffer) c = u'#';
    // The count of 5 includes the terminator. abcdef-7 is cut to four characters, and the return
    // is that count.
    EXPECT_EQ(FormatTextW(buffer, 5, u"%s-%d", u"abcdef", 7), 4);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    // buffer[5] still holds the filler, so nothing is written past the count given.
    EXPECT_EQ(buffer[5], u'#');
    EXPECT_EQ(PowerOfTen(0), 1);
    EXPECT_EQ(PowerOfTen(5), 100000);
    // Exponents outside 0 to 5 give 0 instead of a power.
    EXPECT_EQ(PowerOfTen(6), 0);
    EXPECT_EQ(PowerOfTen(-1), 0);
    // Halves round up.
    EXPECT_EQ(RoundToInt(2.5f), 3);
    EXPECT_EQ(RoundToInt(2.4f), 2);
}

// A dialog holding pairs of dialog 114 and the description line.
class ToolkitDialogTest : public DrvUiTest {
protected:
    // The template holds the two edit/up-down pairs of dialog 114, edit 1099, which dialog 111's
    // rows refer to, and the description line. Its title is what message boxes use as their
    // caption further down.
    void SetUp() override {
        DrvUiTest::SetUp();
        qx::ui::DialogTemplate t;
        t.id = 900;
        t.title = u"用紙登録";
        t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
        t.rect = RECT{0, 0, 200, 150};
        t.controls = {
            {1053, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, RECT{10, 10, 50, 12}, 0},
            {1102, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE, RECT{60, 10, 10, 12}, 0},
            {1054, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, RECT{10, 30, 50, 12}, 0},
            {1104, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE, RECT{60, 30, 10, 12}, 0},
            {1099, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, RECT{10, 50, 50, 12}, 0},
            {IDC_DESCRIPTION_LINE, u"Static", u"start", WS_CHILD | WS_VISIBLE, RECT{10, 100, 180, 20}, 0},
        };
        qx::ui::RegisterDialogTemplate(Instance(), t);
        dialog = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(900), nullptr, Proc, 0);
        ASSERT_NE(dialog, nullptr);
    }
    // The procedure only returns TRUE for WM_INITDIALOG. Everything else is left to the default
    // handling, so the toolkit calls alone change the controls.
    static INT_PTR Proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
    std::u16string Text(int id) { return qx::ui::Text(GetDlgItem(dialog, id)); }
    HWND dialog = nullptr;
};

TEST_F(ToolkitDialogTest, InitSpinEditRaisesToTheMinimumButKeepsAValueAboveTheMaximum) {
    // A start value of 100 lies below the minimum of 250 and is raised to it, so the edit shows
    // 25.0. The text limit of 5 follows the rule tested in TextLimitCountsDigitsDecimalsAndSign.
    InitSpinEdit(dialog, 114, 1102, 250, 1180, 100, UNIT_MM, TRUE);
    EXPECT_EQ(Text(1053), u"25.0");
    EXPECT_EQ(LOWORD(SendDlgItemMessageW(dialog, 1102, UDM_GETPOS, 0, 0)), 250);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 1053, EM_GETLIMITTEXT, 0, 0), 5);
    // A value above the maximum is kept as it is, and CheckEditRange then reports it.
    InitSpinEdit(dialog, 114, 1102, 250, 1180, 2000, UNIT_MM, TRUE);
    EXPECT_EQ(Text(1053), u"200.0");
    EXPECT_EQ(GetEditValue(dialog, 114, 1053, UNIT_MM), 2000);
    // CheckEditRange returns 2 above the maximum, 1 below the minimum and 0 inside the range.
    EXPECT_EQ(CheckEditRange(dialog, 114, 1053, UNIT_MM), 2);
    SetDlgItemTextW(dialog, 1053, u"10.0");
    EXPECT_EQ(CheckEditRange(dialog, 114, 1053, UNIT_MM), 1);
    SetDlgItemTextW(dialog, 1053, u"50.0");
    EXPECT_EQ(CheckEditRange(dialog, 114, 1053, UNIT_MM), 0);
}

TEST_F(ToolkitDialogTest, InvalidSizeTextIsUndoneFromTheUpDown) {
    InitSpinEdit(dialog, 114, 1102, 250, 1180, 1180, UNIT_MM, TRUE);
    SetDlgItemTextW(dialog, 1053, u"1.2.3");
    // Text that does not parse as a decimal is refused, and the edit is rewritten from the up-down
    // position, 1180, which prints as 118.0.
    EXPECT_FALSE(CheckDecimalEdit(dialog, 1053, UNIT_MM));
    EXPECT_EQ(Text(1053), u"118.0");
    // Leading blanks are accepted, but a blank between digits is not.
    SetDlgItemTextW(dialog, 1053, u"  12.5");
    EXPECT_TRUE(CheckDecimalEdit(dialog, 1053, UNIT_MM));
    SetDlgItemTextW(dialog, 1053, u"12 5");
    EXPECT_FALSE(CheckDecimalEdit(dialog, 1053, UNIT_MM));

    InitSpinEdit(dialog, 114, 1104, 0, 96, 40, UNIT_DOT, TRUE);
    // Dots take no decimals, so even a trailing point is refused, and the edit falls back to 40.
    SetDlgItemTextW(dialog, 1054, u"12.");
    EXPECT_FALSE(CheckDecimalEdit(dialog, 1054, UNIT_DOT));
    EXPECT_EQ(Text(1054), u"40");
}

TEST_F(ToolkitDialogTest, ChangeEditUnitConvertsRangeAndValue) {
    InitSpinEdit(dialog, 114, 1102, 250, 1180, 1000, UNIT_MM, TRUE);
    // 1000 tenths of a millimetre becomes (1000000+127)/254 = 3937 thousandths of an inch, printed
    // as 3.937. The up-down range is converted as well.
    ChangeEditUnit(dialog, 114, 1053, UNIT_MM, UNIT_INCH, 305);
    EXPECT_EQ(Text(1053), u"3.937");
    // UDM_GETRANGE puts the minimum in the high word and the maximum in the low word.
    LRESULT range = SendDlgItemMessageW(dialog, 1102, UDM_GETRANGE, 0, 0);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(range)), 984);
    EXPECT_EQ(static_cast<SHORT>(LOWORD(range)), 4646);
}

// Each row's kind decides how many value and unit pairs fill the %s slots. 1056 fills one pair,
// 1053 fills two, and 1054 fills a third pair in brackets, 36 here.
TEST_F(ToolkitDialogTest, DescriptionLineFillsPlaceholdersByKind) {
    qx::ui::RegisterString(Instance(), 2377, u"左端 %s %s");
    qx::ui::RegisterString(Instance(), 2373, u"幅 %s%s～%s%s");
    qx::ui::RegisterString(Instance(), 2375, u"%s%s～%s%s (%s%s)");
    const DESCRIPTIONENTRY* table = FindDescriptionTable(114);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(ShowControlDescription(dialog, table, 1056, IDC_DESCRIPTION_LINE, UNIT_INCH, 305));
    EXPECT_EQ(Text(IDC_DESCRIPTION_LINE), u"左端 0.000 inch");
    EXPECT_TRUE(ShowControlDescription(dialog, table, 1053, IDC_DESCRIPTION_LINE, UNIT_MM, 305));
    EXPECT_EQ(Text(IDC_DESCRIPTION_LINE), u"幅 25.0mm～118.0mm");
    EXPECT_TRUE(ShowControlDescription(dialog, table, 1054, IDC_DESCRIPTION_LINE, UNIT_DOT, 305));
    EXPECT_EQ(Text(IDC_DESCRIPTION_LINE), u"0dot～96dot (36dot)");
    // A row of kind 0 shows its text as it stands.
    qx::ui::RegisterString(Instance(), 2370, u"種類 %s%s");
    // Kind 0 does not format, so the %s slots stay as written.
    EXPECT_TRUE(ShowControlDescription(dialog, table, 1115, IDC_DESCRIPTION_LINE, UNIT_MM, 305));
    EXPECT_EQ(Text(IDC_DESCRIPTION_LINE), u"種類 %s%s");
    // An unknown control returns false and leaves the line as it was.
    EXPECT_FALSE(ShowControlDescription(dialog, table, 4242, IDC_DESCRIPTION_LINE, UNIT_MM, 305));
    EXPECT_EQ(Text(IDC_DESCRIPTION_LINE), u"種類 %s%s");
    EXPECT_EQ(FindDescriptionTable(4242), nullptr);
}

TEST_F(ToolkitDialogTest, BuiltInMessagesWinOverTheStringTable) {
    qx::ui::RegisterString(Instance(), 2202, u"string table text");
    qx::ui::RegisterString(Instance(), 2490, u"フォントを選択してください。");
    WCHAR text[MESSAGE_TEXT_CHARS + 1];
    // Even though 2202 is registered in the string table, the built-in text is loaded instead.
    LoadMessageText(text, 2202, MESSAGE_TEXT_CHARS + 1);
    EXPECT_EQ(std::u16string(text).substr(0, 15), u"用紙幅の設定が間違っています。");
    qx::ui::PushMessageBoxAnswer(IDOK);
    // The box takes the dialog's own title as its caption, and the answer queued before the call
    // is returned.
    EXPECT_EQ(ShowMessageById(dialog, 2490, MB_ICONEXCLAMATION), IDOK);
    auto log = qx::ui::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, u"用紙登録");
    EXPECT_EQ(log[0].text, u"フォントを選択してください。");
    EXPECT_EQ(log[0].Icon(), MB_ICONEXCLAMATION);
}

TEST_F(ToolkitDialogTest, RangeErrorNamesTheBoundAndKeepsTheDialog) {
    qx::ui::RegisterString(Instance(), 3001, u"%s以上にしてください。");
    qx::ui::RegisterString(Instance(), 3002, u"%s以下にしてください。");
    qx::ui::PushMessageBoxAnswer(IDOK);
    // Code 2, the value CheckEditRange gives above the maximum, chooses the second string id. That
    // string is filled with the maximum as a bare number, with no unit formatting.
    EXPECT_FALSE(ShowRangeError(dialog, 2, 1053, 3001, 3002, 250, 1180));
    auto log = qx::ui::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, u"1180以下にしてください。");
    EXPECT_EQ(log[0].Icon(), MB_ICONEXCLAMATION);
    // The function returns FALSE and also leaves 1 in DWLP_MSGRESULT as the dialog's message
    // result.
    EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_MSGRESULT), 1);
}

TEST_F(ToolkitDialogTest, PermissionDisablesTheListedControlsOnly) {
    SHEETCONTEXT context{};
    // A nonzero permission leaves every control enabled. Only 0 disables the controls listed for
    // the dialog.
    context.Access.Permission = 1;
    EXPECT_FALSE(DisableWithoutPermission(dialog, &context, 114));  // no row for the dialog
    EXPECT_TRUE(DisableWithoutPermission(dialog, &context, 111));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1099)));
    context.Access.Permission = 0;
    EXPECT_TRUE(DisableWithoutPermission(dialog, &context, 111));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1099)));  // listed for 111
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1053)));   // not listed
}

TEST_F(ToolkitDialogTest, HiddenControlKeepsItsPlaceWithoutSizeAndIsDisabled) {
    HWND edit = GetDlgItem(dialog, 1054);
    RECT before{};
    GetWindowRect(edit, &before);
    // The control is shrunk to zero size at its old top-left corner and disabled, so it stays in
    // place but can no longer be used.
    HideDialogControl(dialog, 1054);
    RECT after{};
    GetWindowRect(edit, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, after.left);
    EXPECT_EQ(after.bottom, after.top);
    EXPECT_FALSE(IsWindowEnabled(edit));
}

TEST_F(ToolkitDialogTest, GuideBitmapsAreStretchedAndEverythingIsReleased) {
    // The 2x2 bitmap is smaller than the description line, so drawing it there has to stretch it.
    qx::ui::RegisterBitmap(Instance(), 300, 2, 2, {0, 0, 0, 0});
    qx::ui::GdiCounts before = qx::ui::GdiObjectCounts();
    EXPECT_TRUE(DrawGuideBitmap(dialog, 300, IDC_DESCRIPTION_LINE));
    // A bitmap id with no resource makes the call return false.
    EXPECT_FALSE(DrawGuideBitmap(dialog, 301, IDC_DESCRIPTION_LINE));
    HDC dc = GetDC(dialog);
    RECT r{1, 2, 11, 12};
    EXPECT_TRUE(DrawBitmapResource(dc, 300, &r));
    ReleaseDC(dialog, dc);
    qx::ui::GdiCounts after = qx::ui::GdiObjectCounts();
    // Equal live-object and open-DC counts show that every bitmap, memory DC and window DC the
    // calls made was released again.
    EXPECT_EQ(after.live, before.live);
    EXPECT_EQ(after.dcsOpen, before.dcsOpen);
    bool stretched = false;
    for (const auto& call : qx::ui::DrawLog(GetDlgItem(dialog, IDC_DESCRIPTION_LINE)))
        if (call.name == "StretchBlt") stretched = true;
    EXPECT_TRUE(stretched);
}

}  // namespace
