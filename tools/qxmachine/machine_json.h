// The machine description of qxmachine: one JSON form, written by a person
// to set a machine up and produced by dump to show what a machine holds.
//   {"os":{"major","minor","build","product":"workstation"|"server",
//          "platform":"nt"|"9x","arch":"x64"|"x86"|"ia64"},
//    "uiLanguage":"ja"|"en",
//    "files":[{"path","text"|"hex"|"host","readOnly","mtime","locked"}],
//    "registry":{"HKEY_LOCAL_MACHINE\\KEY":{"Name":{"type":"REG_SZ","data":"x"}}},
//    "drivers":[...], "printers":[...], "monitors":[...], "ports":[...],
//    "launches":[...],
//    "devices":[{"instanceId","class":"USB"|"Printer"|"PrintQueue","hardwareIds":[...],"present"}],
//    "services":[{"name","imagePath"}], "fonts":[family...], "missingTools":["net"|"pnputil"]}
// A dump also shows each device's "driverInf" and the logged "calls"
// (ExitWindowsEx).
// "locked" files are held open by another process (readable, not writable
// nor deletable). A dump lists files with size, sha256, readOnly (and
// locked), the shell links among them with their target and show command
// ("links"), only keys that hold values, and every list in folded-name order.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qxmachine {

// Descriptions keep their members in the order written, so a dump lists
// everything in folded-name order.
using MachineJson = nlohmann::ordered_json;

// Host files that stand in for files a description names: a file whose
// name (after the last backslash, matched without regard to case) is a key
// gets the bytes of the host file instead of its own source.
using FileReplacements = std::map<std::string, std::filesystem::path>;

// The built driver modules in `folder` (QXDRV.so, QXDRV1.so) for the driver
// files an installation medium names (QXDRV.DLL, QXDRV1.DLL).
FileReplacements BuiltDriverModules(const std::filesystem::path& folder);

// Prepares the current machine from a description; answers an error text,
// empty when everything was set. `baseDir` resolves "host" file sources.
std::string Setup(const MachineJson& description, const std::filesystem::path& baseDir,
                  const FileReplacements& replacements = {});

// The current machine as a description. `areas` empty: everything; else
// top-level keys ("printers"), "registry:KEY" (that key and below) or
// "files:FOLDER" (that folder and below).
MachineJson Dump(const std::vector<std::string>& areas);

// The same as tables for a person.
std::string List(const MachineJson& dump);

// The qxmachine command line without the program name; answers the exit
// status (0 done, 1 usage or set-up fault).
int QxmachineMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qxmachine
