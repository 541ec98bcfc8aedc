// Printer data: the values under the printer's PrinterDriverData key, read
// and written through the registry so every program sees one store.
#include <cstring>

#include "platform/sim/registry.h"
#include "platform/spooler/spooler_state.h"

using namespace qx::spooler;

namespace {

struct OpenedKey {
    HKEY h = nullptr;
    ~OpenedKey() {
        if (h) RegCloseKey(h);
    }
};

// The printer a handle names and the fault injected for this value, if any.
struct Target {
    DWORD error = ERROR_SUCCESS;
    std::u16string printer;
    ACCESS_MASK access = 0;
    DWORD fault = ERROR_SUCCESS;
};

Target Lookup(HANDLE hPrinter, LPCWSTR valueName, bool write) {
    Target t;
    SpoolerSession s;
    PrinterHandle* h = s.Find(hPrinter);
    if (!h) {
        t.error = ERROR_INVALID_HANDLE;
        return t;
    }
    if (h->printer.empty()) {  // the print server keeps no printer data here
        t.error = ERROR_INVALID_HANDLE;
        return t;
    }
    t.printer = h->printer;
    t.access = h->access;
    auto& faults = write ? s.state->writeFaults : s.state->readFaults;
    std::u16string key = FoldName(t.printer + u"\\" + (valueName ? valueName : u""));
    if (auto it = faults.find(key); it != faults.end()) t.fault = it->second;
    return t;
}

}  // namespace

DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded) {
    Target t = Lookup(hPrinter, pValueName, false);
    if (t.error != ERROR_SUCCESS) return t.error;
    if (!pcbNeeded || (!pData && nSize)) return ERROR_INVALID_PARAMETER;
    if (t.fault != ERROR_SUCCESS) return t.fault;
    OpenedKey key;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, PrinterDataKey(t.printer).c_str(), 0, KEY_QUERY_VALUE, &key.h);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    DWORD type = REG_NONE;
    DWORD size = 0;
    rc = RegQueryValueExW(key.h, pValueName, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    *pcbNeeded = size;
    if (pType) *pType = type;
    if (nSize < size) return ERROR_MORE_DATA;
    if (size == 0) return ERROR_SUCCESS;
    DWORD copied = nSize;
    rc = RegQueryValueExW(key.h, pValueName, nullptr, &type, pData, &copied);
    if (rc == ERROR_SUCCESS) *pcbNeeded = copied;
    return static_cast<DWORD>(rc);
}

DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
    Target t = Lookup(hPrinter, pValueName, true);
    if (t.error != ERROR_SUCCESS) return t.error;
    if (!(t.access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    if (!pData && cbData) return ERROR_INVALID_PARAMETER;
    if (t.fault != ERROR_SUCCESS) return t.fault;
    // The key and the value are one save: a step or the save that fails
    // (a refused key, a full disk) is the answer, and then neither is kept.
    qx::sim::RegistryBatch batch;
    LSTATUS rc;
    {
        OpenedKey key;
        rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, PrinterDataKey(t.printer).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                             nullptr, &key.h, nullptr);
        if (rc == ERROR_SUCCESS) rc = RegSetValueExW(key.h, pValueName, 0, Type, pData, cbData);
    }
    return FinishBatch(batch, static_cast<DWORD>(rc));
}
