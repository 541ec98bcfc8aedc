// The port monitors of a driver section: installed with their DLLs and the
// section's system files before the new printer's port is made, removed
// with their ports when no printer of the description's drivers is left.
#include "installer/common/fileutility.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/port_utility.h"
#include "installer/driver/resources.h"
#include "installer/driver/system_utility.h"
#include "platform/core/error.h"
#include "platform/spooler/winspool.h"

using qx::installer::LoadText;

// Returns 1 on success or when there is nothing to do, and 0 after showing a message. The steps
// run in a fixed order: system files are copied first, then the monitor DLLs, and only then are
// the monitors registered, so each DLL is already in the system folder when the spooler is asked
// to add its monitor.
int CDenvikDlg::InstallPortMonitors(int osCode) {
    // With the language-monitor option off, no system file, DLL or monitor is installed, and the
    // step counts as done.
    if (!g_bInstallLanguageMonitor) return 1;
    CWaitCursor wait;
    FileUtility files;
    for (const CString& file : m_strCopySysFiles) {
        // The list ends at its first empty entry, so entries after a gap are never copied.
        if (file.IsEmpty()) break;
        if (!files.CopyToSystemFolder(file, m_strSourceFolder)) {
            ShowNamedMessage(1020, file, 1021);
            return 0;
        }
    }
    // A section without a first monitor DLL installs no monitor, though its system files have
    // already been copied above.
    if (m_strPortMonitorDll[0].IsEmpty()) return 1;
    for (const CString& dll : m_strPortMonitorDll) {
        if (dll.IsEmpty()) break;
        if (!files.CopyToSystemFolder(dll, m_strSourceFolder)) {
            ShowMessage(129, 0);
            return 0;
        }
    }
    PortUtility ports;
    // Names and DLLs are paired by index, so monitor i is registered with DLL i. At most ten are
    // handled, stopping at the first empty name.
    for (int i = 0; i < 10 && !m_strPortMonitor[i].IsEmpty(); ++i) {
        if (ports.MonitorExists(m_strPortMonitor[i])) continue;
        // A failure that only means a monitor of that name is already there counts as an installed
        // monitor.
        if (!ports.InstallMonitor(osCode, m_strPortMonitor[i], m_strPortMonitorDll[i]) &&
            !MonitorWasThere(GetLastError())) {
            ShowNamedMessage(1006, m_strPortMonitor[i], 1007);
            return 0;
        }
    }
    return 1;
}

// Returns 1 when the monitors are removed or the user accepts leaving them, and 0 on a failure or
// on Cancel.
int CDenvikDlg::RemovePortMonitors(int /*osCode*/) {
    CWaitCursor wait;
    if (m_strPortMonitorDll[0].IsEmpty()) return 1;
    SystemUtility system;
    PortUtility ports;

    // A printer still on a port of these monitors keeps everything in place.
    DWORD count = 0;
    PRINTER_INFO_1A* printers = system.EnumLocalPrinters(&count);
    for (DWORD p = 0; p < count; ++p) {
        if (!printers[p].pName) continue;
        void* buffer = nullptr;
        PRINTER_INFO_2A* record = system.FindPrinter(printers[p].pName, &buffer);
        // A printer gone since the enumeration uses no port.
        if (!record || !record->pPortName) {
            system.FreeEnumBuffer(buffer);
            continue;
        }
        // The port name is copied before the buffer is freed, because the record's strings live in
        // that buffer.
        const CString port = record->pPortName;
        system.FreeEnumBuffer(buffer);
        for (int i = 0; i < 10 && !m_strPortMonitorBase[i].IsEmpty(); ++i) {
            if (!ports.PortExists(port, m_strPortMonitorBase[i])) continue;
            // The printer list is freed before this early return. OK answers 1 and leaves the
            // monitors, ports and DLLs all in place; Cancel answers 0.
            system.FreeEnumBuffer(printers);
            CString text;
            text.Format(LoadText(118), static_cast<LPCSTR>(m_strPortMonitorBase[i]));
            return ShowMessageBox(118, text, 130, MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND) == IDOK ? 1 : 0;
        }
    }
    system.FreeEnumBuffer(printers);

    // Ports are deleted before their monitors. A port-removal failure is not checked here.
    for (int i = 0; i < 10 && !m_strPortMonitorBase[i].IsEmpty(); ++i) ports.RemovePortsOfMonitor(m_strPortMonitorBase[i]);

    FileUtility files;
    for (int i = 0; i < 10 && !m_strPortMonitor[i].IsEmpty(); ++i) {
        if (!ports.MonitorExists(m_strPortMonitor[i])) continue;
        // A monitor that is already gone is not an error, and its DLL is still deleted. A DLL
        // refused with access denied is left in place without failing the step.
        if (!ports.RemoveMonitor(m_strPortMonitor[i]) && GetLastError() != ERROR_FILE_NOT_FOUND) {
            ShowNamedMessage(1022, m_strPortMonitor[i], 1023, 392);
            return 0;
        }
        if (!files.DeleteSystemFile(m_strPortMonitorDll[i]) && GetLastError() != ERROR_ACCESS_DENIED) {
            ShowNamedMessage(1014, m_strPortMonitorDll[i], 1015);
            return 0;
        }
    }
    return 1;
}
