// Firmware download end to end: Morcle_QX_x64 sends firmware files to
// simprinter over LAN (status 3 and 4) and RS-232C, and reports the printer's
// refusals and silences; the acknowledgement-wait dialog's range.
#include <gtest/gtest.h>

#include <iterator>

#include "platform/core/clock.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "settool/firmware.h"
#include "settool/maindlg.h"
#include "settool/resource.h"
#include "tests/settool/toolrun.h"
#include "tools/qxmachine/sha256.h"

using namespace toolrun;

namespace {

const std::string kSteps613 = "ダウンロードモードへ移行";
const std::string kDone611 = "ファームのダウンロードが完了";
const std::string kNext612 = "次のプリンタファーム";

class Firmware : public Tool {
protected:
    // A firmware file of the machine, C:\fw\<name>.
    void Put(const std::string& name, const std::string& bytes) {
        fs::create_directories(dir / "machine" / "C" / "fw");
        std::ofstream(dir / "machine" / "C" / "fw" / name, std::ios::binary) << bytes;
    }
    std::string InBytes() const {
        std::ifstream in(dir / "in.bin", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The script of a download: the interface set up, the menu command,
    // the instructions, the file dialog's answer, then `boxes` in order.
    json Download(const json& setup, int radio, const json& files, const std::vector<std::string>& boxes,
                  const char* waitSeconds = nullptr) {
        json main = json::array({{{"click", radio}}, {{"click", 1125}}});
        if (waitSeconds) main.push_back({{"menu", 32793}});
        main.push_back({{"menu", 32791}});
        main.push_back({{"await", boxes.empty() ? kSteps613 : boxes.back()}});
        main.push_back({{"click", 2}});
        json script = json::array({{{"dialog", 102}, {"do", main}}, setup});
        if (waitSeconds)
            script.push_back({{"dialog", 165}, {"do", {{{"replace", {1064, waitSeconds}}}, {{"click", 1}}}}});
        script.push_back({{"messagebox", kSteps613}, {"answer", "IDOK"}});
        script.push_back(files.is_null() ? json{{"file", nullptr}} : json{{"files", files}});
        for (const std::string& box : boxes) script.push_back({{"messagebox", box}, {"answer", "IDOK"}});
        return script;
    }
    // The message boxes shown must be the instructions and then these, with
    // their icons.
    void ExpectBoxes(const std::vector<std::pair<std::string, std::string>>& then) const {
        std::vector<std::string> shown = Boxes();
        ASSERT_EQ(shown.size(), then.size() + 1) << Dump();
        EXPECT_EQ(shown[0].rfind("information ", 0), 0u);
        EXPECT_NE(shown[0].find(kSteps613), std::string::npos);
        for (size_t i = 0; i < then.size(); ++i) {
            EXPECT_EQ(shown[i + 1].rfind(then[i].first + " ", 0), 0u) << shown[i + 1];
            EXPECT_NE(shown[i + 1].find(then[i].second), std::string::npos) << shown[i + 1];
        }
    }
};

const std::string kFile = std::string("\x01\x02\x03\x1B" "Z\x00\xFF", 7);

TEST_F(Firmware, DownloadsOneFileOverEachInterface) {
    struct Case {
        const char* name;
        std::vector<std::string> printer;
        json setup;
        int radio;
        std::string link;
    };
    const Case cases[] = {
        {"LAN status 4", {"--lan", Loopback(41)}, LanSetup(Loopback(41), 4), IDC_RADIO_LAN, "lan-send"},
        {"LAN status 3", {"--lan", Loopback(42), "--lan-mode", "3"}, LanSetup(Loopback(42), 3), IDC_RADIO_LAN, "lan-send"},
        {"RS-232C", {"--com", (dir / "com1").string()}, {{"dialog", 133}, {"do", {{{"click", 1}}}}}, IDC_RADIO_RS232C, "com"},
    };
    Put("a.bin", kFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options = c.printer;
        options.insert(options.end(), {"--in-bytes", (dir / "in.bin").string(), "--fw-quiet", "150"});
        Printer printer(dir, options);
        ASSERT_EQ(RunTool(Download(c.setup, c.radio, {"C:\\fw\\a.bin"}, {kDone611})), 0) << Dump();
        EXPECT_TRUE(Clean()) << Dump();
        ExpectBoxes({{"information", kDone611}});
        EXPECT_EQ(printer.Commands(), (std::vector<std::string>{"firmware-request " + c.link + " 0480",
                                                                "firmware-frame " + c.link + " size=7"}));
        EXPECT_EQ(InBytes(), "\x04\x80\x02" + kFile + "\x03");
        for (const json& e : printer.Log())
            if (e.value("cmd", "") == "firmware-frame") {
                EXPECT_EQ(e["sha256"], qxmachine::Sha256Hex(kFile));
            }
    }
}

TEST_F(Firmware, TwoFilesEachOnTheirOwnExchangeWithTheQuestionBetween) {
    Put("empty.bin", "");
    Put("b.bin", "B");
    Printer printer(dir, {"--lan", Loopback(43), "--in-bytes", (dir / "in.bin").string(), "--fw-quiet", "150"});
    ASSERT_EQ(RunTool(Download(LanSetup(Loopback(43), 4), IDC_RADIO_LAN, {"C:\\fw\\empty.bin", "C:\\fw\\b.bin"},
                               {kNext612, kDone611})),
              0)
        << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    ExpectBoxes({{"information", kNext612}, {"information", kDone611}});
    // A file of 0 bytes goes as STX ETX alone.
    EXPECT_EQ(InBytes(), std::string("\x04\x80\x02\x03\x04\x80\x02" "B\x03"));
    int accepts = 0;
    for (const json& e : printer.Log()) accepts += e.value("event", "") == "accept" && e["link"] == "lan-send";
    EXPECT_EQ(accepts, 2);
}

TEST_F(Firmware, RefusalsAndSilencesEndTheDownloadWithTheirMessage) {
    struct Case {
        const char* name;
        json config;
        json files;
        std::string box;  // the failure's message, empty for none
        std::string bytes;  // what reached the printer
        const char* waitSeconds;
    };
    const std::string request = "\x04\x80";
    const std::string frame = "\x02" "F\x03";
    const Case cases[] = {
        {"permission refused", {{"rules", {{{"on", "firmware-request"}, {"do", {{"reply", "00810000000000000000"}}}}}}},
         {"C:\\fw\\f.bin"}, "ダウンロード開始許可を認識できません", request, nullptr},
        {"no acknowledgement within 10 s", {{"rules", {{{"on", "firmware-frame"}, {"do", "silent"}}}}},
         {"C:\\fw\\f.bin"}, "データの受信に失敗", request + frame, "10"},
        {"reply without ACK", {{"rules", {{{"on", "firmware-frame"}, {"do", {{"reply", "15000000000000000000"}}}}}}},
         {"C:\\fw\\f.bin"}, "ダウンロードでエラーが発生", request + frame, nullptr},
        {"file missing", json::object(), {"C:\\fw\\missing.bin"}, "ファイルを読込むことが出来ません", request, nullptr},
        {"dialog cancelled", json::object(), nullptr, "", "", nullptr},
    };
    Put("f.bin", "F");
    int host = 44;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string address = Loopback(host++);
        Printer printer(dir, {"--lan", address, "--in-bytes", (dir / "in.bin").string(), "--fw-quiet", "100"}, c.config);
        std::vector<std::string> boxes;
        if (!c.box.empty()) boxes.push_back(c.box);
        ASSERT_EQ(RunTool(Download(LanSetup(address, 4, "300"), IDC_RADIO_LAN, c.files, boxes, c.waitSeconds)), 0)
            << Dump();
        EXPECT_TRUE(Clean()) << Dump();
        if (c.box.empty()) ExpectBoxes({});
        else ExpectBoxes({{"hand", c.box}});
        EXPECT_EQ(InBytes(), c.bytes);
    }
}

// The acknowledgement wait and the guard against a second exchange, in the
// tool's own process.
class FirmwareDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::Reset();
        RegisterSettoolResources();
        theApp.m_nFirmwareAckWait = 180;
    }
    void TearDown() override {
        theApp.m_nFirmwareAckWait = 180;
        qx::ui::Reset();
    }
    qx::sim::TempSimSystem sys;
    qx::core::ScopedClock clock{std::make_shared<qx::core::ManualClock>()};
};

TEST_F(FirmwareDialogs, TheWaitTakesTenTo240Seconds) {
    qx::testkit::Session session;
    using qx::testkit::DialogDriver;
    std::string help;
    session.Dialog(IDD_DOWNTIME, std::vector<qx::testkit::DialogAction>{
                                     [&](DialogDriver& d) {
                                         EXPECT_EQ(d.Text(IDC_DOWNTIME_EDIT), "180");
                                         help = d.Text(IDC_DOWNTIME_TEXT);
                                         for (const char* bad : {"9", "241", ""}) {
                                             d.Replace(IDC_DOWNTIME_EDIT, bad);
                                             d.Click(IDOK);
                                         }
                                         d.Replace(IDC_DOWNTIME_EDIT, "240");
                                     },
                                     [](DialogDriver& d) { d.Click(IDOK); }});
    for (int i = 0; i < 3; ++i) session.MessageBox("受信間隔の設定が不正です", IDOK);
    session.Dialog(IDD_DOWNTIME, std::vector<qx::testkit::DialogAction>{[](DialogDriver& d) {
                                     d.Replace(IDC_DOWNTIME_EDIT, "10");
                                     d.Click(IDOK);
                                 }});
    session.Dialog(IDD_DOWNTIME, std::vector<qx::testkit::DialogAction>{[](DialogDriver& d) {
                                     d.Replace(IDC_DOWNTIME_EDIT, "100");
                                     d.Click(IDCANCEL);
                                 }});
    CDownTimeDlg first;
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(theApp.m_nFirmwareAckWait, 240);
    EXPECT_EQ(help, "ファームデータ送信後のACK受信までの間隔を設定します。範囲は10～240秒です。");
    CDownTimeDlg second;
    EXPECT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(theApp.m_nFirmwareAckWait, 10);
    CDownTimeDlg cancelled;
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(theApp.m_nFirmwareAckWait, 10);
    EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
    EXPECT_EQ(session.PendingSteps(), 0u);
}

TEST_F(FirmwareDialogs, NoExchangeStartsWhileADownloadRuns) {
    qx::testkit::Session session;
    CMorcleDlg dlg;
    int prepared = -1;
    session.Dialog(IDD_MAIN, std::vector<qx::testkit::DialogAction>{[&](qx::testkit::DialogDriver& d) {
                                 dlg.m_bFirmwareRunning = true;
                                 prepared = dlg.PrepareInterface();
                                 d.Click(IDC_GETINFO);
                                 d.Menu(ID_FIRMWARE_DOWNLOAD);
                                 dlg.m_bFirmwareRunning = false;
                                 d.Click(IDCANCEL);
                             }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(dlg.m_pReceiveThread, nullptr);
    EXPECT_TRUE(qx::ui::MessageBoxLog().empty());
    EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
}

}  // namespace
