// "SyncPrint" of the printer's driver data in the registry.
#include "driver/ui/settings/syncprint.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/sim/registry.h"

namespace {

// The value name is read and written under the printer's driver-data key that SyncPrintKey builds.
constexpr WCHAR kSyncPrintValue[] = u"SyncPrint";

// The printer's driver-data key; a name holding a backslash would reach
// another key, so it has none.
bool SyncPrintKey(const SHEETCONTEXT* context, WCHAR* key, size_t chars) {
    // A backslash in the printer name refuses the key, so the path never leaves the printer's own
    // key; ReadSyncPrint then gives 0 and WriteSyncPrint stores nothing.
    for (const WCHAR* p = context->Printer.Name; *p; ++p)
        if (*p == u'\\') return false;
    FormatTextW(key, chars, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s\\PrinterDriverData",
                context->Printer.Name);
    return true;
}

}  // namespace

SHORT ReadSyncPrint(const SHEETCONTEXT* context) {
    WCHAR path[512];
    if (!SyncPrintKey(context, path, 512)) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD type = 0, value = 0, size = sizeof value;
    LSTATUS r = RegQueryValueExW(key, kSyncPrintValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Only a REG_DWORD of exactly four bytes counts; a string, a shorter value or a failed query
    // read as 0, and any nonzero DWORD reads as 1 (a stored 5 gives 1).
    return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value != 0 ? 1 : 0;
}

void WriteSyncPrint(const SHEETCONTEXT* context, SHORT syncPrint) {
    WCHAR path[512];
    if (!SyncPrintKey(context, path, 512)) return;
    HKEY key = nullptr;
    // The key is created when it is missing; when it cannot be opened or created, nothing is
    // written.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // The value is stored as 0 or 1, so a later ReadSyncPrint gives back what was passed, e.g.
    // syncPrint 7 is stored and read as 1.
    DWORD value = syncPrint != 0 ? 1 : 0;
    RegSetValueExW(key, kSyncPrintValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

