// What a run reads and the machine folder it runs on, against which every
// file the run writes (an output named by the user: a command stream, a
// report, a transcript, a picture) is checked before a byte of it is
// written: an output that is the same file as an input (by any name, a
// hard link too) would replace what the run reads, and one inside the
// machine's folder would replace the machine's own records.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qx::sim {

struct RunInput {
    std::string what;  // as a message names it: "the job file", "the UI script"
    std::filesystem::path path;
};

struct RunFiles {
    std::vector<RunInput> inputs;
    // The machine's folder (--root); none for a temporary machine.
    std::optional<std::filesystem::path> machine;

    // The one line that refuses the output `output` names (an option, a
    // variable, a step) at `path`, or empty when it may be written.
    std::string OutputRefusal(const std::string& output, const std::filesystem::path& path) const;
};

}  // namespace qx::sim
