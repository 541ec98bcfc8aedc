// The Add-Remove-Programs entry of an installer: one key below
// HKEY_LOCAL_MACHINE with DisplayName, UninstallString, HelpLink,
// DisplayVersion and Publisher, and the recursive deletion of a key.
#pragma once

#include "platform/mfc/afxwin.h"
#include "platform/sim/registry.h"

namespace qx::installer {

struct UninstallEntry {
    CString keyPath;       // below HKEY_LOCAL_MACHINE
    CString displayName;
    CString programPath;   // the installer's program file
    CString helpLink;
    CString version;
    CString publisher;
};

// 1 when the key opens for reading.
int IsUninstallEntryPresent(LPCSTR keyPath);
// Writes the key and its five values in order; a value that fails deletes
// the key again. 0 or the first failing registry call's code.
LONG WriteUninstallEntry(const UninstallEntry& entry);
// Deletes the key (without sub-keys); the registry's code.
LONG DeleteUninstallEntry(LPCSTR keyPath);
// Deletes root\path with everything below it, deepest keys first; 1010 for
// an empty path, else 0 or the first failing call's code.
LONG DeleteRegistryTree(HKEY root, LPCSTR path);
// Whether a deletion's result leaves the key or value gone: deleted, or
// absent already, as a repeated uninstall finds it.
inline bool IsGone(LONG rc) { return rc == ERROR_SUCCESS || rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND); }

// The entry of a model row (key and display name from the row's strings;
// rows without an entry answer 0 and touch nothing), written for the
// running program with the maker's web address (string 107), its name
// (string 108) and the version given.
int IsModelUninstallEntryPresent(int model);
LONG WriteModelUninstallEntry(int model, LPCSTR version);
LONG DeleteModelUninstallEntry(int model);
// The entry's key as a person finds it: "HKEY_LOCAL_MACHINE\" and its path.
CString ModelUninstallEntryName(int model);

// The UninstallString of a program: its path in double quotes, so a path
// with blanks names the program and not a program and its arguments.
CString QuotedProgramPath(LPCSTR path);

}  // namespace qx::installer
