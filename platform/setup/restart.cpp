/*
 * Handles ExitWindowsEx without acting on anything: when SeShutdownPrivilege is enabled, the
 * call's flags and reason are appended to the "calls" array of the machine's setup record.
 */
#include "platform/setup/restart.h"

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/setup/device_store.h"
#include "platform/setup/security.h"

namespace {

void LogCall(const nlohmann::json& entry) {
    qx::setup::UpdateSetupRecord([&](nlohmann::json& record) {
        // A missing or non-array "calls" value is replaced by an empty array before appending.
        if (!record.contains("calls") || !record["calls"].is_array()) record["calls"] = nlohmann::json::array();
        record["calls"].push_back(entry);
    });
}

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD reason) {
    if (!qx::setup::PrivilegeEnabled("SeShutdownPrivilege")) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    LogCall({{"call", "ExitWindowsEx"}, {"flags", flags}, {"reason", reason}});
    SetLastError(NO_ERROR);
    return TRUE;
}
