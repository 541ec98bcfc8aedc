// Temporary files that carry their writer's process id in their name, so a
// run that finds one can tell a file still being written from one that a run
// killed before its end left behind, and remove only the latter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/wintypes.h"

namespace qx::core {

// The part of a temporary file's name after its fixed part that names its
// writer: "PID.N", this process's id and `number`, both in decimal digits
// without a leading zero.
std::string TemporaryNumbers(uint64_t number);

// The writer's process id that a temporary file's name gives after its fixed
// part: "PID.N" as TemporaryNumbers writes it (N any number that fits 64
// bits), or "PID" alone when not `numbered` (the names of earlier versions).
// PID is one a process of this machine could have had (from 1 to below the
// host's pid_max); anything else is no such name.
bool TemporaryWriter(std::string_view numbers, bool numbered, DWORD* writer);

// "NAME.tmp.PID.N": the temporary file a save of the file NAME writes
// beside it (or in the machine's folder for its temporaries).
std::string TemporaryFileName(std::string_view name, uint64_t number);

// The writer of a file named as TemporaryFileName names one, for any NAME
// that is not empty; false for every other name.
bool TemporaryFileWriter(std::string_view name, DWORD* writer);

// Whether the process `writer` has ended: no process has its id any more, or
// the one that has it has ended. This process has not; neither has one the
// host will not let us look at.
bool WriterEnded(DWORD writer);

}  // namespace qx::core
