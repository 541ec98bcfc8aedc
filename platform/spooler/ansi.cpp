// The spooler's ANSI calls for installers: printers, drivers, monitors,
// ports and jobs, in code page 932. Printers, drivers, monitors and ports
// live in the registry (spooler_state.cpp); a stopped spooler refuses them.
#include <cstring>

#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/sim/files.h"
#include "platform/sim/loaded_modules.h"
#include "platform/sim/machine.h"
#include "platform/sim/registry.h"
#include "platform/sim/restart_list.h"
#include "platform/spooler/info_buffer.h"
#include "platform/spooler/spooler_state.h"

using namespace qx::spooler;
using qx::core::FromAnsi;
using qx::core::ToAnsi;

namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

bool Running() {
    if (!qx::sim::SimSystem::Current()) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return false;
    }
    if (!qx::sim::CurrentMachineInfo().spoolerRunning) {
        SetLastError(RPC_S_SERVER_UNAVAILABLE);
        return false;
    }
    return true;
}

std::u16string Arg(LPCSTR text) { return text ? FromAnsi(text) : std::u16string(); }

bool LocalEnvironment(LPCSTR environment) { return IsMachineEnvironment(Arg(environment)); }

// Lays out an array of records and their strings with the two-call protocol
// of the enumerations.
template <class Record, class Item, class Fill>
BOOL FillArray(const std::vector<Item>& items, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned,
               Fill&& fill) {
    if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    InfoBuffer measure(nullptr, sizeof(Record) * items.size());
    for (size_t i = 0; i < items.size(); ++i) fill(measure, i, items[i]);
    auto needed = static_cast<DWORD>(measure.Size());
    *pcbNeeded = needed;
    if (cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (!buffer && needed) return Fail(ERROR_INVALID_PARAMETER);
    InfoBuffer out(buffer, sizeof(Record) * items.size());
    for (size_t i = 0; i < items.size(); ++i) fill(out, i, items[i]);
    *pcReturned = static_cast<DWORD>(items.size());
    return TRUE;
}

void FillPrinter1(InfoBuffer& b, size_t i, const PrinterSetup& p) {
    PRINTER_INFO_1A info{};
    info.Flags = PRINTER_ENUM_ICON8;
    info.pDescription = b.Ansi(ToAnsi(p.name + u"," + p.driverName + u"," + p.location));
    info.pName = b.Ansi(ToAnsi(p.name));
    info.pComment = b.Ansi(ToAnsi(p.comment));
    b.FinishAt(i, info);
}

DWORD QueuedJobs(const std::u16string& printer) {
    DWORD count = 0;
    {
        SpoolerSession s;
        if (s.state)
            for (const auto& job : s.state->jobs)
                if (FoldName(job.setup.printerName) == FoldName(printer)) ++count;
    }
    for (const auto& [name, n] : qx::sim::CurrentMachineInfo().queuedJobs)
        if (FoldName(name) == FoldName(printer)) count += n;
    return count;
}

void FillPrinter2(InfoBuffer& b, size_t i, const PrinterSetup& p) {
    PRINTER_INFO_2A info{};
    info.pServerName = nullptr;
    info.pPrinterName = b.Ansi(ToAnsi(p.name));
    info.pShareName = b.Ansi(ToAnsi(p.shareName));
    info.pPortName = b.Ansi(ToAnsi(p.port));
    info.pDriverName = b.Ansi(ToAnsi(p.driverName));
    info.pComment = b.Ansi(ToAnsi(p.comment));
    info.pLocation = b.Ansi(ToAnsi(p.location));
    info.pDevMode = nullptr;
    info.pSepFile = b.Ansi("");
    info.pPrintProcessor = b.Ansi(ToAnsi(p.printProcessor));
    info.pDatatype = b.Ansi(ToAnsi(p.datatype));
    info.pParameters = b.Ansi("");
    info.Attributes = p.attributes;
    info.Priority = 1;
    info.Status = p.status;
    info.cJobs = QueuedJobs(p.name);
    b.FinishAt(i, info);
}

std::optional<MonitorSetup> FindMonitor(const std::u16string& name) {
    for (const auto& m : ListMonitors())
        if (FoldName(m.name) == FoldName(name)) return m;
    return std::nullopt;
}

// Deletes a key below HKLM with everything below it; answers the first error.
LSTATUS DeleteTree(const std::u16string& path) {
    HKEY key = nullptr;
    if (LSTATUS err = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key)) return err;
    std::vector<std::u16string> children;
    WCHAR buf[256];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 256;
        if (RegEnumKeyExW(key, i, buf, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(buf, cch);
    }
    RegCloseKey(key);
    for (const auto& c : children)
        if (LSTATUS err = DeleteTree(path + u"\\" + c)) return err;
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
}

// A change of the spooler's keys is one save: the call succeeds only when
// its registry calls (answering `err`) went through and the registry file
// took the change, and otherwise fails with the first error and keeps
// nothing of it (FinishBatch).
BOOL Committed(qx::sim::RegistryBatch& batch, DWORD err) {
    if (DWORD failed = FinishBatch(batch, err)) return Fail(failed);
    return TRUE;
}

std::u16string SystemFolder() { return u"C:\\Windows\\System32"; }

// Copies a driver's files, named bare, from the driver directory into its
// "3" folder; answers 0 or the error, with the copies' paths.
DWORD CopyDriverFiles(const DriverSetup& d, std::vector<std::u16string>& copies) {
    const std::u16string dir = DriverDirectory();
    const std::u16string target = dir + u"\\3";
    CreateDirectoryW(target.c_str(), nullptr);
    for (const auto& f : DriverFiles(d)) {
        if (f.find_first_of(u"\\/:") != std::u16string::npos) return ERROR_INVALID_PARAMETER;
        const std::u16string from = dir + u"\\" + f, to = target + u"\\" + f;
        if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
            const DWORD error = GetLastError();
            if (GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;
            return error ? error : ERROR_ACCESS_DENIED;
        }
        copies.push_back(to);
    }
    return ERROR_SUCCESS;
}

// The spooler keeps the DLL of every monitor it has loaded, from the system
// folder, until the monitor is deleted.
bool IsMonitorDll(std::u16string_view path) {
    if (!qx::sim::SimSystem::Current()) return false;
    for (const auto& m : ListMonitors())
        if (m.name != kLocalPortMonitor && FoldName(SystemFolder() + u"\\" + m.dll) == FoldName(path)) return true;
    return false;
}
[[maybe_unused]] const bool g_monitorDllsLoaded = (qx::sim::AddLoadedModuleCheck(IsMonitorDll), true);

}  // namespace

BOOL EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
    if (!Running()) return FALSE;
    if (Level != 1 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
    std::vector<PrinterSetup> printers;
    if ((Flags & PRINTER_ENUM_LOCAL) && (!Name || !*Name)) printers = ListPrinters();
    if (Level == 1)
        return FillArray<PRINTER_INFO_1A>(printers, pPrinterEnum, cbBuf, pcbNeeded, pcReturned, FillPrinter1);
    return FillArray<PRINTER_INFO_2A>(printers, pPrinterEnum, cbBuf, pcbNeeded, pcReturned, FillPrinter2);
}

BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (!Running()) return FALSE;
    if (Level != 2 && Level != 4) return Fail(ERROR_INVALID_LEVEL);
    auto p = PrinterOf(hPrinter);
    if (!p) return FALSE;
    if (Level == 2)
        return FillInfo(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_2A),
                        [&](InfoBuffer& b) { FillPrinter2(b, 0, *p); });
    return FillInfo(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_4A), [&](InfoBuffer& b) {
        PRINTER_INFO_4A info{};
        info.pPrinterName = b.Ansi(ToAnsi(p->name));
        info.pServerName = nullptr;
        info.Attributes = p->attributes;
        b.Finish(info);
    });
}

BOOL SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD) {
    if (!Running()) return FALSE;
    if (Level != 2 || !pPrinter) return Fail(ERROR_INVALID_LEVEL);
    auto p = PrinterOf(hPrinter);
    if (!p) return FALSE;
    PRINTER_INFO_2A info;
    std::memcpy(&info, pPrinter, sizeof info);
    p->port = Arg(info.pPortName);
    p->driverDirectory.clear();
    // The port is decided again as the printer is saved.
    qx::sim::RegistryBatch batch;
    DWORD err = RequirePort(p->port);
    if (err == ERROR_SUCCESS) err = StorePrinter(*p, ERROR_SUCCESS);
    return Committed(batch, err);
}

namespace {

// A new printer's driver initialises it: its configuration module, when
// that file loads as a module (a marker file does not), gets the printer
// event PRINTER_EVENT_INITIALIZE. The printer stays whatever the module
// answers; a spooler call of the module's that fails (it shares the
// printer's save) fails the printer's too.
void InitializeThroughDriver(const std::u16string& printer, const std::u16string& driver) {
    constexpr INT kPrinterEventInitialize = 3;
    using PrinterEventProc = BOOL(LPWSTR, INT, DWORD, LPARAM);
    auto d = ReadDriver(driver);
    if (!d || d->configFile.empty()) return;
    DWORD error = GetLastError();
    if (HMODULE module = LoadLibraryW(d->configFile.c_str())) {
        if (FARPROC proc = GetProcAddress(module, "DrvPrinterEvent")) {
            std::u16string name = printer;
            qx::core::ProcAs<PrinterEventProc>(proc)(name.data(), kPrinterEventInitialize, 0, 0);
        }
        FreeLibrary(module);
    }
    SetLastError(error);
}

}  // namespace

HANDLE AddPrinterA(LPSTR, DWORD Level, LPBYTE pPrinter) {
    if (!Running()) return nullptr;
    if (Level != 2 || !pPrinter) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    PRINTER_INFO_2A info;
    std::memcpy(&info, pPrinter, sizeof info);
    PrinterSetup p;
    p.name = Arg(info.pPrinterName);
    if (p.name.empty() || p.name.find_first_of(u"\\,") != std::u16string::npos) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    if (ReadPrinter(p.name)) {
        SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
        return nullptr;
    }
    p.driverName = Arg(info.pDriverName);
    p.port = Arg(info.pPortName);
    p.attributes = info.Attributes;
    p.printProcessor = Arg(info.pPrintProcessor);
    p.datatype = Arg(info.pDatatype);
    p.shareName = Arg(info.pShareName);
    p.comment = Arg(info.pComment);
    p.location = Arg(info.pLocation);
    // The printer, what its driver stores for it and the removal of the
    // current user's preferences kept under its name before it existed are
    // one save. Its driver and port, and whether the name is taken, are
    // decided again as it is saved.
    qx::sim::RegistryBatch batch;
    DWORD err = RequireDriver(p.driverName);
    if (err == ERROR_SUCCESS) err = RequirePort(p.port);
    if (err == ERROR_SUCCESS) err = StorePrinter(p, ERROR_PRINTER_ALREADY_EXISTS);
    if (err == ERROR_SUCCESS) err = DeleteUserDevmode(p.name);
    if (err == ERROR_SUCCESS) {
        InitializeThroughDriver(p.name, p.driverName);
        HoldBeforeStore("printer");
    }
    if (!Committed(batch, err)) return nullptr;
    PrinterHandle handle;
    handle.printer = p.name;
    handle.access = PRINTER_ALL_ACCESS;
    SpoolerSession s;
    return s.state->AddHandle(std::move(handle));
}

// The printer and the current user's preferences for it go in one save.
BOOL DeletePrinter(HANDLE hPrinter) {
    if (!Running()) return FALSE;
    auto p = PrinterOf(hPrinter);
    if (!p) return FALSE;
    qx::sim::RegistryBatch batch;
    auto err = static_cast<DWORD>(DeleteTree(std::u16string(kPrintersKey) + u"\\" + p->name));
    if (err == ERROR_SUCCESS) err = DeleteUserDevmode(p->name);
    return Committed(batch, err);
}

BOOL AddPrinterDriverExA(LPSTR, DWORD Level, LPBYTE pDriverInfo, DWORD dwFileCopyFlags) {
    if (!Running()) return FALSE;
    if (Level != 3 || !pDriverInfo) return Fail(ERROR_INVALID_LEVEL);
    DRIVER_INFO_3A info;
    std::memcpy(&info, pDriverInfo, sizeof info);
    if (!LocalEnvironment(info.pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    DriverSetup d;
    d.name = Arg(info.pName);
    if (d.name.empty() || d.name.find(u'\\') != std::u16string::npos) return Fail(ERROR_INVALID_PARAMETER);
    d.version = info.cVersion;
    d.driverPath = Arg(info.pDriverPath);
    d.dataFile = Arg(info.pDataFile);
    d.configFile = Arg(info.pConfigFile);
    d.helpFile = Arg(info.pHelpFile);
    d.monitorName = Arg(info.pMonitorName);
    d.defaultDataType = Arg(info.pDefaultDataType);
    if (const char* at = info.pDependentFiles)
        while (*at) {
            d.dependentFiles.push_back(FromAnsi(at));
            at += std::strlen(at) + 1;
        }
    // An installed driver of that name is replaced whole, whichever run
    // stored it: the record is this call's alone, and it is stored even
    // when another run deleted the old one meanwhile. Its monitor and the
    // files it copies are decided again as it is saved, and the files it
    // names are taken off the deletions at the next restart in that save.
    qx::sim::RegistryBatch batch;
    DWORD err = d.monitorName.empty() ? ERROR_SUCCESS : RequireMonitor(d.monitorName);
    std::vector<std::u16string> copies;
    if (err == ERROR_SUCCESS && (dwFileCopyFlags & APD_COPY_ALL_FILES)) err = CopyDriverFiles(d, copies);
    if (err == ERROR_SUCCESS) {
        err = static_cast<DWORD>(DeleteTree(DriversKey() + u"\\" + d.name));
        if (err == ERROR_FILE_NOT_FOUND) err = ERROR_SUCCESS;
    }
    if (err == ERROR_SUCCESS && !AddTestDriver(d)) err = ERROR_ACCESS_DENIED;
    if (err == ERROR_SUCCESS)
        if (auto stored = ReadDriver(d.name))
            for (const auto& file : DriverFiles(*stored))
                if (err == ERROR_SUCCESS) err = static_cast<DWORD>(qx::sim::KeepAtRestart(file));
    if (err == ERROR_SUCCESS) err = RequireFiles(copies);
    if (err == ERROR_SUCCESS) HoldBeforeStore("driver");
    return Committed(batch, err);
}

BOOL DeletePrinterDriverA(LPSTR, LPSTR pEnvironment, LPSTR pDriverName) {
    if (!Running()) return FALSE;
    if (!LocalEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    auto d = ReadDriver(Arg(pDriverName));
    if (!d) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    // No printer uses it, as its deletion is saved.
    qx::sim::RegistryBatch batch;
    DWORD err = RequireDriverUnused(d->name);
    if (err == ERROR_SUCCESS) {
        err = static_cast<DWORD>(DeleteTree(std::u16string(DriversKey()) + u"\\" + d->name));
        if (err == ERROR_SUCCESS) HoldBeforeStore("driver-delete");
    }
    return Committed(batch, err);
}

BOOL GetPrinterDriverDirectoryA(LPSTR, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
    if (!Running()) return FALSE;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!LocalEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string dir = DriverDirectory();
    CreateDirectoryW(dir.c_str(), nullptr);
    std::string text = ToAnsi(dir);
    auto needed = static_cast<DWORD>(text.size() + 1);
    *pcbNeeded = needed;
    if (cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (!pDriverDirectory) return Fail(ERROR_INVALID_PARAMETER);
    std::memcpy(pDriverDirectory, text.c_str(), needed);
    return TRUE;
}

BOOL AddMonitorA(LPSTR, DWORD Level, LPBYTE pMonitors) {
    if (!Running()) return FALSE;
    if (Level != 2 || !pMonitors) return Fail(ERROR_INVALID_LEVEL);
    MONITOR_INFO_2A info;
    std::memcpy(&info, pMonitors, sizeof info);
    if (!LocalEnvironment(info.pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    MonitorSetup m{Arg(info.pName), Arg(info.pDLLName)};
    if (m.name.empty() || m.name.find(u'\\') != std::u16string::npos) return Fail(ERROR_INVALID_PARAMETER);
    if (m.dll.empty() || m.dll.find_first_of(u"\\/:") != std::u16string::npos) return Fail(ERROR_MOD_NOT_FOUND);
    // Its DLL, and whether the name is taken, are decided again as it is saved.
    const std::vector<std::u16string> dll{SystemFolder() + u"\\" + m.dll};
    qx::sim::RegistryBatch batch;
    DWORD err = RequireFiles(dll, ERROR_MOD_NOT_FOUND);
    if (err == ERROR_SUCCESS && FindMonitor(m.name)) err = ERROR_PRINT_MONITOR_ALREADY_INSTALLED;
    if (err == ERROR_SUCCESS) err = StoreMonitor(m, ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    if (err == ERROR_SUCCESS) HoldBeforeStore("monitor");
    return Committed(batch, err);
}

BOOL DeleteMonitorA(LPSTR, LPSTR pEnvironment, LPSTR pMonitorName) {
    if (!Running()) return FALSE;
    if (!LocalEnvironment(pEnvironment)) return Fail(ERROR_INVALID_ENVIRONMENT);
    auto m = FindMonitor(Arg(pMonitorName));
    if (!m || m->name == kLocalPortMonitor) return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
    // A port monitor stays while a printer prints to one of its ports, a
    // language monitor while an installed driver names it, as its deletion
    // is saved.
    qx::sim::RegistryBatch batch;
    DWORD err = RequireMonitorUnused(m->name);
    if (err == ERROR_SUCCESS) {
        err = static_cast<DWORD>(DeleteTree(std::u16string(kMonitorsKey) + u"\\" + m->name));
        if (err == ERROR_SUCCESS) HoldBeforeStore("monitor-delete");
    }
    return Committed(batch, err);
}

BOOL EnumMonitorsA(LPSTR, DWORD Level, LPBYTE pMonitors, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!Running()) return FALSE;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    return FillArray<MONITOR_INFO_1A>(ListMonitors(), pMonitors, cbBuf, pcbNeeded, pcReturned,
                                      [](InfoBuffer& b, size_t i, const MonitorSetup& m) {
                                          MONITOR_INFO_1A info{b.Ansi(ToAnsi(m.name))};
                                          b.FinishAt(i, info);
                                      });
}

BOOL EnumPortsA(LPSTR, DWORD Level, LPBYTE pPorts, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!Running()) return FALSE;
    if (Level == 1)
        return FillArray<PORT_INFO_1A>(ListPorts(), pPorts, cbBuf, pcbNeeded, pcReturned,
                                       [](InfoBuffer& b, size_t i, const PortSetup& p) {
                                           PORT_INFO_1A info{b.Ansi(ToAnsi(p.name))};
                                           b.FinishAt(i, info);
                                       });
    if (Level != 2) return Fail(ERROR_INVALID_LEVEL);
    // A port monitor of the maker's kind describes its own ports: it gives
    // its DLL's base name as their monitor name.
    auto ports = ListPorts();
    for (auto& p : ports)
        if (auto m = FindMonitor(p.monitor); m && !PortMonitorKind(m->dll).empty())
            p.monitor = m->dll.substr(0, m->dll.find(u'.'));
    return FillArray<PORT_INFO_2A>(ports, pPorts, cbBuf, pcbNeeded, pcReturned,
                                   [](InfoBuffer& b, size_t i, const PortSetup& p) {
                                       PORT_INFO_2A info{};
                                       info.pPortName = b.Ansi(ToAnsi(p.name));
                                       info.pMonitorName = b.Ansi(ToAnsi(p.monitor));
                                       info.pDescription = b.Ansi(ToAnsi(p.description));
                                       info.fPortType = PORT_TYPE_WRITE | PORT_TYPE_READ;
                                       b.FinishAt(i, info);
                                   });
}

BOOL AddPortA(LPSTR, HWND hWnd, LPSTR pMonitorName) {
    if (!Running()) return FALSE;
    auto m = FindMonitor(Arg(pMonitorName));
    if (!m) return Fail(ERROR_UNKNOWN_PRINT_MONITOR);
    PortMonitorUi ui = FindPortMonitorUi(PortMonitorKind(m->dll));
    if (!ui) return Fail(ERROR_NOT_SUPPORTED);
    // The monitor stores the port it adds itself (AddMonitorPort).
    return ui(hWnd, m->name, m->dll);
}

BOOL DeletePortA(LPSTR, HWND, LPSTR pPortName) {
    if (!Running()) return FALSE;
    std::u16string name = Arg(pPortName);
    for (const auto& p : ListPorts()) {
        if (FoldName(p.name) != FoldName(name)) continue;
        if (p.monitor == kLocalPortMonitor) return Fail(ERROR_ACCESS_DENIED);
        // A port stays while a printer prints to it, as its deletion is saved.
        qx::sim::RegistryBatch batch;
        DWORD err = RequirePortUnused(p.name);
        if (err == ERROR_SUCCESS)
            err = static_cast<DWORD>(DeleteTree(std::u16string(kMonitorsKey) + u"\\" + p.monitor + u"\\Ports\\" + p.name));
        return Committed(batch, err);
    }
    return Fail(ERROR_UNKNOWN_PORT);
}

BOOL EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
               LPDWORD pcbNeeded, LPDWORD pcReturned) {
    if (!Running()) return FALSE;
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    auto p = PrinterOf(hPrinter);
    if (!p) return FALSE;
    // The jobs of this run, then the ones queued on the machine.
    std::vector<Job> jobs;
    {
        SpoolerSession s;
        for (const auto& j : s.state->jobs)
            if (FoldName(j.setup.printerName) == FoldName(p->name)) jobs.push_back(j);
    }
    for (const auto& [name, n] : qx::sim::CurrentMachineInfo().queuedJobs)
        if (FoldName(name) == FoldName(p->name))
            for (DWORD k = 0; k < n; ++k) {
                Job j;
                j.id = 1000 + static_cast<DWORD>(jobs.size());
                j.setup.printerName = p->name;
                j.setup.document = u"Document";
                jobs.push_back(j);
            }
    std::vector<std::pair<DWORD, Job>> chosen;
    for (DWORD k = FirstJob; k < jobs.size() && chosen.size() < NoJobs; ++k) chosen.emplace_back(k + 1, jobs[k]);
    return FillArray<JOB_INFO_1A>(chosen, pJob, cbBuf, pcbNeeded, pcReturned,
                                  [](InfoBuffer& b, size_t i, const std::pair<DWORD, Job>& pj) {
                                      const Job& job = pj.second;
                                      JOB_INFO_1A info{};
                                      info.JobId = job.id;
                                      info.pPrinterName = b.Ansi(ToAnsi(job.setup.printerName));
                                      info.pMachineName = b.Ansi(ToAnsi(job.setup.machineName));
                                      info.pUserName = b.Ansi(ToAnsi(job.setup.userName));
                                      info.pDocument = b.Ansi(ToAnsi(job.setup.document));
                                      info.pDatatype = b.Ansi(ToAnsi(job.setup.datatype));
                                      info.pStatus = nullptr;
                                      info.Status = job.setup.status;
                                      info.Priority = job.setup.priority;
                                      info.Position = pj.first;
                                      info.TotalPages = job.setup.totalPages;
                                      info.PagesPrinted = job.setup.pagesPrinted;
                                      info.Submitted = job.setup.submitted;
                                      b.FinishAt(i, info);
                                  });
}
