// Opening printers and reading their information records.
#include <cstring>
#include <filesystem>

#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/sim/registry.h"
#include "platform/spooler/info_buffer.h"
#include "platform/spooler/spooler_state.h"

using namespace qx::spooler;

namespace {

// The error answered when an environment other than the machine's is named.
constexpr DWORD kInvalidEnvironment = 1805;  // ERROR_INVALID_ENVIRONMENT

// Generic rights are expanded to the printer rights they stand for and then removed, so a handle's
// mask holds only specific rights. GENERIC_READ alone becomes PRINTER_READ.
ACCESS_MASK MapPrinterAccess(ACCESS_MASK access) {
    if (access & GENERIC_ALL) access |= PRINTER_ALL_ACCESS;
    if (access & GENERIC_READ) access |= PRINTER_READ;
    if (access & GENERIC_WRITE) access |= PRINTER_WRITE;
    if (access & GENERIC_EXECUTE) access |= PRINTER_EXECUTE;
    return access & ~(GENERIC_ALL | GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE);
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// One record kept with a printer handle: the one kept while the registry's
// generation stays, else `read` (the handle's printer name -> the record, or
// nullopt with the last error set), kept for the next query. The generation
// is taken before reading, so a change made meanwhile makes the next query
// read again.
template <class Record, class Read>
std::optional<Record> Kept(HANDLE hPrinter, std::optional<Record> HandleRecords::*field, Read read) {
    const uint64_t generation = qx::sim::RegistryGeneration();
    std::u16string name;
    {
        SpoolerSession s;
        PrinterHandle* h = s.Find(hPrinter);
        if (!h || h->printer.empty()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return std::nullopt;
        }
        // A changed generation drops both kept records together, so the driver record is read
        // again as well as the printer record.
        if (h->records.generation != generation) h->records = HandleRecords{generation, {}, {}};
        if (const std::optional<Record>& kept = h->records.*field) return kept;
        // The name is copied and the session ends before `read` runs, because a reader (DriverOf
        // through PrinterOf) opens sessions of its own.
        name = h->printer;
    }
    std::optional<Record> record = read(name);
    // A failed read is not kept, so the next query tries again.
    if (!record) return std::nullopt;
    SpoolerSession s;
    // The record is kept only if the handle is still open and its records were not reset to a
    // newer generation meanwhile. The caller gets the record either way.
    if (PrinterHandle* h = s.Find(hPrinter); h && h->records.generation == generation) h->records.*field = record;
    return record;
}

// A null environment means the machine's own.
bool IsLocalEnvironment(LPCWSTR environment) {
    return IsMachineEnvironment(environment ? std::u16string_view(environment) : std::u16string_view());
}

// Counts the jobs of every handle whose printer name matches the given name, ignoring case. It is
// 0 when there is no spooler state.
DWORD JobCount(std::u16string_view printer) {
    SpoolerSession s;
    DWORD count = 0;
    if (s.state)
        for (const auto& job : s.state->jobs)
            if (FoldName(job.setup.printerName) == FoldName(printer)) ++count;
    return count;
}

}  // namespace

std::optional<PrinterSetup> qx::spooler::PrinterOf(HANDLE hPrinter) {
    return Kept(hPrinter, &HandleRecords::printer, [](const std::u16string& name) {
        auto printer = ReadPrinter(name);
        if (!printer) SetLastError(ERROR_INVALID_PRINTER_NAME);
        return printer;
    });
}

// The driver name comes from the printer record, which is kept on the handle as well, so the name
// `read` is given goes unused. A missing printer leaves PrinterOf's error; a missing driver sets
// ERROR_UNKNOWN_PRINTER_DRIVER.
std::optional<DriverSetup> qx::spooler::DriverOf(HANDLE hPrinter) {
    return Kept(hPrinter, &HandleRecords::driver, [hPrinter](const std::u16string&) -> std::optional<DriverSetup> {
        auto printer = PrinterOf(hPrinter);
        if (!printer) return std::nullopt;
        auto driver = ReadDriver(printer->driverName);
        if (!driver) SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return driver;
    });
}

// *phPrinter is cleared first, so every failure leaves it null.
BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
    if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    if (!qx::sim::SimSystem::Current()) return Fail(ERROR_INVALID_PRINTER_NAME);
    ACCESS_MASK access = pDefault ? MapPrinterAccess(pDefault->DesiredAccess) : 0;
    PrinterHandle handle;
    // A null or empty name opens the print server. Its printer name stays empty, and the printer
    // calls here refuse that handle as ERROR_INVALID_HANDLE.
    if (!pPrinterName || !*pPrinterName) {
        handle.access = access ? access : SERVER_ACCESS_ENUMERATE;
    } else {
        // What is read here is the handle's first record.
        const uint64_t generation = qx::sim::RegistryGeneration();
        auto printer = ReadPrinter(pPrinterName);
        if (!printer) return Fail(ERROR_INVALID_PRINTER_NAME);
        // The handle keeps the record's spelling of the name, not the caller's.
        handle.printer = printer->name;
        handle.access = access ? access : PRINTER_ACCESS_USE;
        handle.records = HandleRecords{generation, std::move(printer), {}};
    }
    SpoolerSession s;
    // This is checked after access mapping, so GENERIC_ALL, which yields PRINTER_ALL_ACCESS, is
    // refused too.
    if (s.state->denyAdministration && (handle.access & (PRINTER_ACCESS_ADMINISTER | SERVER_ACCESS_ADMINISTER)))
        return Fail(ERROR_ACCESS_DENIED);
    *phPrinter = s.state->AddHandle(std::move(handle));
    return TRUE;
}

BOOL OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
    std::u16string name;
    if (pPrinterName && *pPrinterName) {
        // The first conversion only measures, counting the terminator. "P1" gives n = 3, and
        // pop_back trims the name to "P1".
        int n = MultiByteToWideChar(932, 0, pPrinterName, -1, nullptr, 0);
        if (n <= 0) return Fail(ERROR_INVALID_PRINTER_NAME);
        name.resize(static_cast<size_t>(n));
        MultiByteToWideChar(932, 0, pPrinterName, -1, name.data(), n);
        name.pop_back();
    }
    // Only DesiredAccess is carried over. The ANSI datatype and devmode are dropped.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, pDefault ? pDefault->DesiredAccess : 0};
    // An empty ANSI name passes an empty wide name, which OpenPrinterW treats like null.
    return OpenPrinterW(pPrinterName ? name.data() : nullptr, phPrinter, pDefault ? &defaults : nullptr);
}

BOOL ClosePrinter(HANDLE hPrinter) {
    SpoolerSession s;
    PrinterHandle* h = s.Find(hPrinter);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    // A document left open goes with its handle.
    if (DWORD job = h->docJob) std::erase_if(s.state->jobs, [job](const Job& j) { return j.id == job; });
    // Handles are keyed by their value as an integer.
    s.state->handles.erase(reinterpret_cast<uintptr_t>(hPrinter));
    return TRUE;
}

BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
    // An unsupported level is refused before the handle is checked.
    if (Level != 1 && Level != 2 && Level != 4 && Level != 5 && Level != 8 && Level != 9)
        return Fail(ERROR_INVALID_LEVEL);
    auto p = PrinterOf(hPrinter);
    if (!p) return FALSE;
    switch (Level) {
    case 1:
        return FillInfo(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_1W), [&](InfoBuffer& b) {
            PRINTER_INFO_1W info{};
            info.Flags = PRINTER_ENUM_ICON8;
            // The description joins three fields with commas, as in "Label,ZD,Hall".
            info.pDescription = b.String(p->name + u"," + p->driverName + u"," + p->location);
            info.pName = b.String(p->name);
            info.pComment = b.String(p->comment);
            b.Finish(info);
        });
    case 2: {
        // The job count and devmode are read once, before FillInfo, so the measuring pass and the
        // filling pass lay out the same data.
        DWORD jobs = JobCount(p->name);
        // An application gets the user's printing preferences, else the printer's default.
        std::vector<BYTE> user = ReadUserDevmode(p->name);
        // When both devmodes are empty, Blob answers null, so pDevMode is null.
        const std::vector<BYTE>& devmode = user.empty() ? p->defaultDevmode : user;
        return FillInfo(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_2W), [&](InfoBuffer& b) {
            PRINTER_INFO_2W info{};
            info.pServerName = nullptr;  // a local printer
            info.pPrinterName = b.String(p->name);
            info.pShareName = b.String(p->shareName);
            info.pPortName = b.String(p->port);
            info.pDriverName = b.String(p->driverName);
            info.pComment = b.String(p->comment);
            info.pLocation = b.String(p->location);
            info.pDevMode = static_cast<LPDEVMODEW>(b.Blob(devmode));
            info.pSepFile = b.String(u"");
            info.pPrintProcessor = b.String(p->printProcessor);
            info.pDatatype = b.String(p->datatype);
            info.pParameters = b.String(u"");
            info.pSecurityDescriptor = nullptr;
            info.Attributes = p->attributes;
            info.Priority = 1;
            info.Status = p->status;
            info.cJobs = jobs;
            b.Finish(info);
        });
    }
    case 4:
        return FillInfo(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_4W), [&](InfoBuffer& b) {
            PRINTER_INFO_4W info{};
            info.pPrinterName = b.String(p->name);
            info.pServerName = nullptr;
            info.Attributes = p->attributes;
            b.Finish(info);
        });
    case 8:
    case 9: {
        // Levels 8 and 9 share one layout, a single devmode pointer. Level 8 carries the printer's
        // default devmode and level 9 the user's.
        static_assert(sizeof(PRINTER_INFO_8W) == sizeof(PRINTER_INFO_9W));
        const std::vector<BYTE> devmode = Level == 8 ? p->defaultDevmode : ReadUserDevmode(p->name);
        return FillInfo(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_9W), [&](InfoBuffer& b) {
            PRINTER_INFO_9W info{};
            info.pDevMode = static_cast<LPDEVMODEW>(b.Blob(devmode));
            b.Finish(info);
        });
    }
    default:
        // Level 5 is the only level left after the check above.
        return FillInfo(pPrinter, cbBuf, pcbNeeded, sizeof(PRINTER_INFO_5W), [&](InfoBuffer& b) {
            PRINTER_INFO_5W info{};
            info.pPrinterName = b.String(p->name);
            info.pPortName = b.String(p->port);
            info.Attributes = p->attributes;
            info.DeviceNotSelectedTimeout = 15000;
            info.TransmissionRetryTimeout = 45000;
            b.Finish(info);
        });
    }
}

BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded) {
    if (Level != 3) return Fail(ERROR_INVALID_LEVEL);
    // The environment is checked before the handle.
    if (!IsLocalEnvironment(pEnvironment)) return Fail(kInvalidEnvironment);
    auto d = DriverOf(hPrinter);
    if (!d) return FALSE;
    return FillInfo(pDriverInfo, cbBuf, pcbNeeded, sizeof(DRIVER_INFO_3W), [&](InfoBuffer& b) {
        DRIVER_INFO_3W info{};
        info.cVersion = d->version;
        info.pName = b.String(d->name);
        info.pEnvironment = b.String(MachineEnvironment().name);
        info.pDriverPath = b.String(d->driverPath);
        info.pDataFile = b.String(d->dataFile);
        info.pConfigFile = b.String(d->configFile);
        info.pHelpFile = b.String(d->helpFile);
        info.pDependentFiles = b.MultiString(d->dependentFiles);
        info.pMonitorName = b.String(d->monitorName);
        info.pDefaultDataType = b.String(d->defaultDataType);
        b.Finish(info);
    });
}

// The server name is ignored. The folder is created on the host on every call, even one that then
// fails on pcbNeeded. The size is in bytes with the terminator: a 30-character directory needs 62.
// A null buffer that would fit fails with ERROR_INVALID_PARAMETER.
BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory, DWORD cbBuf,
                                LPDWORD pcbNeeded) {
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!IsLocalEnvironment(pEnvironment)) return Fail(kInvalidEnvironment);
    qx::sim::SimSystem* system = qx::sim::SimSystem::Current();
    if (!system) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string dir = DriverDirectory();
    std::error_code ec;
    std::filesystem::create_directories(system->HostPath(std::u16string_view(dir)), ec);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    auto needed = static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR));
    *pcbNeeded = needed;
    if (cbBuf < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    if (!pDriverDirectory) return Fail(ERROR_INVALID_PARAMETER);
    std::memcpy(pDriverDirectory, dir.c_str(), needed);
    return TRUE;
}

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    Job job;
    DWORD position = 0;
    {
        SpoolerSession s;
        PrinterHandle* h = s.Find(hPrinter);
        if (!h || h->printer.empty()) return Fail(ERROR_INVALID_HANDLE);
        std::u16string printer = FoldName(h->printer);
        bool found = false;
        for (const auto& j : s.state->jobs) {
            if (FoldName(j.setup.printerName) != printer) continue;
            // Position is 1-based among this printer's jobs, in list order. The third job of the
            // printer is 3, whatever other printers' jobs come between.
            ++position;
            if (j.id == JobId) {
                job = j;
                found = true;
                break;
            }
        }
        // An id that is unknown, or belongs to another printer, is refused here.
        if (!found) return Fail(ERROR_INVALID_PARAMETER);
    }
    return FillInfo(pJob, cbBuf, pcbNeeded, sizeof(JOB_INFO_1W), [&](InfoBuffer& b) {
        JOB_INFO_1W info{};
        info.JobId = job.id;
        info.pPrinterName = b.String(job.setup.printerName);
        info.pMachineName = b.String(job.setup.machineName);
        info.pUserName = b.String(job.setup.userName);
        info.pDocument = b.String(job.setup.document);
        info.pDatatype = b.String(job.setup.datatype);
        // An empty status text gives a null pStatus, not an empty string.
        info.pStatus = job.setup.statusText.empty() ? nullptr : b.String(job.setup.statusText);
        info.Status = job.setup.status;
        info.Priority = job.setup.priority;
        info.Position = position;
        info.TotalPages = job.setup.totalPages;
        info.PagesPrinted = job.setup.pagesPrinted;
        info.Submitted = job.setup.submitted;
        b.Finish(info);
    });
}
