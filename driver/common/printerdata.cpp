/*
 * Wraps the spooler's GetPrinterDataW and SetPrinterDataW, turning their status codes into TRUE or
 * FALSE. GetPrinterDataExact builds on GetPrinterDataValue and accepts only a value of exactly the
 * requested size.
 */
#include "driver/common/printerdata.h"

#include <vector>

#include "platform/spooler/winspool.h"

BOOL GetPrinterDataValue(HANDLE hPrinter, const WCHAR* /*printerName*/, const WCHAR* valueName, void* buffer,
                         DWORD size, DWORD* needed) {
    DWORD type = 0;
    DWORD need = 0;
    DWORD rc = GetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), &type, static_cast<LPBYTE>(buffer), size,
                               &need);
    // needed gets whatever size the spooler reported, even on failure, so callers can see how
    // large a value is.
    if (needed != nullptr) *needed = need;
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL GetPrinterDataExact(HANDLE hPrinter, const WCHAR* valueName, void* buffer, DWORD size) {
    // Read aside so that a value of another size leaves the caller's buffer
    // as it was.
    std::vector<BYTE> tmp(size ? size : 1);
    DWORD needed = 0;
    // Any value whose stored size differs from size, shorter or longer, is rejected before the
    // caller's buffer is touched.
    if (!GetPrinterDataValue(hPrinter, nullptr, valueName, tmp.data(), size, &needed) || needed != size) return FALSE;
    // The copy happens only after both checks pass, so the caller's buffer changes only on
    // success.
    if (size) std::copy(tmp.begin(), tmp.begin() + size, static_cast<BYTE*>(buffer));
    return TRUE;
}

BOOL SetPrinterDataValue(HANDLE hPrinter, const WCHAR* valueName, const void* data, DWORD size, DWORD type) {
    DWORD rc = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(valueName), type,
                               static_cast<LPBYTE>(const_cast<void*>(data)), size);
    return rc == ERROR_SUCCESS ? TRUE : FALSE;
}
