// The driver's merge report read field by field, and the note line of a
// field asked for that is left otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/common/settings.h"

namespace qxprint {

// The part of the merge's report a field at `offset` lies in; null when it
// was taken.
const MergeSkipped* PartOf(const std::vector<MergeSkipped>& skipped, uint32_t offset);

// The note of a field asked for that the merge leaves otherwise: `outcome`
// says what becomes of it ("prints", "is stored").
std::string NotTakenNote(const std::string& field, const std::string& asked, const std::string& value,
                         const std::string& outcome, const std::string& why);

}  // namespace qxprint
