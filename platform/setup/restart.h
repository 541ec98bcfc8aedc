// Ending the Windows session. Nothing acts on the host: the call is logged
// on the machine (the "calls" of setup.json) when the process holds the
// shutdown privilege.
#pragma once

#include "platform/core/wintypes.h"

inline constexpr UINT EWX_LOGOFF = 0x0;
inline constexpr UINT EWX_SHUTDOWN = 0x1;
inline constexpr UINT EWX_REBOOT = 0x2;
inline constexpr UINT EWX_FORCE = 0x4;
inline constexpr UINT EWX_POWEROFF = 0x8;
inline constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;

// Logs {"call":"ExitWindowsEx","flags","reason"}; without the enabled
// SeShutdownPrivilege it fails with ERROR_PRIVILEGE_NOT_HELD.
BOOL ExitWindowsEx(UINT uFlags, DWORD dwReason);
