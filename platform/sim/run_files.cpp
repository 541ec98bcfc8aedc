#include "platform/sim/run_files.h"

namespace qx::sim {

namespace {

// `path` with every link of the part that exists followed, absolute.
std::filesystem::path Resolved(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) resolved = std::filesystem::absolute(path, ec).lexically_normal();
    if (!resolved.has_filename()) resolved = resolved.parent_path();  // "M/" is the folder M
    return resolved;
}

}  // namespace

std::string RunFiles::OutputRefusal(const std::string& output, const std::filesystem::path& path) const {
    for (const RunInput& input : inputs) {
        std::error_code ec;
        if (std::filesystem::equivalent(path, input.path, ec))
            return output + " names " + input.what + ", which would be overwritten";
    }
    if (machine) {
        const std::filesystem::path folder = Resolved(*machine);
        const std::filesystem::path relative = Resolved(path).lexically_relative(folder);
        if (!relative.empty() && *relative.begin() != "..")
            return output + " lies inside the machine folder " + folder.string() +
                   ", whose own files it could overwrite";
    }
    return {};
}

}  // namespace qx::sim
