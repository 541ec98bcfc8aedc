// The qxprint command line.
#include "tools/qxprint/cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/sim/rootfiles.h"

#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/list/lister.h"
#include "tools/qxprint/print/printjob.h"

namespace qxprint {
namespace {

constexpr const char* kUsage =
    "usage: qxprint JOB.json [-o OUT.kvml] [--root DIR] [--list] [--driver FILE]\n"
    "  -o OUT       write the printer's command stream to OUT, replaced only when the\n"
    "               whole job printed (default: standard output, unless it is a terminal)\n"
    "  --root DIR   use the simulated machine at DIR (default: a fresh temporary one); a\n"
    "               printer of the job's name already there prints as it stands\n"
    "  --list       list the WritePrinter calls, NP packets and commands on standard error\n"
    "               (on a terminal without -o, the listing alone)\n"
    "  --driver F   the driver module to install (default: QXDRV.so next to qxprint)\n"
    "  -h, --help   show this text\n"
    "exit status: 0 printed; 1 usage, job file or set-up fault; 2 the job failed while\n"
    "printing (no -o file is written)\n";

int Usage(std::ostream& err, const std::string& why) {
    err << "qxprint: " << why << "\n" << kUsage;
    return 1;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool outIsTerminal);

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

// Where the stream goes with -o: a new file beside a regular (or missing)
// target, renamed over it only when the whole job printed, so a failed run
// leaves the target as it was; a target that is no regular file (a FIFO, a
// device) is written straight into.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& target) : target_(target) {
        std::error_code ec;
        const auto status = std::filesystem::status(target, ec);
        direct_ = !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
        if (!direct_) partial_ = target.string() + ".partial." + std::to_string(::getpid());
    }
    ~OutputFile() { Discard(); }

    bool Write(const BYTE* bytes, size_t count) {
        if (fd_ < 0 && !error_) {
            fd_ = ::open((direct_ ? target_ : partial_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC,
                         0666);
            if (fd_ < 0) error_ = errno;
        }
        if (!error_ && count) error_ = qx::sim::WriteAll(fd_, bytes, count);
        return !error_;
    }
    // The whole stream is written: the target takes it.
    bool Commit() {
        if (fd_ < 0 && !error_) Write(nullptr, 0);  // an empty stream is an empty file
        Close();
        if (error_ || direct_) return !error_;
        if (::rename(partial_.c_str(), target_.c_str()) != 0) error_ = errno;
        else partial_.clear();
        return !error_;
    }
    // The job failed: what was written is removed and the target kept.
    void Discard() {
        Close();
        if (!partial_.empty()) ::unlink(partial_.c_str());
    }
    // Why the target could not be written: "PATH: the system's reason".
    std::string Failure() const { return target_.string() + ": " + std::strerror(error_); }

private:
    void Close() {
        if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0 && !error_) error_ = errno;
    }

    std::filesystem::path target_;
    std::filesystem::path partial_;
    int fd_ = -1;
    bool direct_ = false;
    int error_ = 0;  // errno of the first failure
};

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool outIsTerminal) {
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
            out << kUsage;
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
    // The stream is binary: it never goes to a terminal. A listing is then
    // all that is shown.
    const bool streamToOut = !outFile && !outIsTerminal;
    if (!outFile && outIsTerminal && !list)
        return Usage(err, "the command stream is binary and standard output is a terminal: give -o OUT, "
                          "redirect standard output, or --list");
    std::error_code same;
    if (outFile && std::filesystem::equivalent(*jobFile, *outFile, same))
        return Usage(err, "-o names the job file, which would be overwritten");
    if (options.driverFile.empty()) options.driverFile = DefaultDriverFile();

    Job job;
    try {
        job = ReadJobFile(*jobFile);
    } catch (const JobError& e) {
        // Faults of the text name the file and their place already.
        const std::string what = e.what(), name = *jobFile;
        err << "qxprint: " << (what.rfind(name + ":", 0) == 0 ? what : name + ": " + what) << "\n";
        return 1;
    }

    // The stream goes to its destination as the spooler receives it; a
    // listing needs it whole, so --list keeps it in memory and writes it at
    // the end.
    std::optional<OutputFile> file;
    if (outFile) file.emplace(*outFile);
    bool writeFailed = false;
    auto deliver = [&](const BYTE* bytes, size_t count) {
        if (file) writeFailed = !file->Write(bytes, count) || writeFailed;
        else if (streamToOut && !out.write(reinterpret_cast<const char*>(bytes), std::streamsize(count)))
            writeFailed = true;
        return !writeFailed;
    };
    if (!list) options.sink = [&](const BYTE* bytes, DWORD count) { return deliver(bytes, count); };

    RunResult result = RunJob(job, options);
    if (!result.printed) {
        err << "qxprint: " << *jobFile << ": " << result.error << "\n";
        return 1;
    }
    if (list) err << ListStream(result.bytes, result.callSizes);
    if (writeFailed) {
        // The destination took the stream only in part (a full disk).
        if (file) file->Discard();
        err << "qxprint: cannot write " << (file ? file->Failure() : std::string("the stream to standard output"))
            << "\n";
        return 1;
    }
    if (!result.error.empty()) {
        // A job that failed while printing is no label: the -o target keeps
        // what it held.
        if (file) file->Discard();
        err << "qxprint: " << *jobFile << ": " << result.error << "\n";
        return 2;
    }
    if (list) deliver(result.bytes.data(), result.bytes.size());
    if (file) {
        if (writeFailed || !file->Commit()) {
            err << "qxprint: cannot write " << file->Failure() << "\n";
            return 1;
        }
    } else if (streamToOut && (writeFailed || !out.flush())) {
        err << "qxprint: cannot write the stream to standard output\n";
        return 1;
    }
    return 0;
}

}  // namespace

}  // namespace qxprint
