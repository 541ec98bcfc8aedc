// Services of the simulated machine. A service is its key
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name> with the value
// ImagePath; deleting the service removes the key. Nothing ever runs.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/spooler/winspool.h"  // RPC_S_SERVER_UNAVAILABLE

using SC_HANDLE = HANDLE;

inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr DWORD ERROR_SERVICE_MARKED_FOR_DELETE = 1072;
inline constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;

// The local machine's service manager (a null or empty machine name); a
// remote machine fails with RPC_S_SERVER_UNAVAILABLE.
SC_HANDLE OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess);
// A service by name (any case); an unknown or empty name fails with
// ERROR_SERVICE_DOES_NOT_EXIST or ERROR_INVALID_NAME.
SC_HANDLE OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess);
// Removes the service's key; a second deletion through any handle fails
// with ERROR_SERVICE_MARKED_FOR_DELETE.
BOOL DeleteService(SC_HANDLE hService);
BOOL CloseServiceHandle(SC_HANDLE hSCObject);

#include <string>
#include <utility>
#include <vector>

namespace qx::setup {
// Adds a service (for machine set-up); false when its key cannot be written.
bool AddService(const char* name, const char* imagePath);
// The services with their image paths (code page 932), in key order.
std::vector<std::pair<std::string, std::string>> ListServices();
}  // namespace qx::setup
