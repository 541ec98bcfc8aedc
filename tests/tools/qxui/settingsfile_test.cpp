// qxui with the settings-file dialog: a printer's settings saved from printing
// preferences give a file of exactly the expected lines, and that file loaded
// on a fresh machine gives the same printer data; names of every form come
// back the same on a second printer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/core/text.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "tools/qxui/qxui.h"
#include "qxui_run.h"

namespace {

using nlohmann::json;

constexpr char kPath[] = "C:\\data\\label.ini";

// Shows printing preferences on the current machine, opens the settings-file
// dialog from the utility page, runs `actions` there and answers `boxes`.
json RunPreferences(const json& setup, json actions, const std::vector<json>& boxes) {
    qx::testkit::SessionOptions options;
    options.stallMs = 300;
    json script = json::array();
    script.push_back({{"sheet", true}, {"do", {{{"page", 102}}, {{"click", 1180}}, {{"ok", true}}}}});
    actions.push_back({{"click", 1209}});
    script.push_back({{"dialog", 153}, {"do", actions}});
    for (const json& b : boxes) script.push_back(b);
    qx::testkit::Session session(options);
    qx::testkit::LoadUiScript(session, script);
    qxui::UiRequest request;
    request.kind = "preferences";
    request.driverFile = QXDRV1_FILE;
    request.setup = setup;
    json report = qxui::RunUi(request);
    session.Finish();
    EXPECT_TRUE(session.Unexpected().empty()) << json(session.Transcript()).dump(1);
    return report;
}

// The file the first machine's settings give: every section in its order,
// each key in its order, "key=value" lines ended by CR LF.
std::string ExpectedFile(const std::string& codes, const std::string& fontData) {
    std::u16string t;
    auto section = [&](const char16_t* name) { t += u"[" + std::u16string(name) + u"]\r\n"; };
    auto keys = [&](std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows) {
        for (const auto& [key, value] : rows) t += std::u16string(key) + u"=" + value + u"\r\n";
    };
    section(u"ﾊﾞｰｼﾞｮﾝ情報");
    keys({{u"FileVersion", u"0003"}, {u"DriverVersion", u"0b00"}, {u"DriverName", u"Label"}});
    section(u"ﾄﾞﾗｲﾊﾞ情報");
    keys({{u"PaperID", u"258"},     {u"Copies", u"2"},      {u"VerticalBase", u"0"}, {u"HorizonBase", u"0"},
          {u"Orient", u"1"},        {u"Flip", u"0"},        {u"CutOffset", u"0"},    {u"PeelOffset", u"0"},
          {u"TearOffset", u"0"},    {u"PitchOffset", u"0"}, {u"ControlCut", u"0"},   {u"EndCut", u"0"},
          {u"CutNum", u"3"},        {u"Cutting", u"0"},     {u"Overlay", u"0"},      {u"SaveKey", u"1"},
          {u"SaveComment", u""},    {u"CallKey", u"0"},     {u"PrintMethod", u"0"},  {u"PrintSpeed", u"2"},
          {u"SensorKind", u"0"},    {u"MoveMode", u"0"},    {u"Dither", u"2"},       {u"ColorText", u"1"},
          {u"Position", u"1"},      {u"CompulsorySet", u"0"}});
    auto paper = [&](const char16_t* name, const char16_t* width, const char16_t* height, const char16_t* printWidth,
                     const char16_t* printHeight) {
        keys({{u"PaperName", name},          {u"PaperKind", u"0"},           {u"Thickness", u"3"},
              {u"LabelWidth", width},        {u"LabelHeight", height},       {u"GapSize", u"30"},
              {u"Unit", u"0"},               {u"PrintableLeft", u"0"},       {u"PrintableTop", u"0"},
              {u"PrintableWidth", printWidth}, {u"PrintableHeight", printHeight}, {u"Yoshi", u"0"},
              {u"UserDef", u"0"}});
    };
    section(u"ﾌﾘｰｻｲｽﾞ用紙");
    paper(u"フリーサイズ", u"630", u"580", u"600", u"550");
    section(u"ﾃﾞﾊﾞｲｽ情報");
    keys({{u"HeadDensity", u"305"}, {u"OverlayNum", u"0"}, {u"Mecha", u"0"}});
    section(u"ﾊｰﾌﾄｰﾝ情報");
    keys({{u"HTInfo.HalfToneFlags", u"2"},
          {u"HTInfo.HalfTonePatternSize", u"7"},
          {u"HTInfo.DevPelsDPI", u"0"},
          {u"HTInfo.ColorInfo.Red", u"6810,3050,0"},
          {u"HTInfo.ColorInfo.Green", u"2260,6550,0"},
          {u"HTInfo.ColorInfo.Blue", u"1810,500,0"},
          {u"HTInfo.ColorInfo.Cyan", u"2000,2450,65534"},
          {u"HTInfo.ColorInfo.Magenta", u"5210,2100,0"},
          {u"HTInfo.ColorInfo.Yellow", u"4750,5100,0"},
          {u"HTInfo.ColorInfo.AlignmentWhite", u"3324,3474,10000"},
          {u"HTInfo.ColorInfo.RedGamma", u"10000"},
          {u"HTInfo.ColorInfo.GreenGamma", u"10000"},
          {u"HTInfo.ColorInfo.BlueGamma", u"10000"},
          {u"HTInfo.ColorInfo.MagentaInCyanDye", u"1422"},
          {u"HTInfo.ColorInfo.YellowInCyanDye", u"952"},
          {u"HTInfo.ColorInfo.CyanInMagentaDye", u"787"},
          {u"HTInfo.ColorInfo.YellowInMagentaDye", u"495"},
          {u"HTInfo.ColorInfo.CyanInYellowDye", u"324"},
          {u"HTInfo.ColorInfo.MagentaInYellowDye", u"248"},
          {u"ColorAdjust.Size", u"24"},
          {u"ColorAdjust.Flags", u"0"},
          {u"ColorAdjust.IlluminantIndex", u"0"},
          {u"ColorAdjust.RedGamma", u"10000"},
          {u"ColorAdjust.GreenGamma", u"10000"},
          {u"ColorAdjust.BlueGamma", u"10000"},
          {u"ColorAdjust.ReferenceBlack", u"0"},
          {u"ColorAdjust.ReferenceWhite", u"10000"},
          {u"ColorAdjust.Contrast", u"0"},
          {u"ColorAdjust.Brightness", u"0"},
          {u"ColorAdjust.Colorfulness", u"0"},
          {u"ColorAdjust.RedGreenTint", u"0"}});
    section(u"用紙登録数");
    keys({{u"PaperNum", u"2"}});
    section(u"PAPER00");
    paper(u"標準ラベル１ 63 x 58 mm", u"630", u"580", u"600", u"550");
    section(u"PAPER01");
    paper(u"標準ラベル２ 107 x 200 mm", u"1070", u"2000", u"1040", u"2000");
    section(u"装飾ﾌｫﾝﾄ登録数");
    keys({{u"DecoFontNum", u"1"}});
    section(u"DECOFONT00");
    keys({{u"DecoFontName", u"Serial"}, {u"ResiFontName", u"X21"}, {u"Decorate", u"1"},     {u"Size", u"2"},
          {u"SizeX", u"0"},             {u"SizeY", u"0"},           {u"ExpandX", u"1"},      {u"ExpandY", u"1"},
          {u"Unit", u"0"},              {u"Pitch", u"1"},           {u"Rotate", u"0"},       {u"ColorRevolution", u"0"},
          {u"Smoothing", u"0"},         {u"Bold", u"0"},            {u"OutlineStyle", u"0"}, {u"Range", u"1"},
          {u"Mode", u"0"},              {u"PrintNum", u"1"},        {u"Incriment", u"1"},    {u"ActivateData", u"4"},
          {u"NegativeData", u"0"}});
    section(u"ﾊﾞｰｺｰﾄﾞﾌｫﾝﾄ登録数");
    keys({{u"BarFontNum", u"1"}});
    section(u"BARFONT00");
    keys({{u"BarFontName", u"Code"}, {u"FontCategory", u"8200"}, {u"BarcodeKind", u"100"}, {u"Range", u"0"},
          {u"Mode", u"0"},           {u"PrintNum", u"0"},        {u"Incriment", u"0"},     {u"ActiveData", u"0"},
          {u"NegativeData", u"0"},   {u"BarcodeID", u"100"},     {u"Rotate", u"0"},        {u"Unit", u"0"},
          {u"Expand", u"3"},         {u"Height", u"80"},         {u"Guide", u"1"}});
    section(u"ダウンロードフォント");
    const std::u16string codeText = qx::core::FromUtf8(codes), dataText = qx::core::FromUtf8(fontData);
    keys({{u"FONT_NUM", u"000001000000"},
          {u"FONT1_CODE_NUM", u"01"},
          {u"FONT1_CODE01", codeText.c_str()},
          {u"FONT1_DATA", dataText.c_str()}});
    section(u"同期印刷");
    keys({{u"SYNC", u"0"}});
    const std::pair<const char16_t*, const char16_t*> faces[] = {
        {u"CG Times", u"0"}, {u"CG Triumvirate", u"0"}, {u"HG明朝L", u"1"}, {u"HGゴシックB", u"1"}};
    for (int i = 0; i < 4; ++i) {
        const std::u16string name = u"TrueTypeﾌｫﾝﾄ0" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        section(name.c_str());
        keys({{u"DecoFontName", faces[i].first}, {u"Decorate", faces[i].second}, {u"Range", u"0"}, {u"Mode", u"0"},
              {u"PrintNum", u"1"}, {u"Incriment", u"1"}, {u"ActivateData", u"1"}, {u"NegativeData", u"0"}});
    }
    return qx::core::ToCodePage(932, t);
}

TEST(QxuiSettingsFile, SavedFileHoldsEverySettingAndLoadsIntoAFreshMachine) {
    // Two 6-byte codes of one part, and a small font body.
    const std::string codes = "814000000000824f00000100", fontData = "0a0b0c0d0e0f";
    const json decorated = {{"FontName", "Serial"}, {"FontKind", 0}, {"DecoFontName", "Serial"}, {"ResiFontName", "X21"},
                            {"Size", 2}, {"Decorate", 1}, {"ExpandX", 1}, {"ExpandY", 1}, {"Pitch", 1}, {"Range", 1},
                            {"PrintNum", 1}, {"Incriment", 1}, {"ActivateData", 4}};
    const json barcode = {{"FontName", "Code"}, {"FontKind", 1}, {"BarFontName", "Code"}, {"FontCategory", 8200},
                          {"BarcodeKind", 100},
                          {"BARCODEPARAM", {{"BarcodeID", 100}, {"Expand", 3}, {"Height", 80}, {"Guide", 1}}}};
    const json first = {
        {"printer",
         {{"name", "Label"},
          {"devmode", {{"Copies", 2}, {"CutNum", 3}}},
          {"data",
           {{"CreateFont Data", {decorated, barcode}},
            {"FONT_NUM", "000001000000"},
            {"FONT1_CODE_NUM", "0100"},
            {"FONT1_CODE01", codes},
            {"FONT1_DATA", fontData}}}}},
        {"machine", {{"files", {{"C:\\data\\readme.txt", {{"text", ""}}}}}}}};

    qx::ui::Reset();
    json saved, loaded;
    std::string file;
    {
        qx::sim::TempSimSystem sys;
        saved = RunPreferences(first, {{{"replace", {1176, kPath}}}, {{"click", 1060}}},
                               {{{"messagebox", "データを保存しました。"}, {"answer", "IDOK"}}});
        std::ifstream in(qx::sim::SimSystem::Current()->HostPath(std::string_view(kPath)), std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(file, ExpectedFile(codes, fontData));
    {
        qx::sim::TempSimSystem sys;
        const json second = {{"printer", {{"name", "Label"}}},
                             {"machine", {{"files", {{kPath, {{"hex", qx::core::ToHex(file.data(), file.size())}}}}}}}};
        loaded = RunPreferences(second, {{{"replace", {1178, kPath}}}, {{"click", 1061}}},
                                {{{"messagebox", "読み込んだクリエイトフォント名"}, {"answer", "IDOK"}},
                                 {{"messagebox", "データを読込みました。"}, {"answer", "IDOK"}}});
    }
    qx::ui::Reset();
    EXPECT_EQ(loaded["result"], 1);
    EXPECT_EQ(loaded["devmode"], saved["devmode"]);
    json savedData = saved["printerData"], loadedData = loaded["printerData"];
    EXPECT_EQ(savedData["BackupFile Write Name"]["hex"].get<std::string>().size(), 520u);
    EXPECT_EQ(loadedData["BackupFile Read Name"], savedData["BackupFile Write Name"]);
    savedData.erase("BackupFile Write Name");
    loadedData.erase("BackupFile Read Name");
    // The load writes SyncPrint at once; the first machine never stored one.
    EXPECT_EQ(loadedData["SyncPrint"], json({{"type", 4}, {"hex", "00000000"}}));
    loadedData.erase("SyncPrint");
    for (const auto& [name, value] : savedData.items()) EXPECT_EQ(loadedData[name], value) << name;
    EXPECT_EQ(loadedData.size(), savedData.size());
    EXPECT_TRUE(savedData.contains("FONT1_CODE01"));
    EXPECT_TRUE(savedData.contains("Agfa TrueType Font"));
}

// The names of the records of a printer data value (hex, 3136 bytes a
// record): the UTF-16 text at `offset` of each, up to its first zero.
std::vector<std::string> NamesIn(const json& value, size_t offset) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(qx::core::FromHex(value["hex"].get<std::string>(), &bytes));
    std::vector<std::string> names;
    for (size_t at = 0; at + 3136 <= bytes.size(); at += 3136) {
        std::u16string name;
        for (size_t i = at + offset; bytes[i] != 0 || bytes[i + 1] != 0; i += 2)
            name += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        names.push_back(qx::core::ToUtf8(name));
    }
    return names;
}

// Create fonts and TrueType faces named in every form the profile reader
// would change, on one printer: decorated fonts typed into the decorated-font
// dialog (quotes around the name, none within them, a space at either end),
// and through printer data what no dialog types (a tab at either end, a
// barcode font in quotes, the four TrueType faces), with a paper name in
// quotes and a comment that fills its field. Saved from its printing
// preferences to a settings file and loaded into those of a second printer
// of the same machine, every font comes back byte for byte with its name,
// every face with its name, and the settings byte for byte; the file
// carries each such name in one more pair of quotes.
TEST(QxuiSettingsFile, EveryNameComesBackTheSameOnASecondPrinter) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("qxui_names_machine." + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::string rootOption = "--root " + root.string();
    auto decorated = [](const std::string& name) {
        return json{{"FontName", name}, {"FontKind", 0}, {"DecoFontName", name}, {"ResiFontName", "X21"},
                    {"Size", 2}, {"Decorate", 1}, {"ExpandX", 1}, {"ExpandY", 1}, {"Pitch", 1}};
    };
    const json barcode = {{"FontName", "\"Bars\""}, {"FontKind", 1}, {"BarFontName", "\"Bars\""},
                          {"FontCategory", 8200}, {"BarcodeKind", 100},
                          {"BARCODEPARAM", {{"BarcodeID", 100}, {"Expand", 3}, {"Height", 80}}}};
    const std::vector<std::string> faces = {"\"Face\"", " Face", "Face\t", "\tFace"};
    json agfa = json::array();
    for (const std::string& face : faces)
        agfa.push_back({{"FontName", face}, {"FontKind", 2}, {"DecoFontName", face}, {"ResiFontName", "CG Times"},
                        {"PrintNum", 1}, {"Incriment", 1}, {"ActivateData", 1}});
    // A paper name in quotes, and an overlay comment that fills its field as
    // the extended page stores one of 16 bytes.
    const json first = {{"printer",
                         {{"name", "First"},
                          {"add", true},
                          {"devmode", {{"PaperID", 257}, {"FreePaper", {{"PaperName", "\"Lot\""}}},
                                       {"SaveComment", "0123456789abcdef"}}},
                          {"data", {{"CreateFont Data", {decorated("\tTab"), decorated("Tab\t"), barcode}},
                                    {"Agfa TrueType Font", agfa}}}}}};
    const std::vector<std::string> typed = {"\"Lot\"", "\"\"", " Lead", "Trail "};
    json script = json::array();
    json sheet = {{"page", 129}};
    json actions = json::array({sheet});
    for (size_t i = 0; i < typed.size(); ++i) actions.push_back({{"click", 1133}});
    for (const json& a : {json{{"page", 102}}, json{{"click", 1180}}, json{{"ok", true}}}) actions.push_back(a);
    script.push_back({{"sheet", true}, {"do", actions}});
    for (const std::string& name : typed)
        script.push_back({{"dialog", 125}, {"do", {{{"replace", {1144, name}}}, {{"ok", true}}}}});
    script.push_back({{"dialog", 153}, {"do", {{{"replace", {1176, "names.ini"}}}, {{"click", 1060}}, {{"click", 1209}}}}});
    script.push_back({{"messagebox", "データを保存しました。"}, {"answer", "IDOK"}});
    const qxuitest::ProgramRun saved = qxuitest::RunQxui("qxui_names_save", first, script.dump(), "preferences", rootOption);
    ASSERT_EQ(saved.status, 0) << saved.Explain();

    const json second = {{"printer", {{"name", "Second"}, {"add", true}}}};
    const qxuitest::ProgramRun loaded = qxuitest::RunQxui("qxui_names_load", second, R"([
        {"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"ok": true}]},
        {"dialog": 153, "do": [{"replace": [1178, "names.ini"]}, {"click": 1061}, {"click": 1209}]},
        {"messagebox": "読み込んだクリエイトフォント名", "answer": "IDOK"},
        {"messagebox": "データを読込みました。", "answer": "IDOK"}])", "preferences", rootOption);
    ASSERT_EQ(loaded.status, 0) << loaded.Explain();

    const json& before = saved.report["printerData"];
    const json& after = loaded.report["printerData"];
    // Decorated fonts first, the stored ones before those the dialog added.
    const std::vector<std::string> fonts = {"\tTab", "Tab\t", "\"Lot\"", "\"\"", " Lead", "Trail ", "\"Bars\""};
    EXPECT_EQ(NamesIn(before["CreateFont Data"], 0), fonts);
    EXPECT_EQ(NamesIn(after["CreateFont Data"], 0), fonts);
    EXPECT_EQ(NamesIn(after["CreateFont Data"], 66), fonts);
    EXPECT_TRUE(after["CreateFont Data"] == before["CreateFont Data"]);
    EXPECT_EQ(after["CreateFont Number"], before["CreateFont Number"]);
    EXPECT_EQ(NamesIn(after["Agfa TrueType Font"], 0), faces);
    EXPECT_EQ(NamesIn(after["Agfa TrueType Font"], 66), faces);
    EXPECT_TRUE(after["Private DevMode"] == before["Private DevMode"]);

    std::ifstream in(root / "C" / "Windows" / "System32" / "names.ini", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* line : {"DecoFontName=\"\tTab\"\r\n", "DecoFontName=\"Tab\t\"\r\n", "DecoFontName=\"\"Lot\"\"\r\n",
                             "DecoFontName=\"\"\"\"\r\n", "DecoFontName=\" Lead\"\r\n", "DecoFontName=\"Trail \"\r\n",
                             "BarFontName=\"\"Bars\"\"\r\n", "DecoFontName=\"\"Face\"\"\r\n", "DecoFontName=\" Face\"\r\n",
                             "DecoFontName=\"Face\t\"\r\n", "DecoFontName=\"\tFace\"\r\n", "PaperName=\"\"Lot\"\"\r\n",
                             "SaveComment=0123456789abcdef\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line;
    std::filesystem::remove_all(root);
}

// Runs qxprint on the machine at `root` with a job file; answers its exit
// status and what it wrote to standard error.
std::pair<int, std::string> RunQxprint(const std::filesystem::path& root, const json& job) {
    const std::filesystem::path dir = root.string() + ".job";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "job.json") << job.dump();
    const std::string command = std::string(QX_BIN_DIR) + "/qxprint " + (dir / "job.json").string() + " --root " +
                                root.string() + " -o " + (dir / "out.kvml").string() + " 2> " +
                                (dir / "said.txt").string();
    const int status = std::system(command.c_str());
    std::ifstream said(dir / "said.txt");
    std::string errors((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    said.close();
    std::filesystem::remove_all(dir);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, errors};
}

// One rule of stored names at every store of a create-font or TrueType name:
// the decorated-font dialog (125), a job file's and a setup's printer data,
// and a settings-file load. A name the rule refuses is refused at each with
// its message (the dialog's box, one line naming the field, the load's box
// naming section and key before "データを読み込む事ができませんでした。");
// a name it takes, from each store, is saved from the first printer and
// loaded onto a second, where every record comes back byte for byte.
// U+301C, U+00A5 and U+2212 come back from code page 932 as U+FF5E, '\' and
// U+FF0D, so a file never holds them: a load reads the code page's own.
TEST(QxuiSettingsFile, EveryStoreHoldsANameToOneRuleAndWhatItTakesComesBackTheSame) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("qxui_stored_texts." + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::string rootOption = "--root " + root.string();
    const std::string full15 = "ラベルラベルラベルラベルラベル";  // 30 bytes in code page 932
    const std::string bad = "不正な文字が使用されています。";
    const std::string changed = "holds a character that code page 932 gives back as another: ";
    const std::string visible = "must hold visible text, not only spaces";
    struct Row {
        const char* What;
        std::string Name;
        std::string Box;      // the dialog's message; empty: no one types it (a single-line edit)
        std::string Line;     // the fault a job file, a setup and a load name
        bool Loadable = true;  // a settings file can hold it
    };
    const Row refused[] = {
        {"U+301C", "W\u301CX", bad, changed + "U+301C", false},
        {"U+00A5", "\u00A5100", bad, changed + "U+00A5", false},
        {"U+2212", "\u22125", bad, changed + "U+2212", false},
        {"a line break", "Line\rTwo", "", "may hold no line break"},
        {"32 bytes", full15 + "xy", "文字数が多すぎます。", "is 32 bytes long in code page 932; at most 31 fit"},
        {"empty", "", "登録フォント名を入力して下さい。", visible},
        {"blank", " \u3000 ", "登録フォント名を入力して下さい。", visible},
    };
    // Names each store takes: U+FF5E as an input method types it, and 31
    // bytes; a letter tells the stores apart.
    auto taken = [&](const std::string& store) {
        return std::vector<std::string>{store + "\uFF5E" + store, store + full15};
    };
    auto decorated = [](const std::string& name) {
        return json{{"FontName", name}, {"FontKind", 0}, {"DecoFontName", name}, {"ResiFontName", "X21"}, {"Size", 2}};
    };
    auto face = [](const std::string& name) {
        return json{{"FontName", name}, {"FontKind", 2}, {"DecoFontName", name}, {"ResiFontName", "CG Times"},
                    {"PrintNum", 1}, {"Incriment", 1}, {"ActivateData", 1}};
    };
    const json openFile = {{"sheet", true}, {"do", {{{"page", 102}}, {{"click", 1180}}, {{"ok", true}}}}};
    const json loadDialog = {{"dialog", 153},
                             {"do", {{{"replace", {1178, "names.ini"}}}, {{"click", 1061}}, {{"click", 1209}}}}};

    // The job file stores its names on the first printer; printing
    // preferences there take the setup's TrueType faces, add the names
    // typed into the dialog after refusing the others, and save the file.
    const std::vector<std::string> jobNames = taken("J"), dialogNames = taken("D"), setupNames = taken("S"),
                                   loadNames = taken("L");
    json jobFonts = json::array();
    for (const std::string& name : jobNames) jobFonts.push_back(decorated(name));
    const auto [status, errors] = RunQxprint(
        root, {{"printer", {{"name", "First"}, {"add", true}, {"data", {{"CreateFont Data", jobFonts}}}}},
               {"pages", json::array()}});
    ASSERT_EQ(status, 0) << errors;
    json faces = json::array({face(setupNames[0]), face(setupNames[1]), face("CG Times"), face("HGゴシックB")});
    json actions = json::array({{{"page", 129}}});
    json script = json::array();
    size_t boxes = 1;  // and the save's
    for (const Row& r : refused) {
        if (r.Box.empty()) continue;
        ++boxes;
        actions.push_back({{"click", 1133}});
        script.push_back({{"dialog", 125}, {"do", {{{"replace", {1144, r.Name}}}, {{"ok", true}}, {{"cancel", true}}}}});
        script.push_back({{"messagebox", r.Box}, {"answer", "IDOK"}});
    }
    for (const std::string& name : dialogNames) {
        actions.push_back({{"click", 1133}});
        script.push_back({{"dialog", 125}, {"do", {{{"replace", {1144, name}}}, {{"ok", true}}}}});
    }
    for (const json& a : openFile["do"]) actions.push_back(a);
    script.insert(script.begin(), json{{"sheet", true}, {"do", actions}});
    script.push_back({{"dialog", 153}, {"do", {{{"replace", {1176, "names.ini"}}}, {{"click", 1060}}, {{"click", 1209}}}}});
    script.push_back({{"messagebox", "データを保存しました。"}, {"answer", "IDOK"}});
    const qxuitest::ProgramRun saved = qxuitest::RunQxui(
        "qxui_stored_save", {{"printer", {{"name", "First"}, {"data", {{"Agfa TrueType Font", faces}}}}}},
        script.dump(), "preferences", rootOption);
    ASSERT_EQ(saved.status, 0) << saved.Explain();
    EXPECT_EQ(saved.Events("messagebox").size(), boxes) << saved.Explain();

    // The file, with two fonts more as a person writes them, is loaded onto
    // a second printer.
    const std::filesystem::path path = root / "C" / "Windows" / "System32" / "names.ini";
    std::string savedFile;
    {
        std::ifstream in(path, std::ios::binary);
        savedFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string file = savedFile;
    const size_t count = file.find("DecoFontNum=4\r\n");
    ASSERT_NE(count, std::string::npos);
    file.replace(count, 15, "DecoFontNum=6\r\n");
    for (size_t i = 0; i < loadNames.size(); ++i)
        file += qx::core::ToCodePage(932, qx::core::FromUtf8("[DECOFONT0" + std::to_string(4 + i) +
                                                             "]\r\nDecoFontName=" + loadNames[i] + "\r\n"));
    std::ofstream(path, std::ios::binary) << file;
    const qxuitest::ProgramRun loaded = qxuitest::RunQxui(
        "qxui_stored_second", {{"printer", {{"name", "Second"}, {"add", true}}}},
        json::array({openFile, loadDialog,
                     {{"messagebox", "読み込んだクリエイトフォント名"}, {"answer", "IDOK"}},
                     {{"messagebox", "データを読込みました。"}, {"answer", "IDOK"}}})
            .dump(),
        "preferences", rootOption);
    ASSERT_EQ(loaded.status, 0) << loaded.Explain();

    const json& before = saved.report["printerData"];
    const json& after = loaded.report["printerData"];
    std::vector<std::string> fonts = jobNames;
    fonts.insert(fonts.end(), dialogNames.begin(), dialogNames.end());
    EXPECT_EQ(NamesIn(before["CreateFont Data"], 0), fonts);
    fonts.insert(fonts.end(), loadNames.begin(), loadNames.end());
    EXPECT_EQ(NamesIn(after["CreateFont Data"], 0), fonts);
    EXPECT_EQ(NamesIn(after["CreateFont Data"], 66), fonts);
    // The first printer's records, byte for byte.
    const std::string kept = before["CreateFont Data"]["hex"];
    EXPECT_EQ(after["CreateFont Data"]["hex"].get<std::string>().substr(0, kept.size()), kept);
    // A settings file carries a face's name and numbering, not its resident face.
    const std::vector<std::string> faceNames = {setupNames[0], setupNames[1], "CG Times", "HGゴシックB"};
    EXPECT_EQ(NamesIn(before["Agfa TrueType Font"], 0), faceNames);
    EXPECT_EQ(NamesIn(after["Agfa TrueType Font"], 0), faceNames);
    EXPECT_EQ(NamesIn(after["Agfa TrueType Font"], 66), faceNames);

    // The job file and the setup refuse each name the rule refuses with one
    // line; so does a load of the saved file holding it in place of the
    // first name, with its box.
    for (const Row& r : refused) {
        SCOPED_TRACE(r.What);
        const json data = {{"CreateFont Data", {decorated(r.Name)}}};
        const auto [status, errors] = RunQxprint(
            root, {{"printer", {{"name", "Job"}, {"add", true}, {"data", data}}}, {"pages", json::array()}});
        EXPECT_EQ(status, 1);
        EXPECT_NE(errors.find("printer.data.CreateFont Data[0].DecoFontName: " + r.Line), std::string::npos) << errors;
        const qxuitest::ProgramRun setup =
            qxuitest::RunQxui("qxui_stored_setup", {{"printer", {{"name", "Setup"}, {"add", true}, {"data", data}}}},
                              json::array({openFile}).dump(), "preferences", rootOption);
        EXPECT_EQ(setup.status, 1);
        EXPECT_NE(setup.errors.find("printer.data.CreateFont Data[0].DecoFontName: " + r.Line), std::string::npos)
            << setup.errors;
        if (!r.Loadable) continue;
        // Blanks are written in quotes, which the reading strips.
        const std::string value = r.Name.find(' ') == 0 ? "\"" + r.Name + "\"" : r.Name;
        const std::string first = qx::core::ToCodePage(932, qx::core::FromUtf8("DecoFontName=" + jobNames[0]));
        std::string edited = savedFile;
        edited.replace(edited.find(first), first.size(),
                       qx::core::ToCodePage(932, qx::core::FromUtf8("DecoFontName=" + value)));
        std::ofstream(path, std::ios::binary) << edited;
        const std::string box =
            "[DECOFONT00] DecoFontName: " +
            (r.Line == visible ? std::string(r.Name.empty() ? "empty" : "no visible text") + "; DecoFontNum is 4"
                               : r.Line);
        const qxuitest::ProgramRun load = qxuitest::RunQxui(
            "qxui_stored_load", {{"printer", {{"name", "Load"}, {"add", true}}}},
            json::array({openFile, loadDialog,
                         {{"messagebox", box}, {"answer", "IDOK"}},
                         {{"messagebox", "データを読み込む事ができませんでした。"}, {"answer", "IDOK"}}})
                .dump(),
            "preferences", rootOption);
        EXPECT_EQ(load.status, 4) << load.Explain();
        EXPECT_EQ(load.Events("messagebox").size(), 2u) << load.Explain();
    }
    std::filesystem::remove_all(root);
}

// A settings file of another head density: one the driver works with (203)
// is asked about, taken on OK and stored with the sheet; one it cannot use
// (250) is refused before anything is asked, and the stored density stays.
TEST(QxuiSettingsFile, AFileOfAnotherHeadDensity) {
    auto file = [](const char16_t* density) {
        std::u16string t = u"[ﾊﾞｰｼﾞｮﾝ情報]\r\nFileVersion=0003\r\n[ﾄﾞﾗｲﾊﾞ情報]\r\n";
        for (const char16_t* key : {u"PaperID=258", u"Copies=4", u"VerticalBase=0", u"HorizonBase=0", u"Orient=1",
                                    u"Flip=0", u"CutOffset=0", u"PeelOffset=0", u"TearOffset=0", u"PitchOffset=0",
                                    u"ControlCut=0", u"EndCut=0", u"CutNum=1", u"Cutting=0", u"Overlay=0", u"SaveKey=1",
                                    u"CallKey=0", u"PrintMethod=0", u"PrintSpeed=2", u"SensorKind=0", u"MoveMode=0",
                                    u"Dither=2", u"ColorText=1"})
            t += std::u16string(key) + u"\r\n";
        t += u"[ﾃﾞﾊﾞｲｽ情報]\r\nHeadDensity=" + std::u16string(density) + u"\r\nOverlayNum=0\r\nMecha=0\r\n";
        // Every TrueType face with its name: a face without one is refused.
        for (const char16_t* face : {u"00]\r\nDecoFontName=CG Times", u"01]\r\nDecoFontName=CG Triumvirate",
                                     u"02]\r\nDecoFontName=HG明朝L", u"03]\r\nDecoFontName=HGゴシックB"})
            t += u"[TrueTypeﾌｫﾝﾄ" + std::u16string(face) + u"\r\n";
        const std::string bytes = qx::core::ToCodePage(932, t);
        return json{{"printer", {{"name", "Label"}}},
                    {"machine", {{"files", {{kPath, {{"hex", qx::core::ToHex(bytes.data(), bytes.size())}}}}}}}};
    };
    // The stored head density: bytes 3162 and 3163 of "Private DevMode" (305 is 31 01).
    auto storedDensity = [](const json& report) {
        return report["printerData"]["Private DevMode"]["hex"].get<std::string>().substr(3162 * 2, 4);
    };
    const json load = {{{"replace", {1178, kPath}}}, {{"click", 1061}}};
    qx::ui::Reset();
    json taken, refused;
    {
        qx::sim::TempSimSystem sys;
        taken = RunPreferences(file(u"203"), load,
                               {{{"messagebox", "ヘッド密度の[印字解像度]が異なるデータです。\n現在の情報が更新されます。ファイルのデータを読み込みますか？"},
                                 {"answer", "IDOK"}},
                                {{"messagebox", "特に以下のデータについて、現在の解像度で"}, {"answer", "IDOK"}},
                                {{"messagebox", "データを読込みました。"}, {"answer", "IDOK"}}});
    }
    {
        qx::sim::TempSimSystem sys;
        refused = RunPreferences(file(u"250"), load,
                                 {{{"messagebox", "このファイルのヘッド密度[印字解像度]または機構の設定は、このプリンタでは使用できません。"},
                                   {"answer", "IDOK"}},
                                  {{"messagebox", "データを読み込む事ができませんでした。"}, {"answer", "IDOK"}}});
    }
    qx::ui::Reset();
    EXPECT_EQ(storedDensity(taken), "cb00");
    EXPECT_EQ(storedDensity(refused), "3101");
}

// Whether a run met every step of its script and nothing else.
bool RanThrough(const qxuitest::ProgramRun& run) {
    const std::vector<json> ends = run.Events("end");
    return run.Events("unexpected").empty() && ends.size() == 1 && ends[0]["unused_steps"] == 0;
}

// The bytes of the file `path`, empty when there is none.
std::string HostBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A barcode's data may hold a line break: a CUSTOM font made in the
// barcode-font dialog, its library's record giving the ZipCode "12\n3456",
// and a 2D33 font stored with the data "Line1\r\nLine2" print them as
// stored. A save of the printer's settings, which would cut them at the
// break, is refused naming the first font's (the stored one, then 2401);
// the file there and the remembered name stay as they were.
TEST(QxuiSettingsFile, ABarcodeDataLineBreakPrintsAndRefusesTheSave) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("qxui_linebreak." + std::to_string(::getpid()));
    const std::filesystem::path root = dir / "m";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string rootOption = "--root " + root.string();
    const json code2d = {{"FontName", "Code2D"}, {"FontKind", 1}, {"BarFontName", "Code2D"}, {"FontCategory", 8200},
                         {"BarcodeKind", 2700},
                         {"BARCODEPARAM", {{"BarcodeID", 2700}, {"Unit", 2}, {"CellSize", 4}, {"Normal", "Line1\r\nLine2"}}}};
    const json setup = {
        {"printer", {{"name", "Label"}, {"add", true}, {"data", {{"CreateFont Data", {code2d}}}}}},
        {"fakes", {{"barlib", {{"defaults", {{"CUSTOM", "140500000000000000000200070031320a33343536"}}}}}}},
        {"machine", {{"files", {{kPath, {{"text", "[x]\r\nkept\r\n"}}}}}}}};
    const qxuitest::ProgramRun made = qxuitest::RunQxui("qxui_linebreak_make", setup, R"([
        {"sheet": true, "do": [{"page": 129}, {"click": 1049}, {"ok": true}]},
        {"dialog": 127, "do": [{"replace": [1049, "Zip"]}, {"select": [1165, 12]}, {"ok": true}]}])",
                                                        "preferences", rootOption);
    ASSERT_EQ(made.status, 0) << made.Explain();

    std::ofstream(dir / "job.json") << R"({"printer": {"name": "Label"}, "pages": [[
        {"op": "text", "face": "Zip", "height": 40, "origin": [60, 100], "text": "1"},
        {"op": "text", "face": "Code2D", "height": 40, "origin": [60, 300], "text": "2"}]]})";
    const std::string print = std::string(QX_BIN_DIR) + "/qxprint " + (dir / "job.json").string() + " " + rootOption +
                              " -o " + (dir / "out.kvml").string() + " 2> " + (dir / "errors.txt").string();
    ASSERT_EQ(std::system(print.c_str()), 0) << HostBytes(dir / "errors.txt");
    const std::string printed = HostBytes(dir / "out.kvml");
    EXPECT_NE(printed.find("\x1b" "BZ12\n3456"), std::string::npos);
    EXPECT_NE(printed.find(",Line1\r\nLine2"), std::string::npos);

    const qxuitest::ProgramRun refused = qxuitest::RunQxui("qxui_linebreak_save", {{"printer", {{"name", "Label"}}}}, R"([
        {"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"ok": true}]},
        {"dialog": 153, "do": [{"replace": [1176, "C:\\data\\label.ini"]}, {"click": 1060}, {"click": 1209}]},
        {"messagebox": "[BARFONT00] Normal: holds a line break, which a settings file cannot carry", "answer": "IDOK"},
        {"messagebox": "データを保存できませんでした。", "answer": "IDOK"}])", "preferences", rootOption);
    ASSERT_TRUE(RanThrough(refused)) << refused.Explain();
    EXPECT_EQ(refused.status, 4) << refused.Explain();  // the save showed its failure
    EXPECT_EQ(HostBytes(root / "C" / "data" / "label.ini"), "[x]\r\nkept\r\n");
    EXPECT_FALSE(refused.report["printerData"].contains("BackupFile Write Name"));
    std::filesystem::remove_all(dir);
}

// A setting the driver holds to a range, written past its 16 bits, refuses
// the file with a box naming its section, key and value as written, then
// 2405; the machine's registry stays byte for byte. The head density is so
// refused before the question about another density.
TEST(QxuiSettingsFile, ASettingPastSixteenBitsRefusesTheLoad) {
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("qxui_wide_machine." + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::string rootOption = "--root " + root.string();
    const qxuitest::ProgramRun saved = qxuitest::RunQxui("qxui_wide_save", {{"printer", {{"add", true}}}}, R"([
        {"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"ok": true}]},
        {"dialog": 153, "do": [{"replace": [1176, "label.ini"]}, {"click": 1060}, {"click": 1209}]},
        {"messagebox": "データを保存しました。", "answer": "IDOK"}])", "preferences", rootOption);
    ASSERT_EQ(saved.status, 0) << saved.Explain();
    const std::filesystem::path file = root / "C" / "Windows" / "System32" / "label.ini";
    const std::string good = HostBytes(file);
    const struct {
        std::string Key, Value, Box;
    } rows[] = {
        {"Copies", "65537", "[ﾄﾞﾗｲﾊﾞ情報] Copies: 65537 is not one"},
        {"PaperID", "4294967297", "[ﾄﾞﾗｲﾊﾞ情報] PaperID: 4294967297 is not one"},
        {"HeadDensity", "65537", "[ﾃﾞﾊﾞｲｽ情報] HeadDensity: 65537 is not one"},
        {"LabelWidth", "4294967297", "[ﾌﾘｰｻｲｽﾞ用紙] LabelWidth: 4294967297 is not one"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Box);
        // The key's first line, its value replaced.
        const size_t at = good.find("\r\n" + row.Key + "=");
        ASSERT_NE(at, std::string::npos);
        const size_t value = at + row.Key.size() + 3;
        std::string edited = good;
        edited.replace(value, good.find("\r\n", value) - value, row.Value);
        std::ofstream(file, std::ios::binary) << edited;
        const std::string registry = HostBytes(root / "registry.json");
        ASSERT_FALSE(registry.empty());
        json script = json::parse(R"([
            {"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"cancel": true}]},
            {"dialog": 153, "do": [{"replace": [1178, "label.ini"]}, {"click": 1061}, {"click": 1209}]}])");
        script.push_back({{"messagebox", row.Box}, {"answer", "IDOK"}});
        script.push_back({{"messagebox", "データを読み込む事ができませんでした。"}, {"answer", "IDOK"}});
        const qxuitest::ProgramRun loaded =
            qxuitest::RunQxui("qxui_wide_load", json::object(), script.dump(), "preferences", rootOption);
        EXPECT_TRUE(RanThrough(loaded)) << loaded.Explain();
        EXPECT_EQ(loaded.status, 4) << loaded.Explain();  // the load showed its failure
        EXPECT_TRUE(HostBytes(root / "registry.json") == registry);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
