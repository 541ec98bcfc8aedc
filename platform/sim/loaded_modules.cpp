/*
 * Keeps a process-wide list of checks; IsLoadedModule answers true once any check claims the path.
 */
#include "platform/sim/loaded_modules.h"

#include <mutex>
#include <vector>

namespace qx::sim {

namespace {

struct Checks {
    std::mutex mutex;
    std::vector<LoadedModuleCheck> list;
};

Checks& All() {
    static Checks* checks = new Checks;
    return *checks;
}

}  // namespace

void AddLoadedModuleCheck(LoadedModuleCheck check) {
    std::lock_guard<std::mutex> lock(All().mutex);
    All().list.push_back(std::move(check));
}

bool IsLoadedModule(std::u16string_view fullWindowsPath) {
    std::vector<LoadedModuleCheck> list;
    {
        std::lock_guard<std::mutex> lock(All().mutex);
        // The checks run on a copy outside the lock, so a check that adds another check cannot
        // deadlock.
        list = All().list;
    }
    for (const auto& check : list)
        if (check(fullWindowsPath)) return true;
    return false;
}

}  // namespace qx::sim
