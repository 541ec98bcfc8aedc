// simprinter's configuration file: one that cannot be read ends the program
// with status 1 and one line naming the file (and the place of a fault in
// its text) before any port is opened; nothing hangs or crashes. No output
// of the run writes over it, nor over its machine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/tools/files_of.h"

namespace {

namespace fs = std::filesystem;

TEST(SimprinterConfigFile, AConfigurationThatCannotBeReadIsASetUpFault) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("simprinter-config." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; };
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    write("deep.json", "{\"rules\": " + std::string(60000, '['));
    write("syntax.json", "{\"serial\": \"0401020104\",\n \"refuse\": [\"lan-send\",]}");
    write("big.json", "{}");
    fs::resize_file(dir / "big.json", (64u << 20) + 1);
    write("member.json", R"({"refuse": ["com"]})");
    struct Case {
        const char* file;
        const char* line;
    } const cases[] = {
        {"fifo.json", "simprinter: fifo.json: not a regular file (a FIFO)\n"},
        {"deep.json", "simprinter: deep.json:1:74: nested deeper than 64 levels\n"},
        {"syntax.json", "simprinter: syntax.json:2:24: not JSON: unexpected ']'; expected '[', '{', or a literal\n"},
        {"big.json", "simprinter: big.json: larger than 64 MiB\n"},
        {"member.json", "simprinter: member.json: \"refuse\" takes lan-send or lan-recv\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string command = "cd " + dir.string() + " && " + SIMPRINTER_FILE + " --log log.jsonl --config " +
                                    c.file + " > /dev/null 2> errors.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        std::ifstream in(dir / "errors.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.line);
    }
    fs::remove_all(dir);
}

// A log or byte record naming the configuration, or a file of the --root
// machine (by a hard link, or by a link to a file the machine does not hold
// yet), is refused before either output is opened: one line, status 1, the
// configuration and the machine byte for byte as they were, and the other
// output not cut.
TEST(SimprinterConfigFile, AnOutputOverWhatTheRunReadsOrItsMachineIsRefused) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("simprinter-outputs." + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; };
    auto read = [&](const fs::path& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    write("member.json", R"({"refuse": ["com"]})");
    write("job.json", R"({"printer": {"name": "Shelf", "add": true}, "pages": [[]]})");
    const std::string made = "cd " + dir.string() + " && " + QXPRINT_FILE + " job.json --root m --driver " +
                             QXDRV_FILE + " -o job.out 2> errors.txt";
    ASSERT_EQ(std::system(made.c_str()), 0) << read("errors.txt");
    ASSERT_TRUE(fs::is_regular_file(dir / "m" / "registry.json"));
    ASSERT_EQ(::link((dir / "m" / "registry.json").c_str(), (dir / "registry-link").c_str()), 0);
    fs::create_symlink(fs::path("m") / "later.json", dir / "into-machine");
    const std::string machine = fs::canonical(dir / "m").string();
    const auto machineFiles = qxtest::FilesOf(dir / "m");
    struct Case {
        const char* file;
        std::string refusal;  // after the option's name
    } const cases[] = {
        {"member.json", " names the file of --config, which would be overwritten"},
        {"registry-link", " names the machine's file registry.json, which would be overwritten"},
        {"into-machine", " lies inside the machine folder " + machine + ", whose own files it could overwrite"},
    };
    for (const char* output : {"--log", "--in-bytes"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(output) + " " + c.file);
            write("log.jsonl", "an earlier log\n");
            const std::string command = "cd " + dir.string() + " && " + SIMPRINTER_FILE + " --root m --log log.jsonl " +
                                        output + " " + c.file + " --config member.json > /dev/null 2> errors.txt";
            const int status = std::system(command.c_str());
            EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
            EXPECT_EQ(read("errors.txt"), std::string("simprinter: ") + output + c.refusal + "\n");
            EXPECT_EQ(read("member.json"), R"({"refuse": ["com"]})");
            EXPECT_TRUE(qxtest::FilesOf(dir / "m") == machineFiles) << "the machine changed";
            EXPECT_TRUE(fs::is_symlink(dir / "into-machine"));
            if (std::string(output) == "--in-bytes") {
                EXPECT_EQ(read("log.jsonl"), "an earlier log\n");
            }
        }
    fs::remove_all(dir);
}

}  // namespace
