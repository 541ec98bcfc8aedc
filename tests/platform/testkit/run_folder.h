// A temporary folder of one run of the test program. Runs at the same time
// (in other checkouts too) share the temporary folder, so a fixed name would
// let one run rewrite or remove another's script under its program. A death
// test's child runs the test body again in a process of its own; it finds its
// parent's folder through the environment.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testkittest {

inline std::filesystem::path RunFolder(const std::string& name) {
    constexpr char kOwner[] = "QX_TESTKIT_TEST_OWNER";
    if (std::getenv(kOwner) == nullptr) ::setenv(kOwner, std::to_string(::getpid()).c_str(), 1);
    return std::filesystem::temp_directory_path() / (name + "." + std::getenv(kOwner));
}

}  // namespace testkittest
