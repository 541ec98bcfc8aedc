#include "platform/sim/temporary_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>

#include "platform/core/temp_writer.h"
#include "platform/sim/rootfiles.h"

namespace qx::sim {

namespace {

// Names tried before a folder full of taken ones is given up.
constexpr int kNameTries = 100;

// Tries copy names in `folder`, each held, until `make` (0 or errno) makes
// the copy under one; a taken name (EEXIST) leads to the next. 0 or errno.
int NameCopy(int folder, std::string& name, int& hold, const std::function<int(const std::string&)>& make) {
    int err = EEXIST;
    for (int attempt = 0; attempt < kNameTries && err == EEXIST; ++attempt) {
        name = TemporaryCopyName();
        hold = HoldCopy(folder, name);
        err = make(name);
        if (!err) return 0;
        ReleaseCopy(hold);
        hold = -1;
    }
    name.clear();
    return err;
}

// Takes the copy's lock, waiting out a sweep that holds it a moment.
int Lock(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the copy `name` from `folder` where no writer holds it: its lock
// taken at once and held while the file locked, still the one at the name,
// is removed.
void RemoveUnheld(int folder, const char* name) {
    const int fd = OpenRegularAt(folder, name, O_RDONLY);
    if (fd < 0) return;
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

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
    int fd = -1;
    const int err = NameCopy(folder, name, hold, [&](const std::string& copy) {
        fd = ::openat(folder, copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) return errno;
        // Locked only once it has its name: a sweep may have taken it
        // between, as a copy whose writer (in another process-id space) it
        // cannot see; then the name counts as taken and another is tried.
        struct stat made {}, named {};
        int e = Lock(fd);
        const bool gone = !e && (::fstat(fd, &made) != 0 ||
                                 ::fstatat(folder, copy.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
                                 !SameFile(made, named));
        if (gone) e = EEXIST;
        if (e) {
            if (!gone) ::unlinkat(folder, copy.c_str(), 0);
            ::close(std::exchange(fd, -1));
        }
        return e;
    });
    if (err) errno = err;
    return fd;
}

int LinkCopy(int fd, int folder, std::string& name, int& hold) {
    if (int err = Lock(fd)) return err;
    return NameCopy(folder, name, hold, [&](const std::string& copy) { return LinkNameless(fd, folder, copy); });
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
            if (core::LeftByEndedWriter(form, entry->d_name, look)) RemoveUnheld(folder, entry->d_name);
    }
    ::closedir(dir);
}

}  // namespace qx::sim
