// The barcode-font dialog with the barcode library faked, and the TrueType
// page with its detail dialog: the records they store, the library calls
// they make, and the messages of a missing library or function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/barlib/barlib.h"
#include "platform/core/module.h"
#include "tests/driver/ui/support/font_fixture.h"

namespace {

using drvuitest::BarFont;
using drvuitest::FontSheetTest;
using drvuitest::kCreateFontTab;
using drvuitest::kTrueTypeTab;
using nlohmann::json;

// The page buttons this file clicks through ClickOnPage: kBarNew opens the barcode dialog for a
// new font, and kBarChange opens it for the stored font. MakeNew also uses the number 1049, but as
// a control inside the dialog, where it takes the font name.
constexpr int kBarNew = 1049, kBarChange = 1050;
// Ten controls that a new barcode font shows disabled. FileFontsAndNumberingLimits checks the same
// ten plus 1029 and 1030 for its stored file font, and edits three of them (1103, 1105, 1113) to
// reach the range messages.
constexpr int kNumberingControls[] = {1031, 1032, 1103, 1163, 1105, 1164, 1111, 1112, 1113, 1114};

// IsWindowEnabled answers a BOOL, so it is compared with FALSE rather than with TRUE. Checked is
// true only for BST_CHECKED, so an indeterminate box counts as unchecked.
bool Enabled(HWND w, int id) { return IsWindowEnabled(GetDlgItem(w, id)) != FALSE; }
bool Checked(HWND w, int id) { return IsDlgButtonChecked(w, id) == BST_CHECKED; }

// The parameter block the fake library's Init writes for a kind.
void SetDefaultParam(BYTE* param, SHORT kind) {
    // The whole block is zeroed first, so every byte that the listed words leave alone is zero in
    // the expected record.
    std::memset(param, 0, BARCODEPARAM_BYTES);
    // Each pair is a byte offset and the SHORT stored there. Offset 0 takes the kind, for example
    // 100 for the first kind, and offset 14 takes 100, which
    // AnAcceptedParameterDialogSetsKindAndParameters overwrites.
    const SHORT words[][2] = {{0, kind}, {10, 2}, {12, 3}, {14, 100}};
    // memcpy writes sizeof(SHORT) bytes in host order and needs no alignment inside the byte
    // array.
    for (const auto& w : words) std::memcpy(param + w[0], &w[1], sizeof w[1]);
}

// Builds the record a new barcode font of `kind` is expected to store: BarFont's record with its
// parameter block filled as the fake's Init would fill it.
CREATEFONT NewBar(std::u16string_view name, SHORT kind) {
    CREATEFONT f = BarFont(name, kind);
    SetDefaultParam(f.Bar.BarcodeParam, kind);
    return f;
}

// Adds two things to the font sheet fixture: checks that the fake barcode library is loaded and
// freed in balance, and readers of the fake's call log.
class BarFontTest : public FontSheetTest {
protected:
    // The two checks run before the fake is uninstalled and before the base teardown, while the
    // module counters still describe this test.
    void TearDown() override {
        // The library is loaded only around each use.
        EXPECT_EQ(qx::core::ModuleRefCount(u"QXBAR.DLL"), 0u);
        EXPECT_EQ(qx::core::ModuleLoadCount(u"QXBAR.DLL"), qx::core::ModuleFreeCount(u"QXBAR.DLL"));
        qx::fakes::barlib::Uninstall();
        FontSheetTest::TearDown();
    }
    // Gives the "fn" of each log entry, in call order. at() throws if an entry has no "fn".
    static std::vector<std::string> Calls() {
        std::vector<std::string> names;
        for (const json& entry : qx::fakes::barlib::Log()) names.push_back(entry.at("fn").get<std::string>());
        return names;
    }
    // Counts only exact name matches, so "InitUPCA" is never counted under another kind's name.
    static size_t CountOf(const std::string& fn) {
        std::vector<std::string> calls = Calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), fn));
    }
    // A new barcode font named `name`, with `steps` inside the dialog before
    // OK, then the sheet's OK; answers the stored record.
    CREATEFONT MakeNew(std::vector<Step> steps, std::u16string name = u"BC1") {
        // The dialog is opened from the create-font tab. The caller's steps run next, and the name
        // is typed after them.
        std::vector<Step> all{ShowTab(kCreateFontTab), ClickOnPage(kBarNew)};
        all.insert(all.end(), steps.begin(), steps.end());
        all.push_back(Replace(1049, name));
        // The first IDOK closes the barcode dialog and the second applies the sheet.
        all.push_back(Click(IDOK));
        all.push_back(Click(IDOK));
        EXPECT_EQ(Run(all), CPSUI_OK);
        std::vector<CREATEFONT> stored = Stored();
        // Exactly one record is expected. If none was stored, a zeroed record is returned, so the
        // caller's SameRecord fails instead of reading an empty vector.
        EXPECT_EQ(stored.size(), 1u);
        CREATEFONT none;
        std::memset(&none, 0, sizeof none);
        return stored.empty() ? none : stored.back();
    }
};

// Opening the dialog fills the kind list from the fake and initialises only the first kind.
TEST_F(BarFontTest, NewBarcodeFontStartsWithTheFirstKindsDefaults) {
    // Only UPCA is given a display name. The other kinds show what the fake answers by default,
    // such as QR1 at index 16.
    qx::fakes::barlib::Install({{"names", {{"UPCA", "UPC-A"}}}});
    CREATEFONT stored = MakeNew({[](HWND dlg) {
        EXPECT_EQ(qx::ui::Text(dlg), u"バーコードフォントの登録");
        std::vector<std::u16string> kinds = qx::ui::Items(GetDlgItem(dlg, 1165));
        ASSERT_EQ(kinds.size(), 23u);
        EXPECT_EQ(kinds[0], u"UPC-A");
        EXPECT_EQ(kinds[16], u"QR1");
        EXPECT_EQ(kinds[22], u"MPDF417");
        EXPECT_EQ(SendDlgItemMessageW(dlg, 1165, CB_GETCURSEL, 0, 0), 0);
        EXPECT_TRUE(Checked(dlg, 1007));
        EXPECT_TRUE(Checked(dlg, 1030));
        for (int id : kNumberingControls) EXPECT_FALSE(Enabled(dlg, id)) << id;
    }});
    // Accepting without touching the kind stores the first kind, 100, with its default block.
    EXPECT_TRUE(drvuitest::SameRecord(stored, NewBar(u"BC1", 100)));
    std::vector<json> log = qx::fakes::barlib::Log();
    // There are 24 calls: one Init for the first kind and one GetBarName for each of the 23 kinds,
    // with Init coming first.
    ASSERT_EQ(log.size(), 24u);
    EXPECT_EQ(log[0], json({{"fn", "InitUPCA"}, {"res", {305, 305, 0, 0}}}));
    EXPECT_EQ(log[1], json({{"fn", "GetBarNameUPCA"}}));
    EXPECT_EQ(log[23], json({{"fn", "GetBarNameMPDF417"}}));
}

// Moving between kinds with the list alone ends with the last kind chosen (QR2, stored as 1500)
// and that kind's defaults.
TEST_F(BarFontTest, AKindChangedWithoutItsParameterDialogStartsFromItsDefaults) {
    qx::fakes::barlib::Install(json::object());
    CREATEFONT stored = MakeNew({
        Choose(1165, 16),  // QR1, two-dimensional
        [](HWND dlg) {
            // With QR1 chosen, 1029 and 1030 are both disabled. Choosing CODE39 enables them
            // again.
            EXPECT_FALSE(Enabled(dlg, 1029) || Enabled(dlg, 1030));
            qx::ui::ChooseComboItem(GetDlgItem(dlg, 1165), 4);  // CODE39
            EXPECT_TRUE(Enabled(dlg, 1029) && Enabled(dlg, 1030));
            qx::ui::ChooseComboItem(GetDlgItem(dlg, 1165), 17);  // QR2
        },
    });
    EXPECT_TRUE(drvuitest::SameRecord(stored, NewBar(u"BC1", 1500)));
    // QR2 is chosen once, and its Init runs once.
    EXPECT_EQ(CountOf("InitQR2"), 1u);
}

// The fake's dialog answers 1 and changes the word at offset 14. An answer of 1 is taken as
// accepted, so the kind and the block both change.
TEST_F(BarFontTest, AnAcceptedParameterDialogSetsKindAndParameters) {
    qx::fakes::barlib::Install({{"dialogs", {{{"answer", 1}, {"set", {{"14", "9600"}}}}}}});
    // Index 3 is JAN13. Clicking 1059 opens that kind's parameter dialog, which is the last call
    // in the log.
    CREATEFONT stored = MakeNew({Choose(1165, 3), Click(1059)});  // JAN13
    CREATEFONT want = NewBar(u"BC1", 400);
    // Bytes 14 and 15 are the dialog's word, replacing the default written by SetDefaultParam.
    want.Bar.BarcodeParam[14] = 0x96;
    want.Bar.BarcodeParam[15] = 0x00;
    EXPECT_TRUE(drvuitest::SameRecord(stored, want));
    std::vector<json> log = qx::fakes::barlib::Log();
    EXPECT_EQ(log.back(), json({{"fn", "ShowDlgJAN13"}, {"res", {305, 305, 0, 0}}, {"answer", 1}}));
    EXPECT_EQ(CountOf("InitJAN13"), 1u);  // once for the dialog's working block
}

// The same fake dialog answers 2 here, and the stored font keeps every field.
TEST_F(BarFontTest, ACancelledParameterDialogChangesNothing) {
    qx::fakes::barlib::Install({{"dialogs", {{{"answer", 2}, {"set", {{"14", "9600"}}}}}}});
    // Byte 14, Range and PrintNum are set away from the defaults, so any reset to defaults would
    // show in the comparison.
    CREATEFONT old = NewBar(u"Old", 100);
    old.Bar.BarcodeParam[14] = 7;
    old.Bar.Range = 1;
    old.Bar.PrintNum = 3;
    Store({old});
    EXPECT_EQ(Run({ShowTab(kCreateFontTab), ClickOnPage(kBarChange),
                   [](HWND dlg) {
                       EXPECT_EQ(qx::ui::Text(dlg), u"バーコードフォントの変更");
                       // The change dialog opens the parameter dialog for the font's own kind,
                       // UPCA, and that dialog answers 2.
                       qx::ui::ClickItem(dlg, 1059);
                   },
                   Click(IDOK), Click(IDOK)}),
              CPSUI_OK);
    std::vector<CREATEFONT> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(drvuitest::SameRecord(stored[0], old));
    EXPECT_EQ(CountOf("InitUPCA"), 0u);  // the same kind starts from the font's own block
}

// When the fake lacks ShowDlgUPCE, clicking 1059 shows a single MB_OK box, and the dialog stays
// open for more steps.
TEST_F(BarFontTest, AMissingParameterDialogAcceptsNothing) {
    qx::fakes::barlib::Install({{"missing", {"ShowDlgUPCE"}}});
    CREATEFONT stored = MakeNew({
        Choose(1165, 1),  // UPCE
        Click(1059),
        [](HWND dlg) {
            std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, u"GetProcAddress Error!!");
            EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
            // Going back to index 0 (UPCA) before the name and OK are entered.
            qx::ui::ChooseComboItem(GetDlgItem(dlg, 1165), 0);
        },
    });
    // Init answered 1, yet nothing was accepted: the font keeps kind 100 and
    // its block, so going back to the first kind needs no new defaults.
    EXPECT_TRUE(drvuitest::SameRecord(stored, NewBar(u"BC1", 100)));
    // UPCE is initialised once, when it is chosen. UPCA's single Init is the one made when the
    // dialog opened.
    EXPECT_EQ(CountOf("InitUPCE"), 1u);
    EXPECT_EQ(CountOf("InitUPCA"), 1u);
}

// A stored font with FontCategory 16392 and Range 1 opens its change dialog with the numbering
// controls and 1029 and 1030 all disabled. The new dialog then checks the numbering range
// messages.
TEST_F(BarFontTest, FileFontsAndNumberingLimits) {
    qx::fakes::barlib::Install(json::object());
    CREATEFONT file = NewBar(u"File", 100);
    file.Bar.FontCategory = 16392;
    file.Bar.Range = 1;
    Store({file});
    EXPECT_EQ(Run({ShowTab(kCreateFontTab), ClickOnPage(kBarChange),
                   [](HWND dlg) {
                       for (int id : {1029, 1030, 1031, 1032, 1103, 1163, 1105, 1164, 1111, 1112, 1113, 1114})
                           EXPECT_FALSE(Enabled(dlg, id)) << id;
                       qx::ui::ClickItem(dlg, IDCANCEL);
                   },
                   ClickOnPage(kBarNew),
                   [](HWND dlg) {
                       // Clicking 1029 and typing a name leave the numbering value edits as the
                       // only reason for OK to refuse.
                       qx::ui::ClickItem(dlg, 1029);
                       qx::ui::ReplaceText(GetDlgItem(dlg, 1049), u"N");
                       struct Case {
                           int edit;
                           const char16_t* value;
                           const char16_t* message;
                       };
                       // Each case is just outside its range. Edit 1103 refuses 0 and 10000 (range
                       // 1 to 9999), 1105 refuses -10000 (lowest -9999), and 1113 refuses 100
                       // (highest 99).
                       for (const Case& c : {Case{1103, u"0", u"連番設定\n同一発行枚数は 1 枚以上にして下さい。"},
                                             Case{1103, u"10000", u"連番設定\n同一発行枚数は 9999 枚以下にして下さい。"},
                                             Case{1105, u"-10000", u"連番設定\n増減値は -9999 以上にして下さい。"},
                                             Case{1113, u"100", u"連番設定\n下位無効桁数は 99 枚以下にして下さい。"}}) {
                           // The log is cleared on each pass, so the one box counted belongs to
                           // this case.
                           qx::ui::ClearMessageBoxLog();
                           SetDlgItemTextW(dlg, c.edit, c.value);
                           qx::ui::ClickItem(dlg, IDOK);
                           std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
                           ASSERT_EQ(boxes.size(), 1u);
                           EXPECT_EQ(boxes[0].text, c.message);
                           EXPECT_EQ(boxes[0].caption, u"バーコードフォントの登録");
                           EXPECT_EQ(boxes[0].Icon(), MB_ICONEXCLAMATION);
                           // A refused value puts focus back on the edit that holds it.
                           EXPECT_EQ(GetFocus(), GetDlgItem(dlg, c.edit));
                           // The value 1 is inside every range checked here, so each later case
                           // fails only on its own edit.
                           SetDlgItemTextW(dlg, c.edit, u"1");
                       }
                       // Both dialogs are cancelled, so Run answers CPSUI_CANCEL and nothing is
                       // written.
                       qx::ui::ClickItem(dlg, IDCANCEL);
                   },
                   Click(IDCANCEL)}),
              CPSUI_CANCEL);
}

// With the library absent, the kind list stays empty, two MB_OK boxes come up as the dialog opens,
// and the font can still be stored.
TEST_F(BarFontTest, WithoutTheLibraryTheDialogsSayWhatFailedAndGoOn) {
    qx::fakes::barlib::Install({{"present", false}});
    CREATEFONT stored = MakeNew({[](HWND dlg) {
        EXPECT_TRUE(qx::ui::Items(GetDlgItem(dlg, 1165)).empty());
        std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, u"LoadLibrary Error!!");
        EXPECT_EQ(boxes[0].caption, u"BARDLL default");
        EXPECT_EQ(boxes[1].caption, u"BARDLL");
        EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK));
        // With no kind chosen, clicking 1059 opens nothing and adds no box.
        qx::ui::ClickItem(dlg, 1059);  // no kind: nothing happens
        EXPECT_EQ(qx::ui::MessageBoxLog().size(), 2u);
    }});
    // No Init ran, so the stored block is BarFont's own and not the filled block NewBar would
    // build.
    CREATEFONT want = BarFont(u"BC1", 100);
    EXPECT_TRUE(drvuitest::SameRecord(stored, want));

    // Clears the boxes from the first run, so the TrueType run's count starts at zero.
    qx::ui::ClearMessageBoxLog();
    // Selecting row 0 and clicking 1199 opens the TrueType detail dialog, which also reports the
    // missing library once. This run's result is not checked.
    Run({ShowTab(kTrueTypeTab), OnPage([](HWND page) { qx::ui::ClickListItem(GetDlgItem(page, 1198), 0); }),
         ClickOnPage(1199),
         [](HWND dlg) {
             std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
             ASSERT_EQ(boxes.size(), 1u);
             EXPECT_EQ(boxes[0].caption, u"BARDLL");
             qx::ui::ClickItem(dlg, IDCANCEL);
         },
         Click(IDCANCEL)});
}

// Gives a table of AGFA_FONT_COUNT records, zeroed and then filled by SetAgfaFontDefaults, as a
// fresh TrueType table would hold.
std::vector<CREATEFONT> DefaultTrueTypeTable() {
    std::vector<CREATEFONT> table(AGFA_FONT_COUNT);
    std::memset(table.data(), 0, AGFA_TABLE_BYTES);
    SetAgfaFontDefaults(table.data());
    return table;
}

// Copies the stored bytes only when their size is exact. Otherwise the failure is recorded and the
// value-initialised table is returned.
std::vector<CREATEFONT> StoredTrueTypeTable(const std::vector<BYTE>& bytes) {
    std::vector<CREATEFONT> table(AGFA_FONT_COUNT);
    EXPECT_EQ(bytes.size(), AGFA_TABLE_BYTES);
    if (bytes.size() == AGFA_TABLE_BYTES) std::memcpy(table.data(), bytes.data(), AGFA_TABLE_BYTES);
    return table;
}

// Each detail dialog's OK writes its row back, and numbering values are clamped into range even
// when nothing was edited.
TEST_F(BarFontTest, TrueTypeDetails) {
    qx::fakes::barlib::Install(json::object());
    std::vector<CREATEFONT> table = DefaultTrueTypeTable();
    // Numbering values out of range are hidden in the detail and stored
    // within their ranges.
    table[1].Deco.PrintNum = 20000;
    // ActivateData 0 is below its range, as PrintNum 20000 is above it.
    table[1].Deco.ActivateData = 0;
    table[2].Deco.Range = 1;
    table[2].Deco.PrintNum = 7;
    // The table is written under its printer data name before the sheet opens, so the page loads
    // it.
    SetData(u"Agfa TrueType Font", table.data(), AGFA_TABLE_BYTES);
    // Selects row `index` in list 1198 and clicks 1199, which opens the detail dialog for that
    // row.
    auto detail = [](int index) {
        return OnPage([index](HWND page) {
            qx::ui::ClickListItem(GetDlgItem(page, 1198), index);
            qx::ui::ClickItem(page, 1199);
        });
    };
    LONG r = Run({
        ShowTab(kTrueTypeTab),
        OnPage([](HWND page) {
            EXPECT_EQ(qx::ui::Items(GetDlgItem(page, 1198)),
                      (std::vector<std::u16string>{u"CG Times", u"CG Triumvirate", u"HG明朝L", u"HGゴシックB"}));
            // No row is selected at first (LB_ERR), so 1199 shows an exclamation box instead of
            // the detail dialog.
            EXPECT_EQ(SendDlgItemMessageW(page, 1198, LB_GETCURSEL, 0, 0), LB_ERR);
            qx::ui::ClickItem(page, 1199);
            std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, u"フォントを選択してください。");
            EXPECT_EQ(boxes[0].caption, u"TrueTypeフォント");
            EXPECT_EQ(boxes[0].Icon(), MB_ICONEXCLAMATION);
        }),
        detail(2),
        [](HWND dlg) {
            // Row 2's detail shows its name and has 1008 checked, with all five listed controls
            // disabled.
            EXPECT_EQ(qx::ui::Text(dlg), u"TrueTypeﾌｫﾝﾄ詳細設定");
            EXPECT_EQ(qx::ui::Text(GetDlgItem(dlg, 1049)), u"HG明朝L");
            EXPECT_EQ(qx::ui::Text(GetDlgItem(dlg, 1007)), u"レジデントフォントコマンド");
            EXPECT_TRUE(Checked(dlg, 1008));
            for (int id : {1007, 1008, 1049, 1165, 1059}) EXPECT_FALSE(Enabled(dlg, id)) << id;
            qx::ui::ClickItem(dlg, IDOK);
        },
        detail(0),
        Click(1008),
        Click(IDOK),
        detail(1),
        Click(IDOK),
        Click(IDOK),
    });
    EXPECT_EQ(r, CPSUI_OK);
    std::vector<CREATEFONT> want = DefaultTrueTypeTable();
    // Row 0 gets Decorate 1 from the click on 1008 in its detail dialog.
    want[0].Deco.Decorate = 1;
    // Row 1 was only opened and accepted: 20000 clamps to 9999 and 0 rises to 1.
    want[1].Deco.PrintNum = 9999;
    want[1].Deco.ActivateData = 1;
    want[2].Deco.Range = 1;
    want[2].Deco.PrintNum = 7;
    std::vector<CREATEFONT> stored = StoredTrueTypeTable(GetData(u"Agfa TrueType Font"));
    for (int i = 0; i < AGFA_FONT_COUNT; ++i) EXPECT_TRUE(drvuitest::SameRecord(stored[i], want[i])) << i;
    // The TrueType page writes only its own table, not the barcode TrueType value.
    EXPECT_FALSE(HasData(u"Barcode Truetype Font"));
}

// The list shows the four default faces even when row 0 carries another name and row 3 carries
// none.
TEST_F(BarFontTest, TrueTypeListShowsTheDefaultFacesWhenANameIsMissing) {
    std::vector<CREATEFONT> table = DefaultTrueTypeTable();
    drvuitest::SetName(table[0].Deco.DecoFontName, u"Custom");
    table[3].Deco.DecoFontName[0] = 0;
    SetData(u"Agfa TrueType Font", table.data(), AGFA_TABLE_BYTES);
    Run({ShowTab(kTrueTypeTab), OnPage([](HWND page) {
             EXPECT_EQ(qx::ui::Items(GetDlgItem(page, 1198)),
                       (std::vector<std::u16string>{u"CG Times", u"CG Triumvirate", u"HG明朝L", u"HGゴシックB"}));
         }),
         Click(IDCANCEL)});
}

}  // namespace
