// Every regular file under a folder with its bytes: what a run must leave
// byte for byte as it was (a machine after a refused output).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace qxtest {

inline std::map<std::filesystem::path, std::string> FilesOf(const std::filesystem::path& folder) {
    std::map<std::filesystem::path, std::string> files;
    for (const std::filesystem::directory_entry& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return files;
}

}  // namespace qxtest
