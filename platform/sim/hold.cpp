/*
 * Reads QX_HOLD_CREATION as WHAT:FOLDER and, at the first matching point in the process, creates
 * FOLDER/held and then polls for FOLDER/go.
 */
#include "platform/sim/hold.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qx::sim {

void HoldBeforeStore(std::string_view what) {
    static std::atomic<bool> held{false};
    const char* setting = std::getenv("QX_HOLD_CREATION");
    if (!setting) return;
    const std::string_view text(setting);
    const size_t colon = text.find(':');
    // The exchange is tested last, so only a matching point uses up the process's single hold.
    if (colon == std::string_view::npos || text.substr(0, colon) != what || held.exchange(true)) return;
    const std::filesystem::path folder(text.substr(colon + 1));
    std::ofstream(folder / "held").close();
    constexpr auto kStep = std::chrono::milliseconds(10);
    constexpr auto kLongest = std::chrono::minutes(2);
    std::error_code ec;
    // An error while checking for go counts as absent; the check repeats every 10 ms.
    for (auto waited = kStep * 0; waited < kLongest && !std::filesystem::exists(folder / "go", ec); waited += kStep)
        std::this_thread::sleep_for(kStep);
}

}  // namespace qx::sim
