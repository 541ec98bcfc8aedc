#include "tools/qxprint/cli/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <utility>

#include "platform/core/temp_writer.h"
#include "platform/core/process.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/run_files.h"

namespace qxprint {
namespace {

// A spool's name beside the target: this prefix, then "PID.N", the writer's
// process id and a number.
constexpr std::string_view kSpoolPrefix = ".qxprint.partial.";
// What earlier versions named it: "OUT" this infix "PID".
constexpr std::string_view kOldInfix = ".partial.";
// Names tried before a folder full of taken ones is given up.
constexpr unsigned kNameTries = 1000;

std::string SpoolName(uint64_t number) {
    return std::string(kSpoolPrefix) + qx::core::TemporaryNumbers(number);
}

// Whether the target's folder may hold nameless files. Test hook:
// QX_NO_NAMELESS_FILES=1 takes the way of a file system that has none.
bool NamelessFiles() {
    const char* setting = std::getenv("QX_NO_NAMELESS_FILES");
    return setting == nullptr || *setting == '\0';
}

}  // namespace

Output::Output(const qx::sim::RunOutput& target) : target_(&target) {
    replace_ = target.place == qx::sim::RunOutput::Place::kFile || target.place == qx::sim::RunOutput::Place::kNewFile;
}

Output::Output(std::ostream& out) : out_(&out) {}

Output::~Output() { Discard(); }

bool Output::Write(const BYTE* bytes, size_t count) {
    if (spool_ < 0 && !error_) Open();
    if (!error_ && count)
        if (int e = qx::sim::WriteAll(spool_, bytes, count)) Fail(e, !replace_);
    return !error_;
}

bool Output::Commit() {
    if (!Write(nullptr, 0)) return false;
    if (replace_) return ReplaceTarget();
    if (out_) {
        if (!CopyTo([&](const char* bytes, size_t count) {
                return out_->write(bytes, std::streamsize(count)) ? 0 : EIO;
            }))
            return false;
        return out_->flush() || Fail(EIO);
    }
    return CopyToTarget();
}

std::string Output::Failure() const {
    if (out_ && !spoolFailed_) return "the stream to standard output";
    if (spoolFailed_) return "the stream to a temporary file in " + spoolFolder_ + ": " + std::strerror(error_);
    return target_->path.string() + ": " + std::strerror(error_);
}

void Output::Open() {
    if (replace_) return OpenBeside();
    std::error_code ec;
    spoolFolder_ = std::filesystem::temp_directory_path(ec).string();
    if (ec) spoolFolder_ = "/tmp";
    spool_ = ::open(spoolFolder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spool_ < 0) {
        // A file system without nameless files: a named one, unlinked at once.
        std::string name = spoolFolder_ + "/qxprint-XXXXXX";
        spool_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (spool_ >= 0) ::unlink(name.c_str());
    }
    if (spool_ < 0) Fail(errno, true);
}

void Output::OpenBeside() {
    folder_ = ::fcntl(target_->folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) {
        Fail(errno);
        return;
    }
    RemoveEndedWriters();
    if (NamelessFiles()) {
        spool_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (spool_ >= 0) return;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            Fail(errno);
            return;
        }
    }
    spool_ = CreateNamed();
    if (spool_ < 0) Fail(errno);
}

// Removes the spools that runs to this folder left when they ended before
// their end (a kill), and this target's "OUT.partial.PID" files of earlier
// versions: regular files of this user whose writer has ended. A spool still
// being written stays, and so does every other name (another user's file,
// one whose number no process of this machine could have had).
void Output::RemoveEndedWriters() const {
    const int copy = ::fcntl(folder_, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        if (copy >= 0) ::close(copy);
        return;
    }
    const std::string old = target_->name + std::string(kOldInfix);
    const qx::core::LeftoverForm forms[] = {{kSpoolPrefix}, {old, qx::core::LeftoverForm::kProcess}};
    while (const dirent* entry = ::readdir(dir)) {
        const auto look = [&] { return qx::core::LookAtFile(folder_, entry->d_name); };
        for (const auto& form : forms)
            if (qx::core::LeftByEndedWriter(form, entry->d_name, look)) ::unlinkat(folder_, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A new file under a spool's name, the numbers counted from 0 past the names
// that are taken; never opened through a link.
int Output::CreateNamed() {
    for (unsigned number = 0; number < kNameTries; ++number) {
        std::string name = SpoolName(number);
        const int fd = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            named_ = std::move(name);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Gives the whole nameless spool a name in the target's folder: a fresh
// random one, another while it is taken. Without /proc the file is linked by
// its descriptor, where the host permits that.
bool Output::LinkIn() {
    std::random_device random;
    const std::string self = "/proc/self/fd/" + std::to_string(spool_);
    for (unsigned attempt = 0; attempt < kNameTries; ++attempt) {
        std::string name = SpoolName(random());
        int linked = ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) linked = ::linkat(spool_, "", folder_, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            named_ = std::move(name);
            return true;
        }
        if (errno != EEXIST) return Fail(errno);
    }
    return Fail(EEXIST);
}

// The whole spool, with the mode a new file gets, takes the target's place
// in one rename, on the disk before its name is.
bool Output::ReplaceTarget() {
    if (::fchmod(spool_, qx::sim::NewFileMode()) != 0 || ::fsync(spool_) != 0) return Fail(errno);
    if (named_.empty() && !LinkIn()) return false;
    if (::close(std::exchange(spool_, -1)) != 0) return Fail(errno);
    if (::renameat(folder_, named_.c_str(), folder_, target_->name.c_str()) != 0) return Fail(errno);
    named_.clear();
    if (::fsync(folder_) != 0 && errno != EINVAL) return Fail(errno);  // EINVAL: a folder that cannot sync
    return true;
}

// A target that is no regular file is written into as it stands.
bool Output::CopyToTarget() {
    const int fd = target_->OpenStream();
    if (fd < 0) return Fail(errno);
    const bool copied = CopyTo([&](const char* bytes, size_t count) { return qx::sim::WriteAll(fd, bytes, count); });
    if (::close(fd) != 0) Fail(errno);
    return copied && !error_;
}

// Copies the spooled stream in pieces to `write`, which answers 0 or errno.
template <class Writer>
bool Output::CopyTo(const Writer& write) {
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(spool_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(errno, true);
        if (n == 0) return true;
        if (int e = write(buffer, size_t(n))) return Fail(e);
        at += n;
    }
}

// Keeps the first failure; always false.
bool Output::Fail(int error, bool spool) {
    if (!error_) {
        error_ = error;
        spoolFailed_ = spool;
    }
    return false;
}

// What was spooled goes; the destination stays as it is.
void Output::Discard() {
    if (spool_ >= 0) ::close(std::exchange(spool_, -1));
    if (!named_.empty()) ::unlinkat(folder_, named_.c_str(), 0);
    named_.clear();
    if (folder_ >= 0) ::close(std::exchange(folder_, -1));
}

}  // namespace qxprint
