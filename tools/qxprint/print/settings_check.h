// The settings a job prints with, held to what the driver itself offers (the
// driver's table of settings, driver/common/setting_check.h), and each
// refusal named by where its value came from: a member of the job file, or
// the printer's stored settings, with how to mend it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "driver/common/devmode.h"
#include "tools/qxprint/job/fields.h"

namespace qxprint {

// The first setting of `image` the driver does not offer, as one line that
// names its member below `path` ("printer.devmode.PrintSpeed"), its value
// and what is valid; empty when there is none. The Image scope checks every
// registered paper, the Devmode scope the one PaperID chooses. With `named`
// (the job file's members that made the image) only the settings they name
// are checked: the rest came from elsewhere.
std::string CheckSettings(const DEVMODEIMAGE& image, FieldScope scope, const std::string& path,
                          const nlohmann::json* named = nullptr);

// Where the settings a job prints with come from.
struct PrintedSources {
    std::string printer;  // the printer's name, quoted (QuotedPrinterName)
    // The printer's devmode is the user's printing preferences, not its
    // default devmode.
    bool preferences = false;
    // The devmode the job hands the driver (null without one), and the
    // fields of it the job changes from the devmode the driver hands an
    // application for the printer: the job's own asks. A field it restates
    // is the printer's.
    const DEVMODEIMAGE* jobDevmode = nullptr;
    std::vector<NamedField> changed;
};

// Whether `printed` holds the job devmode's value of the changed field.
bool TakenFromJob(const NamedField& field, const DEVMODEIMAGE& printed, const PrintedSources& sources);

// The first setting the job devmode changes that the driver does not offer,
// judged in `job` (the devmode the job hands the driver): its paper number
// as asked (named by dmPaperSize when the job changes it, else by PaperID),
// also one the driver would drop; then a fault of the table that a changed
// field makes, named by that field. One line; empty when there is none.
std::string CheckJobChanges(const DEVMODEIMAGE& job, const PrintedSources& sources);

// The first setting of `printed` (the image the driver prints with) the
// driver does not offer, as one line naming where it came from (a field the
// job devmode changes and the print takes, else the printer's stored
// settings) and how to mend it; empty when there is none. A stored MoveMode
// its mechanism's table lacks prints as the driver takes it and is not
// refused.
std::string CheckPrinted(const DEVMODEIMAGE& printed, const PrintedSources& sources);

}  // namespace qxprint
