#include "platform/sim/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx::sim {

namespace {

// A file as the system knows it, whatever its names.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(const std::filesystem::path& path, bool followLink) {
    struct stat st {};
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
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

bool IsLink(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Where the links at `path` lead, one after another, whether or not a file
// is there yet: what writing through them would write.
std::filesystem::path LinkEnd(const std::filesystem::path& path) {
    constexpr int kMostLinks = 40;  // as many as the system follows
    std::filesystem::path at = Named(path);
    for (int link = 0; link < kMostLinks && IsLink(at); ++link) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
        if (ec) break;
        at = Named(target.is_absolute() ? target : at.parent_path() / target);
    }
    return at;
}

std::string Failure(const StreamedOutput& o, int error) {
    return "cannot write " + o.what + " " + o.path.string() + ": " + std::strerror(error);
}

void CloseAll(std::vector<StreamedOutput>& outputs) {
    for (StreamedOutput& o : outputs)
        if (o.fd >= 0) {
            ::close(o.fd);
            o.fd = -1;
        }
}

class Checker {
public:
    explicit Checker(const RunFiles& files) : files_(files) {
        if (files.machine) folder_ = Resolved(*files.machine);
    }

    // The refusal of an output whose file (by the name given, or opened) is
    // `file`, an input.
    std::string OfInput(const std::string& output, const Identity& file) const {
        for (const RunInput& input : files_.inputs)
            if (IdentityOf(input.path, true) == file)
                return output + " names " + input.what + ", which would be overwritten";
        return {};
    }

    // The refusal of an output whose file is `file`, a file of the machine
    // by another name.
    std::string OfMachineFile(const std::string& output, const Identity& file) {
        if (std::string name = MachineFile(file); !name.empty())
            return output + " names the machine's file " + name + ", which would be overwritten";
        return {};
    }

    // The refusal of an output whose name, or what a link there leads to,
    // is inside the machine's folder.
    std::string OfPlace(const std::string& output, const std::filesystem::path& path) const {
        if (!folder_) return {};
        for (const std::filesystem::path& place : {Named(path), LinkEnd(path)}) {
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
            for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (std::optional<Identity> id = IdentityOf(it->path(), false))
                    machineFiles_->push_back({*id, it->path().lexically_relative(*folder_).string()});
        }
        for (const auto& [id, name] : *machineFiles_)
            if (id == file) return name;
        return {};
    }

    const RunFiles& files_;
    std::optional<std::filesystem::path> folder_;
    // Every file under the folder, looked at once, when first needed.
    std::optional<std::vector<std::pair<Identity, std::string>>> machineFiles_;
};

// The refusal of the output at `path` by the file at its name, what a link
// there leads to, and the place of both.
std::string NameRefusal(Checker& check, const std::string& output, const std::filesystem::path& path) {
    const std::optional<Identity> files[] = {IdentityOf(path, false), IdentityOf(path, true)};
    for (const std::optional<Identity>& file : files)
        if (file)
            if (std::string why = check.OfInput(output, *file); !why.empty()) return why;
    if (std::string why = check.OfPlace(output, path); !why.empty()) return why;
    for (const std::optional<Identity>& file : files)
        if (file)
            if (std::string why = check.OfMachineFile(output, *file); !why.empty()) return why;
    return {};
}

std::string LinkRefusal(const std::string& output) {
    return output + " is a link, which an output is never written through";
}

// NameRefusal, and a link at the name refused.
std::string StreamedNameRefusal(Checker& check, const std::string& output, const std::filesystem::path& path) {
    if (std::string why = NameRefusal(check, output, path); !why.empty()) return why;
    return IsLink(path) ? LinkRefusal(output) : std::string();
}

}  // namespace

std::string RunFiles::OutputRefusal(const std::string& output, const std::filesystem::path& path) const {
    Checker check(*this);
    return NameRefusal(check, output, path);
}

std::string RunFiles::StreamedRefusal(const std::string& output, const std::filesystem::path& path) const {
    Checker check(*this);
    return StreamedNameRefusal(check, output, path);
}

std::string RunFiles::OpenStreamed(std::vector<StreamedOutput>& outputs) const {
    Checker check(*this);
    // The files opened are what is decided on, against the machine as it is
    // once the first is open (the folder is looked at then, once for all of
    // them): a name changed since it was looked at changes nothing.
    Checker opened(*this);
    for (StreamedOutput& o : outputs) {
        std::string why = StreamedNameRefusal(check, o.output, o.path);
        if (why.empty()) {
            o.fd = ::open(o.path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
            if (o.fd < 0) {
                why = errno == ELOOP ? LinkRefusal(o.output) : Failure(o, errno);
            } else {
                struct stat st {};
                if (::fstat(o.fd, &st) != 0) why = Failure(o, errno);
                else if (why = opened.OfInput(o.output, {st.st_dev, st.st_ino}); why.empty())
                    why = opened.OfMachineFile(o.output, {st.st_dev, st.st_ino});
            }
        }
        if (!why.empty()) {
            CloseAll(outputs);
            return why;
        }
    }
    for (StreamedOutput& o : outputs) {
        struct stat st {};
        if (::fstat(o.fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(o.fd, 0) != 0) {
            std::string why = Failure(o, errno);
            CloseAll(outputs);
            return why;
        }
    }
    return {};
}

}  // namespace qx::sim
