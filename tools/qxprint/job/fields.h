// The settings fields a job file may set, by the names the records use: the
// public DEVMODEW fields, the driver's private DRVEXTRA fields and the
// printer-wide PRINTEREXTRA fields, all located inside one DEVMODEIMAGE.
// Nested records (a paper, the colour adjustment, overlays, the halftone
// information) are tables of their own, so an assignment is a walk over
// data, with the range of each field's width checked.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "driver/common/devmode.h"
#include "driver/common/storedtext.h"
#include "tools/qxprint/job/job_error.h"

namespace qxprint {

enum class FieldKind : uint8_t {
    I16,     // signed 16-bit
    U16,     // unsigned 16-bit
    I32,     // signed 32-bit
    U32,     // unsigned 32-bit
    Text,    // UTF-16 characters, `count` of them, zero-filled after the text
    Record,  // a nested record: one (`count` 0) or an array of `count`
};

struct RecordDesc;

struct FieldDesc {
    std::string_view name;
    uint32_t offset;            // within the enclosing record
    FieldKind kind;
    uint32_t count = 0;         // Text: characters; Record: array length (0: one record)
    const RecordDesc* record = nullptr;
    // Text a dialog takes from a person, held to the rule of stored texts
    // so a settings file carries it as stored (null: a text no dialog takes).
    const STOREDTEXTRULE* rule = nullptr;
};

struct RecordDesc {
    std::string_view name;
    uint32_t size;
    std::span<const FieldDesc> fields;
};

// The whole DEVMODEIMAGE (7176 bytes): offsets below 508 lie in the devmode
// that travels with a job, the others in the printer-wide block.
const RecordDesc& ImageRecord();

// Which top-level fields an assignment takes.
enum class FieldScope {
    Image,       // every field of the image
    Devmode,     // only fields of the job's devmode; others are an error
    PublicOnly,  // every field is checked, only the public DEVMODEW fields are written
};

// Assigns the members of a JSON object to the fields of the image; `path`
// names the object in error messages ("printer.devmode"). Throws JobError
// for a value that is not an object, an unknown field, a wrong type, a value
// outside the field's width, a text too long, or (Devmode scope) a
// printer-wide field.
void ApplyFields(const nlohmann::json& object, DEVMODEIMAGE* image, FieldScope scope, const std::string& path);

// The fields of the devmode (offsets below 508) that `object` names at its
// top, as ApplyFields takes it, whose bytes differ between `a` and `b`; in
// the object's order, unknown names left out.
std::vector<std::string> DevmodeFieldsThatDiffer(const nlohmann::json& object, const DEVMODEIMAGE& a,
                                                 const DEVMODEIMAGE& b);

// A field of the devmode that an object names, down to the fields of its
// nested records: "LineByCommand", "FreePaper.PaperKind".
struct NamedField {
    std::string name;
    uint32_t offset = 0;  // within DEVMODEIMAGE
    FieldKind kind = FieldKind::I16;
    uint32_t count = 0;   // Text: characters
};

// The fields of the devmode (offsets below 508) that `object` names, as
// ApplyFields takes it, in the object's order; unknown names left out.
std::vector<NamedField> NamedDevmodeFields(const nlohmann::json& object);

// The field's value in `image` as a job file writes it: a number, or a text
// (up to its terminator) in double quotes.
std::string FieldValueText(const NamedField& field, const DEVMODEIMAGE& image);

}  // namespace qxprint
