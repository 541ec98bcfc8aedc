// A job's devmode given whole, as the hex bytes qxui reports a devmode in:
// its bytes checked, and the fields it holds at another value than the
// devmode it starts from named as a job file names them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/common/devmode.h"
#include "tools/qxprint/job/job_error.h"

namespace qxprint {

// The devmode `text` (member `path`) gives: pairs of hexadecimal digits,
// no separators, holding at least its head up to dmDriverExtra and its own
// dmSize + dmDriverExtra bytes; the bytes past those are dropped. Throws
// JobError naming `path` otherwise.
std::vector<BYTE> ReadDevmodeHex(std::string_view text, const std::string& path);

// The fields of the devmode `bytes` (as ReadDevmodeHex gives it) that lie
// within it and hold another value than `base` has, as the members of a job
// file's devmode object: numbers, texts up to their terminator, a record's
// fields in an object of its own. Throws JobError for a text that is no
// UTF-16.
nlohmann::json FieldsChangedFrom(const std::vector<BYTE>& bytes, const DEVMODEIMAGE& base, const std::string& path);

}  // namespace qxprint
