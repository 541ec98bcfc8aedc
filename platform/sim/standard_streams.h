// How the run's standard streams stood when it started: a closed one is
// later held by a descriptor that reads nothing (so no file the run opens
// takes its number), and from then on only this record tells it was closed.
#pragma once

namespace qx::sim {

enum class StandardStream { kWritable, kClosed, kNotForWriting };

// Looks at descriptors 1 and 2 and keeps what it saw; only the first call
// looks. Called before a closed stream is held.
void NoteStandardStreams();

// Descriptor `fd` (1 or 2) as NoteStandardStreams saw it, or as it is now
// where nothing was noted.
StandardStream StandardStreamAtStart(int fd);

}  // namespace qx::sim
