// The one way a replaced output (qxprint's -o, qxui's --report, a picture
// step) takes its bytes: made whole first, then made the output in one go,
// so a failed run leaves the file as it was, and the file stays the user's
// (its mode, owner, group and every name), as an editor saves over a file:
//   - a new name: a new file made whole without a name in its folder, then
//     linked to the name, which appears only whole; made 0666, given what
//     the umask or the folder's default access list leaves, as the shell
//     makes a file;
//   - a regular file with one name, no extended attributes (an access list
//     is one) on it or on the new file made beside it (a folder's default
//     access list is inherited), in a folder the runner may write, whose
//     mode, owner and group the new file can be given: a new file made
//     whole in its folder, given them, and renamed over it (the old file or
//     the new one at any moment);
//   - any other regular file (a second name, a folder the runner cannot
//     write, an owner or group the runner cannot give, attributes): the
//     bytes made whole in memory or a nameless file in the system's
//     temporary folder, then written into the file itself: room for them
//     reserved first without changing the file (a full disk fails the
//     output with the file as it was; a file system that cannot reserve is
//     written without, and on one that copies on write a reservation does
//     not promise room), written over it from its start, the file cut to
//     their length after the last write and flushed. SIGINT, SIGTERM and
//     SIGHUP wait for that copy (ending_cleanup.h); a kill during it can
//     leave new bytes over the start of the old;
//   - a stream (a pipe, FIFO, device, the run's own standard output or
//     error, a descriptor's open file): the whole bytes written where it
//     stands, a descriptor's regular file at its end.
// A regular file standing at the name is opened and locked as streamed
// outputs lock theirs as soon as the way is decided, and held until it is
// replaced or written: while another run holds it (a log, a transcript
// still being written) the output fails with EWOULDBLOCK, whichever way it
// would take, and nothing is changed. A file locked that no longer stands
// at the name (another run renamed its own over it meanwhile) is let go and
// the way decided again on what stands there now, kLockTries times at most,
// then failed with EWOULDBLOCK.
// A copy in the file's folder has no name while it is written, or where the
// file system has no nameless files the run's copy name (temporary_copy.h);
// a named one is locked from before its name appears until it is renamed
// or removed, so no sweep takes it from a run still writing.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/run_files.h"

namespace qx::sim {

// Times an output's file is looked for at its name and locked before the run
// is refused as though another run held it.
constexpr int kLockTries = 3;

// Locks the regular file `fd`, open for writing, found at `name` in
// `folder`, then makes sure it is still the file there, with a name: a run
// that renamed its output over the name meanwhile leaves `fd` on a file no
// name leads to. 0; EWOULDBLOCK while another run holds the lock; ESTALE
// where the file is no longer at the name (the caller lets it go and
// decides again on what stands there now).
int LockAtName(int fd, int folder, const std::string& name);

class OutputWriter {
public:
    // Spools bytes for `target` (null: for a stream the caller copies them
    // to, CopyTo), which lives as long as the writer.
    explicit OutputWriter(const RunOutput* target);
    ~OutputWriter();  // what was spooled and not committed goes
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // Adds `count` bytes; 0 or errno. The first failure stands.
    int Write(const void* bytes, size_t count);
    // The bytes written become the output whole (none: an empty file); 0 or
    // errno. On failure a file keeps what it held, unless a write into the
    // file itself failed after its room was reserved.
    int Commit();
    // Copies the spooled bytes in pieces to `write` (0 or errno); 0 or errno.
    int CopyTo(const std::function<int(const char* bytes, size_t count)>& write);

    // errno of the first failure, 0 for none.
    int Error() const { return error_; }
    // The temporary folder of a spool that failed, else empty.
    std::string SpoolFailure() const { return spoolFailed_ ? spoolFolder_ : std::string(); }

    // Writes `bytes`, whole already, as `target`'s output; 0 or errno.
    static int WriteWhole(const RunOutput& target, std::string_view bytes);

private:
    enum class Way { kUndecided, kStream, kNew, kRename, kInPlace };
    void Open();
    void OpenAtName(bool last);
    int HoldOld(struct stat& old);
    bool OpenBeside(mode_t mode);
    bool GiveOwnership(const struct stat& old);
    bool CarriesAttributes();
    void OpenTemporary();
    int CommitBeside();
    int CommitInPlace();
    int WriteOver(int fd);
    int CopyInto(int fd);
    int Fail(int error, bool spool = false);
    void Discard();

    const RunOutput* target_;
    std::optional<std::string_view> whole_;  // the bytes, when they came whole
    Way way_ = Way::kUndecided;
    int spool_ = -1;
    std::string copy_;  // the spool's name in the file's folder, where it has one
    int hold_ = -1;     // its hold (HoldCopy)
    int held_ = -1;     // the file standing at the name, open and locked
    std::string spoolFolder_;  // the temporary folder, for a spool there
    int error_ = 0;
    bool spoolFailed_ = false;
};

}  // namespace qx::sim
