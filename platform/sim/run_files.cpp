#include "platform/sim/run_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/sim/output_writer.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/temporary_copy.h"

namespace qx::sim {

namespace {

// A file as the system knows it, whatever its names.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

std::optional<Identity> IdentityOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOf(st);
}

std::optional<struct stat> StatOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return st;
}

// Closes a descriptor when it goes, unless released.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The path the system holds for the open file `fd`, absolute; none for what
// has no name in a folder (a pipe, a removed file).
std::optional<std::filesystem::path> PathOf(int fd) {
    std::error_code ec;
    const std::string path = std::filesystem::read_symlink(ProcPath(fd), ec).string();
    constexpr std::string_view kRemoved = " (deleted)";
    if (ec || path.empty() || path[0] != '/') return std::nullopt;
    if (path.size() > kRemoved.size() && path.compare(path.size() - kRemoved.size(), kRemoved.size(), kRemoved) == 0)
        return std::nullopt;
    return path;
}

// `path` with every link of the part that exists followed, absolute.
std::filesystem::path Resolved(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) resolved = std::filesystem::absolute(path, ec).lexically_normal();
    if (!resolved.has_filename()) resolved = resolved.parent_path();  // "M/" is the folder M
    return resolved;
}

// The name `path` gives, absolute, with every link of its folders followed
// and its last part as it stands (a link there is not followed).
std::filesystem::path Named(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!absolute.has_filename()) absolute = absolute.parent_path();
    const std::filesystem::path last = absolute.filename();
    if (last == "." || last == "..") return Resolved(absolute);
    return Resolved(absolute.parent_path()) / last;
}

std::optional<struct stat> LinkAt(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    return st;
}

// Whether `link` is a descriptor's link, /proc/PID/fd/N (or a thread's,
// /proc/PID/task/TID/fd/N), which leads to an open file rather than to a
// name; /proc/self and /proc/thread-self are links to those folders.
bool IsDescriptorLink(const std::filesystem::path& link) {
    const auto number = [](const std::filesystem::path& part) {
        const std::string text = part.string();
        return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    };
    const std::vector<std::filesystem::path> parts(link.begin(), link.end());
    const size_t n = parts.size();
    if (n < 5 || parts[0] != "/" || parts[1] != "proc" || !number(parts[2]) || parts[n - 2] != "fd" ||
        !number(parts[n - 1]))
        return false;
    return n == 5 || (n == 7 && parts[3] == "task" && number(parts[4]));
}

// The links opening `path` follows, in its folders and at its name, one
// after another, and where the walk ends (whether or not a file is there
// yet). Used only to refuse, and to tell a descriptor's open file: what an
// output is is decided on the file opened.
struct LinkChain {
    std::vector<std::filesystem::path> links;
    std::filesystem::path end;
    // The walk's last part is a descriptor's link (`end`, the last of
    // `links`), directly or through other links: the name is that open
    // file, whatever its link's text says (a path, "pipe:[N]", a removed
    // file's). A descriptor's link met earlier leads to a folder, walked on.
    bool atDescriptor = false;
};

LinkChain LinksAt(const std::filesystem::path& path) {
    constexpr size_t kMostLinks = 40;  // as many as the system follows
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    std::vector<std::filesystem::path> rest(absolute.begin(), absolute.end());
    LinkChain chain{{}, absolute.root_path()};
    for (size_t next = 0; next < rest.size(); ++next) {
        const std::filesystem::path& part = rest[next];
        if (part.empty() || part == "." || part == absolute.root_path() || part == absolute.root_directory()) continue;
        if (part == "..") {
            chain.end = chain.end.parent_path();
            continue;
        }
        const std::filesystem::path at = chain.end / part;
        if (chain.links.size() < kMostLinks && LinkAt(at)) {
            const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
            if (!ec) {
                chain.links.push_back(at);
                if (next + 1 == rest.size() && IsDescriptorLink(at)) {
                    chain.end = at;
                    chain.atDescriptor = true;
                    break;
                }
                // The link's parts take its place in what is left to walk.
                if (target.is_absolute()) chain.end = target.root_path();
                std::vector<std::filesystem::path> parts(target.begin(), target.end());
                rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(next) + 1, parts.begin(), parts.end());
                continue;
            }
        }
        chain.end = at;
    }
    return chain;
}

// Whether the open file `st` is the one standard stream `fd` writes into.
bool IsStandard(int fd, const struct stat& st) {
    const std::optional<struct stat> standard = StatOf(fd);
    return standard && IdentityOf(*standard) == IdentityOf(st);
}

}  // namespace

// ---- An output ---------------------------------------------------------------

RunOutput::~RunOutput() {
    if (standing >= 0) ::close(standing);
    if (fd > 2) ::close(fd);
}

int RunOutput::OpenStream() const {
    if (place == Place::kStandardOutput || place == Place::kStandardError) {
        std::fflush(place == Place::kStandardOutput ? stdout : stderr);
        const int copy = ::fcntl(place == Place::kStandardOutput ? 1 : 2, F_DUPFD_CLOEXEC, 3);
        return copy;
    }
    if (place != Place::kStream) {
        errno = EINVAL;
        return -1;
    }
    // Opened anew from the file decided on, never by its name again. A
    // regular file there is some other open file's: written at its end.
    const std::optional<struct stat> st = StatOf(standing);
    const int append = st && S_ISREG(st->st_mode) ? O_APPEND : 0;
    return ::open(ProcPath(standing).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | append);
}

int RunOutput::Write(std::string_view bytes) const { return OutputWriter::WriteWhole(*this, bytes); }

std::string RunOutput::Failure(int error) const {
    if (error == EWOULDBLOCK) return output + " names " + path.string() + ", which another run is writing";
    return "cannot write " + (what.empty() ? "" : what + " ") + path.string() + ": " + std::strerror(error);
}

// ---- The run's files ---------------------------------------------------------

// The folders the outputs are in, one descriptor each.
using Folders = std::vector<std::pair<Identity, int>>;

struct RunFiles::State {
    ~State() {
        outputs.clear();
        for (const auto& [id, fd] : folders) ::close(fd);
    }
    Folders folders;
    std::vector<std::unique_ptr<RunOutput>> outputs;
    // Outputs decided under another name: steps that share one picture.
    std::vector<std::pair<std::string, RunOutput*>> shared;
    // Every file under the machine's folder, looked at once, when first needed.
    std::optional<std::vector<std::pair<Identity, std::string>>> machineFiles;
};

RunFiles::RunFiles(std::vector<RunInput> inputs, std::optional<std::filesystem::path> machine)
    : inputs(std::move(inputs)), machine(std::move(machine)), state_(std::make_shared<State>()) {}

namespace {

class Checker {
public:
    Checker(const RunFiles& files, std::optional<std::vector<std::pair<Identity, std::string>>>& machineFiles)
        : files_(files), machineFiles_(machineFiles) {
        if (files.machine) folder_ = Resolved(*files.machine);
    }

    // The refusal of an output whose file is `file`, an input.
    std::string OfInput(const std::string& output, const Identity& file) const {
        for (const RunInput& input : files_.inputs)
            if (IdentityOf(input.path) == file)
                return output + " names " + input.what + ", which would be overwritten";
        return {};
    }

    // The refusal of an output whose file is `file`, a file of the machine
    // by another name (a regular file: what the machine stores is).
    std::string OfMachineFile(const std::string& output, const Identity& file) {
        if (std::string name = MachineFile(file); !name.empty())
            return output + " names the machine's file " + name + ", which would be overwritten";
        return {};
    }

    // The refusal of an output whose name, file or link end is one of
    // `places`, when one lies inside the machine's folder.
    std::string OfPlace(const std::string& output, const std::vector<std::filesystem::path>& places) const {
        if (!folder_) return {};
        for (const std::filesystem::path& place : places) {
            const std::filesystem::path relative = place.lexically_relative(*folder_);
            if (!relative.empty() && *relative.begin() != "..")
                return output + " lies inside the machine folder " + folder_->string() +
                       ", whose own files it could overwrite";
        }
        return {};
    }

private:
    // The machine's file (its path inside the folder) that `file` is, or empty.
    std::string MachineFile(const Identity& file) {
        if (!folder_) return {};
        if (!machineFiles_) {
            machineFiles_.emplace();
            std::error_code ec;
            std::filesystem::recursive_directory_iterator it(
                *folder_, std::filesystem::directory_options::skip_permission_denied, ec);
            for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                struct stat st {};
                if (::lstat(it->path().c_str(), &st) == 0)
                    machineFiles_->push_back({IdentityOf(st), it->path().lexically_relative(*folder_).string()});
            }
        }
        for (const auto& [id, name] : *machineFiles_)
            if (id == file) return name;
        return {};
    }

    const RunFiles& files_;
    std::optional<std::filesystem::path> folder_;
    std::optional<std::vector<std::pair<Identity, std::string>>>& machineFiles_;
};

// The refusal of a link of `chain` that lies in a folder anyone may write
// into and only owners may delete from, made by someone other than the
// runner and the folder's owner: someone else may have put it there for the
// run to write through.
std::string ForeignLinkRefusal(const std::string& output, const LinkChain& chain) {
    for (const std::filesystem::path& link : chain.links) {
        const std::optional<struct stat> st = LinkAt(link);
        struct stat folder {};
        if (!st || ::stat(link.parent_path().c_str(), &folder) != 0) continue;
        const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
        if (shared && st->st_uid != ::geteuid() && st->st_uid != folder.st_uid)
            return output + " leads through the link " + link.string() +
                   ", which another user made in a folder anyone may write into; an output is never "
                   "written through it";
    }
    return {};
}

}  // namespace

namespace {

using Decided = std::vector<std::unique_ptr<RunOutput>>;

// The refusal of an output whose file `st` (at `places`) is an input or a
// file of the machine.
std::string OverWhatIsKept(Checker& check, const std::string& output, const struct stat& st,
                           const std::vector<std::filesystem::path>& places, bool inputs = true) {
    if (inputs)
        if (std::string why = check.OfInput(output, IdentityOf(st)); !why.empty()) return why;
    if (std::string why = check.OfPlace(output, places); !why.empty()) return why;
    if (S_ISREG(st.st_mode))
        if (std::string why = check.OfMachineFile(output, IdentityOf(st)); !why.empty()) return why;
    return {};
}

// The output decided before `o` that writes the same file or makes the same
// new one, or null.
RunOutput* SameFile(const RunOutput& o, const Decided& decided) {
    for (const auto& other : decided) {
        if (o.ownsFile && other->ownsFile && other->device == o.device && other->inode == o.inode)
            return other.get();
        if (o.place == RunOutput::Place::kNewFile && other->place == o.place && other->name == o.name &&
            other->folder == o.folder)
            return other.get();
    }
    return nullptr;
}

// The folder `fd` as the outputs hold it: the descriptor held already for
// that folder (`fd` closed), else `fd`, held from now on.
int HeldFolder(Folders& folders, int fd) {
    const std::optional<struct stat> st = StatOf(fd);
    for (const auto& [id, held] : folders)
        if (st && id == IdentityOf(*st)) {
            ::close(fd);
            return held;
        }
    folders.push_back({st ? IdentityOf(*st) : Identity{}, fd});
    return fd;
}

// Decides `o`, whose name opens nothing (`error`): a name to make, in the
// folder found now, or a link that leads nowhere.
std::string DecideAbsent(RunOutput& o, Checker& check, Folders& folders, int error) {
    if (error != ENOENT) return o.Failure(error);
    const std::filesystem::path named = Named(o.path);
    if (LinkAt(named)) {
        if (std::string why = check.OfPlace(o.output, {named, LinksAt(o.path).end}); !why.empty()) return why;
        return o.output + " is a link that leads nowhere; an output is never made through a link";
    }
    if (std::string why = check.OfPlace(o.output, {named}); !why.empty()) return why;
    // "NAME/" names a folder, which an output never is.
    o.name = o.path.filename().string();
    if (o.name.empty() || o.name == "." || o.name == "..") return o.Failure(EISDIR);
    Fd folder{::open(o.path.has_parent_path() ? o.path.parent_path().c_str() : ".",
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) return o.Failure(errno);
    if (const std::optional<std::filesystem::path> path = PathOf(folder.fd))
        if (std::string why = check.OfPlace(o.output, {*path / o.name}); !why.empty()) return why;
    // A name is made only where the runner may make one.
    if (::faccessat(folder.fd, ".", W_OK | X_OK, AT_EACCESS) != 0) return o.Failure(errno);
    o.folder = HeldFolder(folders, folder.Release());
    o.place = RunOutput::Place::kNewFile;
    return {};
}

// Decides `o` on the file its name opened (`standing`, opened for no
// access), by the rules in their order.
std::string DecideStanding(RunOutput& o, Checker& check, Folders& folders, const LinkChain& chain, int standing) {
    const std::optional<struct stat> st = StatOf(standing);
    if (!st) return o.Failure(errno);
    o.device = st->st_dev;
    o.inode = st->st_ino;
    const std::optional<std::filesystem::path> file = PathOf(standing);
    std::vector<std::filesystem::path> places{Named(o.path)};
    if (file) places.push_back(*file);
    if (std::string why = OverWhatIsKept(check, o.output, *st, places); !why.empty()) return why;
    if (IsStandard(1, *st)) o.place = RunOutput::Place::kStandardOutput;
    else if (IsStandard(2, *st)) o.place = RunOutput::Place::kStandardError;
    else if (S_ISDIR(st->st_mode)) return o.Failure(EISDIR);
    else if (S_ISBLK(st->st_mode)) return o.output + " is a block device, which an output is never written into";
    else if (S_ISSOCK(st->st_mode))
        return o.output + " is a socket, which an output is written into only as the run's own standard output or error";
    else if (S_ISFIFO(st->st_mode) || S_ISCHR(st->st_mode) || chain.atDescriptor) o.place = RunOutput::Place::kStream;
    else if (S_ISREG(st->st_mode)) o.place = RunOutput::Place::kFile;
    else return o.Failure(EINVAL);
    o.ownsFile = S_ISREG(st->st_mode);
    if (o.place == RunOutput::Place::kFile) {
        // The file's own permission decides, as it does for cp.
        if (::faccessat(AT_FDCWD, ProcPath(standing).c_str(), W_OK, AT_EACCESS) != 0) return o.Failure(errno);
        // The folder the file is in, from the file opened, and its name
        // there: it is written where it is, whatever link led to it.
        if (!file) return o.Failure(ENOENT);
        o.name = file->filename().string();
        Fd folder{::open(file->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (folder.fd < 0) return o.Failure(errno);
        struct stat there {};
        if (::fstatat(folder.fd, o.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || IdentityOf(there) != IdentityOf(*st))
            return o.Failure(ENOENT);  // moved while it was looked at
        o.folder = HeldFolder(folders, folder.Release());
    }
    return {};
}

// Opens a streamed regular file `o` (`standing`) for writing and takes its
// lock, held from here on: two runs never write one stream. A regular file
// reached as a descriptor's open file is written at its end, wherever its
// names went; one found at its name must still be the one there once locked
// (LockAtName). 0, or errno with the file let go.
int HoldStream(RunOutput& o, int standing) {
    const bool appended = o.place == RunOutput::Place::kStream;
    o.fd = ::open(ProcPath(standing).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (appended ? O_APPEND : 0));
    if (o.fd < 0) return errno;
    int err = 0;
    if (appended) err = ::flock(o.fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    else err = LockAtName(o.fd, o.folder, o.name);
    if (err) ::close(std::exchange(o.fd, -1));
    return err;
}

}  // namespace

std::string RunFiles::Decide(const std::string& output, const std::string& what, const std::filesystem::path& path,
                             OutputWrite write) {
    // Decided again on what stands at the name where a streamed file locked
    // is no longer the one there (another run's rename took the name).
    for (int tries = 1;; ++tries) {
        bool stale = false;
        std::string why = DecideOnce(output, what, path, write, stale);
        if (!stale || tries == kLockTries) return why;
    }
}

std::string RunFiles::DecideOnce(const std::string& output, const std::string& what,
                                 const std::filesystem::path& path, OutputWrite write, bool& stale) {
    auto o = std::make_unique<RunOutput>();
    o->output = output;
    o->what = what;
    o->path = path;
    o->write = write;
    // Another user's link is refused before it is followed, whatever the
    // system's own rule for such links.
    const LinkChain chain = LinksAt(path);
    if (std::string why = ForeignLinkRefusal(output, chain); !why.empty()) return why;
    Checker check(*this, state_->machineFiles);
    Fd standing{::open(path.c_str(), O_PATH | O_CLOEXEC)};
    std::string why = standing.fd < 0 ? DecideAbsent(*o, check, state_->folders, errno)
                                      : DecideStanding(*o, check, state_->folders, chain, standing.fd);
    if (!why.empty()) return why;
    if (RunOutput* other = SameFile(*o, state_->outputs)) {
        // Steps that each write a picture whole are one output: the last
        // one's stands. Any other two would overwrite one another.
        if (write == OutputWrite::kReplacedBySteps && other->write == OutputWrite::kReplacedBySteps) {
            state_->shared.push_back({output, other});
            return {};
        }
        const char* one = o->place == RunOutput::Place::kNewFile ? " name one new file" : " name one file";
        return output + " and " + other->output + one + ", which one would overwrite";
    }
    const std::optional<struct stat> st = standing.fd >= 0 ? StatOf(standing.fd) : std::nullopt;
    if (write == OutputWrite::kStreamed && st && S_ISREG(st->st_mode) &&
        (o->place == RunOutput::Place::kFile || o->place == RunOutput::Place::kStream))
        if (const int err = HoldStream(*o, standing.fd)) {
            stale = err == ESTALE;
            return o->Failure(stale ? EWOULDBLOCK : err);
        }
    // Only a stream is reopened from the file itself; a file is found by
    // its name in its folder.
    if (o->place == RunOutput::Place::kStream) o->standing = standing.Release();
    state_->outputs.push_back(std::move(o));
    return {};
}

std::string RunFiles::DecideStandard(int fd, bool written) {
    const std::optional<struct stat> st = StatOf(fd);
    if (!st) return {};  // closed: writing it fails, and says so
    auto o = std::make_unique<RunOutput>();
    o->output = fd == 1 ? "standard output" : "standard error";
    o->place = fd == 1 ? RunOutput::Place::kStandardOutput : RunOutput::Place::kStandardError;
    o->write = OutputWrite::kStreamed;
    o->device = st->st_dev;
    o->inode = st->st_ino;
    o->ownsFile = written && S_ISREG(st->st_mode);
    Checker check(*this, state_->machineFiles);
    std::vector<std::filesystem::path> places;
    if (const std::optional<std::filesystem::path> path = PathOf(fd)) places.push_back(*path);
    // Only a regular file can be written over: a terminal, pipe or socket
    // that is also an input (a terminal typed into) is written.
    if (S_ISREG(st->st_mode))
        if (std::string why = check.OfInput(o->output, IdentityOf(*st)); !why.empty()) return why;
    if (std::string why = OverWhatIsKept(check, o->output, *st, places, false); !why.empty()) return why;
    if (Find(o->output)) return {};
    if (const RunOutput* other = SameFile(*o, state_->outputs))
        return o->output + " and " + other->output + " name one file, which one would overwrite";
    state_->outputs.push_back(std::move(o));
    return {};
}

std::string RunFiles::DecideStandardOutput(bool written) { return DecideStandard(1, written); }

std::string RunFiles::DecideStandardError() { return DecideStandard(2, false); }

RunOutput* RunFiles::Find(const std::string& output) const {
    for (const auto& o : state_->outputs)
        if (o->output == output) return o.get();
    for (const auto& [name, o] : state_->shared)
        if (name == output) return o;
    return nullptr;
}

const RunOutput* RunFiles::Output(const std::string& output) const { return Find(output); }

namespace {

// Makes the new name of the streamed output `o`, its file locked before the
// name appears: a name that stands by then is another run's (EWOULDBLOCK,
// as a lock it holds is). Without nameless files the file is made under a
// copy's name, locked, and linked to its own. 0 or errno; the file open in
// `o.fd` once its name is made.
int MakeLocked(RunOutput& o) {
    Fd file{OpenNameless(o.folder, 0666)};
    std::string copy;
    int hold = -1;
    if (file.fd < 0 && errno == EOPNOTSUPP) file.fd = OpenNamedCopy(o.folder, 0666, copy, hold);
    if (file.fd < 0) return errno;
    int err = ::flock(file.fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (!err)
        err = copy.empty() ? LinkNameless(file.fd, o.folder, o.name) : PublishNew(o.folder, copy, o.folder, o.name);
    if (!copy.empty()) ::unlinkat(o.folder, copy.c_str(), 0);
    ReleaseCopy(hold);
    if (err == EEXIST) err = EWOULDBLOCK;
    if (!err) o.fd = file.Release();
    return err;
}

}  // namespace

std::string RunFiles::Start(const std::vector<std::string>& outputs) {
    std::vector<RunOutput*> opened, made;
    // What this start did is undone: the files it made go (while they are
    // still the ones it made), and the descriptors it opened are closed.
    auto undo = [&](const RunOutput& failed, int error) {
        const std::string why = failed.Failure(error);
        for (const RunOutput* o : made) {
            struct stat there {};
            const std::optional<struct stat> mine = StatOf(o->fd);
            if (mine && ::fstatat(o->folder, o->name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                IdentityOf(there) == IdentityOf(*mine))
                ::unlinkat(o->folder, o->name.c_str(), 0);
        }
        for (RunOutput* o : opened) {
            if (o->fd > 2) ::close(o->fd);
            o->fd = -1;
        }
        return why;
    };
    for (const std::string& name : outputs) {
        RunOutput* o = Find(name);
        if (!o || o->write != OutputWrite::kStreamed) continue;
        // What runs killed while writing into this folder left goes first,
        // as it does before a replaced output is written.
        if (o->place == RunOutput::Place::kFile || o->place == RunOutput::Place::kNewFile) SweepEndedCopies(o->folder);
        if (o->fd >= 0) continue;  // a regular file is open since its decision
        opened.push_back(o);
        switch (o->place) {
            case RunOutput::Place::kStandardOutput: o->fd = 1; break;
            case RunOutput::Place::kStandardError: o->fd = 2; break;
            case RunOutput::Place::kStream:
                o->fd = o->OpenStream();
                if (o->fd < 0) return undo(*o, errno);
                break;
            case RunOutput::Place::kNewFile:
                if (int err = MakeLocked(*o)) return undo(*o, err);
                made.push_back(o);
                break;
            case RunOutput::Place::kFile: break;
        }
    }
    // Emptied only once every one is open.
    for (const std::string& name : outputs)
        if (const RunOutput* o = Output(name); o && o->write == OutputWrite::kStreamed &&
                                               o->place == RunOutput::Place::kFile && ::ftruncate(o->fd, 0) != 0)
            return undo(*o, errno);
    return {};
}

}  // namespace qx::sim
