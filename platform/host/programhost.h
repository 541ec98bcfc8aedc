// The command-line host every program and host tool of the package shares.
// It reads the common options before the program sees anything:
//   --root DIR        the simulated machine (default: a fresh temporary one)
//   --exe WINPATH     the program file's Windows path (GetModuleFileName
//                     answers it; its folder is created)
//   --cwd WINPATH     the current directory (default: the program's folder)
//   --virtual-clock   pauses and timers pass at once
//   -- WORDS...       the Windows command line the program sees
//   -h, --help        the program's options on standard output, exit 0
// then installs the UI script named by QX_UI_SCRIPT, if any, and runs the
// program. Exit status: the program's own, 1 for a usage or set-up fault,
// 2 for an unreadable UI script, 3 when the script met something unexpected.
// Every fault is one line on standard error that starts with the program's
// name; a --root folder that does not exist, or holds files but no machine
// yet, gets a note once the machine is made there, unless the program
// refuses to make one there (ProgramInfo::refuseNewMachine). A run without
// --root that ends with status 0 and whose program changed its temporary
// machine (a store counted by
// qx::sim::SimSystem::NoteStored once its UI script first answered it, or
// once a program without one started) ends with one note on standard error:
// the machine is removed at the end of the run and --root DIR keeps it.
// What a program stores before any answer (qxui's setup, a driver's own
// first look at its printer) is no one's answer and is not noted.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host/newmachine.h"
#include "platform/sim/run_files.h"
#include "platform/sim/simsystem.h"

namespace qx::host {

struct ProgramInfo {
    std::string name;          // the program's name in messages
    std::u16string defaultExe; // Windows path of the program file
    // Options of the program itself: with a value, and plain flags.
    std::vector<std::string> valueOptions;
    std::vector<std::string> flagOptions;
    std::string usage;         // lines describing the program's own options
    // The line after "usage: " in the help; "NAME [options] [-- WORDS...]"
    // when empty.
    std::string synopsis;
    // Lines describing the environment variables the program reads besides
    // the UI script's, and its exit statuses when they differ from the
    // common ones.
    std::string environment;
    std::string exitStatus;
    // Whether QX_UI_SCRIPT is honoured and needed (programs with windows).
    bool uiScript = true;
    // The program's options with a value that name a file it reads (with
    // the names of the files it reads beside that one, and the file it reads
    // when the option is not given, if any), and those that name a file it
    // writes (and what a message calls it, and how it is written). Before
    // anything is written, made or emptied, standard error, the outputs,
    // the transcript, standard output and the pictures of png steps are
    // decided together (qx::sim::RunFiles): one that is refused, or cannot
    // be written, ends the run (status 1, one line, nothing written, made
    // or emptied; a refused standard error ends it with nothing said). The
    // program finds each in ProgramContext::runFiles, and starts its
    // streamed ones (RunFiles::Start) once it has what it needs to start
    // its work.
    struct InputOption {
        std::string option;
        std::vector<std::string> beside;
        std::filesystem::path byDefault;
    };
    std::vector<InputOption> inputOptions;
    struct OutputOption {
        std::string option;
        std::string what;  // "the log"
        qx::sim::OutputWrite write = qx::sim::OutputWrite::kReplaced;
        // Not given, the output goes to standard output (qxui's report).
        bool elseStandardOutput = false;
    };
    std::vector<OutputOption> outputOptions;
    // The program writes on standard output whatever its options (simprinter's
    // ready line): one closed or not open for writing at the start refuses
    // the run, as does an output option's standard output.
    bool writesStandardOutput = false;
    // A misuse the program found in its own leading words before the host
    // reads the rest (qxui's first word that names no sheet): said as the
    // first misuse, once every argument is read and standard error decided.
    std::string leadingMisuse;
    // Whether the program says itself when its work starts
    // (qx::testkit::StartUiTranscript), once checks of its own that may
    // still refuse the run have passed (qxui's setup, printer and job
    // devmode); otherwise its work starts as it is called. The transcript is
    // emptied only then, so a refused run leaves it as it was.
    bool startsWork = false;
    // Asked before the machine at a --root folder that holds none (what
    // `holds` says) is opened, and so made: the one line that refuses the
    // run instead (status 1, nothing made, the folder left as it was), or
    // empty when the run may make a machine there. It gets the program's
    // options with a value. Unset: every run may.
    std::function<std::string(const std::filesystem::path& root, RootHolds holds,
                              const std::map<std::string, std::string>& values)>
        refuseNewMachine;
};

struct ProgramContext {
    qx::sim::SimSystem& system;
    std::map<std::string, std::string> values;  // the program's options with a value
    std::set<std::string> flags;                // the program's flags that were given
    std::vector<std::string> words;             // the words after --
    std::string commandLine;                    // the words as one Windows command line
    bool virtualClock = false;
    qx::sim::RunFiles runFiles;  // what the run reads and its machine, for its outputs
};

// Parses `argv`, sets the machine up and runs `body`; answers the exit status.
int RunProgram(int argc, char** argv, const ProgramInfo& program,
               const std::function<int(ProgramContext&)>& body);

// The words joined as a Windows command line: blanks between them, a word
// with a blank or tab (or an empty one) in double quotes.
std::string JoinCommandLine(const std::vector<std::string>& words);

// A standard stream closed at start is held by a descriptor that reads
// nothing, so no file the program opens later takes its number: output
// meant for it fails (and is reported) instead of landing in that file.
// RunProgram does this first; a program without the host calls it itself.
void HoldClosedStandardStreams();

}  // namespace qx::host
