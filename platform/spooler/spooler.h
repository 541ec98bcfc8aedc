// The spooler's state on the simulated machine and the hooks tests and
// programs use to set it up: printers, drivers, jobs, where WritePrinter's
// bytes go, and injected failures. Printers and drivers are kept in the
// registry (under the keys the spooler of a real machine uses), so separate
// program runs on one machine see them; jobs, output and injected failures
// live for this run only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/spooler/winspool.h"

namespace qx::spooler {

// The key below HKLM that holds one key per printer.
inline constexpr const char16_t* kPrintersKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";

// The print environment of a processor architecture (the machine's
// wProcessorArchitecture): the name the spooler calls take and the folder
// of its drivers below C:\Windows\System32\spool\drivers.
struct PrintEnvironment {
    WORD architecture;
    const char16_t* name;
    const char16_t* folder;
};
inline constexpr PrintEnvironment kPrintEnvironments[] = {
    {0, u"Windows NT x86", u"w32x86"},
    {6, u"Windows IA64", u"ia64"},
    {9, u"Windows x64", u"x64"},
};
// The current machine's environment; a machine of another architecture (or
// none) has the 64-bit one.
const PrintEnvironment& MachineEnvironment();

struct PrinterSetup {
    std::u16string name;
    std::u16string driverName;
    std::u16string port = u"USB001";
    std::vector<BYTE> defaultDevmode;   // a whole DEVMODEW (dmSize + dmDriverExtra bytes), or empty
    std::u16string driverDirectory;     // empty: the default driver directory
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
    std::u16string printProcessor = u"winprint";
    std::u16string datatype = u"RAW";
    std::u16string shareName;
    std::u16string comment;
    std::u16string location;
    DWORD status = 0;
};

struct DriverSetup {
    std::u16string name;
    std::u16string driverPath;   // a bare file name is placed in the driver directory's "3" folder
    std::u16string configFile;
    std::u16string dataFile;
    std::u16string helpFile;
    std::vector<std::u16string> dependentFiles;
    std::u16string monitorName;
    std::u16string defaultDataType = u"RAW";
    DWORD version = 3;
};

struct JobSetup {
    std::u16string printerName;
    std::u16string document;
    std::u16string userName = u"User";
    std::u16string machineName = u"\\\\LOCALHOST";
    std::u16string datatype = u"RAW";
    std::u16string statusText;
    DWORD status = 0;
    DWORD priority = 1;
    DWORD totalPages = 0;
    DWORD pagesPrinted = 0;
    SYSTEMTIME submitted{};
};

// A port monitor and a port of the spooler. Every machine has the monitor
// "Local Port" with LPT1:-LPT3:, COM1:-COM4: and FILE:, described in the
// machine's language; added monitors and their ports live in the registry.
inline constexpr const char16_t* kLocalPortMonitor = u"Local Port";
inline constexpr const char16_t* kMonitorsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";

struct MonitorSetup {
    std::u16string name;
    std::u16string dll;
};

struct PortSetup {
    std::u16string name;
    std::u16string monitor;
    std::u16string description;
};

// Adds a monitor or a port of an added monitor (no checks).
bool AddTestMonitor(const MonitorSetup& monitor);
bool AddTestPort(const PortSetup& port);

// Requires that no printer uses the driver, for the change of the open
// registry batch (an installer's own record that goes with the driver's
// last printer): decided at once and again by the batch's save, against
// the machine as saved then (qx::sim::Require). 0 or
// ERROR_PRINTER_DRIVER_IN_USE.
DWORD RequireDriverUnused(const std::u16string& driver);

// What the spooler holds, each list in the order of the names folded to
// lower case (the order its enumerations answer in).
std::vector<PrinterSetup> ListPrinters();
std::vector<DriverSetup> ListDrivers();
std::vector<MonitorSetup> ListMonitors();
std::vector<PortSetup> ListPorts();

// The add-port dialog of a kind of port monitor: a monitor whose DLL file (in
// the system folder) holds the line `marker` gets its ports from `ui`, which
// answers FALSE with the last error set when no port was added.
using PortMonitorUi = std::function<BOOL(HWND parent, const std::u16string& monitor, const std::u16string& dll)>;
void RegisterPortMonitorUi(const std::string& marker, PortMonitorUi ui);
// A port monitor adds the port it has named: as one save, and only when the
// machine has no port of that name (its names folded) under any monitor,
// one saved by another run meanwhile too (ERROR_ALREADY_EXISTS then, and
// nothing added), and while its monitor is installed, decided as it is saved
// (ERROR_UNKNOWN_PRINT_MONITOR). Answers 0 or the error, and keeps nothing on
// an error.
DWORD AddMonitorPort(const PortSetup& port);
// The marker a monitor's DLL holds, empty when it holds none registered.
std::string PortMonitorKind(const std::u16string& dll);
PortMonitorUi FindPortMonitorUi(const std::string& marker);

// Adds (or replaces) a printer on the current machine. False when there is
// no machine or the registry refuses the write.
bool AddTestPrinter(const PrinterSetup& printer);
bool AddTestDriver(const DriverSetup& driver);
// Adds a job and answers its id (ids start at 1).
DWORD AddTestJob(const JobSetup& job);

// Where a printer's bytes go, besides the in-memory record every printer
// keeps: a host file (appended to), or none.
void SetOutputFile(std::u16string_view printerName, const std::filesystem::path& hostFile);

// Hands the bytes of every accepted WritePrinter call of a printer to `sink`
// as they arrive, instead of keeping them in the in-memory record (which then
// keeps only the call sizes), so a job streams to its destination. A sink
// answering false fails the call with ERROR_WRITE_FAULT. The sink runs
// inside the spooler and must not call it. An empty sink restores the record.
using OutputSink = std::function<bool(const BYTE* bytes, DWORD count)>;
void SetOutputSink(std::u16string_view printerName, OutputSink sink);

// What WritePrinter handed a printer in this run: the bytes accepted and
// each successful call's size, in order.
struct Output {
    std::vector<BYTE> bytes;
    std::vector<DWORD> callSizes;
};
Output PrinterOutput(std::u16string_view printerName);
void ClearPrinterOutput(std::u16string_view printerName);

// WritePrinter faults for one printer, counted from the printer's first call
// in this run (1-based). A failing call answers FALSE with `error` and
// accepts nothing; a partial call accepts only `acceptBytes`.
void FailWritePrinterCall(std::u16string_view printerName, DWORD callNumber, DWORD error);
void AcceptPartOfWritePrinterCall(std::u16string_view printerName, DWORD callNumber, DWORD acceptBytes);

// Printer data faults: reading or writing the named value of the named
// printer answers `error` instead.
void FailPrinterDataRead(std::u16string_view printerName, std::u16string_view valueName, DWORD error);
void FailPrinterDataWrite(std::u16string_view printerName, std::u16string_view valueName, DWORD error);

// When set, OpenPrinter refuses PRINTER_ACCESS_ADMINISTER with
// ERROR_ACCESS_DENIED, as for a user without administrator rights.
void DenyPrinterAdministration(bool deny);

// Clears every fault and output record of the current machine.
void ResetFaults();

// The access a printer handle was opened with; 0 for a handle not open.
ACCESS_MASK PrinterHandleAccess(HANDLE printer);

// How many printer handles are open (tests check that they balance).
std::size_t OpenPrinterHandleCount();

}  // namespace qx::spooler
