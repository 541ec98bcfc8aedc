// The driver's own file, where the glyph-set resource lives.
#include "driver/render/fonts/fontmodule.h"
#include "driver/render/device/hooks.h"
#include "platform/core/module.h"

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
