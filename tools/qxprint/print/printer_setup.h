// The printer a job file (or qxui's setup) names on a simulated machine:
// found as the machine has it, or made with the built driver modules where
// the job asks for it (or the machine is the run's own), decided at one look
// and made only by a store that refuses a name taken; and
// the file's printer members stored on it, changing only what they name.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/newmachine.h"
#include "platform/sim/registry.h"
#include "platform/spooler/spooler.h"
#include "tools/qxprint/job/jobfile.h"

namespace qxprint {

// The printer of that name on the machine (names match without regard to
// case), as the spooler keeps it.
std::optional<qx::spooler::PrinterSetup> FindPrinter(const std::u16string& name);

// A printer's name in double quotes, as one line can show it whatever it
// holds (quotes, control characters escaped).
std::string QuotedPrinterName(const std::u16string& name);

// Why the job may not make a machine at `root`, which holds what `holds`
// says (looked at before the machine is opened, qx::host::LookAtRoot): one
// line naming the folder, that it holds no machine, and the two mends
// ("add": true in printer, or qxmachine setup); empty when it may: the
// folder holds a machine (or cannot hold one, which opening it says), or the
// job adds its printer ("add": true).
std::string NoMachineRefusal(const Job& job, const std::filesystem::path& root, qx::host::RootHolds holds);

// How a run comes by the job's printer, decided at one look at the machine.
enum class PrinterPlan {
    Use,   // the machine has it: used as it stands
    Make,  // the machine lacks it and the job may make it
};

// Looks once for the job's printer on the current machine: one it has is
// used; one it lacks is made when the job adds it ("add": true) or the
// machine is this run's temporary one, and refused otherwise with the line
// of MissingPrinter. Answers the refusal, empty with `plan` set. The test
// hook QX_HOLD_CREATION=job-printer:FOLDER holds the run right after the
// look (HoldBeforeStore).
std::string PlanPrinter(const Job& job, PrinterPlan* plan);

// The line that refuses a job's printer the current machine lacks: it names
// the printer, the machine's printers and the one within two edits of the
// name (case folded) as the likely meant.
std::string MissingPrinter(const Job& job);

// Makes the printer `name` with the first model's driver: the rendering
// module `driverFile` and, when it is there, the interface module
// `configFile` are copied into the machine's driver folder, and the driver
// and the printer stored in one save through the spooler's store that
// refuses a name taken. A printer of the name that another program made
// since the look is then used as it stands (`made` false). Called outside
// any registry batch. Answers why it could not, empty when the printer is
// there.
std::string MakePrinter(const std::u16string& name, const std::filesystem::path& driverFile,
                        const std::filesystem::path& configFile, bool* made);

// Opens the job's printer with `access`: one gone since the look (another
// program deleted it) is refused with the line of MissingPrinter. Answers
// why it could not, empty when `handle` is open.
std::string OpenJobPrinter(const Job& job, ACCESS_MASK access, HANDLE* handle);

// Runs `steps`, whose registry changes are kept only together: saved with
// `batch` when they answer no refusal, dropped whole when they refuse or
// throw. Answers the refusal, or the line of a save that failed; empty when
// saved.
std::string SaveTogether(qx::sim::RegistryBatch& batch, const std::function<std::string()>& steps);

// The job's printer members on the printer it names, opened with all access
// as `handle`: a printer just made (`made`) stores the driver's defaults with
// the `devmode` fields as its default devmode and "Private DevMode"; an
// installed one changes them only when `devmode` names fields, over its own
// stored settings. Its public fields are stored as the driver merges them
// (BuildImage), each one stored otherwise with a line in `notes` (may be
// null); a paper or setting the driver does not offer is refused. Then each
// `data` value. Answers why it could not, empty when done; throws JobError
// for a field at fault.
std::string StorePrinterMembers(const Job& job, HANDLE handle, bool made, std::vector<std::string>* notes = nullptr);

// After StorePrinterMembers on a printer whose user has printing
// preferences: the fields `printer.devmode` names, and the job's devmode
// (`jobNamed`, JudgedDevmode::named) does not, that the preferences set
// otherwise for the job, as one line; empty when there are none. The job
// prints the preferences, not the printer's default devmode.
std::string PreferencesSetInstead(const Job& job, HANDLE handle, const nlohmann::json& jobNamed);

// Whether the user of this run keeps printing preferences for the printer:
// then they are the devmode the spooler gives, in place of its default
// devmode.
bool HasPrintingPreferences(HANDLE handle);

}  // namespace qxprint
