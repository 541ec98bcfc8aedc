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

}  // namespace qxprint
