// The common command-line host of the programs.
#include "platform/host/programhost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/host/newmachine.h"
#include "platform/host/operation_status.h"
#include "platform/sim/files.h"
#include "platform/sim/paths.h"
#include "platform/sim/run_files.h"
#include "platform/sim/standard_streams.h"
#include "platform/testkit/testkit.h"

namespace qx::host {

namespace {

constexpr const char* kCommonUsage =
    "  --root DIR       the simulated machine (default: a fresh temporary one)\n"
    "  --exe WINPATH    the program file's Windows path\n"
    "  --cwd WINPATH    the current directory (default: the program's folder)\n"
    "  --virtual-clock  pauses and timers pass at once\n"
    "  -h, --help       this text\n"
    "  -- WORDS...      the command line the program sees\n";

constexpr const char* kUiScriptEnvironment =
    "  QX_UI_SCRIPT      the UI script (JSON) that answers the program's dialogs\n"
    "  QX_UI_TRANSCRIPT  where the transcript goes, JSON lines (standard error when unset)\n";

constexpr const char* kCommonExitStatus =
    "  0 done, 1 a usage or set-up fault, 2 an unreadable UI script, 3 something unexpected\n"
    "  (a fault is also one line on standard error)\n";

constexpr const char* kTemporaryMachineNote =
    "note: what this run stored is on a temporary machine, removed at the end of the run; "
    "--root DIR keeps the machine in DIR";

std::string HelpText(const ProgramInfo& program) {
    std::string text = "usage: " + (program.synopsis.empty() ? program.name + " [options] [-- WORDS...]" : program.synopsis) +
                       "\noptions:\n" + kCommonUsage + program.usage;
    // An option the program's lines do not describe is still listed.
    for (const auto* list : {&program.valueOptions, &program.flagOptions})
        for (const std::string& option : *list)
            if (program.usage.find("  " + option + " ") == std::string::npos)
                text += "  " + option + (list == &program.valueOptions ? " VALUE\n" : "\n");
    std::string environment = (program.uiScript ? kUiScriptEnvironment : "") + program.environment;
    if (!environment.empty()) text += "environment:\n" + environment;
    return text + "exit status:\n" + (program.exitStatus.empty() ? kCommonExitStatus : program.exitStatus);
}

// A set-up fault: one line on standard error, exit status 1.
int Fault(const ProgramInfo& program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program.name.c_str(), why.c_str());
    return 1;
}

int Usage(const ProgramInfo& program, const std::string& why) {
    std::fprintf(stderr, "%s: %s (%s --help lists the options)\n", program.name.c_str(), why.c_str(),
                 program.name.c_str());
    return 1;
}

bool Has(const std::vector<std::string>& list, const std::string& s) {
    for (const std::string& x : list)
        if (x == s) return true;
    return false;
}

// The folder of a full Windows path ("C:\a\b.exe" -> "C:\a"; "C:\x" -> "C:\").
std::u16string FolderOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u'\\');
    if (slash == std::u16string::npos) return path;
    if (slash <= 2) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

}  // namespace

void HoldClosedStandardStreams() {
    // What each stream was is kept: a run that writes on a closed one is
    // refused before its work, though a placeholder stands there from now.
    qx::sim::NoteStandardStreams();
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

std::string JoinCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        if (w.empty() || w.find_first_of(" \t") != std::string::npos) line += '"' + w + '"';
        else line += w;
    }
    return line;
}

int RunProgram(int argc, char** argv, const ProgramInfo& program,
               const std::function<int(ProgramContext&)>& body) {
    HoldClosedStandardStreams();
    std::optional<std::string> root, exe, cwd;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> words;
    bool virtualClock = false, help = false;
    // A misuse is said once standard error is known to be no file of the
    // run's: every argument is read first, so that each --root and input
    // after it is known. The first misuse is said; help, asked for before
    // it, is given instead.
    std::string misuse = program.leadingMisuse;
    auto misused = [&](const std::string& why) {
        if (misuse.empty()) misuse = why;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") {
            for (++i; i < argc; ++i) words.push_back(argv[i]);
            break;
        }
        bool common = a == "--root" || a == "--exe" || a == "--cwd";
        if (common || Has(program.valueOptions, a)) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                misused(a + " needs a value");
                continue;
            }
            std::string v = argv[++i];
            if (a == "--root") root = v;
            else if (a == "--exe") exe = v;
            else if (a == "--cwd") cwd = v;
            else values[a] = v;
        } else if (a == "--virtual-clock") {
            virtualClock = true;
        } else if (Has(program.flagOptions, a)) {
            flags.insert(a);
        } else if (a == "-h" || a == "--help") {
            help = help || misuse.empty();
        } else {
            misused("unknown argument " + a);
        }
    }

    // What the run reads and its machine: no output, its own standard
    // streams included, may write over them.
    qx::sim::RunFiles files{{}, root};
    for (const ProgramInfo::InputOption& input : program.inputOptions) {
        auto it = values.find(input.option);
        if (it == values.end() && input.byDefault.empty()) continue;
        const bool given = it != values.end();
        const std::string option = given ? input.option : "the default " + input.option;
        const std::filesystem::path file = given ? std::filesystem::path(it->second) : input.byDefault;
        files.inputs.push_back({given ? "the file of " + option : option + " file", file});
        for (const std::string& name : input.beside)
            files.inputs.push_back({"the " + name + " beside " + option, file.parent_path() / name});
    }
    const char* script = program.uiScript ? std::getenv("QX_UI_SCRIPT") : nullptr;
    if (script && *script) files.inputs.push_back({"the UI script", script});
    // Standard error first: where it may not be written, nothing is said.
    if (!files.DecideStandardError().empty()) return 1;
    if (help) {
        if (std::string why = files.DecideStandardOutput(); !why.empty()) return Fault(program, why);
        std::fputs(HelpText(program).c_str(), stdout);
        return 0;
    }
    if (!misuse.empty()) return Usage(program, misuse);

    // A program with windows runs only from a UI script: without one nobody
    // could answer its dialogs.
    if (program.uiScript && (script == nullptr || *script == 0))
        return Fault(program, "set QX_UI_SCRIPT to the UI script that answers its dialogs");

    for (const ProgramInfo::OutputOption& output : program.outputOptions)
        if (auto it = values.find(output.option); it != values.end())
            if (std::string why = files.Decide(output.option, output.what, it->second, output.write); !why.empty())
                return Fault(program, why);
    if (const char* transcript = std::getenv("QX_UI_TRANSCRIPT"); program.uiScript && transcript && *transcript)
        if (std::string why = files.Decide("QX_UI_TRANSCRIPT", "the transcript", transcript, qx::sim::OutputWrite::kStreamed);
            !why.empty())
            return Fault(program, why);
    bool toStandardOutput = false;
    for (const ProgramInfo::OutputOption& output : program.outputOptions)
        toStandardOutput = toStandardOutput || (output.elseStandardOutput && !values.count(output.option));
    if (toStandardOutput || program.writesStandardOutput)
        if (std::string why = qx::sim::UnwritableStandardStream(1); !why.empty()) return Fault(program, why);
    if (std::string why = files.DecideStandardOutput(toStandardOutput); !why.empty()) return Fault(program, why);

    // What --root holds is looked at once, before anything is made there.
    const RootHolds holds = root ? LookAtRoot(*root) : RootHolds::Machine;
    if (MakesNewMachine(holds) && program.refuseNewMachine)
        if (std::string why = program.refuseNewMachine(*root, holds, values); !why.empty()) return Fault(program, why);
    std::unique_ptr<qx::sim::SimSystem> fixed;
    std::unique_ptr<qx::sim::TempSimSystem> temp;
    try {
        if (root) {
            const std::string note = NewMachineNote(*root, holds);
            fixed = std::make_unique<qx::sim::SimSystem>(*root);
            fixed->MakeCurrent();
            if (!note.empty()) std::fprintf(stderr, "%s: %s\n", program.name.c_str(), note.c_str());
        } else {
            temp = std::make_unique<qx::sim::TempSimSystem>();
        }
    } catch (const std::exception& e) {
        // The machine's own faults name the path they met.
        return Fault(program, std::string("cannot open the machine: ") + e.what());
    }
    qx::sim::SimSystem& system = fixed ? *fixed : **temp;
    qx::sim::EnsureStandardFolders(system);

    std::u16string exePath = qx::sim::FullWindowsPath(system, exe ? qx::core::FromUtf8(*exe) : program.defaultExe);
    std::u16string folder = FolderOf(exePath);
    std::error_code ec;
    std::filesystem::create_directories(system.HostPath(folder), ec);
    if (ec)
        return Fault(program, "cannot make the program's folder " + system.HostPath(folder).string() + ": " + ec.message());
    qx::core::SetProgramPath(exePath);
    system.currentDirectory = cwd ? qx::sim::FullWindowsPath(system, qx::core::FromUtf8(*cwd)) : folder;

    std::optional<qx::core::ScopedClock> clock;
    if (virtualClock) clock.emplace(std::make_shared<qx::core::ManualClock>());

    if (program.uiScript) qx::testkit::InstallUiScriptFromEnvironment(program.name, files);

    ProgramContext context{system, std::move(values), std::move(flags), words, JoinCommandLine(words), virtualClock,
                           std::move(files)};
    // A program with windows stores for a person from the UI script's first
    // answer on (testkit), any other from its start.
    if (!program.uiScript) system.MarkStores();
    // The transcript is emptied as the program's work starts: here, or where
    // a program with checks of its own says so.
    if (program.uiScript && !program.startsWork) qx::testkit::StartUiTranscript();
    const int status = body(context);
    // What the program stored on a temporary machine goes with it: said
    // once, so that nobody looks for it afterwards. A run whose operation
    // failed (status 4, its boxes said which) may have stored before it; a
    // fault (1 to 3) or a run that did nothing (5) says its one line only.
    if ((status == 0 || status == kExitOperationFailed) && temp && system.StoredSinceMark())
        std::fprintf(stderr, "%s: %s\n", program.name.c_str(), kTemporaryMachineNote);
    return status;
}

}  // namespace qx::host
