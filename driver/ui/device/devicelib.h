// The device dialogs and operations that reach the printer through the
// device-communication library QX4Lib.dll: the device settings (122), the
// printer's overlays (buttons of page 117), the download-font list (154,
// printer data only) and the test print (155).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "driver/ui/sheet/sheetcontext.h"
#include "platform/core/module.h"
#include "platform/ui/uitest.h"

inline constexpr int DLG_DEVICE = 122;
inline constexpr int DLG_FONT_INFO = 154;
inline constexpr int DLG_TEST_PRINT = 155;

// The library's functions; every result is nonzero for success.
using DeviceReadFn = INT(const WCHAR* printer, BYTE* reply, DWORD size, DWORD* sizeIn, DWORD* value);
using OverlayClearFn = INT(const WCHAR* printer);
using WritePrinterExFn = INT(const WCHAR* printer, const WCHAR* document, const BYTE* data, DWORD count,
                             DWORD* written);

// Reply sizes of the three reads.
inline constexpr DWORD MODEREPLY_BYTES = 30;
inline constexpr DWORD VERSIONREPLY_BYTES = 50;
inline constexpr DWORD OVERLAYREPLY_BYTES = 1782;
inline constexpr int OVERLAYREPLY_SLOT_BYTES = 18;

// QX4Lib.dll loaded by its full path for one operation and freed when it ends.
class DeviceLibrary {
public:
    explicit DeviceLibrary(SHEETCONTEXT* context);
    ~DeviceLibrary();
    DeviceLibrary(const DeviceLibrary&) = delete;
    DeviceLibrary& operator=(const DeviceLibrary&) = delete;
    bool Loaded() const { return module_ != nullptr; }
    // The named function, null when the library lacks it.
    template <class F>
    F* Find(const char* name) const {
        FARPROC proc = module_ != nullptr ? GetProcAddress(module_, name) : nullptr;
        return proc != nullptr ? qx::core::ProcAs<F>(proc) : nullptr;
    }

private:
    HMODULE module_ = nullptr;
};

// Calls one of the reads with the size preset; answers its result.
INT CallDeviceRead(DeviceReadFn* read, const SHEETCONTEXT* context, BYTE* reply, DWORD size);

// Dialog 122.
INT_PTR DeviceDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Dialog 154.
INT_PTR FontInfoDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Dialog 155.
INT_PTR TestPrintDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

namespace drvui {
// The device dialogs' templates (122, 154 and 155) and strings.
std::vector<qx::ui::DialogTemplate> DeviceDialogTemplates();
const std::vector<std::pair<UINT, std::u16string>>& DeviceDialogStrings();
}  // namespace drvui
