// Printing a job: a simulated machine with the printer and its driver, the
// stored settings the job asks for, and the document driven through the
// driver's hooks by the engine's print host.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "driver/common/devmode.h"
#include "tools/qxprint/job/jobfile.h"

namespace qxprint {

// Where the printer's driver lives on the simulated machine.
inline constexpr const char16_t* kDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr const char16_t* kDriverFileName = u"QXDRV.so";
inline constexpr const char16_t* kConfigFileName = u"QXDRV1.so";

struct RunOptions {
    // The machine's root folder; none: a fresh temporary machine, removed
    // afterwards.
    std::optional<std::filesystem::path> root;
    // The built driver module on the host, copied into the machine.
    std::filesystem::path driverFile;
    // Called once the machine and printer are set up, just before the
    // driver is loaded (tests inject spooler faults here).
    std::function<void(const std::u16string& printerName)> beforePrinting;
    // When set, receives the printer's bytes as the spooler accepts them
    // (RunResult::bytes then stays empty); false fails the write.
    std::function<bool(const BYTE* bytes, DWORD count)> sink;
    // When set, receives each note of the run, one line: a new machine made
    // at `root` where none was meant to be, the settings of printer.devmode
    // that a user's printing preferences set instead for the job, each field
    // the job devmode changes that prints otherwise.
    std::function<void(const std::string& line)> note;
};

struct RunResult {
    // False: the machine, printer or driver could not be set up; nothing was
    // printed and `error` says why.
    bool printed = false;
    // Set when a hook reported a failure while printing (the first one).
    std::string error;
    // What WritePrinter accepted, and the size of each call, in order.
    std::vector<BYTE> bytes;
    std::vector<DWORD> callSizes;
};

RunResult RunJob(const Job& job, const RunOptions& options);

// What a job's settings start from: the driver's defaults (a printer made
// for the job), the settings the spooler gives an application for the
// printer (the user's printing preferences before its default devmode, with
// "Private DevMode"), or the printer's own stored settings (its default
// devmode, never a user's preferences, with "Private DevMode").
enum class SettingsBase { Defaults, Stored, Printer };

struct StoredPublicFields;

// The settings the job's fields start from with those fields set (FieldScope
// of fields.h) as the printer stores them: the private and printer-wide
// fields, the public part refilled from them, then the public fields named
// merged in as the driver merges them (MergeNamedPublicFields), whose
// refusal and notes go to `merged` (may be null). Throws JobError for a
// field at fault.
std::unique_ptr<DEVMODEIMAGE> BuildImage(const nlohmann::json& fields, FieldScope scope, const std::string& path,
                                         HANDLE printer, const std::u16string& name,
                                         SettingsBase base = SettingsBase::Defaults,
                                         StoredPublicFields* merged = nullptr);
// The same for fields a job file may leave out (null: none).
std::unique_ptr<DEVMODEIMAGE> BuildImage(const std::shared_ptr<const nlohmann::json>& fields, FieldScope scope,
                                         const std::string& path, HANDLE printer, const std::u16string& name,
                                         SettingsBase base = SettingsBase::Defaults,
                                         StoredPublicFields* merged = nullptr);

// The driver next to the running program.
std::filesystem::path DefaultDriverFile();

// The interface module built beside the rendering driver `driverFile`, which
// a printer the run makes installs with it.
std::filesystem::path InterfaceFileBeside(const std::filesystem::path& driverFile);

}  // namespace qxprint
