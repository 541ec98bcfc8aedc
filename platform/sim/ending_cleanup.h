// What a process removes before it ends at once: when SIGINT, SIGTERM or
// SIGHUP ends it (where the program left them as they came), or ExitNow, it
// first removes the copies it holds (files beside a file before they take
// its name, temporary_copy.h) and the folders it holds (its temporary
// machines, removed with everything in them). The tables live in fixed
// places the signal handler reads with async-signal-safe calls only.
//
// A write into a user's file itself (output_writer.h) holds the ending
// signals while it goes: one that comes meanwhile, in any thread, is only
// recorded, and raised again once the last such write is done, so Ctrl-C
// waits for the write instead of cutting the file.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace qx::sim {

// Has SIGINT, SIGTERM and SIGHUP (where the program left them as they came)
// remove what the process holds before they end it. Once per process;
// holding anything installs it.
void InstallEndingSignalCleanup();

// Ends the process at once with `status` (as std::_Exit does, without
// running destructors or exit handlers) after removing what the process
// holds, so no exit path leaves one behind.
[[noreturn]] void ExitNow(int status);

// Holds the copy `name` in the open folder `folder`, which stays open while
// it is held: removed if the process ends by a signal or ExitNow before
// ReleaseCopy. Answers the hold, or -1 where every place is taken (the copy
// is then only removed by the next run).
int HoldCopy(int folder, std::string_view name);
void ReleaseCopy(int hold);

// Holds the folder `root`, removed with everything in it if the process
// ends by a signal or ExitNow before ReleaseTree; the hold, or -1 where the
// path is too long or every place is taken.
int HoldTree(const std::filesystem::path& root);
void ReleaseTree(int hold);
// Whether the folder `st` describes is one this process holds.
bool HoldsTree(const struct stat& st);

// Removes everything below the open folder `dir`, at most `depth` levels
// down, without following a link; safe in a signal handler.
void EmptyFolder(int dir, int depth);

// While one lives, an ending signal is recorded instead of acted on; the
// last to go raises it again.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

}  // namespace qx::sim
