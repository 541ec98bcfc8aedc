// A barcode parameter record as a job file gives it: by field name, in a
// barcode operation's "param" and a barcode create font's "BARCODEPARAM".
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/wintypes.h"

namespace qxprint {

// The record from its fields by name (the kind's own fields only), zero
// filled; text fields in code page 932. Throws JobError.
std::vector<BYTE> ParseBarcodeParam(const nlohmann::json& v, const std::string& path);

}  // namespace qxprint
