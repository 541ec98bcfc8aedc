// simprinter's configuration file: one that cannot be read ends the program
// with status 1 and one line naming the file (and the place of a fault in
// its text) before any port is opened; nothing hangs or crashes. No output
// of the run writes over it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
    // A log or byte record naming the configuration is refused before either
    // is opened: the configuration keeps its bytes.
    for (const char* output : {"--log", "--in-bytes"}) {
        SCOPED_TRACE(output);
        const std::string command = "cd " + dir.string() + " && " + SIMPRINTER_FILE + " --log log.jsonl " + output +
                                    " member.json --config member.json > /dev/null 2> errors.txt";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
        std::ifstream in(dir / "errors.txt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
                  std::string("simprinter: ") + output + " names the file of --config, which would be overwritten\n");
        std::ifstream config(dir / "member.json");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(config), {}), R"({"refuse": ["com"]})");
    }
    fs::remove_all(dir);
}

}  // namespace
