// What the spooler's changes require of the machine, decided at their
// store against the registry as saved (sim::Require): a printer's driver and
// port, a driver's monitor and files, and that nothing uses a driver, a
// monitor or a port that goes.
#include <algorithm>

#include "platform/sim/files.h"
#include "platform/sim/registry.h"
#include "platform/spooler/spooler_state.h"

namespace qx::spooler {

namespace {

using namespace stored;
using sim::SavedKey;

// Two names match when FoldName gives the same result for both, so every check in this file
// compares names as FoldName folds them rather than character for character.
bool Same(std::u16string_view a, std::u16string_view b) { return FoldName(a) == FoldName(b); }

// Each check below is a lambda that takes the machine as a saved registry key and answers an
// LSTATUS. This hands the lambda to sim::Require and widens its answer to the DWORD the spooler
// calls return.
DWORD Require(sim::Requirement requirement) { return static_cast<DWORD>(sim::Require(std::move(requirement))); }

// Whether a printer as saved (a key with its name, as ReadPrinter reads it)
// answers `test`.
template <class Test>
bool AnyPrinter(const SavedKey& machine, Test test) {
    const auto printers = machine.Open(kPrintersKey).SubKeys();
    // A printer key whose kName value is empty is skipped before `test` runs, so it never counts
    // as using a driver, monitor or port.
    return std::any_of(printers.begin(), printers.end(),
                       [&](const SavedKey& p) { return !p.String(kName).empty() && test(p); });
}

// The ports of a monitor as saved.
std::vector<SavedKey> PortsOf(const SavedKey& machine, const std::u16string& monitor) {
    return machine.Open(kMonitorsKey).Open(monitor).Open(kPortsSubkey).SubKeys();
}

bool IsLocalPort(std::u16string_view port) {
    // A port listed in kLocalPorts is matched through Same, so it is found whatever the case of
    // the asked name.
    return std::any_of(std::begin(kLocalPorts), std::end(kLocalPorts), [&](const char16_t* p) { return Same(p, port); });
}

// An empty name is rejected. So is a name holding a backslash, which in a registry path would
// reach a key deeper than one below its parent.
bool ValidName(const std::u16string& name) { return !name.empty() && name.find(u'\\') == std::u16string::npos; }

}  // namespace

DWORD RequireDriver(const std::u16string& driver) {
    const std::u16string drivers = DriversKey();
    // The drivers key path is taken at this call and captured by value along with the driver name.
    return Require([drivers, driver](const SavedKey& machine) -> LSTATUS {
        return ValidName(driver) && machine.Open(drivers).Open(driver) ? ERROR_SUCCESS : ERROR_UNKNOWN_PRINTER_DRIVER;
    });
}

DWORD RequirePort(const std::u16string& port) {
    // Local ports need no check against the store and are accepted at once.
    if (IsLocalPort(port)) return ERROR_SUCCESS;
    return Require([port](const SavedKey& machine) -> LSTATUS {
        if (!ValidName(port)) return ERROR_UNKNOWN_PORT;
        const auto monitors = machine.Open(kMonitorsKey).SubKeys();
        // A port counts as known when any monitor has it under its Ports subkey, for example
        // Monitors\M\Ports\X for port X.
        const bool found = std::any_of(monitors.begin(), monitors.end(),
                                       [&](const SavedKey& m) { return bool(m.Open(kPortsSubkey).Open(port)); });
        return found ? ERROR_SUCCESS : ERROR_UNKNOWN_PORT;
    });
}

DWORD RequireMonitor(const std::u16string& monitor) {
    // The local port monitor is accepted without asking the store.
    if (Same(monitor, kLocalPortMonitor)) return ERROR_SUCCESS;
    return Require([monitor](const SavedKey& machine) -> LSTATUS {
        return ValidName(monitor) && machine.Open(kMonitorsKey).Open(monitor) ? ERROR_SUCCESS
                                                                              : ERROR_UNKNOWN_PRINT_MONITOR;
    });
}

DWORD RequireFiles(const std::vector<std::u16string>& paths, DWORD missing) {
    // The saved machine is not read here; each path is checked on the file system. An empty list
    // succeeds, and the first path that is missing or is a directory answers the caller's
    // `missing` code.
    return Require([paths, missing](const SavedKey&) -> LSTATUS {
        for (const auto& path : paths) {
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
                return static_cast<LSTATUS>(missing);
        }
        return ERROR_SUCCESS;
    });
}

DWORD RequireDriverUnused(const std::u16string& driver) {
    return Require([driver](const SavedKey& machine) -> LSTATUS {
        return AnyPrinter(machine, [&](const SavedKey& p) { return Same(p.String(kDriver), driver); })
                   ? ERROR_PRINTER_DRIVER_IN_USE
                   : ERROR_SUCCESS;
    });
}

DWORD RequireMonitorUnused(const std::u16string& monitor) {
    const std::u16string drivers = DriversKey();
    return Require([drivers, monitor](const SavedKey& machine) -> LSTATUS {
        const auto ports = PortsOf(machine, monitor);
        // The monitor is printing when any named printer's port value matches one of that
        // monitor's saved port names.
        const bool printing = AnyPrinter(machine, [&](const SavedKey& p) {
            return std::any_of(ports.begin(), ports.end(),
                               [&](const SavedKey& port) { return Same(port.Name(), p.String(kPort)); });
        });
        if (printing) return ERROR_PRINT_MONITOR_IN_USE;
        // A printer on one of its ports wins over a driver naming the monitor: the first answers
        // ERROR_PRINT_MONITOR_IN_USE, the second only ERROR_BUSY.
        const auto installed = machine.Open(drivers).SubKeys();
        const bool named = std::any_of(installed.begin(), installed.end(),
                                       [&](const SavedKey& d) { return Same(d.String(kMonitor), monitor); });
        return named ? ERROR_BUSY : ERROR_SUCCESS;
    });
}

DWORD RequirePortUnused(const std::u16string& port) {
    return Require([port](const SavedKey& machine) -> LSTATUS {
        // Any named printer whose port value matches the port makes it busy.
        return AnyPrinter(machine, [&](const SavedKey& p) { return Same(p.String(kPort), port); }) ? ERROR_BUSY
                                                                                                  : ERROR_SUCCESS;
    });
}

}  // namespace qx::spooler
