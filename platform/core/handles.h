// Kernel handles: files, mutexes, threads, events and the like share one
// handle table, so CloseHandle works on any of them.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/core/wintypes.h"

namespace qx::core {

struct KernelObject {
    virtual ~KernelObject() = default;
};

// Registers an object and answers its new handle (never null nor
// INVALID_HANDLE_VALUE).
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null when the handle is not open.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}
// Removes a handle; false when it was not open.
bool RemoveHandle(HANDLE handle);
// How many handles are open (tests check that they balance).
std::size_t OpenHandleCount();

}  // namespace qx::core

// Closes any kernel handle; FALSE with ERROR_INVALID_HANDLE for one not open.
BOOL CloseHandle(HANDLE hObject);
