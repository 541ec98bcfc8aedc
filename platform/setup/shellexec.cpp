/*
 * Records every ShellExecuteW call in a process-wide log guarded by one mutex and starts nothing;
 * ShellExecuteLog answers a copy taken under the lock, and ClearShellExecuteLog empties it.
 */
#include "platform/setup/shellexec.h"

#include <mutex>

namespace qx::setup {

namespace {

std::mutex g_mutex;
std::vector<ShellExecuteRecord>& Log() {
    // Allocated once and never deleted, so the log stays usable during static destruction.
    static auto* log = new std::vector<ShellExecuteRecord>();
    return *log;
}

std::u16string Text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

std::vector<ShellExecuteRecord> ShellExecuteLog() {
    std::lock_guard lock(g_mutex);
    return Log();
}

void ClearShellExecuteLog() {
    std::lock_guard lock(g_mutex);
    Log().clear();
}

}  // namespace qx::setup

HINSTANCE ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd) {
    using namespace qx::setup;
    std::lock_guard lock(g_mutex);
    Log().push_back({Text(lpOperation), Text(lpFile), Text(lpParameters), Text(lpDirectory), nShowCmd});
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}
