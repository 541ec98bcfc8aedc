// The printer a job file (or qxui's setup) names on a simulated machine:
// found as the machine has it, or made with the built driver modules; and
// the file's printer members stored on it, changing only what they name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/spooler/spooler.h"
#include "tools/qxprint/job/jobfile.h"

namespace qxprint {

// The printer of that name on the machine (names match without regard to
// case), as the spooler keeps it.
std::optional<qx::spooler::PrinterSetup> FindPrinter(const std::u16string& name);

// A printer's name in double quotes, as one line can show it whatever it
// holds (quotes, control characters escaped).
std::string QuotedPrinterName(const std::u16string& name);

// Why the job's printer may not be used on the current machine, one line
// naming the printer, the printers the machine has and the one within two
// edits of the name (case folded) as the likely meant; empty when it may:
// the machine has it, the job adds it ("add": true), or the machine is made
// for this run (a temporary one, or a folder that held none before).
std::string PrinterRefusal(const Job& job);

// Makes the printer `name` with the first model's driver: the rendering
// module `driverFile` and, when it is there, the interface module
// `configFile` are copied into the machine's driver folder. Answers why it
// could not, empty when done.
std::string MakePrinter(const std::u16string& name, const std::filesystem::path& driverFile,
                        const std::filesystem::path& configFile);

// The job's printer members on the printer it names, opened with all access
// as `handle`: a printer just made (`made`) stores the driver's defaults with
// the `devmode` fields as its default devmode and "Private DevMode"; an
// installed one changes them only when `devmode` names fields, over its own
// stored settings; a setting the driver does not offer is refused. Then each
// `data` value. Answers why it could not, empty when done; throws JobError
// for a field at fault.
std::string StorePrinterMembers(const Job& job, HANDLE handle, bool made);

// After StorePrinterMembers on a printer whose user has printing
// preferences: the fields `printer.devmode` names, and `job.devmode` does
// not, that the preferences set otherwise for the job, as one line; empty
// when there are none. The job prints the preferences, not the printer's
// default devmode.
std::string PreferencesSetInstead(const Job& job, HANDLE handle);

// Whether the user of this run keeps printing preferences for the printer:
// then they are the devmode the spooler gives, in place of its default
// devmode.
bool HasPrintingPreferences(HANDLE handle);

}  // namespace qxprint
