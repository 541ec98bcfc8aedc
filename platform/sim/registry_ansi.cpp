// The ANSI registry functions: names and string data go through code page
// 932 to the UTF-16 forms.
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/sim/registry.h"

namespace {

// The one code page that every conversion in this file uses, in both directions.
constexpr UINT kAnsiCodePage = 932;

// The first call only counts the UTF-16 units needed, and the second fills a buffer of exactly
// that size. With bytes = -1 the input is read up to its terminator and that count includes it, so
// the terminator is dropped afterwards. With an explicit byte count, nothing extra is added. A
// null pointer, a zero count or a failed count gives an empty string.
std::u16string Widen(const char* text, int bytes = -1) {
    if (!text || bytes == 0) return {};
    int n = MultiByteToWideChar(kAnsiCodePage, 0, text, bytes, nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(kAnsiCodePage, 0, text, bytes, out.data(), n);
    if (bytes < 0 && !out.empty()) out.pop_back();  // the terminator
    return out;
}

// This is always called with an explicit unit count, so the embedded and trailing nulls of string
// data (for example, every separator of a REG_MULTI_SZ) pass through as bytes.
std::string Narrow(const char16_t* text, int chars) {
    if (!text || chars == 0) return {};
    int n = WideCharToMultiByte(kAnsiCodePage, 0, text, chars, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(kAnsiCodePage, 0, text, chars, out.data(), n, nullptr, nullptr);
    return out;
}

// Data of these types is converted between the two encodings. Data of any other type is passed on
// as raw bytes.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// A name argument: null stays null.
struct WideName {
    // isNull comes from the pointer itself, so a null name stays a null pointer for the wide call.
    // An empty "" becomes an empty wide string, and get() returns it as a non-null pointer.
    explicit WideName(const char* text) : isNull(text == nullptr), value(Widen(text)) {}
    const char16_t* get() const { return isNull ? nullptr : value.c_str(); }
    bool isNull;
    std::u16string value;
};

}  // namespace

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
    WideName sub(lpSubKey);
    return RegOpenKeyExW(hKey, sub.get(), ulOptions, samDesired, phkResult);
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR, DWORD dwOptions, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition) {
    WideName sub(lpSubKey);
    return RegCreateKeyExW(hKey, sub.get(), Reserved, nullptr, dwOptions, samDesired, lpSecurityAttributes, phkResult,
                           lpdwDisposition);
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
    // Data without a size pointer leaves no way to tell the caller the length.
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    WideName name(lpValueName);
    DWORD type = REG_NONE;
    DWORD size = 0;
    // This first call only learns the wide size, and the second reads into a buffer of that size.
    // An error from either call is returned unchanged.
    LSTATUS rc = RegQueryValueExW(hKey, name.get(), lpReserved, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<BYTE> data(size);
    rc = RegQueryValueExW(hKey, name.get(), lpReserved, &type, data.data(), &size);
    if (rc != ERROR_SUCCESS) return rc;
    data.resize(size);
    if (IsStringType(type)) {
        // An odd last byte is dropped: 7 bytes give 3 units. Stored wide data "ab\0" (6 bytes)
        // becomes the 3 narrow bytes "ab\0".
        std::vector<char16_t> chars(size / 2);
        if (!chars.empty()) std::memcpy(chars.data(), data.data(), chars.size() * 2);
        std::string bytes = Narrow(chars.data(), static_cast<int>(chars.size()));
        data.assign(bytes.begin(), bytes.end());
    }
    if (lpType) *lpType = type;
    if (!lpcbData) return ERROR_SUCCESS;
    auto needed = static_cast<DWORD>(data.size());
    // The check is against the narrow length, not the wide size. A buffer that is too small gets
    // the needed size and no bytes. A null lpData with a size pointer is a size query that returns
    // ERROR_SUCCESS.
    if (lpData && *lpcbData < needed) {
        *lpcbData = needed;
        return ERROR_MORE_DATA;
    }
    if (lpData && needed) std::memcpy(lpData, data.data(), needed);
    *lpcbData = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    WideName name(lpValueName);
    // Values of other types, and empty string data, go to the wide call unchanged.
    if (!IsStringType(dwType) || cbData == 0)
        return RegSetValueExW(hKey, name.get(), Reserved, dwType, lpData, cbData);
    // Exactly cbData bytes are converted, so no terminator is added. "ab\0" (3 bytes) becomes 3
    // units, which is 6 bytes.
    std::u16string wide = Widen(reinterpret_cast<const char*>(lpData), static_cast<int>(cbData));
    return RegSetValueExW(hKey, name.get(), Reserved, dwType, reinterpret_cast<const BYTE*>(wide.data()),
                          static_cast<DWORD>(wide.size() * sizeof(char16_t)));
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPSTR lpClass,
                      LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    // cch goes in as the buffer's capacity and comes back as the name's length without its
    // terminator.
    char16_t wide[256];
    DWORD cch = 256;
    // No class is asked for, so an empty class is reported below.
    LSTATUS rc = RegEnumKeyExW(hKey, dwIndex, wide, &cch, lpReserved, nullptr, nullptr, lpftLastWriteTime);
    if (rc != ERROR_SUCCESS) return rc;
    std::string bytes = Narrow(wide, static_cast<int>(cch));
    // *lpcchName counts the terminator on input but not on output: a 5-byte name needs at least 6.
    // When the buffer is too short, the size is left as it was.
    if (bytes.size() + 1 > *lpcchName) return ERROR_MORE_DATA;
    std::memcpy(lpName, bytes.c_str(), bytes.size() + 1);
    *lpcchName = static_cast<DWORD>(bytes.size());
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    WideName sub(lpSubKey);
    return RegDeleteKeyW(hKey, sub.get());
}
