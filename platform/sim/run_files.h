// What a run reads and the machine folder it runs on, against which every
// file the run writes (an output named by the user: a command stream, a
// report, a transcript, a picture, a log) is checked before a byte of it is
// written: an output that is the same file as an input (by any name, a
// hard link too) would replace what the run reads, and one that is a file
// of the machine (inside its folder, through a link, or a hard link to one
// of its files) would replace the machine's own records.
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

// An output written as the run goes (a transcript, a log), and its
// descriptor once OpenStreamed opened it.
struct StreamedOutput {
    std::string output;  // as a refusal names it: an option, a variable
    std::string what;    // as a failure names it: "the transcript", "the log"
    std::filesystem::path path;
    int fd = -1;
};

struct RunFiles {
    std::vector<RunInput> inputs;
    // The machine's folder (--root); none for a temporary machine.
    std::optional<std::filesystem::path> machine;

    // The one line that refuses the output `output` names (an option, a
    // variable, a step) at `path`, or empty when it may be written. The file
    // at the name is looked at, and for a link there what it leads to (a
    // link that leads nowhere yet too). An output written by replace is
    // decided here; a streamed one by OpenStreamed.
    std::string OutputRefusal(const std::string& output, const std::filesystem::path& path) const;
    // As OutputRefusal, for an output written as the run goes: a link at its
    // name is refused too, as it is never written through. A look before
    // anything is made; OpenStreamed decides again on the file it opens.
    std::string StreamedRefusal(const std::string& output, const std::filesystem::path& path) const;

    // Opens every one of `outputs` for writing, without following a link at
    // its name and without cutting it, and decides on the file opened: one
    // that is an input or a file of the machine is refused. Answers the one
    // line that refuses or fails one of them, with every descriptor closed
    // and nothing written or cut; or empty, with every one open and each
    // regular file among them emptied. What is no regular file (a FIFO, a
    // terminal) is written into as it stands.
    std::string OpenStreamed(std::vector<StreamedOutput>& outputs) const;
};

}  // namespace qx::sim
