#include "platform/sim/json_file.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/core/jsonparse.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

nlohmann::json ReadJsonRecord(const std::filesystem::path& file) {
    // Most records are absent on most machines: no file yet is an empty
    // record, found without the cost of an exception.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) return nlohmann::json::object();
    try {
        nlohmann::json j = core::ReadJsonFile(file, {core::kDefaultInputBytes, kMaxRecordDepth, true});
        if (!j.is_object()) throw core::InputError(file.string(), "not a record (the file holds no JSON object)");
        return j;
    } catch (const core::InputError& e) {
        // No file yet, or a link in its place (never followed; the next save
        // replaces it): an empty record.
        if (e.Error() == ENOENT || e.Error() == ELOOP) return nlohmann::json::object();
        // Anything else would be lost by the next save: the run ends here.
        std::fprintf(stderr, "machine: %s; the file is left as it is\n", e.what());
        std::fflush(stderr);
        ExitNow(1);
    }
}

int WriteJsonRecord(const std::filesystem::path& file, const nlohmann::json& record, bool durable) {
    return ReplaceFile(file, record.dump(1) + "\n", ReplaceOptions{durable, std::nullopt});
}

}  // namespace qx::sim
