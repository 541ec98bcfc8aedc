// What a run reads, the machine folder it runs on, and the files it writes
// (an output named by the user: a command stream, a report, a transcript, a
// picture, a log). Every output passes here: its name is opened, following
// links, and decided on the file opened, before a byte of any output is
// written. A link on the way in a folder anyone may write into and only
// owners delete from (sticky), made by someone other than the runner and the
// folder's owner, is refused before it is followed. Then the first rule
// that applies:
//   - a file the run reads or a file of the machine (by device and inode,
//     whatever name leads to it, the run's own standard output included), or
//     a name, or the end of a link, inside the machine folder even where
//     nothing stands yet: refused;
//   - the run's own standard output or error: written through it, at its
//     position;
//   - a pipe, FIFO or character device, or the open file of a name whose
//     walk of links ends on a /proc/PID/fd/N link, directly or through
//     other links (a descriptor's open file, whatever its link's text):
//     written where it stands, a regular file at its end, never emptied,
//     renamed over or replaced (a folder reached through such a link is a
//     folder, and a name in it is decided as any other);
//     a socket, folder or block device: refused;
//   - a regular file the runner may not write: refused, as cp refuses it;
//   - a regular file: the output, emptied (streamed) or replaced whole where
//     it is (OutputWriter: keeping its mode, owner, group and names); a
//     streamed one, once locked, must still be the file at its name
//     (LockAtName), else it is decided again;
//   - a name where nothing stands, in a folder the runner may write: made
//     when the run starts its work (streamed) or once its bytes are whole,
//     with the access the umask or the folder's default access list gives;
//     a link that leads nowhere is refused, as an output is never made
//     through one, and so is a name ending in "/".
// The outputs of one run are decided together: two that are one regular
// file (the run's standard output among them where the run writes there and
// it is a regular file), or one name not made yet, are refused; only steps
// that each write a picture whole share one (the last one's stands).
// Outputs in one folder hold one descriptor of it between them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::sim {

struct RunInput {
    std::string what;  // as a message names it: "the job file", "the UI script"
    std::filesystem::path path;
};

// How an output is written: as the run goes (a transcript, a log), or whole
// at the end over what stood there (a command stream, a report), or whole at
// each step that writes it (a picture).
enum class OutputWrite { kStreamed, kReplaced, kReplacedBySteps };

// An output of the run, once decided: where its bytes go.
struct RunOutput {
    enum class Place {
        kStandardOutput,  // the run's own standard output
        kStandardError,   // the run's own standard error
        kStream,          // written where it stands
        kFile,            // a regular file: its folder and its name there
        kNewFile,         // no file yet: its folder and the name to make
    };
    RunOutput() = default;
    ~RunOutput();
    RunOutput(const RunOutput&) = delete;
    RunOutput& operator=(const RunOutput&) = delete;

    std::string output;  // as a refusal names it: an option, a variable, a step
    std::string what;    // as a failure names it: "the transcript"; may be empty
    std::filesystem::path path;  // as the run was given it
    OutputWrite write = OutputWrite::kReplaced;
    Place place = Place::kNewFile;
    dev_t device = 0;  // kFile, kStream, a standard stream: the file
    ino_t inode = 0;
    // The file is a regular file no other output of the run may write into
    // (two would overwrite or mix one another): a kFile, and a stream or
    // standard stream that is a regular file (standard output decided as
    // itself only where the run writes an output of its own there).
    bool ownsFile = false;
    int standing = -1;  // kStream: the file, opened for no access (O_PATH)
    int folder = -1;    // kFile, kNewFile: the folder, held by the run's files
    std::string name;
    // A streamed output's descriptor: for a regular file open (and locked
    // exclusively) from its decision; for the others once the run starts.
    int fd = -1;
    // A new name once a write made it: later writes replace that file.
    mutable bool made = false;

    // A new descriptor writing into the stream as it stands (kStream,
    // kStandardOutput, kStandardError): at the position of the run's own
    // stream, at the end of a regular file a /proc/PID/fd/N link leads to.
    int OpenStream() const;
    // Writes a replaced output whole (OutputWriter). 0 or errno; on failure
    // a file keeps what it held, unless it was being written in place.
    int Write(std::string_view bytes) const;
    // "cannot write WHAT PATH: REASON"; for EWOULDBLOCK, the file's lock
    // held: "OUTPUT names PATH, which another run is writing".
    std::string Failure(int error) const;
};

class RunFiles {
public:
    RunFiles(std::vector<RunInput> inputs = {}, std::optional<std::filesystem::path> machine = std::nullopt);

    std::vector<RunInput> inputs;
    // The machine's folder (--root); none for a temporary machine.
    std::optional<std::filesystem::path> machine;

    // Decides the output `output` at `path` against what the run reads, its
    // machine and the outputs decided before it. Answers the one line that
    // refuses it, or that says why it cannot be written, with nothing made,
    // cut or written; or empty, the output kept (Output). A streamed regular
    // file is opened and locked here: a file another run holds is refused.
    std::string Decide(const std::string& output, const std::string& what, const std::filesystem::path& path,
                       OutputWrite write);
    // The run's own standard output, where a run writes an output without a
    // name (qxprint's stream, qxui's report): refused when it is a regular
    // file the run reads or a file of its machine (a terminal, pipe or
    // socket that is also an input is written). `written`: the run writes
    // such an output there, so where it is a regular file another output
    // naming that file is refused too.
    std::string DecideStandardOutput(bool written = false);
    // The run's own standard error, decided as standard output is. Where it
    // is refused the run can say nothing: it ends with status 1 unheard.
    // Either may be decided again once more inputs are known, against them.
    std::string DecideStandardError();
    // The output decided under `output` (or shared with it), or null.
    const RunOutput* Output(const std::string& output) const;

    // The run starts its work: each of the streamed `outputs` is opened, a
    // new name made (a nameless file, locked, then linked in: a name that
    // stands by then is another run's, and refused), a regular file emptied.
    // The line that fails one, with what this made removed and nothing
    // emptied; or empty.
    std::string Start(const std::vector<std::string>& outputs);

private:
    std::string DecideStandard(int fd, bool written);  // fd 1 or 2
    // One decision of Decide; `stale`: refused as the streamed file locked
    // is no longer the one at its name, to be decided again.
    std::string DecideOnce(const std::string& output, const std::string& what, const std::filesystem::path& path,
                           OutputWrite write, bool& stale);
    RunOutput* Find(const std::string& output) const;
    struct State;
    std::shared_ptr<State> state_;  // shared by copies: one run, one set of outputs
};

}  // namespace qx::sim
