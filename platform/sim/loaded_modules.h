// Files a service of the machine keeps loaded as modules (the spooler its
// monitors' DLLs). Windows refuses to delete a loaded module's file with
// access denied; the file functions ask here before they delete.
#pragma once

#include <functional>
#include <string_view>

namespace qx::sim {

// Answers whether the file at a full Windows path is loaded.
using LoadedModuleCheck = std::function<bool(std::u16string_view fullWindowsPath)>;

// Adds a service's check (the service registers it once, at start).
void AddLoadedModuleCheck(LoadedModuleCheck check);

// Whether any service holds the file loaded.
bool IsLoadedModule(std::u16string_view fullWindowsPath);

}  // namespace qx::sim
