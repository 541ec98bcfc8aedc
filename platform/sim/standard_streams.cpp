// How the run's standard streams stood when it started.
#include "platform/sim/standard_streams.h"

#include <fcntl.h>

#include <mutex>
#include <optional>

namespace qx::sim {

namespace {

enum class Stream { kWritable, kClosed, kNotForWriting };

// A descriptor F_GETFL rejects counts as closed. Only the read-only access mode counts as not for
// writing.
Stream Look(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return Stream::kClosed;
    return (flags & O_ACCMODE) == O_RDONLY ? Stream::kNotForWriting : Stream::kWritable;
}

// Only entries 1 and 2 are ever filled, so descriptor 0 is always looked at as it stands now.
std::optional<Stream> g_noted[3];
std::once_flag g_once;

}  // namespace

void NoteStandardStreams() {
    std::call_once(g_once, [] {
        for (int fd : {1, 2}) g_noted[fd] = Look(fd);
    });
}

std::string UnwritableStandardStream(int fd) {
    // Any fd other than 1 is named standard error.
    const std::string output = fd == 1 ? "standard output" : "standard error";
    const bool noted = fd >= 0 && fd <= 2 && g_noted[fd];
    switch (noted ? *g_noted[fd] : Look(fd)) {
        case Stream::kClosed: return output + " is closed, and the run writes there";
        case Stream::kNotForWriting: return output + " is not open for writing, and the run writes there";
        case Stream::kWritable: break;
    }
    return {};
}

}  // namespace qx::sim
