/*
 * Maps the running Windows version to the installers' OS codes. Major versions 4 and 5 are read
 * directly from the fields GetVersionExA fills. Major version 6 is decided by the Is*OrGreater
 * predicates, each of which combines a server test with a minimum-version comparison. Any other
 * major version, or a failed version query, answers kOsUnknown.
 */
#include "installer/common/os_code_installers.h"

#include "platform/core/text.h"
#include "platform/sim/osversion.h"
#include "platform/ui/winuser.h"

namespace qx::installer {

void ShowUnsupportedSystem() {
    // The ToAnsi results live until the end of the full expression, so both c_str pointers stay
    // valid during the call.
    MessageBoxA(nullptr, qx::core::ToAnsi(u"対応していないOSです").c_str(), qx::core::ToAnsi(u"起動エラー").c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}

namespace {

// Splitting on IsWindowsServer lets one major.minor pair tell a workstation from a server release:
// 6.1 is Windows 7 or Server 2008 R2.
bool Workstation(WORD major, WORD minor) { return !IsWindowsServer() && IsWindowsVersionOrGreater(major, minor, 0); }
bool Server(WORD major, WORD minor) { return IsWindowsServer() && IsWindowsVersionOrGreater(major, minor, 0); }

}  // namespace

bool IsWorkstationVistaOrGreater() { return Workstation(6, 0); }
bool IsWorkstation7OrGreater() { return Workstation(6, 1); }
bool IsWorkstation8OrGreater() { return Workstation(6, 2); }
bool IsWorkstation8Point1OrGreater() { return Workstation(6, 3); }
bool IsServer2008OrGreater() { return Server(6, 0); }
bool IsServer2008R2OrGreater() { return Server(6, 1); }
bool IsServer2012OrGreater() { return Server(6, 2); }
bool IsServer2012R2OrGreater() { return Server(6, 3); }

int DetectOsCode(bool* refused) {
    *refused = false;
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof info;
    // *refused was cleared first, so a failed query leaves it false.
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) return kOsUnknown;
    switch (info.dwMajorVersion) {
        case 4:
            // Only these two platform ids set the flag. Any other major-4 platform answers -1
            // without refusal.
            if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS || info.dwPlatformId == VER_PLATFORM_WIN32_NT)
                *refused = true;
            return kOsUnknown;
        case 5:
            if (info.dwMinorVersion == 1) return kOsWindowsXp;
            // Version 5.2 is counted as Server 2003 unless the product type says workstation, in
            // which case it counts as XP.
            if (info.dwMinorVersion == 2) return info.wProductType == VER_NT_WORKSTATION ? kOsWindowsXp : kOsServer2003;
            // Minor 0, and any minor other than 1 and 2, falls to Windows 2000.
            return kOsWindows2000;
        case 6: {
            // Newest first; the first that holds decides.
            struct Test {
                bool (*holds)();
                int code;
            };
            // Order matters because each test means "or greater": testing Vista first would match
            // every later release. On a 6.2 workstation, both 6.3 tests and the Server 2012 test
            // fail, IsWorkstation8OrGreater holds, and the answer is kOsWindows8.
            static constexpr Test kTests[] = {
                {IsServer2012R2OrGreater, kOsServer2012R2},   {IsWorkstation8Point1OrGreater, kOsWindows81},
                {IsServer2012OrGreater, kOsServer2012},       {IsWorkstation8OrGreater, kOsWindows8},
                {IsServer2008R2OrGreater, kOsServer2008R2},   {IsWorkstation7OrGreater, kOsWindows7},
                {IsServer2008OrGreater, kOsServer2008},       {IsWorkstationVistaOrGreater, kOsVista},
            };
            for (const Test& t : kTests)
                if (t.holds()) return t.code;
            return kOsUnknown;
        }
        default: return kOsUnknown;
    }
}

}  // namespace qx::installer
