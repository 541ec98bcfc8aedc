// What a simulated machine keeps besides its files and registry: the OS
// version and processor architecture it reports, its user-interface
// language, whether its spooler runs, the jobs queued on its printers and the
// log of programs started on it. Kept in machine.json in the machine's root,
// so every program run on that machine sees the same values.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/sim/osversion.h"

namespace qx::sim {

class SimSystem;

inline constexpr WORD kArchitectureX86 = 0;
inline constexpr WORD kArchitectureIa64 = 6;
inline constexpr WORD kArchitectureX64 = 9;

inline constexpr LANGID kLanguageJapanese = 0x411;
inline constexpr LANGID kLanguageEnglish = 0x409;

// One program started through the shell or CreateProcess.
struct LaunchRecord {
    std::string file;        // as given (code page 932)
    std::string resolved;    // the Windows path it was found at; empty when not found
    std::string parameters;
    DWORD exitCode = 0;
};

struct MachineInfo {
    OsVersion os;
    WORD architecture = kArchitectureX64;
    LANGID uiLanguage = kLanguageJapanese;
    bool spoolerRunning = true;
    std::map<std::u16string, DWORD> queuedJobs;  // printer name -> jobs waiting
    std::vector<LaunchRecord> launches;
    // Files another process holds open for reading, sharing only reading:
    // they can be read and copied, not written, replaced or deleted.
    std::vector<std::u16string> heldFiles;
};

// Reads the machine's record (defaults when the file is missing or damaged)
// and replaces it whole. A write answers the machine's error code (0 when
// it was saved; ERROR_DISK_FULL on a full disk, the old file then kept) and
// tells a failure on standard error.
MachineInfo ReadMachineInfo(const SimSystem& sys);
DWORD WriteMachineInfo(const SimSystem& sys, const MachineInfo& info);

// The current machine's record (defaults without a machine), and an update
// of it: read, changed and written under the machine's lock, so programs
// on one root lose none of one another's changes.
MachineInfo CurrentMachineInfo();
template <class F>
DWORD UpdateMachineInfo(F&& change);
DWORD UpdateMachineInfoWith(void (*change)(MachineInfo&, void*), void* context);

template <class F>
DWORD UpdateMachineInfo(F&& change) {
    return UpdateMachineInfoWith([](MachineInfo& info, void* c) { (*static_cast<F*>(c))(info); }, &change);
}

}  // namespace qx::sim

// The machine's user-interface language (LANGID).
LANGID GetUserDefaultUILanguage();
