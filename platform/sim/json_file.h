// Whole-file JSON records of a simulated machine (machine.json, setup.json):
// read whole without following a link, replaced whole (rootfiles.h), so
// another run never sees half a file and a failed write keeps the old one.
#pragma once

#include <filesystem>

#include <nlohmann/json_fwd.hpp>

namespace qx::sim {

// The file's object; an empty object when it is missing or damaged.
nlohmann::json ReadJsonRecord(const std::filesystem::path& file);
// 0, or the errno of the failure (the old file is kept); `durable` flushes
// it to the disk.
int WriteJsonRecord(const std::filesystem::path& file, const nlohmann::json& record, bool durable);

}  // namespace qx::sim
