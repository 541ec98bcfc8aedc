/*
 * Maps the running Windows version to an OSVER code. GetOsVersionCode first asks
 * VerifyVersionInfoW whether the system is at least each version in kVersionRows, newest first,
 * and takes the first that holds, adding one for a product that is not a workstation. Only when
 * none holds does it fall back to GetVersionExW, which reads the version directly and also tells
 * apart the releases before 5.1.
 */
#include "driver/common/os_code_driver_dll.h"

#include <cstring>

#include "platform/sim/osversion.h"

namespace {

// The version tests, newest first: {major, minor, workstation code}; the
// server code is one more.
struct VersionRow {
    DWORD major;
    DWORD minor;
    int workstationCode;
};
// The order matters because AtLeast also accepts any newer system: an older row placed first would
// claim newer systems too. A system newer than 6.3 matches the 6.3 row.
constexpr VersionRow kVersionRows[] = {
    {6, 3, OSVER_63}, {6, 2, OSVER_62}, {6, 1, OSVER_61}, {6, 0, OSVER_60}, {5, 1, OSVER_5X},
};

bool IsWorkstation() {
    OSVERSIONINFOEXW info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    info.wProductType = VER_NT_WORKSTATION;
    // The product type is tested for equality, so servers and domain controllers both count as not
    // a workstation.
    ULONGLONG mask = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
    return VerifyVersionInfoW(&info, VER_PRODUCT_TYPE, mask) != FALSE;
}

bool AtLeast(DWORD major, DWORD minor) {
    OSVERSIONINFOEXW info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    // A service pack of 0 compared greater-or-equal lets every service pack pass.
    info.wServicePackMajor = 0;
    ULONGLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

// For example, a 6.1 server gives OSVER_61 + 1, which is 206, OSVER_61_SERVER.
int Pair(int workstationCode, bool workstation) { return workstation ? workstationCode : workstationCode + 1; }

int VerifyOsVersionCode() {
    bool workstation = IsWorkstation();
    for (const VersionRow& row : kVersionRows) {
        if (AtLeast(row.major, row.minor)) return Pair(row.workstationCode, workstation);
    }
    return OSVER_UNKNOWN;
}

}  // namespace

int QueryOsVersionCode() {
    OSVERSIONINFOEXW info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) return OSVER_UNKNOWN;
    bool workstation = info.wProductType == VER_NT_WORKSTATION;
    // A product type that is neither workstation nor server gives OSVER_UNKNOWN for 5.2 and 6.x.
    bool server = info.wProductType == VER_NT_DOMAIN_CONTROLLER || info.wProductType == VER_NT_SERVER;
    switch (info.dwMajorVersion) {
    case 3:
        return OSVER_NT3;
    case 4:
        return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? OSVER_NT4 : OSVER_9X;
    case 5:
        if (info.dwMinorVersion == 0) return OSVER_2000;
        if (info.dwMinorVersion == 1) return OSVER_XP;
        if (info.dwMinorVersion == 2) {
            if (workstation) return OSVER_5X;
            if (server) return OSVER_5X_SERVER;
        }
        return OSVER_UNKNOWN;
    case 6:
        if (info.dwMinorVersion <= 2) {
            // The workstation codes for 6.0 to 6.2 are two apart, so minor 1 gives 203 + 2 = 205
            // and 206 for a server. Minor 3 and above fall through to unknown here.
            int base = OSVER_60 + 2 * static_cast<int>(info.dwMinorVersion);
            if (workstation) return base;
            if (server) return base + 1;
        }
        return OSVER_UNKNOWN;
    default:
        return OSVER_UNKNOWN;
    }
}

int GetOsVersionCode() {
    int code = VerifyOsVersionCode();
    if (code == OSVER_UNKNOWN) code = QueryOsVersionCode();
    return code;
}
