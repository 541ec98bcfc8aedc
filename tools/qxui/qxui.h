// qxui: shows a property sheet of the driver user interface on a printer of
// a simulated machine, headless, answered by a UI script, and reports what
// the sheet produced: the output devmode, every value of the printer's data
// key and the calls of the outside libraries. A printer the machine has is
// shown as it stands, with the interface module its driver names; one it
// lacks is refused unless the setup adds it ("add": true) or the machine is
// the run's temporary one, and then made with the built modules. A --root
// folder that holds no machine gets one only for a setup that adds its
// printer. OK in printing
// preferences stores the output devmode as the user's printing preferences
// of the printer.
//
// Setup file (every member optional):
//   {"printer": {"name", "add", "os", "devmode", "data"} as in qxprint's job file: on a
//                                                        printer the machine has, only
//                                                        what they name changes,
//    "job": {"devmode": {...} | "HEX"},                  the input devmode, over the one
//                                                        the driver hands an application
//                                                        (or whole, as hex bytes),
//                                                        judged by what it asks for,
//    "machine": {"admin": true, "fonts": ["Face", ...],
//                "files": {"C:\\p": {"hex": ".."} | {"text": ".."} | {"version": "a.b.c.d"}}},
//    "fakes": {"htui": {...}, "barlib": {...}, "devlib": {...}}}
//                                                        absent: the library is missing
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/host/newmachine.h"
#include "platform/host/operation_status.h"
#include "tools/qxprint/job/jobfile.h"

namespace qxui {

// A setup that cannot be used; the text names the member at fault.
struct SetupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UiRequest {
    std::string kind;  // preferences, document, advanced or printer
    nlohmann::json setup = nlohmann::json::object();
    std::filesystem::path driverFile;  // the built QXDRV1.so, for a printer qxui makes
    bool noPermission = false;
    // When set, receives each note of the run, one line, once the setup's
    // printer members are saved: a field the job devmode changes that the
    // driver merges otherwise.
    std::function<void(const std::string& line)> note;
    // When set, called once every check that may refuse the request has
    // passed (the setup, its printer, its job devmode, the interface module
    // loaded), before the sheet is shown: the run's work starts there.
    std::function<void()> startWork;
    // When set, takes the outcome of each attempt of the sheet's operations
    // (tools/qxui/attempts.h) while the sheet is shown.
    qx::host::OperationStatus* attempts = nullptr;
};

// Sets the current machine up as the request says, shows the sheet (the UI
// script or the test's session answers it), stores printing preferences on
// OK and answers the report:
//   {"kind", "result", "devmode": hex of the 508-byte output,
//    "printerData": {NAME: {"type", "hex"}}, "calls": {"htui", "devlib", "barlib", "shell"}}.
// Throws SetupError.
nlohmann::json RunUi(const UiRequest& request);

// The setup's members checked, and its printer and job read as qxprint
// reads them. Throws SetupError.
qxprint::Job ReadSetup(const nlohmann::json& setup);

// Why the setup may not make a machine at `root`, which holds no machine
// (`holds`): the line of qxprint::NoMachineRefusal, or the setup's fault;
// empty when its printer says "add": true.
std::string NewMachineRefusal(const nlohmann::json& setup, const std::filesystem::path& root,
                              qx::host::RootHolds holds);

// The driver user interface next to the running program.
std::filesystem::path DefaultUiDriverFile();

}  // namespace qxui
