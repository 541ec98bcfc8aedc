/*
 * Answers the Windows version queries from the current simulated machine's OS version. Each
 * SimSystem keeps the version in an OsVersionState, loaded from the machine record when that state
 * is built. SetOsVersion changes both that cache and the record. GetVersionExA/W copy the version
 * into the caller's record according to its size. VerifyVersionInfoW tests it against the caller's
 * values under per-member conditions packed by VerSetConditionMask, and IsWindowsVersionOrGreater
 * and IsWindowsServer are built on it. Without a current machine, every query sees a default
 * OsVersion.
 */
#include "platform/sim/osversion.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

namespace {

struct OsVersionState {
    // The record is read only here, so later changes made to machine.json by another run do not
    // reach this process's cache.
    explicit OsVersionState(SimSystem& sys) : version(ReadMachineInfo(sys).os) {}
    std::mutex mutex;
    OsVersion version;
};

std::u16string CsdText(const OsVersion& v) {
    // An explicit csdVersion wins. Otherwise service pack 3 becomes "Service Pack 3", and 0 gives
    // empty text.
    if (!v.csdVersion.empty() || v.servicePackMajor == 0) return v.csdVersion;
    std::string text = "Service Pack " + std::to_string(v.servicePackMajor);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

OsVersion GetOsVersion(SimSystem& sys) {
    auto& state = sys.State<OsVersionState>();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.version;
}

// Keeps the rest of the record: it is read, only os is replaced, and then it is written back, all
// under the state's mutex.
void SetOsVersion(SimSystem& sys, const OsVersion& version) {
    auto& state = sys.State<OsVersionState>();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.version = version;
    MachineInfo info = ReadMachineInfo(sys);
    info.os = version;
    WriteMachineInfo(sys, info);
}

namespace {

OsVersion CurrentOsVersion() {
    SimSystem* sys = SimSystem::Current();
    return sys ? GetOsVersion(*sys) : OsVersion{};
}

}  // namespace

void SetCurrentOsVersion(const OsVersion& version) {
    if (SimSystem* sys = SimSystem::Current()) SetOsVersion(*sys, version);
}

}  // namespace qx::sim

namespace {

// The common head of the four records; the rest is filled by size.
template <class Info>
void FillHead(Info* info, const qx::sim::OsVersion& v) {
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = v.platformId;
}

template <class Ex>
void FillTail(Ex* ex, const qx::sim::OsVersion& v) {
    ex->wServicePackMajor = v.servicePackMajor;
    ex->wServicePackMinor = v.servicePackMinor;
    ex->wSuiteMask = v.suiteMask;
    ex->wProductType = v.productType;
    ex->wReserved = 0;
}

// The 3-bit condition a mask holds for one member bit.
BYTE ConditionOf(DWORDLONG mask, DWORD bit) {
    // The condition for bit 1<<i sits in mask bits 3i to 3i+2. For example, bit 0x20 has index 5,
    // so it reads bits 15–17. A bit of zero gives index 8.
    int index = 0;
    while (index < 8 && !(bit & (1u << index))) ++index;
    return static_cast<BYTE>((mask >> (index * 3)) & 7);
}

bool Compare(uint64_t actual, uint64_t wanted, BYTE condition) {
    // Any other condition value compares false.
    switch (condition) {
        case VER_EQUAL: return actual == wanted;
        case VER_GREATER: return actual > wanted;
        case VER_GREATER_EQUAL: return actual >= wanted;
        case VER_LESS: return actual < wanted;
        case VER_LESS_EQUAL: return actual <= wanted;
        default: return false;
    }
}

}  // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
    if (!lpVersionInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    // The caller's size decides how much is written: the base record gets the head and the CSD
    // text, and the EX record also gets the service-pack, suite and product members.
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    qx::sim::OsVersion v = qx::sim::CurrentOsVersion();
    FillHead(lpVersionInformation, v);
    std::u16string csd = qx::sim::CsdText(v);
    // Zeroing the array before copying at most 127 units leaves a 128-unit array terminated.
    csd.resize(std::min<size_t>(csd.size(), 127));
    std::memset(lpVersionInformation->szCSDVersion, 0, sizeof(lpVersionInformation->szCSDVersion));
    std::memcpy(lpVersionInformation->szCSDVersion, csd.data(), csd.size() * sizeof(WCHAR));
    if (size == sizeof(OSVERSIONINFOEXW)) FillTail(reinterpret_cast<LPOSVERSIONINFOEXW>(lpVersionInformation), v);
    return TRUE;
}

BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    if (!lpVersionInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = lpVersionInformation->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    qx::sim::OsVersion v = qx::sim::CurrentOsVersion();
    FillHead(lpVersionInformation, v);
    std::string csd = qx::sim::WideToAnsi(qx::sim::CsdText(v));
    csd.resize(std::min<size_t>(csd.size(), 127));
    std::memset(lpVersionInformation->szCSDVersion, 0, sizeof(lpVersionInformation->szCSDVersion));
    std::memcpy(lpVersionInformation->szCSDVersion, csd.data(), csd.size());
    if (size == sizeof(OSVERSIONINFOEXA)) FillTail(reinterpret_cast<LPOSVERSIONINFOEXA>(lpVersionInformation), v);
    return TRUE;
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD dwTypeMask, DWORDLONG dwlConditionMask) {
    constexpr DWORD kKnown = VER_MINORVERSION | VER_MAJORVERSION | VER_BUILDNUMBER | VER_PLATFORMID |
                             VER_SERVICEPACKMINOR | VER_SERVICEPACKMAJOR | VER_SUITENAME | VER_PRODUCT_TYPE;
    if (!info || (dwTypeMask & kKnown) == 0 || dwlConditionMask == 0) {
        SetLastError(ERROR_BAD_ARGUMENTS);
        return FALSE;
    }
    // Every named member up to VER_PRODUCT_TYPE needs a nonzero condition in its slot.
    for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
        if ((dwTypeMask & bit) && ConditionOf(dwlConditionMask, bit) == 0) {
            SetLastError(ERROR_BAD_ARGUMENTS);
            return FALSE;
        }
    }
    const qx::sim::OsVersion v = qx::sim::CurrentOsVersion();
    bool ok = true;

    // Major, minor, service-pack major and minor form one version number: the
    // first member that differs decides, under its own condition; when all
    // named members are equal, each condition must accept equality.
    struct Level {
        DWORD bit;
        uint64_t actual;
        uint64_t wanted;
    };
    const Level levels[] = {
        {VER_MAJORVERSION, v.major, info->dwMajorVersion},
        {VER_MINORVERSION, v.minor, info->dwMinorVersion},
        {VER_SERVICEPACKMAJOR, v.servicePackMajor, info->wServicePackMajor},
        {VER_SERVICEPACKMINOR, v.servicePackMinor, info->wServicePackMinor},
    };
    bool decided = false;
    bool equalSoFar = true;
    // Example: a 6.1 machine asked for 6.0 with greater-or-equal. Major 6 equals 6 and is
    // accepted; minor 1 differs and decides, since 1 >= 0. Asked for 6.2 instead, the minor
    // decides 1 >= 2, which fails.
    for (const Level& level : levels) {
        if (!(dwTypeMask & level.bit)) continue;
        BYTE condition = ConditionOf(dwlConditionMask, level.bit);
        if (level.actual != level.wanted) {
            ok = Compare(level.actual, level.wanted, condition);
            decided = true;
            break;
        }
        // With VER_GREATER on every member, equal versions fail, because no equality is accepted.
        equalSoFar = equalSoFar && Compare(level.actual, level.wanted, condition);
    }
    if (!decided) ok = equalSoFar;

    // Build, platform and product type are tested on their own, after the version chain, and only
    // while it still holds.
    if (ok && (dwTypeMask & VER_BUILDNUMBER))
        ok = Compare(v.build, info->dwBuildNumber, ConditionOf(dwlConditionMask, VER_BUILDNUMBER));
    if (ok && (dwTypeMask & VER_PLATFORMID))
        ok = Compare(v.platformId, info->dwPlatformId, ConditionOf(dwlConditionMask, VER_PLATFORMID));
    if (ok && (dwTypeMask & VER_PRODUCT_TYPE))
        ok = Compare(v.productType, info->wProductType, ConditionOf(dwlConditionMask, VER_PRODUCT_TYPE));
    if (ok && (dwTypeMask & VER_SUITENAME)) {
        BYTE condition = ConditionOf(dwlConditionMask, VER_SUITENAME);
        WORD wanted = info->wSuiteMask;
        // VER_OR asks for any one of the wanted suite bits; every other condition asks for all of
        // them. A machine with 0x0110 passes a request for 0x0100 either way, but passes 0x0101
        // only under VER_OR.
        ok = condition == VER_OR ? (v.suiteMask & wanted) != 0 : (v.suiteMask & wanted) == wanted;
    }
    if (!ok) {
        SetLastError(ERROR_OLD_WIN_VERSION);
        return FALSE;
    }
    return TRUE;
}

ULONGLONG VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
    // The condition is ORed into the slot of each bit set in TypeMask, so setting one member twice
    // merges the two conditions. For example, TypeMask 0x20 with condition 3 adds 3<<15.
    if (Condition == 0 || Condition > VER_OR) return ConditionMask;
    Condition &= 7;
    for (int index = 0; index < 8; ++index) {
        if (TypeMask & (1u << index)) ConditionMask |= static_cast<ULONGLONG>(Condition) << (index * 3);
    }
    return ConditionMask;
}

// A 6.3 machine asked for 10.0 fails on the major version alone.
BOOL IsWindowsVersionOrGreater(WORD wMajorVersion, WORD wMinorVersion, WORD wServicePackMajor) {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = wMajorVersion;
    info.dwMinorVersion = wMinorVersion;
    info.wServicePackMajor = wServicePackMajor;
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask);
}

// On a server the verify fails, so TRUE is answered with ERROR_OLD_WIN_VERSION left as the last
// error.
BOOL IsWindowsServer() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    info.wProductType = VER_NT_WORKSTATION;
    ULONGLONG mask = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
    return !VerifyVersionInfoW(&info, VER_PRODUCT_TYPE, mask);
}

// Only the architecture comes from the machine record; the other members are fixed values.
void GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
    if (!lpSystemInfo) return;
    *lpSystemInfo = SYSTEM_INFO{};
    lpSystemInfo->wProcessorArchitecture = qx::sim::CurrentMachineInfo().architecture;
    lpSystemInfo->dwPageSize = 4096;
    lpSystemInfo->dwNumberOfProcessors = 1;
    lpSystemInfo->dwAllocationGranularity = 65536;
}
