#include "platform/sim/simsystem.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/temp_writer.h"
#include "platform/sim/ending_cleanup.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/temporary_copy.h"

namespace qx::sim {

namespace {
std::atomic<SimSystem*> g_current{nullptr};

std::string Describe(const std::filesystem::path& path, const std::string& why) {
    return path.string() + ": " + why;
}

// ---------------------------------------------------------------------------
// Temporary machines that killed runs left. Every run on a machine holds its
// folder locked shared (flock on the folder) for its whole life, and a
// temporary machine holds a mark naming its folder (its device and inode),
// written once its run holds that lock. A folder no run holds whose mark
// names it is one whose run has ended; a process id would prove nothing
// where runs of other hosts share the temporary folder, and a name proves
// nothing at all: a kept machine may be named like a temporary one.

constexpr std::string_view kTempMachinePrefix = "qxsim-";
constexpr char kMarkName[] = "temporary-machine.mark";

// The mark's text for the folder `st` describes: "DEVICE INODE", decimal.
std::string MarkText(const struct stat& st) {
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + "\n";
}

// Writes the mark into the open folder `folder` of a new temporary machine;
// 0 or errno.
int WriteMark(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) return errno;
    const int fd = ::openat(folder, kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const std::string text = MarkText(st);
    int err = 0;
    for (size_t done = 0; done < text.size() && !err;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR) err = n == 0 ? EIO : errno;
    }
    if (::close(fd) != 0 && !err) err = errno;
    return err;
}

// Whether the open folder `folder` (described by `st`) holds a mark that
// names it: a regular file, not a link, of exactly its text.
bool MarkedAsItself(int folder, const struct stat& st) {
    const int fd = OpenRegularAt(folder, kMarkName, O_RDONLY);
    if (fd < 0) return false;
    std::string text;
    const int err = ReadRest(fd, text);
    ::close(fd);
    return err == 0 && text == MarkText(st);
}

// The sweep's look at `name` in the open folder `base`: opened without
// following a link into `*folder` (which the caller closes), and for one of
// this user's the lock taken at once, which holds while it is removed.
core::LeftoverLook LookAtMachine(int base, const char* name, int* folder) {
    core::LeftoverLook seen;
    *folder = ::openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (*folder < 0 || ::fstat(*folder, &st) != 0) return seen;
    seen.writersKind = S_ISDIR(st.st_mode);
    seen.usersOwn = st.st_uid == ::geteuid();
    if (!seen.usersOwn) return seen;
    seen.unheld = ::flock(*folder, LOCK_EX | LOCK_NB) == 0;
    seen.marked = seen.unheld && MarkedAsItself(*folder, st);
    return seen;
}

// Removes the temporary machines in `base` that killed runs left
// (core::LeftByEndedWriter). Never follows a link.
void RemoveAbandonedMachines(const std::filesystem::path& base) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return;
    const core::LeftoverForm form{kTempMachinePrefix, core::LeftoverForm::kLockHolder};
    while (const dirent* e = ::readdir(dir)) {
        int folder = -1;
        if (core::LeftByEndedWriter(form, e->d_name, [&] { return LookAtMachine(::dirfd(dir), e->d_name, &folder); })) {
            EmptyFolder(folder, 64);
            ::unlinkat(::dirfd(dir), e->d_name, AT_REMOVEDIR);
        }
        if (folder >= 0) ::close(folder);
    }
    ::closedir(dir);
}

// Makes a kept machine of the folder `root` when it holds a temporary
// machine's mark naming it (the folder of a killed run, named by --root):
// the mark is removed under the folder's lock taken alone, so no sweep takes
// the machine from then on. Answers empty, or why the machine may not be
// opened there: another run holds the marked folder (the run whose
// temporary machine it is, still going), or the mark cannot be removed. A
// temporary machine of this process, opened once more, stays one.
std::string ClaimMarkedFolder(const std::filesystem::path& root) {
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (folder < 0) return {};  // opening the machine says why
    std::string why;
    if (::fstat(folder, &st) == 0 && MarkedAsItself(folder, st) && !HoldsTree(st)) {
        if (::flock(folder, LOCK_EX | LOCK_NB) != 0)
            why = errno == EWOULDBLOCK ? "it is the temporary machine of a run still going, removed when that run ends"
                                       : std::string("cannot lock the machine's folder: ") + std::strerror(errno);
        else if (MarkedAsItself(folder, st) && ::unlinkat(folder, kMarkName, 0) != 0 && errno != ENOENT)
            why = std::string("cannot remove its temporary machine's mark: ") + std::strerror(errno);
    }
    ::close(folder);
    return why;
}

// The folder of another run's temporary machine, live or left by a killed
// run, that `root` lies inside (a folder above it whose mark names it), or
// empty: a machine there would go with that folder, as its run ends or at
// the next sweep.
std::filesystem::path EnclosingTemporaryMachine(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::path at = std::filesystem::weakly_canonical(std::filesystem::absolute(root, ec), ec);
    if (ec) return {};
    if (!at.has_filename()) at = at.parent_path();
    for (std::filesystem::path folder = at.parent_path();; folder = folder.parent_path()) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        const bool marked = fd >= 0 && ::fstat(fd, &st) == 0 && MarkedAsItself(fd, st) && !HoldsTree(st);
        if (fd >= 0) ::close(fd);
        if (marked) return folder;
        if (folder == folder.parent_path()) return {};
    }
}

// Opens the machine's folder `root` (a link to it followed when `follow`)
// and takes its lock shared for the run's life; -1 with errno when that
// fails, or with errno 0 when the folder at that name is no longer the one
// locked (a sweep took it between its making and the lock).
int HoldFolder(const std::filesystem::path& root, bool follow) {
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (folder < 0 && errno == ENOENT) errno = 0;
    if (folder < 0) return -1;
    struct stat held {}, named {};
    int err = 0;
    while (::flock(folder, LOCK_SH) != 0)
        if (errno != EINTR) {
            err = errno;
            break;
        }
    if (!err && ::fstat(folder, &held) == 0 && (follow ? ::stat : ::lstat)(root.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        return folder;
    ::close(folder);
    errno = err;
    return -1;
}

}  // namespace

bool HoldsMachine(const std::filesystem::path& root) {
    std::error_code ec;
    for (const char* record : {"registry.json", "machine.json"})
        if (std::filesystem::exists(root / record, ec)) return true;
    return false;
}

bool MachineKeepingFile(const std::filesystem::path& name) {
    return name == kMachineLockFile || name == kMarkName;
}

SimSystem::SimSystem(std::filesystem::path root, bool temporary, bool lookOnly)
    : root_(std::move(root)), temporary_(temporary), lookOnly_(lookOnly) {
    std::error_code ec;
    if (!temporary_)
        if (const std::filesystem::path enclosing = EnclosingTemporaryMachine(root_); !enclosing.empty())
            throw SetupError(Describe(root_, "lies inside the temporary machine " + enclosing.string() +
                                                 ", which is removed with everything in it; choose a folder outside it"));
    if (!lookOnly_) std::filesystem::create_directories(root_, ec);
    if (ec) throw SetupError(Describe(root_, "cannot make the machine's folder: " + ec.message()));
    if (!std::filesystem::is_directory(root_, ec)) throw SetupError(Describe(root_, "not a folder"));
    // A look needs only to read and search the folder.
    if (::access(root_.c_str(), lookOnly_ ? R_OK | X_OK : R_OK | W_OK | X_OK) != 0)
        throw SetupError(Describe(root_, std::string(lookOnly_ ? "cannot read" : "cannot write") +
                                             " the machine's folder: " + std::strerror(errno)));
    if (!temporary_ && !lookOnly_)
        if (std::string why = ClaimMarkedFolder(root_); !why.empty()) throw SetupError(Describe(root_, why));
    held_ = HoldFolder(root_, true);
    if (held_ < 0) {
        const std::string why = errno ? std::strerror(errno) : "it was removed meanwhile";
        throw SetupError(Describe(root_, "cannot lock the machine's folder: " + why));
    }
    if (std::string fault = MachineLock::Open(*this); !fault.empty()) {
        ::close(held_);
        throw SetupError(fault);
    }
    // Copies of ended writers go with the next open that may write here.
    if (!temporary_ && !lookOnly_) SweepStaleTemporaries(root_);
}

SimSystem::~SimSystem() {
    SimSystem* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    // Areas may use the ones made before them while they go (the registry
    // saves its last changes under the machine's lock): the last made goes
    // first, each outside the state lock and while the others can be found.
    for (;;) {
        std::shared_ptr<void> last;
        {
            std::lock_guard<std::mutex> lock(stateMutex_);
            if (made_.empty()) break;
            last = std::move(made_.back());
            made_.pop_back();
            for (auto it = states_.begin(); it != states_.end(); ++it)
                if (it->second == last) {
                    states_.erase(it);
                    break;
                }
        }
        last.reset();
    }
    ::close(held_);
}

SimSystem* SimSystem::Current() { return g_current.load(); }

void SimSystem::MakeCurrent() { g_current.store(this); }

TempSimSystem::TempSimSystem() {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        const char* env = std::getenv("TMPDIR");
        throw SetupError(Describe(env ? env : "TMPDIR", "no temporary folder: " + ec.message()));
    }
    RemoveAbandonedMachines(base);
    std::random_device rd;
    constexpr int kTries = 100;
    for (int attempt = 0;; ++attempt) {
        root_ = base / (std::string(kTempMachinePrefix) + std::to_string(rd()) + std::to_string(rd()));
        if (std::filesystem::create_directory(root_, ec)) {
            life_ = HoldFolder(root_, false);
            const int err = life_ < 0 ? errno : WriteMark(life_);
            if (life_ >= 0 && err == 0) break;
            if (life_ >= 0) ::close(std::exchange(life_, -1));
            if (err != 0) {
                const std::string why = std::strerror(err);
                std::filesystem::remove_all(root_, ec);
                throw SetupError(Describe(root_, "cannot hold the temporary machine: " + why));
            }
        } else if (ec && ec != std::errc::file_exists) {
            throw SetupError(Describe(base, "cannot make a temporary machine: " + ec.message()));
        }
        if (attempt + 1 == kTries)
            throw SetupError(Describe(base, "cannot make a temporary machine: every name tried was taken"));
    }
    slot_ = HoldTree(root_);
    try {
        system_ = std::make_unique<SimSystem>(root_, true);
    } catch (...) {
        ReleaseTree(slot_);
        std::filesystem::remove_all(root_, ec);
        ::close(life_);
        throw;
    }
    system_->MakeCurrent();
}

TempSimSystem::~TempSimSystem() {
    system_.reset();
    ReleaseTree(slot_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    ::close(life_);
}

}  // namespace qx::sim
