// Whole-file JSON records of a simulated machine (machine.json, setup.json):
// read whole, written whole through a temporary file, so another run never
// sees half a file.
#pragma once

#include <filesystem>

#include <nlohmann/json_fwd.hpp>

namespace qx::sim {

// The file's object; an empty object when it is missing or damaged.
nlohmann::json ReadJsonRecord(const std::filesystem::path& file);
void WriteJsonRecord(const std::filesystem::path& file, const nlohmann::json& record);

}  // namespace qx::sim
