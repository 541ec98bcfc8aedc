// The outputs a run streams (a transcript, a log): what is no regular file
// is written into as it stands, never cut or replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/run_files.h"

namespace {

namespace fs = std::filesystem;

TEST(RunFiles, AStreamedFifoIsWrittenIntoAsItStands) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("run_files." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "m");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A reader is there, so opening the FIFO for writing does not wait.
    const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    qx::sim::RunFiles files{{}, dir / "m"};
    std::vector<qx::sim::StreamedOutput> outputs{{"--log", "the log", dir / "fifo"}};
    ASSERT_EQ(files.OpenStreamed(outputs), "");
    ASSERT_GE(outputs[0].fd, 0);
    EXPECT_EQ(::write(outputs[0].fd, "line\n", 5), 5);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_EQ(std::string(got), "line\n");
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ::close(outputs[0].fd);
    ::close(reader);
    fs::remove_all(dir);
}

}  // namespace
