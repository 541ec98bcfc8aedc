// Temporary files that carry their writer's process id in their name, so a
// run that finds one can tell a file still being written from one that a run
// killed before its end left behind, and remove only the latter.
#pragma once

#include <string_view>

#include "platform/core/wintypes.h"

namespace qx::core {

// The writer's process id that a temporary file's name gives after its fixed
// part: "PID", or "PID.N" when `numbered`. Each number is written as "%u"
// writes it (digits without a leading zero, at most 0xFFFFFFFF); anything
// else is no such name.
bool TemporaryWriter(std::string_view numbers, bool numbered, DWORD* writer);

// Whether the process `writer` has ended: no process has its id any more, or
// the one that has it has ended. This process has not; neither has one the
// host will not let us look at.
bool WriterEnded(DWORD writer);

}  // namespace qx::core
