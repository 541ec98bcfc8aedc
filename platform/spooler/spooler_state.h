// Internal state of the spooler on one machine: open printer handles, jobs,
// output records and injected faults, plus helpers that read a printer's
// and a driver's registry keys.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/hold.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"

namespace qx::spooler {

// What the queries of one handle read from the registry, kept while the
// registry's generation stays (qx::sim::RegistryGeneration).
struct HandleRecords {
    uint64_t generation = 0;
    std::optional<PrinterSetup> printer;  // empty: not read
    std::optional<DriverSetup> driver;    // the printer's driver; empty: not read
};

struct PrinterHandle {
    std::u16string printer;  // canonical name; empty for the print server
    ACCESS_MASK access = 0;
    DWORD docJob = 0;  // job started by StartDocPrinter on this handle
    HandleRecords records;
};

struct Job {
    DWORD id = 0;
    JobSetup setup;
};

struct WriteFault {
    bool fail = false;
    DWORD error = 0;
    DWORD acceptBytes = 0;
};

struct PrinterRun {
    Output output;
    DWORD calls = 0;
    std::map<DWORD, WriteFault> faults;  // by call number
    std::optional<std::filesystem::path> file;
    OutputSink sink;                     // when set, takes the bytes instead of `output`
};

class SpoolerState {
public:
    explicit SpoolerState(sim::SimSystem& system) : system(system) {}

    sim::SimSystem& system;
    std::mutex mutex;
    std::map<uintptr_t, PrinterHandle> handles;
    std::vector<Job> jobs;
    DWORD nextJob = 1;
    std::map<std::u16string, PrinterRun> runs;                    // by folded printer name
    std::map<std::u16string, DWORD> readFaults, writeFaults;      // by folded "printer\value"
    bool denyAdministration = false;

    HANDLE AddHandle(PrinterHandle handle);
};

// The current machine's spooler, locked; null state when there is no machine.
struct SpoolerSession {
    SpoolerState* state = nullptr;
    std::unique_lock<std::mutex> lock;
    SpoolerSession();
    PrinterHandle* Find(HANDLE handle);
};

std::u16string FoldName(std::u16string_view text);

// Where the spooler keeps its records: the value names of a printer's, a
// driver's, a monitor's keys, and the keys below HKLM it keeps them in.
namespace stored {
inline constexpr const char16_t* kName = u"Name";  // a printer's
inline constexpr const char16_t* kDriver = u"Printer Driver";
inline constexpr const char16_t* kPort = u"Port";
inline constexpr const char16_t* kDriverPath = u"Driver";  // a driver's
inline constexpr const char16_t* kConfigFile = u"Configuration File";
inline constexpr const char16_t* kDataFile = u"Data File";
inline constexpr const char16_t* kHelpFile = u"Help File";
inline constexpr const char16_t* kDependent = u"Dependent Files";
inline constexpr const char16_t* kMonitor = u"Monitor";
inline constexpr const char16_t* kMonitorDriver = u"Driver";  // a monitor's DLL
inline constexpr const char16_t* kPortsSubkey = u"Ports";     // a monitor's ports
// The environments' keys; the driver directory is kept on its environment's key.
inline constexpr const char16_t* kEnvironmentsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments";
inline constexpr const char16_t* kDirectory = u"Driver Directory";
}  // namespace stored

// The ports the local port monitor always has.
inline constexpr const char16_t* kLocalPorts[] = {u"COM1:", u"COM2:", u"COM3:", u"COM4:",
                                                  u"FILE:", u"LPT1:", u"LPT2:", u"LPT3:"};

// Whether an environment argument names the machine's own (empty: it does).
bool IsMachineEnvironment(std::u16string_view environment);
// The registry path (below HKLM) of the machine's version-3 drivers.
std::u16string DriversKey();
// The registry path (below HKLM) of the machine's print environment.
std::u16string EnvironmentKey();

// A stored devmode as its readers may trust it (they read dmSize +
// dmDriverExtra bytes): a record too short for its header is dropped (empty),
// one shorter than it declares is padded with zeros.
std::vector<BYTE> FitDeclaredDevmode(std::vector<BYTE> devmode);

// The current user's printing preferences of a printer (SetPrinterW level
// 9), fitted as above; empty when none are stored.
std::vector<BYTE> ReadUserDevmode(std::u16string_view printer);
// Removes them (a deleted printer's, or ones stored under a new printer's
// name before it existed); nothing stored is no fault. Answers the
// registry's error; inside a RegistryBatch the removal is saved with it.
DWORD DeleteUserDevmode(std::u16string_view printer);

// Ends the registry batch of a spooler call whose own steps answered `err`:
// with 0 the batch is saved and the answer is the save's error (for example
// ERROR_DISK_FULL); otherwise the batch is abandoned, so the call keeps
// nothing of its change (inside an outer batch, that one fails too), and the
// answer is `err`. Every failing path of a call that changes the machine
// passes here.
DWORD FinishBatch(sim::RegistryBatch& batch, DWORD err);

// Store a printer, a monitor or a port of a monitor under its key (the
// test hooks AddTestPrinter, AddTestMonitor and AddTestPort, and the
// spooler's own calls): with `existsError` the key must be new and one the
// machine holds, now or when the registry batch is saved, answers that
// error (CreateNewKey; for a port, a port of that name under any monitor);
// with 0 an existing one is written over. Answers the registry's error.
DWORD StorePrinter(const PrinterSetup& printer, DWORD existsError);
DWORD StoreMonitor(const MonitorSetup& monitor, DWORD existsError);
// Stores a printer's default devmode, as the printer's properties do: only
// into a printer the machine holds (ERROR_INVALID_PRINTER_NAME otherwise),
// never making its key; inside a registry batch, a printer another run
// deletes before the save keeps it deleted.
DWORD StorePrinterDefaultDevmode(std::u16string_view printer, const std::vector<BYTE>& devmode);
DWORD StorePort(const PortSetup& port, DWORD existsError);

// The test hook that holds a run before its store of a new thing.
using sim::HoldBeforeStore;

// What a spooler call's change requires of the machine, decided at its
// store (sim::Require): at once, and, inside the call's registry batch,
// again by the save that stores the change, against the machine as saved
// then. Each answers 0 or the call's error where it does not hold.
// The driver is installed (ERROR_UNKNOWN_PRINTER_DRIVER).
DWORD RequireDriver(const std::u16string& driver);
// The port is there: a local one or a port of an installed monitor
// (ERROR_UNKNOWN_PORT).
DWORD RequirePort(const std::u16string& port);
// The monitor is installed; the local port monitor always is
// (ERROR_UNKNOWN_PRINT_MONITOR).
DWORD RequireMonitor(const std::u16string& monitor);
// The machine's files at these full paths are there (`missing`, by default
// ERROR_FILE_NOT_FOUND).
DWORD RequireFiles(const std::vector<std::u16string>& paths, DWORD missing = ERROR_FILE_NOT_FOUND);
// No printer uses the driver (RequireDriverUnused, spooler.h).
// No printer prints to one of the monitor's ports
// (ERROR_PRINT_MONITOR_IN_USE), and no driver names it (ERROR_BUSY).
DWORD RequireMonitorUnused(const std::u16string& monitor);
// No printer prints to the port (ERROR_BUSY).
DWORD RequirePortUnused(const std::u16string& port);

// A printer as stored in the registry; nullopt when there is none by that name.
std::optional<PrinterSetup> ReadPrinter(std::u16string_view name);
std::optional<DriverSetup> ReadDriver(std::u16string_view name);
// The files a driver names, those it has, as its record holds them (as
// ReadDriver places them: full paths).
std::vector<std::u16string> DriverFiles(const DriverSetup& driver);
// The driver directory of the machine's environment.
std::u16string DriverDirectory();
// The printer behind an open handle and its driver, as the registry holds
// them. Each is read once and kept with the handle until anything in the
// registry changes (through this handle, another one, or another program on
// the machine), so a query never answers what has changed since. nullopt
// with the last error set for a bad handle (ERROR_INVALID_HANDLE), a printer
// gone (ERROR_INVALID_PRINTER_NAME) or a driver gone
// (ERROR_UNKNOWN_PRINTER_DRIVER).
std::optional<PrinterSetup> PrinterOf(HANDLE handle);
std::optional<DriverSetup> DriverOf(HANDLE handle);

// The registry path (below HKLM) of a printer's data.
std::u16string PrinterDataKey(std::u16string_view printer);

}  // namespace qx::spooler
