// A printer's driver modules on the simulated machine: where the files its
// driver names lie, and the one line that says why one cannot be loaded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/wintypes.h"

namespace qx::spooler {

// The full Windows paths of the two modules a printer's driver names: the
// rendering driver and the user interface (its configuration file).
struct DriverModules {
    std::u16string driverPath;
    std::u16string configFile;
};
// None, with the last error set, when the printer's driver cannot be named.
std::optional<DriverModules> PrinterDriverModules(HANDLE printer);

// The reason a module load failed, in words, with the error's number.
std::string ModuleLoadReason(const std::u16string& windowsPath, DWORD error);

// "PRINTER: cannot load the driver's FILE (WINPATH): REASON".
std::string DriverLoadFailure(std::u16string_view printer, const std::u16string& windowsPath, DWORD error);

// Loads a module of a printer's driver; null with `why` set to the line of
// DriverLoadFailure.
HMODULE LoadPrinterDriverModule(std::u16string_view printer, const std::u16string& windowsPath, std::string* why);

}  // namespace qx::spooler
