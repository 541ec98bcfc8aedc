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
// are kept as they are. An entry that is no full path on a drive once its
// prefix is stripped ("\??\Program Files\x", "\??\C:x") names no file the
// same for every process: it matches nothing, and a restart takes it off
// the list without deleting anything. No comparison looks at a current
// directory.
//
// A machine without the key or the value has an empty list; any other
// failure to read it (a damaged registry) is the registry's error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/wintypes.h"

namespace qx::sim {

// `name` below is a caller's own name of a file, taken as its file calls
// take it (a relative one against its current directory).

// Registers the deletion of `name` at the next restart, unless one of the
// same file is listed. TRUE, or FALSE with the registry's error as the last
// error.
BOOL DeleteAtRestart(std::u16string_view name);
// Takes back every deletion of `name` registered for the next restart; a
// list left without a pair goes. ERROR_SUCCESS or the registry's error.
LONG KeepAtRestart(std::u16string_view name);
// The files registered for deletion at the next restart, as written
// (without "\??\" or "\\?\"); none where the list cannot be read.
std::vector<std::u16string> PendingDeletions();

// What a restart did.
struct RestartOutcome {
    // The registry's error where the list could not be read: then nothing
    // was deleted and the list is as it was.
    LONG readError = ERROR_SUCCESS;
    size_t deleted = 0;  // the files that went
    // The registry's error where the entries carried out could not be taken
    // off the list: they then stay listed.
    LONG updateError = ERROR_SUCCESS;
};
// A restart: deletes the files registered for deletion and takes exactly
// those entries off the list (an entry that names no full path goes
// without a deletion).
RestartOutcome CarryOutPendingDeletions();

}  // namespace qx::sim
