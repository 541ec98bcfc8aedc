// qxprint's -o file: written to a file of its own in OUT's folder and renamed
// over OUT once the job is whole, on a file system with nameless files and on
// one without (QX_NO_NAMELESS_FILES=1 takes that way). No link planted in the
// folder is followed, a run killed mid-way leaves OUT as it was, the next run
// removes what killed runs left, and a new OUT has the mode the umask leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/rootfiles.h"
#include "tests/platform/core/host_child.h"
#include "tests/tools/qxprint/support/qxprint_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qxtest::Esc;
using qxtest::kJobHeader;
using qxtest::Packet;

constexpr char kNoNameless[] = "QX_NO_NAMELESS_FILES";

// A three-page job: each page a black fill of [8, 16, 24, 20), byte columns 1
// and 2 of rows 16 to 19, one raster block of 2 bytes x 8 rows at H9 V17.
const std::string kFill = R"([{"op": "fill", "rect": [8, 16, 24, 20], "color": "#000000"}])";
const std::string kJob = R"({"pages": [)" + kFill + ", " + kFill + ", " + kFill + "]}";
const std::string kPage = Packet('3', Esc("A") + Esc("WKTest") + Esc("KC1") + Esc("%0")) +
                          Packet('0', Esc("H9") + Esc("V17") + Esc("GB002001") + std::string(8, '\xff') +
                                          std::string(8, '\0')) +
                          Packet('0', Esc("Q1") + Esc("~0000") + Esc("Z"));
const std::string kStream = Packet('0', kJobHeader) + kPage + kPage + kPage;

class OutputTest : public qxtest::QxprintFixture {
protected:
    void SetUp() override {
        QxprintFixture::SetUp();
        job = Write("job.json", kJob);
        out = Write("out.kvml", "previous stream");
    }
    void TearDown() override {
        ::unsetenv(kNoNameless);
        QxprintFixture::TearDown();
    }

    // qxprint in this process, on a file system with or without nameless files.
    Run Print(bool nameless) {
        if (nameless) ::unsetenv(kNoNameless);
        else ::setenv(kNoNameless, "1", 1);
        return Qxprint({job.string(), "--driver", QX_DRIVER_FILE, "-o", out.string()});
    }
    // The built qxprint with `environment` added; its wait status.
    int Program(std::vector<std::string> environment) {
        std::vector<std::string> args = {QX_QXPRINT_FILE, job.string(), "--driver", QX_DRIVER_FILE,
                                         "-o",            out.string()};
        for (char** e = environ; *e; ++e) environment.push_back(*e);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& e : environment) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            const int err = ::open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err < 0 || ::dup2(err, 2) < 0) ::_exit(99);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(98);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        return status;
    }
    // The names in the folder besides the job, OUT and what the test made.
    std::vector<std::string> Beside(const std::vector<std::string>& made = {}) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "job.json" && name != "out.kvml" && name != "err.txt" &&
                std::find(made.begin(), made.end(), name) == made.end())
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void ExpectWholeRegularOut() const {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
        EXPECT_EQ(Read(out), kStream);
    }

    fs::path job, out;
};

// Links planted at every name the run may take, the spool's (this process's
// id, numbered from 0) and the old "OUT.partial.PID": the file they point to
// keeps its bytes, OUT becomes a regular file with the whole stream, and the
// links stay as they were.
TEST_F(OutputTest, PlantedLinksAreNeverFollowed) {
    const fs::path victim = Write("victim", "someone else's file");
    const std::string self = std::to_string(::getpid());
    const std::vector<std::string> links = {".qxprint.partial." + self + ".0", ".qxprint.partial." + self + ".1",
                                            "out.kvml.partial." + self};
    for (const std::string& link : links) fs::create_symlink(victim, dir / link);
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "nameless file" : "named file");
        Write("out.kvml", "previous stream");
        const Run r = Print(nameless);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ExpectWholeRegularOut();
        EXPECT_EQ(Read(victim), "someone else's file");
        for (const std::string& link : links) EXPECT_EQ(fs::read_symlink(dir / link), victim) << link;
        EXPECT_EQ(Beside(links), std::vector<std::string>{"victim"});
    }
}

// Runs killed at the first, a middle and the last write of the stream leave
// OUT as it was; on a file system without nameless files each leaves its
// spool. The next run removes those and the spools of earlier versions of
// ended writers, and writes OUT whole; the files of a writer that still
// runs, another user's, names that only begin like a spool's, and the
// user's own "OUT.partial.N" (a name a user may give a file), stay.
TEST_F(OutputTest, KilledRunsLeaveNothingOnceTheNextRunEnds) {
    // The writes of a whole run: the machine's files, then the stream's, one
    // a call of the spooler, or all at once after a listing.
    auto writesOf = [&](std::vector<std::string> args) {
        qx::sim::ResetWriteFailures();
        ::unsetenv(kNoNameless);
        EXPECT_EQ(Qxprint(args).status, 0);
        return qx::sim::WriteCount();
    };
    std::vector<std::string> args = {job.string(), "--driver", QX_DRIVER_FILE, "-o", out.string()};
    const size_t writes = writesOf(args);
    args.push_back("--list");
    const size_t firstOfStream = writesOf(args) - 1;
    ASSERT_GT(writes, firstOfStream + 3);

    qxtest::HostChild running, ended(true), another(true);
    ended.Kill();
    ended.Reap();
    another.Reap();
    // A user's "OUT.partial.N", and an ended writer's file of another user.
    std::ifstream pidMax("/proc/sys/kernel/pid_max");
    std::string largest;
    ASSERT_TRUE(pidMax >> largest);
    const std::string ofAnotherUser = "out.kvml.partial." + another.Id();
    const std::vector<std::string> kept = {".qxprint.partial." + running.Id() + ".0", "out.kvml.partial." + running.Id(),
                                           ".qxprint.partial." + ended.Id(), "other.kvml.partial." + ended.Id(),
                                           ".qxprint.partial." + ended.Id() + ".01", "out.kvml.partial." + largest,
                                           "out.kvml.partial." + ended.Id(), ofAnotherUser};
    for (const bool nameless : {true, false}) {
        SCOPED_TRACE(nameless ? "nameless file" : "named file");
        for (const std::string& name : kept) Write(name, "x");
        ASSERT_EQ(::lchown((dir / ofAnotherUser).c_str(), ::geteuid() + 1, ::getegid()), 0);
        Write(".qxprint.partial." + ended.Id() + ".5", "a spool");
        Write("out.kvml", "previous stream");
        std::vector<std::string> environment;
        if (!nameless) environment.push_back(std::string(kNoNameless) + "=1");

        for (const size_t write : {firstOfStream, firstOfStream + 3, writes - 1}) {
            SCOPED_TRACE(write);
            environment.push_back("QX_KILL_AT_WRITE=" + std::to_string(write));
            const int status = Program(environment);
            environment.pop_back();
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            EXPECT_EQ(Read(out), "previous stream");
            // The spools of ended writers went at its start; a named one is its own.
            EXPECT_EQ(Beside(kept).size(), nameless ? 0u : 1u);
        }

        ASSERT_EQ(Program(environment), 0) << Read(dir / "err.txt");
        ExpectWholeRegularOut();
        EXPECT_EQ(Beside(kept), std::vector<std::string>{});
        for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// A new OUT has the mode 0666 less the umask, whichever way it was written.
TEST_F(OutputTest, ANewOutHasTheModeTheUmaskLeaves) {
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        for (const bool nameless : {true, false}) {
            SCOPED_TRACE(std::to_string(mask) + (nameless ? " nameless file" : " named file"));
            fs::remove(out);
            const mode_t before = ::umask(mask);
            const Run r = Print(nameless);
            ::umask(before);
            ASSERT_EQ(r.status, 0) << r.err;
            struct stat st {};
            ASSERT_EQ(::stat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
            EXPECT_EQ(Read(out), kStream);
        }
    }
}

}  // namespace
