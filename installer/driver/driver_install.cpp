// Installing the chosen driver: its files into the printer-driver
// directory, the language monitor, the driver record and the new printer or
// run of numbered printers on the chosen port; then the printer's values.
#include <cstdio>
#include <string>
#include <vector>

#include "installer/common/fileutility.h"
#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/model_rows.h"
#include "installer/driver/port_utility.h"
#include "installer/driver/resources.h"
#include "installer/driver/system_utility.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/mbstring.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"

using qx::installer::LoadText;

namespace {

// Treated, like access denied and a sharing violation, as a driver file held in use.
constexpr DWORD kLockViolation = 33;

// A case-insensitive multibyte comparison, used to find the language monitor's DLL in the copy
// list.
bool SameNameNoCase(LPCSTR a, LPCSTR b) {
    return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
}

// Creates or opens a key below HKLM for reading and writing and sets one
// value in it; answers the registry's error.
LONG SetMachineValue(LPCSTR path, LPCSTR name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                              nullptr, &key, &disposition);
    if (rc != ERROR_SUCCESS) return rc;
    rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return rc;
}

LONG SetDword(LPCSTR path, LPCSTR name, DWORD value) {
    return SetMachineValue(path, name, REG_DWORD, &value, sizeof value);
}

}  // namespace

// The port step's choice: the name when it is non-empty, else the position in the port list.
DWORD g_nPortIndex = 0;
CString g_strPortName;

// Returns 1 once the driver and every printer are in place, else 0 after a message. *nameExists
// becomes 1 only when a printer already has the chosen name, before anything is copied or
// registered.
int CDenvikDlg::InstallDriverAndPrinters(int /*osCode*/, int* nameExists) {
    CWaitCursor wait;
    SystemUtility system;
    if (system.PrinterExists(m_strPrinterName)) {
        ShowMessage(109, 0);
        *nameExists = 1;
        return 0;
    }

    PortUtility ports;
    PORT_INFO_2A* list = ports.EnumPortList(&m_nPortCount);
    // The port the port step chose: by its name where it gave one, since
    // ports other programs add meanwhile move the indexes of the list; a
    // chosen port that is gone adds no printer.
    CString portName;
    // Entries without a name are skipped but still count for the index. When several entries
    // match, the last one is used.
    for (DWORD i = 0; list && i < m_nPortCount; ++i) {
        if (!list[i].pPortName) continue;
        if (g_strPortName.IsEmpty() ? i == g_nPortIndex : g_strPortName.Compare(list[i].pPortName) == 0)
            portName = list[i].pPortName;
    }
    const bool portFound = !portName.IsEmpty();
    system.FreeEnumBuffer(list);

    m_ctlStatus.SetWindowText(LoadText(1004));

    // The driver's files; the monitor's DLL stays out when the monitor does.
    FileUtility files;
    std::vector<CString> dependent;
    // The list ends at its first empty entry. Each file joins the dependent list before its copy
    // is tried. A file other than the monitor DLL that fails only because it is in use (access
    // denied, sharing or lock violation) therefore stays listed. Any other failure, or any failure
    // of the monitor DLL, stops the install.
    for (const CString& file : m_strCopyFiles) {
        if (file.IsEmpty()) break;
        const bool isMonitorDll = SameNameNoCase(file, m_strLanguageMonitorDll);
        if (isMonitorDll && !g_bInstallLanguageMonitor) continue;
        dependent.push_back(file);
        if (files.CopyToDriverFolder(file, m_strSourceFolder, nullptr)) continue;
        const DWORD error = GetLastError();
        const bool inUse = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == kLockViolation;
        if (isMonitorDll || !inUse) {
            ShowNamedMessage(1002, file, 1003);
            return 0;
        }
    }
    m_ctlProgress.SetPos(55);

    if (g_bInstallLanguageMonitor) {
        m_ctlStatus.SetWindowText(LoadText(1005));
        if (!m_strLanguageMonitorDll.IsEmpty()) {
            if (!files.CopyToSystemFolder(m_strLanguageMonitorDll, m_strSourceFolder)) {
                ShowMessage(129, 0);
                return 0;
            }
            // A failed monitor install still passes when MonitorWasThere accepts the error it
            // left.
            if (!system.InstallMonitor(m_strLanguageMonitor, m_strLanguageMonitorDll) &&
                !MonitorWasThere(GetLastError())) {
                ShowNamedMessage(1006, m_strLanguageMonitor, 1007);
                return 0;
            }
        }
    }

    // The spooler's multi-string: each name and its zero byte, then one more.
    std::string dependentFiles;
    // Each name is copied together with its terminating zero. Files A.DLL and B.HLP give A.DLL,
    // zero, B.HLP, zero, and the push below adds the closing zero.
    for (const CString& file : dependent) dependentFiles.append(file.GetString(), static_cast<size_t>(file.GetLength()) + 1);
    dependentFiles.push_back('\0');
    const CString driverName = m_strDriverName[m_nDriverIndex];
    const CString monitor = g_bInstallLanguageMonitor ? m_strLanguageMonitor : CString();
    if (!RegisterDriver(driverName, monitor, dependentFiles.data())) {
        ShowNamedMessage(1008, driverName, 1009);
        return 0;
    }
    Sleep(kSpoolerSettleMs);

    // The printers; every handle is closed again, whatever happens.
    std::vector<HANDLE> added;
    // Closes every handle kept so far and empties the list. It returns 0, or the error of the last
    // close that failed, using ERROR_INVALID_HANDLE when that close left no error code.
    auto closeAll = [&]() {
        DWORD failure = 0;
        for (HANDLE printer : added)
            if (!system.ClosePrinterHandle(printer)) failure = GetLastError() ? GetLastError() : ERROR_INVALID_HANDLE;
        added.clear();
        return failure;
    };
    // With no port found, no creation is tried and the printer counts as failed. On failure the
    // earlier printers' handles are closed, then the creation's error is set again, so closeAll's
    // calls do not replace it.
    auto addPrinter = [&]() {
        HANDLE printer = portFound ? system.CreatePrinter(m_strPrinterName, driverName, portName, m_strDefaultDataType)
                                   : nullptr;
        if (!printer) {
            const DWORD error = GetLastError();
            closeAll();
            SetLastError(error);
            ShowNamedMessage(1010, m_strPrinterName, 1011);
            return false;
        }
        added.push_back(printer);
        return true;
    };
    const int count = DenvikApp()->m_nPrinterCount;
    if (count == 1) {
        if (!addPrinter()) return 0;
    } else {
        const CString base = m_strPrinterName;
        // Numbered names continue after the highest existing one, or start at 1 when none exists.
        // For example, base Denvik with Denvik_0003 present and a count of 2 gives Denvik_0004 and
        // Denvik_0005. m_strPrinterName is left holding the last name.
        const short next = GetNextPrinterNumber();
        const int first = next == -1 ? 1 : next;
        for (int k = 0; k < count; ++k) {
            char name[100];
            std::snprintf(name, sizeof name, "%s_%04d", static_cast<LPCSTR>(base), first + k);
            m_strPrinterName = name;
            if (!addPrinter()) return 0;
        }
    }
    // A failed close after all printers were made still counts as a failure, shown with its error
    // in message 110.
    if (DWORD failure = closeAll()) {
        ShowMessage(110, static_cast<int>(failure));
        return 0;
    }
    return 1;
}

int CDenvikDlg::RegisterDriver(LPCSTR driverName, LPCSTR monitor, LPCSTR dependentFiles) {
    SystemUtility system;
    return system.InstallPrinterDriver(driverName, m_strDriverFile, m_strConfigFile, m_strHelpFile, monitor,
                                       m_strDefaultDataType, dependentFiles);
}

// Tries every name from _0000 to _0999 without stopping at gaps, and returns one more than the
// highest that opens, or -1 when none does. With _0000 and _0003 present it returns 4.
short CDenvikDlg::GetNextPrinterNumber() {
    SystemUtility system;
    short next = -1;
    for (int n = 0; n <= 999; ++n) {
        char name[100];
        std::snprintf(name, sizeof name, "%s_%04d", static_cast<LPCSTR>(m_strPrinterName), n);
        HANDLE printer = nullptr;
        if (system.OpenPrinterAllAccess(name, &printer)) {
            system.ClosePrinterHandle(printer);
            next = static_cast<short>(n + 1);
        }
    }
    return next;
}

// For an invalid model nothing is written and the result is success. The key path is string 2100
// formatted with the printer name. The row's first value, named by a string id, gets 0. The second
// value is written only when the first succeeded and the row names one.
LONG CDenvikDlg::WritePrinterDriverData() {
    const int model = DenvikApp()->m_nModelIndex;
    if (!qx::installer::IsModelIndex(model)) return ERROR_SUCCESS;
    const qx::installer::DriverDataRow row = qx::installer::kDriverData[static_cast<size_t>(model)];
    CString path;
    path.Format(LoadText(2100), static_cast<LPCSTR>(m_strPrinterName));
    LONG rc = SetDword(path, LoadText(static_cast<UINT>(row.firstName)), 0);
    if (rc == ERROR_SUCCESS && row.secondName) rc = SetDword(path, row.secondName, row.secondData);
    return rc;
}

// The value's size counts the terminating zero, as REG_SZ data expects.
LONG CDenvikDlg::WriteDriverVersion() {
    CString path;
    path.Format(LoadText(106), static_cast<LPCSTR>(m_strPrinterName));
    const CString version = LoadText(3000);
    return SetMachineValue(path, "DriverVersion", REG_SZ, version.GetString(),
                           static_cast<DWORD>(version.GetLength() + 1));
}
