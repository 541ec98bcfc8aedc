// What a --root folder holds before a program opens the machine there, and
// the note for a machine made where the user may not have meant one: a
// folder that does not exist (a misspelt name), or one that already holds
// files of the user's but no simulated machine yet, as a typo in the
// folder's name does. Most programs make the machine there all the same
// (tests and examples place a machine's files in its folder before its first
// run), with the note; the print tools make one only when the job asks.
#pragma once

#include <filesystem>
#include <string>

namespace qx::host {

enum class RootHolds {
    Machine,     // a machine (its records, or the standard folders a first run makes)
    NoFolder,    // nothing by that name
    Empty,       // a folder with nothing in it (or only the machine's lock)
    OtherFiles,  // a folder with files but no machine
    NotAFolder,  // a file or something else, which the machine refuses itself
};

// Looks at `root` once, before the machine is opened.
RootHolds LookAtRoot(const std::filesystem::path& root);

// Whether a machine opened at a root that holds this is made there new.
constexpr bool MakesNewMachine(RootHolds holds) {
    return holds == RootHolds::NoFolder || holds == RootHolds::Empty || holds == RootHolds::OtherFiles;
}

// The one-line note (without the program's name and the line's end) when
// `root` does not exist, or holds something but no machine yet; empty when
// it holds a machine or nothing. Taken before the machine is opened, said
// once it is.
std::string NewMachineNote(const std::filesystem::path& root, RootHolds holds);
std::string NewMachineNote(const std::filesystem::path& root);

// `root` as a line shows it: absolute, without a trailing separator.
std::string ShownFolder(const std::filesystem::path& root);

}  // namespace qx::host
