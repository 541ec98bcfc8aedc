// The simulated machine's registry: HKEY_LOCAL_MACHINE, HKEY_USERS and
// HKEY_CURRENT_USER as trees of keys and typed values, kept in a file in the
// machine's root so every program run on that machine sees the same data.
// Key and value names match without regard to case and keep the case they
// were created with. Every opened handle carries the access it was opened
// with; a handle without write access cannot change anything. A key or
// value name that is not whole UTF-16 (a lone surrogate) is never stored:
// the call that would store it answers ERROR_INVALID_PARAMETER, where
// Windows keeps it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/access.h"
#include "platform/core/wintypes.h"

using LSTATUS = LONG;
using REGSAM = ACCESS_MASK;
using PFILETIME = FILETIME*;

// Predefined root keys (sign-extended 32-bit values, as handles carry them).
#define QX_PREDEFINED_HKEY(v) (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v)))))
#define HKEY_CLASSES_ROOT QX_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER QX_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE QX_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS QX_PREDEFINED_HKEY(0x80000003u)

// Key access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE;
inline constexpr REGSAM KEY_WRITE = (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = (STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                          KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) & ~SYNCHRONIZE;
static_assert(KEY_READ == 0x20019 && KEY_WRITE == 0x20006 && KEY_ALL_ACCESS == 0xF003F);

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Key creation options and dispositions.
inline constexpr DWORD REG_OPTION_RESERVED = 0x0;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
inline constexpr DWORD REG_OPTION_VOLATILE = 0x1;
inline constexpr DWORD REG_OPTION_CREATE_LINK = 0x2;
inline constexpr DWORD REG_OPTION_BACKUP_RESTORE = 0x4;
inline constexpr DWORD REG_OPTION_OPEN_LINK = 0x8;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Registry functions. They answer an error code (0 for success) rather than
// setting the last error. A registry file that cannot be read makes every
// call answer ERROR_BADDB until the file is mended; keys nest at most 512
// levels below a root. The A forms convert names and string data through
// code page 932.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
// The disposition tells whether the key was made or opened as the machine
// holds it saved: a key another run has saved meanwhile is opened
// (REG_OPENED_EXISTING_KEY), not made again.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);
LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Every call that changes the registry (creating or deleting a key, setting
// or deleting a value) saves the registry file before it returns, unless a
// RegistryBatch is open, and answers the save's error (for example
// ERROR_DISK_FULL); a change whose save failed is not kept: the registry is
// then as the file holds it. RegFlushKey saves what a batch holds so far.
LSTATUS RegCloseKey(HKEY hKey);
LSTATUS RegFlushKey(HKEY hKey);

namespace qx::sim {

// Test hook: every write at or below `keyPath` (a full path such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\X"; "HKLM\..." also accepted) answers
// ERROR_ACCESS_DENIED on the current machine, as when the user lacks the
// rights. Opening such a key for writing is refused too. Cleared by
// ClearRegistryWriteDenials.
void DenyRegistryWrites(std::u16string_view keyPath);
void ClearRegistryWriteDenials();

class RegistryState;

// Makes a key that must be new, as the spooler makes a printer, a port or a
// monitor: like RegCreateKeyExW, except that a key the machine holds answers
// `existsError` and nothing is made or opened. Whether it exists is decided
// against the machine as saved, under the machine's lock; outside a batch
// the key is saved in that same step. Inside a RegistryBatch the commit
// decides again, against the machine as saved then: when another run made
// the key meanwhile, the commit fails with `existsError` and the batch is
// dropped whole. With a `mark`, only a key that holds a value of that name
// exists: one without it (a leftover) is opened and taken over. With
// `across` n > 0, the name must be new among the key's kin as well: a key
// at the same place below any sibling of its ancestor n levels up exists
// too, decided the same way (a port's name across every monitor's Ports key:
// "...\Monitors\<monitor>\Ports\<port>" with n = 2).
LSTATUS CreateNewKey(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, PHKEY phkResult, LSTATUS existsError,
                     LPCWSTR mark = nullptr, size_t across = 0);

// A key of the machine's registry as a look under the machine's lock reads
// it: HKEY_LOCAL_MACHINE as saved, with this run's unsaved changes. Read
// only, and good only while that look lasts.
class SavedKey {
public:
    SavedKey() = default;
    explicit operator bool() const { return key_ != nullptr; }
    // The key at a path of names below this one ("A\B"), matched as the
    // registry matches names; an empty one when there is none.
    SavedKey Open(std::u16string_view path) const;
    std::vector<SavedKey> SubKeys() const;
    // The key's name as it is kept.
    std::u16string Name() const;
    // A value's text up to its first NUL; empty when there is none.
    std::u16string String(std::u16string_view value) const;
    // A multi-string value's strings, up to its first empty one.
    std::vector<std::u16string> Strings(std::u16string_view value) const;

private:
    friend class RegistryState;
    explicit SavedKey(const void* key) : key_(key) {}
    const void* key_ = nullptr;
};

// What a change requires of the machine: 0 when it holds, else the error of
// the call that makes the change. It looks at the machine as saved (and may
// look at the machine's files), under the machine's lock; it calls no
// registry function.
using Requirement = std::function<LSTATUS(const SavedKey& machine)>;

// Decides a requirement at the store of the change that needs it, as
// CreateNewKey decides a name: at once, under the machine's lock (its error
// is answered when it does not hold), and, inside a RegistryBatch, again by
// the save that stores the batch, against the machine as saved then: a
// requirement that no longer holds fails that save with its error, and the
// batch is dropped whole. ERROR_BADDB where the registry refuses calls.
LSTATUS Require(Requirement requirement);

// Runs `step` under the machine's lock with the registry caught up with the
// file as saved, and answers its answer: nothing another run saves comes
// between what the step looks at (first, through the view it is given) and
// what it then does (a file deleted; it may call registry functions after
// its look, on this thread). ERROR_BADDB, without the step, where the
// registry refuses calls.
LSTATUS WhileSaved(const Requirement& step);

// A value as an edit finds it and leaves it; `present` is false where there
// is none, and an edit that clears it deletes the value.
struct ValueToEdit {
    bool present = false;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
using ValueEdit = std::function<void(ValueToEdit& value)>;

// Changes a value by an edit of what it holds rather than by writing it
// whole, so what another run stores in it meanwhile is kept: under the
// machine's lock, the registry caught up with the file as saved, the edit is
// given the value as it stands, and what it leaves is stored (an edit that
// leaves the value as it was changes and saves nothing). What this run keeps
// to save is the edit, not the value: inside a RegistryBatch the commit
// applies it again to the value as saved then (also an edit that changed
// nothing when it was made), and an abandoned batch drops it. The edit gives
// the same result for the same value each time. Needs a handle with
// KEY_QUERY_VALUE and KEY_SET_VALUE and answers as RegSetValueExW does (5
// where writes are denied, the save's error; a change whose save failed is
// not kept).
LSTATUS EditValue(HKEY hKey, LPCWSTR lpValueName, const ValueEdit& edit);

// Holds back the saves of the current machine's registry while it lives:
// the changes made meanwhile, through any handle, are one batch, saved once
// by Commit, which answers the save's error (for example ERROR_DISK_FULL),
// or when the batch ends without it. A batch whose save fails is dropped
// whole: the registry is then as the file holds it, and the calls within
// it stay answered as they were. Batches nest; only the outermost one saves,
// and only its Commit answers the save's error. A batch ends before its
// machine does. A batch that ends without Commit or Abandon is committed.
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
    LSTATUS Commit();
    // Ends the batch keeping none of its changes, for a caller whose own
    // step failed with `why`: the registry is again as the file holds it,
    // for this run too (what it reads, and RegistryGeneration moves). There
    // are no savepoints: inside an outer batch the outermost one is doomed,
    // its changes so far are dropped at once and its Commit answers `why`
    // and keeps nothing.
    void Abandon(LSTATUS why);
    // Ends the batch by the result of the caller's own steps: committed when
    // they succeeded (answering the commit's result), abandoned otherwise
    // (answering `steps`).
    LSTATUS Finish(LSTATUS steps);

private:
    RegistryState* state_ = nullptr;
};

// Keeps the current machine's registry in this run's memory from now on:
// changes are no longer written to its file, and a failed write can no
// longer refuse them. Only for a temporary machine that this run made for
// itself and that no other program opens (qxprint's machine of one job);
// a machine another run could open keeps every guarantee above.
void KeepRegistryInMemory();

// How many registry handles are open on the current machine (tests check
// that they balance).
std::size_t OpenRegistryKeyCount();
// How many times this run has written the current machine's registry file
// (tests count the saves of an operation).
uint64_t RegistrySaveCount();
// The current machine's registry as this run sees it, as a number that
// changes whenever anything in it does: a change made by this run, or the
// file read anew after another run saved. Equal numbers mean that nothing
// read between them has changed (a reader keeps what it read with it).
uint64_t RegistryGeneration();

}  // namespace qx::sim
