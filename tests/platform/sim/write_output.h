// Tests' way of writing bytes as an output of their own: decided and written
// as every output of a run is (qx::sim::RunFiles, no inputs, no machine).
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/run_files.h"
#include "platform/ui/gdi.h"

namespace qxtest {

// 0 or errno (EINVAL for a refusal).
inline int WriteOutputTarget(const std::filesystem::path& target, std::string_view bytes) {
    qx::sim::RunFiles files;
    if (!files.Decide("the output", "", target, qx::sim::OutputWrite::kReplaced).empty()) return EINVAL;
    return files.Output("the output")->Write(bytes);
}

// A window's picture written to a host path; false when the window has none
// or it cannot be written.
inline bool SaveWindowPng(HWND window, const std::string& hostPath) {
    const std::vector<uint8_t> png = qx::ui::WindowPng(window);
    return !png.empty() && WriteOutputTarget(hostPath, std::string_view(reinterpret_cast<const char*>(png.data()),
                                                                        png.size())) == 0;
}

}  // namespace qxtest
