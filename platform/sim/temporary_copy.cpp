#include "platform/sim/temporary_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/core/temp_writer.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

namespace {

// Names tried before a folder full of taken ones is given up.
constexpr int kNameTries = 100;

// The copies held, in fixed places a signal handler can read.
enum : int { kFree, kFilling, kReady };
struct HeldCopy {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[64] = {};
};
constexpr int kHeldCount = 64;
HeldCopy g_held[kHeldCount];

}  // namespace

std::string TemporaryCopyName() {
    static std::atomic<uint64_t> counter{std::random_device{}()};
    return std::string(kCopyPrefix) + core::TemporaryNumbers(counter.fetch_add(1));
}

bool NamelessFiles() {
    const char* setting = std::getenv("QX_NO_NAMELESS_FILES");
    return setting == nullptr || *setting == '\0';
}

int OpenNameless(int folder, mode_t mode) {
    if (!NamelessFiles()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // Kernels and file systems without nameless files answer these.
    if (fd < 0 && (errno == EISDIR || errno == EINVAL)) errno = EOPNOTSUPP;
    return fd;
}

int LinkNameless(int fd, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Without /proc, by the descriptor itself where the host permits that.
    if (errno == ENOENT && ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

int OpenNamedCopy(int folder, mode_t mode, std::string& name, int& hold) {
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        name = TemporaryCopyName();
        hold = HoldCopy(folder, name);
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        const int err = errno;
        ReleaseCopy(hold);
        hold = -1;
        if (err != EEXIST) {
            errno = err;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int HoldCopy(int folder, std::string_view name) {
    if (name.size() >= sizeof g_held[0].name) return -1;
    InstallEndingSignalCleanup();
    for (int i = 0; i < kHeldCount; ++i) {
        int expected = kFree;
        if (!g_held[i].state.compare_exchange_strong(expected, kFilling)) continue;
        g_held[i].folder = folder;
        std::memcpy(g_held[i].name, name.data(), name.size());
        g_held[i].name[name.size()] = '\0';
        g_held[i].state.store(kReady);
        return i;
    }
    return -1;
}

void ReleaseCopy(int hold) {
    if (hold >= 0) g_held[hold].state.store(kFree);
}

void RemoveHeldCopies() {
    for (HeldCopy& held : g_held)
        if (held.state.load() == kReady) ::unlinkat(held.folder, held.name, 0);
}

void SweepEndedCopies(int folder) {
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        if (copy >= 0) ::close(copy);
        return;
    }
    const core::LeftoverForm forms[] = {{kCopyPrefix}, {kOldCopyPrefix}};
    while (const dirent* entry = ::readdir(dir)) {
        const auto look = [&] { return core::LookAtFile(folder, entry->d_name); };
        for (const core::LeftoverForm& form : forms)
            if (core::LeftByEndedWriter(form, entry->d_name, look)) ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace qx::sim
