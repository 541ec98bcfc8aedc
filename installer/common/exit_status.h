// The installers' own exit status. A run that shows a failure message in
// place of its completion (something it stands for is not stored or not
// removed) ends the program with kExitRunFailed, whatever the user does
// after it, unless a later completion follows (the user tried again); 1 to
// 3 are the program host's (usage or set-up fault, unreadable UI script,
// something unexpected).
#pragma once

#include <algorithm>
#include <span>

namespace qx::installer {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRunFailed = 4;

// The exit statuses as the installers' help lists them.
inline constexpr const char* kExitStatusHelp =
    "  0 done, 1 a usage or set-up fault, 2 an unreadable UI script, 3 something unexpected,\n"
    "  4 the run ended with a failure message (something it installs or removes is left)\n"
    "  (a fault is also one line on standard error)\n";

// The exit status once the message `id` has been shown, given the ids of
// the program's failure messages (those shown in place of a completion):
// a failure marks the run failed; every other message (a question, or a
// prompt that sends the user back with nothing changed) leaves the status
// as it was. A completion sets kExitDone again.
constexpr int StatusAfterMessage(std::span<const unsigned> failures, unsigned id, int status) {
    return std::ranges::find(failures, id) != failures.end() ? kExitRunFailed : status;
}

}  // namespace qx::installer
