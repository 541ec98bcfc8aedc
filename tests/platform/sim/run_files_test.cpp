// A run's outputs decided on the file their name opens: what is no regular
// file is written into as it stands, and a regular file is written where it
// was when decided, whatever its name leads to by then.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sim/run_files.h"

namespace {

namespace fs = std::filesystem;

class RunFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("run_files." + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "m");
    }
    void TearDown() override { fs::remove_all(dir); }
    void Spit(const fs::path& file, const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
    std::string Slurp(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

TEST_F(RunFilesTest, AStreamedFifoIsWrittenIntoAsItStands) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A reader is there, so opening the FIFO for writing does not wait.
    const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    qx::sim::RunFiles files{{}, dir / "m"};
    ASSERT_EQ(files.Decide("--log", "the log", dir / "fifo", qx::sim::OutputWrite::kStreamed), "");
    ASSERT_EQ(files.Start({"--log"}), "");
    const qx::sim::RunOutput& log = *files.Output("--log");
    EXPECT_EQ(log.place, qx::sim::RunOutput::Place::kStream);
    ASSERT_GE(log.fd, 0);
    EXPECT_EQ(::write(log.fd, "line\n", 5), 5);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got), "line\n");
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::close(reader);
}

// A link pointed elsewhere between the decision and the write changes
// nothing: the file decided on is replaced in its own folder, the link is
// left as it now stands, and what it leads to now keeps its bytes.
TEST_F(RunFilesTest, AReplacedOutputGoesWhereItWasDecided) {
    fs::create_directories(dir / "real");
    Spit(dir / "real" / "target.out", "old");
    Spit(dir / "other.out", "someone else's");
    fs::create_symlink(fs::path("real") / "target.out", dir / "out");
    qx::sim::RunFiles files;
    ASSERT_EQ(files.Decide("-o", "", dir / "out", qx::sim::OutputWrite::kReplaced), "");
    fs::remove(dir / "out");
    fs::create_symlink("other.out", dir / "out");
    EXPECT_EQ(files.Output("-o")->Write("new"), 0);
    EXPECT_EQ(Slurp(dir / "real" / "target.out"), "new");
    EXPECT_EQ(Slurp(dir / "other.out"), "someone else's");
    EXPECT_EQ(fs::read_symlink(dir / "out"), "other.out");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "real")) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"target.out"});
}

// Two runs that decided one new streamed name: the first to start makes it,
// locked before it appears; the second is refused at its start and leaves
// the first one's file, its bytes and its name, as they are. Without
// nameless files the run's own copy name goes once the name is linked.
TEST_F(RunFilesTest, ANewStreamedNameIsNeverTakenFromAnotherRun) {
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "nameless file" : "named file");
        if (!nameless) ::setenv("QX_NO_NAMELESS_FILES", "1", 1);
        const fs::path log = dir / "new.log";
        fs::remove(log);
        qx::sim::RunFiles first, second;
        ASSERT_EQ(first.Decide("--log", "the log", log, qx::sim::OutputWrite::kStreamed), "");
        ASSERT_EQ(second.Decide("--log", "the log", log, qx::sim::OutputWrite::kStreamed), "");
        ASSERT_EQ(first.Start({"--log"}), "");
        EXPECT_EQ(second.Start({"--log"}), "--log names " + log.string() + ", which another run is writing");
        EXPECT_EQ(::write(first.Output("--log")->fd, "line\n", 5), 5);
        EXPECT_EQ(Slurp(log), "line\n");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"m", "new.log"}));
        ::unsetenv("QX_NO_NAMELESS_FILES");
    }
}

}  // namespace
