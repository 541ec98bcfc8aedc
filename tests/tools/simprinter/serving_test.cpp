// simprinter run as a program: every byte a connection received is logged
// before a new connection on its port replaces it, and a log it cannot
// write is said once and ends the run at once with its own status.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/settool/loopback.h"
#include "tools/simprinter/server.h"

namespace {

namespace fs = std::filesystem;

class SimprinterServingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("simprinter-serving." + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs the bash `script` in the folder, simprinter as $S; its status.
    int Run(const std::string& script) const {
        std::ofstream(dir / "run.sh") << "S='" SIMPRINTER_FILE "'\n" << script << "\n";
        const int status = std::system(("cd '" + dir.string() + "' && bash run.sh").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
};

// Two connections reach the command port while simprinter is stopped, each
// with bytes sent: once it goes on, the first one's bytes are read, logged,
// taken as their command and answered before the second one replaces it,
// a firmware frame still waiting for its link's silence too.
TEST_F(SimprinterServingTest, ANewConnectionReplacesTheOldOneOnlyOnceItsBytesAreHandled) {
    const std::string address = Loopback(81);
    const struct {
        const char* name;
        const char* sent;     // printf's text of the first connection's bytes
        const char* hex;      // as the log shows them
        const char* command;  // what they are taken as
        const char* options;
    } cases[] = {
        // The settings query: 01 'M' 'G'.
        {"a query", "\\001MG", "014D47", "settings-query", ""},
        // A firmware frame (STX, its file, ETX), whole only once the link
        // is quiet for a minute: the replacement comes first.
        {"a firmware frame", "\\002AB\\003", "02414203", "firmware-frame", " --fw-quiet 60000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "run.log");
        const int status = Run("$S --log run.log --lan " + address + c.options + " > ready.out 2> errors.txt & p=$!\n"
                               "for i in $(seq 3000); do grep -q ready ready.out 2>/dev/null && break; sleep 0.01; done\n"
                               "kill -STOP $p\n"
                               "exec 3<>/dev/tcp/" + address + "/1024 4<>/dev/tcp/" + address + "/1024\n"
                               "printf '" + c.sent + "' >&3; printf '\\001SB' >&4\n"
                               "kill -CONT $p\n"
                               "for i in $(seq 3000); do grep -q version-query run.log && break; sleep 0.01; done\n"
                               "kill -TERM $p; wait $p");
        EXPECT_EQ(status, 0) << Read("errors.txt");
        const std::string log = Read("run.log");
        // The version query (01 'S' 'B') on the second.
        const size_t first = log.find(std::string(R"({"dir":"in","hex":")") + c.hex + R"(","link":"lan-send")");
        const size_t second = log.find(R"({"dir":"in","hex":"015342","link":"lan-send")");
        ASSERT_NE(first, std::string::npos) << log;
        ASSERT_NE(second, std::string::npos) << log;
        EXPECT_LT(first, second);
        const size_t closed = log.find(R"({"event":"close","link":"lan-send")", first);
        const size_t handled = log.find(std::string(R"("cmd":")") + c.command + "\"", first);
        EXPECT_LT(handled, closed) << log;
        EXPECT_LT(log.find(R"({"dir":"out","hex":")", handled), closed) << log;
        EXPECT_NE(log.find(R"("cmd":"version-query")", second), std::string::npos) << log;
    }
}

// A firmware frame whose connection closes before its link is quiet long
// enough is whole all the same: nothing more comes, and it is handled before
// the link is closed.
TEST_F(SimprinterServingTest, AFirmwareFrameIsHandledWhenItsConnectionCloses) {
    const std::string address = Loopback(82);
    const int status = Run("$S --log run.log --lan " + address + " --fw-quiet 60000 > ready.out 2> errors.txt & p=$!\n"
                           "for i in $(seq 3000); do grep -q ready ready.out 2>/dev/null && break; sleep 0.01; done\n"
                           "exec 3<>/dev/tcp/" + address + "/1024\n"
                           "printf '\\002AB\\003' >&3; exec 3>&-\n"
                           "for i in $(seq 3000); do grep -q '\"event\":\"close\"' run.log && break; sleep 0.01; done\n"
                           "kill -TERM $p; wait $p");
    EXPECT_EQ(status, 0) << Read("errors.txt");
    const std::string log = Read("run.log");
    const size_t received = log.find(R"({"dir":"in","hex":"02414203","link":"lan-send")");
    const size_t handled = log.find(R"("cmd":"firmware-frame")", received);
    const size_t closed = log.find(R"({"event":"close","link":"lan-send")", received);
    ASSERT_NE(received, std::string::npos) << log;
    ASSERT_NE(closed, std::string::npos) << log;
    EXPECT_LT(handled, closed) << log;
}

// The log's second write fails (the disk is full): simprinter says so once,
// stops serving at once and ends with its own status; the log holds its
// first line whole and nothing after it.
TEST_F(SimprinterServingTest, ALogItCannotWriteEndsTheRunWithItsOwnStatus) {
    const int status = Run("QX_FAIL_WRITES_AFTER=1 $S --log run.log --com com > ready.out 2> errors.txt & p=$!\n"
                           "for i in $(seq 3000); do grep -q ready ready.out 2>/dev/null && break; sleep 0.01; done\n"
                           "printf '\\001MG' > com\n"
                           "for i in $(seq 3000); do kill -0 $p 2>/dev/null || break; sleep 0.01; done\n"
                           "kill -TERM $p 2>/dev/null; wait $p");
    EXPECT_EQ(status, simprinter::kWriteFailed);
    EXPECT_EQ(Read("errors.txt"), "simprinter: cannot write the log run.log: No space left on device\n");
    const std::string log = Read("run.log");
    EXPECT_EQ(log.rfind(R"({"event":"open","link":"com")", 0), 0u) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
}

// On a disk that fills for real, a write of the log goes in part: the log,
// a file the run made, is cut back to its last whole line before the run
// ends with its own status.
TEST_F(SimprinterServingTest, ALogOnAFullDiskKeepsWholeLinesOnly) {
    // A small file system of its own, filled but for one page, in a mount
    // namespace of the script's.
    if (std::system("unshare -m true 2> /dev/null") != 0)
        GTEST_SKIP() << "needs a mount namespace (root, unshare) for a small file system that fills";
    const int status = Run("export S; mkdir full\n"
                           "unshare -m bash -c '\n"
                           "mount -t tmpfs -o size=16k tmpfs full || exit 99\n"
                           "head -c 12288 /dev/zero > full/filler\n"
                           "$S --log full/run.log --com com > ready.out 2> errors.txt & p=$!\n"
                           "for i in $(seq 3000); do grep -q ready ready.out 2>/dev/null && break; sleep 0.01; done\n"
                           "head -c 3000 /dev/zero | tr \"\\0\" A > com\n"
                           "for i in $(seq 3000); do kill -0 $p 2>/dev/null || break; sleep 0.01; done\n"
                           "kill -TERM $p 2>/dev/null; wait $p; s=$?\n"
                           "cp full/run.log run.log; exit $s'");
    ASSERT_NE(status, 99) << "the small file system could not be mounted";
    EXPECT_EQ(status, simprinter::kWriteFailed);
    EXPECT_EQ(Read("errors.txt"), "simprinter: cannot write the log full/run.log: No space left on device\n");
    const std::string log = Read("run.log");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}

}  // namespace
