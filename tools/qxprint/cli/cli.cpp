// The qxprint command line.
#include "tools/qxprint/cli/cli.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <utility>

#include "platform/sim/run_files.h"
#include "platform/sim/standard_streams.h"
#include "tools/qxprint/cli/output.h"
#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/list/lister.h"
#include "tools/qxprint/print/printer_setup.h"
#include "tools/qxprint/print/printjob.h"

namespace qxprint {
namespace {

constexpr const char* kUsage =
    "usage: qxprint JOB.json [-o OUT.kvml] [--root DIR] [--list] [--driver FILE]\n"
    "  -o OUT       write the printer's command stream to OUT (default: standard output,\n"
    "               unless it is a terminal); either gets it only when the whole job printed\n"
    "  --root DIR   use the simulated machine at DIR (default: a fresh temporary one); a\n"
    "               printer of the job's name already there prints as it stands, and one a\n"
    "               machine there lacks is refused unless the job's printer says \"add\": true;\n"
    "               so is a folder that holds no machine\n"
    "  --list       list the WritePrinter calls, NP packets and commands on standard error\n"
    "               (on a terminal without -o, the listing alone)\n"
    "  --driver F   the driver module to install (default: QXDRV.so next to qxprint)\n"
    "  -h, --help   show this text\n"
    "exit status: 0 printed; 1 usage, job file or set-up fault; 2 the job failed while\n"
    "printing (nothing is written to OUT or standard output)\n";

int Usage(std::ostream& err, const std::string& why) {
    err << "qxprint: " << why << "\n" << kUsage;
    return 1;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool outIsTerminal);

int TerminalUsage(std::ostream& err) {
    return Usage(err, "the command stream is binary and standard output is a terminal: give -o OUT, "
                      "redirect standard output, or --list");
}

// A message on one line, whatever the text it quotes.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

int QxprintMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    // Whatever goes wrong ends the run with a message and status 1, never an abort.
    try {
        return Main(args, out, err, outIsTerminal);
    } catch (const std::bad_alloc&) {
        err << "qxprint: out of memory\n";
    } catch (const std::exception& e) {
        err << "qxprint: " << OneLine(e.what()) << "\n";
    } catch (...) {
        err << "qxprint: unexpected failure\n";
    }
    return 1;
}

namespace {

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    std::optional<std::string> jobFile, outFile;
    std::vector<std::string> jobFiles;
    RunOptions options;
    bool list = false, help = false;
    // A misuse is said once standard error is known to be no file of the
    // run's: every argument is read first, so that each --root and job file
    // after it is known. The first misuse is said; help, asked for before
    // it, is given instead.
    std::string misuse;
    auto misused = [&](const std::string& why) {
        if (misuse.empty()) misuse = why;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--root" || a == "--driver") {
            std::optional<std::string> v;
            if (i + 1 < args.size()) v = args[++i];
            if (!v || v->empty()) misused(a + " needs a value");
            else if (a == "-o") outFile = *v;
            else if (a == "--root") options.root = *v;
            else options.driverFile = *v;
        } else if (a == "--list") {
            list = true;
        } else if (a == "-h" || a == "--help") {
            help = help || misuse.empty();
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            misused("unknown option " + a);
        } else {
            if (!jobFiles.empty()) misused("more than one job file");
            jobFiles.push_back(a);
        }
    }
    if (!jobFiles.empty()) jobFile = jobFiles.front();
    if (options.driverFile.empty()) options.driverFile = DefaultDriverFile();

    // Nothing the run reads, and nothing of the machine, is written over:
    // standard error is decided first, on what is known before the job is
    // read, and where it may not be written nothing is said.
    const std::filesystem::path interfaceFile = InterfaceFileBeside(options.driverFile);
    qx::sim::RunFiles files{{{"the driver module " + options.driverFile.string(), options.driverFile},
                             {"the driver module " + interfaceFile.string(), interfaceFile}},
                            options.root};
    for (const std::string& file : jobFiles) files.inputs.push_back({"the job file", file});
    if (!files.DecideStandardError().empty()) return 1;
    if (help) {
        if (std::string why = files.DecideStandardOutput(); !why.empty()) {
            err << "qxprint: " << why << "\n";
            return 1;
        }
        out << kUsage;
        return 0;
    }
    if (!misuse.empty()) return Usage(err, misuse);
    if (!jobFile) return Usage(err, "no job file");
    // The stream is binary: it never goes to a terminal. A listing is then
    // all that is shown.
    if (!outFile && outIsTerminal && !list) return TerminalUsage(err);

    Job job;
    try {
        job = ReadJobFile(*jobFile);
    } catch (const JobError& e) {
        // Faults of the text name the file and their place already.
        const std::string what = e.what(), name = *jobFile;
        err << "qxprint: " << (what.rfind(name + ":", 0) == 0 ? what : name + ": " + what) << "\n";
        return 1;
    }
    // The job's images, known now, are read too: standard error is decided
    // again against them, then where the stream goes, before anything is made.
    for (const ImageFile& image : job.images)
        files.inputs.push_back({"the job's image " + image.path.string(), image.path});
    if (!files.DecideStandardError().empty()) return 1;
    const qx::sim::RunOutput* target = nullptr;
    if (outFile) {
        if (std::string why = files.Decide("-o", "", *outFile, qx::sim::OutputWrite::kReplaced); !why.empty()) {
            err << "qxprint: " << why << "\n";
            return 1;
        }
        target = files.Output("-o");
        // An -o that is standard output is standard output, a terminal too.
        if (target->place == qx::sim::RunOutput::Place::kStandardOutput) {
            target = nullptr;
            if (outIsTerminal && !list) return TerminalUsage(err);
        }
    }
    if (!target && !outIsTerminal) {
        std::string why = qx::sim::UnwritableStandardStream(1);
        if (why.empty()) why = files.DecideStandardOutput();
        if (!why.empty()) {
            err << "qxprint: " << why << "\n";
            return 1;
        }
    }

    // The stream is spooled as the spooler receives it and reaches its
    // destination once the job printed whole; a listing needs it whole, so
    // --list keeps it in memory and spools it at the end.
    std::optional<Output> output;
    if (target) output.emplace(*target);
    else if (!outIsTerminal) output.emplace(out);
    if (!list && output)
        options.sink = [&](const BYTE* bytes, DWORD count) { return output->Write(bytes, count); };
    options.note = [&](const std::string& line) { err << "qxprint: " << line << "\n"; };

    RunResult result = RunJob(job, options);
    if (!result.printed) {
        err << "qxprint: " << *jobFile << ": " << result.error << "\n";
        return 1;
    }
    // A job for an installed printer run without its machine printed on
    // the driver's defaults, not on that printer's settings.
    if (job.printerNamed && !job.addPrinter && !options.root)
        options.note("note: printed on a temporary machine, where " + QuotedPrinterName(job.printerName) +
                     " has the driver's defaults; --root DIR names a machine where it is installed");
    if (list) err << ListStream(result.bytes, result.callSizes);
    if (output && output->Failed()) {
        // The spool took the stream only in part (a full disk).
        err << "qxprint: " << output->Failure() << "\n";
        return 1;
    }
    if (!result.error.empty()) {
        // A job that failed while printing is no label: its destination
        // keeps what it held.
        err << "qxprint: " << *jobFile << ": " << result.error << "\n";
        return 2;
    }
    if (output && ((list && !output->Write(result.bytes.data(), result.bytes.size())) || !output->Commit())) {
        err << "qxprint: " << output->Failure() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

}  // namespace qxprint
