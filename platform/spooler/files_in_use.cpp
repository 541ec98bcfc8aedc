#include "platform/spooler/files_in_use.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/paths.h"
#include "platform/sim/registry.h"
#include "platform/spooler/spooler_state.h"

namespace qx::spooler {

namespace {

using namespace stored;
using sim::SavedKey;

// Where the spooler's records place the files they name.
struct Folders {
    std::u16string drivers;  // a driver's files named bare: the driver directory's "3" folder
    std::u16string system;   // a monitor's DLL
};

// A file a record names, placed in `folder` when it is named bare, in the
// form the file is compared in.
std::u16string Place(const std::u16string& folder, const std::u16string& file) {
    const sim::SimSystem& sys = *sim::SimSystem::Current();
    return FoldName(sim::FullWindowsPath(sys, file.find(u'\\') != std::u16string::npos ? file : folder + u"\\" + file));
}

// Whether an installed driver or monitor, as saved, names the file `folded`.
bool Named(const SavedKey& machine, const std::u16string& driversKey, const Folders& folders,
           const std::u16string& folded) {
    for (const SavedKey& driver : machine.Open(driversKey).SubKeys()) {
        std::vector<std::u16string> files = driver.Strings(kDependent);
        for (const char16_t* value : {kDriverPath, kConfigFile, kDataFile, kHelpFile})
            files.push_back(driver.String(value));
        if (std::any_of(files.begin(), files.end(), [&](const std::u16string& f) {
                return !f.empty() && Place(folders.drivers, f) == folded;
            }))
            return true;
    }
    for (const SavedKey& monitor : machine.Open(kMonitorsKey).SubKeys()) {
        const std::u16string dll = monitor.String(kMonitorDriver);
        if (!dll.empty() && Place(folders.system, dll) == folded) return true;
    }
    return false;
}

}  // namespace

BOOL UnlessInstalledNames(std::u16string_view path, const std::function<BOOL()>& step) {
    const sim::SimSystem* sys = sim::SimSystem::Current();
    if (!sys) return step();
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const Folders folders{DriverDirectory() + u"\\3", system};
    const std::u16string driversKey = DriversKey();
    const std::u16string folded = FoldName(sim::FullWindowsPath(*sys, path));
    BOOL answer = FALSE;
    DWORD error = ERROR_SUCCESS;
    const LSTATUS rc = sim::WhileSaved([&](const SavedKey& machine) -> LSTATUS {
        if (Named(machine, driversKey, folders, folded)) return ERROR_ACCESS_DENIED;
        answer = step();
        error = GetLastError();
        return ERROR_SUCCESS;
    });
    SetLastError(rc != ERROR_SUCCESS ? static_cast<DWORD>(rc) : error);
    return rc == ERROR_SUCCESS && answer;
}

}  // namespace qx::spooler
