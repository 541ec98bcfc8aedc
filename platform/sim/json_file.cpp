#include "platform/sim/json_file.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace qx::sim {

nlohmann::json ReadJsonRecord(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

void WriteJsonRecord(const std::filesystem::path& file, const nlohmann::json& record) {
    auto temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << record.dump(1) << "\n";
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
}

}  // namespace qx::sim
