// The simulated printer's reading of the tool's commands, its answers and
// its configuration.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tools/simprinter/protocol.h"
#include "tools/simprinter/server.h"

using namespace simprinter;

namespace {

// Turns a hex string into bytes and fails the current test (without stopping it) when FromHex
// rejects the string; the spaces in the strings here only group fields for reading.
Bytes H(const char* hex) {
    Bytes b;
    EXPECT_TRUE(FromHex(hex, b)) << hex;
    return b;
}

// A whole settings block of 37 bytes: 5 + 15 + 4 + 4 + 4 + 1 + 1 + 1 + 2, ending with ESC 'Z'; the
// query test later reads its fields back.
const char* kExecute = "1B411B5047 010002000000004103000000000000 096004E0 FFF00010 01010101 00 05 01 1B5A";

TEST(SimprinterProtocol, CommandsAreCutFromTheFrontOfTheInput) {
    struct Case {
        std::string hex;
        Command command;
        // How many bytes the command takes from the front; None with 0 means the input is still
        // too short to decide, and the caller waits for more.
        size_t length;
    };
    const Case cases[] = {
        {"014D47", Command::SettingsQuery, 3},
        {"014D47014D47", Command::SettingsQuery, 3},
        {"015342", Command::VersionQuery, 3},
        {"1B411B5450311B5A", Command::TestPrint, 8},
        {kExecute, Command::SettingsExecute, 37},
        {"014D", Command::None, 0},           // the start of a query: wait
        {"1B411B50", Command::None, 0},       // the start of a settings block
        {"1B41", Command::None, 0},           // could be either block
        {"41424301", Command::Unknown, 3},    // up to the next possible command
        {"014D48", Command::Unknown, 3},
        {"1B411B4932 3130303033 1B5A", Command::SerialSettings, 12},
        {"014832", Command::SerialQuery, 3},
        {"1B411B4931313035301B5A", Command::ParallelSettings, 11},
        {"014831", Command::ParallelQuery, 3},
        {"1B411B49", Command::None, 0},                       // either interface block
        {"1B411B4932313030303A1B5A", Command::Unknown, 12},  // a setting that is no digit
        {"1B411B49313130353000", Command::None, 0},          // not all in yet
        {"1B411B4931313035301B00", Command::Unknown, 11},    // no ESC 'Z' at the end
        {"0480", Command::FirmwareRequest, 2},
        {"04", Command::None, 0},
        {"02FF0103", Command::None, 0},       // a firmware frame ends when the link is quiet
        {"41420480", Command::Unknown, 2},
        {"414202", Command::Unknown, 2},
    };
    // Each case parses fresh input, so a case's result never depends on what an earlier case left.
    for (const Case& c : cases) {
        Parsed p = ParseCommand(H(c.hex.c_str()));
        EXPECT_EQ(p.command, c.command) << c.hex;
        EXPECT_EQ(p.length, c.length) << c.hex;
    }
    // A settings block that does not end with ESC 'Z' is not taken.
    Bytes bad = H(kExecute);
    // Index 36 is the block's last byte, the 'Z' of the closing ESC 'Z', so only the ending
    // changes and every other field stays valid.
    bad[36] = 0x00;
    EXPECT_EQ(ParseCommand(bad).command, Command::Unknown);
}

// A fresh state answers defaults; after the execute block the query carries that block's fields
// between 02 and 03, e.g. "096004E000000000" becomes "096004E0FFF00010" and the last three bytes
// "00 03 00" become "00 05 01".
TEST(SimprinterProtocol, TheQueryAnswersWhatTheLastBlockSet) {
    PrinterState state;
    EXPECT_EQ(Hex(Answer(state, Command::SettingsQuery, {})),
              "02" "010002000000004103000000000000" "096004E000000000" "00000000" "00" "03" "00" "03");
    // The settings block and the test print are taken silently: their answers are empty.
    EXPECT_TRUE(Answer(state, Command::SettingsExecute, H(kExecute)).empty());
    EXPECT_EQ(Hex(Answer(state, Command::SettingsQuery, {})),
              "02" "010002000000004103000000000000" "096004E0FFF00010" "01010101" "00" "05" "01" "03");
    Bytes version = Answer(state, Command::VersionQuery, {});
    ASSERT_EQ(version.size(), 52u);
    EXPECT_EQ(version.front(), 0x02);
    EXPECT_EQ(version.back(), 0x03);
    EXPECT_TRUE(Answer(state, Command::TestPrint, {}).empty());
    // Status4Frame puts four bytes before the frame it is given: 3 bytes in, 7 out.
    EXPECT_EQ(Hex(Status4Frame(H("020103"))), "53340003020103");
}

TEST(SimprinterProtocol, InterfaceQueriesAnswerTheLastInterfaceBlocks) {
    PrinterState state;
    // Default interface answers, before any interface block has been received.
    EXPECT_EQ(Hex(Answer(state, Command::SerialQuery, {})), "02010000000303");
    EXPECT_EQ(Hex(Answer(state, Command::ParallelQuery, {})), "02000A03");
    // 38400 baud, 7 bits, even parity, 2 stop bits, status 3.
    EXPECT_TRUE(Answer(state, Command::SerialSettings, H("1B411B4932 3231323134 1B5A")).empty());
    // Each digit of the block becomes a byte of its value: "21214" gives 02 01 02 01 04 between 02
    // and 03.
    EXPECT_EQ(Hex(Answer(state, Command::SerialQuery, {})), "02020102010403");
    // Single-item mode, 2500 ns: width 50 in units of 50 ns.
    EXPECT_TRUE(Answer(state, Command::ParallelSettings, H("1B411B4931 31 303530 1B5A")).empty());
    // Mode digit 1, then "050" read as 50, which is 0x32; in the next block mode 0 with "200"
    // gives 0xC8.
    EXPECT_EQ(Hex(Answer(state, Command::ParallelQuery, {})), "02013203");
    EXPECT_TRUE(Answer(state, Command::ParallelSettings, H("1B411B4931 30 323030 1B5A")).empty());
    EXPECT_EQ(Hex(Answer(state, Command::ParallelQuery, {})), "0200C803");
}

TEST(SimprinterProtocol, FirmwareFramesAndTheirAnswers) {
    struct Case {
        const char* hex;
        Command command;
    };
    // ParseQuietFrame takes the whole input as one frame; in these cases only an input with 02
    // first and 03 last is a FirmwareFrame, and the length is the whole input either way.
    const Case frames[] = {{"0203", Command::FirmwareFrame},
                           {"02 1B5A 0203 03", Command::FirmwareFrame},
                           {"02 0102", Command::Unknown},  // no ETX last
                           {"03", Command::Unknown}};
    for (const Case& c : frames) {
        Bytes input = H(c.hex);
        Parsed p = ParseQuietFrame(input);
        EXPECT_EQ(p.command, c.command) << c.hex;
        EXPECT_EQ(p.length, input.size()) << c.hex;
    }
    PrinterState state;
    // Both firmware answers are 10 bytes long and differ only in their first two bytes.
    EXPECT_EQ(Hex(Answer(state, Command::FirmwareRequest, H("0480"))), "00800000000000000000");
    EXPECT_EQ(Hex(Answer(state, Command::FirmwareFrame, H("020103"))), "06000000000000000000");
    // Status 4: the 10 bytes the tool reads raw carry the ACK at byte 8.
    Bytes raw = Status4Frame(Bytes(std::begin(kStatus4Ack), std::end(kStatus4Ack)));
    ASSERT_EQ(raw.size(), 10u);
    EXPECT_EQ(raw[8], 0x06);
    // These names are the ones configuration rules use in "on".
    EXPECT_EQ(CommandFromName("firmware-frame"), Command::FirmwareFrame);
    EXPECT_STREQ(CommandName(Command::FirmwareRequest), "firmware-request");
}

TEST(SimprinterProtocol, ConfigurationIsCheckedWhole) {
    Config c;
    std::string why;
    ASSERT_TRUE(ParseConfig(R"({"serial": "0401020104", "parallel": "01C8", "refuse": ["lan-recv"], "rules": [
        {"on": "settings-query", "nth": 2, "do": "silent"},
        {"on": "version-query", "do": {"reply": "02 03"}},
        {"on": "settings-query", "do": {"short": 4}},
        {"on": "test-print", "do": {"delay": 50}},
        {"on": "serial-query", "do": "silent"}]})", c, why)) << why;
    // "refuse": ["lan-recv"] sets only the receive side.
    EXPECT_TRUE(c.refuseRecv);
    EXPECT_FALSE(c.refuseSend);
    ASSERT_EQ(c.rules.size(), 5u);
    // Rules are kept in the order the file gives them, so index 4 is the last rule listed.
    EXPECT_EQ(c.rules[4].on, Command::SerialQuery);
    EXPECT_EQ(c.rules[0].nth, 2);
    EXPECT_EQ(c.rules[1].action.reply, H("0203"));
    EXPECT_EQ(c.rules[2].action.kind, Action::Kind::Short);
    EXPECT_EQ(Hex(c.state.serial), "0401020104");
    EXPECT_EQ(Hex(c.state.parallel), "01C8");
    // Each rejected text differs from a valid one in one respect: a top-level array, an unknown
    // key, a serial value of 4 bytes instead of 5, a parallel value of 3 bytes instead of 2, an
    // unknown refuse value, an unknown command, nth 0, or an unknown action.
    for (const char* bad : {R"([])", R"({"settings": "0102"})", R"({"serial": "01000000"})", R"({"parallel": "000A00"})",
                            R"({"refuse": ["com"]})",
                            R"({"rules": [{"on": "reboot", "do": "silent"}]})",
                            R"({"rules": [{"on": "test-print", "nth": 0, "do": "silent"}]})",
                            R"({"rules": [{"on": "test-print", "do": {"explode": 1}}]})"}) {
        // A fresh Config for each text, so nothing filled in by an earlier parse can make a later
        // one look valid.
        Config other;
        EXPECT_FALSE(ParseConfig(bad, other, why)) << bad;
    }
}

}  // namespace

namespace {

TEST(SimprinterLinks, OnlyALinkIsReplacedByThePortLink) {
    const auto dir = std::filesystem::temp_directory_path() / ("simprinter-links." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "data") << "data";
    // With stop already true, Serve returns as soon as its setup is done, so these checks see only
    // how the link is made and then removed.
    std::atomic<bool> stop{true};
    Options o;
    // A regular file at LINK is someone's data: refused, and kept.
    o.comLink = (dir / "data").string();
    std::string why;
    EXPECT_NE(Serve(o, stop, why), 0);
    EXPECT_NE(why.find("not a link"), std::string::npos) << why;
    std::ifstream in(dir / "data");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data");
    // An old link is replaced, and removed at the end.
    std::filesystem::create_symlink(dir / "data", dir / "old");
    o.comLink = (dir / "old").string();
    EXPECT_EQ(Serve(o, stop, why), 0) << why;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "old")));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "data"));
    std::filesystem::remove_all(dir);
}

// A link a live simulator serves is refused to a second one, which leaves
// it as it is; the first removes its link at the end only while it still
// points at its own terminal.
TEST(SimprinterLinks, ALinkALiveSimulatorServesIsRefused) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("simprinter-held." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path link = dir / "com";
    Options first;
    first.comLink = link.string();
    std::atomic<bool> stopFirst{false};
    std::string whyFirst;
    int firstRc = -1;
    // The first simulator runs until stopFirst is set; the loop waits up to 1000 × 10 ms for its
    // link to appear.
    std::thread running([&] { firstRc = Serve(first, stopFirst, whyFirst); });
    for (int i = 0; i < 1000 && !fs::is_symlink(fs::symlink_status(link)); ++i) ::usleep(10000);
    std::error_code ec;
    const fs::path terminal = fs::read_symlink(link, ec);
    // The link points at a pseudo-terminal under /dev/pts/.
    EXPECT_EQ(terminal.string().rfind("/dev/pts/", 0), 0u) << terminal;

    Options second = first;
    std::atomic<bool> stopSecond{true};
    std::string why;
    // Status 1, and the link still points at the first simulator's terminal.
    EXPECT_EQ(Serve(second, stopSecond, why), 1);
    EXPECT_EQ(why, "cannot make the link " + link.string() + ": another simulator serves it (" + terminal.string() + ")");
    EXPECT_EQ(fs::read_symlink(link, ec), terminal);

    // Someone points the link elsewhere: the first leaves it at its end.
    fs::remove(link);
    fs::create_symlink(dir / "first.jsonl", link);
    stopFirst = true;
    running.join();
    EXPECT_EQ(firstRc, 0) << whyFirst;
    EXPECT_EQ(fs::read_symlink(link, ec), dir / "first.jsonl");
    fs::remove_all(dir);
}

// A peer that reads nothing fills the terminal and blocks the printer's
// answer (a reply far larger than the terminal holds); SIGTERM ends the run
// all the same, with its usual status.
TEST(SimprinterLinks, SigtermEndsARunBlockedWriting) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("simprinter-term." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A reply of 1 << 19 characters, far more than the terminal holds while the peer reads
    // nothing, so the answer's write blocks.
    std::ofstream(dir / "printer.json") << R"({"rules": [{"on": "settings-query", "do": {"reply": ")"
                                        << std::string(1 << 19, 'A') << R"("}}]})";
    const std::vector<std::string> args = {SIMPRINTER_FILE, "--log", (dir / "log.jsonl").string(), "--config",
                                           (dir / "printer.json").string(), "--com", (dir / "com").string()};
    // The child's standard output is the pipe's write end; the parent reads up to the first
    // newline to learn that simprinter is ready.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    // If execv fails, _exit(127) ends the child at once, so it never goes on to run the test's own
    // code.
    if (pid == 0) {
        ::dup2(ready[1], 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    std::string out;
    char c;
    while (out.find('\n') == std::string::npos && ::read(ready[0], &c, 1) == 1) out += c;
    ::close(ready[0]);
    ASSERT_EQ(out, "{\"ready\":true}\n");

    // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling terminal.
    const int peer = ::open((dir / "com").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(peer, 0);
    // A settings query, the command the configured rule answers with the huge reply.
    ASSERT_EQ(::write(peer, "\x01\x4D\x47", 3), 3);
    auto logged = [&] {
        std::ifstream in(dir / "log.jsonl");
        return std::string(std::istreambuf_iterator<char>(in), {}).find("settings-query") != std::string::npos;
    };
    // The signal is sent only once the query shows up in the log, so it arrives while the answer
    // is being written.
    for (int i = 0; i < 1000 && !logged(); ++i) ::usleep(10000);
    EXPECT_TRUE(logged());
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    // Waits up to 10 s for the exit; SIGKILL then makes sure no process is left behind before the
    // failure is reported.
    for (int i = 0; i < 1000 && (ended = ::waitpid(pid, &status, WNOHANG)) == 0; ++i) ::usleep(10000);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "simprinter did not end on SIGTERM";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(peer);
    // The run removes its port link even though it ended while blocked writing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "com")));
    fs::remove_all(dir);
}

}  // namespace
