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

    // Runs qxui in the folder, its transcript in t.jsonl; `environment` and
    // `redirect` are shell words.
    Outcome Qxui(const std::string& environment, const std::string& options,
             const std::string& redirect = "> report.out") const {
        const std::string command = "cd " + dir.string() + " && QX_UI_SCRIPT=script.json QX_UI_TRANSCRIPT=t.jsonl " +
                                    environment + " " + QXUI_FILE + " preferences --driver " + QXDRV1_FILE + " " + options + " " +
                                    redirect + " 2> errors.txt";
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
        EXPECT_EQ(run.errors.rfind(std::string("qxui: ") + c.reason + " (machine ", 0), 0u) << run.errors;
        EXPECT_EQ(Lines(run.errors), 1) << run.errors;
    }
}

TEST_F(QxuiInputsTest, AReportOrTranscriptThatCannotBeWrittenIsASetUpFault) {
    Outcome done = Qxui("", "--setup setup.json");
    ASSERT_EQ(done.status, 0) << done.errors;
    // Standard output closed: the report has nowhere to go, and no file the
    // run opens takes its place.
    Outcome closed = Qxui("", "--setup setup.json", ">&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.errors, "qxui: report: cannot write to standard output: Bad file descriptor\n");
    Outcome report = Qxui("", "--setup setup.json --report no/report.json");
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.errors.rfind("qxui: report: cannot write no/report.json: ", 0), 0u) << report.errors;
    EXPECT_EQ(Lines(report.errors), 1) << report.errors;
    Outcome transcript = Qxui("QX_UI_TRANSCRIPT=no/t.jsonl", "--setup setup.json");
    EXPECT_EQ(transcript.status, 1);
    EXPECT_EQ(transcript.errors, "qxui: cannot write the transcript no/t.jsonl: No such file or directory\n");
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
