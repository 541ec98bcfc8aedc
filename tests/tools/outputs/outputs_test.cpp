// Every output of the programs follows one rule, run as a user runs them:
// an output goes where its name leads (through a link of the user's, to the
// run's own standard output or error, into a pipe or FIFO, at the end of a
// descriptor's open file), and one that
// would write over the machine, through a link leading nowhere or through
// another user's link in a shared folder is refused with one line, nothing
// written. The outputs of one run are decided together, and a refused run
// makes, empties and writes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "tests/settool/loopback.h"
#include "tests/tools/files_of.h"
#include "tests/tools/outputs/folder_fixture.h"

namespace {

namespace fs = std::filesystem;

// simprinter with a serial port, stopped once it has started (and, with SEND
// set, once it has read "QX" there); ends with simprinter's status.
const char* const kServe = "serve() {\n"
                           "  '" SIMPRINTER_FILE "' \"$@\" --com com & p=$!\n"
                           "  for i in $(seq 3000); do { [ -L com ] || ! kill -0 $p 2>/dev/null; } && break; sleep 0.01; done\n"
                           "  if [ -L com ] && [ -n \"$SEND\" ]; then\n"
                           "    printf QX > com\n"
                           "    for i in $(seq 3000); do grep -q 5158 log.jsonl 2>/dev/null && break; sleep 0.01; done\n"
                           "  fi\n"
                           "  kill -TERM $p 2>/dev/null; wait $p\n"
                           "}\n";

using qxtest::kQxui;
using qxtest::Outcome;
using qxtest::Replaced;

class OutputsTest : public qxtest::FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        Write("ok.json", R"([{"sheet": true, "do": [{"ok": true}]}])");
    }

    // Runs the bash `script` in the folder, with serve() at hand; what it
    // writes on standard error goes to errors.txt where it says so.
    Outcome Run(const std::string& script) const {
        return RunScript(std::string("set -o pipefail\n") + kServe + script + "\n");
    }

    // The machine m, made by qxui.
    void MakeMachine() const {
        const Outcome made = Run("QX_UI_SCRIPT=ok.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui +
                                 " --root m --report report.json 2> errors.txt");
        ASSERT_EQ(made.status, 0) << made.errors;
        ASSERT_TRUE(fs::is_regular_file(dir / "m" / "registry.json"));
    }
};

// Each output at each place: written where its name leads, or refused with
// one line and the machine byte for byte as it was.
TEST_F(OutputsTest, EveryOutputGoesWhereItsNameLeads) {
    MakeMachine();
    fs::create_symlink("/proc/self/fd/1", dir / "fd1");
    fs::create_symlink("/proc/self/fd/2", dir / "fd2");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directories(dir / "elsewhere");
    fs::create_symlink(fs::path("elsewhere") / "real.out", dir / "link.out");
    fs::create_directory_symlink("elsewhere", dir / "folder-link");
    fs::create_symlink(fs::path("nowhere") / "x.out", dir / "dangling");
    fs::create_symlink(fs::path("m") / "registry.json", dir / "machine-link");
    ASSERT_EQ(::link((dir / "m" / "registry.json").c_str(), (dir / "machine-hard").c_str()), 0);
    // Another user's link in a folder anyone may write into.
    fs::create_directories(dir / "shared");
    ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
    fs::create_symlink("real.out", dir / "shared" / "link.out");
    const bool foreignLink = ::lchown((dir / "shared" / "link.out").c_str(), 65534, 65534) == 0;
    const std::string machine = fs::canonical(dir / "m").string();
    const std::string inside = " lies inside the machine folder " + machine + ", whose own files it could overwrite";

    const struct Program {
        const char* name;
        const char* output;  // as a refusal names it; {T} the target
        std::string line;    // {T} the target, {R} the machine's option
        std::string marker;  // what the output holds once written
    } programs[] = {
        {"qxui", "QX_UI_TRANSCRIPT",
         "QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT={T} " + kQxui + " --report report.json {R}", "\"event\""},
        {"qxui", "--report", "QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " --report {T} {R}",
         "\"result\""},
        {"qxui", "png {T}", "QX_UI_SCRIPT=png.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " --report report.json {R}",
         "\x89PNG"},
        {"qxprint", "-o", std::string("'") + QXPRINT_FILE + "' job.json --driver '" + QXDRV_FILE + "' -o {T} {R}",
         "\x1BNP"},
        {"simprinter", "--log", "serve --log {T} {R}", "\"event\":\"open\""},
        {"simprinter", "--in-bytes", "SEND=1 serve --log log.jsonl --in-bytes {T} {R}", "QX"},
    };
    const struct Place {
        const char* name;
        const char* target;
        const char* before;    // bash before the line
        const char* redirect;  // after it
        const char* written;   // the file that gets the output; null: refused
        std::string refusal;   // after the output's name
        bool root = false;     // the run is on the machine m
        bool appended = false;  // `written` keeps its old bytes, the output after them
    } places[] = {
        {"standard output, a pipe", "fd1", "", "| cat > piped.out 2> errors.txt", "piped.out", ""},
        {"standard output, a file", "fd1", "", "> stdout.out 2> errors.txt", "stdout.out", ""},
        {"standard error", "fd2", "", "> other.out 2> stderr.out", "stderr.out", ""},
        {"a FIFO", "fifo", "timeout 300 cat fifo > fifo.out & ", "> other.out 2> errors.txt; s=$?; wait; exit $s",
         "fifo.out", ""},
        {"a link to a file elsewhere", "link.out", "", "> other.out 2> errors.txt", "elsewhere/real.out", ""},
        {"a descriptor of a file opened for append", "/proc/self/fd/5", "exec 5>> elsewhere/real.out; ",
         "> other.out 2> errors.txt", "elsewhere/real.out", "", false, true},
        {"a new name through a link to a folder", "folder-link/new.out", "", "> other.out 2> errors.txt",
         "elsewhere/new.out", ""},
        {"a link leading nowhere", "dangling", "", "> other.out 2> errors.txt", nullptr,
         " is a link that leads nowhere; an output is never made through a link"},
        {"a link to a machine file", "machine-link", "", "> other.out 2> errors.txt", nullptr, inside, true},
        {"a hard link to a machine file", "machine-hard", "", "> other.out 2> errors.txt", nullptr,
         " names the machine's file registry.json, which would be overwritten", true},
        {"standard output, a machine file", "fd1", "", ">> m/registry.json 2> errors.txt", nullptr, inside, true},
        {"another user's link in a shared folder", "shared/link.out", "", "> other.out 2> errors.txt", nullptr,
         " leads through the link " + (fs::canonical(dir / "shared") / "link.out").string() +
             ", which another user made in a folder anyone may write into; an output is never written through it"},
    };
    const auto machineFiles = qxtest::FilesOf(dir / "m");
    for (const Place& place : places) {
        if (std::string(place.target) == "shared/link.out" && !foreignLink) continue;  // not run as root
        for (const Program& program : programs) {
            SCOPED_TRACE(std::string(program.output) + " at " + place.name);
            for (const char* file :
                 {"piped.out", "stdout.out", "stderr.out", "fifo.out", "errors.txt", "log.jsonl", "elsewhere/new.out"})
                fs::remove(dir / file);
            Write("elsewhere/real.out", "old bytes");
            Write("shared/real.out", "old bytes");
            PngTo({place.target});
            const std::string line = Replaced(Replaced(program.line, "{T}", place.target), "{R}",
                                              place.root ? "--root m" : "");
            const Outcome run = Run(place.before + line + " " + place.redirect);
            if (place.written) {
                EXPECT_EQ(run.status, 0) << run.errors;
                const std::string got = Read(place.written);
                EXPECT_NE(got.find(program.marker), std::string::npos) << got.substr(0, 200);
                EXPECT_EQ(got.find("old bytes"), place.appended ? 0 : std::string::npos) << got.substr(0, 200);
            } else {
                // A png step is decided as its script loads, after the
                // run's standard output, which is named where it is refused.
                const bool intoMachine = std::string(place.redirect).rfind(">> m/", 0) == 0;
                const std::string output = intoMachine && std::string(program.output) == "png {T}"
                                               ? "standard output"
                                               : Replaced(program.output, "{T}", place.target);
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.errors, std::string(program.name) + ": " + output + place.refusal + "\n");
                EXPECT_TRUE(qxtest::FilesOf(dir / "m") == machineFiles) << "the machine changed";
                EXPECT_EQ(Read("shared/real.out"), "old bytes");
            }
        }
    }
    // Every link stays a link, leading where it led; the FIFO stays a FIFO.
    EXPECT_EQ(fs::read_symlink(dir / "fd1"), "/proc/self/fd/1");
    EXPECT_EQ(fs::read_symlink(dir / "link.out"), fs::path("elsewhere") / "real.out");
    EXPECT_EQ(fs::read_symlink(dir / "dangling"), fs::path("nowhere") / "x.out");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(fs::read_symlink(dir / "machine-link"), fs::path("m") / "registry.json");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "fifo")));
}

// Two outputs of one run that are one file (the run's standard output
// among them, where the run writes there), or one name not made yet, are
// refused before either is touched; two into one pipe are both written.
TEST_F(OutputsTest, TheOutputsOfARunAreDecidedTogether) {
    fs::create_symlink("/proc/self/fd/1", dir / "fd1");
    const struct {
        std::string line;
        std::string refusal;  // empty: written
    } cases[] = {
        {"QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=same.out " + kQxui + " --report same.out",
         "qxui: QX_UI_TRANSCRIPT and --report name one file, which one would overwrite"},
        {"QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=new.out " + kQxui + " --report new.out",
         "qxui: QX_UI_TRANSCRIPT and --report name one new file, which one would overwrite"},
        {"QX_UI_SCRIPT=png.json QX_UI_TRANSCRIPT=same.out " + kQxui + " --report report.json",
         "qxui: png same.out and QX_UI_TRANSCRIPT name one file, which one would overwrite"},
        {"serve --log same.out --in-bytes same.out",
         "simprinter: --in-bytes and --log name one file, which one would overwrite"},
        // Standard output is one of them where the run writes its report
        // there and it is a regular file.
        {"QX_UI_SCRIPT=png.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " >> same.out",
         "qxui: png same.out and standard output name one file, which one would overwrite"},
        {"QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=same.out " + kQxui + " >> same.out",
         "qxui: standard output and QX_UI_TRANSCRIPT name one file, which one would overwrite"},
        {"QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=fd1 " + kQxui + " --report fd1 | cat > piped.out", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Write("same.out", "old bytes");
        PngTo({"same.out"});
        const Outcome run = Run(c.line + " 2> errors.txt");
        if (c.refusal.empty()) {
            EXPECT_EQ(run.status, 0) << run.errors;
            const std::string piped = Read("piped.out");
            EXPECT_NE(piped.find("\"event\""), std::string::npos) << piped;
            EXPECT_NE(piped.find("\"result\""), std::string::npos) << piped;
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errors, c.refusal + "\n");
        }
        EXPECT_EQ(Read("same.out"), "old bytes");
        EXPECT_FALSE(fs::exists(dir / "new.out"));
    }
}

// A run refused for one output, or ended before its work starts, makes none
// of the others; standard output that is a machine file is refused where a
// program writes its output there.
TEST_F(OutputsTest, ARefusedRunMakesAndEmptiesNothing) {
    MakeMachine();
    Write("kept.log", "old bytes");
    const auto machineFiles = qxtest::FilesOf(dir / "m");
    const struct {
        std::string line;
        std::string error;
    } cases[] = {
        {"serve --log new.log --in-bytes nodir/x",
         "simprinter: cannot write the byte record nodir/x: No such file or directory"},
        {"serve --log kept.log --in-bytes nodir/x",
         "simprinter: cannot write the byte record nodir/x: No such file or directory"},
        {"QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=new.log " + kQxui + " --report nodir/x",
         "qxui: cannot write the report nodir/x: No such file or directory"},
        {"QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=new.log " + kQxui + " --root m >> m/registry.json",
         "qxui: standard output lies inside the machine folder " + fs::canonical(dir / "m").string() +
             ", whose own files it could overwrite"},
        {std::string("'") + QXPRINT_FILE + "' job.json --driver '" + QXDRV_FILE + "' --root m >> m/registry.json",
         "qxprint: standard output lies inside the machine folder " + fs::canonical(dir / "m").string() +
             ", whose own files it could overwrite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome run = Run(c.line + " 2> errors.txt");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.error + "\n");
        EXPECT_FALSE(fs::exists(dir / "new.log"));
        EXPECT_EQ(Read("kept.log"), "old bytes");
        EXPECT_TRUE(qxtest::FilesOf(dir / "m") == machineFiles) << "the machine changed";
    }
}

// Every program's standard output and standard error are decided as its
// other outputs are: a file of the --root machine, or a file the run reads,
// is refused before anything is written. A refused standard output is said
// in one line; a refused standard error ends the run with status 1 and
// nothing written anywhere, a run that would end with a fault of its own
// (a usage fault, a job file it cannot read) too.
TEST_F(OutputsTest, EveryProgramsStandardStreamsAreDecided) {
    MakeMachine();
    Write("bad.json", "no job");
    const std::string bin = fs::path(QXUI_FILE).parent_path().string() + "/";
    const std::string script = "QX_UI_SCRIPT=cancel.json QX_UI_TRANSCRIPT=t.jsonl ";
    const std::string qxprint = std::string("'") + QXPRINT_FILE + "' --driver '" + QXDRV_FILE + "' --root m";
    const struct {
        const char* name;
        std::string line;     // run on the machine m
        bool fault = false;   // it ends with a fault: run with standard error refused only
    } programs[] = {
        {"qxui", script + kQxui + " --root m --report report.json"},
        {"qxprint", qxprint + " job.json"},
        {"qxprint, a usage fault", qxprint + " job.json --no-such-option", true},
        // Every argument is read before standard error is decided: a --root
        // or an input after the first misuse is known all the same.
        {"qxprint, a usage fault before --root", std::string("'") + QXPRINT_FILE + "' --no-such-option --driver '" +
                                                     QXDRV_FILE + "' --root m job.json", true},
        {"qxprint, a usage fault before its job file", qxprint + " --no-such-option cancel.json", true},
        {"simprinter", "timeout 60 '" + bin + "simprinter' --root m --log new.log"},
        {"simprinter, a usage fault before --root", "timeout 60 '" + bin + "simprinter' --bogus --root m --log new.log",
         true},
        {"qxmachine, a usage fault before --root", "'" + bin + "qxmachine' --bogus --root m list", true},
        {"qxui, no sheet before --root", script + "'" + QXUI_FILE + "' --root m preferences", true},
        {"Morcle_QX_x64", script + "'" + bin + "Morcle_QX_x64' --root m"},
        {"denvik", script + "'" + bin + "denvik' --root m"},
        {"wendari", script + "'" + bin + "wendari' --root m"},
        {"qxmachine", "'" + bin + "qxmachine' --root m list"},
    };
    const std::string inside = "lies inside the machine folder " + fs::canonical(dir / "m").string() +
                               ", whose own files it could overwrite";
    const struct {
        const char* redirect;
        std::string line;  // after the program's name; empty: nothing said
    } streams[] = {
        {">> m/registry.json 2> errors.txt", "standard output " + inside},
        {"> out.txt 2>> m/registry.json", ""},
        {"> out.txt 2>> cancel.json", ""},
    };
    const auto machineFiles = qxtest::FilesOf(dir / "m");
    const std::string cancel = Read("cancel.json");
    for (const auto& program : programs) {
        for (const auto& stream : streams) {
            // Only the runs that read cancel.json (as UI script or job file).
            if (std::string(stream.redirect).find("cancel.json") != std::string::npos &&
                program.line.find("cancel.json") == std::string::npos)
                continue;
            if (program.fault && !stream.line.empty()) continue;
            SCOPED_TRACE(program.line + " " + stream.redirect);
            for (const char* file : {"errors.txt", "out.txt", "t.jsonl", "report.json"}) fs::remove(dir / file);
            const Outcome run = Run(program.line + " " + stream.redirect);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errors, stream.line.empty() ? "" : std::string(program.name) + ": " + stream.line + "\n");
            EXPECT_EQ(Read("out.txt"), "");
            EXPECT_TRUE(qxtest::FilesOf(dir / "m") == machineFiles) << "the machine changed";
            EXPECT_EQ(Read("cancel.json"), cancel);
            for (const char* made : {"new.log", "t.jsonl", "report.json"}) EXPECT_FALSE(fs::exists(dir / made)) << made;
        }
    }
}

// A standard output the run writes into (qxprint's stream without -o,
// qxui's report without --report, simprinter's ready line) that is closed
// or open for reading only refuses the run before its work: one line,
// status 1, no machine made, nothing stored or written.
TEST_F(OutputsTest, AStandardOutputThatTakesNothingRefusesTheRun) {
    Write("add-job.json", R"({"printer": {"name": "Label", "add": true}, "pages": [[{"op": "fill", "rect": [0, 0, 8, 8]}]]})");
    const struct {
        const char* name;
        std::string line;
    } programs[] = {
        {"qxprint", std::string("'") + QXPRINT_FILE + "' --driver '" + QXDRV_FILE + "' --root new add-job.json"},
        {"qxui", "QX_UI_SCRIPT=ok.json QX_UI_TRANSCRIPT=t.jsonl " + kQxui + " --root new"},
        {"simprinter", std::string("timeout 60 '") + SIMPRINTER_FILE + "' --root new --log new.log"},
    };
    const struct {
        const char* redirect;
        const char* line;
    } streams[] = {
        {">&-", "standard output is closed, and the run writes there"},
        {"1< job.json", "standard output is not open for writing, and the run writes there"},
    };
    for (const auto& program : programs) {
        for (const auto& stream : streams) {
            SCOPED_TRACE(program.line + " " + stream.redirect);
            const Outcome run = Run(program.line + " " + stream.redirect + " 2> errors.txt");
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errors, std::string(program.name) + ": " + stream.line + "\n");
            for (const char* made : {"new", "new.log", "t.jsonl"}) EXPECT_FALSE(fs::exists(dir / made)) << made;
        }
    }
    // A ready line that cannot be written ends simprinter before it serves.
    const Outcome full = Run(std::string("timeout 60 '") + SIMPRINTER_FILE + "' --root new --log new.log > /dev/full 2> errors.txt");
    EXPECT_EQ(full.status, 1);
    const std::string line = "simprinter: cannot write the ready line to standard output: No space left on device\n";
    EXPECT_EQ(full.errors.substr(full.errors.size() - std::min(full.errors.size(), line.size())), line) << full.errors;
}

// A standard stream that is a terminal, pipe or socket is written even
// where it is also an input: typed at a terminal, qxprint reading its job
// from standard input says its fault there.
TEST_F(OutputsTest, ATerminalThatIsAlsoAnInputIsWritten) {
    // script runs the line on a new pseudo-terminal: standard input, output
    // and error all on it.
    const Outcome run = Run(std::string("script -qec \"'") + QXPRINT_FILE + "' --driver '" + QXDRV_FILE +
                            "' /dev/stdin -o out.kvml\" /dev/null < /dev/null > terminal.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(Read("terminal.txt").find("qxprint: /dev/stdin: job file /dev/stdin: not a regular file"), std::string::npos)
        << Read("terminal.txt");
    EXPECT_FALSE(fs::exists(dir / "out.kvml"));
}

// A UI script that is missing or no UI script ends every program that
// reads one with status 2 and one line naming it; an earlier run's
// transcript stays as it was.
TEST_F(OutputsTest, ARefusedScriptLeavesTheTranscript) {
    Write("object.json", R"({"sheet": true})");
    const std::string bin = fs::path(QXUI_FILE).parent_path().string() + "/";
    const struct {
        const char* name;
        std::string line;
        const char* script;
        const char* reason;
    } programs[] = {
        {"qxui", kQxui, "nosuch.json", "UI script: nosuch.json: no such file"},
        {"qxui", kQxui, "object.json", "UI script: object.json: "},
        {"Morcle_QX_x64", "'" + bin + "Morcle_QX_x64'", "nosuch.json", "UI script: nosuch.json: no such file"},
        {"denvik", "'" + bin + "denvik'", "nosuch.json", "UI script: nosuch.json: no such file"},
        {"wendari", "'" + bin + "wendari'", "nosuch.json", "UI script: nosuch.json: no such file"},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.line + " " + program.script);
        Write("t.jsonl", "an earlier run's transcript\n");
        const Outcome run = Run(std::string("QX_UI_SCRIPT=") + program.script + " QX_UI_TRANSCRIPT=t.jsonl " +
                                program.line + " 2> errors.txt");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors.rfind(std::string(program.name) + ": " + program.reason, 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(Read("t.jsonl"), "an earlier run's transcript\n");
    }
}

// A running simprinter's log is its own: a second one refused on its busy
// address leaves its own log as it was, and one on another address naming
// the first one's log is refused; the first one's log keeps every byte.
TEST_F(OutputsTest, TwoSimprintersNeverShareALog) {
    Write("second.log", "old bytes");
    // Addresses of this test process, so runs of the suite at the same time never meet.
    const std::string first = Loopback(71), second = Loopback(72);
    const Outcome run = Run(std::string("'") + SIMPRINTER_FILE + "' --log run.log --lan " + first +
                            " --com com > ready.out 2> errors.txt & p=$!\n"
                            "for i in $(seq 3000); do [ -s run.log ] && grep -q ready ready.out && break; sleep 0.01; done\n"
                            "cp run.log before.log\n"
                            "'" SIMPRINTER_FILE "' --log second.log --lan " + first + " 2> busy.txt; echo $? > busy.status\n"
                            "'" SIMPRINTER_FILE "' --log run.log --lan " + second + " 2> held.txt; echo $? > held.status\n"
                            "cp run.log after.log\n"
                            "kill -TERM $p; wait $p");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(Read("before.log").find("\"event\":\"open\""), std::string::npos) << Read("before.log");
    EXPECT_EQ(Read("after.log"), Read("before.log"));
    EXPECT_EQ(Read("busy.status"), "1\n");
    EXPECT_EQ(Read("busy.txt"), "simprinter: cannot listen on " + first + ":1024: Address already in use\n");
    EXPECT_EQ(Read("second.log"), "old bytes");
    EXPECT_EQ(Read("held.status"), "1\n");
    EXPECT_EQ(Read("held.txt"), "simprinter: --log names run.log, which another run is writing\n");
}

}  // namespace
