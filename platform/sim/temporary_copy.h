// The copies a run writes beside a file before they take its name: a file
// with no name while it is written (O_TMPFILE) where the folder's file
// system has them, else a file under the run's own name ".qxsim.tmp.PID.N".
// A named copy is held two ways while it lives: its writer keeps it locked
// (flock, taken before its name appears), so a sweep in any process-id
// space sees it is being written, and it is held for the ending-signal
// cleanup (ending_cleanup.h), so a run ended by SIGINT, SIGTERM or SIGHUP
// (or ending at once, ExitNow) removes it before it ends. One a kill leaves
// is removed by the next run writing into that folder: its lock is free and
// its writer's process has ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/sim/ending_cleanup.h"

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
// locked and held (HoldCopy) until ReleaseCopy; its name in `name`, its hold
// in `hold`. -1 with errno.
int OpenNamedCopy(int folder, mode_t mode, std::string& name, int& hold);
// Gives the nameless file `fd` a copy's name in `folder`, the file locked
// before the name appears and held (HoldCopy); its name in `name`, its hold
// in `hold`. 0 or errno.
int LinkCopy(int fd, int folder, std::string& name, int& hold);

// Removes from the open folder `folder` the copies of ended writers, with
// either prefix: regular files of this user whose lock no run holds and
// whose writer's process has ended here (core::LeftByEndedWriter). A copy
// another process-id space writes is locked, and stays; so does every other
// name.
void SweepEndedCopies(int folder);

}  // namespace qx::sim
