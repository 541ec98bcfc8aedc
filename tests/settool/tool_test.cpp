// The tool end to end: Morcle_QX_x64 run from UI scripts against simprinter
// over LAN (status 3 and 4), RS-232C and IEEE 1284, with printer faults.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/settool/toolrun.h"

using namespace toolrun;

namespace {

// A status-4 LAN query must fill the main dialog's controls from the printer's reply and send
// nothing but the query.
TEST_F(Tool, QueryOverLanStatus4ShowsThePrintersSettings) {
    // Cutter, label 100.0 x 50.0 mm, base -10 / 20, buzzer 5.
    Printer printer(dir, {"--lan", Loopback(31)},
                    {{"settings", "030002000000004103000000000000" "04B00258FFF60014" "00000000" "00" "05" "00"}});
    // 1125 opens the LAN dialog that LanSetup answers, 1121 queries, the await waits for the
    // completion box, the dump records the control texts that Control() reads, and 2 closes.
    json script = json::array({
        {{"dialog", 102},
         {"do", {{{"click", 1125}}, {{"click", 1121}}, {{"await", "情報取得が完了"}}, {{"dump", true}}, {{"click", 2}}}}},
        LanSetup(Loopback(31), 4),
        {{"messagebox", "情報取得が完了"}, {"answer", "IDOK"}},
    });
    ASSERT_EQ(RunTool(script), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    // Each shown box is recorded as its icon word, a space and its text.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"information " + kDone604});
    EXPECT_EQ(Control(102, 1008)["text"], "カッタ");
    EXPECT_EQ(Control(102, 1099)["text"], "100.0");
    EXPECT_EQ(Control(102, 1102)["text"], "50.0");
    EXPECT_EQ(Control(102, 1104)["text"], "-10");
    EXPECT_EQ(Control(102, 1106)["text"], "20");
    EXPECT_EQ(Control(102, 1025)["text"], "音量5");
    std::string ip = Loopback(31);
    // The address is shown with commas in place of the dots.
    std::replace(ip.begin(), ip.end(), '.', ',');
    EXPECT_EQ(Control(102, 1123)["text"], "IP：" + ip + "  プロトコル：ステータス4（ドライバ専用） タイムアウト：2000");
    EXPECT_EQ(printer.Commands(), std::vector<std::string>{"settings-query lan-send 014D47"});
}

TEST_F(Tool, ExecuteOverLanStatus3SendsTheSettingsBlock) {
    Printer printer(dir, {"--lan", Loopback(32), "--lan-mode", "3"});
    json script = json::array({
        {{"dialog", 102},
         {"do",
          {{{"click", 1125}},
           {{"select", {1008, 2}}},
           {{"select", {1012, 5}}},
           {{"replace", {1099, "83.3"}}},
           {{"replace", {1104, ""}}},
           {{"type", {1104, "-2"}}},
           {{"click", 1122}},
           {{"await", "設定が完了"}},
           {{"click", 2}}}}},
        LanSetup(Loopback(32), 3),
        {{"messagebox", "設定が完了"}, {"answer", "IDOK"}},
    });
    ASSERT_EQ(RunTool(script), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    // The command is compared byte for byte as hex, so any change in the block's layout or framing
    // fails here.
    EXPECT_EQ(printer.Commands(),
              std::vector<std::string>{"settings-execute lan-send 1B411B5047" "020002000000004603000000000000"
                                       "03E804E0FFFE0000" "00000000" "00" "03" "00" "1B5A"});
}

TEST_F(Tool, TestPrintOverRs232c) {
    // The printer's received bytes go to in.bin, so the raw stream can be checked apart from the
    // command log.
    Printer printer(dir, {"--com", (dir / "com1").string(), "--in-bytes", (dir / "in.bin").string()});
    json script = json::array({
        {{"dialog", 102},
         {"do", {{{"click", 1077}}, {{"click", 1125}}, {{"click", 1003}}, {{"await", "テスト印字用"}}, {{"click", 2}}}}},
        {{"dialog", 133}, {"do", {{{"select", {1053, 4}}}, {{"select", {1054, 2}}}, {{"click", 1}}}}},
        {{"messagebox", "テスト印字用"}, {"answer", "IDOK"}},
    });
    ASSERT_EQ(RunTool(script), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    EXPECT_EQ(printer.Commands(), std::vector<std::string>{"test-print com 1B411B5450311B5A"});
    std::ifstream in(dir / "in.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\x1B" "A" "\x1B" "TP1" "\x1B" "Z");
    bool line = false;
    // The printer's log must record the serial line opened at 115200 baud.
    for (const json& e : printer.Log()) line |= e.value("event", "") == "line" && e["baud"] == 115200;
    EXPECT_TRUE(line) << json(printer.Log()).dump();
}

TEST_F(Tool, PrinterInformationOverIeee1284) {
    // Firmware text of 20 bytes, font text of 10, 20 unused: hex digits.
    std::string version = "46572D312E3233" + std::string(26, '0') + "4B414E4A4931" + std::string(8, '0') +
                          std::string(40, '0');
    Printer printer(dir, {"--lpt", (dir / "lpt1").string()}, {{"version", version}});
    json script = json::array({
        {{"dialog", 102}, {"do", {{{"click", 1079}}, {{"menu", 32779}}, {{"click", 2}}}}},
        {{"dialog", 137}, {"do", {{{"click", 1018}}, {{"await", "情報取得が完了"}}, {{"dump", true}}, {{"click", 2}}}}},
        {{"messagebox", "情報取得が完了"}, {"answer", "IDOK"}},
    });
    ASSERT_EQ(RunTool(script), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    EXPECT_EQ(Control(137, 1019)["text"], "FW-1.23");
    EXPECT_EQ(Control(137, 1020)["text"], "KANJI1");
    EXPECT_EQ(printer.Commands(), std::vector<std::string>{"version-query lpt 015342"});
}

// The run's status follows the last attempt of each operation: a failure's
// message (the printer's faults among them) ends it 4 unless a later attempt
// of the same operation succeeded; warnings, questions and another
// operation's success change nothing.
TEST_F(Tool, TheStatusFollowsTheLastAttemptOfEachOperation) {
    const std::string open209 = "hand オープンに失敗しました。\n通信設定の確認を行ってから再度、設定をしてください。\nRS-232C、IEEE1284の場合、ポートが専有されている可能性があります。";
    const std::string receive213 = "hand データの受信に失敗しました。\n通信設定の確認を行ってから再度、情報取得をしてください。";
    const std::string bad303 = "hand 取得したプリンタ動作設定のデータに問題があります。\nもう一度情報取得を行ってください。";
    const std::string replaced230 = "hand 範囲外のデータがありました。\n初期値に戻します。\n[印字濃度,印字濃度レベル,縦サイズ,横サイズ]";
    const std::string done604 = "information " + kDone604, done603 = "information プリンタへの設定が完了",
                      done610 = "information テスト印字用のデータ送信が完了", bad310 = "hand 取得したバージョンのデータに問題",
                      badBase222 = "hand 縦印字基点補正値の設定が不正です。", badAddress218 = "hand IPアドレスの値に誤り",
                      saveFailed311 = "hand 設定ファイルを保存することが出来ませんでした。",
                      otherModel216 = "hand 指定されたファイルは他の機種の設定ファイルです。",
                      unexpected281 = "hand 予期せぬファイルです。", modified = "exclamation ファイル ours.ini の内容が変更";
    // ours.ini is the smallest file the tool accepts. other.ini differs only in MODEL and is
    // refused.
    fs::create_directories(dir / "machine" / "C" / "data");
    std::ofstream(dir / "machine" / "C" / "data" / "ours.ini", std::ios::binary)
        << "[SYSTEM]\r\nMODEL=PLAXEN\r\n[PRINTER]\r\nHAKURIMAI=0\r\n";
    std::ofstream(dir / "machine" / "C" / "data" / "other.ini", std::ios::binary)
        << "[SYSTEM]\r\nMODEL=OTHER\r\n[PRINTER]\r\nHAKURIMAI=0\r\n";

    // Script pieces: the LAN dialog opened and answered, a button clicked
    // until a box shows, a box answered, a file dialog answered.
    const json aim = {{"click", 1125}};
    // Both helpers drop the icon word, up to the first space, because scripts match on the text
    // alone.
    auto until = [](int button, const std::string& box) {
        return std::vector<json>{{{"click", button}}, {{"await", box.substr(box.find(' ') + 1)}}};
    };
    auto answer = [](const std::string& box, const char* button = "IDOK") {
        return json{{"messagebox", box.substr(box.find(' ') + 1)}, {"answer", button}};
    };
    auto file = [](const char* path) { return json{{"file", path}}; };
    // Concatenates script pieces in order.
    auto join = [](std::initializer_list<std::vector<json>> parts) {
        std::vector<json> out;
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // Only the nth settings query gets no reply. nth 1 fails the first query, nth 2 the second.
    auto silentQuery = [](int nth) {
        return json{{"rules", {{{"on", "settings-query"}, {"nth", nth}, {"do", "silent"}}}}};
    };
    // Each LAN case has its own address, and none is shared between cases.
    const std::string live[] = {Loopback(60), Loopback(61), Loopback(62), Loopback(63), Loopback(64), Loopback(65),
                                Loopback(66), Loopback(67), Loopback(68), Loopback(69), Loopback(70)};
    const std::string dead = Loopback(79);  // nothing listens there
    // A null printer means the case needs no printer at all, as for file cases.
    struct Case {
        const char* name;
        const std::string* printer;  // its address; null: none
        json config;
        std::vector<json> main;   // the main dialog's actions before it closes
        std::vector<json> steps;  // what answers its dialogs and boxes, in order
        std::vector<std::string> boxes;  // icon and the start of each text shown
        int status;
    };
    // Status 4 follows whenever the last attempt of some operation failed. An out-of-range warning
    // ends 0. A failed write stays failed after a successful query, since that is another
    // operation. A successful open followed by a missing file ends 4. A cancelled question ends 0.
    const Case cases[] = {
        {"the printer silent", &live[0], silentQuery(1), join({{aim}, until(1121, receive213)}),
         {LanSetup(live[0], 4, "500"), answer(receive213)}, {receive213}, 4},
        {"the receive connection refused", &live[1], {{"refuse", {"lan-recv"}}}, join({{aim}, until(1121, open209)}),
         {LanSetup(live[1], 4, "500"), answer(open209)}, {open209}, 4},
        {"a reply cut short", &live[2], {{"rules", {{{"on", "settings-query"}, {"do", {{"short", 14}}}}}}},
         join({{aim}, until(1121, bad303)}), {LanSetup(live[2], 4, "500"), answer(done604), answer(bad303)},
         {done604, bad303}, 4},
        {"the connection closed", &live[3], {{"rules", {{{"on", "settings-query"}, {"do", {{"close", 4}}}}}}},
         join({{aim}, until(1121, receive213)}), {LanSetup(live[3], 4, "500"), answer(receive213)}, {receive213}, 4},
        {"values out of range are a warning", &live[4],
         {{"rules", {{{"on", "settings-query"}, {"do", {{"reply", "02" + std::string(60, '0') + "03"}}}}}}},
         join({{aim}, until(1121, replaced230)}), {LanSetup(live[4], 4, "500"), answer(done604), answer(replaced230)},
         {done604, replaced230}, 0},
        {"a failed query made good by the next", &live[5], silentQuery(1),
         join({{aim}, until(1121, receive213), until(1121, done604)}),
         {LanSetup(live[5], 4, "500"), answer(receive213), answer(done604)}, {receive213, done604}, 0},
        {"a query that succeeded, then failed", &live[6], silentQuery(2),
         join({{aim}, until(1121, done604), until(1121, receive213)}),
         {LanSetup(live[6], 4, "500"), answer(done604), answer(receive213)}, {done604, receive213}, 4},
        {"a failed write is not made good by a query", &live[7], json::object(),
         join({{aim}, until(1122, open209), {aim}, until(1121, done604)}),
         {LanSetup(dead, 4, "500"), answer(open209), LanSetup(live[7], 4, "500"), answer(done604)},
         {open209, done604}, 4},
        {"a write a control stopped", nullptr, json::object(),
         {{{"replace", {1104, ""}}}, {{"type", {1104, "-"}}}, {{"click", 1122}}}, {answer(badBase222)}, {badBase222}, 4},
        {"a write a control stopped, then made", &live[8], json::object(),
         join({{aim, {{"replace", {1104, ""}}}, {{"type", {1104, "-"}}}, {{"click", 1122}}, {{"replace", {1104, "0"}}}},
               until(1122, done603)}),
         {LanSetup(live[8], 4), answer(badBase222), answer(done603)}, {badBase222, done603}, 0},
        {"a warning of the LAN dialog", &live[9], json::object(), join({{aim}, until(1121, done604)}),
         {{{"dialog", 134},
           {"do", {{{"replace", {1063, "1.2.3"}}}, {{"click", 1}}, {{"replace", {1063, live[9]}}}, {{"click", 1062}}, {{"click", 1}}}}},
          answer(badAddress218), answer(done604)},
         {badAddress218, done604}, 0},
        {"a version reply without its frame", &live[10],
         {{"rules", {{{"on", "version-query"}, {"do", {{"reply", std::string(104, '0')}}}}}}},
         {aim, {{"menu", 32779}}},
         {LanSetup(live[10], 4), {{"dialog", 137}, {"do", join({until(1018, bad310), {{{"click", 2}}}})}},
          answer(done604), answer(bad310)},
         {done604, bad310}, 4},
        {"a save not stored", nullptr, json::object(), {{{"menu", 32773}}},
         {file("C:\\missing\\a.ini"), answer(saveFailed311)}, {saveFailed311}, 4},
        {"a failed save made good by Save As", nullptr, json::object(), {{{"menu", 32773}}, {{"menu", 32773}}},
         {file("C:\\missing\\a.ini"), answer(saveFailed311), file("C:\\data\\a.ini")}, {saveFailed311}, 0},
        {"another model's file", nullptr, json::object(), {{{"menu", 32771}}},
         {file("C:\\data\\other.ini"), answer(otherModel216)}, {otherModel216}, 4},
        {"a wrong extension, then a file taken", nullptr, json::object(), {{{"menu", 32771}}, {{"menu", 32771}}},
         {file("C:\\data\\ours.txt"), answer(unexpected281), file("C:\\data\\ours.ini")}, {unexpected281}, 0},
        {"a file taken, then a missing one", nullptr, json::object(), {{{"menu", 32771}}, {{"menu", 32771}}},
         {file("C:\\data\\ours.ini"), file("C:\\data\\none.ini"), answer(otherModel216)}, {otherModel216}, 4},
        {"the unsaved-changes question cancelled", nullptr, json::object(),
         {{{"menu", 32771}}, {{"select", {1008, 2}}}, {{"menu", 32771}}},
         {file("C:\\data\\ours.ini"), answer(modified, "IDCANCEL")}, {modified}, 0},
    };
    // A printer is started only for cases with an address. The optional is emplaced fresh each
    // time and goes out of scope at the iteration's end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Printer> printer;
        if (c.printer) printer.emplace(dir, std::vector<std::string>{"--lan", *c.printer}, c.config);
        std::vector<json> main = c.main;
        // Every script ends by closing the main dialog with button 2.
        main.push_back({{"click", 2}});
        json script = json::array({{{"dialog", 102}, {"do", main}}});
        for (const json& step : c.steps) script.push_back(step);
        // This is EXPECT rather than ASSERT, so a wrong status still lets the boxes be checked.
        EXPECT_EQ(RunTool(script), c.status) << Dump();
        EXPECT_TRUE(Clean()) << Dump();
        std::vector<std::string> shown = Boxes();
        ASSERT_EQ(shown.size(), c.boxes.size()) << Dump();
        // rfind at position 0 returning 0 is a starts-with test.
        for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].rfind(c.boxes[i], 0), 0u) << shown[i];
    }
}

// Asked to listen on a non-loopback address, simprinter must exit with status 2.
TEST_F(Tool, TheSimulatedPrinterListensOnLoopbackOnly) {
    pid_t pid = Spawn({(BinDir() / "simprinter").string(), "--log", (dir / "p.jsonl").string(), "--lan", "10.0.0.5"},
                      {}, -1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
