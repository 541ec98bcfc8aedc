// The installers' own exit status. A run that shows a failure message in
// place of its completion (something it stands for is not stored or not
// removed) ends the program with kExitRunFailed; 1 to 3 are the program
// host's (usage or set-up fault, unreadable UI script, something unexpected).
#pragma once

namespace qx::installer {

inline constexpr int kExitDone = 0;
inline constexpr int kExitRunFailed = 4;

}  // namespace qx::installer
