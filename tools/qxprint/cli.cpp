// The qxprint command line.
#include "tools/qxprint/cli.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>

#include <unistd.h>

#include "tools/qxprint/jobfile.h"
#include "tools/qxprint/lister.h"
#include "tools/qxprint/printjob.h"

namespace qxprint {
namespace {

constexpr const char* kUsage =
    "usage: qxprint JOB.json [-o OUT.kvml] [--root DIR] [--list] [--driver FILE]\n"
    "  -o OUT       write the printer's command stream to OUT (default: standard output)\n"
    "  --root DIR   use the simulated machine at DIR (default: a fresh temporary one)\n"
    "  --list       list the WritePrinter calls, NP packets and commands on standard error\n"
    "  --driver F   the driver module to install (default: QXDRV.so next to qxprint)\n";

int Usage(std::ostream& err, const std::string& why) {
    err << "qxprint: " << why << "\n" << kUsage;
    return 1;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A message on one line, whatever the text it quotes.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

int QxprintMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Whatever goes wrong ends the run with a message and status 1, never an abort.
    try {
        return Main(args, out, err);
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

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<std::string> jobFile, outFile;
    RunOptions options;
    bool list = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--root" || a == "--driver") {
            std::optional<std::string> v;
            if (i + 1 < args.size()) v = args[++i];
            if (!v || v->empty()) return Usage(err, a + " needs a value");
            if (a == "-o") outFile = *v;
            else if (a == "--root") options.root = *v;
            else options.driverFile = *v;
        } else if (a == "--list") {
            list = true;
        } else if (a == "-h" || a == "--help") {
            err << kUsage;
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return Usage(err, "unknown option " + a);
        } else if (jobFile) {
            return Usage(err, "more than one job file");
        } else {
            jobFile = a;
        }
    }
    if (!jobFile) return Usage(err, "no job file");
    std::error_code same;
    if (outFile && std::filesystem::equivalent(*jobFile, *outFile, same))
        return Usage(err, "-o names the job file, which would be overwritten");
    if (options.driverFile.empty()) options.driverFile = DefaultDriverFile();

    Job job;
    try {
        job = ReadJobFile(*jobFile);
    } catch (const JobError& e) {
        err << "qxprint: " << *jobFile << ": " << e.what() << "\n";
        return 1;
    }

    // The stream goes to its destination as the spooler receives it (the
    // file is made with the first bytes); a listing needs it whole, so --list
    // keeps it in memory and writes it at the end. With -o the bytes go to a
    // new file beside the target, renamed over it only when all went well, so
    // a failed run leaves the target as it was.
    std::ofstream file;
    std::filesystem::path partial;
    if (outFile) partial = *outFile + ".partial." + std::to_string(::getpid());
    struct RemovePartial {
        const std::filesystem::path& path;
        ~RemovePartial() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove(path, ec);
        }
    } removePartial{partial};
    bool writeFailed = false;
    auto deliver = [&](const BYTE* bytes, size_t count) {
        std::ostream* dest = &out;
        if (outFile) {
            if (!file.is_open()) file.open(partial, std::ios::binary | std::ios::trunc);
            dest = &file;
        }
        if (!dest->write(reinterpret_cast<const char*>(bytes), std::streamsize(count))) writeFailed = true;
        return !writeFailed;
    };
    if (!list) options.sink = [&](const BYTE* bytes, DWORD count) { return deliver(bytes, count); };

    RunResult result = RunJob(job, options);
    if (!result.printed) {
        err << "qxprint: " << result.error << "\n";
        return 1;
    }
    if (list) {
        err << ListStream(result.bytes, result.callSizes);
        deliver(result.bytes.data(), result.bytes.size());
    } else if (outFile && !file.is_open()) {
        deliver(nullptr, 0);  // an empty stream is an empty file
    }
    if (outFile) {
        file.close();
        std::error_code ec;
        if (!writeFailed && !file.fail()) std::filesystem::rename(partial, *outFile, ec);
        if (writeFailed || file.fail() || ec) {
            err << "qxprint: cannot write " << *outFile << "\n";
            return 1;
        }
    } else if (writeFailed || !out.flush()) {
        err << "qxprint: cannot write the stream to standard output\n";
        return 1;
    }
    if (!result.error.empty()) {
        err << "qxprint: " << result.error << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

}  // namespace qxprint
