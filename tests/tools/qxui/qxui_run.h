// Runs the qxui program in a folder of its own with a setup and a UI script,
// and reads back its exit status, report and transcript.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qxuitest {

struct ProgramRun {
    int status = -1;
    nlohmann::json report;                    // null when none was written
    std::vector<nlohmann::json> transcript;  // one entry per line
    std::string errors;                       // what the program wrote to standard error

    // For failure messages: the errors and the transcript.
    std::string Explain() const { return errors + nlohmann::json(transcript).dump(1); }

    std::vector<nlohmann::json> Events(const std::string& event) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : transcript)
            if (e.value("event", "") == event) out.push_back(e);
        return out;
    }
};

// The folder carries the process id: runs of the suite at the same time (in
// other checkouts too) share the temporary folder, and one run emptying the
// folder under another's program leaves that program without its script or
// its current directory.
// `options` are further words of qxui's command line (such as --root DIR),
// `environment` settings of its environment ("NAME=VALUE ...").
inline ProgramRun RunQxui(const std::string& folder, const nlohmann::json& setup, const std::string& script,
                          const std::string& kind = "preferences", const std::string& options = "",
                          const std::string& environment = "") {
    const auto dir = std::filesystem::path(::testing::TempDir()) / (folder + "." + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "setup.json") << setup.dump();
    std::ofstream(dir / "script.json") << script;
    const std::string command = "cd " + dir.string() +
                                " && " + environment + " QX_UI_SCRIPT=script.json QX_UI_TRANSCRIPT=transcript.jsonl " + QXUI_FILE + " " +
                                kind + " --setup setup.json --report report.json " + options + " > /dev/null 2> errors.txt";
    ProgramRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream report(dir / "report.json");
    if (report) run.report = nlohmann::json::parse(report, nullptr, false);
    std::ifstream errors(dir / "errors.txt");
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    std::ifstream lines(dir / "transcript.jsonl");
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) run.transcript.push_back(nlohmann::json::parse(line, nullptr, false));
    lines.close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return run;
}

}  // namespace qxuitest
