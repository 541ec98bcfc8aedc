// Ending the Windows session and the shell's change notifications. Neither
// acts on the host: each call is logged on the machine (the "calls" of
// setup.json), a shutdown only when the process holds the shutdown
// privilege.
#pragma once

#include "platform/core/wintypes.h"

inline constexpr UINT EWX_LOGOFF = 0x0;
inline constexpr UINT EWX_SHUTDOWN = 0x1;
inline constexpr UINT EWX_REBOOT = 0x2;
inline constexpr UINT EWX_FORCE = 0x4;
inline constexpr UINT EWX_POWEROFF = 0x8;
inline constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;

inline constexpr LONG SHCNE_ASSOCCHANGED = 0x08000000;
inline constexpr UINT SHCNF_IDLIST = 0x0000;
inline constexpr UINT SHCNF_PATHA = 0x0001;
inline constexpr UINT SHCNF_FLUSH = 0x1000;

// Logs {"call":"ExitWindowsEx","flags","reason"}; without the enabled
// SeShutdownPrivilege it fails with ERROR_PRIVILEGE_NOT_HELD.
BOOL ExitWindowsEx(UINT uFlags, DWORD dwReason);
// Logs {"call":"SHChangeNotify","event","flags"}.
void SHChangeNotify(LONG wEventId, UINT uFlags, LPCVOID dwItem1, LPCVOID dwItem2);
