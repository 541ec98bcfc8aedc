// The installers' own exit status. A try is one press of 次へ in the driver
// installer's main dialog, or the application installer's install or
// uninstall. A failure message (something the try stands for is not stored
// or not removed) sets the status to kExitRunFailed; the try's completion
// sets kExitDone again only when that same try showed no failure message;
// nothing else changes it (qx::host::OperationStatus, with the install and
// the uninstall as its operations). So the program ends with the worst its
// last completed try showed, or with kExitRunFailed after a failed try that
// no clean try followed, and then says so in one line on standard error. A
// run that found another run holding the program's mutex ends with
// kExitNothingDone. 1 to 3 are the program host's (usage or set-up fault,
// unreadable UI script, something unexpected).
#pragma once

#include <algorithm>
#include <optional>
#include <span>

#include "platform/core/wintypes.h"
#include "platform/host/operation_status.h"

namespace qx::installer {

inline constexpr int kExitDone = 0;
inline constexpr int kExitSetupFault = 1;
inline constexpr int kExitRunFailed = qx::host::kExitOperationFailed;
inline constexpr int kExitNothingDone = 5;

// The exit statuses as the installers' help lists them.
inline constexpr const char* kExitStatusHelp =
    "  0 done, 1 a usage or set-up fault, 2 an unreadable UI script, 3 something unexpected,\n"
    "  4 a try showed a failure message and no later try completed without one (something it\n"
    "    installs or removes is left),\n"
    "  5 another run of the program held its mutex: nothing was done (try again)\n"
    "  (a fault, and status 4 or 5, is also one line on standard error; at 4 it names the try\n"
    "    that failed, the machine and the transcript)\n";

// What a try does.
enum class Try : unsigned char { Install, Uninstall };

// The program's status over its tries.
class RunStatus {
public:
    RunStatus() : tries_({"the install", "the uninstall"}) {}
    // Where a try of `what` starts: it has shown no failure message yet.
    void BeginTry(Try what) {
        current_ = static_cast<size_t>(what);
        tries_.Begin(current_);
    }
    // The message `id` has been shown; `failures` are the ids of the
    // program's failure messages. A question, or a prompt that sends the
    // user back with nothing changed, leaves the status as it is.
    void MessageShown(std::span<const unsigned> failures, unsigned id) {
        if (std::ranges::find(failures, id) != failures.end()) tries_.FailureShown(current_);
    }
    // The try's completion: done, unless the try showed a failure message.
    void Completed() { tries_.Completed(current_); }
    // Whether the current try has shown a failure message.
    bool TryFailed() const { return tries_.AttemptFailed(current_); }
    int Status() const { return ended_ ? *ended_ : tries_.Status(); }
    // The exit status once the framework ended with `framework`: that, when
    // not 0, else Status(); at kExitRunFailed one line on standard error
    // names the try that failed, the machine and the transcript.
    int Exit(int framework) const { return framework == 0 && ended_ ? *ended_ : tries_.Exit(framework); }

    // Another run holds the program's mutex, so this one does nothing: one
    // line on standard error, "PROGRAM: another PROGRAM DOING on the machine
    // at DIR; nothing was done (try again)", and kExitNothingDone.
    void NothingDone(const char* program, const char* doing);
    // The program's mutex could not be made or taken (the machine's `error`),
    // so this run does nothing: one line on standard error, "PROGRAM: cannot
    // take its mutex on the machine at DIR (error N); nothing was done", and
    // kExitSetupFault.
    void MutexFailed(const char* program, DWORD error);

private:
    qx::host::OperationStatus tries_;
    size_t current_ = 0;
    // Set where the run did nothing: its status whatever its tries showed.
    std::optional<int> ended_;
};

}  // namespace qx::installer
