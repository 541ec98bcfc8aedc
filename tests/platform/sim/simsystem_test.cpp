// Setting up a machine: errors name the path; temporary machines go when the
// process is ended by a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/sim/simsystem.h"

namespace fs = std::filesystem;
using qx::sim::SetupError;

namespace {

// Sets TMPDIR for the span of a test.
class TempDirVariable {
public:
    explicit TempDirVariable(const std::string& value) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~TempDirVariable() {
        if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

TEST(SimSetup, FoldersThatCannotHoldAMachineAreNamed) {
    qx::sim::TempSimSystem scratch;
    const fs::path base = scratch->Root();
    std::ofstream(base / "file") << "x";
    fs::create_directory(base / "readonly");
    fs::permissions(base / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    const bool privileged = ::geteuid() == 0;  // the superuser writes anywhere

    struct Case {
        const char* what;
        fs::path root;      // for --root
        fs::path tempDir;   // for TMPDIR
        bool needsUnprivileged;
    } const cases[] = {
        {"root is a file", base / "file", {}, false},
        {"root below a file", base / "file" / "sub", {}, false},
        {"root not writable", base / "readonly", {}, true},
        {"TMPDIR missing", {}, base / "missing", false},
        {"TMPDIR a file", {}, base / "file", false},
        {"TMPDIR read-only", {}, base / "readonly", true},
    };
    // The error, or "" when the machine was made.
    auto setUpError = [](const Case& c) -> std::string {
        try {
            if (!c.root.empty()) {
                qx::sim::SimSystem sys(c.root);
            } else {
                TempDirVariable tmp(c.tempDir.string());
                qx::sim::TempSimSystem sys;
            }
            return "";
        } catch (const SetupError& e) {
            return e.what();
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path named = c.root.empty() ? c.tempDir : c.root;
        if (!(c.needsUnprivileged && privileged)) {
            const std::string error = setUpError(c);
            EXPECT_NE(error.find(named.string()), std::string::npos) << "error: " << error;
            continue;
        }
        // The superuser writes anywhere: the case runs in a child that has
        // become an ordinary user, and answers by its exit status.
        fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t kNobody = 65534;
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
            ::_exit(setUpError(c).find(named.string()) != std::string::npos ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    scratch->MakeCurrent();
    fs::permissions(base / "readonly", fs::perms::owner_all);
}

// A process ended by SIGINT or SIGTERM takes its temporary machine with it,
// and still ends by that signal.
TEST(SimSetup, TemporaryMachineIsRemovedOnSigintAndSigterm) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            struct sigaction current {};
            if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) ::_exit(5);
            qx::sim::TempSimSystem sys;
            std::ofstream(sys->Root() / "registry.json") << "{}";
            fs::create_directories(sys->Root() / "C" / "Windows" / "Temp" / "deep");
            std::string root = sys->Root().string();
            if (::write(fds[1], root.data(), root.size()) != ssize_t(root.size())) ::_exit(3);
            ::close(fds[1]);
            ::raise(sig);
            ::_exit(4);
        }
        ::close(fds[1]);
        std::string root;
        char buffer[256];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) root.append(buffer, size_t(n));
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 5) continue;  // the signal is ignored here: nothing to end
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        ASSERT_FALSE(root.empty());
        EXPECT_FALSE(fs::exists(root)) << root;
    }
}

}  // namespace
