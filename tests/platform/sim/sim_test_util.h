// Helpers shared by the simulated-machine tests: raw host files of a machine.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/sim/simsystem.h"

namespace qx::sim::testing {

inline void WriteHostFile(SimSystem& sys, std::u16string_view winPath, const std::string& bytes) {
    std::filesystem::path host = sys.HostPath(winPath);
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
}

inline std::string ReadHostFile(SimSystem& sys, std::u16string_view winPath) {
    std::ifstream in(sys.HostPath(winPath), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace qx::sim::testing
