// Firmware download end to end: Morcle_QX_x64 sends firmware files to
// simprinter over LAN (status 3 and 4) and RS-232C, and reports the printer's
// refusals and silences; the acknowledgement-wait dialog's range.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/mfc/afxhooks.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "settool/firmware.h"
#include "settool/main_dialog.h"
#include "settool/resource.h"
#include "tests/settool/toolrun.h"
#include "tools/qxmachine/sha256.h"

using namespace toolrun;

namespace {

// Fragments of the tool's message texts. Boxes are matched by substring, so each one only has to
// occur somewhere in the shown text. kSteps613 is the instructions box that opens every download,
// and Download also awaits it when no later box is expected.
const std::string kSteps613 = "ダウンロードモードへ移行";
const std::string kDone611 = "ファームのダウンロードが完了";
const std::string kNext612 = "次のプリンタファーム";

// Fixture for whole runs of the tool against a simulated printer. The helpers build scripts and
// check the results of RunTool through the inherited dir, Boxes and Dump.
class Firmware : public Tool {
protected:
    // A firmware file of the machine, C:\fw\<name>.
    void Put(const std::string& name, const std::string& bytes) {
        // Creates the whole directory chain on every call, so Put works before any printer or tool
        // has run. The machine/C subtree is where the script's C:\fw\<name> paths resolve.
        fs::create_directories(dir / "machine" / "C" / "fw");
        // Binary mode keeps bytes such as \x00 and \x1B exactly as given. The temporary stream
        // closes at the end of the statement, so the file is complete before the tool opens it.
        std::ofstream(dir / "machine" / "C" / "fw" / name, std::ios::binary) << bytes;
    }
    std::string InBytes() const {
        // in.bin is the path handed to the printer as --in-bytes. It is read whole in binary. If
        // the file was never written, the stream fails and the result is empty, which is what the
        // cancelled case expects.
        std::ifstream in(dir / "in.bin", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The script of a download: the interface set up, the menu command,
    // the instructions, the file dialog's answer, then `boxes` in order.
    json Download(const json& setup, int radio, const json& files, const std::vector<std::string>& boxes,
                  const char* waitSeconds = nullptr) {
        // The main dialog's steps run in this order: the interface radio, control 1125, menu 32793
        // (only when waitSeconds is given, so that dialog 165 opens before the download), then
        // menu 32791.
        json main = json::array({{{"click", radio}}, {{"click", 1125}}});
        if (waitSeconds) main.push_back({{"menu", 32793}});
        main.push_back({{"menu", 32791}});
        // The main dialog waits for the last expected box before its click 2 closes it, so it is
        // never closed while the download is still running. With no boxes it waits for the
        // instructions instead.
        main.push_back({{"await", boxes.empty() ? kSteps613 : boxes.back()}});
        main.push_back({{"click", 2}});
        // The setup entry comes right after the main dialog's, so the interface dialog opened by
        // the radio and control 1125 is answered before anything else.
        json script = json::array({{{"dialog", 102}, {"do", main}}, setup});
        if (waitSeconds)
            script.push_back({{"dialog", 165}, {"do", {{{"replace", {1064, waitSeconds}}}, {{"click", 1}}}}});
        script.push_back({{"messagebox", kSteps613}, {"answer", "IDOK"}});
        // A null files value answers the file dialog with nothing, as a cancel does. Otherwise the
        // list is the selection.
        script.push_back(files.is_null() ? json{{"file", nullptr}} : json{{"files", files}});
        // The boxes are answered IDOK in the given order, which must match the order the tool
        // shows them.
        for (const std::string& box : boxes) script.push_back({{"messagebox", box}, {"answer", "IDOK"}});
        return script;
    }
    // The message boxes shown must be the instructions and then these, with
    // their icons.
    void ExpectBoxes(const std::vector<std::pair<std::string, std::string>>& then) const {
        // The first entry is always the instructions, hence the +1. The size assertion stops the
        // loop from indexing past the end. Each entry starts with its icon name and a space, and
        // rfind(..., 0) == 0 is a prefix test.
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

// Seven bytes including \x00, \x1B and \xFF, built with an explicit length so the embedded NUL
// does not end the string. They show that the file passes through unescaped.
const std::string kFile = std::string("\x01\x02\x03\x1B" "Z\x00\xFF", 7);

TEST_F(Firmware, DownloadsOneFileOverEachInterface) {
    struct Case {
        const char* name;
        std::vector<std::string> printer;
        json setup;
        int radio;
        std::string link;
    };
    // Covers LAN in status 4 and status 3, and RS-232C. link is the printer-side channel the
    // commands are logged under. Each LAN case uses its own loopback host.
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
        // The Printer lives for one iteration, so every case starts with a fresh printer and log.
        Printer printer(dir, options);
        ASSERT_EQ(RunTool(Download(c.setup, c.radio, {"C:\\fw\\a.bin"}, {kDone611})), 0) << Dump();
        EXPECT_TRUE(Clean()) << Dump();
        ExpectBoxes({{"information", kDone611}});
        // Exactly one request and one frame go out for the one file. size=7 is the length of
        // kFile.
        EXPECT_EQ(printer.Commands(), (std::vector<std::string>{"firmware-request " + c.link + " 0480",
                                                                "firmware-frame " + c.link + " size=7"}));
        // On the wire: the request 04 80, then STX, the file unchanged, then ETX, which is 2 + 1 +
        // 7 + 1 = 11 bytes.
        EXPECT_EQ(InBytes(), "\x04\x80\x02" + kFile + "\x03");
        // The hash the printer logs for the frame must equal the file's hash, so the content
        // arrived unchanged and not merely at the right length.
        for (const json& e : printer.Log())
            if (e.value("cmd", "") == "firmware-frame") {
                EXPECT_EQ(e["sha256"], qxmachine::Sha256Hex(kFile));
            }
    }
}

TEST_F(Firmware, TwoFilesEachOnTheirOwnExchangeWithTheQuestionBetween) {
    // The empty file goes first, so the first exchange carries no data at all.
    Put("empty.bin", "");
    Put("b.bin", "B");
    Printer printer(dir, {"--lan", Loopback(43), "--in-bytes", (dir / "in.bin").string(), "--fw-quiet", "150"});
    // kNext612 is shown between the two files, and kDone611 after the last one.
    ASSERT_EQ(RunTool(Download(LanSetup(Loopback(43), 4), IDC_RADIO_LAN, {"C:\\fw\\empty.bin", "C:\\fw\\b.bin"},
                               {kNext612, kDone611})),
              0)
        << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    ExpectBoxes({{"information", kNext612}, {"information", kDone611}});
    // A file of 0 bytes goes as STX ETX alone.
    EXPECT_EQ(InBytes(), std::string("\x04\x80\x02\x03\x04\x80\x02" "B\x03"));
    int accepts = 0;
    // Each file opens its own LAN connection, so two files give exactly two accept events on
    // lan-send.
    for (const json& e : printer.Log()) accepts += e.value("event", "") == "accept" && e["link"] == "lan-send";
    EXPECT_EQ(accepts, 2);
}

TEST_F(Firmware, RefusalsAndSilencesEndTheDownloadWithTheirMessage) {
    // waitSeconds is set only where the acknowledgement wait must be shortened, so a silent
    // printer ends the case after 10 s.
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
    // The refusal answers the request with 81 where the granting replies in later cases carry 80,
    // so only the request goes out. A missing file still sends the request first. A cancelled file
    // dialog sends nothing and shows no failure.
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
    // The host counts up from 44, so each case's printer listens on its own address.
    int host = 44;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string address = Loopback(host++);
        // c.config carries the printer's rules. An empty object leaves it granting and
        // acknowledging.
        Printer printer(dir, {"--lan", address, "--in-bytes", (dir / "in.bin").string(), "--fw-quiet", "100"}, c.config);
        std::vector<std::string> boxes;
        if (!c.box.empty()) boxes.push_back(c.box);
        // A failure's message ends the run 4; a cancelled file dialog decides nothing.
        ASSERT_EQ(RunTool(Download(LanSetup(address, 4, "300"), IDC_RADIO_LAN, c.files, boxes, c.waitSeconds)),
                  c.box.empty() ? 0 : 4)
            << Dump();
        EXPECT_TRUE(Clean()) << Dump();
        // Every failure is shown with the hand icon. A cancel shows only the instructions.
        if (c.box.empty()) ExpectBoxes({});
        else ExpectBoxes({{"hand", c.box}});
        EXPECT_EQ(InBytes(), c.bytes);
    }
}

// Hex of n bytes of one value.
std::string Repeated(const char* hexByte, size_t n) {
    // Each byte takes two hex characters, hence the reserve of 2 * n. For example, Repeated("15",
    // 3) gives "151515", and n = 0 gives an empty string.
    std::string out;
    out.reserve(2 * n);
    while (n--) out += hexByte;
    return out;
}

TEST_F(Firmware, BytesSentBeforeTheFileAreNoAcknowledgement) {
    // The permission and then stray bytes: ten with ACK at byte 0 and at
    // byte 8, as an acknowledgement would carry them; 40 KiB of NAK, more
    // than a line holds at once; or more ACKs than the tool drops before it
    // gives up, in place of any acknowledgement.
    const std::string ackLike = "06000000000000000006", nak40k = Repeated("15", 40 << 10),
                      flood = Repeated("06", (1 << 20) + (64 << 10));
    const std::string request = "\x04\x80", frame = "\x02" "F\x03";
    const std::string received = "データの受信に失敗", failed = "ダウンロードでエラーが発生";
    struct Case {
        const char* name;
        std::vector<std::string> printer;
        json setup;
        int radio;
        // A reference to one of the strings above. They outlive the cases array, so the flood is
        // not copied into each case.
        const std::string& stray;
        // When false, a silent rule is added for the frame, so only the stray bytes could pass for
        // an acknowledgement.
        bool answersTheFile;
        std::pair<std::string, std::string> box;
        std::string bytes;  // what reached the printer
    };
    const json com = {{"dialog", IDD_PC_COM}, {"do", {{{"click", 1}}}}};
    const std::string comLink = (dir / "com1").string();
    const Case cases[] = {
        {"LAN status 4", {"--lan", Loopback(51)}, LanSetup(Loopback(51), 4, "300"), IDC_RADIO_LAN, ackLike, false,
         {"hand", received}, request + frame},
        {"LAN status 3", {"--lan", Loopback(52), "--lan-mode", "3"}, LanSetup(Loopback(52), 3, "300"), IDC_RADIO_LAN,
         ackLike, false, {"hand", received}, request + frame},
        {"RS-232C", {"--com", comLink}, com, IDC_RADIO_RS232C, ackLike, false, {"hand", received}, request + frame},
        {"RS-232C, the file acknowledged", {"--com", comLink}, com, IDC_RADIO_RS232C, ackLike, true,
         {"information", kDone611}, request + frame},
        {"RS-232C, 40 KiB", {"--com", comLink}, com, IDC_RADIO_RS232C, nak40k, true, {"information", kDone611},
         request + frame},
        // Past the cap the file is not sent.
        {"LAN status 4, a flood", {"--lan", Loopback(53)}, LanSetup(Loopback(53), 4), IDC_RADIO_LAN, flood, true,
         {"hand", failed}, request},
    };
    Put("f.bin", "F");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stray bytes are appended to the granting reply, so they arrive together with the
        // permission, before the file is sent.
        json rules = json::array({{{"on", "firmware-request"}, {"do", {{"reply", "00800000000000000000" + c.stray}}}}});
        if (!c.answersTheFile) rules.push_back({{"on", "firmware-frame"}, {"do", "silent"}});
        std::vector<std::string> options = c.printer;
        options.insert(options.end(), {"--in-bytes", (dir / "in.bin").string(), "--fw-quiet", "100"});
        Printer printer(dir, options, {{"rules", rules}});
        // Every case shortens the wait to 10 s. A hand box means the run ends with 4, and success
        // ends with 0.
        ASSERT_EQ(RunTool(Download(c.setup, c.radio, {"C:\\fw\\f.bin"}, {c.box.second}, "10")),
                  c.box.first == "hand" ? 4 : 0)
            << Dump();
        EXPECT_TRUE(Clean()) << Dump();
        ExpectBoxes({c.box});
        EXPECT_EQ(InBytes(), c.bytes);
    }
}

// The count argument limits which bytes IsFirmwareAck may look at. With a count of 0 the reply is
// rejected even though byte 0 holds 0x06.
TEST(FirmwareAck, AtByteZeroOrAtByteEightOfWhatCame) {
    struct Case {
        std::vector<BYTE> reply;
        DWORD count;
        bool accepted;
    };
    const Case cases[] = {
        {{0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, true},
        {{0x53, 0x34, 0, 6, 0, 0, 0, 0, 0x06, 0}, 10, true},  // behind a status 4 header
        {{0x06}, 1, true},
        {{0x15, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, false},
        // Byte 8 counts only when it came: a short reply leaves it stale.
        {{0x00, 0, 0, 0, 0, 0, 0, 0, 0x06, 0}, 8, false},
        {{0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, false},
    };
    // The count is printed on failure because it is the only thing that differs between some
    // cases.
    for (const Case& c : cases) EXPECT_EQ(IsFirmwareAck(c.reply.data(), c.count), c.accepted) << c.count;
}

// The acknowledgement wait and the guard against a second exchange, in the
// tool's own process.
class FirmwareDialogs : public ::testing::Test {
protected:
    // theApp is shared by every test, so the UI records and the acknowledgement wait are reset
    // first. The wait dialog test expects to start from "180".
    void SetUp() override {
        qx::ui::Reset();
        RegisterSettoolResources();
        theApp.m_nFirmwareAckWait = 180;
    }
    void TearDown() override {
        // Restores 180 so that later tests see the same start whatever order they run in.
        theApp.m_nFirmwareAckWait = 180;
        qx::ui::Reset();
    }
    // The temporary system's Root is the C: drive the worker tests write their firmware files to.
    // The manual clock is installed for the fixture's lifetime.
    qx::sim::TempSimSystem sys;
    qx::core::ScopedClock clock{std::make_shared<qx::core::ManualClock>()};
};

// The session's steps are consumed in order. The first action enters 9, 241 and an empty text,
// clicking OK after each, and each click is answered by one of the three queued message boxes. 240
// is then left in the edit for the second action's OK.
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
    // 240 and 10 are the two ends of the accepted range. The cancelled dialog leaves the 10 stored
    // before it.
    EXPECT_EQ(theApp.m_nFirmwareAckWait, 240);
    EXPECT_EQ(help, "ファームデータ送信後のACK受信までの間隔を設定します。範囲は10～240秒です。");
    CDownTimeDlg second;
    EXPECT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(theApp.m_nFirmwareAckWait, 10);
    CDownTimeDlg cancelled;
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(theApp.m_nFirmwareAckWait, 10);
    // gtest evaluates the streamed front() only when the check fails, so an empty list is never
    // dereferenced.
    EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
    EXPECT_EQ(session.PendingSteps(), 0u);
}

// The flag is set from inside the dialog so that the dialog exists while it is checked. Four
// commands, the exit click and PrepareInterface each raise the running message, which makes six
// boxes. The second IDCANCEL only closes the dialog because the flag was cleared.
TEST_F(FirmwareDialogs, NoExchangeStartsAndTheDialogStaysWhileADownloadRuns) {
    qx::testkit::Session session;
    CMorcleDlg dlg;
    int prepared = -1;
    session.Dialog(IDD_MAIN, std::vector<qx::testkit::DialogAction>{[&](qx::testkit::DialogDriver& d) {
                                 dlg.m_bFirmwareRunning = true;
                                 prepared = dlg.PrepareInterface(Operation::MainWrite);
                                 d.Click(IDC_GETINFO);
                                 d.Click(IDC_EXECUTE);
                                 d.Menu(ID_FIRMWARE_DOWNLOAD);
                                 d.Menu(ID_PRINTER_INFO);
                                 d.Click(IDCANCEL);
                                 dlg.m_bFirmwareRunning = false;
                                 d.Click(IDCANCEL);
                             }});
    // Each is answered with the message that a download runs.
    for (int i = 0; i < 6; ++i) session.MessageBox("ファームダウンロード中です。\nダウンロードが終了してから", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(prepared, 0);
    // No receive or send thread was started, so no exchange began.
    EXPECT_EQ(dlg.m_pReceiveThread, nullptr);
    EXPECT_EQ(dlg.m_pSendThread, nullptr);
    EXPECT_EQ(qx::ui::MessageBoxLog().size(), 6u);
    for (const auto& box : qx::ui::MessageBoxLog()) EXPECT_EQ(box.Icon(), MB_ICONEXCLAMATION);
    EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
    EXPECT_EQ(session.PendingSteps(), 0u);
}

// The worker alone, over a channel that answers from a list: the steps, the
// progress, and the acknowledgement tried once a second until the wait ends.
struct ScriptedChannel : ExchangeChannel {
    // Records every call in order, so tests can compare the whole sequence of the exchange.
    std::vector<std::string> log;
    std::vector<std::vector<BYTE>> replies;  // one per receive; empty: nothing came
    size_t next = 0;
    // The comma operator logs first and then returns 1 for success.
    int Open() override { return log.push_back("open"), 1; }
    int Close() override { return log.push_back("close"), 1; }
    int Send(const BYTE*, DWORD n) override { return log.push_back("send" + std::to_string(n)), 1; }
    int Receive(BYTE* buffer, DWORD size, DWORD n, DWORD* count) override {
        // g_bRawReceive decides the entry, which separates the permission receive from the
        // acknowledgement tries.
        log.push_back(g_bRawReceive ? "raw" : "receive");
        *count = 0;
        // Each receive consumes one reply. Once the list is exhausted it reports nothing received:
        // it returns 0 with *count = 0.
        const std::vector<BYTE> reply = next < replies.size() ? replies[next++] : std::vector<BYTE>{};
        if (reply.empty() || size < n + 1) return 0;
        std::memcpy(buffer, reply.data(), reply.size());
        *count = static_cast<DWORD>(reply.size());
        return 1;
    }
    int DiscardPending() override { return log.push_back("discard"), 1; }
};

// Absorbs the worker's end notification so that DefWindowProcW never handles it.
LRESULT CALLBACK FirmwareEndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_FIRMWARE_END) return 1;
    return DefWindowProcW(h, msg, w, l);
}

TEST_F(FirmwareDialogs, TheWorkerTriesTheAcknowledgementOnceASecondUntilTheWaitEnds) {
    const fs::path fw = sys->Root() / "C" / "fw";
    fs::create_directories(fw);
    // Two bytes, so the frame is sent as STX, AB, ETX, which is logged as send4.
    std::ofstream(fw / "a.bin") << "AB";
    WNDCLASSW wc{};
    wc.lpfnWndProc = FirmwareEndProc;
    wc.lpszClassName = u"FirmwareEnd";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"FirmwareEnd", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ScriptedChannel channel;
    std::vector<BYTE> granted(10, 0);
    granted[1] = 0x80;
    // Only the permission is answered. Every acknowledgement try then finds the list empty.
    channel.replies = {granted};
    std::vector<int> positions;
    theApp.m_pChannel = &channel;
    // Records a position only when it changes, so repeated reports of the same value appear once.
    theApp.m_progressObserver = [&](int p) {
        if (positions.empty() || positions.back() != p) positions.push_back(p);
    };
    theApp.m_nFirmwareAckWait = 10;
    theApp.m_bLanStatus4 = 1;
    std::memcpy(theApp.m_FirmwareFrame, kFirmwareFrame, 2);
    CFirmwareFileDialog dialog(nullptr);
    qx::ui::PushFileDialogAnswer(std::u16string(u"C:\\fw\\a.bin"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    theApp.m_pFirmwareFileDialog = &dialog;
    qx::ui::SetMessageBoxHandler([](const qx::ui::MessageBoxRecord&) { return IDOK; });
    ThreadParam param{window, &theApp};
    EXPECT_EQ(FirmwareDownloadThread(&param), 0u);
    theApp.m_pFirmwareFileDialog = nullptr;
    // theApp is global, so the channel, observer and status flag are put back for the tests that
    // follow.
    theApp.m_pChannel = &theApp.m_Communication;
    theApp.m_progressObserver = nullptr;
    theApp.m_bLanStatus4 = 0;
    std::vector<std::string> expected = {"open", "send2", "receive", "discard", "send4"};
    // With a wait of 10 the acknowledgement is tried at 0 through 10 seconds, which is 11 raw
    // receives.
    for (int i = 0; i <= 10; ++i) expected.push_back("raw");
    expected.push_back("close");
    EXPECT_EQ(channel.log, expected);
    // The positions climb in steps of 13 from 60 to 190 during the acknowledgement tries, and end
    // at 200.
    EXPECT_EQ(positions, (std::vector<int>{5, 10, 20, 30, 40, 50, 59, 60, 73, 86, 99, 112, 125, 138, 151, 164, 177, 190, 200}));
    ASSERT_EQ(qx::ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(qx::core::ToUtf8(qx::ui::MessageBoxLog()[0].text).rfind("データの受信に失敗", 0), 0u);
    DestroyWindow(window);
}

// The main dialog asked to end while message 612 stands between two files
// refuses; the download goes on to its end, and only then does the dialog
// end. Under the sanitizers a worker left running on a finished dialog shows.
TEST_F(FirmwareDialogs, TheDialogDoesNotEndBetweenTwoFiles) {
    const fs::path fw = sys->Root() / "C" / "fw";
    fs::create_directories(fw);
    std::ofstream(fw / "a.bin") << "A";
    std::ofstream(fw / "b.bin") << "B";
    ScriptedChannel channel;
    std::vector<BYTE> granted(10, 0), ack(10, 0);
    granted[1] = 0x80;
    ack[0] = 0x06;
    // Each file consumes one granted reply for its request and one ack for its frame, in that
    // order.
    channel.replies = {granted, ack, granted, ack};
    theApp.m_pChannel = &channel;
    theApp.m_nFirmwareAckWait = 10;

    qx::testkit::Session session;
    CMorcleDlg dlg;
    session.Dialog(IDD_MAIN, std::vector<qx::testkit::DialogAction>{
                                 [](qx::testkit::DialogDriver& d) { d.Menu(ID_FIRMWARE_DOWNLOAD); }});
    session.Files({"C:\\fw\\a.bin", "C:\\fw\\b.bin"});
    std::mutex mu;
    std::condition_variable cv;
    bool refused = false;
    std::vector<std::string> shown;
    // Posted rather than sent, so the close is handled by the dialog's own message loop.
    auto close = [&] { ::PostMessageW(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); };
    // The handler runs on both the worker's thread and the dialog's thread. wait_for releases mu
    // while it waits, so the refusal box can take the lock and set refused.
    qx::ui::SetMessageBoxHandler([&](const qx::ui::MessageBoxRecord& box) {
        const std::string text = qx::core::ToUtf8(box.text);
        // Only the first line of each text is kept, which keeps the expected list short.
        std::unique_lock lock(mu);
        shown.push_back(text.substr(0, text.find('\n')));
        if (text.find(kNext612) != std::string::npos) {
            // The worker's question stays up until the close has been answered.
            close();
            cv.wait_for(lock, std::chrono::seconds(20), [&] { return refused; });
        } else if (text.find("ダウンロードが終了してから") != std::string::npos) {
            refused = true;
            cv.notify_all();
        } else if (text.find(kDone611) != std::string::npos) {
            close();
        }
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Waits for the worker to finish before its log is read and the shared channel is restored.
    qx::mfc::JoinWorkers();
    theApp.m_pChannel = &theApp.m_Communication;
    EXPECT_EQ(shown, (std::vector<std::string>{"プリンタをダウンロードモードへ移行する手順",
                                               "次のプリンタファームのダウンロードを行います。",
                                               "ファームダウンロード中です。",
                                               "プリンタファームのダウンロードが完了しました。"}));
    // send3 is STX, one byte and ETX. A single raw receive means the ack came on the first try.
    const std::vector<std::string> oneFile = {"open", "send2", "receive", "discard", "send3", "raw", "close"};
    std::vector<std::string> expected = oneFile;
    expected.insert(expected.end(), oneFile.begin(), oneFile.end());
    EXPECT_EQ(channel.log, expected);
    // The file dialog pointer is cleared once the download has ended.
    EXPECT_EQ(theApp.m_pFirmwareFileDialog, nullptr);
}

TEST_F(FirmwareDialogs, UsbWithoutADeviceAsksNothing) {
    qx::testkit::Session session;
    CMorcleDlg dlg;
    session.Dialog(IDD_MAIN, std::vector<qx::testkit::DialogAction>{[&](qx::testkit::DialogDriver& d) {
                                 dlg.m_nInterface = kInterfaceUsb;
                                 d.Menu(ID_FIRMWARE_DOWNLOAD);
                                 d.Click(IDCANCEL);
                             }});
    // Only this message is shown, and no file dialog is opened.
    session.MessageBox("USBプリンタが接続されていません", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
    EXPECT_EQ(qx::ui::MessageBoxLog().size(), 1u);
    EXPECT_TRUE(qx::ui::FileDialogLog().empty());
}

}  // namespace
