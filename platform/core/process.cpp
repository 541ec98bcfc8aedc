#include "platform/core/process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/handles.h"
#include "platform/core/wait.h"

namespace {

// A process of the host held by a process descriptor: the descriptor keeps
// naming that process after it has ended, whatever takes its id, and reads
// as ready once it has ended.
struct HostProcess : qx::core::Waitable {
    explicit HostProcess(int descriptor) : fd(descriptor) {}
    ~HostProcess() override { ::close(fd); }
    bool Ended() const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    DWORD Wait(DWORD ms) override {
        const ULONGLONG start = GetTickCount64();
        for (;;) {
            if (Ended()) return WAIT_OBJECT_0;
            if (ms != INFINITE && GetTickCount64() - start >= ms) return WAIT_TIMEOUT;
            Sleep(1);
        }
    }
    int fd;
};

}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void ExitProcess(UINT uExitCode) {
    std::fflush(nullptr);
    std::exit(static_cast<int>(uExitCode));
}

HANDLE OpenProcess(ACCESS_MASK, BOOL, DWORD dwProcessId) {
    if (dwProcessId == 0 || dwProcessId > static_cast<DWORD>(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The descriptor is opened close-on-exec.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(dwProcessId), 0u));
    if (fd < 0) {
        const bool none = errno == ESRCH || errno == EINVAL || errno == ENOENT;
        SetLastError(none ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return qx::core::AddHandle(std::make_shared<HostProcess>(fd));
}
