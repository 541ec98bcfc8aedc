#include "platform/sim/json_file.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/sim/rootfiles.h"

namespace qx::sim {

nlohmann::json ReadJsonRecord(const std::filesystem::path& file) {
    std::string text;
    if (ReadRegularFile(file, text) != 0) return nlohmann::json::object();
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

int WriteJsonRecord(const std::filesystem::path& file, const nlohmann::json& record, bool durable) {
    return ReplaceFile(file, record.dump(1) + "\n", ReplaceOptions{durable, std::nullopt});
}

}  // namespace qx::sim
