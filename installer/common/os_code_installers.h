// The installers' OS codes (kOs*: 3 to 14, one per workstation or server
// release) and install modes; the driver installer's detection by version
// tests. The application installer finds the same codes its own way
// (installer/apps/os_code_app_installer.h); the driver libraries use another
// scheme (driver/common/os_code_driver_dll.h).
#pragma once

namespace qx::installer {

enum OsCode : int {
    kOsUnknown = -1,
    kOsWindows2000 = 3,
    kOsWindowsXp = 5,
    kOsServer2003 = 6,
    kOsVista = 7,
    kOsServer2008 = 8,
    kOsWindows7 = 9,
    kOsServer2008R2 = 10,
    kOsWindows8 = 11,
    kOsServer2012 = 12,
    kOsWindows81 = 13,
    kOsServer2012R2 = 14,
};

enum InstallMode : int { kModeNone = -1, kModeInstall = 0, kModeUninstall = 1 };

// Version predicates over the system's version comparison: a workstation
// (not a server) of at least the version, or a server of at least it.
bool IsWorkstationVistaOrGreater();
bool IsWorkstation7OrGreater();
bool IsWorkstation8OrGreater();
bool IsWorkstation8Point1OrGreater();
bool IsServer2008OrGreater();
bool IsServer2008R2OrGreater();
bool IsServer2012OrGreater();
bool IsServer2012R2OrGreater();

// The driver installer's OS code of the running system. Windows 9x and
// NT 4 (major version 4 with platform 1 or 2) set *refused and answer -1.
int DetectOsCode(bool* refused);

// The start-up's box for a refused system, without owner:
// "対応していないOSです" / "起動エラー".
void ShowUnsupportedSystem();

}  // namespace qx::installer
