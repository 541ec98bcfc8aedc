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
    // The machine's lock, taken as a program opens the folder, is no file of
    // anyone's: a folder holding only it is as good as empty.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.path().filename() != "machine.lock")
            return "note: " + ShownFolder(root) + " holds files but no machine yet; a new machine is made there";
    return {};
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
