#include "platform/sim/restart_list.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/paths.h"
#include "platform/sim/registry.h"
#include "platform/sim/registry_text.h"

namespace qx::sim {
namespace {

constexpr char16_t kSessionManager[] = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char16_t kPendingValue[] = u"PendingFileRenameOperations";
constexpr std::u16string_view kNtPrefix = u"\\??\\";
constexpr std::u16string_view kPrefixes[] = {kNtPrefix, u"\\\\?\\"};

std::u16string_view WithoutPrefix(std::u16string_view path) {
    for (std::u16string_view prefix : kPrefixes)
        if (path.starts_with(prefix)) return path.substr(prefix.size());
    return path;
}

// The file an entry names: its path without the prefix where that is a full
// path on a drive. Any other entry names no file the same for every process
// and so names none, whatever a process's current directory.
std::optional<std::u16string_view> NamedFile(std::u16string_view source) {
    const std::u16string_view name = WithoutPrefix(source);
    if (!IsFullDrivePath(name)) return std::nullopt;
    return name;
}

// The one form in which two names of a file are compared: of an entry, the
// file it names (NamedFile); of a caller, its own name of a file.
std::u16string Canonical(const SimSystem& sys, std::u16string_view path) {
    return Fold(FullWindowsPath(sys, WithoutPrefix(path)));
}

// The list as a value holds it: UTF-16 units (a last odd byte kept apart),
// cut into its pairs. What follows the pairs (the list's terminator, a cut
// pair, anything after) is the rest, kept as it is. A value of another type
// holds no list.
struct List {
    struct Pair {
        size_t at = 0, end = 0;  // the pair's units, its terminators included
        std::u16string_view source;  // as written, with its prefix
        bool deletion = false;
    };
    std::u16string units;
    std::vector<BYTE> odd;
    std::vector<Pair> pairs;
    size_t rest = 0;

    explicit List(const ValueToEdit& value) {
        if (value.present && value.type == REG_MULTI_SZ) {
            units.resize(value.data.size() / 2);
            std::memcpy(units.data(), value.data.data(), units.size() * 2);
            odd.assign(value.data.begin() + static_cast<std::ptrdiff_t>(units.size() * 2), value.data.end());
        }
        while (rest < units.size() && units[rest] != u'\0') {
            const size_t sourceEnd = units.find(u'\0', rest);
            const size_t targetEnd = sourceEnd == std::u16string::npos ? sourceEnd : units.find(u'\0', sourceEnd + 1);
            if (targetEnd == std::u16string::npos) break;
            const std::u16string_view source = std::u16string_view(units).substr(rest, sourceEnd - rest);
            pairs.push_back({rest, targetEnd + 1, source, targetEnd == sourceEnd + 1});
            rest = targetEnd + 1;
        }
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    std::u16string_view Units(const Pair& pair) const {
        return std::u16string_view(units).substr(pair.at, pair.end - pair.at);
    }

    // Stores the pairs `keep` passes, then `added` (whole pairs), then the
    // rest (a terminator where the list had none); a list left without a
    // pair and with nothing but terminators is removed.
    template <class Keep>
    void StoreInto(ValueToEdit& value, Keep keep, std::u16string_view added = {}) const {
        std::u16string out;
        for (const Pair& pair : pairs)
            if (keep(pair)) out += Units(pair);
        out += added;
        const bool terminated = rest < units.size();
        out += terminated ? std::u16string_view(units).substr(rest) : std::u16string_view(u"\0", 1);
        std::vector<BYTE> data(out.size() * 2);
        std::memcpy(data.data(), out.data(), data.size());
        data.insert(data.end(), odd.begin(), odd.end());
        if (std::all_of(data.begin(), data.end(), [](BYTE b) { return b == 0; })) {
            value = {};
            return;
        }
        value = {true, REG_MULTI_SZ, std::move(data)};
    }
};

// Whether `pair` registers the deletion of the file of form `canonical`.
bool DeletionOf(const SimSystem& sys, const List::Pair& pair, const std::u16string& canonical) {
    if (!pair.deletion) return false;
    const auto file = NamedFile(pair.source);
    return file && Canonical(sys, *file) == canonical;
}

// Applies `edit` to the list under the machine's lock, making the key when
// `create` (otherwise a machine without the key has no list to edit). A
// batch may apply the edit again at its commit: it holds its own copies.
LSTATUS EditList(bool create, const ValueEdit& edit) {
    HKEY key = nullptr;
    constexpr REGSAM kAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;
    LSTATUS rc = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, 0, kAccess, nullptr,
                                          &key, nullptr)
                        : RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, kAccess, &key);
    if (!create && rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    rc = EditValue(key, kPendingValue, edit);
    RegCloseKey(key);
    return rc;
}

// The list as this run sees it, without a change: ERROR_SUCCESS (a machine
// without the key or the value has an empty one) or the registry's error.
LSTATUS ReadList(ValueToEdit& value) {
    value = {};
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key);
    if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (rc != ERROR_SUCCESS) return rc;
    DWORD size = 0;
    rc = RegQueryValueExW(key, kPendingValue, nullptr, &value.type, nullptr, &size);
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        value.data.resize(size);
        rc = RegQueryValueExW(key, kPendingValue, nullptr, &value.type, value.data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            value.data.resize(size);
            value.present = true;
            break;
        }
    }
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS) return rc;
    value = {};
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

}  // namespace

BOOL DeleteAtRestart(std::u16string_view name) {
    SimSystem* sys = SimSystem::Current();
    if (!sys) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::u16string full = FullWindowsPath(*sys, WithoutPrefix(name));
    // Only a file on a drive can be listed: any other entry matches nothing
    // and would be dropped at the restart without its deletion.
    if (!IsFullDrivePath(full)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string canonical = Fold(full);
    std::u16string pair = std::u16string(kNtPrefix) + full;
    pair += u'\0';
    pair += u'\0';  // an empty new name: a deletion
    const LSTATUS rc = EditList(true, [sys, canonical, pair](ValueToEdit& value) {
        const List list(value);
        for (const auto& p : list.pairs)
            if (DeletionOf(*sys, p, canonical)) return;
        list.StoreInto(value, [](const List::Pair&) { return true; }, pair);
    });
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return FALSE;
    }
    return TRUE;
}

LONG KeepAtRestart(std::u16string_view name) {
    SimSystem* sys = SimSystem::Current();
    if (!sys) return ERROR_PATH_NOT_FOUND;
    const std::u16string canonical = Canonical(*sys, name);
    auto listed = [sys, canonical](const List::Pair& p) { return DeletionOf(*sys, p, canonical); };
    const LSTATUS rc = EditList(false, [listed](ValueToEdit& value) {
        const List list(value);
        if (std::any_of(list.pairs.begin(), list.pairs.end(), listed))
            list.StoreInto(value, [&](const List::Pair& p) { return !listed(p); });
    });
    // Where the list may not be written, nothing to take back is no failure.
    if (rc == ERROR_ACCESS_DENIED) {
        ValueToEdit value;
        if (ReadList(value) != ERROR_SUCCESS) return rc;
        const List list(value);
        if (std::none_of(list.pairs.begin(), list.pairs.end(), listed)) return ERROR_SUCCESS;
    }
    return rc;
}

std::vector<std::u16string> PendingDeletions() {
    std::vector<std::u16string> names;
    ValueToEdit value;
    if (ReadList(value) != ERROR_SUCCESS) return names;
    const List list(value);
    for (const auto& p : list.pairs)
        if (p.deletion) names.emplace_back(WithoutPrefix(p.source));
    return names;
}

RestartOutcome CarryOutPendingDeletions() {
    RestartOutcome outcome;
    ValueToEdit value;
    // A list that cannot be read is no empty list: nothing is deleted.
    if ((outcome.readError = ReadList(value)) != ERROR_SUCCESS) return outcome;
    const List list(value);
    std::vector<std::u16string> carried;  // the pairs carried out, as written
    for (const auto& p : list.pairs) {
        if (!p.deletion) continue;
        // An entry that names no file goes without a deletion.
        if (const auto file = NamedFile(p.source)) {
            const std::u16string name(*file);
            SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (DeleteFileW(name.c_str())) ++outcome.deleted;
        }
        carried.emplace_back(list.Units(p));
    }
    if (carried.empty()) return outcome;
    // Entries registered meanwhile stay for the next restart.
    outcome.updateError = EditList(false, [carried](ValueToEdit& value) {
        const List now(value);
        // Each pair carried out takes one pair written the same off the list.
        std::vector<bool> taken(now.pairs.size());
        std::vector<std::u16string> left = carried;
        for (size_t i = 0; i < now.pairs.size(); ++i) {
            auto it = std::find(left.begin(), left.end(), now.Units(now.pairs[i]));
            if (it == left.end()) continue;
            left.erase(it);
            taken[i] = true;
        }
        if (left.size() == carried.size()) return;
        now.StoreInto(value, [&](const List::Pair& p) { return !taken[static_cast<size_t>(&p - now.pairs.data())]; });
    });
    return outcome;
}

}  // namespace qx::sim
