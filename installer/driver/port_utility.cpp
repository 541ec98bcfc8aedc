/*
 * Wraps the spooler's port and monitor calls on the local machine; each operation answers 1 or 0.
 * The two list functions share EnumerateInto, which sizes a buffer with a first call and fills it
 * with a second. The lookups and the port removal build a fresh list, scan it, and free it with
 * LocalFree before returning. Monitor installation and removal name a print environment, chosen
 * from the OS code or from the machine's native processor architecture.
 */
#include "installer/driver/port_utility.h"

#include <cstring>

#include "platform/core/memory.h"
#include "platform/sim/osversion.h"

namespace {

// The two-call enumeration into zeroed local memory; null on failure.
template <class Record, class Enum>
Record* EnumerateInto(DWORD* count, Enum&& enumerate) {
    *count = 0;
    // This first call only asks for the size; its failure is expected and ignored.
    DWORD needed = 0, returned = 0;
    enumerate(nullptr, 0, &needed, &returned);
    // At least one byte is allocated, so an empty answer still yields a block the caller must
    // free. Zeroed memory keeps unfilled fields null.
    HLOCAL block = LocalAlloc(LMEM_ZEROINIT, needed ? needed : 1);
    if (!block) return nullptr;
    // For example, with needed 96 for three records, the second call fills the block and returned
    // 3 becomes the count. On failure the count stays 0.
    if (!enumerate(static_cast<LPBYTE>(block), needed, &needed, &returned)) {
        LocalFree(block);
        return nullptr;
    }
    *count = returned;
    return static_cast<Record*>(block);
}

}  // namespace

int PortUtility::CreatePort(HWND parent, LPCSTR monitorName) {
    // Only an answer of exactly 1 counts as success.
    return AddPortA(nullptr, parent, const_cast<LPSTR>(monitorName)) == 1 ? 1 : 0;
}

int PortUtility::RemovePort(LPCSTR portName) { return DeletePortA(nullptr, nullptr, const_cast<LPSTR>(portName)) ? 1 : 0; }

int PortUtility::RemoveMonitor(LPCSTR monitorName) {
    char environment[32] = {};
    GetEnvironment(environment);
    return DeleteMonitorA(nullptr, environment, const_cast<LPSTR>(monitorName)) ? 1 : 0;
}

// Writes at most 15 bytes, since "Windows NT x86" with its terminator is the longest name. The
// architecture is the machine's native one, so a 32-bit process on a 64-bit system gets "Windows
// x64".
int PortUtility::GetEnvironment(char* buffer) {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    const char* name = nullptr;
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_INTEL: name = "Windows NT x86"; break;
        case PROCESSOR_ARCHITECTURE_IA64: name = "Windows IA64"; break;
        case PROCESSOR_ARCHITECTURE_AMD64: name = "Windows x64"; break;
        default: return 0;
    }
    std::strcpy(buffer, name);
    return 1;
}

int PortUtility::MonitorExists(LPCSTR monitorName) {
    DWORD count = 0;
    MONITOR_INFO_1A* list = EnumMonitorList(&count);
    if (!list) return 0;
    // A list that cannot be read means not found.
    int found = 0;
    for (DWORD i = 0; i < count && !found; ++i)
        found = list[i].pName && std::strcmp(list[i].pName, monitorName) == 0;
    LocalFree(list);
    return found;
}

int PortUtility::RemovePortsOfMonitor(LPCSTR monitorName) {
    DWORD count = 0;
    PORT_INFO_2A* ports = EnumPortList(&count);
    if (!ports) return 0;
    int result = 1;
    // The walk stops at the first failed deletion and returns 0; ports deleted before it stay
    // deleted. An unreadable list also answers 0.
    for (DWORD i = 0; i < count && result; ++i)
        if (ports[i].pMonitorName && std::strcmp(ports[i].pMonitorName, monitorName) == 0)
            result = RemovePort(ports[i].pPortName);
    LocalFree(ports);
    return result;
}

int PortUtility::PortExists(LPCSTR portName, LPCSTR monitorName) {
    DWORD count = 0;
    PORT_INFO_2A* ports = EnumPortList(&count);
    if (!ports) return 0;
    int found = 0;
    // Both the port's name and its monitor's name must match; a record with either name null never
    // matches.
    for (DWORD i = 0; i < count && !found; ++i)
        found = ports[i].pPortName && ports[i].pMonitorName && std::strcmp(ports[i].pPortName, portName) == 0 &&
                std::strcmp(ports[i].pMonitorName, monitorName) == 0;
    LocalFree(ports);
    return found;
}

PORT_INFO_2A* PortUtility::EnumPortList(DWORD* count) {
    // Level 2 is used because only it carries each port's monitor name.
    return EnumerateInto<PORT_INFO_2A>(count, [](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return EnumPortsA(nullptr, 2, buffer, size, needed, returned);
    });
}

MONITOR_INFO_1A* PortUtility::EnumMonitorList(DWORD* count) {
    return EnumerateInto<MONITOR_INFO_1A>(count, [](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return EnumMonitorsA(nullptr, 1, buffer, size, needed, returned);
    });
}

int PortUtility::InstallMonitor(int osCode, LPCSTR monitorName, LPCSTR dllName) {
    char environment[261] = {};
    // OS codes 0 and 1 register under the "Windows 4.0" environment. Other codes use the native
    // environment and fail for an architecture without one.
    if (osCode == 0 || osCode == 1) std::strcpy(environment, "Windows 4.0");
    else if (!GetEnvironment(environment)) return 0;
    // The monitor's name, environment and DLL are passed in that order. The local buffer outlives
    // the call.
    MONITOR_INFO_2A info{const_cast<LPSTR>(monitorName), environment, const_cast<LPSTR>(dllName)};
    return AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)) ? 1 : 0;
}
