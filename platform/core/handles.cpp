/*
 * Keeps one process-wide table from handle values to shared kernel objects, with every insertion,
 * lookup and removal serialized by g_mutex. AddHandle draws values from a counter that only grows,
 * and LookupHandle returns a shared_ptr that keeps the object alive after its handle is closed.
 */
#include "platform/core/handles.h"

#include <map>
#include <mutex>

#include "platform/core/error.h"

namespace qx::core {

namespace {
std::mutex g_mutex;
// A function-local static is built on first use, whatever the order of static initialization.
std::map<HANDLE, std::shared_ptr<KernelObject>>& Table() {
    static std::map<HANDLE, std::shared_ptr<KernelObject>> table;
    return table;
}
// The counter is raised before use, so the first handle is 0x1004.
uintptr_t g_next = 0x1000;
}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Handles are multiples of 4, as Windows' are.
    g_next += 4;
    HANDLE h = reinterpret_cast<HANDLE>(g_next);
    Table()[h] = std::move(object);
    return h;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(handle);
    return it == Table().end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> gone;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Table().find(handle);
    if (it == Table().end()) return false;
    gone = std::move(it->second);
    Table().erase(it);
    return true;
}

std::size_t OpenHandleCount() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return Table().size();
}

}  // namespace qx::core

BOOL CloseHandle(HANDLE hObject) {
    if (!qx::core::RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
