// Running the tool against the simulated printer: a printer started for one
// test and ended with it, and the tool run from a UI script on a fresh
// simulated machine, with its transcript.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/settool/loopback.h"

namespace toolrun {

namespace fs = std::filesystem;
using nlohmann::json;

inline fs::path BinDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

inline std::vector<json> ReadLines(const fs::path& file) {
    std::vector<json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(json::parse(line));
    return out;
}

inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdoutFd,
                   int stderrFd = -1) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (stdoutFd >= 0) ::dup2(stdoutFd, 1);
        if (stderrFd >= 0) ::dup2(stderrFd, 2);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// A simulated printer for one test: started at once, ended with SIGTERM.
class Printer {
public:
    Printer(const fs::path& dir, std::vector<std::string> options, const json& config = json::object()) : log_(dir / "printer.jsonl") {
        std::ofstream(dir / "printer.json") << config.dump();
        std::vector<std::string> args = {(BinDir() / "simprinter").string(), "--log", log_.string(), "--config",
                                         (dir / "printer.json").string()};
        args.insert(args.end(), options.begin(), options.end());
        int p[2];
        EXPECT_EQ(::pipe(p), 0);
        pid_ = Spawn(args, {}, p[1]);
        ::close(p[1]);
        std::string out;
        char c;
        while (out.find('\n') == std::string::npos && ::read(p[0], &c, 1) == 1) out += c;
        ::close(p[0]);
        EXPECT_EQ(out, "{\"ready\":true}\n");
    }
    ~Printer() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::vector<json> Log() const { return ReadLines(log_); }
    // The commands the printer took, as "name link hex".
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        for (const json& e : Log())
            if (e.contains("cmd"))
                out.push_back(e["cmd"].get<std::string>() + " " + e["link"].get<std::string>() + " " +
                              (e.contains("hex") ? e["hex"].get<std::string>()
                                                 : "size=" + std::to_string(e["size"].get<size_t>())));
        return out;
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
};

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("settool-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "machine");
        std::ofstream(dir / "machine" / "devices.json")
            << json{{"COM1", (dir / "com1").string()}, {"LPT1", (dir / "lpt1").string()}}.dump();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool with the script on the machine in `dir`/machine, or on
    // a temporary one (in `dir`/tmp) when `temporaryMachine`; answers its
    // exit status (128 and the signal's number when a signal ended it, as a
    // shell says) and keeps the transcript and what it wrote to standard
    // error.
    int RunTool(const json& script) {
        std::ofstream(dir / "script.json") << script.dump();
        std::vector<std::string> env = {"QX_UI_SCRIPT=" + (dir / "script.json").string(),
                                        "QX_UI_TRANSCRIPT=" + (dir / "transcript.jsonl").string(),
                                        "QX_LOOPBACK_ONLY=1", "TMPDIR=" + (dir / "tmp").string()};
        env.insert(env.end(), toolEnv.begin(), toolEnv.end());
        std::vector<std::string> args = {(BinDir() / "Morcle_QX_x64").string(), "--virtual-clock"};
        if (!temporaryMachine) args.insert(args.end(), {"--root", (dir / "machine").string()});
        args.insert(args.end(), toolArgs.begin(), toolArgs.end());
        fs::create_directories(dir / "tmp");
        const int err = ::open((dir / "errors.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_t pid = Spawn(args, env, -1, err);
        ::close(err);
        int status = 0;
        ::waitpid(pid, &status, 0);
        transcript = ReadLines(dir / "transcript.jsonl");
        std::ifstream said(dir / "errors.txt");
        errors.assign(std::istreambuf_iterator<char>(said), {});
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const json& e : transcript)
            if (e["event"] == "messagebox") out.push_back(e["icon"].get<std::string>() + " " + e["text"].get<std::string>());
        return out;
    }
    // A control of the last dump of a dialog.
    json Control(int dialog, int id) const {
        json found;
        for (const json& e : transcript)
            if (e["event"] == "dump" && e["dialog"] == dialog)
                for (const json& c : e["controls"])
                    if (c["id"] == id) found = c;
        return found;
    }
    bool Clean() const {
        for (const json& e : transcript)
            if (e["event"] == "unexpected") return false;
        return !transcript.empty() && transcript.back() == json({{"event", "end"}, {"unused_steps", 0}});
    }
    std::string Dump() const { return json(transcript).dump(1); }

    fs::path dir;
    std::vector<json> transcript;
    std::vector<std::string> toolArgs;  // the tool's own options
    std::vector<std::string> toolEnv;   // more of its environment
    bool temporaryMachine = false;      // run without --root
    std::string errors;                 // what the last run wrote to standard error
};

inline const std::string kDone604 = "プリンタからの情報取得が完了しました。";

// Aims the tool at the printer; a time-out of 2 s leaves room on a busy machine.
inline json LanSetup(const std::string& address, int protocol, const char* timeout = "2000") {
    json actions = json::array({{{"replace", {1063, address}}}, {{"replace", {1060, timeout}}}});
    actions.push_back({{"click", protocol == 3 ? 1061 : 1062}});
    actions.push_back({{"click", 1}});
    return {{"dialog", 134}, {"do", actions}};
}

}  // namespace toolrun
