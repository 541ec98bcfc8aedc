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

#include <nlohmann/json.hpp>

#include "driver/common/devmode.h"
#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/print/settings_check.h"

namespace qxprint {

struct JudgedDevmode {
    // The fields the job's devmode names: its members, or those a devmode
    // given whole holds at another value than the devmode it starts from.
    nlohmann::json named;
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

// Judges the job devmode of `job` (none: the print is the printer's
// settings) on the printer `handle`, whose driver's interface module is
// `configFile`, after the job's printer members are stored. Answers why no
// base could be had (an interface that gives no devmode), as one line;
// empty when it was judged. Throws JobError for a field at fault. What
// prints is then held to the table by CheckPrinted.
std::string JudgeJobDevmode(const Job& job, HANDLE handle, const std::u16string& configFile, JudgedDevmode* out);

}  // namespace qxprint
