// The machine's own files on the host: folders made one level at a time
// without following links, files opened without following a link, stored
// files replaced whole (a unique temporary file beside the target, a named
// copy of temporary_copy.h locked by its writer until it is renamed or
// removed, every write and the close checked, flushed to the disk for a
// kept root, renamed into place; a user's file a run replaces keeps more,
// output_writer.h), and one lock per machine shared by every process on its
// root.
//
// Functions answer 0 or the errno of the first failure; ErrorFromErrno
// (files.h) gives the machine's error code for it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qx::sim {

class SimSystem;

// Opens the folder `relative` below `root` (a path of plain names), making
// the missing ones one level at a time when `create`. A component that is a
// link, or not a folder, stops the walk: -1 with errno ELOOP or ENOTDIR.
// Answers the open folder's descriptor, which the caller closes.
int OpenFolderBelow(const std::filesystem::path& root, const std::filesystem::path& relative, bool create);
int MakeFoldersBelow(const std::filesystem::path& root, const std::filesystem::path& relative);

// Opens `name` in the open folder `dir` (or the path `file`) without
// following a link; only a regular file is answered (-1 with errno ELOOP
// for a link, EINVAL for a device, FIFO or folder). `flags` are open flags;
// O_NOFOLLOW, O_NONBLOCK while opening and O_CLOEXEC are added.
int OpenRegularAt(int dir, const char* name, int flags, mode_t mode = 0644);
int OpenRegular(const std::filesystem::path& file, int flags, mode_t mode = 0644);

// Reads the whole regular file `file` without following a link or waiting
// on a FIFO into `out`; 0 or errno (EINVAL when it is not a regular file).
int ReadRegularFile(const std::filesystem::path& file, std::string& out);

// Appends what is left of `fd` to `out`; 0 or errno.
int ReadRest(int fd, std::string& out);

// Writes `size` bytes to `fd`, going on after short writes; 0 or errno.
int WriteAll(int fd, const void* data, size_t size);

// Test hook: a disk that fills. The next `succeed` writes of files go
// through and every later one fails with ENOSPC (ERROR_DISK_FULL) until
// ResetWriteFailures. A write is one WriteAll call (a stored file, a copy,
// an output) or one WriteFile on a regular file. A program run by a test
// takes the same setting from QX_FAIL_WRITES_AFTER=N in its environment.
void FailWritesAfter(size_t succeed);
// Ends the injection and sets the write counter back to 0.
void ResetWriteFailures();
// Writes attempted since the last reset (to find the N to fail).
size_t WriteCount();
// Counts one write and answers ENOSPC when the hook fails it, else 0. Test
// hook: a run killed mid-way. A program whose environment holds
// QX_KILL_AT_WRITE=N ends here at once, as kill -9 ends it, at its write N
// (counted from 0, as WriteCount counts): the N writes before it were made,
// that one and everything after it never are. QX_TERM_AT_WRITE=N sends the
// program SIGTERM there instead, which ends it as that signal would.
int InjectedWriteFailure();

// Copies what is left of `from` into `to`; 0 or errno.
int CopyContent(int from, int to);

struct ReplaceOptions {
    bool durable = true;              // fsync the file and the rename
    std::optional<mode_t> mode;       // default: the old file's mode, else 0644
    // The folder of the temporary file; empty, or on another file system
    // than the target: beside the target.
    std::filesystem::path temporaries{};
    // The target must be new: the whole file is published only where no
    // name stands yet (EEXIST otherwise, whatever stands there), never over
    // what another run put there since any look.
    bool mustBeNew = false;
};

// How the machine's own files are replaced: durable for a kept root, the
// temporary file in the root's top folder, where opening the machine sweeps
// the ones of killed runs (SweepStaleTemporaries) wherever they were bound.
ReplaceOptions MachineFileOptions(const SimSystem& sys, std::optional<mode_t> mode = std::nullopt);

// Replaces `target` whole: `fill` writes the new content into a fresh
// temporary file (answering 0 or errno); the file is then flushed and
// renamed over the target, or for a target that must be new linked to it
// (where the file system refuses links, renamed to it without replacing)
// and its temporary name removed. On any failure the target is as it was
// and the temporary file is gone. A file replaced below the current
// machine's root is a store of that machine (SimSystem::NoteStored). A link at the target is replaced (or,
// for a new one, refused), its destination never written.
int ReplaceFile(const std::filesystem::path& target, const std::function<int(int fd)>& fill,
                const ReplaceOptions& options);
int ReplaceFile(const std::filesystem::path& target, std::string_view bytes, const ReplaceOptions& options);

// Replaces `name` in the open folder `folder` whole, as ReplaceFile does,
// its temporary file made in that folder (options.temporaries is not used).
int ReplaceFileAt(int folder, const std::string& name, std::string_view bytes, const ReplaceOptions& options);

// Publishes the whole temporary file `temp` (in the open folder `temps`) as
// `target` (in `folder`) only where no name stands there (EEXIST otherwise,
// for a link or a folder too): a hard link, then the temporary name removed,
// or on a file system that refuses links a rename that does not replace. No
// look comes before: the link or the rename itself is the test, so of two
// runs publishing one name one wins. 0 or errno.
int PublishNew(int temps, const std::string& temp, int folder, const std::string& target);

// Flushes the names in the open folder `folder` to the disk; 0 or errno (a
// file system that cannot flush a folder, EINVAL, is done).
int FsyncFolder(int folder);

// Whether writes of the machine are flushed to the disk: a kept root yes, a
// temporary machine (removed when the program ends) no.
bool Durable(const SimSystem& sys);

// Removes the temporary files that runs killed while saving left in the
// machine's root (SweepEndedCopies: ".qxsim.tmp.PID.N" of ended writers);
// every file of the machine keeps its temporary there (MachineFileOptions).
// Every other name stays, the "NAME.tmp.PID.N" of earlier versions too.
void SweepStaleTemporaries(const std::filesystem::path& root);

// The file of the machine's lock in its root.
inline constexpr char kMachineLockFile[] = "machine.lock";

// The machine's lock: one per root, shared by every process working on it
// (an flock on "machine.lock" in the root, opened without following a
// link). Held around each load-change-save of the registry, the profile
// files and the machine's records. Threads of one process take it in turn;
// a thread may take it again while it holds it. Nothing runs unlocked: a
// lock that cannot be taken ends the program (status 1, one line naming the
// lock on standard error); opening the machine checks it first. A machine
// opened only to be looked at (SimSystem lookOnly) takes the lock shared,
// through a descriptor opened for reading, where its file stands, and makes
// none: its reads, of files each replaced whole, go on without it.
class MachineLock {
public:
    explicit MachineLock(const SimSystem& sys);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    // Opens the machine's lock file and checks that the lock can be taken:
    // empty, or a line naming the lock and why not (something that is not a
    // regular file stands there, the host refuses the lock).
    static std::string Open(const SimSystem& sys);

private:
    struct State;
    State* state_;
};

}  // namespace qx::sim
