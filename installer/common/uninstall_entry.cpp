/*
 * Reads, writes and deletes an Add-Remove-Programs key below HKEY_LOCAL_MACHINE, and removes whole
 * registry trees. The model functions look up the row's string ids in kUninstallEntry, load the
 * key path and display name from the string table, and pass them on to the generic functions. Rows
 * whose key id is zero skip the registry and answer 0 or success. WriteUninstallEntry does its
 * work inside a RegistryBatch.
 */
#include "installer/common/uninstall_entry.h"

#include <cstring>

#include "installer/common/models.h"
#include "installer/common/strings.h"
#include "platform/core/module.h"

namespace qx::installer {

int IsUninstallEntryPresent(LPCSTR keyPath) {
    HKEY key = nullptr;
    // The key is opened only to test that it exists, then closed at once. Any failure to open,
    // including a lack of read access, counts as absent.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS || !key) return 0;
    RegCloseKey(key);
    return 1;
}

// The key and its values are one save: an entry the registry cannot store
// answers the save's error and leaves nothing.
LONG WriteUninstallEntry(const UninstallEntry& entry) {
    qx::sim::RegistryBatch batch;
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, entry.keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                              nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    // Values are written in this order, and the loop stops at the first failure, so later values
    // are not attempted.
    const std::pair<const char*, const CString*> values[] = {{"DisplayName", &entry.displayName},
                                                             {"UninstallString", &entry.programPath},
                                                             {"HelpLink", &entry.helpLink},
                                                             {"DisplayVersion", &entry.version},
                                                             {"Publisher", &entry.publisher}};
    for (const auto& [name, text] : values) {
        rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(*text)),
                            static_cast<DWORD>(text->GetLength() + 1));
        if (rc != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) DeleteUninstallEntry(entry.keyPath);
    // Commit runs even after a failure. The write's own error takes precedence over the commit's
    // result in the return value.
    LONG saved = batch.Commit();
    return rc != ERROR_SUCCESS ? rc : saved;
}

LONG DeleteUninstallEntry(LPCSTR keyPath) { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath); }

LONG DeleteRegistryTree(HKEY root, LPCSTR path) {
    constexpr LONG kBadKey = 1010;
    if (!path || !*path) return kBadKey;
    HKEY key = nullptr;
    // The walk needs only these two rights: enumeration to list the children, and DELETE to remove
    // them.
    LONG rc = RegOpenKeyExA(root, path, 0, DELETE | KEY_ENUMERATE_SUB_KEYS, &key);
    if (rc != ERROR_SUCCESS) return rc;
    for (;;) {
        char name[256];
        DWORD cch = sizeof name;
        // Index 0 is read on every pass because each pass deletes that child, moving the next one
        // to index 0. cch is reset each pass because the call overwrites it.
        LONG e = RegEnumKeyExA(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS) {
            // The parent handle and path are used here, once no sub-key is left below this key.
            rc = RegDeleteKeyA(root, path);
            break;
        }
        if (e != ERROR_SUCCESS) {
            rc = e;
            break;
        }
        // Recursing with the open key as root keeps child names relative. Each nested level holds
        // its own open handle until it returns.
        rc = DeleteRegistryTree(key, name);
        if (rc != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
    return rc;
}

namespace {

constexpr UINT kWebAddress = 107;
constexpr UINT kMakerName = 108;

// The row's ids; zero for a row without an entry or an index outside the table.
UninstallIds EntryIdsOf(int model) {
    // Guards the table index, so negative or too-large models behave like rows without an entry.
    return IsModelIndex(model) ? kUninstallEntry[static_cast<size_t>(model)] : UninstallIds{0, 0};
}

}  // namespace

int IsModelUninstallEntryPresent(int model) {
    const UninstallIds ids = EntryIdsOf(model);
    return ids.key ? IsUninstallEntryPresent(LoadText(static_cast<UINT>(ids.key))) : 0;
}

LONG WriteModelUninstallEntry(int model, LPCSTR version) {
    const UninstallIds ids = EntryIdsOf(model);
    // A row without an entry counts as success and leaves the registry untouched.
    if (!ids.key) return ERROR_SUCCESS;
    char program[260] = {};
    // The path of the running executable. A longer path is cut to the buffer.
    GetModuleFileNameA(nullptr, program, sizeof program);
    UninstallEntry entry;
    entry.keyPath = LoadText(static_cast<UINT>(ids.key));
    entry.displayName = LoadText(static_cast<UINT>(ids.displayName));
    entry.programPath = QuotedProgramPath(program);
    entry.helpLink = LoadText(kWebAddress);
    entry.version = version;
    entry.publisher = LoadText(kMakerName);
    return WriteUninstallEntry(entry);
}

LONG DeleteModelUninstallEntry(int model) {
    const UninstallIds ids = EntryIdsOf(model);
    return ids.key ? DeleteUninstallEntry(LoadText(static_cast<UINT>(ids.key))) : ERROR_SUCCESS;
}

CString ModelUninstallEntryName(int model) {
    const UninstallIds ids = EntryIdsOf(model);
    // For row 9 this is the text of string 2955 after "HKEY_LOCAL_MACHINE\". A row without an
    // entry gives an empty string.
    return ids.key ? CString("HKEY_LOCAL_MACHINE\\") + LoadText(static_cast<UINT>(ids.key)) : CString();
}

CString QuotedProgramPath(LPCSTR path) { return CString("\"") + path + "\""; }

}  // namespace qx::installer
