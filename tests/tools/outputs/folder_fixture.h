// A folder of the test's own where the programs from the build's bin folder
// run as a user runs them, from a bash script: the files they read, the
// script's outcome, and what they left there.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qxtest {

// qxui's preferences with the driver module QXDRV1 and the setup add.json.
inline const std::string kQxui =
    std::string("'") + QXUI_FILE + "' preferences --driver '" + QXDRV1_FILE + "' --setup add.json";

struct Outcome {
    int status = -1;     // the exit status; 128 + N for a signal N
    std::string errors;  // what errors.txt holds
};

// `text` with every `from` in it made `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

class FolderTest : public ::testing::Test {
protected:
    // The folder, named after the test suite, holding qxui's setup
    // (add.json), a UI script that cancels (cancel.json) and a job (job.json).
    void SetUp() override {
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        dir = std::filesystem::path(::testing::TempDir()) / (suite + "." + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Write("add.json", R"({"printer": {"name": "Label", "add": true}})");
        Write("cancel.json", R"([{"sheet": true, "do": [{"cancel": true}]}])");
        Write("job.json", R"({"pages": [[{"op": "fill", "rect": [0, 0, 8, 8], "color": "#000000"}]]})");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Picture steps of control 0 into each of `targets`, then a cancel, for
    // a qxui run given QX_UI_SCRIPT=png.json.
    void PngTo(const std::vector<std::string>& targets) const {
        std::string steps;
        for (const std::string& target : targets) steps += R"({"png": [0, ")" + target + R"("]}, )";
        Write("png.json", R"([{"sheet": true, "do": [)" + steps + R"({"cancel": true}]}])");
    }
    // Runs `script` with bash in the folder (the shell's own complaints go
    // to shell.txt); the outcome, with what the script put in errors.txt.
    Outcome RunScript(const std::string& script) const {
        Write("run.sh", script);
        const int status = std::system(("cd '" + dir.string() + "' && bash run.sh 2> shell.txt").c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read("errors.txt")};
    }

    std::filesystem::path dir;
};

}  // namespace qxtest
