// The common command-line host: options, the program's path and folder, the
// current directory, the clock and the command line the program sees.
#include <gtest/gtest.h>

#include <filesystem>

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
