/*
 * Maps the version numbers and product type that GetVersionExA reports to the installers' OS
 * codes. DetectOsCode queries them and hands them to OsCodeOf, which uses the product type to
 * choose between workstation and server codes.
 */
#include "installer/apps/os_code_app_installer.h"

#include "installer/common/os_code_installers.h"
#include "platform/sim/osversion.h"

namespace qx::wendari {

using namespace qx::installer;

int OsCodeOf(unsigned major, unsigned minor, bool workstation, unsigned platform, bool* refused) {
    *refused = false;
    // Major version 4 always gives kOsUnknown, but only the 9x and NT platforms (1 and 2) also set
    // *refused.
    if (major == 4) {
        *refused = platform == VER_PLATFORM_WIN32_WINDOWS || platform == VER_PLATFORM_WIN32_NT;
        return kOsUnknown;
    }
    if (major == 5) {
        if (minor == 1) return kOsWindowsXp;
        // A 5.2 workstation, the 64-bit XP edition, counts as XP.
        if (minor == 2) return workstation ? kOsWindowsXp : kOsServer2003;
        return kOsWindows2000;
    }
    if (major == 6) {
        if (minor == 1) return workstation ? kOsWindows7 : kOsServer2008R2;
        if (minor == 2) return workstation ? kOsWindows8 : kOsServer2012;
        return workstation ? kOsVista : kOsServer2008;
    }
    return kOsUnknown;
}

int DetectOsCode(bool* refused) {
    *refused = false;
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) return kOsUnknown;
    return OsCodeOf(info.dwMajorVersion, info.dwMinorVersion, info.wProductType == VER_NT_WORKSTATION,
                    info.dwPlatformId, refused);
}

}  // namespace qx::wendari
