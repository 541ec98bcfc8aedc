#include "platform/sim/rootfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "platform/core/temp_writer.h"
#include "platform/sim/hold.h"
#include "platform/sim/simsystem.h"
#include "platform/sim/temporary_copy.h"

namespace qx::sim {

namespace {

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

int Fail(int err) {
    errno = err;
    return -1;
}

int OpenFolder(const std::filesystem::path& folder) {
    return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Replaces `name` in the open folder `folder` whole, its temporary file made
// in the open folder `temps` (on the same file system).
int ReplaceIn(int temps, int folder, const std::string& name, const std::function<int(int fd)>& fill,
              const ReplaceOptions& options) {
    mode_t mode = 0644;
    struct stat old {};
    if (options.mode) mode = *options.mode;
    else if (::fstatat(folder, name.c_str(), &old, 0) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
    std::string temp;
    int hold = -1;
    Fd fd{OpenNamedCopy(temps, 0600, temp, hold)};
    if (fd.fd < 0) return errno;
    // The copy's lock stays on a second descriptor until it is renamed or
    // removed; the close of the written one is checked before.
    Fd locked{::fcntl(fd.fd, F_DUPFD_CLOEXEC, 0)};
    int err = locked.fd < 0 ? errno : fill(fd.fd);
    if (!err && ::fchmod(fd.fd, mode) != 0) err = errno;
    if (!err && options.durable && ::fsync(fd.fd) != 0) err = errno;
    if (::close(fd.Release()) != 0 && !err) err = errno;
    if (!err && options.mustBeNew) {
        err = PublishNew(temps, temp, folder, name);
    } else if (!err) {
        HoldBeforeStore("rename-" + name);
        if (::renameat(temps, temp.c_str(), folder, name.c_str()) != 0) err = errno;
    }
    if (err) ::unlinkat(temps, temp.c_str(), 0);
    ReleaseCopy(hold);
    if (err) return err;
    return options.durable ? FsyncFolder(folder) : 0;
}

}  // namespace

int FsyncFolder(int folder) {
    if (::fsync(folder) == 0 || errno == EINVAL) return 0;  // EINVAL: a file system that cannot sync folders
    return errno;
}

int PublishNew(int temps, const std::string& temp, int folder, const std::string& target) {
    HoldBeforeStore("new-" + target);
    if (::linkat(temps, temp.c_str(), folder, target.c_str(), 0) == 0) {
        ::unlinkat(temps, temp.c_str(), 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    return ::renameat2(temps, temp.c_str(), folder, target.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int OpenFolderBelow(const std::filesystem::path& root, const std::filesystem::path& relative, bool create) {
    Fd dir{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) return -1;
    for (const auto& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "/") continue;
        if (name == "..") return Fail(EINVAL);
        if (create && ::mkdirat(dir.fd, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
        int next = ::openat(dir.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return -1;  // ELOOP for a link, ENOTDIR for a file
        ::close(dir.fd);
        dir.fd = next;
    }
    return dir.Release();
}

int MakeFoldersBelow(const std::filesystem::path& root, const std::filesystem::path& relative) {
    int fd = OpenFolderBelow(root, relative, true);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

int OpenRegularAt(int dir, const char* name, int flags, mode_t mode) {
    Fd fd{::openat(dir, name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode)};
    if (fd.fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) return Fail(EINVAL);
    if (!(flags & O_NONBLOCK)) ::fcntl(fd.fd, F_SETFL, ::fcntl(fd.fd, F_GETFL) & ~O_NONBLOCK);
    return fd.Release();
}

int OpenRegular(const std::filesystem::path& file, int flags, mode_t mode) {
    return OpenRegularAt(AT_FDCWD, file.c_str(), flags, mode);
}

int ReadRegularFile(const std::filesystem::path& file, std::string& out) {
    out.clear();
    Fd fd{OpenRegular(file, O_RDONLY)};
    if (fd.fd < 0) return errno;
    return ReadRest(fd.fd, out);
}

int ReadRest(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        out.append(buffer, static_cast<size_t>(n));
    }
}

namespace {

struct WriteFailures {
    std::mutex mutex;
    size_t attempts = 0;
    std::optional<size_t> succeed;  // none: no injection
    std::optional<size_t> killAt;   // none: no run is killed
    std::optional<size_t> termAt;   // none: no run is sent SIGTERM
};

// A write count from the environment variable `name`; none when it is unset
// or not a number.
std::optional<size_t> CountFromEnvironment(const char* name) {
    const char* env = std::getenv(name);
    if (!env || !*env) return std::nullopt;
    char* end = nullptr;
    unsigned long long n = std::strtoull(env, &end, 10);
    if (!end || *end != '\0') return std::nullopt;
    return static_cast<size_t>(n);
}

WriteFailures& TheWriteFailures() {
    static WriteFailures* failures = [] {
        auto* f = new WriteFailures;
        f->succeed = CountFromEnvironment("QX_FAIL_WRITES_AFTER");
        f->killAt = CountFromEnvironment("QX_KILL_AT_WRITE");
        f->termAt = CountFromEnvironment("QX_TERM_AT_WRITE");
        return f;
    }();
    return *failures;
}

}  // namespace

void FailWritesAfter(size_t succeed) {
    WriteFailures& f = TheWriteFailures();
    std::lock_guard lock(f.mutex);
    f.succeed = succeed;
}

void ResetWriteFailures() {
    WriteFailures& f = TheWriteFailures();
    std::lock_guard lock(f.mutex);
    f.succeed.reset();
    f.attempts = 0;
}

size_t WriteCount() {
    WriteFailures& f = TheWriteFailures();
    std::lock_guard lock(f.mutex);
    return f.attempts;
}

int InjectedWriteFailure() {
    WriteFailures& f = TheWriteFailures();
    std::lock_guard lock(f.mutex);
    const size_t index = f.attempts++;
    if (f.killAt && index == *f.killAt) ::raise(SIGKILL);
    if (f.termAt && index == *f.termAt) ::raise(SIGTERM);
    return f.succeed && index >= *f.succeed ? ENOSPC : 0;
}

int WriteAll(int fd, const void* data, size_t size) {
    if (int err = InjectedWriteFailure()) return err;
    const auto* p = static_cast<const char*>(data);
    for (size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

int CopyContent(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (int err = WriteAll(to, buffer, static_cast<size_t>(n))) return err;
    }
}

ReplaceOptions MachineFileOptions(const SimSystem& sys, std::optional<mode_t> mode) {
    return ReplaceOptions{Durable(sys), mode, sys.Root()};
}

int ReplaceFile(const std::filesystem::path& target, const std::function<int(int fd)>& fill,
                const ReplaceOptions& options) {
    Fd folder{OpenFolder(target.parent_path())};
    if (folder.fd < 0) return errno;
    // The rename moves the file only within one file system.
    Fd temporaries;
    struct stat there {}, here {};
    if (!options.temporaries.empty() && ::stat(options.temporaries.c_str(), &there) == 0 &&
        ::fstat(folder.fd, &here) == 0 && there.st_dev == here.st_dev)
        temporaries.fd = OpenFolder(options.temporaries);
    if (int err = ReplaceIn(temporaries.fd >= 0 ? temporaries.fd : folder.fd, folder.fd, target.filename().string(),
                            fill, options))
        return err;
    // A file of the current machine (named from its root) is a store of it.
    if (const SimSystem* sys = SimSystem::Current()) {
        const std::filesystem::path inside = target.lexically_relative(sys->Root());
        if (!inside.empty() && *inside.begin() != "..") sys->NoteStored();
    }
    return 0;
}

int ReplaceFileAt(int folder, const std::string& name, std::string_view bytes, const ReplaceOptions& options) {
    return ReplaceIn(folder, folder, name, [bytes](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); },
                     options);
}

int ReplaceFile(const std::filesystem::path& target, std::string_view bytes, const ReplaceOptions& options) {
    return ReplaceFile(target, [bytes](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); }, options);
}

bool Durable(const SimSystem& sys) { return !sys.Temporary(); }

void SweepStaleTemporaries(const std::filesystem::path& root) {
    Fd folder{OpenFolder(root)};
    if (folder.fd >= 0) SweepEndedCopies(folder.fd);
}

// ---- The machine's lock ---------------------------------------------------

struct MachineLock::State {
    explicit State(SimSystem& sys) : file(sys.Root() / kMachineLockFile), lookOnly(sys.LookOnly()) {}
    ~State() {
        if (fd >= 0) ::close(fd);
    }
    // Opens the lock file once per process (a forked child opens the same
    // file anew: a descriptor shared with its parent would hold the parent's
    // lock) and takes the lock as `operation` asks; 0 or errno. A machine
    // opened only to be looked at makes no lock file: where none stands it
    // reads the machine's files, each replaced whole, without the lock.
    int Take(int operation) {
        const int access = lookOnly ? O_RDONLY : O_RDWR;
        if (fd >= 0 && owner != ::getpid()) {
            const std::string same = "/proc/self/fd/" + std::to_string(fd);
            int reopened = ::open(same.c_str(), access | O_CLOEXEC);
            if (reopened < 0) return errno;
            ::close(fd);
            fd = reopened;
            owner = ::getpid();
        }
        if (fd < 0) {
            fd = OpenRegular(file, lookOnly ? access : access | O_CREAT);
            if (fd < 0 && lookOnly && errno == ENOENT) return 0;
            if (fd < 0) return errno;
            owner = ::getpid();
        }
        // A look takes the lock shared, through its descriptor for reading.
        if (lookOnly) operation = (operation & LOCK_NB) | LOCK_SH;
        while (::flock(fd, operation) != 0)
            if (errno != EINTR) return errno;
        return 0;
    }
    std::string Fault(int err) const {
        return file.string() + ": cannot take the machine's lock: " +
               (err == EINVAL ? "not a regular file" : std::strerror(err));
    }
    std::filesystem::path file;
    bool lookOnly = false;
    std::recursive_mutex mutex;
    int depth = 0;
    int fd = -1;
    pid_t owner = 0;  // the process that opened fd
};

std::string MachineLock::Open(const SimSystem& sys) {
    auto& state = sys.State<State>();
    std::lock_guard lock(state.mutex);
    // Taken shared and at once, then freed: a holder elsewhere (EWOULDBLOCK)
    // shows the lock works as well as taking it would.
    int err = state.Take(LOCK_SH | LOCK_NB);
    if (err == EWOULDBLOCK) return {};
    if (err) return state.Fault(err);
    if (state.fd >= 0) ::flock(state.fd, LOCK_UN);
    return {};
}

MachineLock::MachineLock(const SimSystem& sys) : state_(&sys.State<State>()) {
    state_->mutex.lock();
    if (state_->depth++ > 0) return;
    // Nothing runs unlocked: a lock that worked when the machine was opened
    // and fails now ends the program.
    if (int err = state_->Take(LOCK_EX)) {
        std::fprintf(stderr, "machine: %s\n", state_->Fault(err).c_str());
        std::fflush(stderr);
        ExitNow(1);
    }
}

MachineLock::~MachineLock() {
    if (--state_->depth == 0 && state_->fd >= 0) ::flock(state_->fd, LOCK_UN);
    state_->mutex.unlock();
}

}  // namespace qx::sim
