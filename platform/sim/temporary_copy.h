// The copies a run writes beside a file before they take its name: a file
// with no name while it is written (O_TMPFILE) where the folder's file
// system has them, else a file under the run's own name ".qxsim.tmp.PID.N".
// A named copy is held while it lives, so a run ended by SIGINT, SIGTERM or
// SIGHUP (or ending at once, ExitNow) removes it before it ends; one a kill
// leaves is removed by the next run writing into that folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qx::sim {

// The fixed start of a run's named copies: ".qxsim.tmp.", then "PID.N".
inline constexpr std::string_view kCopyPrefix = ".qxsim.tmp.";
// What qxprint named its copies before: ".qxprint.partial.PID.N".
inline constexpr std::string_view kOldCopyPrefix = ".qxprint.partial.";

// A name for a copy: the prefix, then "PID.N", unique in this process.
std::string TemporaryCopyName();

// Whether files may be made without a name. Test hook:
// QX_NO_NAMELESS_FILES=1 takes the way of a file system that has none.
bool NamelessFiles();

// A new file without a name in the open folder `folder`, opened for writing,
// with `mode` less the umask; -1 with errno (EOPNOTSUPP where the file
// system, or the hook, has no nameless files).
int OpenNameless(int folder, mode_t mode);
// Gives the nameless file `fd` the name `name` in `folder`, only where no
// name stands there (EEXIST otherwise); 0 or errno.
int LinkNameless(int fd, int folder, const std::string& name);

// A new file under a copy's name in `folder`, never opened through a link,
// held (HoldCopy) until ReleaseCopy; its name in `name`. -1 with errno.
int OpenNamedCopy(int folder, mode_t mode, std::string& name, int& hold);

// Holds the copy `name` in the open folder `folder`, which stays open while
// it is held: removed if the process ends by a signal or ExitNow before
// ReleaseCopy. Answers the hold, or -1 where every place is taken (the copy
// is then only removed by the next run).
int HoldCopy(int folder, std::string_view name);
void ReleaseCopy(int hold);
// Removes every copy held; safe in a signal handler.
void RemoveHeldCopies();

// Removes from the open folder `folder` the copies of ended writers, with
// either prefix (regular files of this user whose writer has ended, by
// core::LeftByEndedWriter); every other name stays.
void SweepEndedCopies(int folder);

}  // namespace qx::sim
