/*
 * Reads an outside file whole into a string, accepting only a regular file within limits.maxBytes
 * and turning every failure into one InputError that names the file. The file is opened without
 * blocking so a FIFO is refused rather than waited on, then checked with fstat on the open
 * descriptor and read in 64 KiB chunks, with the size bound checked again as data arrives. Fd
 * closes the descriptor on every exit, throws included.
 */
#include "platform/core/inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace qx::core {

namespace {

// A byte count for a person: "64 MiB", "1000 bytes".
std::string Bytes(uint64_t n) {
    // Only exact multiples of 2^20 print as MiB; 1048577 prints as "1048577 bytes".
    if (n >= (1u << 20) && n % (1u << 20) == 0) return std::to_string(n >> 20) + " MiB";
    return std::to_string(n) + " bytes";
}

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

InputError::InputError(const std::string& name, const std::string& reason, int error)
    : std::runtime_error(name + ": " + reason), reason_(reason), error_(error) {}

InputError::InputError(const std::string& name, size_t line, size_t column, const std::string& reason)
    : std::runtime_error(name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason),
      reason_(reason), line_(line), column_(column) {}

std::string ReadInputFile(const std::filesystem::path& file, const InputLimits& limits) {
    const std::string name = file.string();
    // O_NOCTTY keeps a terminal from becoming the controlling terminal during the brief open
    // before it is refused as not regular.
    Fd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (limits.noFollow ? O_NOFOLLOW : 0))};
    if (fd.fd < 0) {
        const int err = errno;
        if (err == ELOOP && limits.noFollow) throw InputError(name, "a link, which is not followed", err);
        if (err == ENOENT) throw InputError(name, "no such file", err);
        throw InputError(name, std::string("cannot open: ") + std::strerror(err), err);
    }
    struct stat st {};
    // Checking the descriptor, not the path, ties the type and size to the file actually read.
    if (::fstat(fd.fd, &st) != 0) throw InputError(name, std::string("cannot read: ") + std::strerror(errno), errno);
    if (!S_ISREG(st.st_mode)) throw InputError(name, "not a regular file (" + KindOf(st.st_mode) + ")", EINVAL);
    const std::string tooLarge = "larger than " + Bytes(limits.maxBytes);
    if (static_cast<uint64_t>(st.st_size) > limits.maxBytes) throw InputError(name, tooLarge, EFBIG);
    std::string text;
    try {
        // Reserving the fstat size, already known to be within maxBytes, avoids regrowth for a
        // file that does not change.
        text.reserve(static_cast<size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
            // A read interrupted by a signal is retried rather than reported.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw InputError(name, std::string("cannot read: ") + std::strerror(errno), errno);
            if (n == 0) break;
            // A file growing while it is read is held to the same bound.
            if (text.size() + static_cast<size_t>(n) > limits.maxBytes) throw InputError(name, tooLarge, EFBIG);
            text.append(buffer, static_cast<size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        // A bad_alloc from reserve or append becomes an InputError, so callers handle one
        // exception type.
        throw InputError(name, "too large for the memory left", ENOMEM);
    }
    return text;
}

}  // namespace qx::core
