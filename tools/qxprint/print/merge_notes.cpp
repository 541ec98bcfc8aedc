// The merge's report read for a field, and the note of a field not taken.
#include "tools/qxprint/print/merge_notes.h"

namespace qxprint {

const MergeSkipped* PartOf(const std::vector<MergeSkipped>& skipped, uint32_t offset) {
    for (const MergeSkipped& part : skipped)
        if (part.offset <= offset && offset < uint32_t(part.offset) + part.size) return &part;
    return nullptr;
}

std::string NotTakenNote(const std::string& field, const std::string& asked, const std::string& value,
                         const std::string& outcome, const std::string& why) {
    return "note: " + field + ": " + asked + " is not taken; " + value + " " + outcome + " (" + why + ")";
}

}  // namespace qxprint
