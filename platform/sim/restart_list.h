// The machine's list of files to delete at the next restart, as the session
// manager keeps it: the value PendingFileRenameOperations of
// HKLM\SYSTEM\CurrentControlSet\Control\Session Manager, pairs of a source
// ("\??\" and its full path) and a new name (empty for a deletion), ended
// by an empty string. Every reader and writer of the list is here. Each
// change is an edit of the value as it stands under the machine's lock
// (EditValue), so an entry another program adds meanwhile is never lost;
// inside a registry batch the edit is made again on the list as saved at
// the commit. A file is named by the same path however it is written: a
// leading "\??\" or "\\?\" stripped, the full path, letters folded as the
// machine's file lookup folds them. Entries are compared in that form and
// kept as they were written; renames, and whatever follows the list's end,
// are kept as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wintypes.h"

namespace qx::sim {

// Registers the deletion of `name` at the next restart, unless one of the
// same file is listed. TRUE, or FALSE with the registry's error as the last
// error.
BOOL DeleteAtRestart(std::u16string_view name);
// Takes back every deletion of `name` registered for the next restart; a
// list left without a pair goes. ERROR_SUCCESS or the registry's error.
LONG KeepAtRestart(std::u16string_view name);
// The files registered for deletion at the next restart, as written
// (without "\??\" or "\\?\").
std::vector<std::u16string> PendingDeletions();
// A restart: deletes the files registered for deletion and takes exactly
// those entries off the list; answers how many files went. `listError`, when
// given, receives ERROR_SUCCESS or the registry's error where the entries
// could not be taken off (they then stay listed).
size_t CarryOutPendingDeletions(LONG* listError = nullptr);

}  // namespace qx::sim
