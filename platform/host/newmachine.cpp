// The note about a new machine made in a folder that holds other files.
#include "platform/host/newmachine.h"

namespace qx::host {

std::string NewMachineNote(const std::filesystem::path& root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) return {};
    // Every program's first run makes the standard folders of drive C:, and
    // the registry and machine records live beside them.
    for (const char* mark : {"C/Windows", "registry.json", "machine.json"})
        if (std::filesystem::exists(root / mark, ec)) return {};
    if (std::filesystem::directory_iterator(root, ec) == std::filesystem::directory_iterator()) return {};
    return "note: " + ShownFolder(root) + " holds files but no machine yet; a new machine is made there";
}

bool HoldsMachine(const std::filesystem::path& root) {
    std::error_code ec;
    for (const char* record : {"registry.json", "machine.json"})
        if (std::filesystem::exists(root / record, ec)) return true;
    return false;
}

std::string ShownFolder(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::path shown = std::filesystem::absolute(root, ec);
    if (ec) shown = root;
    shown = shown.lexically_normal();
    if (!shown.has_filename()) shown = shown.parent_path();
    return shown.string();
}

}  // namespace qx::host
