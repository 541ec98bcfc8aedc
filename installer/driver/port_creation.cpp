// The port of the new printers: the interface and port dialogs give a port
// key, the key finds an existing port in the main dialog's port list, and
// the port monitor whose name holds the key adds a new port through its own
// dialog. The chosen port's index is left in g_nPortIndex and its name in
// g_strPortName, which the printers' step finds it by. The port list is
// read again before the search, and the port the monitor added is the one
// entry new after it; when other programs added ports meanwhile, so that the
// new one cannot be told, the installation stops with message 110 (183), and
// when no entry is new (the port is gone again), or when neither a port nor a
// monitor holds the key, with message 110 (1796).
#include <memory>
#include <vector>

#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/model_rows.h"
#include "installer/driver/port_dialogs.h"
#include "installer/driver/port_utility.h"
#include "installer/driver/resources.h"
#include "installer/driver/system_utility.h"
#include "platform/core/error.h"
#include "platform/core/mbstring.h"
#include "platform/spooler/spooler_state.h"

using namespace qx::installer;

namespace {

// Case-sensitive search that keeps double-byte characters whole.
bool Contains(LPCSTR text, LPCSTR key) {
    return _mbsstr(reinterpret_cast<const unsigned char*>(text ? text : ""),
                   reinterpret_cast<const unsigned char*>(key)) != nullptr;
}

}  // namespace

int CDenvikDlg::CreatePorts() {
    CDenvikApp* app = DenvikApp();
    const int model = app->m_nModelIndex;
    int interfaceCode = -1;
    {
        std::unique_ptr<CDialog> dialog;
        Inter_NoUsb* noUsb = nullptr;
        if (IsModelIndex(model) && kInterfaceWithoutUsb[static_cast<size_t>(model)]) {
            auto d = std::make_unique<Inter_NoUsb>(&interfaceCode, g_bInstallLanguageMonitor);
            noUsb = d.get();
            dialog = std::move(d);
        } else {
            dialog = std::make_unique<Inter>(&interfaceCode, g_bInstallLanguageMonitor);
        }
        if (dialog->DoModal() == IDCANCEL) return 0;
        if (noUsb && noUsb->m_bEnd) {
            // The USB printer is left to Plug and Play: the installation ends
            // here with its Uninstall entry, and so does the program. An
            // entry that cannot be stored is said.
            LONG stored = ERROR_SUCCESS;
            if (!IsUninstallEntryPresent()) stored = WriteUninstallEntry();
            if (stored != ERROR_SUCCESS)
                ShowMessage(110, static_cast<int>(stored));
            else
                RunCompleted();
            EndDialog(IDCANCEL);
            return 0;
        }
    }
    if (interfaceCode < 0) return 0;

    CWaitCursor wait;
    g_nPortIndex = 0;
    g_strPortName.Empty();
    int keyId = 0;
    if (interfaceCode == kInterfaceParallel || interfaceCode == kInterfaceSerial) {
        int choice = kPortMaker;
        std::unique_ptr<CDialog> dialog;
        if (interfaceCode == kInterfaceParallel)
            dialog = std::make_unique<Port>(&choice, g_bInstallLanguageMonitor);
        else
            dialog = std::make_unique<comport>(&choice, g_bInstallLanguageMonitor);
        if (dialog->DoModal() == IDCANCEL) return 0;
        g_bUsbInterface = 0;
        if (!IsModelIndex(model)) return 0;
        const PortKeyIds keys = kPortKeys[static_cast<size_t>(model)];
        if (interfaceCode == kInterfaceParallel)
            keyId = choice == kPortNormal ? kNormalParallelKey : keys.parallel;
        else
            keyId = choice == kPortNormal ? kNormalSerialKey : keys.serial;
    } else {
        g_bUsbInterface = interfaceCode == kInterfaceUsb ? 1 : 0;
        if (!IsModelIndex(model)) return 0;
        const PortKeyIds keys = kPortKeys[static_cast<size_t>(model)];
        keyId = interfaceCode == kInterfaceUsb ? keys.usb : keys.lan;
    }
    const CString key = LoadText(static_cast<UINT>(keyId));

    // The machine's ports as they stand now: the list made when the dialog
    // came up lacks the ports other programs have added since.
    BuildPortList();
    bool found = false;
    for (DWORD i = 0; i < m_nPortCount && !found; ++i)
        if (Contains(m_strPortList[i], key)) {
            g_nPortIndex = i;
            found = true;
        }
    const std::vector<CString> oldList(m_strPortList, m_strPortList + m_nPortCount);

    PortUtility ports;
    DWORD monitorCount = 0;
    // Test hook: another run may remove a monitor here.
    qx::spooler::HoldBeforeStore("port-monitors");
    MONITOR_INFO_1A* monitors = ports.EnumMonitorList(&monitorCount);
    for (DWORD m = 0; m < monitorCount; ++m) {
        if (!Contains(monitors[m].pName, key)) continue;
        const CString monitor = monitors[m].pName;
        SystemUtility().FreeEnumBuffer(monitors);
        // A port the monitor could not store (a full disk, a name another
        // program took) is said like any other failed step; the user's cancel
        // of the monitor's dialog stops with nothing to say.
        if (!ports.CreatePort(GetSafeHwnd(), monitor)) {
            const DWORD err = GetLastError();
            if (err != ERROR_CANCELLED) ShowMessage(110, static_cast<int>(err));
            return 0;
        }
        BuildPortList();
        std::vector<DWORD> added;
        for (DWORD i = 0; i < m_nPortCount; ++i) {
            bool isOld = false;
            for (const CString& old : oldList) isOld = isOld || old.Compare(m_strPortList[i]) == 0;
            if (!isOld) added.push_back(i);
        }
        // The monitor's port is the one entry new in the list read again.
        // More than one: another program added ports while the monitor's
        // dialog was open, and which one the monitor added for this
        // installation cannot be told. None: the port is gone again (another
        // program removed it) or the monitor added none. Rather than put the
        // printers on a port it guesses, the installation stops and says so;
        // the ports stay as they are, since none of them is known to be its
        // own.
        if (added.size() != 1) {
            ShowMessage(110, static_cast<int>(added.empty() ? ERROR_UNKNOWN_PORT : ERROR_ALREADY_EXISTS));
            return 0;
        }
        g_nPortIndex = added.front();
        g_strPortName = m_strPortNames[g_nPortIndex];
        return 1;
    }
    SystemUtility().FreeEnumBuffer(monitors);
    // Neither an existing port nor a monitor to add one (its monitor removed
    // since the monitors' step, a machine without the normal port): there
    // is no port to print to, and no printer goes on another port.
    if (!found) {
        ShowMessage(110, static_cast<int>(ERROR_UNKNOWN_PORT));
        return 0;
    }
    g_strPortName = m_strPortNames[g_nPortIndex];
    return 1;
}
