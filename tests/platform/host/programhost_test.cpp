// The common command-line host: options, the program's path and folder, the
// current directory, the clock and the command line the program sees.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/core/clock.h"
#include "platform/core/module.h"
#include "platform/host/programhost.h"
#include "platform/sim/files.h"

namespace {

struct Args {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit Args(std::vector<std::string> w) : words(std::move(w)) {
        for (auto& s : words) argv.push_back(s.data());
    }
    int argc() const { return static_cast<int>(argv.size()); }
};

qx::host::ProgramInfo TestProgram() {
    qx::host::ProgramInfo program;
    program.name = "prog";
    program.defaultExe = u"C:\\Program Files\\Maker\\prog.exe";
    program.valueOptions = {"--log"};
    program.flagOptions = {"--quiet"};
    program.uiScript = false;
    return program;
}

TEST(ProgramHost, DefaultsGiveTheProgramItsFolderAsCurrentDirectory) {
    Args args({"prog", "--log", "x.jsonl", "--quiet"});
    bool ran = false;
    int rc = qx::host::RunProgram(args.argc(), args.argv.data(), TestProgram(), [&](qx::host::ProgramContext& c) {
        ran = true;
        EXPECT_EQ(c.values.at("--log"), "x.jsonl");
        EXPECT_TRUE(c.flags.count("--quiet"));
        EXPECT_EQ(c.commandLine, "");
        char path[260] = {};
        EXPECT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
        EXPECT_STREQ(path, "C:\\Program Files\\Maker\\prog.exe");
        char cwd[260] = {};
        GetCurrentDirectoryA(sizeof cwd, cwd);
        EXPECT_STREQ(cwd, "C:\\Program Files\\Maker");
        EXPECT_TRUE(std::filesystem::is_directory(c.system.HostPath(std::u16string(u"C:\\Program Files\\Maker"))));
        return 7;
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(rc, 7);
}

TEST(ProgramHost, CommonOptionsAndTheWordsAfterTheSeparator) {
    auto root = std::filesystem::temp_directory_path() / ("qxhost-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    Args args({"prog", "--root", root.string(), "--exe", "D:\\Tools\\t.exe", "--cwd", "C:\\Windows", "--virtual-clock",
               "--", "/s", "two words", "", "--root"});
    int rc = qx::host::RunProgram(args.argc(), args.argv.data(), TestProgram(), [&](qx::host::ProgramContext& c) {
        EXPECT_EQ(c.system.Root(), root);
        EXPECT_TRUE(c.virtualClock);
        EXPECT_EQ(c.words, (std::vector<std::string>{"/s", "two words", "", "--root"}));
        EXPECT_EQ(c.commandLine, "/s \"two words\" \"\" --root");
        EXPECT_EQ(qx::core::ProgramPath(), u"D:\\Tools\\t.exe");
        char cwd[260] = {};
        GetCurrentDirectoryA(sizeof cwd, cwd);
        EXPECT_STREQ(cwd, "C:\\Windows");
        // Pauses pass at once on the virtual clock.
        DWORD before = GetTickCount();
        Sleep(5000);
        EXPECT_EQ(GetTickCount() - before, 5000u);
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(std::filesystem::is_directory(root));
    std::filesystem::remove_all(root);
}

TEST(ProgramHost, UsageFaultsEndWithOneBeforeTheProgramRuns) {
    for (std::vector<std::string> bad : {std::vector<std::string>{"prog", "--bogus"},
                                         std::vector<std::string>{"prog", "--root"},
                                         std::vector<std::string>{"prog", "--log"}}) {
        Args args(bad);
        bool ran = false;
        int rc = qx::host::RunProgram(args.argc(), args.argv.data(), TestProgram(), [&](qx::host::ProgramContext&) {
            ran = true;
            return 0;
        });
        EXPECT_EQ(rc, 1) << bad.back();
        EXPECT_FALSE(ran);
    }
}

}  // namespace

namespace {

// Runs the host with these words and answers its exit status, standard
// output and standard error; `ran` tells whether the program's body ran.
struct HostRun {
    int rc = -1;
    bool ran = false;
    std::string out, err;
};

HostRun RunHost(std::vector<std::string> words, const qx::host::ProgramInfo& program) {
    Args args(std::move(words));
    HostRun run;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    run.rc = qx::host::RunProgram(args.argc(), args.argv.data(), program, [&](qx::host::ProgramContext&) {
        run.ran = true;
        return 0;
    });
    run.err = ::testing::internal::GetCapturedStderr();
    run.out = ::testing::internal::GetCapturedStdout();
    return run;
}

TEST(ProgramHost, HelpListsEveryOptionOnStandardOutput) {
    qx::host::ProgramInfo program = TestProgram();
    program.usage = "  --log FILE       where the log goes\n";  // --quiet left undescribed
    for (const char* help : {"--help", "-h"}) {
        HostRun run = RunHost({"prog", "--virtual-clock", help, "--bogus"}, program);
        EXPECT_EQ(run.rc, 0) << help;
        EXPECT_FALSE(run.ran);
        EXPECT_EQ(run.err, "");
        for (const char* option : {"--root DIR", "--exe WINPATH", "--cwd WINPATH", "--virtual-clock", "--help",
                                   "--log FILE", "  --quiet\n", "exit status:"})
            EXPECT_NE(run.out.find(option), std::string::npos) << option << "\n" << run.out;
    }
    // A program with windows names the UI script's variables.
    program.uiScript = true;
    HostRun ui = RunHost({"prog", "--help"}, program);
    EXPECT_NE(ui.out.find("QX_UI_SCRIPT"), std::string::npos) << ui.out;
    EXPECT_NE(ui.out.find("QX_UI_TRANSCRIPT"), std::string::npos) << ui.out;
    // A usage fault is one line on standard error, pointing to the help:
    // the first one, also where help or another misuse follows it.
    for (std::vector<std::string> words : {std::vector<std::string>{"prog", "--bogus"},
                                           std::vector<std::string>{"prog", "--bogus", "--help", "--other", "--log"}}) {
        HostRun bad = RunHost(words, program);
        EXPECT_EQ(bad.rc, 1);
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err, "prog: unknown argument --bogus (prog --help lists the options)\n");
    }
    // A program with windows does not start without a script to answer them.
    ::unsetenv("QX_UI_SCRIPT");
    HostRun unscripted = RunHost({"prog"}, program);
    EXPECT_EQ(unscripted.rc, 1);
    EXPECT_FALSE(unscripted.ran);
    EXPECT_EQ(unscripted.err, "prog: set QX_UI_SCRIPT to the UI script that answers its dialogs\n");
}

// A --root folder holding files but no machine, or one that does not
// exist, gets the machine all the same, with one note naming the folder; a
// machine's own folder and an empty one get none.
TEST(ProgramHost, RootWithOtherFilesButNoMachineIsNoted) {
    auto base = std::filesystem::temp_directory_path() / ("qxhost-note-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "labels");
    std::ofstream(base / "labels" / "label.json") << "{}";
    std::filesystem::create_directories(base / "empty");
    const std::string note = "prog: note: " + (base / "labels").string() +
                             " holds files but no machine yet; a new machine is made there\n";
    const struct {
        const char* folder;
        std::string err;
    } cases[] = {
        {"labels", note},
        {"labels", ""},  // the machine made by the first run
        {"empty", ""},
        {"new", "prog: note: " + (base / "new").string() + " does not exist; a new machine is made there\n"},
        {"new", ""},
    };
    for (const auto& c : cases) {
        HostRun run = RunHost({"prog", "--root", (base / c.folder).string()}, TestProgram());
        EXPECT_EQ(run.rc, 0) << c.folder;
        EXPECT_TRUE(run.ran);
        EXPECT_EQ(run.err, c.err) << c.folder;
    }
    EXPECT_TRUE(std::filesystem::exists(base / "labels" / "label.json"));
    std::filesystem::remove_all(base);
}

// A lock that cannot be taken (something that is not a regular file at
// the lock's name) ends the program before it runs, with one line naming
// the lock and status 1; the machine is left as it was.
TEST(ProgramHost, AMachineWhoseLockCannotBeTakenIsNotOpened) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("qxhost-lock-" + std::to_string(::getpid()));
    const fs::path lock = root / "machine.lock";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [&] { fs::create_directory(lock); }, "Is a directory"},
    };
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root))
            names.push_back(e.path().lexically_relative(root).string() + " " +
                            std::to_string(e.is_regular_file() ? e.file_size() : 0));
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        ASSERT_EQ(RunHost({"prog", "--root", root.string()}, TestProgram()).rc, 0);
        fs::remove(lock);
        c.make();
        const std::vector<std::string> before = listing();
        HostRun run = RunHost({"prog", "--root", root.string()}, TestProgram());
        EXPECT_EQ(run.rc, 1);
        EXPECT_FALSE(run.ran);
        EXPECT_EQ(run.err, "prog: cannot open the machine: " + lock.string() + ": cannot take the machine's lock: " +
                               c.reason + "\n");
        EXPECT_EQ(listing(), before);
    }
    fs::remove_all(root);
}

}  // namespace
