// qxui's inputs and outputs: a setup file or UI script that cannot be read,
// a report or transcript that cannot be written, and a script naming what
// the sheet lacks (a page, a control, a row of a list) each end the run with one line and the status DESIGN.md
// gives (1 set-up, 2 unreadable script, 3 something unexpected).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/tools/files_of.h"

namespace {

namespace fs = std::filesystem;

const char* const kScript = R"([{"sheet": true, "do": [{"ok": true}]}])";

struct Outcome {
    int status = -1;
    std::string errors;
};

class QxuiInputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) / ("qxui_inputs." + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        Write("setup.json", "{}");
        Write("script.json", kScript);
    }
    void TearDown() override { fs::remove_all(dir); }

    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs qxui in the folder, its transcript in t.jsonl; `environment` and
    // `redirect` are shell words. `program`, a copy of qxui, takes its
    // driver modules from beside itself.
    Outcome Qxui(const std::string& environment, const std::string& options,
             const std::string& redirect = "> report.out", const std::string& program = "") const {
        const std::string qxui = program.empty() ? std::string(QXUI_FILE) + " preferences --driver " + QXDRV1_FILE
                                                 : program + " preferences";
        const std::string command = "cd " + dir.string() + " && QX_UI_SCRIPT=script.json QX_UI_TRANSCRIPT=t.jsonl " +
                                    environment + " " + qxui + " " + options + " " + redirect + " 2> errors.txt";
        Outcome run;
        const int status = std::system(command.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(dir / "errors.txt");
        run.errors.assign(std::istreambuf_iterator<char>(in), {});
        return run;
    }

    fs::path dir;
};

// The lines qxui writes on standard error: exactly one.
int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

TEST_F(QxuiInputsTest, ASetupThatCannotBeReadIsASetUpFault) {
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    Write("deep.json", "{\"job\": " + std::string(60000, '['));
    Write("syntax.json", "{\"printer\": {\"name\": \"Label\"},\n \"job\": }");
    Write("nul.json", std::string("{}\0", 3));
    Write("big.json", "{}");
    fs::resize_file(dir / "big.json", (64u << 20) + 1);
    struct Case {
        const char* file;
        const char* line;
    } const cases[] = {
        {"fifo.json", "qxui: fifo.json: not a regular file (a FIFO)\n"},
        {"deep.json", "qxui: deep.json:1:72: nested deeper than 64 levels\n"},
        {"syntax.json", "qxui: syntax.json:2:9: not JSON: unexpected '}'; expected '[', '{', or a literal\n"},
        {"nul.json", "qxui: nul.json:1:3: contains a NUL byte\n"},
        {"big.json", "qxui: big.json: larger than 64 MiB\n"},
        {"none.json", "qxui: none.json: no such file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Outcome run = Qxui("", std::string("--setup ") + c.file);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.line);
    }
}

TEST_F(QxuiInputsTest, AScriptThatCannotBeReadEndsWithStatusTwo) {
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    Write("deep.json", std::string(60000, '['));
    struct Case {
        const char* script;
        const char* reason;
    } const cases[] = {
        {"fifo.json", "UI script: fifo.json: not a regular file (a FIFO)"},
        {"deep.json", "UI script: deep.json:1:65: nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Outcome run = Qxui(std::string("QX_UI_SCRIPT=") + c.script, "--setup setup.json");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, std::string("qxui: ") + c.reason + "\n");
    }
}

TEST_F(QxuiInputsTest, AReportOrTranscriptThatCannotBeWrittenIsASetUpFault) {
    Outcome done = Qxui("", "--setup setup.json");
    ASSERT_EQ(done.status, 0) << done.errors;
    // Standard output closed: the report has nowhere to go, and the run is
    // refused before its work; no file the run opens takes its place.
    Outcome closed = Qxui("", "--setup setup.json", ">&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.errors, "qxui: standard output is closed, and the run writes there\n");
    Outcome report = Qxui("", "--setup setup.json --report no/report.json");
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.errors, "qxui: cannot write the report no/report.json: No such file or directory\n");
    Outcome transcript = Qxui("QX_UI_TRANSCRIPT=no/t.jsonl", "--setup setup.json");
    EXPECT_EQ(transcript.status, 1);
    EXPECT_EQ(transcript.errors, "qxui: cannot write the transcript no/t.jsonl: No such file or directory\n");
}

// No output is written over a file the run reads or over the machine's
// (inside its folder, through a link that leads there, by a hard link to
// one of its files): the report, the transcript and a png step's picture
// are refused before anything runs, with one line and status 1; what they
// name keeps its bytes, the machine stays byte for byte as it was, and the
// transcript is not cut.
TEST_F(QxuiInputsTest, AnOutputOverWhatTheRunReadsOrItsMachineIsRefused) {
    Write("add.json", R"({"printer": {"name": "Label", "add": true}})");
    Outcome made = Qxui("", "--root m --setup add.json");
    ASSERT_EQ(made.status, 0) << made.errors;
    ASSERT_TRUE(fs::is_regular_file(dir / "m" / "registry.json"));
    Write("QXDRV1.so", "interface module");
    Write("QXDRV.so", "rendering module");
    Write("png.json", R"([{"sheet": true, "do": [{"png": [0, "m/registry.json"]}, {"ok": true}]}])");
    Write("png-link.json", R"([{"sheet": true, "do": [{"png": [0, "registry-link"]}, {"ok": true}]}])");
    ASSERT_EQ(::link((dir / "setup.json").c_str(), (dir / "also-setup.json").c_str()), 0);
    ASSERT_EQ(::link((dir / "m" / "registry.json").c_str(), (dir / "registry-link").c_str()), 0);
    // A link to a file the machine does not hold yet.
    fs::create_symlink(fs::path("m") / "later.json", dir / "into-machine");
    const std::string machine = fs::canonical(dir / "m").string();
    struct Case {
        std::string environment, options;
        std::string line;
        const char* kept;
    } const cases[] = {
        {"", "--root m --setup add.json --report m/registry.json",
         "--report lies inside the machine folder " + machine + ", whose own files it could overwrite", "m/registry.json"},
        {"", "--root m --setup add.json --report m/new.json",
         "--report lies inside the machine folder " + machine + ", whose own files it could overwrite", nullptr},
        {"", "--setup setup.json --report also-setup.json", "--report names the file of --setup, which would be overwritten",
         "setup.json"},
        {"", "--setup setup.json --driver QXDRV1.so --report QXDRV.so",
         "--report names the QXDRV.so beside --driver, which would be overwritten", "QXDRV.so"},
        {"QX_UI_TRANSCRIPT=script.json", "--setup setup.json", "QX_UI_TRANSCRIPT names the UI script, which would be overwritten",
         "script.json"},
        {"QX_UI_TRANSCRIPT=m/t.jsonl", "--root m --setup add.json",
         "QX_UI_TRANSCRIPT lies inside the machine folder " + machine + ", whose own files it could overwrite", nullptr},
        {"QX_UI_SCRIPT=png.json", "--root m --setup add.json",
         "png m/registry.json lies inside the machine folder " + machine + ", whose own files it could overwrite",
         "m/registry.json"},
        {"QX_UI_TRANSCRIPT=registry-link", "--root m --setup add.json",
         "QX_UI_TRANSCRIPT names the machine's file registry.json, which would be overwritten", "m/registry.json"},
        {"QX_UI_TRANSCRIPT=into-machine", "--root m --setup add.json",
         "QX_UI_TRANSCRIPT lies inside the machine folder " + machine + ", whose own files it could overwrite", nullptr},
        {"", "--root m --setup add.json --report registry-link",
         "--report names the machine's file registry.json, which would be overwritten", "m/registry.json"},
        {"", "--root m --setup add.json --report into-machine",
         "--report lies inside the machine folder " + machine + ", whose own files it could overwrite", nullptr},
        {"QX_UI_SCRIPT=png-link.json", "--root m --setup add.json",
         "png registry-link names the machine's file registry.json, which would be overwritten", "m/registry.json"},
    };
    const auto machineFiles = qxtest::FilesOf(dir / "m");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options + " " + c.environment);
        const std::string kept = c.kept ? Read(c.kept) : "";
        Write("t.jsonl", "an earlier transcript\n");
        Outcome run = Qxui(c.environment, c.options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "qxui: " + c.line + "\n");
        if (c.kept) {
            EXPECT_EQ(Read(c.kept), kept);
        }
        EXPECT_TRUE(qxtest::FilesOf(dir / "m") == machineFiles) << "the machine changed";
        EXPECT_EQ(Read("t.jsonl"), "an earlier transcript\n");
        EXPECT_TRUE(fs::is_symlink(dir / "into-machine"));
    }
}

// A run refused for its setup, the printer it names, the job devmode it
// asks for or a driver module lacking the sheet's entry point ends with one
// line and status 1 before its work starts: the
// transcript and the report of an earlier run stay byte for byte, and the
// machine as it was.
TEST_F(QxuiInputsTest, ARefusedRunLeavesTheTranscriptAndTheReportAsTheyWere) {
    Write("add.json", R"({"printer": {"name": "Label", "add": true}})");
    ASSERT_EQ(Qxui("", "--root m --setup add.json --report report.json").status, 0);
    const std::string transcript = Read("t.jsonl"), report = Read("report.json");
    ASSERT_NE(transcript.find("\"event\""), std::string::npos) << transcript;
    Write("syntax.json", "{\"printer\": }");
    Write("other.json", R"({"printer": {"name": "Other"}})");
    // Paper 262 with the driver's two registered papers, 258 and 259.
    Write("paper.json", R"({"printer": {"name": "Label"}, "job": {"devmode": {"dmPaperSize": 262}}})");
    Write("bare.json", R"({"printer": {"name": "Bare", "add": true}})");
    // The rendering module as the interface module: it has no sheets.
    const std::string renderer = (fs::path(QXDRV1_FILE).parent_path() / "QXDRV.so").string();
    const std::string machine = fs::canonical(dir / "m").string();
    struct Case {
        const char* setup;
        std::string line;
        std::string options = "";  // more options
        // The printer the setup adds is made before its module is looked at.
        bool machineKept = true;
    } const cases[] = {
        {"none.json", "none.json: no such file"},
        {"syntax.json", "syntax.json:1:13: not JSON: unexpected '}'; expected '[', '{', or a literal"},
        {"other.json", "printer.name: the machine at " + machine +
                           " has no printer \"Other\" (its printers: \"Label\"); \"add\": true in printer makes a new one"},
        {"paper.json", "job.devmode.dmPaperSize: 262 is not one the driver offers; valid: 257 (the free paper) or "
                       "258 to 259 (the registered papers of PaperNum 2)"},
        {"bare.json", "driver: has no DrvDocumentPropertySheets", "--driver '" + renderer + "'", false},
    };
    const auto machineFiles = qxtest::FilesOf(dir / "m");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        Outcome run = Qxui("", std::string("--root m --report report.json --setup ") + c.setup + " " + c.options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "qxui: " + c.line + "\n");
        EXPECT_EQ(Read("t.jsonl"), transcript);
        EXPECT_EQ(Read("report.json"), report);
        if (c.machineKept) EXPECT_TRUE(qxtest::FilesOf(dir / "m") == machineFiles) << "the machine changed";
    }
}

// A transcript is written as the run goes, into the file its name leads
// to, emptied first: nothing of an earlier one stays. A link there stays a
// link, and the file it leads to is the transcript.
TEST_F(QxuiInputsTest, ATranscriptIsWrittenIntoTheFileItsNameLeadsTo) {
    Write("t.jsonl", std::string(100000, 'x') + "\n");
    fs::create_directories(dir / "elsewhere");
    Write("elsewhere/t.jsonl", std::string(100000, 'x') + "\n");
    fs::create_symlink(fs::path("elsewhere") / "t.jsonl", dir / "link.jsonl");
    for (const char* transcript : {"t.jsonl", "link.jsonl"}) {
        SCOPED_TRACE(transcript);
        Outcome done = Qxui(std::string("QX_UI_TRANSCRIPT=") + transcript, "--setup setup.json");
        ASSERT_EQ(done.status, 0) << done.errors;
        std::ifstream in(dir / transcript);
        int lines = 0;
        for (std::string line; std::getline(in, line); ++lines)
            EXPECT_TRUE(nlohmann::json::accept(line)) << line.substr(0, 80);
        EXPECT_GT(lines, 0);
    }
    EXPECT_EQ(fs::read_symlink(dir / "link.jsonl"), fs::path("elsewhere") / "t.jsonl");
}

// Without --driver, qxui makes a printer with the modules beside itself:
// they are inputs as those --driver names are.
TEST_F(QxuiInputsTest, AnOutputOverTheDefaultDriverModulesIsRefused) {
    fs::create_directories(dir / "bin");
    fs::copy_file(QXUI_FILE, dir / "bin" / "qxui");
    Write("bin/QXDRV1.so", "interface module");
    Write("bin/QXDRV.so", "rendering module");
    Write("png.json", R"([{"sheet": true, "do": [{"png": [0, "bin/QXDRV.so"]}, {"ok": true}]}])");
    struct Case {
        std::string environment, options;
        std::string line;
    } const cases[] = {
        {"", "--report bin/QXDRV1.so", "--report names the default --driver file, which would be overwritten"},
        {"QX_UI_TRANSCRIPT=bin/QXDRV1.so", "",
         "QX_UI_TRANSCRIPT names the default --driver file, which would be overwritten"},
        {"QX_UI_SCRIPT=png.json", "",
         "png bin/QXDRV.so names the QXDRV.so beside the default --driver, which would be overwritten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options + " " + c.environment);
        Outcome run = Qxui(c.environment, "--setup setup.json " + c.options, "> report.out", "bin/qxui");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "qxui: " + c.line + "\n");
        EXPECT_EQ(Read("bin/QXDRV1.so"), "interface module");
        EXPECT_EQ(Read("bin/QXDRV.so"), "rendering module");
    }
}

TEST_F(QxuiInputsTest, AScriptNamingWhatTheSheetLacksIsUnexpected) {
    struct Case {
        const char* script;
        const char* reason;
    } const cases[] = {
        {R"([{"sheet": true, "do": [{"page": 999}, {"ok": true}]}])", "the script names page 999, which the sheet"},
        {R"([{"sheet": true, "do": [{"click": 4321}, {"ok": true}]}])", "the script names control 4321, which dialog"},
        // The speed list of the operation page has ten rows, 0 to 9.
        {R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 10]}, {"ok": true}]}])",
         "control 1032 of dialog 110 has no item 10 (it has 10)"},
        {R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, -1]}, {"ok": true}]}])",
         "control 1032 of dialog 110 has no item -1 (it has 10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Write("script.json", c.script);
        Outcome run = Qxui("", "--setup setup.json");
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.errors.rfind(std::string("qxui: ") + c.reason, 0), 0u) << run.errors;
        EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    }
    // The last row is there to choose.
    Write("script.json", R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 9]}, {"dump": true}, {"ok": true}]}])");
    Outcome run = Qxui("", "--setup setup.json");
    EXPECT_EQ(run.status, 0) << run.errors;
    std::ifstream transcript(dir / "t.jsonl");
    nlohmann::json speed;
    for (std::string line; std::getline(transcript, line);)
        if (const auto entry = nlohmann::json::parse(line); entry["event"] == "dump")
            for (const nlohmann::json& control : entry["controls"])
                if (control["id"] == 1032) speed = control;
    EXPECT_EQ(speed["selection"], 9) << speed.dump();
    EXPECT_EQ(speed["items"].size(), 10u) << speed.dump();
}

}  // namespace
