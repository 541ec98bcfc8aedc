// Whole-file JSON records of a simulated machine (machine.json, setup.json):
// read whole without following a link, replaced whole (rootfiles.h), so
// another run never sees half a file and a failed write keeps the old one.
#pragma once

#include <filesystem>

#include <nlohmann/json_fwd.hpp>

namespace qx::sim {

// Records nest at most this deep.
inline constexpr int kMaxRecordDepth = 64;

// The file's object; an empty object when it is missing or a link (which is
// not followed). A record that cannot be read (not a regular file, too
// large, not a JSON object) is never reset: one line on standard error and
// the program ends with status 1, the file left as it is.
nlohmann::json ReadJsonRecord(const std::filesystem::path& file);
// 0, or the errno of the failure (the old file is kept); `durable` flushes
// it to the disk.
int WriteJsonRecord(const std::filesystem::path& file, const nlohmann::json& record, bool durable);

}  // namespace qx::sim
