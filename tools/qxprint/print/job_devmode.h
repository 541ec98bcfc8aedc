// A job's devmode judged by what it asks for. Its base is the devmode the
// printer's driver hands an application (the user's printing preferences,
// else the printer's default devmode, merged by the driver's interface where
// the driver reads it as the printer's settings); the job's fields go over
// it, and the print is the printer's settings with that devmode merged, as
// the driver merges it. A field the job restates as the base holds it is
// the printer's, never the job's. What prints is checked as stored settings
// are (CheckPrinted); a field asked for that does not print as asked gets a
// note with the reason the driver's merge gives. qxprint and qxui's setup
// both judge a job's devmode here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/common/devmode.h"
#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/print/settings_check.h"

namespace qxprint {

struct JudgedDevmode {
    // The job's devmode as the job hands it to the driver, in a buffer as
    // long as its sizes say; empty without one.
    std::vector<BYTE> devmode;
    // The devmode made of the job's fields on the base (null without one).
    std::unique_ptr<DEVMODEIMAGE> job;
    // What the driver prints with: the printer's settings with the job's
    // devmode merged in.
    std::unique_ptr<DEVMODEIMAGE> printed;
    // Where the printed settings come from, with what the job asks for.
    PrintedSources sources;
    // One line for each field the job asks for that prints otherwise
    // ("note: job.devmode.F: V is not taken; W prints (why)"), said once the
    // job's printer members are saved.
    std::vector<std::string> notes;
};

// What storing the printer's default devmode made of the public fields it
// names.
struct StoredPublicFields {
    // The paper the printer does not offer, as one line; empty: none.
    std::string refusal;
    // One line for each other public field stored otherwise than named
    // ("note: printer.devmode.F: V is not taken; W is stored (why)").
    std::vector<std::string> notes;
};

// Merges the public fields `fields` names (the members of printer.devmode at
// `path`) into `image`, which holds every field they set with its public part
// refilled from them: as the driver merges a job's devmode, each by its
// dmFields bit (cleared where `fields` names dmFields without it), then the
// public part refilled again. So a public field wins over the private field
// it sets, as in a job, CompulsorySet drops none of them, and the public and
// private parts agree. A field the merge does not take is stored as merged.
StoredPublicFields MergeNamedPublicFields(const nlohmann::json& fields, DEVMODEIMAGE* image, const std::string& path,
                                          HANDLE printer, const std::u16string& name);

// Judges the job devmode of `job` (none: the print is the printer's
// settings) on the printer `handle`, whose driver's interface module is
// `configFile`, after the job's printer members are stored. Answers why no
// base could be had (an interface that gives no devmode), as one line;
// empty when it was judged. Throws JobError for a field at fault. What
// prints is then held to the table by CheckPrinted.
std::string JudgeJobDevmode(const Job& job, HANDLE handle, const std::u16string& configFile, JudgedDevmode* out);

}  // namespace qxprint
