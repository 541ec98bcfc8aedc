// The tool end to end with settings files where the file dialog's Windows
// path lies, and with the printer-side interface pages against simprinter.
#include <algorithm>
#include <iterator>

#include "tests/settool/toolrun.h"

namespace {

using namespace toolrun;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Tool, SettingsFilesGoWhereTheFileDialogSays) {
    fs::create_directories(dir / "machine" / "C" / "data");
    std::ofstream(dir / "machine" / "C" / "data" / "hand.ini", std::ios::binary)
        << "[SYSTEM]\r\nMODEL=PLAXEN\r\n[PRINTER]\r\nHAKURIMAI=1\r\nPRINT=257\r\nSPEED=8\r\n";
    json script = json::array({
        {{"dialog", 102},
         {"do", {{{"select", {1012, 3}}}, {{"menu", 32773}}, {{"menu", 32771}}, {{"dump", true}}, {{"click", 2}}}}},
        {{"file", "C:\\data\\PRN12.ini"}},
        {{"file", "C:\\data\\hand.ini"}},
        {{"messagebox", "範囲外のデータ"}, {"answer", "IDOK"}},
    });
    ASSERT_EQ(RunTool(script), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    std::string saved = ReadFile(dir / "machine" / "C" / "data" / "PRN12.ini");
    const std::string head = "[SYSTEM]\r\nVERSION=1\r\nMODEL=PLAXEN\r\n[PRINTER]\r\nPRINT=1\r\nTYPE=0\r\n";
    EXPECT_EQ(saved.substr(0, head.size()), head);
    EXPECT_NE(saved.find("\r\nCONCENTRATION=D\r\nLEVEL=3\r\n"), std::string::npos);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"hand 範囲外のデータがありました。\n初期値に戻します。\n[印字動作]"});
    EXPECT_EQ(Control(102, 1008)["text"], "ティアオフ");  // PRINT=257 gave way to the default
    EXPECT_EQ(Control(102, 1007)["text"], "10インチ/s(250mm/s)");
    EXPECT_EQ(Control(102, 1108)["text"], "枚数指定なし");
    bool titled = false;
    for (const json& e : transcript) titled |= e.value("title", "") == "PLAXENプリンタ設定ツール   hand.ini";
    EXPECT_TRUE(titled) << Dump();
}

// Without --root, a run that saved a settings file says once that it went
// with the temporary machine, and the machine is gone; a run that saved
// nothing says nothing.
TEST_F(Tool, SaysWhenWhatItSavedGoesWithTheTemporaryMachine) {
    temporaryMachine = true;
    const json saveAs = json::array({
        {{"dialog", 102}, {"do", {{{"select", {1012, 3}}}, {{"menu", 32773}}, {{"click", 2}}}}},
        {{"file", "C:\\PRN12.ini"}},
    });
    ASSERT_EQ(RunTool(saveAs), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    EXPECT_EQ(errors, "Morcle_QX_x64: note: what this run stored is on a temporary machine, removed at the end of the "
                      "run; --root DIR keeps the machine in DIR\n");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    ASSERT_EQ(RunTool(json::array({{{"dialog", 102}, {"do", {{{"select", {1012, 3}}}, {{"click", 2}}}}}})), 0)
        << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    EXPECT_EQ(errors, "");
    // A run that saved and then failed to reach a printer (status 4) stored
    // all the same, and says so.
    const std::string open209 = "オープンに失敗しました。";
    const json saveThenQuery = json::array({
        {{"dialog", 102},
         {"do", {{{"select", {1012, 3}}}, {{"menu", 32773}}, {{"click", 1125}}, {{"click", 1121}},
                 {{"await", open209}}, {{"click", 2}}}}},
        {{"file", "C:\\PRN12.ini"}},
        LanSetup(Loopback(79), 4),  // nothing listens there
        {{"messagebox", open209}, {"answer", "IDOK"}},
    });
    // Its one line names the failed operation, the machine and the
    // transcript, before the note.
    ASSERT_EQ(RunTool(saveThenQuery), 4) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    const std::string failed = "Morcle_QX_x64: failed at the last attempt: the main dialog's query (machine " +
                               (dir / "tmp").string() + "/";
    const std::string note = "; transcript " + (dir / "transcript.jsonl").string() +
                             ")\nMorcle_QX_x64: note: what this run stored is on a temporary machine, removed at "
                             "the end of the run; --root DIR keeps the machine in DIR\n";
    EXPECT_EQ(errors.substr(0, failed.size()), failed) << errors;
    ASSERT_GT(errors.size(), note.size()) << errors;
    EXPECT_EQ(errors.substr(errors.size() - note.size()), note) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

// Save As over an existing settings file, the run killed as kill -9 ends it
// at each of its writes in turn: the file is the old one or the new one, whole.
TEST_F(Tool, SaveAsKilledAtAnyWriteLeavesTheOldFileOrTheNewOne) {
    const fs::path file = dir / "machine" / "C" / "data" / "PRN12.ini";
    fs::create_directories(file.parent_path());
    // Every key the tool writes holds a value it never writes, beside a
    // section of the file's own, so any mix of old and new values shows.
    std::string old = "[NOTE]\r\nBY=hand\r\n[SYSTEM]\r\nVERSION=0\r\nMODEL=OTHER\r\n[PRINTER]\r\n";
    for (const char* key : {"PRINT", "TYPE", "SPEED", "HAKURIMAI", "TUDOHAKKO", "CALENDAR", "CUTTER", "CONCENTRATION",
                            "LEVEL", "SENSOR", "ZEROSLASH", "KANJI", "ONLINEFEED", "FEED", "PROPORTIONAL", "LABELV",
                            "LABELH", "BASEV", "BASEH", "GAIBU", "GAIBUSAI", "SAIHAKKO", "XSHOKU", "BUZZER", "PITCHECK"})
        old += std::string(key) + "=99\r\n";
    const json script = json::array({
        {{"dialog", 102}, {"do", {{{"select", {1012, 3}}}, {{"menu", 32773}}, {{"click", 2}}}}},
        {{"file", "C:\\data\\PRN12.ini"}},
    });
    auto saveAs = [&](const std::string& environment) {
        std::ofstream(file, std::ios::binary) << old;
        toolEnv.clear();
        if (!environment.empty()) toolEnv.push_back(environment);
        return RunTool(script);
    };

    ASSERT_EQ(saveAs(""), 0) << Dump();
    const std::string saved = ReadFile(file);
    const std::string head = "[NOTE]\r\nBY=hand\r\n[SYSTEM]\r\nVERSION=1\r\nMODEL=PLAXEN\r\n[PRINTER]\r\n";
    EXPECT_EQ(saved.substr(0, head.size()), head);
    EXPECT_NE(saved.find("\r\nCONCENTRATION=D\r\n"), std::string::npos);
    EXPECT_EQ(saved.find("=99"), std::string::npos) << saved;

    // Killed at write 0, 1, ... until a run gets through every write it makes.
    bool completed = false;
    for (int write = 0; write < 100 && !completed; ++write) {
        SCOPED_TRACE(write);
        const int status = saveAs("QX_KILL_AT_WRITE=" + std::to_string(write));
        const std::string left = ReadFile(file);
        completed = status == 0;
        if (completed) {
            EXPECT_EQ(left, saved);
        } else {
            ASSERT_EQ(status, 128 + SIGKILL) << Dump();
            EXPECT_TRUE(left == old || left == saved) << left;
        }
    }
    EXPECT_TRUE(completed);
}

// Save As over a settings file of 4 MB, whose other section of 20,000 keys
// it keeps, then the file opened again: the tool's own file is taken whatever
// its size.
TEST_F(Tool, ASettingsFileOfAnySizeTheToolWroteOpensAgain) {
    const fs::path file = dir / "machine" / "C" / "data" / "big.ini";
    fs::create_directories(file.parent_path());
    std::string keep = "[KEEP]\r\n";
    for (int i = 0; i < 20000; ++i) keep += "K" + std::to_string(i) + "=" + std::string(200, 'v') + "\r\n";
    std::ofstream(file, std::ios::binary) << keep;
    json script = json::array({
        {{"dialog", 102},
         {"do",
          {{{"select", {1012, 3}}}, {{"menu", 32773}}, {{"select", {1012, 0}}}, {{"menu", 32771}}, {{"dump", true}},
           {{"click", 2}}}}},
        {{"file", "C:\\data\\big.ini"}},
        // The change after the save is thrown away: the file's value comes back.
        {{"messagebox", "の内容が変更されています"}, {"answer", "IDNO"}},
        {{"file", "C:\\data\\big.ini"}},
    });
    ASSERT_EQ(RunTool(script), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    EXPECT_EQ(Boxes().size(), 1u) << Dump();
    EXPECT_EQ(Control(102, 1012)["text"], "D");
    const std::string saved = ReadFile(file);
    EXPECT_GT(saved.size(), size_t{1} << 20);
    EXPECT_EQ(saved.substr(0, keep.size()), keep);
    EXPECT_NE(saved.find("\r\nCONCENTRATION=D\r\n"), std::string::npos);
}

TEST_F(Tool, InterfacePagesSetAndQueryThePrinter) {
    Printer printer(dir, {"--lan", Loopback(41)},
                    {{"serial", "0201020104"},
                     {"rules", {{{"on", "parallel-query"}, {"do", {{"reply", "02000A00"}}}}}}});
    toolArgs = {"--printer-pages"};
    json script = json::array({
        {{"dialog", 102},
         {"do",
          {{{"click", 1125}},
           {{"select", {1051, 1}}},
           {{"in", {140, {{"click", 1002}}}}},
           {{"await", "情報取得が完了"}},
           {{"in", {140, {{"dump", true}}}}},
           {{"in", {140, {{"select", {1130, 3}}}}}},
           {{"in", {140, {{"click", 1}}}}},
           {{"await", "設定が完了"}},
           {{"select", {1051, 2}}},
           {{"in", {141, {{"replace", {1006, "2500"}}}}}},
           {{"in", {141, {{"select", {1009, 1}}}}}},
           {{"in", {141, {{"click", 1}}}}},
           {{"await", "設定が完了"}},
           {{"in", {141, {{"click", 1002}}}}},
           {{"await", "IEEE1284設定のデータ"}},
           {{"in", {141, {{"click", 2}}}}}}}},
        LanSetup(Loopback(41), 4),
        {{"messagebox", "情報取得が完了"}, {"answer", "IDOK"}},
        {{"messagebox", "設定が完了"}, {"answer", "IDOK"}},
        {{"messagebox", "設定が完了"}, {"answer", "IDOK"}},
        {{"messagebox", "情報取得が完了"}, {"answer", "IDOK"}},
        {{"messagebox", "IEEE1284設定のデータ"}, {"answer", "IDOK"}},
    });
    // The IEEE 1284 page's last query showed a failure.
    ASSERT_EQ(RunTool(script), 4) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    // The query's values are shown: 38400 baud, 7 bits, even, 2 stop bits, status 3.
    EXPECT_EQ(Control(140, 1130)["text"], "38400");
    EXPECT_EQ(Control(140, 1009)["text"], "ステータス3");
    EXPECT_EQ(printer.Commands(), (std::vector<std::string>{"serial-query lan-send 014832",
                                                            "serial-settings lan-send 1B411B4932" "3331323134" "1B5A",
                                                            "parallel-settings lan-send 1B411B4931" "31" "303530" "1B5A",
                                                            "parallel-query lan-send 014831"}));
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 5u) << Dump();
    EXPECT_EQ(boxes[4], "hand 取得したIEEE1284設定のデータに問題があります。\nもう一度情報取得を行ってください。");
}

}  // namespace
