// The driver module's own life: the entry the loader calls keeps the module
// handle and makes the driver lock; the handle names the driver's own file,
// where the glyph-set resource lives.
#include "driver/render/device/module.h"

#include <exception>

#include "platform/core/module.h"
#include "platform/core/sync.h"

namespace {

HMODULE g_hModule = nullptr;
CRITICAL_SECTION g_DriverLock{};
bool g_DriverLockMade = false;

void SaveModuleHandle(HMODULE hModule) { g_hModule = hModule; }

void InitDriverLock() {
    InitializeCriticalSection(&g_DriverLock);
    g_DriverLockMade = true;
}

void DeleteDriverLock() {
    if (!g_DriverLockMade) return;
    DeleteCriticalSection(&g_DriverLock);
    g_DriverLockMade = false;
}

// The driver's own module handle, kept at process attach (null before).
HMODULE GetDriverModule() { return g_hModule; }

}  // namespace

BOOL GetOwnModulePath(WCHAR* buffer) {
    if (buffer == nullptr) return FALSE;
    buffer[0] = 0;
    // Without the handle DllMain kept there is no own file; asking with a
    // null handle would name the program instead.
    HMODULE self = GetDriverModule();
    if (self == nullptr) return FALSE;
    const DWORD n = GetModuleFileNameW(self, buffer, MAX_PATH);
    buffer[MAX_PATH - 1] = 0;
    return n != 0 ? TRUE : FALSE;
}

extern "C" QX_DRIVER_EXPORT BOOL DllMain(HINSTANCE hModule, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        SaveModuleHandle(hModule);
        try {
            InitDriverLock();
        } catch (const std::exception&) {
            // The lock is never entered; the driver works without it.
        }
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteDriverLock();
    }
    return TRUE;
}
