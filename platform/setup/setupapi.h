// Device installation: the OEM INF copies of the INF folder.
#pragma once

#include "platform/core/wintypes.h"

inline constexpr DWORD SUOI_FORCEDELETE = 0x00000001;

// Removes the INF copy named by its file name (without folder, as
// "oem12.inf") from the Windows INF folder, with its PNF. A name with a
// folder, or one that is no OEM copy, fails with ERROR_INVALID_PARAMETER;
// a missing one with ERROR_FILE_NOT_FOUND.
BOOL SetupUninstallOEMInfA(LPCSTR InfFileName, DWORD Flags, PVOID Reserved);

namespace qx::setup {
// Whether a file name is an OEM INF copy's ("oem" and 1-4 digits, ".inf",
// in any case).
bool IsOemInfName(const char* name);
}  // namespace qx::setup
