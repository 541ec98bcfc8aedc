/*
 * Keeps the enabled privileges as one mutex-guarded set of LUID low parts shared by every token
 * handle. OpenProcessToken hands out a new token object only for the current-process
 * pseudo-handle, LookupPrivilegeValueA maps each known name to a LUID by its position in
 * kPrivileges, AdjustTokenPrivileges changes the set, and PrivilegeEnabled reads it.
 */
#include "platform/setup/security.h"

#include <cstring>
#include <mutex>
#include <set>

#include "platform/core/error.h"
#include "platform/core/handles.h"

namespace {

constexpr const char* kPrivileges[] = {"SeShutdownPrivilege", "SeDebugPrivilege", "SeBackupPrivilege",
                                       "SeRestorePrivilege"};
// LUIDs count up from here in list order, e.g. SeDebugPrivilege at index 1 is LowPart 20.
constexpr DWORD kFirstLuid = 19;

struct Token : qx::core::KernelObject {};

std::mutex g_mutex;
std::set<DWORD>& Enabled() {
    static std::set<DWORD> enabled;
    return enabled;
}

}  // namespace

// The -1 pseudo-handle is the only process OpenProcessToken accepts.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) {
    if (!token || process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *token = qx::core::AddHandle(std::make_shared<Token>());
    return TRUE;
}

BOOL LookupPrivilegeValueA(LPCSTR, LPCSTR name, PLUID luid) {
    // A null name or LUID pointer falls through to ERROR_NO_SUCH_PRIVILEGE.
    for (DWORD i = 0; i < std::size(kPrivileges); ++i)
        if (name && luid && std::strcmp(name, kPrivileges[i]) == 0) {
            *luid = LUID{kFirstLuid + i, 0};
            return TRUE;
        }
    SetLastError(ERROR_NO_SUCH_PRIVILEGE);
    return FALSE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD, PTOKEN_PRIVILEGES, LPDWORD) {
    if (!qx::core::LookupHandleAs<Token>(token)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // The set is shared, so disabling all clears it for every token handle.
    if (disableAll) {
        Enabled().clear();
    } else if (state) {
        for (DWORD i = 0; i < state->PrivilegeCount && i < 1; ++i) {
            DWORD luid = state->Privileges[i].Luid.LowPart;
            if (state->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) Enabled().insert(luid);
            else Enabled().erase(luid);
        }
    }
    SetLastError(NO_ERROR);
    return TRUE;
}

bool qx::setup::PrivilegeEnabled(const char* name) {
    LUID luid{};
    if (!LookupPrivilegeValueA(nullptr, name, &luid)) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    return Enabled().count(luid.LowPart) != 0;
}
