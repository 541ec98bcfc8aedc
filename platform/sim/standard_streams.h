// How the run's standard streams stood when it started: a closed one is
// later held by a descriptor that reads nothing (so no file the run opens
// takes its number), and from then on only this record tells it was closed.
#pragma once

#include <string>

namespace qx::sim {

// Looks at descriptors 1 and 2 and keeps what it saw; only the first call
// looks. Called before a closed stream is held.
void NoteStandardStreams();

// The line that refuses a run writing on descriptor `fd` (1 or 2) where it
// was closed or not open for writing at the start (as NoteStandardStreams
// saw it, else as it is now): what the run writes there would be lost.
// Empty where it may be written.
std::string UnwritableStandardStream(int fd);

}  // namespace qx::sim
