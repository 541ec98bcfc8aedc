// A child process for tests of what looks at the host's processes: it runs
// until killed, or ends at once. Whatever a test does, the child is killed
// and reaped when the object goes, so no test leaves one running.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace qxtest {

class HostChild {
public:
    explicit HostChild(bool endAtOnce = false) : pid_(::fork()) {
        if (pid_ != 0) return;
        if (endAtOnce) ::_exit(0);
        for (;;) ::pause();
    }
    ~HostChild() {
        Kill();
        Reap();
    }
    HostChild(const HostChild&) = delete;
    HostChild& operator=(const HostChild&) = delete;

    pid_t Pid() const { return pid_; }
    std::string Id() const { return std::to_string(pid_); }
    // Kills the child and waits until it has ended; its id stays taken
    // until Reap.
    void Kill() {
        if (pid_ <= 0 || reaped_) return;
        ::kill(pid_, SIGKILL);
        siginfo_t info;
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }
    // Waits for the child's end and frees its id.
    void Reap() {
        if (pid_ <= 0 || reaped_) return;
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }

private:
    pid_t pid_;
    bool reaped_ = false;
};

}  // namespace qxtest
