// The create-font and TrueType pages run from UI scripts, with the barcode
// library faked: what the scripts make is read back from the printer data.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <nlohmann/json.hpp>

#include "driver/common/createfont.h"
#include "fakes/barlib/barlib.h"
#include "tests/driver/ui/support/page_script.h"

namespace {

using drvuitest::PageScriptTest;
using drvuitest::SheetRun;
using nlohmann::json;

class FontScriptTest : public PageScriptTest {
protected:
    // The barcode fake is uninstalled before the base teardown, so a fake installed by one test
    // cannot answer calls in the next; this also runs for tests that never installed it.
    void TearDown() override {
        qx::fakes::barlib::Uninstall();
        PageScriptTest::TearDown();
    }
    // Reads the fonts the scripts stored: "CreateFont Number" must be 6 bytes whose first SHORT is
    // the record count, and "CreateFont Data" must hold exactly that many CREATEFONT records. Only
    // whole records are copied, so a trailing partial record is dropped by the integer division.
    std::vector<CREATEFONT> StoredFonts() {
        std::vector<BYTE> data = GetData(u"CreateFont Data");
        std::vector<BYTE> number = GetData(u"CreateFont Number");
        EXPECT_EQ(number.size(), 6u);
        if (number.size() == 6) {
            EXPECT_EQ(static_cast<size_t>(qxtest::At<SHORT>(number.data(), 0)) * sizeof(CREATEFONT), data.size());
        }
        std::vector<CREATEFONT> fonts(data.size() / sizeof(CREATEFONT));
        // The copy is skipped for an empty result, so memcpy is never given the data pointer of an
        // empty vector.
        if (!fonts.empty()) std::memcpy(fonts.data(), data.data(), fonts.size() * sizeof(CREATEFONT));
        return fonts;
    }
    // Builds the string up to the field's first zero WCHAR, so a field without a terminator would
    // read past its end.
    static std::u16string Name(const WCHAR* field) { return std::u16string(field); }
};

TEST_F(FontScriptTest, ADecoratedAndABarcodeFontMadeByScript) {
    // The fake maps JAN13 to the name JAN-13, and its one dialog answers 1 after setting item 14
    // to 9600.
    qx::fakes::barlib::Install({{"names", {{"JAN13", "JAN-13"}}}, {"dialogs", {{{"answer", 1}, {"set", {{"14", "9600"}}}}}}});
    // The sheet opens page 129 and clicks 1133 and then 1049, giving dialogs 125 (decorated font)
    // and 127 (barcode font) in that order. Each dialog entry lists the clicks, selections and
    // text replacements made before its OK.
    SheetRun run = Run(R"([
        {"sheet": true, "do": [{"page": 129}, {"click": 1133}, {"click": 1049}, {"dump": true}, {"ok": true}]},
        {"dialog": 125, "do": [{"select": [1135, 21]}, {"select": [1139, 3]}, {"replace": [1157, "2"]},
                               {"replace": [1159, "2"]}, {"click": 1141}, {"dump": true},
                               {"replace": [1144, "漢字ラベル"]}, {"ok": true}]},
        {"dialog": 127, "do": [{"select": [1165, 3]}, {"click": 1059}, {"replace": [1049, "JAN"]}, {"ok": true}]}
    ])");
    EXPECT_EQ(run.result, CPSUI_OK);
    auto dumps = run.Events("dump");
    ASSERT_EQ(dumps.size(), 2u);
    json width;
    for (const auto& c : dumps[0]["controls"])
        if (c["id"] == 1107) width = c;
    EXPECT_EQ(width["text"], "5.3");  // 64 dots at 305 dpi in 0.1 mm
    EXPECT_EQ(run.Control(1131)["items"], json({"漢字ラベル"}));
    EXPECT_EQ(run.Control(1132)["items"], json({"JAN"}));

    // Records are stored in the order the dialogs finished: the decorated font first, then the
    // barcode font.
    std::vector<CREATEFONT> fonts = StoredFonts();
    ASSERT_EQ(fonts.size(), 2u);
    const DECOFONT& d = fonts[0].Deco;
    EXPECT_EQ(fonts[0].FontKind, CREATEFONT_KIND_DECORATED);
    EXPECT_EQ(Name(fonts[0].FontName), u"漢字ラベル");
    EXPECT_EQ(Name(d.ResiFontName), u"漢字(横書)");
    EXPECT_EQ(d.Size, 512);
    // SizeX 53 is the same value dumped as "5.3" for control 1107, held in 0.1 mm units.
    EXPECT_EQ(d.SizeX, 53);
    EXPECT_EQ(d.SizeY, 53);
    EXPECT_EQ(d.ExpandX, 2);
    EXPECT_EQ(d.Unit, UNIT_MM);
    const BARFONT& b = fonts[1].Bar;
    EXPECT_EQ(fonts[1].FontKind, CREATEFONT_KIND_BARCODE);
    EXPECT_EQ(Name(b.BarFontName), u"JAN");
    EXPECT_EQ(b.BarcodeKind, 400);
    // BarcodeParam begins with the barcode kind as a SHORT, repeating BarcodeKind.
    EXPECT_EQ(qxtest::At<SHORT>(b.BarcodeParam, 0), 400);
    // The field 14 value set by the fake's dialog is checked at byte offset 14 of the parameter
    // block.
    EXPECT_EQ(qxtest::At<SHORT>(b.BarcodeParam, 14), 0x0096);
}

TEST_F(FontScriptTest, ARefusedNameKeepsTheDialogOpen) {
    // OK with a refused name brings up the message box and leaves dialog 125 open, so the scripted
    // cancel that follows still reaches it. The sheet is then cancelled as well.
    SheetRun run = Run(R"([
        {"sheet": true, "do": [{"page": 129}, {"click": 1133}, {"cancel": true}]},
        {"dialog": 125, "do": [{"replace": [1144, "ZEPA OCR-B"]}, {"ok": true}, {"cancel": true}]},
        {"messagebox": "このフォント名は、使用できません", "answer": "IDOK"}
    ])");
    EXPECT_EQ(run.result, CPSUI_CANCEL);
    // Exactly one message box shows that the OK was refused once and not retried.
    EXPECT_EQ(run.Events("messagebox").size(), 1u);
}

TEST_F(FontScriptTest, TrueTypeDetailByScript) {
    // The fake is installed with an empty configuration, so it has no names and no dialog answers.
    qx::fakes::barlib::Install(json::object());
    // On page 157, the first click on 1199 comes before any font is chosen and only raises the
    // "select a font" message box. After item 0 of 1198 is selected, the second click opens the
    // detail dialog 127.
    SheetRun run = Run(R"([
        {"sheet": true, "do": [{"page": 157}, {"click": 1199}, {"select": [1198, 0]}, {"click": 1199}, {"ok": true}]},
        {"messagebox": "フォントを選択してください。", "answer": "IDOK"},
        {"dialog": 127, "do": [{"dump": true}, {"click": 1008}, {"ok": true}]}
    ])");
    EXPECT_EQ(run.result, CPSUI_OK);
    EXPECT_EQ(run.Events("dialog")[0]["title"], "TrueTypeﾌｫﾝﾄ詳細設定");
    std::vector<BYTE> table = GetData(u"Agfa TrueType Font");
    // The whole TrueType table is written back at its fixed size, not only the entry that was
    // edited.
    ASSERT_EQ(table.size(), AGFA_TABLE_BYTES);
    CREATEFONT first;
    std::memcpy(&first, table.data(), sizeof first);
    EXPECT_EQ(Name(first.FontName), u"CG Times");
    EXPECT_EQ(first.FontKind, CREATEFONT_KIND_TRUETYPE);
    // After 1008 is clicked in the detail dialog, the first table entry reads Decorate 1.
    EXPECT_EQ(first.Deco.Decorate, 1);
    EXPECT_FALSE(HasData(u"Barcode Truetype Font"));
}

}  // namespace
