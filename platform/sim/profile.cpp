#include "platform/sim/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace {

using qx::sim::SimSystem;

// Reads and rewrites of one file must not interleave.
std::mutex g_profileMutex;

bool IsLead(char c) { return qx::core::IsLeadByte932(static_cast<BYTE>(c)); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Neither blank is ever a trail byte, so trimming bytes is safe.
std::string_view TrimFront(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimFront(s);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Equal ignoring ASCII case; a double-byte character compares exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (IsLead(a[i])) {
            if (a[i] != b[i] || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// First position of `ch` that is not the trail byte of a double-byte character.
size_t FindChar(std::string_view s, char ch) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ch) return i;
        if (IsLead(s[i])) ++i;
    }
    return std::string_view::npos;
}

// The most bytes of `s` up to `max` that do not split a double-byte character.
size_t CutBytes(std::string_view s, size_t max) {
    if (s.size() <= max) return s.size();
    size_t i = 0;
    while (i < max) {
        size_t step = (IsLead(s[i]) && i + 1 < s.size()) ? 2 : 1;
        if (i + step > max) break;
        i += step;
    }
    return i;
}

// The same for UTF-16: a surrogate pair stays whole.
size_t CutUnits(std::u16string_view s, size_t max) {
    if (s.size() <= max) return s.size();
    if (max > 0 && s[max - 1] >= 0xD800 && s[max - 1] <= 0xDBFF) return max - 1;
    return max;
}

size_t Cut(std::string_view s, size_t max) { return CutBytes(s, max); }
size_t Cut(std::u16string_view s, size_t max) { return CutUnits(s, max); }

// ---- The file as text ----------------------------------------------------

// One line as the reader sees it: a section header, a key, or anything else
// (a comment, a blank line, a line without a name before '='). Name and value
// point into the line's text.
struct Line {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string_view name;
    std::string_view value;
};

// Whether a line whose text from its first non-blank byte is `lead` is a
// section header.
bool IsHeader(std::string_view lead) { return !lead.empty() && lead.front() == '['; }

Line ParseLine(std::string_view text) {
    Line line;
    std::string_view t = Trim(text);
    if (IsHeader(t)) {
        std::string_view inner = t.substr(1);
        size_t close = FindChar(inner, ']');
        line.kind = Line::kSection;
        line.name = Trim(inner.substr(0, close));
    } else if (!t.empty() && t.front() != ';') {
        size_t eq = FindChar(t, '=');
        if (eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
            line.kind = Line::kKey;
            line.name = Trim(t.substr(0, eq));
            line.value = Trim(t.substr(eq + 1));
        }
    }
    return line;
}

constexpr size_t kNone = std::string::npos;

// The file held once, as the text it is written back as: every line ends in
// CRLF (its own text may still hold a CR). A line is known by the offset
// where it begins and is parsed when it is looked at, so a file of many
// short lines costs its bytes and nothing per line.
struct Profile {
    // A file that starts with a byte-order mark keeps its encoding when it is
    // written back; its text is held in code page 932 like any other.
    enum Encoding { kAnsi, kUtf16, kUtf8 } encoding = kAnsi;
    std::string text;

    // The line that begins at `at`: its text without the line end, and the
    // offset of the next line.
    struct At {
        std::string_view text;
        size_t next;
    };
    At LineAt(size_t at) const {
        const size_t lf = text.find('\n', at);
        return {std::string_view(text).substr(at, lf - 1 - at), lf + 1};
    }

    // Offset of the first header of `section`, or kNone.
    size_t FindSection(std::string_view section) const {
        for (size_t at = 0; at < text.size();) {
            const At line = LineAt(at);
            if (IsHeader(TrimFront(line.text)) && SameName(ParseLine(line.text).name, section)) return at;
            at = line.next;
        }
        return kNone;
    }
    // Offset of the line after the section whose header is at `header`.
    size_t SectionEnd(size_t header) const {
        size_t at = LineAt(header).next;
        while (at < text.size()) {
            const At line = LineAt(at);
            if (IsHeader(TrimFront(line.text))) break;
            at = line.next;
        }
        return at;
    }
    // Where `key` stands in the section whose header is at `header`: the
    // offset of its first line or kNone, and where a new key goes (after the
    // section's last non-blank line, so blank lines that part it from the
    // next section stay where they are).
    struct KeyPlace {
        size_t at;
        size_t insert;
    };
    KeyPlace FindKey(size_t header, std::string_view key) const {
        size_t insert = LineAt(header).next;
        for (size_t at = insert; at < text.size();) {
            const At line = LineAt(at);
            const std::string_view lead = TrimFront(line.text);
            if (IsHeader(lead)) break;
            if (!lead.empty()) {
                insert = line.next;
                // A name equal to the key begins with the key's first byte
                // (ignoring ASCII case), so other lines need no parsing.
                if (!key.empty() && FoldAscii(lead.front()) == FoldAscii(key.front())) {
                    const Line parsed = ParseLine(line.text);
                    if (parsed.kind == Line::kKey && SameName(parsed.name, key)) return {at, insert};
                }
            }
            at = line.next;
        }
        return {kNone, insert};
    }
};

std::optional<std::filesystem::path> ProfileHostPath(std::u16string name) {
    SimSystem* sys = SimSystem::Current();
    if (!sys || name.empty()) return std::nullopt;
    bool bare = name.find_first_of(u"\\/:") == std::u16string::npos;
    if (bare) name = u"C:\\Windows\\" + name;
    return sys->HostPath(std::u16string_view(name));
}

bool IsRegularFile(const std::filesystem::path& host) {
    struct stat st {};
    return ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The bytes with every line ended by CRLF, as they are written back: a line
// ended by LF alone and a last line without an end get the CR and LF they
// lack. Bytes already so are taken as they are.
std::string WithLineEnds(std::string bytes) {
    auto bare = [&](size_t lf) { return lf == 0 || bytes[lf - 1] != '\r'; };
    size_t added = 0;
    for (size_t lf = bytes.find('\n'); lf != kNone; lf = bytes.find('\n', lf + 1)) added += bare(lf) ? 1 : 0;
    const bool open = !bytes.empty() && bytes.back() != '\n';
    if (open) added += bytes.back() == '\r' ? 1 : 2;
    if (added == 0) return bytes;
    std::string text;
    text.reserve(bytes.size() + added);
    size_t start = 0;
    for (size_t lf; (lf = bytes.find('\n', start)) != kNone; start = lf + 1) {
        text.append(bytes, start, lf - start);
        text += bare(lf) ? "\r\n" : "\n";
    }
    if (open) {
        text.append(bytes, start);
        text += bytes.back() == '\r' ? "\n" : "\r\n";
    }
    return text;
}

// The file's text from its bytes.
Profile Parse(std::string bytes) {
    Profile profile;
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
        std::u16string wide((bytes.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<char16_t>(static_cast<BYTE>(bytes[2 + 2 * i]) |
                                            (static_cast<BYTE>(bytes[3 + 2 * i]) << 8));
        bytes = qx::sim::WideToAnsi(wide);
        profile.encoding = Profile::kUtf16;
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3), nullptr, 0);
        std::u16string wide(static_cast<size_t>(std::max(n, 0)), u'\0');
        if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data() + 3, static_cast<int>(bytes.size() - 3), wide.data(), n);
        bytes = qx::sim::WideToAnsi(wide);
        profile.encoding = Profile::kUtf8;
    }
    profile.text = WithLineEnds(std::move(bytes));
    return profile;
}

// One version of a file: every save renames a new file into place, so the
// inode changes even when size and time do not.
struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
};

// Files read lately, by host path and version, so that reading many keys of
// one file parses it once. A few files at most are kept. A file changed in
// place within the clock tick of its last change would keep size and time,
// so a version younger than a second when it was read is never taken from
// the cache.
struct CacheEntry {
    std::filesystem::path host;
    Stamp stamp;
    std::shared_ptr<const Profile> profile;
    bool settled = false;  // the version was a second old or more when read
};
constexpr size_t kCachedFiles = 4;
std::vector<CacheEntry> g_cache;  // most recent last; under g_profileMutex

// The file's lines; null when there is no such file or it cannot be read.
std::shared_ptr<const Profile> Load(const std::filesystem::path& host) {
    if (!IsRegularFile(host)) return nullptr;
    // A file held open without shared reading cannot be read.
    if (qx::sim::CheckSharing(host, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE) != NO_ERROR) return nullptr;
    int fd = qx::sim::OpenRegular(host, O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st {};
    ::fstat(fd, &st);
    const Stamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
        if (it->settled && it->host == host && it->stamp == stamp) {
            ::close(fd);
            CacheEntry hit = std::move(*it);
            g_cache.erase(it);
            g_cache.push_back(std::move(hit));
            return g_cache.back().profile;
        }
    // The file is read again: the text kept of it is let go first.
    std::erase_if(g_cache, [&](const CacheEntry& e) { return e.host == host; });
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    const int err = qx::sim::ReadRest(fd, bytes);
    ::close(fd);
    if (err) return nullptr;
    auto profile = std::make_shared<const Profile>(Parse(std::move(bytes)));
    if (g_cache.size() >= kCachedFiles) g_cache.erase(g_cache.begin());
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    g_cache.push_back({host, stamp, profile, now.tv_sec > stamp.seconds + 1});
    return profile;
}

// The file's text in the encoding of a file with a byte-order mark.
std::string Encoded(const Profile& profile) {
    const std::u16string wide = qx::sim::AnsiToWide(profile.text);
    if (profile.encoding == Profile::kUtf16) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : wide) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return "\xEF\xBB\xBF" + utf8;
}

bool Save(const std::filesystem::path& host, const Profile& profile) {
    // A file in code page 932 is written from its text as it is held.
    std::string encoded;
    if (profile.encoding != Profile::kAnsi) encoded = Encoded(profile);
    const std::string_view bytes = profile.encoding == Profile::kAnsi ? profile.text : encoded;
    struct stat st {};
    if (::lstat(host.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(host.parent_path(), ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (DWORD e = qx::sim::CheckSharing(host, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE)) {
        SetLastError(e);
        return false;
    }
    // Replaced whole: a failed write (a full disk) keeps the old file.
    SimSystem* sys = SimSystem::Current();
    if (int err = qx::sim::ReplaceFile(host, bytes,
                                       sys ? qx::sim::MachineFileOptions(*sys) : qx::sim::ReplaceOptions{false, {}})) {
        SetLastError(qx::sim::ErrorFromErrno(err));
        return false;
    }
    return true;
}

// ---- Operations in code page 932 bytes -----------------------------------

std::vector<std::string> UniqueNames(std::vector<std::string> names) {
    std::vector<std::string> out;
    for (auto& n : names) {
        bool seen = std::any_of(out.begin(), out.end(), [&](const std::string& o) { return SameName(o, n); });
        if (!seen) out.push_back(std::move(n));
    }
    return out;
}

std::vector<std::string> SectionNames(const std::u16string& file) {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    auto host = ProfileHostPath(file);
    auto profile = host ? Load(*host) : nullptr;
    std::vector<std::string> names;
    if (!profile) return names;
    for (size_t at = 0; at < profile->text.size();) {
        const Profile::At line = profile->LineAt(at);
        if (IsHeader(TrimFront(line.text))) {
            const std::string_view name = ParseLine(line.text).name;
            if (!name.empty()) names.emplace_back(name);
        }
        at = line.next;
    }
    return UniqueNames(std::move(names));
}

std::vector<std::string> KeyNames(const std::u16string& file, std::string_view section) {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    auto host = ProfileHostPath(file);
    auto profile = host ? Load(*host) : nullptr;
    std::vector<std::string> names;
    if (!profile) return names;
    size_t header = profile->FindSection(section);
    if (header == kNone) return names;
    for (size_t at = profile->LineAt(header).next, end = profile->SectionEnd(header); at < end;) {
        const Profile::At line = profile->LineAt(at);
        const Line parsed = ParseLine(line.text);
        if (parsed.kind == Line::kKey) names.emplace_back(parsed.name);
        at = line.next;
    }
    return UniqueNames(std::move(names));
}

// The value of a key with one pair of surrounding quotes removed.
std::optional<std::string> ReadValue(const std::u16string& file, std::string_view section, std::string_view key) {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    auto host = ProfileHostPath(file);
    auto profile = host ? Load(*host) : nullptr;
    if (!profile) return std::nullopt;
    size_t header = profile->FindSection(section);
    if (header == kNone) return std::nullopt;
    size_t at = profile->FindKey(header, key).at;
    if (at == kNone) return std::nullopt;
    std::string_view value = ParseLine(profile->LineAt(at).text).value;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// A value ends at a line break: it can never add lines of its own.
std::string OneLine(std::string_view s) {
    size_t end = s.find_first_of("\r\n");
    return std::string(s.substr(0, end));
}

// The most bytes a write adds to the text: a new section with its key.
size_t MostAdded(const qx::sim::ProfileWrite& write) {
    return write.section.size() + (write.key ? write.key->size() : 0) + (write.value ? write.value->size() : 0) +
           std::string_view("[]\r\n=\r\n").size();
}

// Makes one write on the file's text.
void Edit(Profile& profile, const qx::sim::ProfileWrite& write) {
    const std::string sectionName = OneLine(write.section);
    std::string& text = profile.text;
    if (!write.key) {
        // Every copy of the section goes, header and lines.
        for (size_t header; (header = profile.FindSection(sectionName)) != kNone;)
            text.erase(header, profile.SectionEnd(header) - header);
        return;
    }
    const std::string keyName = OneLine(*write.key);
    size_t header = profile.FindSection(sectionName);
    if (!write.value) {
        if (header == kNone) return;
        for (size_t at; (at = profile.FindKey(header, keyName).at) != kNone;)
            text.erase(at, profile.LineAt(at).next - at);
        return;
    }
    const std::string value = OneLine(*write.value);
    if (header == kNone) {
        text.append("[").append(sectionName).append("]\r\n").append(keyName).append("=").append(value).append("\r\n");
        return;
    }
    const Profile::KeyPlace place = profile.FindKey(header, keyName);
    if (place.at == kNone) {
        text.insert(place.insert, keyName + "=" + value + "\r\n");
        return;
    }
    // The key keeps its name as the file spells it.
    const Profile::At line = profile.LineAt(place.at);
    const std::string name(ParseLine(line.text).name);
    text.replace(place.at, line.next - place.at, name + "=" + value + "\r\n");
}

BOOL WriteEntries(const std::u16string& file, const std::vector<qx::sim::ProfileWrite>& writes) {
    std::lock_guard<std::mutex> lock(g_profileMutex);
    auto host = ProfileHostPath(file);
    if (!host) {
        SetLastError(file.empty() ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // Read, changed and written under the machine's lock, so a program
    // writing the same file at once loses nothing.
    qx::sim::MachineLock machineLock(*SimSystem::Current());
    auto loaded = Load(*host);
    // The file is about to change: its text read so far is not kept.
    std::erase_if(g_cache, [&](const CacheEntry& e) { return e.host == *host; });
    // One copy of the text, with room for every write, is edited in place.
    Profile profile;
    size_t room = 0;
    for (const qx::sim::ProfileWrite& write : writes) room += MostAdded(write);
    const bool existed = loaded != nullptr;
    if (existed) {
        profile.encoding = loaded->encoding;
        profile.text.reserve(loaded->text.size() + room);
        profile.text.append(loaded->text);
        loaded.reset();
    }
    for (const qx::sim::ProfileWrite& write : writes) Edit(profile, write);
    if (!existed && profile.text.empty()) return TRUE;  // only deletions: no file is made
    return Save(*host, profile) ? TRUE : FALSE;
}

BOOL WriteEntry(const std::u16string& file, const std::optional<std::string>& section,
                const std::optional<std::string>& key, const std::optional<std::string>& value) {
    if (!section) {
        // Every write is saved at once, so "flush" (everything null) has
        // nothing to do.
        if (!key && !value) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WriteEntries(file, {{*section, key, value}});
}

// ---- Answers into the caller's buffer ------------------------------------

template <class Ch>
DWORD CopyValue(const std::basic_string<Ch>& value, Ch* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    size_t n = Cut(std::basic_string_view<Ch>(value), size - 1);
    std::copy_n(value.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

template <class Ch>
DWORD CopyList(const std::vector<std::basic_string<Ch>>& names, Ch* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    size_t pos = 0;
    for (const auto& name : names) {
        if (pos + name.size() + 2 <= size) {
            std::copy_n(name.data(), name.size(), buffer + pos);
            pos += name.size();
            buffer[pos++] = 0;
            continue;
        }
        // Cut: as much of this name as fits before the two terminators.
        if (pos <= size - 2) {
            size_t n = Cut(std::basic_string_view<Ch>(name), size - 2 - pos);
            std::copy_n(name.data(), n, buffer + pos);
            std::fill(buffer + pos + n, buffer + size, Ch(0));
        }
        buffer[size - 1] = 0;
        return size - 2;
    }
    buffer[pos] = 0;
    if (pos == 0) buffer[1] = 0;
    return static_cast<DWORD>(pos);
}

// The default as given (never through a code page), less trailing blanks.
template <class Ch>
std::basic_string<Ch> DefaultText(const Ch* def) {
    std::basic_string<Ch> text = def ? std::basic_string<Ch>(def) : std::basic_string<Ch>();
    while (!text.empty() && (text.back() == Ch(' ') || text.back() == Ch('\t'))) text.pop_back();
    return text;
}

std::optional<std::string> Opt(LPCSTR s) { return s ? std::optional<std::string>(s) : std::nullopt; }
std::optional<std::string> Opt(LPCWSTR s) {
    return s ? std::optional<std::string>(qx::sim::WideToAnsi(s)) : std::nullopt;
}
// No file name means WIN.INI, as for the profile functions without a file.
std::u16string FileArg(LPCSTR s) { return s ? qx::sim::AnsiToWide(s) : std::u16string(u"win.ini"); }
std::u16string FileArg(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(u"win.ini"); }

std::basic_string<char> Out(std::string s, char) { return s; }
std::u16string Out(const std::string& s, char16_t) { return qx::sim::AnsiToWide(s); }

template <class Ch>
DWORD GetString(const Ch* app, const Ch* key, const Ch* def, Ch* buffer, DWORD size, const Ch* file) {
    const std::u16string fileName = FileArg(file);
    if (!app || !key) {
        std::vector<std::string> names = app ? KeyNames(fileName, *Opt(app)) : SectionNames(fileName);
        std::vector<std::basic_string<Ch>> out;
        for (auto& n : names) out.push_back(Out(std::move(n), Ch()));
        SetLastError(NO_ERROR);
        return CopyList(out, buffer, size);
    }
    std::optional<std::string> value = ReadValue(fileName, *Opt(app), *Opt(key));
    if (!value) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return CopyValue(DefaultText(def), buffer, size);
    }
    SetLastError(NO_ERROR);
    return CopyValue(Out(std::move(*value), Ch()), buffer, size);
}

template <class Ch>
UINT GetInt(const Ch* app, const Ch* key, INT def, const Ch* file) {
    if (!app || !key) return static_cast<UINT>(def);
    std::optional<std::string> value = ReadValue(FileArg(file), *Opt(app), *Opt(key));
    if (!value || value->empty()) return static_cast<UINT>(def);
    std::string_view v = Trim(*value);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    uint32_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + static_cast<uint32_t>(c - '0');  // wraps as Windows' does
    }
    return negative ? 0u - n : n;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
    return GetString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
    return GetString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    return GetInt(lpAppName, lpKeyName, nDefault, lpFileName);
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    return GetInt(lpAppName, lpKeyName, nDefault, lpFileName);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    return WriteEntry(FileArg(lpFileName), Opt(lpAppName), Opt(lpKeyName), Opt(lpString));
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
    return WriteEntry(FileArg(lpFileName), Opt(lpAppName), Opt(lpKeyName), Opt(lpString));
}

BOOL qx::sim::WritePrivateProfileStrings(LPCSTR lpFileName, const std::vector<ProfileWrite>& writes) {
    return WriteEntries(FileArg(lpFileName), writes);
}

DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize) {
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, "win.ini");
}
DWORD GetProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                        DWORD nSize) {
    return GetPrivateProfileStringW(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, u"win.ini");
}
BOOL WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, "win.ini");
}
BOOL WriteProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString) {
    return WritePrivateProfileStringW(lpAppName, lpKeyName, lpString, u"win.ini");
}
