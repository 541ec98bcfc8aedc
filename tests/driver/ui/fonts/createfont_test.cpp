// The create-font page and the decorated-font dialog: the records they store,
// the name rules, the limit of 70 fonts, the preview, and how the stored
// lists are trimmed and written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/common/dlfont.h"
#include "driver/ui/fonts/fonts.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/sheet/fontdata.h"
#include "platform/core/text.h"
#include "platform/sim/profile.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/gdi.h"
#include "tests/driver/ui/support/font_fixture.h"

namespace {

using drvuitest::DecoFont;
using drvuitest::BarFont;
using drvuitest::FontSheetTest;
using drvuitest::kCreateFontTab;

// The page buttons of the create-font tab. kBarNew is the same number the barcode tests use for
// their new button.
constexpr int kDecoNew = 1133, kDecoChange = 1047, kDecoDelete = 1048, kBarNew = 1049;

// Text reads the text of the child control `id`, where qx::ui::Text reads the window itself.
bool Enabled(HWND w, int id) { return IsWindowEnabled(GetDlgItem(w, id)) != FALSE; }
bool Checked(HWND w, int id) { return IsDlgButtonChecked(w, id) == BST_CHECKED; }
std::u16string Text(HWND w, int id) { return qx::ui::Text(GetDlgItem(w, id)); }

// A decorated font as the dialog stores a new one made from `resident`.
CREATEFONT NewDeco(std::u16string_view name, std::u16string_view resident, SHORT size, SHORT sizeX, SHORT sizeY,
                   SHORT expand, SHORT unit) {
    // Fills the fields a new decorated font always gets: Decorate, Pitch, PrintNum, Incriment and
    // ActivateData set to 1, and one expansion used for both axes.
    CREATEFONT f = DecoFont(name, resident);
    DECOFONT& d = f.Deco;
    d.Decorate = 1;
    d.Size = size;
    d.SizeX = sizeX;
    d.SizeY = sizeY;
    d.ExpandX = d.ExpandY = expand;
    d.Unit = unit;
    d.Pitch = 1;
    d.PrintNum = d.Incriment = d.ActivateData = 1;
    return f;
}

// A new font starts from the first resident font (X20, cell 5*9, expansion 1), so its size is 5 by
// 9 dots.
TEST_F(FontSheetTest, NewDecoratedFontStartsFromTheFirstResidentFontAndIsStoredOnApply) {
    LONG r = Run({
        ShowTab(kCreateFontTab),
        ClickOnPage(kDecoNew),
        [](HWND dlg) {
            EXPECT_EQ(qx::ui::Text(dlg), u"装飾フォントの登録");
            EXPECT_EQ(Text(dlg, 1135), u"X20");
            EXPECT_EQ(qx::ui::Items(GetDlgItem(dlg, 1139)), std::vector<std::u16string>{u"5*9"});
            EXPECT_EQ(Text(dlg, 1157), u"1");
            EXPECT_EQ(Text(dlg, 1159), u"1");
            EXPECT_EQ(Text(dlg, 1107), u"5");
            EXPECT_EQ(Text(dlg, 1109), u"9");
            EXPECT_TRUE(Checked(dlg, 1143));
            EXPECT_TRUE(Checked(dlg, 1136));
            // 1136 is checked while both it and 1137 are disabled for X20.
            EXPECT_FALSE(Enabled(dlg, 1136) || Enabled(dlg, 1137));
            for (int id : {1015, 1016, 1017, 1018}) EXPECT_FALSE(Enabled(dlg, id)) << id;
            EXPECT_TRUE(Checked(dlg, 1148));
            for (int id : {1145, 1146, 1149, 1150, 1151, 1152, 1153, 1154, 1155, 1156})
                EXPECT_FALSE(Enabled(dlg, id)) << id;
            // Decoration cannot be turned off while numbering is off; numbering can.
            EXPECT_FALSE(Enabled(dlg, 1003));
            EXPECT_TRUE(Enabled(dlg, 1148));
            // Only the name is entered, so every other field keeps the starting values checked
            // above.
            qx::ui::ReplaceText(GetDlgItem(dlg, 1144), u"Label1");
        },
        Click(IDOK),
        OnPage([](HWND page) {
            // The page lists the new font as soon as the dialog's OK returns, before the sheet's
            // OK.
            EXPECT_EQ(qx::ui::Items(GetDlgItem(page, 1131)), std::vector<std::u16string>{u"Label1"});
        }),
        Click(IDOK),
    });
    EXPECT_EQ(r, CPSUI_OK);
    std::vector<CREATEFONT> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(drvuitest::SameRecord(stored[0], NewDeco(u"Label1", u"X20", 1, 5, 9, 1, UNIT_DOT)));
}

// The 32*32 cell at expansion 2 gives 64 dots. Each unit button shows that size in its unit and
// stores it in SizeX and SizeY.
TEST_F(FontSheetTest, KanjiFontSizeFollowsCellExpansionAndUnit) {
    struct Case {
        int unitButton;
        SHORT unit;
        SHORT size;  // 64 dots at 305 dpi
        const char16_t* text;
    };
    // 64 dots shows as 5.3 mm and is stored as 53. As inches it shows 0.209 and is stored as 209.
    for (const Case& c : {Case{1143, UNIT_DOT, 64, u"64"}, Case{1141, UNIT_MM, 53, u"5.3"},
                          Case{1142, UNIT_INCH, 209, u"0.209"}}) {
        // Both values are emptied, so each case starts with no fonts and Stored() holds only this
        // case's record.
        SetData(u"CreateFont Number", "", 0);
        SetData(u"CreateFont Data", "", 0);
        LONG r = Run({
            ShowTab(kCreateFontTab),
            ClickOnPage(kDecoNew),
            Choose(1135, 21),
            [](HWND dlg) {
                EXPECT_EQ(qx::ui::Items(GetDlgItem(dlg, 1139)),
                          (std::vector<std::u16string>{u"16*16", u"24*24", u"22*22", u"32*32", u"40*40"}));
                // Item 3 of the kanji font's cells is 32*32.
                qx::ui::ChooseComboItem(GetDlgItem(dlg, 1139), 3);
            },
            Replace(1157, u"3"),
            Replace(1159, u"3"),
            [](HWND dlg) {  // 3 x 3: smoothing and bold
                EXPECT_TRUE(Enabled(dlg, 1015) && Enabled(dlg, 1017));
                qx::ui::ReplaceText(GetDlgItem(dlg, 1157), u"6");
            },
            [](HWND dlg) {  // 6 x 3: smoothing only
                EXPECT_TRUE(Enabled(dlg, 1015));
                EXPECT_FALSE(Enabled(dlg, 1017));
                qx::ui::ReplaceText(GetDlgItem(dlg, 1157), u"2");
                qx::ui::ReplaceText(GetDlgItem(dlg, 1159), u"2");
            },
            [&c](HWND dlg) {  // 2 x 2: bold only, 64 x 64 dots
                EXPECT_FALSE(Enabled(dlg, 1015));
                EXPECT_TRUE(Enabled(dlg, 1017));
                // The size is the 32-dot cell times expansion 2.
                EXPECT_EQ(Text(dlg, 1107), u"64");
                qx::ui::ClickItem(dlg, c.unitButton);
                EXPECT_EQ(Text(dlg, 1107), c.text);
                EXPECT_EQ(Text(dlg, 1109), c.text);
                qx::ui::ReplaceText(GetDlgItem(dlg, 1144), u"K");
            },
            Click(IDOK),
            Click(IDOK),
        });
        EXPECT_EQ(r, CPSUI_OK);
        std::vector<CREATEFONT> stored = Stored();
        ASSERT_EQ(stored.size(), 1u);
        // Size stays 512 for every unit. Only SizeX and SizeY follow the unit, and the expansion
        // is stored as 2.
        CREATEFONT want = NewDeco(u"K", u"漢字(横書)", 512, c.size, c.size, 2, c.unit);
        EXPECT_TRUE(drvuitest::SameRecord(stored[0], want))
            << c.unit;
    }
}

TEST_F(FontSheetTest, SizeShownInMillimetresThenInches) {
    // Inches are converted from the rounded millimetre value 53, not from the 64 dots.
    Run({
        ShowTab(kCreateFontTab),
        ClickOnPage(kDecoNew),
        Choose(1135, 21),
        Choose(1139, 3),
        Replace(1157, u"2"),
        Replace(1159, u"2"),
        Click(1141),
        [](HWND dlg) {
            EXPECT_EQ(Text(dlg, 1107), u"5.3");  // (64 x 254 + 152) / 305 = 53
            qx::ui::ClickItem(dlg, 1142);
            EXPECT_EQ(Text(dlg, 1107), u"0.209");  // (53 x 1000 + 127) / 254 = 209
            qx::ui::ClickItem(dlg, IDCANCEL);
        },
        Click(IDCANCEL),
    });
}

// Choosing X22 resets the unit and the effects, but the typed name and the numbering values (1147
// and 12 in 1149) stay.
TEST_F(FontSheetTest, ChoosingAnotherResidentFontResetsEffectsAndKeepsNameAndNumbering) {
    Run({
        ShowTab(kCreateFontTab),
        ClickOnPage(kDecoNew),
        Replace(1144, u"Keep"),
        Click(1147),
        Replace(1149, u"12"),
        Click(1143),
        Choose(1135, 1),  // X21: 17 x 17, both pitches
        Click(1137),
        Click(1141),
        Click(1013),
        Choose(1135, 2),  // X22
        [](HWND dlg) {
            EXPECT_EQ(Text(dlg, 1144), u"Keep");
            EXPECT_TRUE(Checked(dlg, 1143));
            EXPECT_TRUE(Checked(dlg, 1136));
            EXPECT_TRUE(Checked(dlg, 1014));
            EXPECT_TRUE(Checked(dlg, 1002));
            EXPECT_TRUE(Checked(dlg, 1147));
            EXPECT_EQ(Text(dlg, 1149), u"12");
            // The size is shown again in dots, because the unit went back to 1143.
            EXPECT_EQ(Text(dlg, 1107), u"24");
            // Numbering is on, so decoration may now be turned off; with it
            // off, numbering may not.
            EXPECT_TRUE(Enabled(dlg, 1003));
            // Turning decoration off disables both 1148 and the cell list 1139.
            qx::ui::ClickItem(dlg, 1003);
            EXPECT_FALSE(Enabled(dlg, 1148));
            EXPECT_FALSE(Enabled(dlg, 1139));
            qx::ui::ClickItem(dlg, IDCANCEL);
        },
        Click(IDCANCEL),
    });
}

TEST_F(FontSheetTest, PreviewDrawsProportionalCharactersCloserTogether) {
    struct Draw {
        long long xi, xj, y;
    };
    std::vector<Draw> draws;
    RECT client{};
    // Records the last two ExtTextOutW positions drawn in the preview 1180 and the preview's
    // client rectangle. The draw log is then cleared, so the next call sees only new drawing.
    auto lastDraw = [&](HWND dlg) {
        HWND preview = GetDlgItem(dlg, 1180);
        GetClientRect(preview, &client);
        std::vector<long long> xs, ys;
        for (const qx::ui::GdiCall& call : qx::ui::DrawLog(preview)) {
            if (call.name != "ExtTextOutW") continue;
            xs.push_back(call.args[0]);
            ys.push_back(call.args[1]);
        }
        // At least two text draws are needed, one for each character.
        ASSERT_GE(xs.size(), 2u);
        draws.push_back({xs[xs.size() - 2], xs.back(), ys.back()});
        qx::ui::ClearDrawLog(preview);
    };
    Run({
        ShowTab(kCreateFontTab),
        ClickOnPage(kDecoNew),
        Choose(1135, 1),  // X21, 17 x 17 dots
        Replace(1157, u"2"),
        Replace(1159, u"2"),
        lastDraw,
        Click(1137),
        lastDraw,
        Click(IDCANCEL),
        Click(IDCANCEL),
    });
    ASSERT_EQ(draws.size(), 2u);
    // 34 x 34 dots: a font of height 34 averages 17, so the preview font is
    // 17 wide and "ij" 34; the proportional face draws "i" and "j" 8 wide.
    long long x = std::max<long long>(client.right, 34) / 2;
    long long y = 34 < client.bottom ? (client.bottom - 34) / 2 : 0;
    EXPECT_EQ(draws[0].xi, x - 17);
    EXPECT_EQ(draws[0].xj, x);
    // 17/2 is 8 in integer division, so i is drawn at x-13 and j at x-4. They are 9 apart, against
    // 17 apart for the fixed face.
    EXPECT_EQ(draws[1].xi, x + 17 / 2 - 8 / 2 - 17);
    EXPECT_EQ(draws[1].xj, x + 8 / 2 - 17 / 2);
    EXPECT_EQ(draws[0].y, y);
    EXPECT_EQ(draws[1].y, y);
}

// The stored SizeX and SizeY of 0 are recomputed from X21's 17 dots: 17×2 = 34 and 17×3 = 51.
TEST_F(FontSheetTest, ChangeKeepsItsNameAndRecomputesTheSize) {
    CREATEFONT mine = NewDeco(u"Mine", u"X21", 2, 0, 0, 2, UNIT_DOT);
    DECOFONT& d = mine.Deco;
    d.ExpandY = 3;
    d.Pitch = 2;
    d.ColorRevolution = 1;
    d.Range = 1;
    d.Mode = 1;
    d.PrintNum = 5;
    d.Incriment = -2;
    d.ActivateData = 4;
    d.NegativeData = 1;
    // A barcode record is stored after it, so the test also checks that the change leaves other
    // records in place.
    Store({mine, BarFont(u"Other")});
    LONG r = Run({
        ShowTab(kCreateFontTab),
        ClickOnPage(kDecoChange),
        [](HWND dlg) {
            EXPECT_EQ(qx::ui::Text(dlg), u"装飾フォントの変更");
            EXPECT_EQ(Text(dlg, 1107), u"34");
            EXPECT_EQ(Text(dlg, 1109), u"51");
            EXPECT_TRUE(Checked(dlg, 1137));
            EXPECT_EQ(Text(dlg, 1151), u"-2");
            qx::ui::ClickItem(dlg, IDOK);
        },
        Click(IDOK),
    });
    EXPECT_EQ(r, CPSUI_OK);
    // The expected record takes the recomputed sizes. Every other field must come back as it was
    // stored.
    d.SizeX = 34;
    d.SizeY = 51;
    std::vector<CREATEFONT> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(drvuitest::SameRecord(stored[0], mine));
    EXPECT_EQ(Name(stored[1].Bar.BarFontName), u"Other");
}

// A font stored before the rule of stored texts with a name code page 932
// gives back as another keeps its record; its change dialog's OK refuses the
// name until it is renamed.
TEST_F(FontSheetTest, AStoredNameTheRuleRefusesIsRefusedByTheChangeDialogUntilRenamed) {
    // The record is stored directly, so the name rule has not been applied to it.
    Store({DecoFont(u"W\u301CX")});
    LONG r = Run({
        ShowTab(kCreateFontTab),
        ClickOnPage(kDecoChange),
        [](HWND dlg) {
            qx::ui::ClearMessageBoxLog();
            qx::ui::ClickItem(dlg, IDOK);
            const std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, u"不正な文字が使用されています。");
            // U+FF5E survives code page 932 unchanged, so this name is accepted and replaces the
            // stored one.
            qx::ui::ReplaceText(GetDlgItem(dlg, 1144), u"W\uFF5EX");
            qx::ui::ClickItem(dlg, IDOK);
        },
        Click(IDOK),
    });
    EXPECT_EQ(r, CPSUI_OK);
    const std::vector<CREATEFONT> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Name(stored[0].FontName), u"W\uFF5EX");
}

// The delete button asks first. Cancel keeps the font, and OK removes only the decorated font
// selected.
TEST_F(FontSheetTest, DeleteAsksWithTheFontsNameAndCancelKeepsIt) {
    Store({DecoFont(u"Mine"), DecoFont(u"Next"), BarFont(u"Other")});
    LONG r = Run({
        ShowTab(kCreateFontTab),
        OnPage([](HWND page) {
            // The queued answer is given to the next message box.
            qx::ui::PushMessageBoxAnswer(IDCANCEL);
            qx::ui::ClickItem(page, kDecoDelete);
            EXPECT_EQ(qx::ui::Items(GetDlgItem(page, 1131)), (std::vector<std::u16string>{u"Mine", u"Next"}));
            qx::ui::PushMessageBoxAnswer(IDOK);
            qx::ui::ClickItem(page, kDecoDelete);
            EXPECT_EQ(qx::ui::Items(GetDlgItem(page, 1131)), std::vector<std::u16string>{u"Next"});
        }),
        Click(IDOK),
    });
    EXPECT_EQ(r, CPSUI_OK);
    std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Mine を削除します。\nよろしいですか？");
    EXPECT_EQ(boxes[0].caption, u"クリエイトフォント");
    EXPECT_EQ(boxes[0].type, MB_OKCANCEL | MB_ICONEXCLAMATION);
    std::vector<CREATEFONT> stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(Name(stored[0].FontName), u"Next");
    // The barcode font is stored after the remaining decorated font.
    EXPECT_EQ(Name(stored[1].FontName), u"Other");
}

TEST_F(FontSheetTest, ReferenceCopiesOnlyARecordThatIsThere) {
    // The reference box checked, then its list emptied: a new font from the
    // first resident font, as without the box.
    Store({NewDeco(u"Gone", u"X21", 2, 34, 34, 2, UNIT_DOT)});
    Run({
        ShowTab(kCreateFontTab),
        OnPage([](HWND page) {
            // Checking 1179 and then deleting the only font leaves the box checked with an empty
            // list.
            qx::ui::ClickItem(page, 1179);
            qx::ui::ClickItem(page, kDecoDelete);
            EXPECT_TRUE(Checked(page, 1179));
            qx::ui::ClickItem(page, kDecoNew);
        }),
        [](HWND dlg) {
            EXPECT_EQ(Text(dlg, 1135), u"X20");
            EXPECT_EQ(Text(dlg, 1107), u"5");
            qx::ui::ClickItem(dlg, IDCANCEL);
        },
        Click(IDCANCEL),
    });
    // With an entry: a copy of it with an empty name, which OK refuses; a
    // resident font without a row shows the first one.
    CREATEFONT mine = NewDeco(u"Mine", u"X21", 2, 34, 34, 2, UNIT_DOT);
    // Lost names a resident font with no row, so its change dialog shows the first one (X20) and
    // keeps the name.
    CREATEFONT lost = NewDeco(u"Lost", u"Nope", 1, 5, 9, 1, UNIT_DOT);
    Store({mine, lost});
    Run({
        ShowTab(kCreateFontTab),
        OnPage([](HWND page) {
            // With 1179 checked, New copies the first record, Mine. The copy keeps its resident
            // font and expansion but has an empty name.
            qx::ui::ClickItem(page, 1179);
            qx::ui::ClickItem(page, kDecoNew);
        }),
        [](HWND dlg) {
            EXPECT_EQ(qx::ui::Text(dlg), u"装飾フォントの登録");
            EXPECT_EQ(Text(dlg, 1144), u"");
            EXPECT_EQ(Text(dlg, 1135), u"X21");
            EXPECT_EQ(Text(dlg, 1157), u"2");
            qx::ui::ClearMessageBoxLog();
            qx::ui::ClickItem(dlg, IDOK);
            ASSERT_EQ(qx::ui::MessageBoxLog().size(), 1u);
            EXPECT_EQ(qx::ui::MessageBoxLog()[0].text, u"登録フォント名を入力して下さい。");
            qx::ui::ClickItem(dlg, IDCANCEL);
        },
        OnPage([](HWND page) { qx::ui::ClickListItem(GetDlgItem(page, 1131), 1); }),
        ClickOnPage(kDecoChange),
        [](HWND dlg) {
            EXPECT_EQ(Text(dlg, 1135), u"X20");
            EXPECT_EQ(Text(dlg, 1144), u"Lost");
            qx::ui::ClickItem(dlg, IDCANCEL);
        },
        Click(IDCANCEL),
    });
}

TEST_F(FontSheetTest, NameRules) {
    Store({DecoFont(u"Deco1"), BarFont(u"Bar1")});
    // A name in the fonts section is reserved without its " (TrueType)" suffix, as the Label Sans
    // case shows.
    ASSERT_TRUE(WriteProfileStringW(u"fonts", u"Label Sans (TrueType)", u"labelsans.ttf"));
    // A count and a FONT1_DATA block whose name starts at offset 4, so DLFont is treated as a
    // taken name.
    DLFONTCOUNT count{0, 1, 0};
    SetData(u"FONT_NUM", &count, sizeof count);
    BYTE data[100];
    // The block is filled with 'X', so the copied name ends only at its own zero.
    std::memset(data, 'X', sizeof data);
    std::memcpy(data + 4, "DLFont\0junk", 11);  // the name ends at its first zero
    SetData(u"FONT1_DATA", data, sizeof data);

    const std::u16string empty = u"登録フォント名を入力して下さい。";
    const std::u16string reserved = u"このフォント名は、使用できません\n。別のフォント名を入力して下さい。";
    const std::u16string taken = u"既に同一のフォント名が登録されています。\n別のフォント名に変更して下さい。";
    struct Case {
        std::u16string name;
        std::u16string message;  // empty: accepted
    };
    // Spaces, ASCII or ideographic, count as empty. Fifteen あ are accepted and sixteen are too
    // many.
    const std::vector<Case> cases = {
        {u"", empty},
        {u" 　", empty},
        {u"ZEPA X20", reserved},
        {u"ZEPA OCR-B", reserved},
        {u"QX Gothic", reserved},
        {u"Label Sans", reserved},
        {u"Deco1", taken},
        {u"Bar1", taken},
        {u"DLFont", taken},
        {u"Ā", u"不正な文字が使用されています。"},
        {u"W\u301CX", u"不正な文字が使用されています。"},  // comes back from code page 932 as U+FF5E
        {std::u16string(16, u'あ'), u"文字数が多すぎます。"},
        {std::u16string(15, u'あ'), u""},
    };
    // Each case opens a new dialog. A refused name is cancelled, and the accepted one is closed by
    // the dialog's OK.
    std::vector<Step> steps{ShowTab(kCreateFontTab)};
    for (const Case& c : cases) {
        steps.push_back(ClickOnPage(kDecoNew));
        steps.push_back(Replace(1144, c.name));
        steps.push_back([c](HWND dlg) {
            qx::ui::ClearMessageBoxLog();
            qx::ui::ClickItem(dlg, IDOK);
            std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
            if (c.message.empty()) {
                EXPECT_TRUE(boxes.empty());
                return;
            }
            ASSERT_EQ(boxes.size(), 1u) << qx::core::ToUtf8(c.name);
            EXPECT_EQ(boxes[0].text, c.message) << qx::core::ToUtf8(c.name);
            EXPECT_EQ(boxes[0].caption, u"装飾フォントの登録");
            EXPECT_EQ(boxes[0].Icon(), MB_ICONEXCLAMATION);
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 1144));
            qx::ui::ClickItem(dlg, IDCANCEL);
        });
    }
    steps.push_back(Click(IDOK));
    EXPECT_EQ(Run(steps), CPSUI_OK);
    std::vector<CREATEFONT> stored = Stored();
    // The three records are Deco1, the accepted name and Bar1, so the new decorated font goes
    // before the barcode font.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(Name(stored[1].FontName), std::u16string(15, u'あ'));
}

// With 69 fonts stored, adding the 70th disables both new buttons, and deleting one enables them
// again.
TEST_F(FontSheetTest, NewButtonsFollowTheLimitOfSeventyFonts) {
    std::vector<CREATEFONT> fonts;
    for (int i = 0; i < 69; ++i) fonts.push_back(DecoFont(u"F" + qx::core::FromUtf8(std::to_string(i))));
    Store(fonts);
    auto newButtons = [](bool on) {
        return OnPage([on](HWND page) {
            EXPECT_EQ(Enabled(page, kDecoNew), on);
            EXPECT_EQ(Enabled(page, kBarNew), on);
        });
    };
    Run({
        ShowTab(kCreateFontTab),
        newButtons(true),
        ClickOnPage(kDecoNew),
        Replace(1144, u"N70"),
        Click(IDOK),
        newButtons(false),
        ClickOnPage(kDecoDelete),
        newButtons(true),
        Click(IDCANCEL),
    });
}

// In document properties (DM_PROMPT | DM_COPY), the list is shown while six buttons are disabled
// and only 1178 and 1179 stay enabled.
TEST_F(FontSheetTest, DocumentPropertiesShowTheListsButOnlyTheReferenceBoxesWork) {
    Store({DecoFont(u"Mine"), BarFont(u"Other")});
    EXPECT_EQ(Run({ShowTab(kCreateFontTab), OnPage([](HWND page) {
                       EXPECT_EQ(qx::ui::Items(GetDlgItem(page, 1131)), std::vector<std::u16string>{u"Mine"});
                       for (int id : {1133, 1047, 1048, 1049, 1050, 1051}) EXPECT_FALSE(Enabled(page, id)) << id;
                       EXPECT_TRUE(Enabled(page, 1178) && Enabled(page, 1179));
                       qx::ui::ClickItem(page, kDecoNew);  // disabled: nothing opens
                   }),
                   Click(IDCANCEL)},
                  DM_PROMPT | DM_COPY),
              CPSUI_CANCEL);
}

// 70 decorated and 5 barcode fonts are trimmed to 65 and 5: decorated 0 to 64, then every barcode
// font.
TEST_F(FontSheetTest, EveryPageWritesTheTrimmedLists) {
    // Stored by something else: 70 decorated and 5 barcode fonts. The lists
    // keep every barcode font and the decorated fonts that fit beside them.
    std::vector<CREATEFONT> fonts;
    for (int i = 0; i < 70; ++i) fonts.push_back(DecoFont(u"D" + qx::core::FromUtf8(std::to_string(i))));
    for (int i = 0; i < 5; ++i) fonts.push_back(BarFont(u"B" + qx::core::FromUtf8(std::to_string(i))));
    Store(fonts);
    // Tab 1 is the paper page, and its OK alone still writes the trimmed lists.
    EXPECT_EQ(Run({ShowTab(1), Click(IDOK)}), CPSUI_OK);  // the paper page's apply
    std::vector<CREATEFONT> stored = Stored();
    ASSERT_EQ(stored.size(), 70u);
    EXPECT_TRUE(drvuitest::SameRecord(stored[64], fonts[64]));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(drvuitest::SameRecord(stored[65 + i], fonts[70 + i])) << i;
}

// The stored count names three records, but only two exist. Only those two load, and they are
// written back.
TEST_F(FontSheetTest, ACountNamingAbsentRecordsLoadsOnlyThoseStored) {
    Store({DecoFont(u"A"), BarFont(u"B")});
    CREATEFONTCOUNT number{3, DRIVER_VERSION, 0};
    SetData(u"CreateFont Number", &number, sizeof number);
    EXPECT_EQ(Run({ShowTab(kCreateFontTab), OnPage([](HWND page) {
                       EXPECT_EQ(qx::ui::Items(GetDlgItem(page, 1131)), std::vector<std::u16string>{u"A"});
                   }),
                   Click(IDOK)}),
              CPSUI_OK);
    EXPECT_EQ(Stored().size(), 2u);
}

TEST_F(FontSheetTest, WritingStoresTheCountOnlyAfterTheData) {
    CREATEFONT deco[MAX_CREATE_FONTS], bar[5];
    for (CREATEFONT& f : deco) f = DecoFont(u"D");
    for (CREATEFONT& f : bar) f = BarFont(u"B");
    std::u16string name = PrinterName();
    // The same trim as loading: 70 + 5 becomes 65 + 5.
    ASSERT_TRUE(WriteCreateFontData(printer, name.c_str(), MAX_CREATE_FONTS, 5, deco, bar));
    std::vector<CREATEFONT> stored = Stored();
    ASSERT_EQ(stored.size(), 70u);
    EXPECT_EQ(stored[65].FontKind, CREATEFONT_KIND_BARCODE);

    // The data write fails with ERROR_ACCESS_DENIED, so WriteCreateFontData answers false.
    qx::spooler::FailPrinterDataWrite(name, u"CreateFont Data", ERROR_ACCESS_DENIED);
    EXPECT_FALSE(WriteCreateFontData(printer, name.c_str(), 1, 0, deco, bar));
    EXPECT_EQ(Stored().size(), 70u);  // the count still names what is stored
}

}  // namespace
