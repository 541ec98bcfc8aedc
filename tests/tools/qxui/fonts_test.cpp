// qxui as a program: a decorated and a barcode create font made on the
// create-font page, with an installed family refused as a name and the
// barcode library faked, read back from the report's printer data; names a
// setup's printer data gives held to the dialogs' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "qxui_run.h"
#include "tests/tools/files_of.h"

namespace {

using nlohmann::json;

constexpr size_t kRecordBytes = 3136;

// One create-font record built from its layout: names in UTF-16 (ASCII here),
// 16-bit fields, all other bytes zero.
struct Record {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kRecordBytes, 0);
    Record& Name(size_t offset, const std::string& ascii) {
        for (size_t i = 0; i < ascii.size(); ++i) bytes[offset + 2 * i] = static_cast<uint8_t>(ascii[i]);
        return *this;
    }
    Record& Word(size_t offset, int16_t value) {
        bytes[offset] = static_cast<uint8_t>(value & 0xFF);
        bytes[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
        return *this;
    }
    std::string Hex() const { return qx::core::ToHex(bytes.data(), bytes.size()); }
};

TEST(QxuiFonts, DecoratedAndBarcodeFontsMadeThroughTheProgram) {
    const json setup = {
        {"printer", {{"name", "Label"}}},
        {"machine", {{"fonts", {"Label Sans"}}}},
        {"fakes", {{"barlib", {{"names", {{"PDF417", "PDF-417"}}}, {"dialogs", {{{"answer", 1}, {"set", {{"14", "0500"}}}}}}}}}}};
    const qxuitest::ProgramRun run = qxuitest::RunQxui("qxui_fonts", setup, R"([
        {"sheet": true, "do": [{"page": 129}, {"click": 1133}, {"click": 1049}, {"ok": true}]},
        {"dialog": 125, "do": [{"select": [1135, 1]}, {"replace": [1144, "Label Sans"]}, {"ok": true},
                               {"replace": [1144, "Deco"]}, {"ok": true}]},
        {"messagebox": "このフォント名は、使用できません", "answer": "IDOK"},
        {"dialog": 127, "do": [{"select": [1165, 19]}, {"click": 1059}, {"replace": [1049, "PDF"]}, {"ok": true}]}
    ])");
    ASSERT_EQ(run.status, 0) << run.Explain();

    // The installed family was refused with the dialog's title as caption.
    const std::vector<json> boxes = run.Events("messagebox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "このフォント名は、使用できません\n。別のフォント名を入力して下さい。");
    EXPECT_EQ(boxes[0]["caption"], "装飾フォントの登録");
    EXPECT_EQ(boxes[0]["icon"], "exclamation");

    const json& report = run.report;
    EXPECT_EQ(report["result"], 1);
    const json& data = report["printerData"];
    // Two records, version 0x0B00, reserved word 0.
    EXPECT_EQ(data["CreateFont Number"], json({{"type", 3}, {"hex", "0200000b0000"}}));

    // X21 as the template: 17 x 17 dots, size code 2, fixed pitch, effects
    // off, numbering off with the first row's numbering defaults.
    Record deco;
    deco.Name(0, "Deco").Word(64, 0).Name(66, "Deco").Name(66 + 64, "X21");
    const int16_t decoFields[][2] = {{128, 1}, {130, 2},  {132, 17}, {134, 17}, {136, 1}, {138, 1},
                                     {140, 2}, {142, 1},  {158, 1},  {160, 1},  {162, 1}};
    for (const auto& f : decoFields) deco.Word(66 + f[0], f[1]);
    // PDF417 (kind 1700) with the library's defaults and the dialog's 5 at
    // parameter offset 14; string font, numbering off.
    Record bar;
    bar.Name(0, "PDF").Word(64, 1).Name(66, "PDF");
    const int16_t barFields[][2] = {{64, 8200}, {66, 1700}, {72, 1}, {74, 1}, {76, 1},
                                    {80 + 0, 1700}, {80 + 10, 2}, {80 + 12, 3}, {80 + 14, 5}};
    for (const auto& f : barFields) bar.Word(66 + f[0], f[1]);
    EXPECT_EQ(data["CreateFont Data"]["type"], 3);
    EXPECT_EQ(data["CreateFont Data"]["hex"], deco.Hex() + bar.Hex());
    EXPECT_FALSE(data.contains("Barcode Truetype Font"));

    // Defaults for the new font, the names for the kind list, then the chosen
    // kind's defaults under its parameter dialog, at 305 dpi.
    std::vector<std::string> expected = {"InitUPCA"};
    for (const char* suffix : {"UPCA", "UPCE", "JAN8", "JAN13", "CODE39", "CODE93", "CODE128", "UCC128",
                               "INT25", "IND25", "MAT25", "NW7", "CUSTOM", "RSS", "Book2", "Book5", "QR1",
                               "QR2", "QRM", "PDF417", "MAXI", "ECC", "MPDF417"})
        expected.push_back(std::string("GetBarName") + suffix);
    expected.push_back("InitPDF417");
    expected.push_back("ShowDlgPDF417");
    const json& calls = report["calls"]["barlib"];
    std::vector<std::string> names;
    for (const json& c : calls) names.push_back(c["fn"]);
    EXPECT_EQ(names, expected);
    ASSERT_EQ(calls.size(), expected.size());
    EXPECT_EQ(calls.back()["res"], json({305, 305, 0, 0}));
    EXPECT_EQ(calls.back()["answer"], 1);
}

// Create fonts and TrueType faces a setup's printer data gives, as records
// or hex bytes, are held to the font dialogs' rules for a name: one empty or
// of spaces only, with a character code page 932 lacks or a line break, of
// 32 bytes or more there, a record without its name or of two names, and a
// table of another number of records than the driver reads are refused with
// one line naming the field and status 1, and the machine stays byte for
// byte as it was. A name of 31 bytes is taken.
TEST(QxuiFonts, PrinterDataNamesTheFontDialogsRefuseAreRefused) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("qxui_font_names_machine." + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::string rootOption = "--root " + root.string();
    auto decorated = [](const json& name) {
        return json{{"FontName", name}, {"FontKind", 0}, {"DecoFontName", name}, {"ResiFontName", "X21"}};
    };
    auto setup = [](const char* value, const json& record) {
        return json{{"printer", {{"name", "Label"}, {"add", true}, {"data", {{value, {record}}}}}}};
    };
    const std::string fullWidth15 = "ラベルラベルラベルラベルラベル";  // 30 bytes in code page 932
    const std::string script = R"([{"sheet": true, "do": [{"ok": true}]}])";
    const qxuitest::ProgramRun made =
        qxuitest::RunQxui("qxui_font_names_run", setup("CreateFont Data", decorated(fullWidth15 + "x")), script,
                          "preferences", rootOption);
    ASSERT_EQ(made.status, 0) << made.Explain();
    const auto machine = qxtest::FilesOf(root);

    json unnamed = decorated("Lot");
    unnamed.erase("DecoFontName");
    json blankFace = decorated("CG Times");
    blankFace["FontKind"] = 2;
    blankFace["FontName"] = " \u3000 ";
    const json barcode = {{"FontName", "caf\u00e9"}, {"FontKind", 1}, {"BarFontName", "caf\u00e9"}};
    const struct {
        const char* What;
        json Setup;
        std::string Line;
    } cases[] = {
        {"empty", setup("CreateFont Data", decorated("")), "CreateFont Data[0].DecoFontName: must hold visible text"},
        {"spaces only", setup("Agfa TrueType Font", blankFace),
         "Agfa TrueType Font[0].FontName: must hold visible text, not only spaces"},
        {"outside the code page", setup("CreateFont Data", barcode),
         "CreateFont Data[0].BarFontName: holds a character code page 932 lacks"},
        {"a line break", setup("Barcode Truetype Font", json{{"FontName", "ZEPA\nUPC-A"}, {"FontKind", 1},
                                                              {"BarFontName", "ZEPA UPC-A"}}),
         "Barcode Truetype Font[0].FontName: may hold no line break"},
        {"32 bytes", setup("CreateFont Data", decorated(fullWidth15 + "xy")),
         "CreateFont Data[0].DecoFontName: is 32 bytes long in code page 932; at most 31 fit"},
        {"no name", setup("CreateFont Data", unnamed), "CreateFont Data[0]: has no DecoFontName"},
        // A load names a font by its body's name.
        {"two names", setup("CreateFont Data", json{{"FontName", "Alpha"}, {"FontKind", 0}, {"DecoFontName", "Beta"}, {"ResiFontName", "X21"}}),
         R"(CreateFont Data[0]: FontName "Alpha" differs from its DecoFontName "Beta"; a font has one name)"},
        // Hex bytes are held to the same rules as the records they hold.
        {"hex bytes of no name",
         json{{"printer", {{"name", "Label"}, {"add", true},
                           {"data", {{"Agfa TrueType Font", std::string(2 * 4 * kRecordBytes, '0')}}}}}},
         "Agfa TrueType Font[0].DecoFontName: must hold visible text"},
        // The driver reads the four faces at once, or puts its defaults over them.
        {"one face of four", setup("Agfa TrueType Font", decorated("Face")),
         "Agfa TrueType Font: has 1 record; the driver reads exactly 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const qxuitest::ProgramRun run = qxuitest::RunQxui("qxui_font_names_run", c.Setup, script, "preferences", rootOption);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("printer.data." + c.Line), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_TRUE(qxtest::FilesOf(root) == machine) << "the machine changed";
    }
    std::filesystem::remove_all(root);
}

// Stored create fonts that "CreateFont Number" does not describe: an OK of
// printing preferences with no font touched keeps every whole record, stores
// the count they need, and never writes back what could not be read.
TEST(QxuiFonts, StoredFontsSurviveAnOkWhateverTheCountSays) {
    Record a, b, c;
    a.Name(0, "A").Word(64, 0).Name(66, "A").Name(66 + 64, "X20");
    b.Name(0, "B").Word(64, 1).Name(66, "B");
    c.Name(0, "C").Word(64, 0).Name(66, "C").Name(66 + 64, "X21");
    // Decorated fonts first, as an apply stores them.
    const std::string records = a.Hex() + c.Hex() + b.Hex();
    const std::string tail(200, '7');  // 100 bytes behind the last whole record
    struct Case {
        const char* what;
        std::string number, data;  // stored before
        std::string numberAfter, dataAfter;
        bool told;  // the page says stored fonts could not be read
    };
    const Case cases[] = {
        {"more records than announced", "0100000b0000", records, "0300000b0000", records, false},
        {"a count of 2 bytes", "0300", records, "0300000b0000", records, false},
        {"a count of another version", "03000009" "0000", records, "0300000b0000", records, false},
        {"bytes behind the last record", "0300000b0000", records + tail, "0300000b0000", records + tail, true},
    };
    // A setup refuses values the driver never stores, so they are written
    // into the registry of a machine that has the printer.
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("qxui_stored_fonts_machine." + std::to_string(::getpid()));
    const std::string rootOption = "--root " + root.string();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove_all(root);
        const qxuitest::ProgramRun made = qxuitest::RunQxui(
            "qxui_stored_fonts", json{{"printer", {{"name", "Label"}, {"add", true}}}},
            R"([{"sheet": true, "do": [{"ok": true}]}])", "preferences", rootOption);
        ASSERT_EQ(made.status, 0) << made.Explain();
        const json stored = {
            {"registry",
             {{"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Label\\PrinterDriverData",
               {{"CreateFont Number", {{"type", "REG_BINARY"}, {"hex", k.number}}},
                {"CreateFont Data", {{"type", "REG_BINARY"}, {"hex", k.data}}}}}}}};
        const std::filesystem::path description = root.string() + ".json";
        std::ofstream(description) << stored.dump();
        const std::string command = std::string(QX_BIN_DIR) + "/qxmachine " + rootOption + " setup " +
                                    description.string() + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string script = R"([{"sheet": true, "do": [{"page": 129}, {"dump": true}, {"ok": true}]})";
        if (k.told) script += R"(, {"messagebox": "登録されているクリエイトフォントの一部を読み込めませんでした。", "answer": "IDOK"})";
        script += "]";
        const qxuitest::ProgramRun run =
            qxuitest::RunQxui("qxui_stored_fonts", json{{"printer", {{"name", "Label"}}}}, script, "preferences", rootOption);
        ASSERT_EQ(run.status, 0) << run.Explain();
        EXPECT_EQ(run.Events("messagebox").size(), k.told ? 1u : 0u);
        const json& data = run.report["printerData"];
        EXPECT_EQ(data["CreateFont Number"]["hex"], k.numberAfter);
        const std::string dataAfter = data["CreateFont Data"]["hex"];
        EXPECT_EQ(dataAfter.size(), k.dataAfter.size());
        EXPECT_TRUE(dataAfter == k.dataAfter) << "first difference at hex digit "
                                              << std::mismatch(dataAfter.begin(), dataAfter.end(), k.dataAfter.begin(),
                                                               k.dataAfter.end()).first - dataAfter.begin();
        // The lists show every whole record.
        ASSERT_EQ(run.Events("dump").size(), 1u);
        for (const json& e : run.Events("dump"))
            for (const json& control : e["controls"]) {
                if (control["id"] == 1131) {
                    EXPECT_EQ(control["items"], json({"A", "C"}));
                } else if (control["id"] == 1132) {
                    EXPECT_EQ(control["items"], json({"B"}));
                } else if (control["id"] == 1133) {
                    EXPECT_EQ(control["enabled"], !k.told);
                }
            }
        std::filesystem::remove(description);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
