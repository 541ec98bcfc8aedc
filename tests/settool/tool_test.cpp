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
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/settool/toolrun.h"

using namespace toolrun;

namespace {

TEST_F(Tool, QueryOverLanStatus4ShowsThePrintersSettings) {
    // Cutter, label 100.0 x 50.0 mm, base -10 / 20, buzzer 5.
    Printer printer(dir, {"--lan", Loopback(31)},
                    {{"settings", "030002000000004103000000000000" "04B00258FFF60014" "00000000" "00" "05" "00"}});
    json script = json::array({
        {{"dialog", 102},
         {"do", {{{"click", 1125}}, {{"click", 1121}}, {{"await", "情報取得が完了"}}, {{"dump", true}}, {{"click", 2}}}}},
        LanSetup(Loopback(31), 4),
        {{"messagebox", "情報取得が完了"}, {"answer", "IDOK"}},
    });
    ASSERT_EQ(RunTool(script), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"information " + kDone604});
    EXPECT_EQ(Control(102, 1008)["text"], "カッタ");
    EXPECT_EQ(Control(102, 1099)["text"], "100.0");
    EXPECT_EQ(Control(102, 1102)["text"], "50.0");
    EXPECT_EQ(Control(102, 1104)["text"], "-10");
    EXPECT_EQ(Control(102, 1106)["text"], "20");
    EXPECT_EQ(Control(102, 1025)["text"], "音量5");
    std::string ip = Loopback(31);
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
    EXPECT_EQ(printer.Commands(),
              std::vector<std::string>{"settings-execute lan-send 1B411B5047" "020002000000004603000000000000"
                                       "03E804E0FFFE0000" "00000000" "00" "03" "00" "1B5A"});
}

TEST_F(Tool, TestPrintOverRs232c) {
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

TEST_F(Tool, PrinterFaultsEndInTheirMessages) {
    struct Case {
        std::string address;
        json config;
        std::vector<std::string> boxes;
    };
    const std::string open209 = "hand オープンに失敗しました。\n通信設定の確認を行ってから再度、設定をしてください。\nRS-232C、IEEE1284の場合、ポートが専有されている可能性があります。";
    const std::string receive213 = "hand データの受信に失敗しました。\n通信設定の確認を行ってから再度、情報取得をしてください。";
    const std::string bad303 = "hand 取得したプリンタ動作設定のデータに問題があります。\nもう一度情報取得を行ってください。";
    const Case cases[] = {
        {Loopback(34), {{"rules", {{{"on", "settings-query"}, {"do", "silent"}}}}}, {receive213}},
        {Loopback(35), {{"refuse", {"lan-recv"}}}, {open209}},
        {Loopback(36), {{"rules", {{{"on", "settings-query"}, {"do", {{"short", 14}}}}}}}, {"information " + kDone604, bad303}},
        {Loopback(37), {{"rules", {{{"on", "settings-query"}, {"do", {{"close", 4}}}}}}}, {receive213}},
        {Loopback(38), {{"rules", {{{"on", "settings-query"}, {"do", {{"reply", "02" + std::string(60, '0') + "03"}}}}}}},
         {"information " + kDone604,
          "hand 範囲外のデータがありました。\n初期値に戻します。\n[印字濃度,印字濃度レベル,縦サイズ,横サイズ]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Printer printer(dir, {"--lan", c.address}, c.config);
        json script = json::array({
            {{"dialog", 102},
             {"do", {{{"click", 1125}}, {{"click", 1121}}, {{"await", c.boxes.back().substr(c.boxes.back().find(' ') + 1, 12)}},
                     {{"click", 2}}}}},
            // Faults wait for the time-out: a shorter one keeps the run short.
            LanSetup(c.address, 4, "500"),
        });
        for (const std::string& box : c.boxes)
            script.push_back({{"messagebox", box.substr(box.find(' ') + 1, 12)}, {"answer", "IDOK"}});
        ASSERT_EQ(RunTool(script), 0) << Dump();
        EXPECT_TRUE(Clean()) << Dump();
        EXPECT_EQ(Boxes(), c.boxes) << Dump();
    }
}

TEST_F(Tool, TheSimulatedPrinterListensOnLoopbackOnly) {
    pid_t pid = Spawn({(BinDir() / "simprinter").string(), "--log", (dir / "p.jsonl").string(), "--lan", "10.0.0.5"},
                      {}, -1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
