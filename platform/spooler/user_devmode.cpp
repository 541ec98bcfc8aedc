// A user's printing preferences: one devmode per printer, kept in the
// current user's hive (HKCU\Printers\DevModePerUser, a binary value named
// after the printer), so they are the user's own and need no right on the
// printer. GetPrinterW answers them at levels 9 and 2.
#include <cstring>

#include "platform/core/error.h"
#include "platform/sim/registry.h"
#include "platform/spooler/spooler_state.h"

namespace qx::spooler {

namespace {

constexpr const char16_t* kUserDevmodesKey = u"Printers\\DevModePerUser";

}  // namespace

std::vector<BYTE> ReadUserDevmode(std::u16string_view printer) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserDevmodesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    const std::u16string name(printer);
    std::vector<BYTE> devmode;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        devmode.resize(size);
        if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, devmode.data(), &size) == ERROR_SUCCESS)
            devmode.resize(size);
        else
            devmode.clear();
    }
    RegCloseKey(key);
    return FitDeclaredDevmode(std::move(devmode));
}

DWORD DeleteUserDevmode(std::u16string_view printer) {
    HKEY key = nullptr;
    LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, kUserDevmodesKey, 0, KEY_SET_VALUE, &key);
    if (rc == ERROR_SUCCESS) {
        const std::u16string name(printer);
        rc = RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
    }
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(rc);
}

}  // namespace qx::spooler

using namespace qx::spooler;

BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
    if (Level != 9) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!pPrinter || Command != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string printer;
    {
        SpoolerSession s;
        PrinterHandle* h = s.Find(hPrinter);
        if (!h || h->printer.empty()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        printer = h->printer;
    }
    PRINTER_INFO_9W info;
    std::memcpy(&info, pPrinter, sizeof info);
    std::vector<BYTE> devmode;
    if (info.pDevMode) {
        WORD size, extra;
        std::memcpy(&size, reinterpret_cast<const BYTE*>(info.pDevMode) + offsetof(DEVMODEW, dmSize), 2);
        std::memcpy(&extra, reinterpret_cast<const BYTE*>(info.pDevMode) + offsetof(DEVMODEW, dmDriverExtra), 2);
        if (size < offsetof(DEVMODEW, dmFields)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const auto* bytes = reinterpret_cast<const BYTE*>(info.pDevMode);
        devmode.assign(bytes, bytes + size + extra);
    }
    // The key and the preferences are one save: a step or the save that
    // fails is the answer, and then neither is kept.
    qx::sim::RegistryBatch batch;
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, kUserDevmodesKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                                 nullptr, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
        if (!devmode.empty()) {
            rc = RegSetValueExW(key, printer.c_str(), 0, REG_BINARY, devmode.data(), static_cast<DWORD>(devmode.size()));
        } else {
            rc = RegDeleteValueW(key, printer.c_str());
            if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
        }
        RegCloseKey(key);
    }
    if (DWORD err = FinishBatch(batch, static_cast<DWORD>(rc))) {
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
}
