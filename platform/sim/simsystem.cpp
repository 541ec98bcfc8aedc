#include "platform/sim/simsystem.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/sim/rootfiles.h"

namespace qx::sim {

namespace {
std::atomic<SimSystem*> g_current{nullptr};

std::string Describe(const std::filesystem::path& path, const std::string& why) {
    return path.string() + ": " + why;
}

// ---------------------------------------------------------------------------
// Removal of temporary machines when the process is ended by a signal. The
// handler may only use async-signal-safe calls, so the roots live in fixed
// slots and the tree is removed with openat/getdents64/unlinkat.

constexpr int kSlotCount = 64;
constexpr size_t kSlotPath = 4096;
enum SlotState : int { kFree, kFilling, kReady };
struct Slot {
    std::atomic<int> state{kFree};
    char path[kSlotPath];
};
Slot g_slots[kSlotCount];

// Removes everything below the open folder `dir`, at most `depth` levels down.
void EmptyFolder(int dir, int depth) {
    alignas(8) char buffer[1024];
    for (int pass = 0; pass < 4; ++pass) {
        ::lseek(dir, 0, SEEK_SET);
        bool removed = false;
        for (;;) {
            long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long off = 0; off < n;) {
                struct Entry {
                    uint64_t ino;
                    int64_t off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                auto* e = reinterpret_cast<Entry*>(buffer + off);
                off += e->reclen;
                if (!std::strcmp(e->name, ".") || !std::strcmp(e->name, "..")) continue;
                if (::unlinkat(dir, e->name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (depth <= 0) continue;
                int child = ::openat(dir, e->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0) continue;
                EmptyFolder(child, depth - 1);
                ::close(child);
                if (::unlinkat(dir, e->name, AT_REMOVEDIR) == 0) removed = true;
            }
        }
        if (!removed) return;
    }
}

void RemoveTreeInSignal(const char* path) {
    int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    EmptyFolder(dir, 64);
    ::close(dir);
    ::rmdir(path);
}

void RemoveRegisteredRoots() {
    for (auto& slot : g_slots)
        if (slot.state.load() == kReady) RemoveTreeInSignal(slot.path);
}

void OnEndingSignal(int sig) {
    int saved = errno;
    RemoveRegisteredRoots();
    errno = saved;
    // The handler was reset to the default: end the process as the signal would.
    ::raise(sig);
}

void InstallSignalCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : {SIGINT, SIGTERM}) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // the program's own
            struct sigaction action {};
            action.sa_handler = OnEndingSignal;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            ::sigaction(sig, &action, nullptr);
        }
    });
}

int RegisterTempRoot(const std::filesystem::path& root) {
    const std::string& text = root.native();
    if (text.size() >= kSlotPath) return -1;
    for (int i = 0; i < kSlotCount; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(g_slots[i].path, text.c_str(), text.size() + 1);
        g_slots[i].state.store(kReady);
        return i;
    }
    return -1;  // more machines than slots: this one is only removed normally
}

void UnregisterTempRoot(int slot) {
    if (slot >= 0) g_slots[slot].state.store(kFree);
}

// ---------------------------------------------------------------------------
// Temporary machines that killed runs left. Each run holds its machine's
// folder locked (flock on the folder) from its making to its removal, so a
// folder no run holds is one whose run has ended; a process id would prove
// nothing where runs of other hosts share the temporary folder.

constexpr std::string_view kTempMachinePrefix = "qxsim-";

// Whether `name` is one a temporary machine's folder is made with.
bool TempMachineName(std::string_view name) {
    if (!name.starts_with(kTempMachinePrefix) || name.size() == kTempMachinePrefix.size()) return false;
    for (char c : name.substr(kTempMachinePrefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

// Removes the temporary machines in `base` that are this user's and that no
// run holds. Never follows a link.
void RemoveAbandonedMachines(const std::filesystem::path& base) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        if (!TempMachineName(e->d_name)) continue;
        const int folder = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat st {};
        if (::fstat(folder, &st) == 0 && st.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
            EmptyFolder(folder, 64);
            ::unlinkat(::dirfd(dir), e->d_name, AT_REMOVEDIR);
        }
        ::close(folder);
    }
    ::closedir(dir);
}

// Opens the new folder `root` and takes its lock for the run's life; -1 when
// the folder at that name is no longer the one locked (a run removing
// abandoned machines took it between its making and the lock), with errno 0.
int HoldTempRoot(const std::filesystem::path& root) {
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT) errno = 0;
    if (folder < 0) return -1;
    struct stat held {}, named {};
    int err = 0;
    while (::flock(folder, LOCK_EX) != 0)
        if (errno != EINTR) {
            err = errno;
            break;
        }
    if (!err && ::fstat(folder, &held) == 0 && ::lstat(root.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        return folder;
    ::close(folder);
    errno = err;
    return -1;
}

}  // namespace

void ExitNow(int status) {
    RemoveRegisteredRoots();
    std::_Exit(status);
}

bool HoldsMachine(const std::filesystem::path& root) {
    std::error_code ec;
    for (const char* record : {"registry.json", "machine.json"})
        if (std::filesystem::exists(root / record, ec)) return true;
    return false;
}

SimSystem::SimSystem(std::filesystem::path root, bool temporary)
    : root_(std::move(root)), temporary_(temporary) {
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    if (ec) throw SetupError(Describe(root_, "cannot make the machine's folder: " + ec.message()));
    if (!std::filesystem::is_directory(root_, ec)) throw SetupError(Describe(root_, "not a folder"));
    if (::access(root_.c_str(), R_OK | W_OK | X_OK) != 0)
        throw SetupError(Describe(root_, std::string("cannot write the machine's folder: ") + std::strerror(errno)));
    if (std::string fault = MachineLock::Open(*this); !fault.empty()) throw SetupError(fault);
    if (!temporary_) SweepStaleTemporaries(root_);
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
            life_ = HoldTempRoot(root_);
            if (life_ >= 0) break;
            if (errno != 0) {
                const std::string why = std::strerror(errno);
                std::filesystem::remove_all(root_, ec);
                throw SetupError(Describe(root_, "cannot lock the temporary machine: " + why));
            }
        } else if (ec && ec != std::errc::file_exists) {
            throw SetupError(Describe(base, "cannot make a temporary machine: " + ec.message()));
        }
        if (attempt + 1 == kTries)
            throw SetupError(Describe(base, "cannot make a temporary machine: every name tried was taken"));
    }
    InstallSignalCleanup();
    slot_ = RegisterTempRoot(root_);
    try {
        system_ = std::make_unique<SimSystem>(root_, true);
    } catch (...) {
        UnregisterTempRoot(slot_);
        std::filesystem::remove_all(root_, ec);
        ::close(life_);
        throw;
    }
    system_->MakeCurrent();
}

TempSimSystem::~TempSimSystem() {
    system_.reset();
    UnregisterTempRoot(slot_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    ::close(life_);
}

}  // namespace qx::sim
