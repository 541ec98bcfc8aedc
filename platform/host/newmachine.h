// A machine made where the user may not have meant one: --root names a
// folder that does not exist (a misspelt name), or one that already holds
// files of the user's but no simulated machine yet, as a typo in the
// folder's name does. The machine is made there all the same (tests and
// examples place a machine's files in its folder before its first run); the
// note tells the user where it went.
#pragma once

#include <filesystem>
#include <string>

namespace qx::host {

// The one-line note (without the program's name and the line's end) when
// `root` does not exist, or holds something but no machine yet; empty when
// it holds a machine or nothing. Taken before the machine is opened, said
// once it is.
std::string NewMachineNote(const std::filesystem::path& root);

// `root` as a line shows it: absolute, without a trailing separator.
std::string ShownFolder(const std::filesystem::path& root);

}  // namespace qx::host
