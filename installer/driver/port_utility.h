// The spooler's port and port-monitor calls for the driver installer, on
// the local machine in code page 932. Operations answer 1 or 0; the lists
// are blocks of zeroed local memory that the caller frees.
#pragma once

#include "platform/mfc/afxwin.h"
#include "platform/spooler/winspool.h"

// Whether a monitor's installation failed only because a monitor of its name
// is there already (another run may have added it since the look): the
// monitor counts as installed.
inline bool MonitorWasThere(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
}

class PortUtility {
public:
    // The monitor adds a port through its own dialog; 0 also when cancelled.
    int CreatePort(HWND parent, LPCSTR monitorName);
    int RemovePort(LPCSTR portName);
    int RemoveMonitor(LPCSTR monitorName);
    // The print environment of the processor into a buffer of 15 bytes or
    // more; 0 (buffer unchanged) for an architecture without one.
    static int GetEnvironment(char* buffer);
    int MonitorExists(LPCSTR monitorName);
    // Deletes every port of the monitor; the first failure ends the walk.
    int RemovePortsOfMonitor(LPCSTR monitorName);
    int PortExists(LPCSTR portName, LPCSTR monitorName);
    PORT_INFO_2A* EnumPortList(DWORD* count);
    MONITOR_INFO_1A* EnumMonitorList(DWORD* count);
    int InstallMonitor(int osCode, LPCSTR monitorName, LPCSTR dllName);
};
