// The registry of the simulated machine. The tree lives in memory and is
// written to registry.json in the machine's root by every call that changes
// it, before the call returns, unless a RegistryBatch holds the saves back
// to its end; RegFlushKey saves too, and so does the machine when it goes.
// Writing a value as it already stands changes nothing and saves nothing. A
// save replaces the file whole (rootfiles.h), so a failed save keeps the old
// file; the call (or the batch's commit) then answers the save's error and
// the unsaved changes are dropped: the tree returns to the file as saved, so
// nothing a program was told failed turns up later. A save runs under the
// machine's lock and, when another run saved since this one read the file,
// reads it again and applies this run's changes (kept in a journal) to it,
// so two runs on one machine lose none of each other's changes (an edit of
// a value, EditValue, is kept as the edit, so it is applied to the value as
// the other run left it); a change to a key that the other run deleted
// meanwhile is not applied, so a deleted key does not come back, and a key
// that had to be new (CreateNewKey) and that the other run made (or one of
// its kin) fails the save with its error. A key's creation looks for it in
// the file as saved, under the machine's lock. A batch abandoned drops its
// changes as a failed save does (a copy of the tree stands for the file
// when the registry is kept in memory). The file is read again whenever
// another run changed it (unless this run holds unsaved changes), so
// separate program runs on one machine see the same data. A file that
// cannot be read as a registry is reported and left alone: the registry
// refuses every call until the file is mended. Handles remember the path
// they were opened on and their access, and are resolved on every call.
// A temporary machine that only its own run opens may keep the registry in
// memory instead (KeepRegistryInMemory): its tree is then the registry and
// the file is neither written nor read again.
#include "platform/sim/registry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/jsonparse.h"
#include "platform/sim/files.h"
#include "platform/sim/registry_text.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {
namespace {

constexpr LSTATUS kKeyDeleted = 1018;  // ERROR_KEY_DELETED
constexpr const char* kFileName = "registry.json";
// Keys nest at most this deep below a root; deeper ones are neither created
// nor loaded.
constexpr size_t kMaxKeyDepth = 512;
// The file's nesting for keys that deep: the top object, the root's object,
// then an array and an object per level, and a value's array and object.
constexpr int kMaxFileDepth = 2 * kMaxKeyDepth + 4;
// The largest registry file read: far beyond any machine's, small enough to
// be held in memory with its tree.
constexpr uint64_t kMaxFileBytes = 256u << 20;

// What makes a registry file unreadable, for the message.
struct Damaged {
    std::string why;
};

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    // The value's text in the file, made by the first save that needs it;
    // emptied whenever the value changes.
    mutable std::string text;
};


struct Key {
    std::u16string name;
    std::map<std::u16string, std::unique_ptr<Key>> children;  // by folded name
    std::vector<Value> values;                                 // in creation order

    std::vector<Value>::iterator ValueAt(std::u16string_view valueName) {
        return std::find_if(values.begin(), values.end(), [&](const Value& v) { return SameFolded(v.name, valueName); });
    }
    Value* FindValue(std::u16string_view valueName) {
        auto it = ValueAt(valueName);
        return it == values.end() ? nullptr : &*it;
    }
    bool HasValue(std::u16string_view valueName) const {
        return std::any_of(values.begin(), values.end(), [&](const Value& v) { return SameFolded(v.name, valueName); });
    }
};

std::unique_ptr<Key> Clone(const Key& key) {
    auto copy = std::make_unique<Key>();
    copy->name = key.name;
    copy->values = key.values;
    for (const auto& [folded, child] : key.children) copy->children.emplace(folded, Clone(*child));
    return copy;
}

// No component of a path stands for any key.
constexpr size_t kNoKin = static_cast<size_t>(-1);

// Whether the tree below `from` holds the key of `path` (from component
// `at` on), one holding the value `mark` when a mark is given; at the
// component `anyAt` any key stands for the one named (a key's kin).
bool Holds(const Key& from, const std::vector<std::u16string>& path, size_t at, size_t anyAt,
           std::u16string_view mark) {
    if (at == path.size()) return mark.empty() || from.HasValue(mark);
    if (at == anyAt)
        return std::any_of(from.children.begin(), from.children.end(),
                           [&](const auto& child) { return Holds(*child.second, path, at + 1, anyAt, mark); });
    auto it = from.children.find(path[at]);
    return it != from.children.end() && Holds(*it->second, path, at + 1, anyAt, mark);
}

enum Root { kMachine, kUsers, kCurrentUser, kRootCount };
constexpr const char16_t* kRootNames[kRootCount] = {u"HKEY_LOCAL_MACHINE", u"HKEY_USERS", u"HKEY_CURRENT_USER"};

// A full key location: root and folded components below it.
struct Location {
    Root root = kMachine;
    std::vector<std::u16string> path;
};

struct OpenKey {
    Location loc;
    REGSAM access = 0;
    // The key, as last found; good while the registry's generation stays.
    Key* key = nullptr;
    uint64_t generation = 0;
};

// One change of the tree, kept until it is saved.
struct Change {
    enum Kind { kCreateKey, kSetValue, kDeleteValue, kDeleteKey, kEditValue, kRequire } kind = kCreateKey;
    Root root = kMachine;
    std::vector<std::u16string> path;   // folded
    std::vector<std::u16string> names;  // the keys' names as kept, for making them
    Value value;                        // the value set, or the name of the one deleted or edited
    size_t existed = 0;                 // kCreateKey: how many keys of the path were there already
    // kCreateKey of a key that must be new: the error its save answers when
    // the file as saved holds the key (another run made it); 0 for a key
    // that may be opened. With a mark, only a key holding the value of that
    // name counts; the component `anyAt` of the path, when there is one,
    // stands for any key (the key's kin count too).
    LSTATUS existsError = ERROR_SUCCESS;
    std::u16string mark{};
    size_t anyAt = kNoKin;
    ValueEdit edit{};  // kEditValue: applied again to the value as the file holds it
    // kRequire: what the changes after it require of the machine (Require),
    // decided again on the tree the journal is applied to up to it.
    Requirement requirement{};
};

// Applies `edit` to the value `name` of `key`; whether it changed anything.
bool ApplyEdit(Key& key, const std::u16string& name, const ValueEdit& edit) {
    auto it = key.ValueAt(name);
    ValueToEdit value;
    if (it != key.values.end()) value = {true, it->type, it->data};
    edit(value);
    if (!value.present) {
        if (it == key.values.end()) return false;
        key.values.erase(it);
        return true;
    }
    if (it == key.values.end()) {
        key.values.push_back(Value{name, value.type, std::move(value.data), {}});
        return true;
    }
    if (it->type == value.type && it->data == value.data) return false;
    it->type = value.type;
    it->data = std::move(value.data);
    it->text.clear();
    return true;
}

// Whether the registry may store `name`, a key's or a value's: only whole
// UTF-16. The file keeps names as UTF-8, where a lone surrogate has no form:
// saved as U+FFFD, two such names would be one, which the next load
// refuses. Windows keeps such names; every call that would store one here
// answers ERROR_INVALID_PARAMETER and stores nothing.
bool StorableName(std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF && (++i == name.size() || name[i] < 0xDC00 || name[i] > 0xDFFF)) return false;
    }
    return true;
}

std::vector<std::u16string> SplitPath(std::u16string_view text) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\\', start);
        if (end == std::u16string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsPrefix(const Location& prefix, const Location& loc) {
    if (prefix.root != loc.root || prefix.path.size() > loc.path.size()) return false;
    return std::equal(prefix.path.begin(), prefix.path.end(), loc.path.begin());
}

// Rights that change a key or what is below it.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

REGSAM MapGeneric(REGSAM sam) {
    if (sam & GENERIC_READ) sam |= KEY_READ;
    if (sam & GENERIC_WRITE) sam |= KEY_WRITE;
    if (sam & GENERIC_EXECUTE) sam |= KEY_EXECUTE;
    if (sam & GENERIC_ALL) sam |= KEY_ALL_ACCESS;
    if (sam & MAXIMUM_ALLOWED) sam |= KEY_ALL_ACCESS;
    return sam & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
}

// The two lower-case hexadecimal digits of each byte value.
constexpr auto kHexPairs = [] {
    constexpr char digits[] = "0123456789abcdef";
    std::array<char, 512> pairs{};
    for (int b = 0; b < 256; ++b) {
        pairs[2 * b] = digits[b >> 4];
        pairs[2 * b + 1] = digits[b & 15];
    }
    return pairs;
}();

// Appends the bytes as hexadecimal digits, two per byte.
void AppendHex(std::string& out, const std::vector<BYTE>& data) {
    size_t at = out.size();
    out.resize(at + data.size() * 2);
    char* p = out.data() + at;
    for (BYTE b : data) {
        std::memcpy(p, &kHexPairs[2 * b], 2);
        p += 2;
    }
}

std::vector<BYTE> Unhex(const std::string& text) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw Damaged{"value data is not hexadecimal"};
    };
    if (text.size() % 2) throw Damaged{"value data has an odd number of digits"};
    std::vector<BYTE> out(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<BYTE>(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
    return out;
}

// The file is JSON exactly as the JSON library writes it without
// indentation: object members in the order of their names, strings escaped
// as it escapes them (quote, backslash and control characters only; names
// are always valid UTF-8). It is written directly, and each value's text is
// kept until the value changes, so a save costs about a copy of the file.
void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out.push_back(digits[c >> 4]);
                out.push_back(digits[c & 15]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

const std::string& ValueText(const Value& v) {
    if (v.text.empty()) {
        v.text = "{\"data\":\"";
        AppendHex(v.text, v.data);
        v.text += "\",\"name\":";
        AppendJsonString(v.text, ToUtf8(v.name));
        v.text += ",\"type\":" + std::to_string(v.type) + "}";
    }
    return v.text;
}

void AppendKeyJson(std::string& out, const Key& key) {
    out += "{\"keys\":[";
    bool first = true;
    for (const auto& [folded, child] : key.children) {
        if (!first) out.push_back(',');
        first = false;
        AppendKeyJson(out, *child);
    }
    out += "],\"name\":";
    AppendJsonString(out, ToUtf8(key.name));
    out += ",\"values\":[";
    for (size_t i = 0; i < key.values.size(); ++i) {
        if (i) out.push_back(',');
        out += ValueText(key.values[i]);
    }
    out += "]}";
}

const nlohmann::json& Member(const nlohmann::json& j, const char* name, nlohmann::json::value_t type) {
    static const nlohmann::json kMissing;
    auto it = j.find(name);
    if (it == j.end()) return kMissing;
    if (it->type() != type) throw Damaged{std::string("\"") + name + "\" has the wrong type"};
    return *it;
}

std::string StringMember(const nlohmann::json& j, const char* name) {
    const auto& m = Member(j, name, nlohmann::json::value_t::string);
    return m.is_null() ? std::string() : m.get<std::string>();
}

// A key's place while the file is read: the keys above it, for the message
// that names where the file is damaged.
struct Where {
    const Where* above;
    std::u16string_view name;
    size_t depth;
};

std::string PathText(const Where& where) {
    std::string text = where.above ? PathText(*where.above) + "\\" : std::string();
    return text + ToUtf8(where.name);
}

// Reads the key `j` below the key `above`, or the hive `hive` (named by its
// member: the name it holds itself is not kept). A key that no call could
// reach or that would hide another is damage, not something to drop or
// merge quietly: a key without a name or with a backslash in it, two keys
// of one name in a key, two values of one name in a key (names compared as
// every call compares them).
std::unique_ptr<Key> KeyFromJson(const nlohmann::json& j, const Where* above, std::u16string_view hive = {}) {
    if (!j.is_object()) throw Damaged{"a key is not an object"};
    const size_t depth = above ? above->depth + 1 : 0;
    if (depth > kMaxKeyDepth) throw Damaged{"keys nest deeper than " + std::to_string(kMaxKeyDepth) + " levels"};
    auto key = std::make_unique<Key>();
    key->name = FromUtf8(StringMember(j, "name"));
    if (!above) key->name = hive;
    const Where here{above, key->name, depth};
    const auto damaged = [](const Where& in, const char* what, std::u16string_view name) {
        std::string quoted;
        AppendJsonString(quoted, ToUtf8(name));
        return Damaged{"not a registry file (damaged): " + PathText(in) + " holds " + what + " " + quoted};
    };
    if (above && (key->name.empty() || key->name.find(u'\\') != std::u16string::npos))
        throw damaged(*above, "a key named", key->name);
    std::vector<std::u16string> valueNames;
    for (const auto& v : Member(j, "values", nlohmann::json::value_t::array)) {
        if (!v.is_object()) throw Damaged{"a value is not an object"};
        auto type = v.find("type");
        if (type == v.end() || !type->is_number_unsigned() || type->get<uint64_t>() > 0xFFFFFFFFu)
            throw Damaged{"a value has no valid type"};
        key->values.push_back(
            Value{FromUtf8(StringMember(v, "name")), type->get<DWORD>(), Unhex(StringMember(v, "data")), {}});
        valueNames.push_back(Fold(key->values.back().name));
    }
    std::sort(valueNames.begin(), valueNames.end());
    if (auto twice = std::adjacent_find(valueNames.begin(), valueNames.end()); twice != valueNames.end())
        throw damaged(here, "two values named", key->FindValue(*twice)->name);
    for (const auto& c : Member(j, "keys", nlohmann::json::value_t::array)) {
        auto child = KeyFromJson(c, &here);
        std::u16string folded = Fold(child->name);
        if (key->children.contains(folded)) throw damaged(here, "two keys named", child->name);
        key->children.emplace(std::move(folded), std::move(child));
    }
    return key;
}

}  // namespace

// The registry of one machine, attached to its SimSystem.
class RegistryState {
public:
    explicit RegistryState(SimSystem& system) : system_(system), file_(system.Root() / kFileName) {
        for (int r = 0; r < kRootCount; ++r) {
            roots_[r] = std::make_unique<Key>();
            roots_[r]->name = kRootNames[r];
        }
        LoadIfChanged();
    }

    // The last batch of changes is kept when the machine goes.
    ~RegistryState() {
        if (dirty_) Save();
    }

    // Recursive: a step run under it (WhileSaved) may call the registry.
    std::recursive_mutex mutex;

    // Brings the tree up to date with the file when another run changed it;
    // unsaved changes of this run are kept instead.
    void LoadIfChanged() {
        if (dirty_ || inMemory_) return;
        auto stamp = Stamp();
        if (!stamp) {
            if (fault_ == ERROR_SUCCESS) return;  // no file yet, or it went: keep what we have
            stamp = FileStamp{};
        }
        if (checked_ && *stamp == stamp_) return;
        checked_ = true;
        stamp_ = *stamp;
        try {
            std::unique_ptr<Key> roots[kRootCount];
            ReadRoots(stamp->present, roots);
            for (int r = 0; r < kRootCount; ++r) roots_[r] = std::move(roots[r]);
            ++generation;
            fault_ = ERROR_SUCCESS;
        } catch (const Damaged& d) {
            Refuse(d.why);
        } catch (const nlohmann::json::exception&) {
            Refuse("not a registry file (damaged)");
        } catch (const std::bad_alloc&) {
            Refuse("too large for the memory left");
        }
    }

    // Why the registry refuses calls (ERROR_SUCCESS when it does not).
    LSTATUS Fault() const { return fault_; }

    // Notes a change; the journal keeps it to be applied again should
    // another run save first. Outside a batch the change is saved at once:
    // the answer is the save's error, and a change that could not be saved
    // is gone again.
    LSTATUS Changed(Change change) {
        ++generation;
        dirty_ = true;
        journal_.push_back(std::move(change));
        return batches == 0 ? SaveOrDrop() : ERROR_SUCCESS;
    }

    // Saves the unsaved changes. A save that fails drops them and returns
    // the tree to the file as saved; inside a batch the failure is kept for
    // the batch's commit, which then drops what came after it as well.
    LSTATUS SaveOrDrop() {
        LSTATUS err = SaveIfChanged();
        if (err != ERROR_SUCCESS) {
            Drop();
            if (batches > 0 && batchFailure_ == ERROR_SUCCESS) batchFailure_ = err;
        }
        return err;
    }

    // Opens a batch. A registry kept in memory has no file to go back to:
    // its outermost batch keeps a copy of the tree to drop back to instead.
    void BeginBatch() {
        if (batches++ == 0 && inMemory_)
            for (int r = 0; r < kRootCount; ++r) batchBase_[r] = Clone(*roots_[r]);
    }

    // Ends a batch that keeps its changes. The outermost one saves them, or
    // answers the failure of a save made within it (or of an inner batch
    // abandoned) and drops them.
    LSTATUS CommitBatch() {
        if (--batches > 0) return ERROR_SUCCESS;
        const LSTATUS failed = std::exchange(batchFailure_, ERROR_SUCCESS);
        LSTATUS err = fault_;
        if (err == ERROR_SUCCESS && failed != ERROR_SUCCESS) {
            Drop();
            err = failed;
        } else if (err == ERROR_SUCCESS) {
            err = SaveOrDrop();
        }
        if (!dirty_) journal_.clear();  // requirements of changes that made nothing to save
        for (auto& root : batchBase_) root.reset();
        return err;
    }

    // Ends a batch keeping nothing of it: its changes, and those of the
    // batches around it, are dropped at once, and the outermost one's
    // commit answers `why`.
    void AbandonBatch(LSTATUS why) {
        Drop();
        if (--batches > 0) {
            if (batchFailure_ == ERROR_SUCCESS) batchFailure_ = why != ERROR_SUCCESS ? why : ERROR_CANCELLED;
            return;
        }
        batchFailure_ = ERROR_SUCCESS;
        for (auto& root : batchBase_) root.reset();
    }

    // The names of the keys along `loc` as they are kept.
    std::vector<std::u16string> NamesAlong(const Location& loc) {
        std::vector<std::u16string> names;
        Key* key = roots_[loc.root].get();
        for (const auto& part : loc.path) {
            key = key->children.at(part).get();
            names.push_back(key->name);
        }
        return names;
    }

    // Writes the tree when it holds unsaved changes.
    LSTATUS SaveIfChanged() { return dirty_ ? Save() : ERROR_SUCCESS; }

    // Brings the tree to the file as saved; the caller holds the machine's
    // lock. A file that another run saved since this one read it is read
    // again and this run's unsaved changes (the journal) are applied to it,
    // so neither run loses the other's changes (`always`: read and applied
    // again even when no other run saved). Answers the error of a change
    // the file refuses (a key that must be new and that the file holds, a
    // requirement that does not hold there) or the registry's fault; the
    // tree then stays as it was.
    LSTATUS CatchUp(bool always = false) {
        if (inMemory_) return ERROR_SUCCESS;
        auto stamp = Stamp();
        if (!always && (stamp ? checked_ && *stamp == stamp_ : !stamp_.present)) return ERROR_SUCCESS;
        std::unique_ptr<Key> roots[kRootCount];
        try {
            ReadRoots(stamp.has_value(), roots);
        } catch (const Damaged& d) {
            Refuse(d.why);
            return fault_;
        } catch (const nlohmann::json::exception&) {
            Refuse("not a registry file (damaged)");
            return fault_;
        } catch (const std::bad_alloc&) {
            Refuse("too large for the memory left");
            return fault_;
        }
        for (const Change& change : journal_)
            if (LSTATUS err = Apply(roots, change)) return err;
        for (int r = 0; r < kRootCount; ++r) roots_[r] = std::move(roots[r]);
        ++generation;
        stamp_ = stamp ? *stamp : FileStamp{};
        checked_ = true;
        return ERROR_SUCCESS;
    }

    // Brings the tree to the file as saved before a key is made; the
    // caller holds the machine's lock. Unsaved changes that the file now
    // refuses doom their batch: they are dropped at once and the batch's
    // commit answers their error.
    void Refresh() {
        if (!dirty_) return LoadIfChanged();
        if (LSTATUS err = CatchUp(); err != ERROR_SUCCESS && fault_ == ERROR_SUCCESS) {
            Drop();
            if (batches > 0 && batchFailure_ == ERROR_SUCCESS) batchFailure_ = err;
        }
    }

    SimSystem& System() { return system_; }

    // HKEY_LOCAL_MACHINE as this run's tree holds it.
    SavedKey Saved() const { return SavedKey(roots_[kMachine].get()); }

    // Keeps a change that alters nothing now (a requirement, an edit that
    // leaves its value as it stands) in the journal, to be applied again by
    // the save of the open batch; by itself it makes nothing to save.
    void Keep(Change change) { journal_.push_back(std::move(change)); }

    // From now on the tree is kept in memory only (KeepRegistryInMemory);
    // what is unsaved so far is then simply kept, and a batch open now
    // drops back to the tree as it stands.
    void KeepInMemory() {
        inMemory_ = true;
        dirty_ = false;
        journal_.clear();
        if (batches > 0)
            for (int r = 0; r < kRootCount; ++r) batchBase_[r] = Clone(*roots_[r]);
    }

    // Open RegistryBatch objects; a change saves at once only when none is.
    int batches = 0;
    // Counts the changes of the tree (a change made, reading the file anew):
    // keys found before another change may be gone, values read before it
    // may have changed.
    uint64_t generation = 0;
    // Files written by this run (RegistrySaveCount).
    uint64_t saves = 0;

    // Writes the whole tree to a new file, makes it durable, and renames it
    // over the old one. On failure the old file stays and the changes stay
    // unsaved, to be written by the next save; a change the file as saved
    // refuses (a key that must be new and another run made) fails the save
    // with its error.
    LSTATUS Save() {
        if (fault_ != ERROR_SUCCESS) return fault_;  // never overwrite a file that could not be read
        if (inMemory_) {  // the tree is the registry: nothing to write, nothing to catch up with
            dirty_ = false;
            journal_.clear();
            system_.NoteStored();
            return ERROR_SUCCESS;
        }
        MachineLock machineLock(system_);
        // What the changes require is decided again where the journal is
        // applied to the file as saved, also when no other run changed it
        // (a requirement may look at the machine's files too).
        const bool requiring = std::any_of(journal_.begin(), journal_.end(),
                                          [](const Change& c) { return c.kind == Change::kRequire; });
        if (LSTATUS err = CatchUp(requiring)) return err;
        // The roots in the order of their names.
        std::string text;
        text.reserve(savedSize_ + 4096);
        text.push_back('{');
        for (Root r : {kCurrentUser, kMachine, kUsers}) {
            if (text.size() > 1) text.push_back(',');
            AppendJsonString(text, ToUtf8(kRootNames[r]));
            text.push_back(':');
            AppendKeyJson(text, *roots_[r]);
        }
        text.push_back('}');
        if (int err = ReplaceFile(file_, text, ReplaceOptions{Durable(system_), 0644})) {
            std::fprintf(stderr, "registry: cannot save %s: %s\n", file_.c_str(), std::strerror(err));
            return static_cast<LSTATUS>(ErrorFromErrno(err));
        }
        ++saves;
        savedSize_ = text.size();
        dirty_ = false;
        journal_.clear();
        if (auto stamp = Stamp()) stamp_ = *stamp;
        checked_ = true;
        return ERROR_SUCCESS;
    }

    Key* Find(const Location& loc) {
        Key* key = roots_[loc.root].get();
        for (const auto& part : loc.path) {
            auto it = key->children.find(part);
            if (it == key->children.end()) return nullptr;
            key = it->second.get();
        }
        return key;
    }

    bool WriteDenied(const Location& loc) const {
        for (const auto& d : denied)
            if (IsPrefix(d, loc)) return true;
        return false;
    }

    HKEY AddHandle(OpenKey open) {
        uintptr_t value = nextHandle.fetch_add(8);
        handles[value] = std::move(open);
        return reinterpret_cast<HKEY>(value);
    }

    std::map<uintptr_t, OpenKey> handles;
    std::vector<Location> denied;
    static std::atomic<uintptr_t> nextHandle;

private:
    // Identifies one version of the file: every save writes a new file and
    // renames it into place, so the inode changes even when the time does not.
    struct FileStamp {
        bool present = false;
        ino_t inode = 0;
        off_t size = 0;
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    std::optional<FileStamp> Stamp() const {
        struct stat st {};
        if (::lstat(file_.c_str(), &st) != 0) return std::nullopt;
        return FileStamp{true, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    }

    // The roots as the file holds them (empty roots without a file);
    // Damaged when it is no registry file.
    void ReadRoots(bool present, std::unique_ptr<Key> (&roots)[kRootCount]) const {
        nlohmann::json j;
        if (present) {
            // Only a regular file is read, without following a link, and
            // opening never waits (a FIFO in its place is refused).
            try {
                j = core::ReadJsonFile(file_, {kMaxFileBytes, kMaxFileDepth, true});
            } catch (const core::InputError& e) {
                const std::string& why = e.Reason();
                if (why.rfind("nested deeper", 0) == 0)
                    throw Damaged{"keys nest deeper than " + std::to_string(kMaxKeyDepth) + " levels"};
                if (e.Error() != 0) throw Damaged{why};
                throw Damaged{"not a registry file (damaged or truncated) at line " + std::to_string(e.Line()) +
                              ", column " + std::to_string(e.Column()) + ": " + why};
            }
            if (!j.is_object()) throw Damaged{"not a registry file (damaged or truncated)"};
            // The file holds hives and nothing else: any other object (a
            // report written over it) is no registry, and read as an empty
            // one it would be saved over as such.
            for (const auto& member : j.items())
                if (std::none_of(std::begin(kRootNames), std::end(kRootNames),
                                 [&member](const char16_t* root) { return ToUtf8(root) == member.key(); })) {
                    std::string quoted;
                    AppendJsonString(quoted, member.key());
                    throw Damaged{"not a registry file (damaged): " + quoted + " is no hive"};
                }
            if (j.empty()) throw Damaged{"not a registry file (damaged): it holds no hive"};
        }
        try {
            for (int r = 0; r < kRootCount; ++r) {
                auto it = present ? j.find(ToUtf8(kRootNames[r])) : j.end();
                roots[r] = present && it != j.end() ? KeyFromJson(*it, nullptr, kRootNames[r])
                                                    : std::make_unique<Key>();
                roots[r]->name = kRootNames[r];
            }
        } catch (const std::bad_alloc&) {
            // The document is freed without the memory its own destructor
            // would ask for.
            for (auto& root : roots) root.reset();
            core::DismantleJson(j);
            throw Damaged{"too large for the memory left"};
        }
    }

    // Applies one change of the journal to a tree read anew. Only the keys
    // this run created are made again, and only below the keys they were
    // made in: a change to a key another run deleted meanwhile is dropped,
    // so the deleted key does not come back. A key that must be new and
    // that the tree holds (or, for a key with kin, one of its kin) answers
    // the change's error.
    static LSTATUS Apply(std::unique_ptr<Key> (&roots)[kRootCount], const Change& change) {
        if (change.kind == Change::kRequire) return change.requirement(SavedKey(roots[kMachine].get()));
        if (change.kind == Change::kCreateKey && change.existsError != ERROR_SUCCESS &&
            Holds(*roots[change.root], change.path, 0, change.anyAt, change.mark))
            return change.existsError;
        Key* key = roots[change.root].get();
        const size_t made = change.kind == Change::kCreateKey ? change.existed : change.path.size();
        Key* parent = nullptr;
        for (size_t i = 0; i < change.path.size(); ++i) {
            auto it = key->children.find(change.path[i]);
            if (it == key->children.end()) {
                if (i < made) return ERROR_SUCCESS;  // gone meanwhile
                auto child = std::make_unique<Key>();
                child->name = change.names[i];
                it = key->children.emplace(change.path[i], std::move(child)).first;
            }
            parent = key;
            key = it->second.get();
        }
        switch (change.kind) {
        case Change::kCreateKey:
            break;
        case Change::kSetValue:
            if (Value* v = key->FindValue(change.value.name)) *v = change.value;
            else key->values.push_back(change.value);
            break;
        case Change::kDeleteValue:
            if (auto it = key->ValueAt(change.value.name); it != key->values.end()) key->values.erase(it);
            break;
        case Change::kEditValue:
            ApplyEdit(*key, change.value.name, change.edit);
            break;
        case Change::kRequire:
            break;
        case Change::kDeleteKey:
            // Keys another run made below it meanwhile keep it.
            if (parent && key->children.empty()) parent->children.erase(change.path.back());
            break;
        }
        return ERROR_SUCCESS;
    }

    // Forgets the changes not saved and reads the file as it stands; a
    // registry kept in memory goes back to the tree its outermost batch
    // began with.
    void Drop() {
        journal_.clear();
        dirty_ = false;
        if (inMemory_) {
            if (batchBase_[0]) {
                for (int r = 0; r < kRootCount; ++r) roots_[r] = Clone(*batchBase_[r]);
                ++generation;
            }
            return;
        }
        checked_ = false;
        if (!Stamp()) {  // no file: the empty registry
            for (int r = 0; r < kRootCount; ++r) {
                roots_[r] = std::make_unique<Key>();
                roots_[r]->name = kRootNames[r];
            }
            ++generation;
            return;
        }
        LoadIfChanged();
    }

    void Refuse(const std::string& why) {
        fault_ = ERROR_BADDB;
        std::fprintf(stderr, "registry: %s: %s; the registry is not loaded and the file is left as it is\n",
                     file_.c_str(), why.c_str());
    }

    SimSystem& system_;
    std::filesystem::path file_;
    std::unique_ptr<Key> roots_[kRootCount];
    std::vector<Change> journal_;  // the changes not yet saved, in order
    bool checked_ = false;  // stamp_ is the version last read or written
    bool dirty_ = false;    // changes not yet saved
    bool inMemory_ = false; // the registry is never written (KeepRegistryInMemory)
    size_t savedSize_ = 0;  // the length of the file last saved
    LSTATUS fault_ = ERROR_SUCCESS;
    LSTATUS batchFailure_ = ERROR_SUCCESS;  // a save that failed, or a batch abandoned, within the open batch
    std::unique_ptr<Key> batchBase_[kRootCount];  // kept in memory: the tree as the outermost batch began
    FileStamp stamp_{};
};

std::atomic<uintptr_t> RegistryState::nextHandle{0x10000};

namespace {

std::optional<Root> PredefinedRoot(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) return kMachine;
    if (key == HKEY_USERS) return kUsers;
    if (key == HKEY_CURRENT_USER) return kCurrentUser;
    return std::nullopt;
}

bool IsPredefined(HKEY key) { return PredefinedRoot(key).has_value(); }

// Holds the current machine's registry locked for one call.
struct Session {
    RegistryState* state = nullptr;
    OpenKey* handle = nullptr;  // the handle last resolved; null for a root key
    std::unique_lock<std::recursive_mutex> lock;

    Session() {
        SimSystem* system = SimSystem::Current();
        if (!system) return;
        state = &system->State<RegistryState>();
        lock = std::unique_lock<std::recursive_mutex>(state->mutex);
        state->LoadIfChanged();
    }

    // The location and access a handle stands for; null for a bad handle.
    const Location* Resolve(HKEY key, REGSAM& access) {
        if (auto root = PredefinedRoot(key)) {
            rootLocation.root = *root;
            rootLocation.path.clear();
            if (key == HKEY_CLASSES_ROOT) rootLocation.path = {u"software", u"classes"};
            access = KEY_ALL_ACCESS;
            handle = nullptr;
            return &rootLocation;
        }
        auto it = state->handles.find(reinterpret_cast<uintptr_t>(key));
        if (it == state->handles.end()) return nullptr;
        handle = &it->second;
        access = it->second.access;
        return &it->second.loc;
    }

    // Resolves a handle for a call: ERROR_SUCCESS with `loc` and `access`
    // set, or the error the call answers.
    LSTATUS Begin(HKEY key) {
        if (!state) return ERROR_INVALID_HANDLE;
        if (LSTATUS fault = state->Fault()) return fault;
        loc = Resolve(key, access);
        return loc ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

    // Resolves a handle to its key for a call that needs the rights `need`;
    // a call that changes the key is refused where writes are denied.
    LSTATUS BeginOnKey(HKEY hKey, REGSAM need, Key*& key) {
        if (LSTATUS err = Begin(hKey)) return err;
        if (!(access & need) || ((need & kWriteRights) && state->WriteDenied(*loc))) return ERROR_ACCESS_DENIED;
        key = ResolvedKey();
        return key ? ERROR_SUCCESS : kKeyDeleted;
    }

    const Location* loc = nullptr;  // set by Begin
    REGSAM access = 0;

    // The key that the handle last resolved stands for; null when it is gone.
    Key* ResolvedKey() {
        if (!handle) return state->Find(rootLocation);
        if (!handle->key || handle->generation != state->generation) {
            handle->key = state->Find(handle->loc);
            handle->generation = state->generation;
        }
        return handle->key;
    }

private:
    Location rootLocation;  // a root key's, when one was resolved
};

Location Below(Location loc, const char16_t* subKey) {
    if (subKey)
        for (auto& part : SplitPath(subKey)) loc.path.push_back(Fold(part));
    return loc;
}

size_t Length(const char16_t* s) {
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

}  // namespace

void DenyRegistryWrites(std::u16string_view keyPath) {
    Session s;
    if (!s.state) return;
    auto parts = SplitPath(keyPath);
    if (parts.empty()) return;
    std::u16string root = Fold(parts.front());
    Location loc;
    if (root == u"hkey_local_machine" || root == u"hklm") loc.root = kMachine;
    else if (root == u"hkey_users" || root == u"hku") loc.root = kUsers;
    else if (root == u"hkey_current_user" || root == u"hkcu") loc.root = kCurrentUser;
    else return;
    for (size_t i = 1; i < parts.size(); ++i) loc.path.push_back(Fold(parts[i]));
    s.state->denied.push_back(std::move(loc));
}

void ClearRegistryWriteDenials() {
    Session s;
    if (s.state) s.state->denied.clear();
}

RegistryBatch::RegistryBatch() {
    Session s;
    if (!s.state) return;
    state_ = s.state;
    state_->BeginBatch();
}

RegistryBatch::~RegistryBatch() { Commit(); }

LSTATUS RegistryBatch::Commit() {
    if (!state_) return ERROR_SUCCESS;
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_, nullptr)->CommitBatch();
}

LSTATUS RegistryBatch::Finish(LSTATUS steps) {
    if (steps == ERROR_SUCCESS) return Commit();
    Abandon(steps);
    return steps;
}

void RegistryBatch::Abandon(LSTATUS why) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    std::exchange(state_, nullptr)->AbandonBatch(why);
}

void KeepRegistryInMemory() {
    Session s;
    if (s.state) s.state->KeepInMemory();
}

namespace {

const Key* KeyOf(const void* key) { return static_cast<const Key*>(key); }

// Runs `look` with the registry locked, under the machine's lock, the tree
// caught up with the file as saved; a registry that refuses calls answers
// its fault without it.
LSTATUS LookAtSaved(Session& s, const Requirement& look) {
    if (!s.state) return ERROR_INVALID_HANDLE;
    if (LSTATUS fault = s.state->Fault()) return fault;
    MachineLock machineLock(s.state->System());
    s.state->Refresh();
    if (LSTATUS fault = s.state->Fault()) return fault;
    return look(s.state->Saved());
}

}  // namespace

SavedKey SavedKey::Open(std::u16string_view path) const {
    const Key* key = KeyOf(key_);
    for (const auto& part : SplitPath(path)) {
        if (!key) break;
        auto it = key->children.find(Fold(part));
        key = it == key->children.end() ? nullptr : it->second.get();
    }
    return SavedKey(key);
}

std::vector<SavedKey> SavedKey::SubKeys() const {
    std::vector<SavedKey> keys;
    if (const Key* key = KeyOf(key_))
        for (const auto& [folded, child] : key->children) keys.push_back(SavedKey(child.get()));
    return keys;
}

std::u16string SavedKey::Name() const { return key_ ? KeyOf(key_)->name : std::u16string(); }

std::vector<std::u16string> SavedKey::Strings(std::u16string_view valueName) const {
    std::vector<std::u16string> strings;
    const Value* value = nullptr;
    if (const Key* key = KeyOf(key_))
        for (const Value& v : key->values)
            if (!value && SameFolded(v.name, valueName)) value = &v;
    if (!value) return strings;
    std::u16string text(value->data.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), value->data.data(), text.size() * 2);
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(u'\0', start), text.size());
        if (end == start) break;
        strings.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

std::u16string SavedKey::String(std::u16string_view valueName) const {
    std::vector<std::u16string> strings = Strings(valueName);
    return strings.empty() ? std::u16string() : strings.front();
}

LSTATUS Require(Requirement requirement) {
    Session s;
    if (LSTATUS err = LookAtSaved(s, requirement)) return err;
    if (s.state->batches > 0) {
        Change change{Change::kRequire, kMachine, {}, {}, {}};
        change.requirement = std::move(requirement);
        s.state->Keep(std::move(change));
    }
    return ERROR_SUCCESS;
}

LSTATUS WhileSaved(const Requirement& step) {
    Session s;
    return LookAtSaved(s, step);
}

std::size_t OpenRegistryKeyCount() {
    Session s;
    return s.state ? s.state->handles.size() : 0;
}

uint64_t RegistrySaveCount() {
    Session s;
    return s.state ? s.state->saves : 0;
}

uint64_t RegistryGeneration() {
    Session s;  // reads the file anew when another run saved it
    return s.state ? s.state->generation : 0;
}

}  // namespace qx::sim

using namespace qx::sim;

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Session s;
    if (LSTATUS err = s.Begin(hKey)) return err;
    const Location* base = s.loc;
    if (IsPredefined(hKey) && Length(lpSubKey) == 0) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    Location loc = Below(*base, lpSubKey);
    if (!s.state->Find(loc)) return s.state->Find(*base) ? ERROR_FILE_NOT_FOUND : kKeyDeleted;
    REGSAM access = MapGeneric(samDesired);
    if ((access & kWriteRights) && s.state->WriteDenied(loc)) return ERROR_ACCESS_DENIED;
    *phkResult = s.state->AddHandle(OpenKey{loc, access});
    return ERROR_SUCCESS;
}

namespace qx::sim {
namespace {

// RegCreateKeyExW and CreateNewKey: opens the key, or makes it with the keys
// on the way to it. Whether it exists is decided against the file as saved:
// a key this run's tree lacks (or one that must be new) is looked for again
// under the machine's lock, after the tree has caught up with the file, and
// outside a batch the key made is saved under the same lock.
LSTATUS CreateKey(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult, LPDWORD lpdwDisposition,
                  LSTATUS existsError, LPCWSTR mark, size_t across) {
    if (!phkResult || !lpSubKey || !StorableName(lpSubKey)) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Session s;
    if (LSTATUS err = s.Begin(hKey)) return err;
    const Location base = *s.loc;
    const REGSAM baseAccess = s.access;
    REGSAM access = MapGeneric(samDesired);
    Location loc = Below(base, lpSubKey);
    if (loc.path.size() > kMaxKeyDepth || (across > 0 && across >= loc.path.size())) return ERROR_INVALID_PARAMETER;
    // The component of the path that stands for any key, when the key's kin count.
    const size_t anyAt = across > 0 ? loc.path.size() - 1 - across : kNoKin;

    // How many keys of the path the tree holds; the key itself when all.
    Key* key = nullptr;
    auto walk = [&] {
        key = s.state->Find(Location{base.root, {}});
        for (size_t i = 0; i < loc.path.size(); ++i) {
            auto it = key->children.find(loc.path[i]);
            if (it == key->children.end()) return i;
            key = it->second.get();
        }
        return loc.path.size();
    };
    size_t firstMissing = walk();
    std::optional<MachineLock> machineLock;
    if (firstMissing < loc.path.size() || existsError != ERROR_SUCCESS) {
        machineLock.emplace(s.state->System());
        s.state->Refresh();
        if (LSTATUS fault = s.state->Fault()) return fault;
        firstMissing = walk();
    }
    if (!IsPredefined(hKey) && firstMissing < base.path.size()) return kKeyDeleted;
    const bool creating = firstMissing < loc.path.size();
    const bool mustBeNew = existsError != ERROR_SUCCESS;
    if (mustBeNew && (loc.path.empty() || Holds(*s.state->Find(Location{loc.root, {}}), loc.path, 0, anyAt,
                                                 mark ? std::u16string_view(mark) : std::u16string_view())))
        return existsError;
    if (creating || mustBeNew) {
        if (!(baseAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        // Every key made lies on the way to the deepest one.
        if (s.state->WriteDenied(loc)) return ERROR_ACCESS_DENIED;
        // New keys take the case the caller gave.
        std::vector<std::u16string> originals = base.path;
        for (auto& part : SplitPath(lpSubKey)) originals.push_back(std::move(part));
        for (size_t i = firstMissing; i < loc.path.size(); ++i) {
            auto child = std::make_unique<Key>();
            child->name = originals[i];
            Key* next = child.get();
            key->children[loc.path[i]] = std::move(child);
            key = next;
        }
        // A key without its mark is taken over; made again should another
        // run delete it meanwhile.
        const size_t existed = creating ? firstMissing : loc.path.size() - 1;
        Change change{Change::kCreateKey, loc.root, loc.path, s.state->NamesAlong(loc), {}, existed, existsError,
                      mark ? mark : u"", anyAt};
        if (LSTATUS err = s.state->Changed(std::move(change))) return err;
    } else if ((access & kWriteRights) && s.state->WriteDenied(loc)) {
        return ERROR_ACCESS_DENIED;
    }
    if (lpdwDisposition) *lpdwDisposition = creating ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = s.state->AddHandle(OpenKey{loc, access});
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS CreateNewKey(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult, LSTATUS existsError,
                     LPCWSTR mark, size_t across) {
    return CreateKey(hKey, lpSubKey, samDesired, phkResult, nullptr, existsError, mark, across);
}

}  // namespace qx::sim

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    return CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition, ERROR_SUCCESS, nullptr, 0);
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Session s;
    Key* key = nullptr;
    if (LSTATUS err = s.BeginOnKey(hKey, KEY_QUERY_VALUE, key)) return err;
    Value* value = key->FindValue(lpValueName ? lpValueName : u"");
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = value->type;
    DWORD size = static_cast<DWORD>(value->data.size());
    if (!lpcbData) return ERROR_SUCCESS;
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    if (lpData && size) std::memcpy(lpData, value->data.data(), size);
    *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if ((!lpData && cbData) || (lpValueName && !StorableName(lpValueName))) return ERROR_INVALID_PARAMETER;
    Session s;
    Key* key = nullptr;
    if (LSTATUS err = s.BeginOnKey(hKey, KEY_SET_VALUE, key)) return err;
    std::u16string name = lpValueName ? lpValueName : u"";
    Value* value = key->FindValue(name);
    if (value && value->type == dwType && value->data.size() == cbData &&
        std::equal(lpData, lpData + cbData, value->data.begin()))
        return ERROR_SUCCESS;  // as it stands: nothing to save
    if (!value) {
        key->values.push_back(Value{name, REG_NONE, {}, {}});
        value = &key->values.back();
    }
    value->type = dwType;
    value->data.assign(lpData, lpData + cbData);
    value->text.clear();
    return s.state->Changed(Change{Change::kSetValue, s.loc->root, s.loc->path, {}, *value});
}

namespace qx::sim {

LSTATUS EditValue(HKEY hKey, LPCWSTR lpValueName, const ValueEdit& edit) {
    if (!edit || (lpValueName && !StorableName(lpValueName))) return ERROR_INVALID_PARAMETER;
    Session s;
    Key* key = nullptr;
    if (LSTATUS err = s.BeginOnKey(hKey, KEY_SET_VALUE, key)) return err;
    if (!(s.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // The edit sees the value as saved, with this run's unsaved changes.
    MachineLock machineLock(s.state->System());
    s.state->Refresh();
    if (LSTATUS fault = s.state->Fault()) return fault;
    key = s.ResolvedKey();
    if (!key) return kKeyDeleted;
    const std::u16string name = lpValueName ? lpValueName : u"";
    const bool changed = ApplyEdit(*key, name, edit);
    if (!changed && s.state->batches == 0) return ERROR_SUCCESS;
    Change change{Change::kEditValue, s.loc->root, s.loc->path, {}, Value{name, REG_NONE, {}, {}}};
    change.edit = edit;
    // Inside a batch the edit is made again by its save, also when it
    // changes nothing now: on what another run stores meanwhile.
    if (!changed) {
        s.state->Keep(std::move(change));
        return ERROR_SUCCESS;
    }
    return s.state->Changed(std::move(change));
}

}  // namespace qx::sim

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    Session s;
    Key* key = nullptr;
    if (LSTATUS err = s.BeginOnKey(hKey, KEY_ENUMERATE_SUB_KEYS, key)) return err;
    if (dwIndex >= key->children.size()) return ERROR_NO_MORE_ITEMS;
    auto it = std::next(key->children.begin(), dwIndex);
    const std::u16string& name = it->second->name;
    if (name.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *lpcchName = static_cast<DWORD>(name.size());
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Session s;
    Key* key = nullptr;
    if (LSTATUS err = s.BeginOnKey(hKey, KEY_QUERY_VALUE, key)) return err;
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& value = key->values[dwIndex];
    DWORD size = static_cast<DWORD>(value.data.size());
    if (value.name.size() + 1 > *lpcchValueName) return ERROR_MORE_DATA;
    if (lpData && *lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpValueName, value.name.c_str(), (value.name.size() + 1) * sizeof(WCHAR));
    *lpcchValueName = static_cast<DWORD>(value.name.size());
    if (lpType) *lpType = value.type;
    if (lpData && size) std::memcpy(lpData, value.data.data(), size);
    if (lpcbData) *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    Session s;
    if (LSTATUS err = s.Begin(hKey)) return err;
    const Location* base = s.loc;
    Location loc = Below(*base, lpSubKey);
    // A root is never deleted, whatever the handle or name.
    if (loc.path.empty() || (hKey == HKEY_CLASSES_ROOT && loc.path.size() <= 2)) return ERROR_ACCESS_DENIED;
    Key* key = s.state->Find(loc);
    if (!key) return s.state->Find(*base) ? ERROR_FILE_NOT_FOUND : kKeyDeleted;
    if (!key->children.empty() || s.state->WriteDenied(loc)) return ERROR_ACCESS_DENIED;
    Location parentLoc{loc.root, {loc.path.begin(), loc.path.end() - 1}};
    s.state->Find(parentLoc)->children.erase(loc.path.back());
    ++s.state->generation;
    return s.state->Changed(Change{Change::kDeleteKey, loc.root, loc.path, {}, {}});
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    Session s;
    Key* key = nullptr;
    if (LSTATUS err = s.BeginOnKey(hKey, KEY_SET_VALUE, key)) return err;
    auto it = key->ValueAt(lpValueName ? lpValueName : u"");
    if (it == key->values.end()) return ERROR_FILE_NOT_FOUND;
    Change change{Change::kDeleteValue, s.loc->root, s.loc->path, {}, Value{it->name, REG_NONE, {}, {}}};
    key->values.erase(it);
    return s.state->Changed(std::move(change));
}

LSTATUS RegCloseKey(HKEY hKey) {
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    Session s;
    if (!s.state) return ERROR_INVALID_HANDLE;
    auto it = s.state->handles.find(reinterpret_cast<uintptr_t>(hKey));
    if (it == s.state->handles.end()) return ERROR_INVALID_HANDLE;
    s.state->handles.erase(it);
    return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY hKey) {
    Session s;
    if (!s.state) return ERROR_INVALID_HANDLE;
    REGSAM access = 0;
    const Location* loc = s.Resolve(hKey, access);
    if (!loc) return ERROR_INVALID_HANDLE;
    return s.state->SaveOrDrop();
}
