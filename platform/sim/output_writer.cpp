#include "platform/sim/output_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/sim/hold.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/temporary_copy.h"

namespace qx::sim {

namespace {

// Whether the open file `fd` carries extended attributes (an access list
// among them).
bool HasAttributes(int fd) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    return size != 0 && !(size < 0 && errno == ENOTSUP);
}

// Whether a rename in `folder` may take the place of the file `old`: a
// folder anyone may write into and only owners delete from (sticky) lets
// only the file's or the folder's owner do it.
bool RenameAllowed(int folder, const struct stat& old) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) return false;
    const uid_t self = ::geteuid();
    return !(st.st_mode & S_ISVTX) || self == 0 || old.st_uid == self || st.st_uid == self;
}

// Reserves room for `length` bytes in the open file `fd` without changing
// its `size`; 0, or the failure with the file byte for byte as it was (room
// reserved past its end given back). A file system that cannot reserve
// (EOPNOTSUPP) answers 0: the file is written without. The write hook
// (InjectedWriteFailure) counts the reservation as a write.
int Reserve(int fd, off_t size, off_t length) {
    if (length == 0) return 0;
    int err = InjectedWriteFailure();
    while (!err && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) != 0)
        if (errno != EINTR) err = errno;
    if (err == 0 || err == EOPNOTSUPP || err == ENOSYS) return 0;
    ::ftruncate(fd, size);
    return err;
}

}  // namespace

int LockAtName(int fd, int folder, const std::string& name) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno;
    struct stat held {}, there {};
    if (::fstat(fd, &held) != 0) return errno;
    if (held.st_nlink > 0 && ::fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_dev == held.st_dev && there.st_ino == held.st_ino)
        return 0;
    return ESTALE;
}

OutputWriter::OutputWriter(const RunOutput* target) : target_(target) {}

OutputWriter::~OutputWriter() {
    Discard();
    if (held_ >= 0) ::close(held_);  // the lock goes once the file is replaced, or kept
}

int OutputWriter::WriteWhole(const RunOutput& target, std::string_view bytes) {
    OutputWriter writer(&target);
    writer.whole_ = bytes;
    return writer.Commit();
}

int OutputWriter::Write(const void* bytes, size_t count) {
    if (way_ == Way::kUndecided && !error_) Open();
    if (!error_ && count)
        if (int e = WriteAll(spool_, bytes, count)) Fail(e, !spoolFolder_.empty());
    return error_;
}

// Decides how the output takes its bytes, on what stands at its name now,
// and opens the spool for them.
void OutputWriter::Open() {
    using Place = RunOutput::Place;
    if (!target_ || (target_->place != Place::kFile && target_->place != Place::kNewFile)) {
        way_ = Way::kStream;
        if (!whole_) OpenTemporary();
        return;
    }
    // What runs killed while writing into this folder left goes first.
    SweepEndedCopies(target_->folder);
    for (int tries = 1; way_ == Way::kUndecided && !error_; ++tries) OpenAtName(tries == kLockTries);
    if (!error_ && whole_ && (way_ == Way::kNew || way_ == Way::kRename))
        if (int e = WriteAll(spool_, whole_->data(), whole_->size())) Fail(e);
}

// Decides the way on what stands at the output's name now, and opens what
// it writes into. Left undecided where the file it locked is no longer the
// one at the name (another run's rename took the name meanwhile), to be
// decided again; failed so (EWOULDBLOCK) on the `last` try.
void OutputWriter::OpenAtName(bool last) {
    struct stat old {};
    if (::fstatat(target_->folder, target_->name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        // A new name, or a file removed since it was decided: made new,
        // with the access the folder gives a new file (the umask, or its
        // default access list), as the shell makes one.
        if (errno != ENOENT) return void(Fail(errno));
        way_ = Way::kNew;
        if (!OpenBeside(0666)) Fail(errno);
    } else if (!S_ISREG(old.st_mode)) {
        // Put there since it was decided: never written through or over.
        Fail(S_ISLNK(old.st_mode) ? ELOOP : S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
    } else if (target_->place == RunOutput::Place::kNewFile && !target_->made) {
        Fail(EEXIST);  // another's file took the new name meanwhile
    } else if (const int err = HoldOld(old); err == ESTALE) {
        if (last) Fail(EWOULDBLOCK);
    } else if (err) {
        Fail(err);
    } else if (old.st_nlink == 1 && RenameAllowed(target_->folder, old) && !HasAttributes(held_) &&
               OpenBeside(0600) && GiveOwnership(old) && !CarriesAttributes()) {
        // Neither file carries attributes: the new one takes the old one's
        // access whole (a folder's default access list, which a new file
        // inherits, would change it).
        way_ = Way::kRename;
    } else {
        Discard();
        way_ = Way::kInPlace;
        if (!whole_) OpenTemporary();
    }
}

// Opens the file at the output's name and takes the lock streamed outputs
// take, held until the file is replaced or written: a file another run is
// writing (its log, its transcript) is neither written into nor renamed
// over, and no run starts streaming into it meanwhile. `old` becomes what
// was locked. 0, or errno with the file let go (LockAtName's).
int OutputWriter::HoldOld(struct stat& old) {
    held_ = OpenRegularAt(target_->folder, target_->name.c_str(), O_WRONLY);
    if (held_ < 0) return errno;
    HoldBeforeStore("output-lock");
    int err = LockAtName(held_, target_->folder, target_->name);
    if (!err && ::fstat(held_, &old) != 0) err = errno;
    if (err) ::close(std::exchange(held_, -1));
    return err;
}

// A new file in the output's folder with `mode` less what the umask or the
// folder's default access list takes, without a name where the file system
// has them; false with errno.
bool OutputWriter::OpenBeside(mode_t mode) {
    spool_ = OpenNameless(target_->folder, mode);
    if (spool_ < 0 && errno == EOPNOTSUPP) spool_ = OpenNamedCopy(target_->folder, mode, copy_, hold_);
    return spool_ >= 0;
}

// Gives the spool the old file's owner, group and mode, where the runner
// can (a group of the runner's, the set-group bit, another owner only as
// root); false, the spool gone, where it cannot.
bool OutputWriter::GiveOwnership(const struct stat& old) {
    struct stat now {};
    bool given = ::fstat(spool_, &now) == 0;
    if (given && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
        given = ::fchown(spool_, old.st_uid, old.st_gid) == 0;
    given = given && ::fchmod(spool_, old.st_mode & 07777) == 0 && ::fstat(spool_, &now) == 0 &&
            now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
    if (!given) Discard();
    return given;
}

// Whether the spool beside the file carries attributes (inherited from its
// folder); the spool gone if it does.
bool OutputWriter::CarriesAttributes() {
    if (!HasAttributes(spool_)) return false;
    Discard();
    return true;
}

// A nameless spool in the system's temporary folder, for bytes written
// elsewhere at the end; a named one, removed at once, where it has none.
void OutputWriter::OpenTemporary() {
    std::error_code ec;
    spoolFolder_ = std::filesystem::temp_directory_path(ec).string();
    if (ec) spoolFolder_ = "/tmp";
    spool_ = ::open(spoolFolder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spool_ < 0) {
        std::string name = spoolFolder_ + "/qxsim-XXXXXX";
        spool_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (spool_ >= 0) ::unlink(name.c_str());
    }
    if (spool_ < 0) Fail(errno, true);
}

int OutputWriter::Commit() {
    if (way_ == Way::kUndecided && !error_) Open();
    if (error_) return error_;
    switch (way_) {
        case Way::kStream: {
            const int fd = target_->OpenStream();
            if (fd < 0) return Fail(errno);
            CopyInto(fd);
            if (::close(fd) != 0) Fail(errno);
            return error_;
        }
        case Way::kNew:
        case Way::kRename: return CommitBeside();
        case Way::kInPlace: return CommitInPlace();
        case Way::kUndecided: break;
    }
    return Fail(EINVAL);
}

// The whole spool in the output's folder takes the output's name: a new one
// only where none stands, an old file's by a rename. On the disk before its
// name is.
int OutputWriter::CommitBeside() {
    const int folder = target_->folder;
    if (::fsync(spool_) != 0) return Fail(errno);
    int err = 0;
    if (way_ == Way::kNew) {
        const std::string& name = target_->name;
        err = copy_.empty() ? LinkNameless(spool_, folder, name) : PublishNew(folder, copy_, folder, name);
    } else {
        // A nameless spool is given a copy's name, locked and held, for the
        // rename.
        if (copy_.empty()) err = LinkCopy(spool_, folder, copy_, hold_);
        if (!err) {
            HoldBeforeStore("rename-" + target_->name);
            if (::renameat(folder, copy_.c_str(), folder, target_->name.c_str()) != 0) err = errno;
        }
    }
    if (err) return Fail(err);
    copy_.clear();  // it is the output's now
    target_->made = true;
    Discard();
    if (held_ >= 0) ::close(std::exchange(held_, -1));  // the old file is gone from the name
    if (int e = FsyncFolder(folder)) return Fail(e);
    return 0;
}

// The bytes written into the file itself, under the lock taken when it was
// decided on.
int OutputWriter::CommitInPlace() {
    const int fd = std::exchange(held_, -1);
    WriteOver(fd);
    if (::close(fd) != 0) Fail(errno);
    return error_;
}

// Writes the bytes over the open file `fd` from its start, without emptying
// it first: room for them is reserved first (a full disk fails the output
// with the file as it was), the ending signals are held from the first
// write to the flush, and the file is cut to their length after the last
// write. 0 or the failure.
int OutputWriter::WriteOver(int fd) {
    struct stat old {}, spooled {};
    if (::fstat(fd, &old) != 0) return Fail(errno);
    if (!whole_ && ::fstat(spool_, &spooled) != 0) return Fail(errno, true);
    const off_t length = whole_ ? off_t(whole_->size()) : spooled.st_size;
    if (int e = Reserve(fd, old.st_size, length)) return Fail(e);
    EndingSignalsHeld held;
    if (CopyInto(fd) != 0) return error_;
    if (::ftruncate(fd, length) != 0 || ::fsync(fd) != 0) return Fail(errno);
    return 0;
}

// Copies the bytes, whole or spooled, into `fd`; 0 or the failure.
int OutputWriter::CopyInto(int fd) {
    if (whole_) {
        if (int e = WriteAll(fd, whole_->data(), whole_->size())) return Fail(e);
        return 0;
    }
    return CopyTo([fd](const char* bytes, size_t count) { return WriteAll(fd, bytes, count); });
}

int OutputWriter::CopyTo(const std::function<int(const char* bytes, size_t count)>& write) {
    if (way_ == Way::kUndecided && !error_) Open();
    if (error_) return error_;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(spool_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(errno, true);
        if (n == 0) return 0;
        if (int e = write(buffer, size_t(n))) return Fail(e);
        at += n;
    }
}

int OutputWriter::Fail(int error, bool spool) {
    if (!error_) {
        error_ = error;
        spoolFailed_ = spool;
    }
    return error_;
}

void OutputWriter::Discard() {
    if (spool_ >= 0) ::close(std::exchange(spool_, -1));
    if (!copy_.empty()) ::unlinkat(target_->folder, copy_.c_str(), 0);
    copy_.clear();
    ReleaseCopy(std::exchange(hold_, -1));
}

}  // namespace qx::sim
