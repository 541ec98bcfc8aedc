// The settings a job prints with, held to what the driver itself offers: the
// copy count it announces, the papers, the rows of its option tables and the
// ranges of the edits of its pages. A value outside them would print some
// other label than the one asked for (the driver takes a row it does not
// know as the table's first, a count as its 16 bits), so it is refused.
#pragma once

#include <string>

#include "driver/common/devmode.h"
#include "tools/qxprint/job/fields.h"

namespace qxprint {

// The first setting of `image` the driver does not offer, as one line that
// names its member below `path` ("printer.devmode.PrintSpeed"), its value
// and what is valid; empty when there is none. The Image scope checks the
// printer's settings, registered papers included; the Devmode scope a job's
// devmode, whose papers are the printer's.
std::string CheckSettings(const DEVMODEIMAGE& image, FieldScope scope, const std::string& path);

}  // namespace qxprint
