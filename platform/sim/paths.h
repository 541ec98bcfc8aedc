// Windows paths on the simulated machine: their full form and the folders
// every machine has.
#pragma once

#include <string>
#include <string_view>

#include "platform/sim/simsystem.h"

namespace qx::sim {

// The full Windows form of a path ("c:/a/./B/../x" -> "C:\a\x"): drive
// letter in upper case, backslashes, "." and ".." resolved without climbing
// above the drive, relative paths taken against the current directory of
// `sys`. Case of the components is kept as given.
std::u16string FullWindowsPath(const SimSystem& sys, std::u16string_view winPath);

// Whether `winPath` is a full path on a drive: a drive letter, a colon and
// a folder separator ("C:\a", "c:/a"). Such a path names the same file for
// every process; FullWindowsPath of it never looks at a current directory.
bool IsFullDrivePath(std::u16string_view winPath);

// Makes the folders every machine has (C:\Windows\System32 and its spool
// folders, C:\Windows\Temp, C:\Program Files, the common Programs folder
// of the start menu with its Startup folder); cheap when they exist.
void EnsureStandardFolders(const SimSystem& sys);

}  // namespace qx::sim
