// What a --root folder holds, and the note about a new machine made in a
// folder that did not exist or that holds other files.
#include "platform/host/newmachine.h"

#include "platform/sim/simsystem.h"

namespace qx::host {

RootHolds LookAtRoot(const std::filesystem::path& root) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(root, ec);
    if (status.type() == std::filesystem::file_type::not_found) return RootHolds::NoFolder;
    if (!std::filesystem::is_directory(status)) return RootHolds::NotAFolder;
    // Every program's first run makes the standard folders of drive C:, and
    // the registry and machine records live beside them.
    if (qx::sim::HoldsMachine(root) || std::filesystem::exists(root / "C" / "Windows", ec)) return RootHolds::Machine;
    // The machine's lock, taken as a program opens the folder, and a
    // temporary machine's mark are no files of anyone's: a folder holding
    // only them is as good as empty.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (!qx::sim::MachineKeepingFile(entry.path().filename())) return RootHolds::OtherFiles;
    return RootHolds::Empty;
}

std::string NewMachineNote(const std::filesystem::path& root, RootHolds holds) {
    if (holds == RootHolds::NoFolder)
        return "note: " + ShownFolder(root) + " does not exist; a new machine is made there";
    if (holds == RootHolds::OtherFiles)
        return "note: " + ShownFolder(root) + " holds files but no machine yet; a new machine is made there";
    return {};
}

std::string NewMachineNote(const std::filesystem::path& root) { return NewMachineNote(root, LookAtRoot(root)); }

std::string ShownFolder(const std::filesystem::path& root) {
    std::error_code ec;
    std::filesystem::path shown = std::filesystem::absolute(root, ec);
    if (ec) shown = root;
    shown = shown.lexically_normal();
    if (!shown.has_filename()) shown = shown.parent_path();
    return shown.string();
}

}  // namespace qx::host
