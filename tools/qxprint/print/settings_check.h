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
    // The driver's defaults stand in for the printer's settings (the
    // driver does not recognise them).
    bool defaults = false;
    // The fields of the job's devmode it asks for (names at another value
    // than the devmode the driver hands an application, a public one marked
    // in dmFields) that the print holds as asked.
    std::vector<NamedField> taken;
    // The paper the job asks for and the field that asks (dmPaperSize, else
    // PaperID); an empty field: none.
    std::string paperField;
    SHORT paper = 0;
    // The refusal of a devmode made for a registered paper the printer no
    // longer has, whose number now names another; empty: none.
    std::string paperGone;
};

// The refusal of the paper `paper`, named `member`, when the printer whose
// settings are `image` does not offer it (a label of another size would
// print); empty when it does.
std::string PaperRefusal(const DEVMODEIMAGE& image, SHORT paper, const std::string& member);

// Which faults of a print refuse it.
enum class FaultsOf {
    JobAndPrinter,  // the job's, then those of the printer's stored settings
    Job,            // the job's alone
};

// The first fault of `printed` (the image the driver prints with) that
// refuses it, as one line, held to the driver's table as stored settings
// are; empty when there is none. The job's come first: a paper gone since
// its devmode was made (paperGone), the paper it asks for when the printer
// does not offer it (named by the field that asks),
// then a fault one of whose fields the job asks for and the print takes
// (`job.devmode.F: ...`, or `job.devmode.F: V makes G: ...` for a restated
// G the change makes one the driver does not offer). Then, with
// JobAndPrinter, one of the printer's stored settings, named by where it is
// stored and how to mend it: job.devmode is offered as a mend only for a
// field the driver's merge takes from a job (under CompulsorySet, the
// orientation, paper and copies alone). A MoveMode its mechanism's table lacks prints
// as the driver takes it and is not refused, stored or asked.
std::string CheckPrinted(const DEVMODEIMAGE& printed, const PrintedSources& sources,
                         FaultsOf faults = FaultsOf::JobAndPrinter);

}  // namespace qxprint
