// Mapping of Windows paths into the simulated machine's root.
//
// "X:\a\b" lives in <root>/X/a/b, "\\server\share\a" in <root>/UNC/server/share/a.
// Components that exist are found without regard to ASCII case and keep the
// case they are stored with; "." and ".." never climb above the drive, and a
// host link in the root is followed only where it leads to a place inside the
// root, so no path can leave the root.

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/sim/files.h"
#include "platform/sim/paths.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// UTF-16 to UTF-8 for host file names; a lone surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Host names are UTF-8, whose multi-byte sequences hold no ASCII bytes, so
// folding ASCII letters byte by byte matches names the way the machine does.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// Windows drops trailing dots and blanks from a component ("name. " is "name").
std::u16string_view TrimComponent(std::u16string_view c) {
    if (c == u"." || c == u"..") return c;
    while (!c.empty() && (c.back() == u'.' || c.back() == u' ')) c.remove_suffix(1);
    return c;
}

struct SplitPath {
    std::u16string prefix;  // "C:" or "\\server\share"
    std::vector<std::u16string> parts;
};

void AppendComponents(std::u16string_view rest, std::vector<std::u16string>& parts) {
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = i;
        while (j < rest.size() && !IsSeparator(rest[j])) ++j;
        std::u16string_view comp = TrimComponent(rest.substr(i, j - i));
        if (comp.empty() || comp == u".") {
            // nothing
        } else if (comp == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.emplace_back(comp);
        }
        i = j + 1;
    }
}

SplitPath Split(std::u16string_view currentDirectory, std::u16string_view path, int depth = 0) {
    if (auto nul = path.find(u'\0'); nul != std::u16string_view::npos) path = path.substr(0, nul);
    SplitPath out;
    auto fromCurrent = [&]() {
        // The current directory is itself a full path; guard against a bad one.
        if (depth == 0 && !currentDirectory.empty()) return Split(u"C:\\", currentDirectory, 1);
        SplitPath root;
        root.prefix = u"C:";
        return root;
    };
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // UNC: \\server\share\rest; ".." never climbs above the share, and a
        // server or share named "." or ".." is dropped.
        std::u16string_view rest = path.substr(2);
        out.prefix = u"\\\\";
        for (int part = 0; part < 2 && !rest.empty(); ++part) {
            size_t end = 0;
            while (end < rest.size() && !IsSeparator(rest[end])) ++end;
            std::u16string_view name = TrimComponent(rest.substr(0, end));
            rest = end < rest.size() ? rest.substr(end + 1) : std::u16string_view();
            if (name.empty() || name == u"." || name == u"..") continue;
            if (out.prefix.size() > 2) out.prefix += u'\\';
            out.prefix += name;
        }
        AppendComponents(rest, out.parts);
        return out;
    }
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':') {
        char16_t drive = AsciiUpper(path[0]);
        std::u16string_view rest = path.substr(2);
        if (rest.empty() || !IsSeparator(rest[0])) {
            // "X:name" is relative to the current directory when it is on that drive.
            SplitPath cur = fromCurrent();
            if (cur.prefix.size() == 2 && cur.prefix[0] == drive) {
                AppendComponents(rest, cur.parts);
                return cur;
            }
        }
        out.prefix = std::u16string{drive, u':'};
        AppendComponents(rest, out.parts);
        return out;
    }
    if (!path.empty() && IsSeparator(path[0])) {
        // Root of the current drive.
        out.prefix = fromCurrent().prefix;
        AppendComponents(path, out.parts);
        return out;
    }
    out = fromCurrent();
    AppendComponents(path, out.parts);
    return out;
}

// Finds `name` in host folder `dir` ignoring case; the stored name when found.
std::string MatchEntry(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec))) return name;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return {};
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string stored = it->path().filename().string();
        if (SameNameIgnoringCase(stored, name)) return stored;
    }
    return {};
}

// Whether `path` lies in the Windows file tree of the machine at `root`: a
// drive's folder (one letter) or the network shares' ("UNC"), never the
// machine's own files beside them (its registry, records and lock).
bool InFileTree(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (r != root.end() || p == path.end()) return false;
    const std::string top = p->string();
    if (top.size() == 1) return std::isalpha(static_cast<unsigned char>(top[0])) != 0;
    return top.size() == 3 && std::equal(top.begin(), top.end(), "unc", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

std::filesystem::path MapToHost(const SimSystem& sys, std::u16string_view winPath) {
    EnsureStandardFolders(sys);
    SplitPath split = Split(sys.currentDirectory, winPath);
    std::filesystem::path host = sys.Root();
    std::vector<std::string> names;
    if (split.prefix.size() == 2 && split.prefix[1] == u':') {
        names.push_back(std::string(1, static_cast<char>(split.prefix[0])));
    } else {
        names.push_back("UNC");
        std::vector<std::u16string> shareParts;
        AppendComponents(split.prefix, shareParts);
        for (auto& p : shareParts) names.push_back(ToUtf8(p));
    }
    for (auto& p : split.parts) names.push_back(ToUtf8(p));
    bool exists = true;
    std::filesystem::path canonicalRoot;
    for (auto& name : names) {
        if (exists) {
            std::string stored = MatchEntry(host, name);
            if (stored.empty()) {
                exists = false;
            } else {
                host /= stored;
                std::error_code ec;
                if (std::filesystem::is_symlink(std::filesystem::symlink_status(host, ec))) {
                    // A host link: followed only to a place in the machine's
                    // file tree; anywhere else (outside the root, the
                    // machine's own files, or a broken link) the path leads
                    // nowhere.
                    if (canonicalRoot.empty()) canonicalRoot = std::filesystem::canonical(sys.Root(), ec);
                    std::filesystem::path target = std::filesystem::canonical(host, ec);
                    if (ec || canonicalRoot.empty() || !InFileTree(target, canonicalRoot)) return {};
                    host = target;
                }
                continue;
            }
        }
        host /= name;
    }
    return host;
}

}  // namespace

std::u16string AnsiToWide(std::string_view ansi) {
    if (ansi.empty()) return {};
    int n = MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
    return out;
}

std::string WideToAnsi(std::u16string_view wide) {
    if (wide.empty()) return {};
    int n = WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::u16string FullWindowsPath(const SimSystem& sys, std::u16string_view winPath) {
    SplitPath split = Split(sys.currentDirectory, winPath);
    std::u16string out = split.prefix;
    if (split.parts.empty()) out += u'\\';
    for (auto& p : split.parts) {
        out += u'\\';
        out += p;
    }
    return out;
}

bool IsFullDrivePath(std::u16string_view winPath) {
    return winPath.size() >= 3 && IsDriveLetter(winPath[0]) && winPath[1] == u':' && IsSeparator(winPath[2]);
}

void EnsureStandardFolders(const SimSystem& sys) {
    static constexpr const char* kFolders[] = {
        "C/Windows/System32/spool/drivers/x64/3",
        "C/Windows/System32/DRIVERS",
        "C/Windows/INF",
        "C/Windows/Fonts",
        "C/Windows/Temp",
        "C/Program Files",
        "C/ProgramData/Microsoft/Windows/Start Menu/Programs/Startup",
    };
    // Usually all there: a look at each is enough, and makes nothing. The
    // host names are joined as text, as this runs before every mapping.
    bool all = true;
    std::string name = sys.Root().native();
    if (!name.empty() && name.back() != '/') name.push_back('/');
    const size_t base = name.size();
    for (const char* folder : kFolders) {
        name.resize(base);
        name += folder;
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            all = false;
            break;
        }
    }
    if (all) return;
    // Made one level at a time; a link on the way stops it, so nothing is
    // made outside the root.
    for (const char* folder : kFolders) MakeFoldersBelow(sys.Root(), folder);
}

std::filesystem::path SimSystem::HostPath(std::u16string_view winPath) const { return MapToHost(*this, winPath); }

std::filesystem::path SimSystem::HostPath(std::string_view winPathAnsi) const {
    return MapToHost(*this, AnsiToWide(winPathAnsi));
}

}  // namespace qx::sim
