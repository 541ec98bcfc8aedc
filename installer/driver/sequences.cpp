// "次へ" of the main dialog: the install sequence, or the uninstall
// sequence, with the progress bar and the status line. A stop leaves the
// dialog open so that the user can correct the input and try again; a
// sequence that has begun to change the system ends with the dialog closed.
#include <vector>

#include "installer/common/fileutility.h"
#include "installer/common/models.h"
#include "installer/common/uninstall_entry.h"
#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/model_rows.h"
#include "installer/driver/resource.h"
#include "installer/driver/resources.h"
#include "installer/driver/system_utility.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/setup/restart.h"
#include "platform/setup/setupapi.h"
#include "platform/setup/shlobj.h"
#include "platform/sim/registry.h"
#include "platform/spooler/winspool.h"

using namespace qx::installer;

namespace {

constexpr DWORD kJobBufferSize = 960;
constexpr DWORD kMaxJobs = 10;
constexpr size_t kMaxPrinterName = 31;
constexpr DWORD kInstallFlagForce = 1;  // INSTALLFLAG_FORCE

enum class JobCheck { Install, Uninstall };

// Whether a local printer has a print job waiting. A printer that does not
// open has none. A job query that fails for want of room (more jobs than
// the buffer holds) counts as a waiting job; at uninstall every other
// failure does too, except a network error (53-72).
bool AnyJobWaiting(JobCheck check) {
    SystemUtility system;
    DWORD count = 0;
    PRINTER_INFO_1A* printers = system.EnumLocalPrinters(&count);
    bool busy = false;
    for (DWORD i = 0; i < count && !busy; ++i) {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(printers[i].pName, &printer, nullptr)) continue;
        BYTE jobs[kJobBufferSize];
        DWORD needed = 0, returned = 0;
        const BOOL ok = EnumJobsA(printer, 0, kMaxJobs, 1, jobs, sizeof jobs, &needed, &returned);
        const DWORD error = GetLastError();
        ClosePrinter(printer);
        if (ok) {
            busy = returned > 0;
        } else if (check == JobCheck::Install) {
            busy = error == ERROR_INSUFFICIENT_BUFFER;
        } else {
            busy = error < 53 || error > 72;
        }
    }
    system.FreeEnumBuffer(printers);
    return busy;
}

// Restarts the spooler: 0 when a spooler command could not be started.
int RestartSpooler() {
    SystemUtility system;
    if (!system.StopSpooler()) return 0;
    Sleep(kSpoolerSettleMs);
    return system.StartSpooler();
}

// Deletes a key without its sub-keys. A key that still has sub-keys is meant
// to stay with them: that refusal counts as done.
LONG DeleteKeyUnlessParent(HKEY root, LPCSTR path) {
    const LONG rc = RegDeleteKeyA(root, path);
    if (rc != static_cast<LONG>(ERROR_ACCESS_DENIED)) return rc;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS) return rc;
    char name[256];
    DWORD length = sizeof name;
    const bool parent = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return parent ? ERROR_SUCCESS : rc;
}

}  // namespace

void CDenvikDlg::OnOK() {
    CDenvikApp* app = DenvikApp();
    app->m_status.BeginTry(app->m_nMode == kModeInstall ? qx::installer::Try::Install : qx::installer::Try::Uninstall);
    const int osCode = app->m_nOsCode;
    if (app->m_nMode == kModeInstall && m_nDriverIndex == -1) {
        ShowMessage(IDS_NO_PRINTER_SELECTED, 0);
        return;
    }
    m_strPrinterName.Empty();
    if (app->m_nMode == kModeInstall)
        RunInstallSequence(osCode);
    else
        RunUninstallSequence(osCode);
}

void CDenvikDlg::RunInstallSequence(int osCode) {
    CWnd* nameEdit = GetDlgItem(IDC_PRINTER_NAME);
    auto focusName = [&]() {
        GotoDlgCtrl(nameEdit);
        nameEdit->SendMessage(EM_SETSEL, 0, -1);
        nameEdit->SendMessage(EM_SCROLLCARET);
    };
    GetDlgItemText(IDC_PRINTER_NAME, m_strPrinterName);
    ReadDriverSection(m_strDriverSection[m_nDriverIndex]);

    SystemUtility system;
    if (system.PrinterExists(m_strPrinterName)) {
        ShowMessage(109, 0);
        focusName();
        return;
    }
    if (static_cast<size_t>(m_strPrinterName.GetLength()) > kMaxPrinterName) {
        ShowMessage(126, 0);
        focusName();
        return;
    }
    // The spooler refuses these characters in a local printer's name: say so
    // before anything is installed.
    if (m_strPrinterName.IsEmpty() || m_strPrinterName.Find('\\') >= 0 || m_strPrinterName.Find(',') >= 0) {
        ShowMessageBox(IDMSG_NAME_REFUSED, NamedText(1010, m_strPrinterName, 1011));
        focusName();
        return;
    }
    if (g_bInstallLanguageMonitor) {
        m_ctlStatus.SetWindowText(LoadText(529));
        if ((!m_strLanguageMonitorDll.IsEmpty() || !m_strPortMonitorDll[0].IsEmpty()) &&
            AnyJobWaiting(JobCheck::Install)) {
            ShowMessage(128, 0);
            return;
        }
        m_ctlProgress.SetPos(10);
    }

    CWaitCursor wait;
    if (g_bInstallLanguageMonitor) {
        m_ctlStatus.SetWindowText(LoadText(530));
        if (!InstallUsbDriverPackage()) {
            m_ctlStatus.SetWindowText(LoadText(531));
            m_ctlProgress.SetPos(0);
            return;
        }
    }
    m_ctlProgress.SetPos(20);
    m_ctlStatus.SetWindowText(LoadText(532));
    InstallPortMonitors(osCode);

    m_ctlProgress.SetPos(30);
    const int portCreated = CreatePorts();
    m_ctlProgress.SetPos(50);
    if (!portCreated) {
        m_ctlProgress.SetPos(0);
        m_ctlStatus.SetWindowText("");
        return;
    }

    int nameExists = 0;
    const int installed = InstallDriverAndPrinters(osCode, &nameExists);
    if (!installed && nameExists) {
        focusName();
        return;
    }
    m_ctlProgress.SetPos(60);
    // The printer's values only for a printer that is there. A value that
    // cannot be stored (a full disk) is said, and the installation is not
    // reported complete.
    LONG stored = ERROR_SUCCESS;
    if (system.PrinterExists(m_strPrinterName)) {
        stored = WritePrinterDriverData();
        if (stored == ERROR_SUCCESS && osCode >= kOsWindows8) stored = WriteDriverVersion();
        if (stored != ERROR_SUCCESS) ShowMessage(110, static_cast<int>(stored));
    }

    if (g_bUsbInterface == 1) {
        m_ctlStatus.SetWindowText(LoadText(533));
        const int entry = DenvikApp()->m_nModelIndex == 5 ? m_nDriverIndex - 1 : m_nDriverIndex;
        // Only a hardware id the model has is offered to Plug and Play.
        if (entry >= 0 && entry < 3 && g_szUsbHardwareIds[entry][0]) {
            // The folder is the installer's own, without its drive: the
            // drive goes in front, as for every other file of the package,
            // so the path does not hang on the current folder.
            CString inf = FileUtility::GetModuleDrive(AfxGetApp()) + m_strWdmFolder[0] + "\\" + m_strWdmInf[0];
            if (inf.GetLength() <= 255)
                UpdateDriverForPlugAndPlayDevicesA(GetSafeHwnd(), g_szUsbHardwareIds[entry], inf, kInstallFlagForce,
                                                   nullptr);
        }
    }

    int result = installed;
    m_ctlProgress.SetPos(70);
    if (installed) {
        m_ctlProgress.SetPos(80);
        m_ctlStatus.SetWindowText(LoadText(535));
        result = InstallBarcodeFonts();
        m_ctlProgress.SetPos(90);
    }

    if (osCode >= kOsWindows8 && !RestartSpooler()) {
        ShowMessage(111, static_cast<int>(GetLastError()));
        return;
    }

    if (stored != ERROR_SUCCESS) result = 0;
    // An Uninstall entry that cannot be stored is said instead of the
    // completion message.
    if (result == 1 && !IsUninstallEntryPresent()) {
        if (LONG rc = WriteUninstallEntry()) {
            ShowMessage(110, static_cast<int>(rc));
            result = 0;
        }
    }
    if (result == 1) {
        m_ctlStatus.SetWindowText(LoadText(536));
        m_ctlProgress.SetPos(100);
        RunCompleted();
        ShowMessage(127, 0);
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
    CDialog::OnOK();
}

void CDenvikDlg::RunUninstallSequence(int osCode) {
    const int selected = m_lstDrivers.GetSelCount();
    const int items = m_lstDrivers.GetCount();
    m_bPartialUninstall = selected != 0 && selected != items && items != 0 ? 1 : 0;
    const bool full = m_bPartialUninstall == 0;

    const bool busy = AnyJobWaiting(JobCheck::Uninstall);
    m_ctlProgress.SetPos(5);
    if (busy) {
        ShowMessage(128, 0);
        return;
    }
    if (full && !MovePrintersToLpt1(osCode)) {
        ShowMessage(137, 0);
        return;
    }
    m_ctlProgress.SetPos(10);
    SystemUtility system;
    {
        CWaitCursor wait;
        m_ctlStatus.SetWindowText(LoadText(537));
        if (osCode >= kOsServer2008 && !RestartSpooler()) {
            ShowMessage(111, static_cast<int>(GetLastError()));
            return;
        }

        // Without any driver in the description nothing counts as removed.
        int removed = 0;
        for (m_nDriverIndex = 0; m_nDriverIndex < 20 && !m_strDriverSection[m_nDriverIndex].IsEmpty(); ++m_nDriverIndex) {
            ReadDriverSection(m_strDriverSection[m_nDriverIndex]);
            removed = RemovePrintersAndDriver(osCode);
            if (!removed) break;
        }
        m_removalResult = removed;

        if (osCode >= kOsWindows8) RemovePnpDevices();
        const int model = DenvikApp()->m_nModelIndex;
        if (full) {
            if (osCode >= kOsWindows8)
                system.UninstallOemInfs(model);
            else
                system.DeleteOemInfFiles(model);
        }
        m_ctlProgress.SetPos(20);
    }
    FinishUninstall(osCode, full);
}

void CDenvikDlg::FinishUninstall(int osCode, bool full) {
    SystemUtility system;
    int removed = m_removalResult;
    if (removed == 1 && full) {
        for (m_nDriverIndex = 0; m_nDriverIndex < 20 && !m_strDriverSection[m_nDriverIndex].IsEmpty(); ++m_nDriverIndex) {
            ReadDriverSection(m_strDriverSection[m_nDriverIndex]);
            if (system.CountPrintersOfDriver(m_strDriverName[m_nDriverIndex]) == 0) {
                m_ctlStatus.SetWindowText(LoadText(538));
                RemovePortMonitors(osCode);
            }
        }
        m_ctlProgress.SetPos(30);
        m_ctlStatus.SetWindowText(LoadText(539));
        removed = RemoveLanguageMonitor();
        m_ctlProgress.SetPos(50);
        m_ctlStatus.SetWindowText(LoadText(540));
        m_ctlProgress.SetPos(60);
        m_ctlProgress.SetPos(70);
    }

    CWaitCursor wait;
    const int model = DenvikApp()->m_nModelIndex;
    const bool knownModel = IsModelIndex(model);
    // The first key that stays although the run removes it. The completion
    // stands for every one of them; a key already absent is gone.
    LONG kept = ERROR_SUCCESS;
    auto removeKey = [&kept](LONG rc) {
        if (kept == ERROR_SUCCESS && !IsGone(rc)) kept = rc;
    };
    if (knownModel)
        for (int id : kStatusMonitorKeys[static_cast<size_t>(model)])
            if (id) removeKey(DeleteRegistryTree(HKEY_USERS, LoadText(static_cast<UINT>(id))));

    bool done = removed == 1 || !full;
    if (removed == 1 && full) {
        // The maker's key goes only when nothing is left below it; a table
        // without its name deletes nothing.
        const CString makerKey = LoadText(IDS_MAKER_KEY);
        if (!makerKey.IsEmpty()) removeKey(DeleteKeyUnlessParent(HKEY_USERS, makerKey));
        m_ctlProgress.SetPos(80);
        system.RenameDriverDatabase();
        m_ctlProgress.SetPos(90);
        const int usbCleaned = CleanupUsbDevices();
        m_ctlStatus.SetWindowText(LoadText(541));
        if (knownModel)
            for (int id : kServiceKeys[static_cast<size_t>(model)])
                if (id) removeKey(DeleteRegistryTree(HKEY_LOCAL_MACHINE, LoadText(static_cast<UINT>(id))));
        // The entry goes last, with everything else gone: a run that leaves
        // anything (a port monitor or its DLL that could not be removed has
        // said so) keeps it, so the package can be removed again.
        done = usbCleaned == 1;
        if (done && kept == ERROR_SUCCESS && !TryFailed() && IsUninstallEntryPresent() == 1)
            removeKey(DeleteUninstallEntry());
    }
    // A run that leaves anything says so, also after a USB cleanup that
    // failed, so that it never ends as a completion.
    if (done && kept == ERROR_SUCCESS) {
        m_ctlProgress.SetPos(100);
        m_ctlStatus.SetWindowText(LoadText(542));
        RunCompleted();
        AskRestart();
    } else {
        ShowMessage(134, 0);
    }
    CDialog::OnOK();
}

void CDenvikDlg::AskRestart() {
    if (ShowMessageBox(388, LoadText(388), IDS_CAPTION, MB_YESNO | MB_ICONEXCLAMATION | MB_SETFOREGROUND) != IDYES)
        return;
    EnablePrivilege("SeShutdownPrivilege");
    ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0);
}
