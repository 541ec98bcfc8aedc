// denvik run as a program on a machine made by qxmachine: the machine, its
// dump, and runs driven by a UI script with their transcript.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class DenvikProgramTest : public ::testing::Test {
protected:
    using json = nlohmann::json;

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("denvik-run-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    int Run(const std::string& command) { return WEXITSTATUS(std::system(command.c_str())); }
    std::string Qxmachine() const { return std::string(QX_BIN_DIR) + "/qxmachine --root " + (dir_ / "m").string(); }
    // A machine from an example description; `options` go to qxmachine setup.
    void Machine(const char* example, const std::string& options = "") {
        ASSERT_EQ(Run(Qxmachine() + " setup " + options + " " + QX_SOURCE_DIR + "/examples/media/" + example), 0);
    }
    // A machine from a description given here.
    void Machine(const json& description) {
        std::ofstream(dir_ / "machine.json") << description.dump();
        ASSERT_EQ(Run(Qxmachine() + " setup " + (dir_ / "machine.json").string()), 0);
    }
    json Example(const char* example) const {
        std::ifstream in(std::string(QX_SOURCE_DIR) + "/examples/media/" + example);
        return json::parse(in);
    }
    std::string Dump() {
        std::string out = (dir_ / "dump.json").string();
        Run(Qxmachine() + " dump > " + out);
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    json DumpJson() { return json::parse(Dump()); }
    // Runs denvik with a script; answers the exit status and fills the transcript.
    int Denvik(const json& script, const std::string& words, std::vector<json>& transcript,
               const std::string& options = "") {
        std::ofstream(dir_ / "script.json") << script.dump();
        std::filesystem::remove(dir_ / "t.jsonl");
        std::string command = env_ + " QX_UI_SCRIPT=" + (dir_ / "script.json").string() +
                              " QX_UI_TRANSCRIPT=" + (dir_ / "t.jsonl").string() + " " + QX_BIN_DIR +
                              "/denvik --root " + (dir_ / "m").string() + " --virtual-clock " + options + " -- " + words;
        int status = Run(command);
        std::ifstream in(dir_ / "t.jsonl");
        for (std::string line; std::getline(in, line);) transcript.push_back(json::parse(line));
        return status;
    }
    // The example Windows 8 machine whose medium carries the built driver
    // modules (unless `setupOptions` leave the medium's own files, which are
    // not modules), with "Label printer" installed by the driver installer on
    // the maker's LAN port.
    void InstallLabelPrinter(const std::string& setupOptions = "--built-driver") {
        Machine("windows8.json", setupOptions);
        InstallLabelPrinterAgain();
    }
    // The driver installer's install of "Label printer" on the machine as it stands.
    void InstallLabelPrinterAgain() {
        std::vector<json> transcript;
        ASSERT_EQ(Denvik(json::parse(R"([
            {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label printer"]}, {"click": 1}]},
            {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
            {"dialog": 9001, "do": [{"click": 1}]},
            {"messagebox": "New printer settings saved.", "answer": "IDOK"}])"),
                         "I9", transcript),
                  0);
        ASSERT_FALSE(transcript.empty());
        ASSERT_EQ(transcript.back()["unused_steps"], 0);
    }
    // The driver installer's full uninstall, the restart it offers declined.
    void UninstallLabelPrinter() {
        std::vector<json> transcript;
        ASSERT_EQ(Denvik(json::parse(R"([
            {"dialog": 102, "do": [{"click": 1}]},
            {"messagebox": "Is driver setting information saved?", "answer": "IDYES"},
            {"messagebox": "Printer driver removed.", "answer": "IDNO"}])"),
                         "U9", transcript),
                  0);
        ASSERT_EQ(transcript.back()["unused_steps"], 0);
    }
    static const json* Control(const json& dump, int id) {
        for (const json& c : dump["controls"])
            if (c["id"] == id) return &c;
        return nullptr;
    }
    std::filesystem::path dir_;
    std::string env_;  // variables set for the runs of denvik ("NAME=value ...")
};
