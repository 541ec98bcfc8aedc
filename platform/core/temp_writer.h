// Temporary files that carry their writer's process id in their name, so a
// run that finds one can tell a file still being written from one that a run
// killed before its end left behind, and the one rule by which every sweep
// of such leftovers takes only what is its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/wintypes.h"

namespace qx::core {

// The part of a temporary file's name after its fixed part that names its
// writer: "PID.N", this process's id and `number`, both in decimal digits
// without a leading zero.
std::string TemporaryNumbers(uint64_t number);

// The writer's process id that a temporary file's name gives after its fixed
// part: "PID.N" as TemporaryNumbers writes it (N any number that fits 64
// bits). PID is one a process of this machine could have had (from 1 to
// below the host's pid_max); anything else is no such name.
bool TemporaryWriter(std::string_view numbers, DWORD* writer);

// "NAME.tmp.": the fixed start of the copies a save of the file NAME writes
// beside it, each "NAME.tmp.PID.N".
std::string SaveCopyPrefix(std::string_view name);

// Whether the process `writer` has ended: no process has its id any more, or
// the one that has it has ended. This process has not; neither has one the
// host will not let us look at.
bool WriterEnded(DWORD writer);

// How one writer names what it leaves while it runs: a fixed start only that
// writer gives, then what tells its writer.
struct LeftoverForm {
    enum Writer {
        kProcessAndNumber,  // "PID.N": the writer's process id and a number
        kLockHolder,        // digits; the writer holds the entry locked while it runs
    };
    std::string_view prefix;
    Writer writer = kProcessAndNumber;
    // The prefix's ASCII letters match in either case, as the machine matches
    // its file names (names in UTF-8, whose multi-byte sequences hold no
    // ASCII byte).
    bool foldCase = false;
};

// What a sweep reads of an entry whose name has its writer's form; it looks
// without following a link.
struct LeftoverLook {
    bool writersKind = false;  // the kind its writer makes (a regular file, a machine's folder)
    bool usersOwn = false;     // its owner is the user the sweep runs as
    // For a writer that holds its entry locked: no run holds the lock (the
    // sweep holds it now), and the mark the writer put in it names this very
    // entry (a copy, or a folder that took the name later, does not).
    bool unheld = false;
    bool marked = false;
};

// The rule every sweep of ended writers' leftovers passes: `name` is the
// form's prefix followed by exactly its writer part; then `look` (called
// only for such a name) shows it of its writer's kind and the user's own;
// its writer has ended (the process its name gives; for a lock holder, no
// run holds it and its mark names it). Anything else stays: a name that
// only looks alike, another user's entry, a link, a leftover of a writer
// that still runs.
bool LeftByEndedWriter(const LeftoverForm& form, std::string_view name, const std::function<LeftoverLook()>& look);

// The look at a leftover regular file: `name` in the open host folder `dir`,
// not followed through a link, a regular file whose owner is the process's
// effective user.
LeftoverLook LookAtFile(int dir, const char* name);

}  // namespace qx::core
