// A scripted stand-in for the halftone library htui.dll: its device halftone
// dialog and its colour-adjustment dialog log their arguments as JSON objects
// (pointers as "set" or null, records as their fields) and answer from a
// script.
//
// Script: {"device": [{"answer": 1, "set": {"HTPatternSize": 5}}, ...],
//          "color": [{"answer": 1, "set": {"caContrast": -20}}, ...]}
// Each list is a queue, one entry per call; with none left a call answers 0
// and sets nothing. "set" writes fields of the record the dialog may adjust
// (the adjustable DEVHTINFO, the COLORADJUSTMENT) when the caller gave one.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qx::fakes::htui {

// Registers the library by its name "htui.dll" (replacing an earlier
// installation); calls are logged in memory and, when `logPath` is given,
// appended to that host file as JSON lines. Throws std::invalid_argument for
// a malformed script.
void Install(const nlohmann::json& script, const std::string& logPath = {});
void Uninstall();
std::vector<nlohmann::json> Log();

}  // namespace qx::fakes::htui
