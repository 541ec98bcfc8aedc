#include "platform/sim/ending_cleanup.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace qx::sim {

namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};

// A place of a table the signal handler reads: taken, filled, then ready.
enum : int { kFree, kFilling, kReady };

// Takes a free place of `table` and fills it with `fill`; its index, or -1
// where every place is taken.
template <typename Place, size_t N, typename Fill>
int TakePlace(Place (&table)[N], const Fill& fill) {
    InstallEndingSignalCleanup();
    for (size_t i = 0; i < N; ++i) {
        int expected = kFree;
        if (!table[i].state.compare_exchange_strong(expected, kFilling)) continue;
        fill(table[i]);
        table[i].state.store(kReady);
        return static_cast<int>(i);
    }
    return -1;
}

struct HeldCopy {
    std::atomic<int> state{kFree};
    int folder = -1;
    char name[NAME_MAX + 1] = {};  // any name a folder can hold
};
HeldCopy g_copies[64];

struct HeldTree {
    std::atomic<int> state{kFree};
    char path[4096] = {};
};
HeldTree g_trees[64];

// Writes into users' files going on, and the ending signal that came
// meanwhile (0: none).
std::atomic<int> g_writesHeld{0};
std::atomic<int> g_recorded{0};

void RemoveTreeInSignal(const char* path) {
    int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    EmptyFolder(dir, 64);
    ::close(dir);
    ::rmdir(path);
}

void RemoveHeld() {
    for (HeldCopy& held : g_copies)
        if (held.state.load() == kReady) ::unlinkat(held.folder, held.name, 0);
    for (HeldTree& held : g_trees)
        if (held.state.load() == kReady) RemoveTreeInSignal(held.path);
}

void OnEndingSignal(int sig) {
    const int saved = errno;
    int none = 0;
    g_recorded.compare_exchange_strong(none, sig);
    // Recorded first, then looked at: the write ending meanwhile finds it.
    if (g_writesHeld.load() > 0) {
        errno = saved;
        return;
    }
    RemoveHeld();
    // End the process as the signal would: blocked while the handler runs,
    // it comes once the handler returns, with the default action.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
    errno = saved;
}

}  // namespace

void InstallEndingSignalCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kEnding) {
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;  // the program's own
            struct sigaction action {};
            action.sa_handler = OnEndingSignal;
            // One ending signal at a time in a thread: the cleanup runs once.
            sigemptyset(&action.sa_mask);
            for (int other : kEnding) sigaddset(&action.sa_mask, other);
            ::sigaction(sig, &action, nullptr);
        }
    });
}

void ExitNow(int status) {
    RemoveHeld();
    std::_Exit(status);
}

int HoldCopy(int folder, std::string_view name) {
    if (name.size() >= sizeof g_copies[0].name) return -1;
    return TakePlace(g_copies, [&](HeldCopy& held) {
        held.folder = folder;
        std::memcpy(held.name, name.data(), name.size());
        held.name[name.size()] = '\0';
    });
}

void ReleaseCopy(int hold) {
    if (hold >= 0) g_copies[hold].state.store(kFree);
}

int HoldTree(const std::filesystem::path& root) {
    const std::string& text = root.native();
    if (text.size() >= sizeof g_trees[0].path) return -1;
    return TakePlace(g_trees, [&](HeldTree& held) { std::memcpy(held.path, text.c_str(), text.size() + 1); });
}

void ReleaseTree(int hold) {
    if (hold >= 0) g_trees[hold].state.store(kFree);
}

bool HoldsTree(const struct stat& st) {
    for (const HeldTree& held : g_trees) {
        struct stat there {};
        if (held.state.load() == kReady && ::stat(held.path, &there) == 0 && there.st_dev == st.st_dev &&
            there.st_ino == st.st_ino)
            return true;
    }
    return false;
}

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

EndingSignalsHeld::EndingSignalsHeld() {
    InstallEndingSignalCleanup();
    g_writesHeld.fetch_add(1);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    // Let go first, then looked for: a signal recorded before is raised here,
    // one coming after acts at once.
    if (g_writesHeld.fetch_sub(1) == 1)
        if (const int sig = g_recorded.exchange(0)) ::raise(sig);
}

}  // namespace qx::sim
