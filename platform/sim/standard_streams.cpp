// How the run's standard streams stood when it started.
#include "platform/sim/standard_streams.h"

#include <fcntl.h>

#include <mutex>
#include <optional>

namespace qx::sim {

namespace {

StandardStream Look(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return StandardStream::kClosed;
    return (flags & O_ACCMODE) == O_RDONLY ? StandardStream::kNotForWriting : StandardStream::kWritable;
}

std::optional<StandardStream> g_noted[3];
std::once_flag g_once;

}  // namespace

void NoteStandardStreams() {
    std::call_once(g_once, [] {
        for (int fd : {1, 2}) g_noted[fd] = Look(fd);
    });
}

StandardStream StandardStreamAtStart(int fd) {
    if (fd >= 0 && fd <= 2 && g_noted[fd]) return *g_noted[fd];
    return Look(fd);
}

}  // namespace qx::sim
