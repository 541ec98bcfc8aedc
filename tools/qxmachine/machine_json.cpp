// qxmachine's set-up, dump and listing of a simulated machine.
#include "tools/qxmachine/machine_json.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/core/jsonparse.h"
#include "platform/core/text.h"
#include "platform/host/newmachine.h"
#include "platform/setup/com.h"
#include "platform/setup/device_store.h"
#include "platform/setup/services.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/paths.h"
#include "platform/sim/registry.h"
#include "platform/sim/restart_list.h"
#include "platform/sim/run_files.h"
#include "platform/sim/rootfiles.h"
#include "platform/spooler/spooler_state.h"
#include "tools/qxmachine/sha256.h"

namespace qxmachine {

namespace {

using json = MachineJson;

// Setup writes a printer's "data" values under this key and the dump reads them back from it, so
// both sides always agree on where they live.
std::u16string PrinterDataKeyOf(const std::u16string& printer) { return qx::spooler::PrinterDataKey(printer); }
using qx::core::FromUtf8;
using qx::core::ToUtf8;

// Lower-cases ASCII letters only; every other byte, UTF-8 sequences included, passes unchanged, so
// the length never changes. It gives the case-insensitive comparisons and sort orders used below,
// e.g. "HKLM\Soft" becomes "hklm\soft".
std::string Fold(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Each byte becomes two lower-case digits, high nibble first: bytes 0x0A 0xFF give "0aff", and
// empty input gives an empty string.
std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reverses Hex and accepts either case: "0aFF" gives bytes 0x0A 0xFF, and empty text succeeds with
// empty output. Odd-length text is refused before out is touched, but a bad digit further on
// leaves out holding the bytes decoded up to that point.
bool Unhex(const std::string& text, std::string& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        // A non-hex character gives -1, which fails the whole decode; a valid one is read as a
        // one-character base-16 number.
        auto nibble = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) ? std::stoi(std::string(1, c), nullptr, 16) : -1; };
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi << 4 | lo);
    }
    return true;
}

// The largest file a description copies from the host.
constexpr uint64_t kMaxHostFileBytes = 256u << 20;

// ---------------------------------------------------------------- typed members
// A member of the description of the wrong type; the text names it by its
// JSON path ("os.major: expected an integer, got a string").
struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Names a JSON value's kind in words for error messages; a signed and an unsigned integer are both
// "an integer", so the message does not depend on how the parser stored the number.
std::string KindOf(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "true or false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number with a fraction";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        default: return "binary data";
    }
}

// Joins JSON path steps with dots, with a top-level key left bare: ("os", "major") gives
// "os.major" and ("", "files") gives "files".
std::string PathOf(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }

// Always throws; Setup catches the DescriptionError and returns its text as the set-up's error
// line.
[[noreturn]] void WrongType(const std::string& path, const char* expected, const json& v) {
    throw DescriptionError(path + ": expected " + expected + ", got " + KindOf(v));
}

// The member `key` of the object `j` at `path` as T, or `fallback` when it
// is absent.
template <class T>
T Member(const json& j, const char* key, T fallback, const std::string& path) {
    // The container itself must be an object. At the top level, where path is empty, the message
    // names "the description" instead.
    if (!j.is_object()) throw DescriptionError((path.empty() ? "the description" : path) + ": expected an object, got " + KindOf(j));
    auto it = j.find(key);
    // Only a missing key falls back. A key that is present but null still goes through the type
    // checks below and fails them.
    if (it == j.end()) return fallback;
    const std::string where = PathOf(path, key);
    // The check is chosen at compile time. bool is tested first because it is also an integral
    // type and would otherwise be range-checked as a number.
    if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean()) WrongType(where, "true or false", *it);
    } else if constexpr (std::is_integral_v<T>) {
        if (!it->is_number_integer()) WrongType(where, "an integer", *it);
        // Unsigned JSON numbers are checked against T's maximum, signed ones against both ends.
        // For DWORD, -1 fails the minimum of 0 and 4294967296 fails the maximum, so neither
        // reaches get<T> to wrap.
        const bool fits = it->is_number_unsigned() ? it->template get<uint64_t>() <= std::numeric_limits<T>::max()
                                                    : it->template get<int64_t>() >= int64_t(std::numeric_limits<T>::min()) &&
                                                          it->template get<int64_t>() <= int64_t(std::numeric_limits<T>::max());
        if (!fits) throw DescriptionError(where + ": " + it->dump() + " is out of range");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) WrongType(where, "a string", *it);
    } else {
        // Any remaining T, which here is json read through ListOf, must be a list.
        if (!it->is_array()) WrongType(where, "a list", *it);
    }
    // Reached only after the checks above, so the conversion sees a value of the expected kind and
    // range.
    return it->template get<T>();
}

// A string member, or fallback when absent, which is empty unless a caller passes one.
std::string Str(const json& j, const char* key, const std::string& path, const std::string& fallback = "") {
    return Member<std::string>(j, key, fallback, path);
}

// A missing list reads as an empty array, so the loops over it run zero times.
json ListOf(const json& j, const char* key, const std::string& path) { return Member<json>(j, key, json::array(), path); }

// Gives the path of a list element for messages, e.g. ("", "files", 2) becomes "files[2]".
std::string Item(const std::string& path, const char* key, size_t i) {
    return PathOf(path, key) + "[" + std::to_string(i) + "]";
}

// ---------------------------------------------------------------- registry
struct RootName {
    // The long spelling, which is also the one dumps and key names use.
    const char* name;
    // The abbreviated spelling that a description or an area may use instead.
    const char* shortName;
    HKEY key;
};
// Only these three roots are known, so SplitKey refuses any other root name.
const RootName kRoots[] = {{"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
                           {"HKEY_USERS", "HKU", HKEY_USERS},
                           {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER}};

// The head is the text before the first backslash, or the whole text when there is none, and it
// matches either spelling case-insensitively. "hklm\Software\X" gives HKEY_LOCAL_MACHINE, path
// "Software\X" and rootName "HKEY_LOCAL_MACHINE". On no match the outputs are left untouched.
bool SplitKey(const std::string& full, HKEY* root, std::u16string* path, std::string* rootName) {
    std::string head = full.substr(0, full.find('\\'));
    for (const auto& r : kRoots)
        if (Fold(head) == Fold(r.name) || Fold(head) == Fold(r.shortName)) {
            *root = r.key;
            *rootName = r.name;
            *path = head.size() < full.size() ? FromUtf8(full.substr(head.size() + 1)) : std::u16string();
            return true;
        }
    return false;
}

// Encodes one described value into the bytes of its registry type, then makes a single
// RegSetValueExW call. It returns an empty string on success, otherwise a message naming the
// value.
std::string SetValue(HKEY key, const std::string& name, const json& v) {
    if (!v.is_object() || !v.contains("type") || !v["type"].is_string()) return "value " + name + " needs a type";
    std::string type = v["type"].get<std::string>();
    std::u16string wname = FromUtf8(name);
    // The registry cuts a name at its first NUL: another value would be
    // written. Shown escaped, on one line.
    if (wname.find(u'\0') != std::u16string::npos) return "value " + json(name).dump() + " contains a NUL character";
    std::string bytes;
    DWORD regType;
    if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
        if (!v.contains("data") || !v["data"].is_string()) return "value " + name + " needs text data";
        std::u16string text = FromUtf8(v["data"].get<std::string>());
        // The terminating NUL is stored as well, so "ab" takes (2 + 1) * 2 = 6 bytes.
        bytes.assign(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * 2);
        regType = type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
    } else if (type == "REG_DWORD") {
        if (!v.contains("data") || !v["data"].is_number_integer()) return "value " + name + " needs a number";
        // The number is read as int64 and narrowed to 32 bits, so -1 is stored as 4294967295.
        auto n = static_cast<DWORD>(v["data"].get<int64_t>());
        bytes.assign(reinterpret_cast<const char*>(&n), 4);
        regType = REG_DWORD;
    } else if (type == "REG_MULTI_SZ") {
        if (!v.contains("data") || !v["data"].is_array()) return "value " + name + " needs a list";
        // Each string gets its own NUL and one more NUL closes the list: ["a","b"] becomes
        // a\0b\0\0, 5 units or 10 bytes, and an empty list is one NUL, 2 bytes.
        std::u16string all;
        for (const auto& item : v["data"]) {
            if (!item.is_string()) return "value " + name + " needs texts";
            all += FromUtf8(item.get<std::string>());
            all += u'\0';
        }
        all += u'\0';
        bytes.assign(reinterpret_cast<const char*>(all.data()), all.size() * 2);
        regType = REG_MULTI_SZ;
    } else if (type == "REG_BINARY") {
        // The hex text is decoded straight into the bytes to store; an odd length or a non-hex
        // character refuses the value.
        if (!v.contains("hex") || !v["hex"].is_string() || !Unhex(v["hex"].get<std::string>(), bytes))
            return "value " + name + " needs hex";
        regType = REG_BINARY;
    } else {
        return "value " + name + " has an unknown type " + type;
    }
    if (RegSetValueExW(key, wname.c_str(), 0, regType, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size())) != ERROR_SUCCESS)
        return "value " + name + " cannot be written";
    return {};
}

// Creates the key if needed and writes the object's values in its own order. After the first
// failing value no more are written, but the key is still closed and that first error is returned.
std::string SetValues(HKEY root, const std::u16string& path, const json& values) {
    if (!values.is_object()) return "a registry key needs an object of values";
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return "key " + ToUtf8(path) + " cannot be made";
    std::string error;
    for (const auto& [name, v] : values.items())
        if (error.empty()) error = SetValue(key, name, v);
    RegCloseKey(key);
    return error;
}

// For the four types SetValue writes, this gives back the same shape SetValue reads ("type" with
// "data" or "hex"). Any other type keeps its raw bytes as hex.
json ValueJson(DWORD type, const std::string& bytes) {
    auto text = [&]() {
        // The bytes are read as UTF-16 units; an odd trailing byte is dropped.
        std::u16string t(bytes.size() / 2, u'\0');
        if (!t.empty()) std::memcpy(t.data(), bytes.data(), t.size() * 2);
        return t;
    };
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            std::u16string t = text();
            // Everything from the first NUL on is cut, the terminator included.
            if (auto end = t.find(u'\0'); end != std::u16string::npos) t.resize(end);
            return {{"type", type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ"}, {"data", ToUtf8(t)}};
        }
        case REG_DWORD: {
            DWORD n = 0;
            // Data shorter than four bytes reads as 0.
            if (bytes.size() >= 4) std::memcpy(&n, bytes.data(), 4);
            return {{"type", "REG_DWORD"}, {"data", n}};
        }
        case REG_MULTI_SZ: {
            std::u16string t = text();
            json items = json::array();
            // Every string up to the list's closing empty one; a list kept as
            // pairs with empty second entries (pending renames) shows them.
            size_t at = 0;
            // Splits at each NUL. An empty string is kept unless it sits at the very end. For
            // a\0\0b\0\0 the items are "a", "" and "b": the inner empty string stays and the
            // closing one ends the loop.
            while (at < t.size()) {
                size_t end = t.find(u'\0', at);
                if (end == std::u16string::npos) end = t.size();
                if (end == at && (end + 1 >= t.size() || t[end + 1] == u'\0') && end + 1 >= t.size()) break;
                items.push_back(ToUtf8(t.substr(at, end - at)));
                at = end + 1;
            }
            while (!items.empty() && items.back() == "") items.erase(items.end() - 1);
            return {{"type", "REG_MULTI_SZ"}, {"data", items}};
        }
        case REG_BINARY: return {{"type", "REG_BINARY"}, {"hex", Hex(bytes)}};
        // An unnamed type shows by its number, e.g. type 11 as "REG_11", which SetValue would
        // refuse as an unknown type.
        default: return {{"type", "REG_" + std::to_string(type)}, {"hex", Hex(bytes)}};
    }
}

// Adds the key under its full name, e.g. "HKEY_LOCAL_MACHINE\Software\X", then recurses into each
// subkey. A key that cannot be opened adds nothing.
void DumpKey(HKEY root, const std::u16string& path, const std::string& name, json& out) {
    HKEY key = nullptr;
    // An empty path opens the root itself.
    if (RegOpenKeyExW(root, path.empty() ? nullptr : path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    json values = json::object();
    std::vector<std::pair<std::string, json>> collected;  // sorted below
    for (DWORD i = 0;; ++i) {
        WCHAR vname[16384];
        DWORD cch = 16384, type = 0, size = 0;
        // This first call passes no data buffer and only learns the value's type and size; the
        // second call fetches the data into a buffer of that size.
        if (RegEnumValueW(key, i, vname, &cch, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::string data(size, '\0');
        // The first call overwrote cch with the name's length, so it is reset to the buffer size
        // before the name is read again.
        cch = 16384;
        RegEnumValueW(key, i, vname, &cch, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size);
        // Trimmed to the size the second call reports.
        data.resize(size);
        collected.emplace_back(ToUtf8(std::u16string(vname, cch)), ValueJson(type, data));
    }
    std::vector<std::u16string> children;
    for (DWORD i = 0;; ++i) {
        WCHAR kname[256];
        DWORD cch = 256;
        if (RegEnumKeyExW(key, i, kname, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(kname, cch);
    }
    // The handle is closed before recursing, so open handles do not pile up with the key's depth.
    RegCloseKey(key);
    // Values are sorted by folded name, so their insertion order does not depend on the case of
    // their names.
    std::sort(collected.begin(), collected.end(),
              [](const auto& a, const auto& b) { return Fold(a.first) < Fold(b.first); });
    for (auto& [n, v] : collected) values[n] = v;
    // A key without values is left out of the dump and shows only through its subkeys; an empty
    // leaf key disappears entirely.
    if (!collected.empty()) out[name] = values;
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return Fold(ToUtf8(a)) < Fold(ToUtf8(b)); });
    // Children are sorted the same case-insensitive way and each carries its parent's full name.
    for (const auto& c : children)
        DumpKey(root, path.empty() ? c : path + u"\\" + c, name + "\\" + ToUtf8(c), out);
}

// ---------------------------------------------------------------- files
// The host file that stands in for the machine file at `path`, if any.
const std::filesystem::path* ReplacementOf(const std::string& path, const FileReplacements& replacements) {
    // Only the last path component is compared, case-folded, so "C:\Windows\System32\qxdrv.dll"
    // matches "QXDRV.DLL" in any folder.
    const std::string name = Fold(path.substr(path.find_last_of('\\') + 1));
    for (const auto& [file, host] : replacements)
        if (Fold(file) == name) return &host;
    return nullptr;
}

// The content comes from the first source that applies: a replacement, then "text", then "hex",
// then "host"; with none of them the file is written empty. Returns an error line, or empty on
// success; Str and Member can also throw DescriptionError.
std::string WriteMachineFile(const json& f, const std::filesystem::path& baseDir, const std::string& at,
                             const FileReplacements& replacements) {
    std::string path = Str(f, "path", at);
    if (path.empty()) return "a file needs a path";
    std::u16string wpath = FromUtf8(path);
    std::string bytes;
    std::optional<std::filesystem::path> host;
    if (const std::filesystem::path* built = ReplacementOf(path, replacements)) {
        host = *built;
    } else if (f.contains("text")) {
        // Text is stored in the machine's ANSI code page, not as UTF-8.
        bytes = qx::core::ToAnsi(FromUtf8(Str(f, "text", at)));
    } else if (f.contains("hex")) {
        if (!Unhex(Str(f, "hex", at), bytes)) return "file " + path + ": bad hex";
    } else if (f.contains("host")) {
        // Relative to the description's folder; by std::filesystem's join rules an absolute "host"
        // path replaces that folder.
        host = baseDir / Str(f, "host", at);
    }
    if (host) {
        // A regular file of a bounded size only: a device or a FIFO named
        // here would feed or hold the set-up for ever.
        try {
            // Both replacements and "host" files go through this bounded read, so the same size
            // limit holds for both.
            bytes = qx::core::ReadInputFile(*host, {kMaxHostFileBytes});
        } catch (const qx::core::InputError& e) {
            return "file " + path + ": " + e.what();
        }
    }
    // Folders first, then the file through the platform, so names keep the
    // machine's rules.
    std::u16string folder = wpath.substr(0, wpath.find_last_of(u'\\'));
    // Creates each ancestor in turn: for C:\a\b\f.txt it tries "C:", then "C:\a", and the line
    // after creates "C:\a\b". Failures are ignored, so folders that already exist are fine.
    for (size_t at = folder.find(u'\\'); at != std::u16string::npos; at = folder.find(u'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    // Clears the attributes first, so a file left read-only by an earlier set-up can be replaced
    // by the create below.
    SetFileAttributesW(wpath.c_str(), 0);
    // CREATE_ALWAYS truncates an existing file, so a repeated set-up replaces the content rather
    // than appending to it.
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "file " + path + " cannot be written";
    DWORD written = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    if (!ok) return "file " + path + " cannot be written";
    // The time is parsed as %Y-%m-%dT%H:%M:%S and read as UTC by timegm. Both access and
    // modification times are set on the host file behind the machine path, and a failure of
    // utimensat is not reported.
    if (f.contains("mtime")) {
        std::tm tm{};
        std::istringstream in(Str(f, "mtime", at));
        in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
        if (in.fail()) return "file " + path + ": bad mtime";
        struct timespec times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
        auto host = qx::sim::SimSystem::Current()->HostPath(std::u16string_view(wpath));
        ::utimensat(AT_FDCWD, host.c_str(), times, 0);
    }
    // Set read-only only after the write and the times, since the mark would otherwise stop the
    // file being written.
    if (Member(f, "readOnly", false, at)) SetFileAttributesW(wpath.c_str(), FILE_ATTRIBUTE_READONLY);
    // The full Windows path is recorded once; a repeated set-up does not add it twice.
    if (Member(f, "locked", false, at)) {
        std::u16string full = qx::sim::FullWindowsPath(*qx::sim::SimSystem::Current(), wpath);
        qx::sim::UpdateMachineInfo([&](qx::sim::MachineInfo& m) {
            if (std::find(m.heldFiles.begin(), m.heldFiles.end(), full) == m.heldFiles.end())
                m.heldFiles.push_back(full);
        });
    }
    return {};
}

void DumpFiles(json& out) {
    auto* sys = qx::sim::SimSystem::Current();
    std::vector<std::string> held;
    for (const auto& f : qx::sim::CurrentMachineInfo().heldFiles) held.push_back(Fold(ToUtf8(f)));
    std::vector<std::pair<std::string, json>> files;
    std::vector<std::pair<std::string, json>> links;
    std::error_code ec;
    // Errors are put into ec instead of being thrown.
    for (const auto& drive : std::filesystem::directory_iterator(sys->Root(), ec)) {
        // Links are the host's, not the machine's: a drive or file that is
        // a link is skipped, and nothing outside the root is listed or read.
        std::string letter = drive.path().filename().string();
        if (letter.size() != 1 || drive.is_symlink() || !drive.is_directory()) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(drive.path(), ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_symlink() || !it->is_regular_file()) continue;
            std::string bytes;
            // A file that cannot be read is left out of the listing rather than listed without a
            // hash.
            if (qx::sim::ReadRegularFile(it->path(), bytes) != 0) continue;
            std::string rel = std::filesystem::relative(it->path(), drive.path()).string();
            std::replace(rel.begin(), rel.end(), '/', '\\');
            std::string path = letter + ":\\" + rel;
            struct stat st {};
            ::lstat(it->path().c_str(), &st);
            json entry{{"path", path},
                       {"size", bytes.size()},
                       {"sha256", Sha256Hex(bytes)},
                       {"readOnly", (st.st_mode & S_IWUSR) == 0}};
            if (std::find(held.begin(), held.end(), Fold(path)) != held.end()) entry["locked"] = true;
            files.emplace_back(path, entry);
            // Shell links: where they point and how they open.
            std::string target;
            int showCmd = 0;
            // Fold keeps the length, so the last four characters of the folded path are compared
            // with ".lnk". The file is listed as a link only when its bytes parse as a shell link.
            if (Fold(path).size() > 4 && Fold(path).compare(path.size() - 4, 4, ".lnk") == 0 &&
                qx::setup::ReadShellLinkText(bytes, &target, &showCmd))
                links.emplace_back(path, json{{"path", path},
                                              {"target", ToUtf8(qx::core::FromAnsi(target))},
                                              {"showCmd", showCmd}});
        }
    }
    // Both lists are sorted by folded path.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return Fold(a.first) < Fold(b.first); });
    json list = json::array();
    for (auto& [p, j] : files) list.push_back(j);
    out["files"] = list;
    std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return Fold(a.first) < Fold(b.first); });
    json linkList = json::array();
    for (auto& [p, j] : links) linkList.push_back(j);
    out["links"] = linkList;
}

// ---------------------------------------------------------------- spooler
// A spooler name or path: the spooler ends each at its first NUL, so one
// holding a NUL would store another name and is refused.
std::u16string SpoolerText(const std::string& text, const std::string& where) {
    std::u16string wide = FromUtf8(text);
    if (wide.find(u'\0') != std::u16string::npos)
        throw DescriptionError(where + ": " + json(text).dump() + " contains a NUL character");
    return wide;
}

// An absent key gives the fallback, but a key present with "" gives an empty text, not the
// fallback: a missing "port" becomes "LPT1:" while "port": "" stays empty.
std::u16string Text(const json& j, const char* key, const std::string& path, const char16_t* fallback = u"") {
    return j.contains(key) ? SpoolerText(Str(j, key, path), PathOf(path, key)) : std::u16string(fallback);
}

// Adds monitors, then ports, then drivers, then printers. The first failure returns at once:
// anything added before it stays, and later lists are not read.
std::string SetupSpooler(const json& d) {
    using namespace qx::spooler;
    // Both lists are type-checked before any monitor is added, so a "ports" that is not a list
    // throws before anything is added.
    const json monitors = ListOf(d, "monitors", ""), ports = ListOf(d, "ports", "");
    for (size_t i = 0; i < monitors.size(); ++i) {
        const json& m = monitors[i];
        const std::string at = Item("", "monitors", i);
        if (!AddTestMonitor({Text(m, "name", at), Text(m, "dll", at)})) return "monitor cannot be added";
    }
    for (size_t i = 0; i < ports.size(); ++i) {
        const json& p = ports[i];
        const std::string at = Item("", "ports", i);
        if (!AddTestPort({Text(p, "name", at), Text(p, "monitor", at), Text(p, "description", at)}))
            return "port cannot be added";
    }
    const json drivers = ListOf(d, "drivers", "");
    for (size_t i = 0; i < drivers.size(); ++i) {
        const json& j = drivers[i];
        const std::string at = Item("", "drivers", i);
        DriverSetup dr;
        dr.name = Text(j, "name", at);
        dr.driverPath = Text(j, "driverPath", at);
        dr.dataFile = Text(j, "dataFile", at);
        dr.configFile = Text(j, "configFile", at);
        dr.helpFile = Text(j, "helpFile", at);
        // Items that are not strings are skipped without an error; string items still get the NUL
        // check.
        for (const auto& f : ListOf(j, "dependentFiles", at))
            if (f.is_string()) dr.dependentFiles.push_back(SpoolerText(f.get<std::string>(), PathOf(at, "dependentFiles")));
        dr.monitorName = Text(j, "monitor", at);
        dr.defaultDataType = Text(j, "defaultDataType", at, u"RAW");
        // A driver without "version" gets 3.
        dr.version = Member<DWORD>(j, "version", 3u, at);
        if (!AddTestDriver(dr)) return "driver cannot be added";
    }
    const json printers = ListOf(d, "printers", "");
    for (size_t i = 0; i < printers.size(); ++i) {
        const json& j = printers[i];
        const std::string at = Item("", "printers", i);
        PrinterSetup p;
        p.name = Text(j, "name", at);
        p.driverName = Text(j, "driver", at);
        p.port = Text(j, "port", at, u"LPT1:");
        p.datatype = Text(j, "datatype", at, u"RAW");
        p.printProcessor = Text(j, "printProcessor", at, u"WinPrint");
        p.attributes = Member<DWORD>(j, "attributes", PRINTER_ATTRIBUTE_LOCAL, at);
        if (!AddTestPrinter(p)) return "printer cannot be added";
        // Printer data is written only when "data" is a non-empty object; any other value is
        // ignored without an error.
        if (auto data = j.find("data"); data != j.end() && data->is_object() && !data->empty())
            if (auto e = SetValues(HKEY_LOCAL_MACHINE, PrinterDataKeyOf(p.name), *data); !e.empty()) return e;
        DWORD jobs = Member<DWORD>(j, "jobs", 0u, at);
        // A count of 0 removes the printer's entry, so the record holds only non-zero counts,
        // keyed by the exact name given.
        qx::sim::UpdateMachineInfo([&](qx::sim::MachineInfo& m) {
            if (jobs) m.queuedJobs[p.name] = jobs;
            else m.queuedJobs.erase(p.name);
        });
    }
    return {};
}

// Writes drivers, printers, monitors and ports in the same member names SetupSpooler reads, plus
// the recorded launches and whether the spooler runs; every printer shows priority 1.
void DumpSpooler(json& out) {
    using namespace qx::spooler;
    auto info = qx::sim::CurrentMachineInfo();
    json drivers = json::array(), printers = json::array(), monitors = json::array(), ports = json::array();
    for (const auto& dr : ListDrivers()) {
        json deps = json::array();
        for (const auto& f : dr.dependentFiles) deps.push_back(ToUtf8(f));
        drivers.push_back({{"name", ToUtf8(dr.name)},
                           {"driverPath", ToUtf8(dr.driverPath)},
                           {"dataFile", ToUtf8(dr.dataFile)},
                           {"configFile", ToUtf8(dr.configFile)},
                           {"helpFile", ToUtf8(dr.helpFile)},
                           {"dependentFiles", deps},
                           {"monitor", ToUtf8(dr.monitorName)},
                           {"defaultDataType", ToUtf8(dr.defaultDataType)},
                           {"version", dr.version}});
    }
    for (const auto& p : ListPrinters()) {
        json data = json::object();
        json all = json::object();
        // DumpKey also adds each subkey as "k\sub"; only "k" itself is taken, so the printer data
        // below its own key is not shown.
        DumpKey(HKEY_LOCAL_MACHINE, PrinterDataKeyOf(p.name), "k", all);
        if (all.contains("k")) data = all["k"];
        DWORD jobs = 0;
        // Counts are summed over names that match without regard to case, so entries that differ
        // only in case add up.
        for (const auto& [name, n] : info.queuedJobs)
            if (Fold(ToUtf8(name)) == Fold(ToUtf8(p.name))) jobs += n;
        printers.push_back({{"name", ToUtf8(p.name)},
                            {"driver", ToUtf8(p.driverName)},
                            {"port", ToUtf8(p.port)},
                            {"datatype", ToUtf8(p.datatype)},
                            {"printProcessor", ToUtf8(p.printProcessor)},
                            {"attributes", p.attributes},
                            {"priority", 1},
                            {"jobs", jobs},
                            {"data", data}});
    }
    for (const auto& m : ListMonitors()) monitors.push_back({{"name", ToUtf8(m.name)}, {"dll", ToUtf8(m.dll)}});
    for (const auto& p : ListPorts())
        ports.push_back({{"name", ToUtf8(p.name)}, {"monitor", ToUtf8(p.monitor)}, {"description", ToUtf8(p.description)}});
    out["drivers"] = drivers;
    out["printers"] = printers;
    out["monitors"] = monitors;
    out["ports"] = ports;
    json launches = json::array();
    for (const auto& l : info.launches)
        launches.push_back({{"file", ToUtf8(qx::core::FromAnsi(l.file))},
                            {"resolved", ToUtf8(qx::core::FromAnsi(l.resolved))},
                            {"parameters", ToUtf8(qx::core::FromAnsi(l.parameters))},
                            {"exit", l.exitCode}});
    out["launches"] = launches;
    out["spoolerRunning"] = info.spoolerRunning;
}

// ---------------------------------------------------------------- setup
std::vector<std::string> AnsiList(const json& list) {
    // Items that are not strings are skipped; the rest are converted to the ANSI code page.
    std::vector<std::string> out;
    for (const auto& item : list)
        if (item.is_string()) out.push_back(qx::core::ToAnsi(FromUtf8(item.get<std::string>())));
    return out;
}

// Adds devices, then services, then stores "fonts" and "missingTools" in the set-up record. The
// first failure returns, leaving what was added before it.
std::string SetupDevices(const json& d) {
    const json devices = ListOf(d, "devices", "");
    for (size_t i = 0; i < devices.size(); ++i) {
        const json& j = devices[i];
        const std::string at = Item("", "devices", i);
        qx::setup::DeviceRecord device;
        device.instanceId = qx::core::ToAnsi(FromUtf8(Str(j, "instanceId", at)));
        device.setupClass = Str(j, "class", at);
        device.hardwareIds = AnsiList(ListOf(j, "hardwareIds", at));
        // A device without "present" counts as present.
        device.present = Member(j, "present", true, at);
        if (!qx::setup::AddDevice(device))
            return "device " + Str(j, "instanceId", at) + " needs an instance id and a class USB, Printer or PrintQueue";
    }
    const json services = ListOf(d, "services", "");
    for (size_t i = 0; i < services.size(); ++i) {
        const json& j = services[i];
        const std::string at = Item("", "services", i);
        std::string name = qx::core::ToAnsi(FromUtf8(Str(j, "name", at)));
        if (!qx::setup::AddService(name.c_str(), qx::core::ToAnsi(FromUtf8(Str(j, "imagePath", at))).c_str()))
            return "service " + Str(j, "name", at) + " cannot be added";
    }
    // Each list given replaces the record's member of that name whole. Only the list itself is
    // checked, not whether its items are names.
    for (const char* list : {"fonts", "missingTools"})
        if (auto it = d.find(list); it != d.end()) {
            if (!it->is_array()) return std::string("\"") + list + "\" must be a list of names";
            json names = *it;
            qx::setup::UpdateSetupRecord([&](nlohmann::json& record) { record[list] = names; });
        }
    return {};
}

void DumpDevices(json& out) {
    json devices = json::array();
    auto list = qx::setup::ListDevices();
    // Sorted by folded instance id, so the dump's order does not depend on the order the devices
    // were added.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return Fold(a.instanceId) < Fold(b.instanceId); });
    auto utf8 = [](const std::string& ansi) { return ToUtf8(qx::core::FromAnsi(ansi)); };
    for (const auto& d : list) {
        json ids = json::array();
        for (const auto& id : d.hardwareIds) ids.push_back(utf8(id));
        devices.push_back({{"instanceId", utf8(d.instanceId)},
                           {"class", d.setupClass},
                           {"hardwareIds", ids},
                           {"present", d.present},
                           {"driverInf", utf8(d.driverInf)}});
    }
    out["devices"] = devices;
    json services = json::array();
    for (const auto& [name, image] : qx::setup::ListServices())
        services.push_back({{"name", utf8(name)}, {"imagePath", utf8(image)}});
    out["services"] = services;
    nlohmann::json record = qx::setup::ReadSetupRecord();
    // "calls" is dumped too although set-up never writes it; a missing or non-list member shows as
    // an empty list.
    for (const char* list : {"fonts", "missingTools", "calls"})
        out[list] = record.contains(list) && record[list].is_array() ? json(record[list]) : json::array();
}

// Starts from the current machine record. Set-up here only adds or overwrites, so running it twice
// appends the launches twice. The record is saved before files, registry, devices and spooler are
// set up, so a later error leaves it saved.
std::string SetupChecked(const json& d, const std::filesystem::path& baseDir, const FileReplacements& replacements) {
    if (!d.is_object()) return "the description must be an object";
    qx::sim::MachineInfo info = qx::sim::CurrentMachineInfo();
    if (auto os = d.find("os"); os != d.end()) {
        if (!os->is_object()) return "\"os\" must be an object";
        // Members missing from "os" keep the machine's current values.
        info.os.major = Member(*os, "major", info.os.major, "os");
        info.os.minor = Member(*os, "minor", info.os.minor, "os");
        info.os.build = Member(*os, "build", info.os.build, "os");
        // Unlike the numbers, product, platform and arch fall back to fixed defaults. Any "os"
        // object without "product" makes the machine a workstation, even one that was a server.
        std::string product = Str(*os, "product", "os", "workstation");
        if (product != "workstation" && product != "server") return "\"product\" is workstation or server";
        info.os.productType = product == "workstation" ? VER_NT_WORKSTATION : VER_NT_SERVER;
        std::string platform = Str(*os, "platform", "os", "nt");
        if (platform != "nt" && platform != "9x") return "\"platform\" is nt or 9x";
        info.os.platformId = platform == "nt" ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
        std::string arch = Str(*os, "arch", "os", "x64");
        if (arch == "x64") info.architecture = qx::sim::kArchitectureX64;
        else if (arch == "x86") info.architecture = qx::sim::kArchitectureX86;
        else if (arch == "ia64") info.architecture = qx::sim::kArchitectureIa64;
        else return "\"arch\" is x64, x86 or ia64";
    }
    // The language changes only when "uiLanguage" is given.
    if (d.contains("uiLanguage")) {
        const std::string lang = Str(d, "uiLanguage", "");
        if (lang == "ja") info.uiLanguage = qx::sim::kLanguageJapanese;
        else if (lang == "en") info.uiLanguage = qx::sim::kLanguageEnglish;
        else return "\"uiLanguage\" is ja or en";
    }
    const json launches = ListOf(d, "launches", "");
    for (size_t i = 0; i < launches.size(); ++i) {
        const json& l = launches[i];
        const std::string at = Item("", "launches", i);
        qx::sim::LaunchRecord r;
        r.file = qx::core::ToAnsi(FromUtf8(Str(l, "file", at)));
        r.resolved = qx::core::ToAnsi(FromUtf8(Str(l, "resolved", at)));
        r.parameters = qx::core::ToAnsi(FromUtf8(Str(l, "parameters", at)));
        r.exitCode = Member<DWORD>(l, "exit", 0u, at);
        info.launches.push_back(r);
    }
    // A non-zero result is an error code and ends the set-up before any file is written.
    if (DWORD e = qx::sim::WriteMachineInfo(*qx::sim::SimSystem::Current(), info))
        return "cannot save the machine record (error " + std::to_string(e) + ")";
    qx::sim::SetCurrentOsVersion(info.os);
    const json files = ListOf(d, "files", "");
    // Files are written in list order; the first failure stops the set-up and leaves earlier files
    // in place.
    for (size_t i = 0; i < files.size(); ++i)
        if (auto e = WriteMachineFile(files[i], baseDir, Item("", "files", i), replacements); !e.empty()) return e;
    if (auto reg = d.find("registry"); reg != d.end()) {
        if (!reg->is_object()) return "\"registry\" must be an object";
        for (const auto& [key, values] : reg->items()) {
            HKEY root;
            std::u16string path;
            std::string rootName;
            if (!SplitKey(key, &root, &path, &rootName)) return "unknown registry root in " + key;
            // The same NUL rule as for value names: the key would otherwise be cut short and
            // another key written.
            if (path.find(u'\0') != std::u16string::npos)
                return "registry key " + json(key).dump() + " contains a NUL character";
            if (auto e = SetValues(root, path, values); !e.empty()) return e;
        }
    }
    if (auto e = SetupDevices(d); !e.empty()) return e;
    return SetupSpooler(d);
}

}  // namespace

// ReplacementOf matches these names against a file's last path component without regard to case,
// so the built modules replace the described DLLs wherever they are placed.
FileReplacements BuiltDriverModules(const std::filesystem::path& folder) {
    return {{"QXDRV.DLL", folder / "QXDRV.so"}, {"QXDRV1.DLL", folder / "QXDRV1.so"}};
}

// Returns an empty string on success, otherwise one error line.
std::string Setup(const json& d, const std::filesystem::path& baseDir, const FileReplacements& replacements) {
    try {
        // The machine's keys are saved once, at the end.
        qx::sim::RegistryBatch batch;
        std::string error = SetupChecked(d, baseDir, replacements);
        // The batch is committed even after an error, so keys written before the failure are kept.
        // A set-up error takes precedence over a failure to save.
        LSTATUS saved = batch.Commit();
        if (error.empty() && saved != ERROR_SUCCESS)
            error = "the registry cannot be saved (error " + std::to_string(saved) + ")";
        return error;
    } catch (const DescriptionError& e) {
        return e.what();
    } catch (const nlohmann::json::exception&) {
        // Every member is read through Member; this is the last guard.
        return "a member has the wrong type";
    }
}

// Builds the whole description, then keeps only the areas asked for. An architecture other than
// x64 or ia64 shows as x86, and any language other than English shows as ja.
json Dump(const std::vector<std::string>& areas) {
    json all;
    auto info = qx::sim::CurrentMachineInfo();
    all["os"] = {{"major", info.os.major},
                 {"minor", info.os.minor},
                 {"build", info.os.build},
                 {"product", info.os.productType == VER_NT_WORKSTATION ? "workstation" : "server"},
                 {"platform", info.os.platformId == VER_PLATFORM_WIN32_NT ? "nt" : "9x"},
                 {"arch", info.architecture == qx::sim::kArchitectureX64    ? "x64"
                          : info.architecture == qx::sim::kArchitectureIa64 ? "ia64"
                                                                           : "x86"}};
    all["uiLanguage"] = info.uiLanguage == qx::sim::kLanguageEnglish ? "en" : "ja";
    DumpFiles(all);
    json registry = json::object();
    // Each root is dumped under its long name, so the filters below compare against long names.
    for (const auto& r : kRoots) DumpKey(r.key, u"", r.name, registry);
    all["registry"] = registry;
    DumpSpooler(all);
    DumpDevices(all);
    if (areas.empty()) return all;
    json out = json::object();
    for (const auto& area : areas) {
        // "registry:hklm\Software" looks for "hkey_local_machine\software" and keeps that key and
        // those below it, but not "...\SoftwareX". An unknown root is skipped without an error.
        if (area.rfind("registry:", 0) == 0) {
            // The key with its root written long or short, and everything below.
            std::string key = area.substr(9);
            HKEY root;
            std::u16string path;
            std::string rootName;
            if (!SplitKey(key, &root, &path, &rootName)) continue;
            std::string wanted = Fold(path.empty() ? rootName : rootName + "\\" + ToUtf8(path));
            // Several registry areas add to the same member, and a key asked for twice is kept
            // once.
            json part = out.value("registry", json::object());
            for (const auto& [k, v] : registry.items())
                if (Fold(k) == wanted || Fold(k).rfind(wanted + "\\", 0) == 0) part[k] = v;
            out["registry"] = part;
        } else if (area.rfind("files:", 0) == 0) {
            // Trailing backslashes are dropped before one is added back, so "files:C:\" keeps
            // everything on drive C. The same files area given twice lists its files twice.
            std::string folder = Fold(area.substr(6));
            while (!folder.empty() && folder.back() == '\\') folder.pop_back();
            json part = out.value("files", json::array());
            for (const auto& f : all["files"])
                if (Fold(f["path"].get<std::string>()).rfind(folder + "\\", 0) == 0) part.push_back(f);
            out["files"] = part;
        } else if (all.contains(area)) {
            out[area] = all[area];
        }
    }
    return out;
}

// Renders a description as text: one table for each list present, one row for each element.
// Strings are shown bare and any other value as JSON, so a missing field shows "null".
std::string List(const json& d) {
    std::ostringstream out;
    if (d.contains("os")) {
        const auto& os = d["os"];
        // The numbers print as JSON values; product and arch must be strings or get throws.
        out << "OS " << os["major"] << "." << os["minor"] << " build " << os["build"] << " "
            << os["product"].get<std::string>() << " " << os["arch"].get<std::string>() << ", language "
            << d.value("uiLanguage", "") << "\n";
    }
    auto table = [&](const char* title, const char* key, std::vector<std::string> fields) {
        if (!d.contains(key)) return;
        out << "\n" << title << "\n";
        for (const auto& row : d[key]) {
            out << " ";
            for (const auto& f : fields) {
                auto v = row.value(f, json());
                out << " " << (v.is_string() ? v.get<std::string>() : v.dump());
            }
            out << "\n";
        }
    };
    table("Files (path, size, read-only)", "files", {"path", "size", "readOnly"});
    table("Shortcuts (path, target, show command)", "links", {"path", "target", "showCmd"});
    table("Drivers (name, driver, configuration, monitor)", "drivers", {"name", "driverPath", "configFile", "monitor"});
    table("Printers (name, driver, port, jobs)", "printers", {"name", "driver", "port", "jobs"});
    table("Monitors (name, DLL)", "monitors", {"name", "dll"});
    table("Ports (name, monitor, description)", "ports", {"name", "monitor", "description"});
    table("Launches (file, resolved, parameters, exit)", "launches", {"file", "resolved", "parameters", "exit"});
    table("Devices (instance id, class, present, driver INF)", "devices", {"instanceId", "class", "present", "driverInf"});
    table("Services (name, image path)", "services", {"name", "imagePath"});
    if (d.contains("registry")) {
        out << "\nRegistry\n";
        for (const auto& [key, values] : d["registry"].items()) {
            out << "  " << key << "\n";
            for (const auto& [name, v] : values.items())
                out << "    " << (name.empty() ? "(default)" : name) << " = "
                    << (v.contains("data") ? v["data"].dump() : v.value("hex", "")) << " ("
                    << v.value("type", "") << ")\n";
        }
    }
    return out.str();
}

// Reads the options before the command, decides both standard streams, then opens the machine and
// makes it current before running the command. It returns 0 on success and 1 on any fault.
int QxmachineMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const char* usage =
        "usage: qxmachine --root DIR setup [--built-driver] M.json | dump [AREA...] | list [AREA...] | reboot\n"
        "options:\n"
        "  --root DIR     the simulated machine's folder (needed)\n"
        "  -h, --help     this text\n"
        "commands:\n"
        "  setup [--built-driver] M.json\n"
        "                 sets the machine up from a description (host files relative to M.json);\n"
        "                 --built-driver: the description's QXDRV.DLL and QXDRV1.DLL get the built\n"
        "                 QXDRV.so and QXDRV1.so of qxmachine's own folder\n"
        "  dump [AREA]    the machine as the same description, JSON on standard output\n"
        "  list [AREA]    the same as tables for a person\n"
        "  reboot         carries out the deletions registered for the next restart and\n"
        "                 starts the spooler, as a restart does\n"
        "  AREA: a top-level key of the description, registry:KEY or files:FOLDER\n"
        "exit status:\n"
        "  0 done, 1 a usage or set-up fault (one line on standard error)\n";
    std::string root, wrong;
    bool help = false;
    size_t at = 0;
    // Every option is read before standard error is decided, so that a
    // --root after a misuse is known; the first misuse is said, and help
    // only where it came before it.
    while (at < args.size() && args[at].rfind("-", 0) == 0) {
        if (args[at] == "-h" || args[at] == "--help") {
            help = help || wrong.empty();
            ++at;
        } else if (args[at] == "--root" && at + 1 < args.size() && !args[at + 1].empty()) {
            root = args[at + 1];
            at += 2;
        } else {
            if (wrong.empty()) wrong = args[at] == "--root" ? "--root needs a value" : "unknown option " + args[at];
            ++at;
        }
    }
    const std::string command = at < args.size() ? args[at] : "";
    // Neither standard stream may write over the machine or the description
    // set up from; standard error is decided first, so that where it may not
    // be written nothing is said.
    qx::sim::RunFiles files{{}, root.empty() ? std::nullopt : std::optional<std::filesystem::path>(root)};
    // For setup the last word is taken as the description file, so standard output cannot be
    // pointed at it.
    if (command == "setup" && at + 1 < args.size()) files.inputs.push_back({"the machine description", args.back()});
    if (!files.DecideStandardError().empty()) return 1;
    if (std::string why = files.DecideStandardOutput(); !why.empty()) {
        err << "qxmachine: " << why << "\n";
        return 1;
    }
    // Help is answered after the streams are decided but before --root or the command is checked,
    // so --help works without them.
    if (help) {
        out << usage;
        return 0;
    }
    // Only one fault is said: a misuse first, then a missing root, then a missing command.
    if (!wrong.empty() || root.empty() || command.empty()) {
        err << "qxmachine: "
            << (!wrong.empty() ? wrong
                : root.empty()  ? "--root DIR is needed"
                                : "a command is needed: setup, dump, list or reboot")
            << " (qxmachine --help lists the options)\n";
        return 1;
    }
    // Looking at a machine never makes one: a misspelt folder is named, not
    // listed as an empty machine.
    const bool looks = command == "dump" || command == "list";
    if (looks && !qx::sim::HoldsMachine(root)) {
        std::error_code ec;
        const bool exists = std::filesystem::exists(root, ec);
        err << "qxmachine: " << qx::host::ShownFolder(root)
            << (exists ? " holds no machine" : " does not exist")
            << "; qxmachine setup makes one, or a qxprint or qxui run whose printer says \"add\": true\n";
        return 1;
    }
    // Making machines is qxmachine's job: a folder that does not exist yet is
    // what it is asked for, and only one holding other files is noted, once
    // the machine is made there.
    std::error_code exists;
    // The note is worked out before the machine is opened in the folder, and it is printed only
    // once the opening succeeds, so a failed opening says only its own error.
    const std::string note = std::filesystem::exists(root, exists) ? qx::host::NewMachineNote(root) : std::string();
    std::unique_ptr<qx::sim::SimSystem> opened;
    try {
        // Looking takes no claim: a temporary machine, live or left by a
        // killed run, keeps its mark.
        opened = std::make_unique<qx::sim::SimSystem>(root, false, looks);
    } catch (const qx::sim::SetupError& e) {
        err << "qxmachine: " << e.what() << "\n";
        return 1;
    }
    if (!note.empty()) err << "qxmachine: " << note << "\n";
    qx::sim::SimSystem& machine = *opened;
    // Made current so the helpers above that call SimSystem::Current() and the machine record act
    // on this machine.
    machine.MakeCurrent();
    std::vector<std::string> rest(args.begin() + static_cast<long>(at) + 1, args.end());
    auto misuse = [&](const std::string& why) {
        err << "qxmachine: " << why << " (qxmachine --help lists the options)\n";
        return 1;
    };
    if (command == "setup") {
        FileReplacements replacements;
        // --built-driver is recognised only as the first word after setup.
        if (!rest.empty() && rest[0] == "--built-driver") {
            rest.erase(rest.begin());
            std::error_code ec;
            auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
            // The modules are taken from the executable's own folder, or from the current folder
            // when /proc/self/exe cannot be read.
            replacements = BuiltDriverModules(ec ? std::filesystem::current_path() : self.parent_path());
            // Both modules before anything is set up, so a missing one makes nothing.
            for (const auto& [name, module] : replacements) {
                if (!std::filesystem::is_regular_file(module, ec)) {
                    err << "qxmachine: --built-driver: " << module.string() << " (for " << name << "): no such file\n";
                    return 1;
                }
            }
        }
        if (rest.size() != 1) return misuse("setup takes one machine description");
        json d;
        try {
            d = qx::core::ReadOrderedJsonFile(rest[0]);
        } catch (const qx::core::InputError& e) {
            err << "qxmachine: " << e.what() << "\n";
            return 1;
        }
        // Host files resolve against the description's folder; for a bare "M.json" that folder is
        // empty, so they resolve against the current folder.
        std::string e = Setup(d, std::filesystem::path(rest[0]).parent_path(), replacements);
        if (!e.empty()) {
            err << "qxmachine: " << rest[0] << ": " << e << "\n";
            return 1;
        }
        return 0;
    }
    // Output that cannot be written (standard output closed, a full disk)
    // is a fault like any other.
    auto written = [&]() {
        // The flush's result is checked, so output lost to a closed stream or a full disk still
        // ends with status 1.
        if (out.flush()) return 0;
        err << "qxmachine: cannot write to standard output\n";
        return 1;
    };
    // A registry the machine refuses (its own line says why) would dump as
    // empty: a fault, not a machine without keys.
    auto registryReadable = [&]() {
        HKEY probe = nullptr;
        // Only ERROR_BADDB counts as unreadable; other results let the dump go on, and a key that
        // was opened is closed.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &probe) == ERROR_BADDB) {
            err << "qxmachine: the machine's registry cannot be read\n";
            return false;
        }
        if (probe) RegCloseKey(probe);
        return true;
    };
    if ((command == "dump" || command == "list") && !registryReadable()) return 1;
    if (command == "dump") {
        // Indented one space per level.
        out << Dump(rest).dump(1) << "\n";
        return written();
    }
    if (command == "list") {
        // The list uses the same filtered dump, so areas work the same way for dump and list.
        out << List(Dump(rest));
        return written();
    }
    if (command == "reboot") {
        if (!rest.empty()) return misuse("reboot takes no more words");
        const qx::sim::RestartOutcome restart = qx::sim::CarryOutPendingDeletions();
        // A list that cannot be read (a damaged registry) is no empty list:
        // nothing was deleted, and the machine is not restarted.
        if (restart.readError != ERROR_SUCCESS) {
            err << "qxmachine: the list of deletions at restart cannot be read: error " << restart.readError << "\n";
            return 1;
        }
        // The count is printed before the update is checked, so it appears even when the run then
        // fails.
        out << restart.deleted << " files deleted at restart\n";
        // Entries left on the list would delete at the next restart what is
        // placed at their names meanwhile.
        if (restart.updateError != ERROR_SUCCESS) {
            err << "qxmachine: the list of deletions at restart cannot be updated: error " << restart.updateError
                << "\n";
            return 1;
        }
        // A run stopped (a kill, a full disk) between its spooler's stop and
        // start leaves it stopped: the restart starts it again.
        if (DWORD e = qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.spoolerRunning = true; })) {
            err << "qxmachine: the spooler cannot be started: error " << e << "\n";
            return 1;
        }
        return 0;
    }
    // Any other word is an unknown command, said with the list of valid ones.
    return misuse("unknown command " + command + "; the commands are setup, dump, list and reboot");
}

}  // namespace qxmachine
