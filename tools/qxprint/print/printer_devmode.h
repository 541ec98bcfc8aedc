// The store of a job's printer.devmode: the public fields it names merged
// into the printer's settings as the driver merges a job's, and each field
// stored otherwise than named reported as one note line.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "driver/common/devmode.h"

namespace qxprint {

// What storing the printer's default devmode made of the fields it names.
struct StoredPublicFields {
    // The paper the printer does not offer, as one line; empty: none.
    std::string refusal;
    // One line for each other field stored otherwise than named
    // ("note: printer.devmode.F: V is not taken; W is stored (why)").
    std::vector<std::string> notes;
};

// Merges the public fields `fields` names (the members of printer.devmode at
// `path`) into `image`, which holds every field they set with its public part
// refilled from them: as the driver merges a job's devmode, each by its
// dmFields bit (cleared where `fields` names dmFields without it), then the
// public part refilled again. So a public field wins over the private field
// it sets, as in a job, CompulsorySet drops none of them, and the public and
// private parts agree. A field the merge does not take is stored as merged;
// the signature is the driver's own whatever `fields` names, so the driver
// goes on recognising the stored devmode; a dmCopies below 1 is stored as
// the one copy the driver takes it for. Each with a note.
StoredPublicFields MergeNamedPublicFields(const nlohmann::json& fields, DEVMODEIMAGE* image, const std::string& path,
                                          HANDLE printer, const std::u16string& name);

}  // namespace qxprint
