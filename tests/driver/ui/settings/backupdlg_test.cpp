// The settings-file dialog run from printing preferences: saving and loading
// through the file dialogs, the remembered names, the names and files it
// refuses with their messages, and the questions about another head density
// or mechanism.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>
#include <nlohmann/json.hpp>

#include "platform/core/codepage.h"
#include "platform/core/text.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/text.h"
#include "tests/driver/ui/support/font_fixture.h"
#include "tests/driver/ui/support/page_script.h"

namespace {

using drvuitest::PageScriptTest;
using drvuitest::SheetRun;
using nlohmann::json;

constexpr char kTitle[] = "設定情報の読み込み・保存";
constexpr char kSaved[] = "データを保存しました。";
constexpr char kSaveFailed[] = "データを保存できませんでした。";
constexpr char kLoaded[] = "データを読込みました。";
constexpr char kLoadFailed[] = "データを読み込む事ができませんでした。";
constexpr char kBadName[] = "不正なファイル名です。";
constexpr char kOtherDensity[] =
    "このファイルはヘッド密度の[印字解像度]が異なるデータです。\n現在の情報が更新されます。ファイルのデータを読み込みますか？";
constexpr char kUnusableDevice[] = "このファイルのヘッド密度[印字解像度]または機構の設定は、このプリンタでは使用できません。";
constexpr char kOtherMecha[] =
    "このファイルは違う機種で設定されたデータです。\n現在の機種では不正な値になる可能性があります。\n"
    "ファイルのデータを読み込みますか？";

std::filesystem::path Host(const std::string& path) {
    return qx::sim::SimSystem::Current()->HostPath(std::string_view(path));
}

std::string ReadHost(const std::string& path) {
    std::ifstream in(Host(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteHost(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(Host(path).parent_path());
    std::ofstream(Host(path), std::ios::binary) << bytes;
}

using drvuitest::Cp932;
using drvuitest::Replace;
// The 260 bytes a remembered name is stored in.
std::vector<BYTE> StoredName(std::u16string_view name) {
    std::vector<BYTE> bytes(260);
    std::memcpy(bytes.data(), name.data(), name.size() * sizeof(char16_t));
    return bytes;
}

// One control's state in a dump.
json ControlOf(const json& dump, int id) {
    for (const json& c : dump["controls"])
        if (c["id"] == id) return c;
    return {};
}

json Box(const char* fragment, const char* answer = "IDOK") { return {{"messagebox", fragment}, {"answer", answer}}; }

// Printing preferences opening dialog 153 from the utility page, the dialog's
// actions, then the boxes in order; OK closes the sheet.
std::string Script(json actions, std::vector<json> boxes = {}) {
    json script = json::array();
    script.push_back({{"sheet", true}, {"do", {{{"page", 102}}, {{"click", 1180}}, {{"ok", true}}}}});
    actions.push_back({{"click", 1209}});
    script.push_back({{"dialog", 153}, {"do", actions}});
    for (json& b : boxes) script.push_back(b);
    return script.dump();
}

class BackupDialogTest : public PageScriptTest {
protected:
    void SetUp() override {
        PageScriptTest::SetUp();
        image.dev.ext.Copies = 3;
        StorePrinterBlock();
        std::filesystem::create_directories(Host("C:\\data"));
    }
    void TearDown() override {
        qx::sim::ResetWriteFailures();
        PageScriptTest::TearDown();
    }

    // Saves the printer's settings to `path` through the dialog.
    std::string SaveThroughDialog(const std::string& path) {
        Run(Script({{{"replace", {1176, path}}}, {{"click", 1060}}}, {Box(kSaved)}).c_str());
        return ReadHost(path);
    }
};

TEST_F(BackupDialogTest, SavingAndLoadingThroughTheFileDialogsRemembersTheNames) {
    SheetRun saved = Run(Script({{{"click", 1175}}, {{"click", 1060}}, {{"dump", true}}},
                                {{{"file", "C:\\data\\label"}}, Box(kSaved)})
                             .c_str());
    auto files = saved.Events("file");
    ASSERT_EQ(files.size(), 1u);
    // OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_LONGNAMES; nothing remembered yet.
    EXPECT_EQ(files[0]["flags"], 0x200006);
    EXPECT_EQ(files[0]["filter"], "初期化ファイル(*.ini)|*.ini");
    EXPECT_EQ(files[0]["initialDir"], "");
    EXPECT_EQ(files[0]["fileName"], "");
    EXPECT_EQ(files[0]["defaultExt"], "ini");
    EXPECT_EQ(saved.Control(1176)["text"], "C:\\data\\label.ini");
    EXPECT_NE(ReadHost("C:\\data\\label.ini").find("Copies=3\r\n"), std::string::npos);
    EXPECT_EQ(GetData(u"BackupFile Write Name"), StoredName(u"C:\\data\\label.ini"));
    for (const json& box : saved.Events("messagebox")) EXPECT_EQ(box["caption"], kTitle);

    // A later sheet shows the remembered name and starts the save dialog in its
    // folder; the file loads over changed settings, and a bare name is saved in
    // the system directory.
    image.dev.ext.Copies = 1;
    StorePrinterBlock();
    SheetRun loaded = Run(Script({{{"dump", true}},
                                  {{"click", 1175}},
                                  {{"click", 1177}},
                                  {{"click", 1061}},
                                  {{"replace", {1176, "bare.ini"}}},
                                  {{"click", 1060}}},
                                 {{{"file", nullptr}}, {{"file", "C:\\data\\label.ini"}}, Box(kLoaded), Box(kSaved)})
                              .c_str());
    files = loaded.Events("file");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(ControlOf(loaded.Events("dump")[0], 1176)["text"], "C:\\data\\label.ini");
    EXPECT_EQ(files[0]["initialDir"], "C:\\data\\");
    EXPECT_EQ(files[0]["fileName"], "label.ini");
    // OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_LONGNAMES.
    EXPECT_EQ(files[1]["flags"], 0x201800);
    EXPECT_EQ(loaded.out.ext.Copies, 3);
    EXPECT_EQ(StoredBlock().HeadDensity, 305);
    EXPECT_EQ(GetData(u"BackupFile Read Name"), StoredName(u"C:\\data\\label.ini"));
    EXPECT_EQ(GetData(u"BackupFile Write Name"), StoredName(u"bare.ini"));
    EXPECT_EQ(ReadHost("C:\\Windows\\System32\\bare.ini"), ReadHost("C:\\data\\label.ini"));
}

TEST_F(BackupDialogTest, TheDialogOpensWithTheRememberedNames) {
    SetData(u"BackupFile Write Name", StoredName(u"C:\\keep\\w.ini").data(), 260);
    SetData(u"BackupFile Read Name", StoredName(u"r.ini").data(), 260);
    SheetRun run = Run(Script({{{"dump", true}}}).c_str());
    EXPECT_EQ(run.Control(1176)["text"], "C:\\keep\\w.ini");
    EXPECT_EQ(run.Control(1178)["text"], "r.ini");
    EXPECT_EQ(run.Control(1061)["enabled"], true);
    // The write name's edit, the first tab stop, has the focus when the
    // dialog opens: its description replaces the start text.
    EXPECT_EQ(run.Control(1167)["text"], "設定情報を保存するファイル名を指定します。");
}

// The file dialogs start from the remembered names: the file part, and the
// folder in front of it or else the system directory. A chosen path longer
// than the remembered name's 130 characters is still used whole.
TEST_F(BackupDialogTest, BrowsingStartsFromTheRememberedNameAndKeepsTheChosenPathWhole) {
    SetData(u"BackupFile Write Name", StoredName(u"C:\\keep\\w.ini").data(), 260);
    SetData(u"BackupFile Read Name", StoredName(u"r.ini").data(), 260);
    const std::string folder = "C:\\data\\" + std::string(130, 'f');
    std::filesystem::create_directories(Host(folder));
    const std::string chosen = folder + "\\long.ini";
    SheetRun run = Run(Script({{{"click", 1177}}, {{"dump", true}}, {{"click", 1175}}, {{"click", 1060}}, {{"dump", true}}},
                              {{{"file", nullptr}}, {{"file", chosen}}, Box(kSaved)})
                           .c_str());
    auto files = run.Events("file");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0]["initialDir"], "C:\\Windows\\System32");
    EXPECT_EQ(files[0]["fileName"], "r.ini");
    EXPECT_EQ(files[1]["initialDir"], "C:\\keep\\");
    EXPECT_EQ(files[1]["fileName"], "w.ini");
    // The description line tells what the button under the mouse does.
    EXPECT_EQ(ControlOf(run.Events("dump")[0], 1167)["text"],
              "設定情報を読み込むファイル名を指定するためのダイアログを表示します。");
    EXPECT_EQ(run.Control(1176)["text"], chosen);
    EXPECT_FALSE(ReadHost(chosen).empty());
    const std::u16string wide = qx::testkit::Utf16(chosen);
    EXPECT_EQ(GetData(u"BackupFile Write Name"), StoredName(std::u16string_view(wide).substr(0, 130)));
}

TEST_F(BackupDialogTest, RefusedNamesAndFilesShowTheirMessagesAndChangeNothing) {
    const std::string good = SaveThroughDialog("C:\\data\\good.ini");
    image.dev.ext.Copies = 1;
    StorePrinterBlock();
    const PRINTEREXTRA before = StoredBlock();
    std::string kLongFolder;
    for (int i = 0; i < 60; ++i) kLongFolder += "あ";
    struct Case {
        const char* What;
        int Edit;
        int Button;
        std::string Name;
        std::string File;  // placed at the name when not empty
        std::vector<json> Boxes;
    } cases[] = {
        {"blank name", 1176, 1060, " 　", "", {Box("ファイル名を入力してください。"), Box(kSaveFailed)}},
        {".txt", 1176, 1060, "C:\\data\\a.txt", "", {Box(kBadName), Box(kSaveFailed)}},
        {".Ini", 1178, 1061, "C:\\data\\a.Ini", "", {Box(kBadName), Box(kLoadFailed)}},
        {"no extension", 1176, 1060, "label", "", {Box(kBadName), Box(kSaveFailed)}},
        {"shorter than 4", 1176, 1060, "ini", "", {Box(kBadName), Box(kSaveFailed)}},
        {"outside code page 932", 1176, 1060, "café.ini", "", {Box(kBadName), Box(kSaveFailed)}},
        {"file title refused", 1176, 1060, "C:\\data\\a*.ini", "", {Box(kSaveFailed)}},
        {"folder missing", 1176, 1060, "C:\\none\\a.ini", "", {Box(kSaveFailed)}},
        // 191 characters, 371 bytes in code page 932: never cut to another name.
        {"path too long", 1176, 1060, "C:\\" + kLongFolder + "\\" + kLongFolder + "\\" + kLongFolder + "\\a.ini", "",
         {Box(kSaveFailed)}},
        {"no such file", 1178, 1061, "C:\\data\\none.ini", "", {Box("このﾌｧｲﾙはこのプリンタのデータファイルではありません。"), Box(kLoadFailed)}},
        {"no version section", 1178, 1061, "C:\\data\\x.ini", Replace(good, Cp932(u"[ﾊﾞｰｼﾞｮﾝ情報]"), "[Other]"),
         {Box("このﾌｧｲﾙはこのプリンタのデータファイルではありません。"), Box(kLoadFailed)}},
        {"FileVersion 0002", 1178, 1061, "C:\\data\\x.ini", Replace(good, "FileVersion=0003", "FileVersion=0002"),
         {Box("ファイルのバージョンが正しくありません。"), Box(kLoadFailed)}},
        {"missing Copies", 1178, 1061, "C:\\data\\x.ini", Replace(good, "Copies=3\r\n", ""), {Box(kLoadFailed)}},
        // A head density or mechanism the driver cannot use is refused before anything is asked.
        {"unusable HeadDensity", 1178, 1061, "C:\\data\\x.ini", Replace(good, "HeadDensity=305", "HeadDensity=250"),
         {Box(kUnusableDevice), Box(kLoadFailed)}},
        {"missing HeadDensity", 1178, 1061, "C:\\data\\x.ini", Replace(good, "HeadDensity=305\r\n", ""),
         {Box(kUnusableDevice), Box(kLoadFailed)}},
        {"unusable Mecha", 1178, 1061, "C:\\data\\x.ini", Replace(good, "Mecha=0", "Mecha=5"),
         {Box(kUnusableDevice), Box(kLoadFailed)}},
        {"PaperNum 21", 1178, 1061, "C:\\data\\x.ini", Replace(good, "PaperNum=2", "PaperNum=21"), {Box(kLoadFailed)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (!c.File.empty()) WriteHost(c.Name, c.File);
        SheetRun run = Run(Script({{{"replace", {c.Edit, c.Name}}}, {{"click", c.Button}}}, c.Boxes).c_str());
        EXPECT_EQ(run.Events("messagebox").size(), c.Boxes.size());
        EXPECT_EQ(run.out.ext.Copies, 1);
        const PRINTEREXTRA after = StoredBlock();
        EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(Host("C:\\data\\a.txt")));
    EXPECT_FALSE(HasData(u"BackupFile Read Name"));
}

// With a full disk a save shows its failure and keeps the old file byte for
// byte; a load whose values the registry cannot save shows its failure and
// the sheet keeps its settings.
TEST_F(BackupDialogTest, AFullDiskShowsTheFailureAndKeepsTheOldState) {
    const std::string good = SaveThroughDialog("C:\\data\\good.ini");
    image.dev.ext.Copies = 1;
    StorePrinterBlock();
    for (auto [edit, button, box] : {std::tuple{1176, 1060, kSaveFailed}, std::tuple{1178, 1061, kLoadFailed}}) {
        SCOPED_TRACE(box);
        qx::sim::FailWritesAfter(0);
        SheetRun run = Run(Script({{{"replace", {edit, "C:\\data\\good.ini"}}}, {{"click", button}}}, {Box(box)}).c_str());
        qx::sim::ResetWriteFailures();
        EXPECT_EQ(run.Events("messagebox").size(), 1u);
        EXPECT_EQ(run.out.ext.Copies, 1);
        EXPECT_EQ(ReadHost("C:\\data\\good.ini"), good);
    }
}

TEST_F(BackupDialogTest, AnotherHeadDensityOrMechanismIsAskedAbout) {
    const std::string good = SaveThroughDialog("C:\\data\\good.ini");
    struct Case {
        const char* What;
        std::string From, To;
        const char* Question;
        const char* Answer;
        const char* Notice;  // after OK
        SHORT Density, Mecha;
        bool Loads;
    } cases[] = {
        // OK takes the file's head density (one the driver works with).
        {"density, OK", "HeadDensity=305", "HeadDensity=203", kOtherDensity, "IDOK", "現在の解像度で", 203, 0, true},
        {"density, Cancel", "HeadDensity=305", "HeadDensity=203", kOtherDensity, "IDCANCEL", nullptr, 305, 0, false},
        {"mechanism, OK", "Mecha=0", "Mecha=3", kOtherMecha, "IDOK", "現在の機種で", 305, 3, true},
        {"mechanism, Cancel", "Mecha=0", "Mecha=3", kOtherMecha, "IDCANCEL", nullptr, 305, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteHost("C:\\data\\other.ini", Replace(good, c.From, c.To));
        std::vector<json> boxes = {Box("このファイルは", c.Answer)};
        if (c.Notice) boxes.push_back(Box(c.Notice));
        boxes.push_back(Box(c.Loads ? kLoaded : kLoadFailed));
        SheetRun run = Run(Script({{{"replace", {1178, "C:\\data\\other.ini"}}}, {{"click", 1061}}}, boxes).c_str());
        auto shown = run.Events("messagebox");
        ASSERT_EQ(shown.size(), boxes.size());
        EXPECT_EQ(shown[0], json({{"event", "messagebox"}, {"caption", kTitle}, {"text", c.Question},
                                  {"buttons", "OKCANCEL"}, {"icon", "question"}, {"answer", c.Answer}}));
        EXPECT_EQ(shown[1]["icon"], c.Notice ? "exclamation" : "hand");
        EXPECT_EQ(shown.back()["icon"], c.Loads ? "information" : "hand");
        EXPECT_EQ(StoredBlock().HeadDensity, c.Density);
        EXPECT_EQ(StoredBlock().Mecha, c.Mecha);
        StorePrinterBlock();
    }
}

// The create-font counts and names of a settings file saved with two
// decorated fonts and one barcode font, edited by hand. A count whose
// records the file does not hold by name (a section or name missing, a name
// empty or without visible text), also one above 70 that is taken as 70
// however far beyond it lies, a negative count, and a TrueType face whose
// name is emptied refuse the file whole: one box names the section and key,
// quoting a count as the file writes it, then the load's failure; the
// preferences, the stored create fonts, the printer's download fonts and
// SyncPrint and the remembered name stay as they were. A count lowered, and
// sections beyond the count, load: OK stores the fonts the count takes.
TEST_F(BackupDialogTest, AFileWhoseFontCountsOrNamesCannotBeTakenIsRefusedWhole) {
    const std::vector<CREATEFONT> fonts = {drvuitest::DecoFont(u"D1"), drvuitest::DecoFont(u"D2"),
                                           drvuitest::BarFont(u"B1")};
    const std::vector<BYTE> records(reinterpret_cast<const BYTE*>(fonts.data()),
                                    reinterpret_cast<const BYTE*>(fonts.data() + fonts.size()));
    auto storeFonts = [&] {
        const CREATEFONTCOUNT number{3, DRIVER_VERSION, 0};
        SetData(u"CreateFont Number", &number, sizeof number);
        SetData(u"CreateFont Data", records.data(), static_cast<DWORD>(records.size()));
    };
    storeFonts();
    std::string good = SaveThroughDialog("C:\\data\\fonts.ini");
    // Every load would change Copies and SyncPrint.
    good = Replace(Replace(good, "Copies=3\r\n", "Copies=5\r\n"), "SYNC=0", "SYNC=1");
    std::string decorated;  // DECOFONT02 to DECOFONT69, each with its name
    for (int i = 2; i < 70; ++i) {
        char section[48];
        std::snprintf(section, sizeof section, "[DECOFONT%02d]\r\nDecoFontName=F%d\r\n", i, i);
        decorated += section;
    }
    std::vector<std::string> seventy = {"D1", "D2"};
    for (int i = 2; i < 69; ++i) seventy.push_back("F" + std::to_string(i));  // 69 decorated fonts beside B1
    seventy.push_back("B1");

    struct Case {
        const char* What;
        std::string File;
        std::string Refusal;  // empty: the file loads
        std::vector<std::string> Stored = {};
    } cases[] = {
        {"decorated count raised", Replace(good, "DecoFontNum=2", "DecoFontNum=3"),
         "[DECOFONT02] DecoFontName: missing; DecoFontNum is 3"},
        {"barcode count raised", Replace(good, "BarFontNum=1", "BarFontNum=2"),
         "[BARFONT01] BarFontName: missing; BarFontNum is 2"},
        {"a name key missing", Replace(good, "DecoFontName=D2\r\n", ""),
         "[DECOFONT01] DecoFontName: missing; DecoFontNum is 2"},
        {"a name empty", Replace(good, "BarFontName=B1", "BarFontName="),
         "[BARFONT00] BarFontName: empty; BarFontNum is 1"},
        {"negative count", Replace(good, "DecoFontNum=2", "DecoFontNum=-1"),
         "[装飾ﾌｫﾝﾄ登録数] DecoFontNum: -1 is not one the driver offers; valid: 0 or more"},
        {"above 70 without its sections", Replace(good, "DecoFontNum=2", "DecoFontNum=80"),
         "[DECOFONT02] DecoFontName: missing; DecoFontNum is 80, taken as 70"},
        // Beyond 16 and 32 bits the count is still cut, never wrapped to a
        // negative or smaller one, and quoted as the file writes it.
        {"above 16 bits", Replace(good, "BarFontNum=1", "BarFontNum=65537"),
         "[BARFONT01] BarFontName: missing; BarFontNum is 65537, taken as 70"},
        {"71", Replace(good, "DecoFontNum=2", "DecoFontNum=71"),
         "[DECOFONT02] DecoFontName: missing; DecoFontNum is 71, taken as 70"},
        {"2^31", Replace(good, "DecoFontNum=2", "DecoFontNum=2147483648"),
         "[DECOFONT02] DecoFontName: missing; DecoFontNum is 2147483648, taken as 70"},
        {"2^32", Replace(good, "DecoFontNum=2", "DecoFontNum=4294967296"),
         "[DECOFONT02] DecoFontName: missing; DecoFontNum is 4294967296, taken as 70"},
        {"2^32 + 22", Replace(good, "BarFontNum=1", "BarFontNum=4294967318"),
         "[BARFONT01] BarFontName: missing; BarFontNum is 4294967318, taken as 70"},
        {"below -2^31", Replace(good, "DecoFontNum=2", "DecoFontNum=-2147483649"),
         "[装飾ﾌｫﾝﾄ登録数] DecoFontNum: -2147483649 is not one the driver offers; valid: 0 or more"},
        // Names the font dialogs refuse: spaces only, half- or full-width
        // (in quotes, which the profile reader strips, as it trims blanks).
        {"a name of spaces", Replace(good, "DecoFontName=D2", "DecoFontName=\"  \""),
         "[DECOFONT01] DecoFontName: no visible text; DecoFontNum is 2"},
        {"a name of a full-width space", Replace(good, "BarFontName=B1", Cp932(u"BarFontName=　")),
         "[BARFONT00] BarFontName: no visible text; BarFontNum is 1"},
        // Names the rule of stored texts refuses, named by section and key:
        // one the font dialogs would refuse as too long (not cut to its
        // field), and a CR the profile reader keeps inside a line.
        {"a name of 32 bytes", Replace(good, "DecoFontName=D2", "DecoFontName=" + std::string(32, 'n')),
         "[DECOFONT01] DecoFontName: is 32 bytes long in code page 932; at most 31 fit"},
        {"a name holding a CR", Replace(good, "BarFontName=B1", "BarFontName=B\r1"),
         "[BARFONT00] BarFontName: may hold no line break"},
        // A lead byte without its trail, which would read as another character.
        {"a name of broken code page bytes", Replace(good, "DecoFontName=D2", "DecoFontName=A\x82 B"),
         "[DECOFONT01] DecoFontName: holds bytes that are no code page 932 text"},
        {"a name ending in a lead byte", Replace(good, "BarFontName=B1", "BarFontName=AB\x82"),
         "[BARFONT00] BarFontName: holds bytes that are no code page 932 text"},
        {"a name of 31 bytes", Replace(good, "DecoFontName=D2", "DecoFontName=" + std::string(31, 'n')), "",
         {"D1", std::string(31, 'n'), "B1"}},
        // A TrueType face without a name would substitute nothing.
        {"a TrueType name emptied", Replace(good, "DecoFontName=CG Triumvirate", "DecoFontName="),
         "[TrueTypeﾌｫﾝﾄ01] DecoFontName: empty"},
        {"a TrueType face missing", good.substr(0, good.find(Cp932(u"[TrueTypeﾌｫﾝﾄ03]"))),
         "[TrueTypeﾌｫﾝﾄ03] DecoFontName: missing"},
        {"a TrueType name of spaces", Replace(good, Cp932(u"DecoFontName=HG明朝L"), "DecoFontName=\" \""),
         "[TrueTypeﾌｫﾝﾄ02] DecoFontName: no visible text"},
        // Sections 70 to 79 are not needed: the count is cut first. The
        // barcode font comes first within the shared limit of 70.
        {"above 70 with its sections", Replace(good, "DecoFontNum=2", "DecoFontNum=80") + decorated, "", seventy},
        // Without its count the sheet's count stands, and the refusal says so.
        {"the count missing", Replace(Replace(good, "DecoFontNum=2\r\n", ""), "DecoFontName=D2\r\n", ""),
         "[DECOFONT01] DecoFontName: missing; the file has no DecoFontNum, so the sheet's 2 stands"},
        {"decorated count lowered", Replace(good, "DecoFontNum=2", "DecoFontNum=1"), "", {"D1", "B1"}},
        {"barcode count 0", Replace(good, "BarFontNum=1", "BarFontNum=0"), "", {"D1", "D2"}},
        {"stale sections beyond the count", good + "[DECOFONT02]\r\nDecoFontName=\r\n[BARFONT01]\r\nRange=0\r\n", "",
         {"D1", "D2", "B1"}},
    };
    const std::vector<BYTE> noSync = {0, 0, 0, 0}, sync = {1, 0, 0, 0};
    // A printer value of download fonts, and the one a file without them gives.
    const std::vector<BYTE> marker = {1, 2, 3, 4}, noFonts = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<BYTE> readName = StoredName(u"C:\\data\\before.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        StorePrinterBlock();
        storeFonts();
        SetData(u"FONT_NUM", marker.data(), 4);
        SetData(u"SyncPrint", noSync.data(), 4, REG_DWORD);
        SetData(u"BackupFile Read Name", readName.data(), 260);
        WriteHost("C:\\data\\x.ini", c.File);
        const bool loads = c.Refusal.empty();
        std::vector<json> boxes;
        if (loads) boxes = {Box("読み込んだクリエイトフォント名"), Box(kLoaded)};
        else boxes = {Box(c.Refusal.c_str()), Box(kLoadFailed)};
        SheetRun run = Run(Script({{{"replace", {1178, "C:\\data\\x.ini"}}}, {{"click", 1061}}}, boxes).c_str());
        const auto shown = run.Events("messagebox");
        ASSERT_EQ(shown.size(), 2u);
        if (!loads) {
            EXPECT_EQ(shown[0]["text"], "このファイルには、ドライバが扱えない設定値があります。ファイルのデータは読み込みません。\n" +
                                            c.Refusal);
            EXPECT_EQ(shown[0]["icon"], "hand");
        }
        EXPECT_EQ(run.out.ext.Copies, loads ? 5 : 3);
        EXPECT_EQ(GetData(u"SyncPrint"), loads ? sync : noSync);
        EXPECT_EQ(GetData(u"FONT_NUM"), loads ? noFonts : marker);
        EXPECT_EQ(GetData(u"BackupFile Read Name"), loads ? StoredName(u"C:\\data\\x.ini") : readName);
        const std::vector<BYTE> data = GetData(u"CreateFont Data");
        if (!loads) {
            EXPECT_TRUE(data == records);
            continue;
        }
        std::vector<std::string> stored;
        for (size_t at = 0; at + sizeof(CREATEFONT) <= data.size(); at += sizeof(CREATEFONT)) {
            CREATEFONT font;
            std::memcpy(&font, data.data() + at, sizeof font);
            stored.push_back(qx::core::ToUtf8(std::u16string(font.FontName)));
        }
        EXPECT_EQ(stored, c.Stored);
    }
}

}  // namespace
