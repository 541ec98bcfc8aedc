// The settings a job prints with, held to what the driver itself offers (the
// driver's table of settings, driver/common/setting_check.h), and each
// refusal named by where its value came from: a member of the job file, or
// the printer's stored settings, with how to mend it.
#pragma once

#include <string>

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
    // The job devmode's members (null without one); the settings they name
    // were checked as the job file's.
    const nlohmann::json* job = nullptr;
    // The devmode made of them that the job hands the driver (null without
    // one).
    const DEVMODEIMAGE* jobDevmode = nullptr;
};

// The job's paper number when the driver does not offer it, judged as the
// job asks it and named by the field that sets it (dmPaperSize, else
// PaperID), also when the driver would drop it; else the first field the job
// devmode's members name whose value is not the one `printed` (the job
// devmode merged into the printer's settings, as the driver merges it)
// holds: a field the driver keeps from the printer, one it never reads, or a
// value it drops. One line naming the field, both values and where the field
// is set; empty when every named field prints as named. Copies below 1 print
// one copy and are not refused.
std::string CheckJobTaken(const DEVMODEIMAGE& printed, const PrintedSources& sources);

// The first setting of `printed` (the image the driver prints with) the
// driver does not offer, or that the job devmode names and the print would
// not take (CheckJobTaken), as one line naming where it came from and how to
// mend it; empty when there is none. A stored MoveMode its mechanism's table
// lacks prints as the driver takes it and is not refused.
std::string CheckPrinted(const DEVMODEIMAGE& printed, const PrintedSources& sources);

}  // namespace qxprint
