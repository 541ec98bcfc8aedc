// The removal steps of an uninstall: the printers of the description's
// drivers re-pointed to LPT1: (with their Plug and Play ids collected), the
// printers and the driver with its files, and the language monitor.
#include <cstring>
#include <string>
#include <vector>

#include "installer/common/fileutility.h"
#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/model_rows.h"
#include "installer/driver/resources.h"
#include "installer/driver/system_utility.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/sim/registry.h"
#include "platform/spooler/winspool.h"

using qx::installer::LoadText;

namespace {

constexpr DWORD kBusy = 170;
// The model index whose old system files are scheduled for deletion at the next restart near the
// end of RemovePrintersAndDriver.
constexpr int kModelWithOldFiles = 14;
// The eight old system files of that model that go at the next restart.
constexpr const char* kOldSystemFiles[8] = {"QXM14A.DLL", "QXM14B.DLL", "QXM14C.DLL", "QXM14D.DLL",
                                            "QXM14E.DLL", "QXM14F.DLL", "QXM14G.DLL", "QXM14H.DLL"};

// Deletes an opened printer and closes its handle (also after a failed
// deletion); the error of the deletion is kept.
bool DeleteAndClose(SystemUtility& system, HANDLE printer) {
    // The deletion's error is read before closing, because closing can set a new last error.
    const bool removed = system.RemovePrinter(printer) != 0;
    const DWORD error = GetLastError();
    const bool closed = system.ClosePrinterHandle(printer) != 0;
    // Restored only on failure, so the caller's GetLastError reports why the printer was not
    // deleted.
    if (!removed) SetLastError(error);
    return removed && closed;
}

// Re-points one printer to LPT1:, with the spooler's pauses around it.
bool MoveToLpt1(SystemUtility& system, LPCSTR name) {
    HANDLE printer = nullptr;
    if (!system.OpenPrinterAllAccess(name, &printer)) return false;
    bool moved = false;
    DWORD needed = 0;
    // The first call only reports the size of the level-2 record together with its strings.
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && GetPrinterA(printer, 2, buffer.data(), needed, &needed)) {
        Sleep(kSpoolerSettleMs);
        PRINTER_INFO_2A record;
        // Only the port name changes. The record's other string pointers still point into buffer,
        // and lpt1 lives on the stack, so both must outlast SetPrinterA.
        std::memcpy(&record, buffer.data(), sizeof record);
        char lpt1[] = "LPT1:";
        record.pPortName = lpt1;
        std::memcpy(buffer.data(), &record, sizeof record);
        // Command 0 applies the changed settings without pausing, resuming or purging the printer.
        moved = SetPrinterA(printer, 2, buffer.data(), 0) != 0;
        if (moved) Sleep(kSpoolerSettleMs);
    }
    system.ClosePrinterHandle(printer);
    return moved;
}

}  // namespace

// Set by the first retry in RemoveLanguageMonitor. Once it is set, a later failure of that removal
// ends with a message instead of another spooler restart.
int g_bLanguageMonitorRetried = 0;

// Returns 1 when every printer of the description's drivers has been moved to LPT1:, and 0 when a
// name lookup or a move fails.
int CDenvikDlg::MovePrintersToLpt1(int osCode) {
    CWaitCursor wait;
    m_strPrinterDeviceIds.clear();
    m_strPrintQueueDeviceIds.clear();
    SystemUtility system;
    std::vector<CString> kept;
    // At most 20 drivers are looked at, even if the count is higher.
    for (int d = 0; d < m_nDriverCount && d < 20; ++d) {
        const int count = system.CountPrintersOfDriver(m_strDriverName[d]);
        for (int k = 0; k < count; ++k) {
            CString name;
            if (!system.GetPrinterOfDriver(m_strDriverName[d], name, k)) return 0;
            // From OS code 11 on, each printer adds exactly one entry to each id list, at the same
            // position, in the order of kept.
            if (osCode >= 11) {
                char deviceId[1024] = {};
                char queueId[1024] = {};
                if (ReadPrinterPnpIds(name, deviceId, queueId)) {
                    m_strPrinterDeviceIds.emplace_back(deviceId);
                    m_strPrintQueueDeviceIds.emplace_back(queueId);
                } else {
                    // The literal "Dummy" keeps both lists the same length and in step with the
                    // printers when the ids cannot be read.
                    m_strPrinterDeviceIds.emplace_back("Dummy");
                    m_strPrintQueueDeviceIds.emplace_back("Dummy");
                }
            }
            kept.push_back(name);
        }
    }
    // All names are gathered before any printer is moved, so a failed lookup returns 0 with no
    // printer changed.
    for (const CString& name : kept)
        if (!MoveToLpt1(system, name)) return 0;
    return 1;
}

// Removes either the selected printers only, or every printer of the current driver followed by
// the driver, its monitor registry key and its files. Returns 0 after a message on failure.
int CDenvikDlg::RemovePrintersAndDriver(int /*osCode*/) {
    CWaitCursor wait;
    SystemUtility system;
    const CString driver = m_strDriverName[m_nDriverIndex];
    const int selected = m_lstDrivers.GetSelCount();
    // Partial removal needs the mode to be 1 and at least one item selected. With nothing
    // selected, every printer of the driver is removed.
    const bool partial = m_bPartialUninstall == 1 && selected != 0;
    const int count = partial ? selected : system.CountPrintersOfDriver(driver);

    // In partial mode, index walks the list items and handled counts the selections met; for
    // example, with items 0 and 2 selected, count is 2 and item 1 is skipped. Otherwise each pass
    // takes the driver's printer 0, which the deletion drops from the driver's printers.
    for (int handled = 0, index = 0; handled < count; ++index) {
        CString name;
        bool removed;
        if (partial) {
            if (index >= m_lstDrivers.GetCount()) break;
            if (m_lstDrivers.GetSel(index) <= 0) continue;
            m_lstDrivers.GetText(index, m_strSelectedPrinter);
            name = m_strSelectedPrinter;
            HANDLE printer = nullptr;
            // Gone already: removed with an earlier driver's printers.
            if (!system.OpenPrinterAllAccess(name, &printer)) {
                ++handled;
                continue;
            }
            removed = DeleteAndClose(system, printer);
        } else {
            HANDLE printer = nullptr;
            removed = system.GetPrinterOfDriver(driver, name, 0) && system.OpenPrinterAllAccess(name, &printer) &&
                      DeleteAndClose(system, printer);
        }
        if (!removed) {
            ShowNamedMessage(1016, name, 1017);
            return 0;
        }
        ++handled;
    }
    // Partial removal keeps the driver and its files, since they stay in place for printers that
    // were not selected.
    if (partial) return 1;

    if (!system.RemovePrinterDriver(driver)) {
        const DWORD error = GetLastError();
        // A driver that is still in use, or already unknown, does not stop the removal of its
        // registry key and files.
        if (error != ERROR_PRINTER_DRIVER_IN_USE && error != ERROR_UNKNOWN_PRINTER_DRIVER) {
            ShowNamedMessage(1018, driver, 1019);
            return 0;
        }
    }
    const int model = DenvikApp()->m_nModelIndex;
    const bool knownModel = qx::installer::IsModelIndex(model);
    const qx::installer::RemovalRow row =
        knownModel ? qx::installer::kRemoval[static_cast<size_t>(model)] : qx::installer::RemovalRow{};
    if (!m_strLanguageMonitorDll.IsEmpty() && row.languageMonitorKey)
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, row.languageMonitorKey);

    FileUtility files;
    for (const CString& file : m_strCopyFiles) {
        if (file.IsEmpty()) break;
        // A file refused with access denied is skipped without failing the step.
        if (!files.DeleteDriverFile(file) && GetLastError() != ERROR_ACCESS_DENIED) {
            ShowNamedMessage(1014, file, 1015);
            return 0;
        }
        // A file whose name matches one of the row's DLL strings is also scheduled for deletion at
        // the next restart, before the immediate deletion is tried. Zero ids are skipped.
        for (int id : row.driverDlls)
            if (id && std::strcmp(file, LoadText(static_cast<UINT>(id))) == 0) files.DeleteDriverFileV3AtReboot(file);
        if (!files.DeleteDriverFileV3(file) && GetLastError() != ERROR_ACCESS_DENIED) {
            ShowNamedMessage(1014, file, 1015);
            return 0;
        }
    }
    for (const CString& file : m_strCopySysFiles) {
        if (file.IsEmpty()) break;
        if (!files.DeleteSystemFile(file) && GetLastError() != ERROR_ACCESS_DENIED) {
            ShowNamedMessage(1014, file, 1015);
            return 0;
        }
    }
    // Only for this model are the description's old files compared with the eight names; each
    // match is deleted at the next restart.
    if (model == kModelWithOldFiles)
        for (const CString& file : m_strOldFiles)
            for (const char* old : kOldSystemFiles)
                if (std::strcmp(file, old) == 0) files.DeleteSystemFileAtReboot(file);
    return 1;
}

// Restarts the spooler before removing the language monitor, and after one further restart retries
// the removal. Returns 0 after a message if the spooler cannot be stopped or started, or if the
// removal still fails.
int CDenvikDlg::RemoveLanguageMonitor() {
    SystemUtility system;
    if (!system.StopSpooler()) {
        ShowMessage(111, static_cast<int>(GetLastError()));
        return 0;
    }
    // The pause gives the stopped spooler time to settle before it is started again.
    Sleep(kSpoolerSettleMs);
    m_ctlProgress.SetPos(35);
    if (!system.StartSpooler()) {
        ShowMessage(111, static_cast<int>(GetLastError()));
        return 0;
    }
    for (;;) {
        Sleep(kSpoolerSettleMs);
        if (system.RemoveMonitor(m_strLanguageMonitor)) break;
        const DWORD error = GetLastError();
        // These errors end the loop as though the monitor had been removed: it is absent, the
        // request is refused as invalid, or the spooler is busy.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_INVALID_PARAMETER || error == kBusy ||
            error == ERROR_UNKNOWN_PRINT_MONITOR)
            break;
        if (g_bLanguageMonitorRetried) {
            ShowNamedMessage(1012, m_strLanguageMonitor, 1013);
            return 0;
        }
        // The first other failure restarts the spooler and loops once more; the next one ends with
        // a message.
        g_bLanguageMonitorRetried = 1;
        if (!system.StartSpooler()) {
            ShowMessage(111, static_cast<int>(GetLastError()));
            return 0;
        }
    }
    m_ctlProgress.SetPos(40);
    // When no DLL is named, nothing is deleted and the step succeeds.
    if (m_strLanguageMonitorDll.IsEmpty()) return 1;
    FileUtility files;
    if (files.DeleteSystemFile(m_strLanguageMonitorDll)) return 1;
    ShowNamedMessage(1014, m_strLanguageMonitorDll, 1015);
    return 0;
}
