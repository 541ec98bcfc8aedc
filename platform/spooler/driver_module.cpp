// A printer's driver modules and the words for a failed load.
#include "platform/spooler/driver_module.h"

#include <cstring>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/sim/files.h"
#include "platform/spooler/winspool.h"

namespace qx::spooler {

// Asks twice: the first call passes no buffer and only learns the size needed. A size below the
// fixed DRIVER_INFO_3W record means there is no record to read. The record is copied out of the
// bytes, and its string pointers point into `info`, so each path is copied into an owned string
// before `info` is freed.
std::optional<DriverModules> PrinterDriverModules(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    if (needed < sizeof(DRIVER_INFO_3W)) return std::nullopt;
    std::vector<BYTE> info(needed);
    if (!GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) return std::nullopt;
    DRIVER_INFO_3W d;
    std::memcpy(&d, info.data(), sizeof d);
    DriverModules modules;
    // A null path leaves that field empty rather than failing the lookup.
    if (d.pDriverPath) modules.driverPath = d.pDriverPath;
    if (d.pConfigFile) modules.configFile = d.pConfigFile;
    return modules;
}

// Known errors get words plus " (error N)". Any other error is only "error N", so the number is
// never printed twice.
std::string ModuleLoadReason(const std::u16string& windowsPath, DWORD error) {
    const std::string number = " (error " + std::to_string(error) + ")";
    switch (error) {
    // Whether the file exists is checked when the reason is written. A missing file reads "no such
    // file"; an existing file reads "the file cannot be opened as a module".
    case ERROR_MOD_NOT_FOUND:
        // The loader says the same when the file is there but cannot be opened as a module.
        return (GetFileAttributesW(windowsPath.c_str()) == INVALID_FILE_ATTRIBUTES ? "no such file"
                                                                                  : "the file cannot be opened as a module") +
               number;
    case ERROR_BAD_EXE_FORMAT: return "the file is not a driver module this machine can load" + number;
    case ERROR_PROC_NOT_FOUND: return "the module lacks a function a driver exports" + number;
    case ERROR_DLL_INIT_FAILED: return "the module refused to start" + number;
    default: return "error " + std::to_string(error);
    }
}

// When the path has no backslash, find_last_of gives npos and npos + 1 wraps to 0, so the whole
// path is the file name. For u"C:\\drv\\a.dll" the file is "a.dll".
std::string DriverLoadFailure(std::u16string_view printer, const std::u16string& windowsPath, DWORD error) {
    const std::u16string file = windowsPath.substr(windowsPath.find_last_of(u'\\') + 1);
    return core::ToUtf8(printer) + ": cannot load the driver's " + core::ToUtf8(file) + " (" +
           core::ToUtf8(windowsPath) + "): " + ModuleLoadReason(windowsPath, error);
}

// The load's error is read as an argument, before DriverLoadFailure makes calls of its own. A null
// `why` skips the wording.
HMODULE LoadPrinterDriverModule(std::u16string_view printer, const std::u16string& windowsPath, std::string* why) {
    HMODULE module = LoadLibraryW(windowsPath.c_str());
    if (!module && why) *why = DriverLoadFailure(printer, windowsPath, GetLastError());
    return module;
}

}  // namespace qx::spooler
