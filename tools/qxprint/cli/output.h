// Where qxprint's stream goes, whole or not at all: the job's bytes are
// spooled as the spooler hands them over and reach their destination only
// once the job printed whole, by the rule every replaced output follows
// (qx::sim::OutputWriter). A failed job leaves the destination as it was
// and nothing beside it. Standard output handed to the run as a stream gets
// the spooled bytes copied to it at the end. Where the stream goes is
// decided before the run (qx::sim::RunFiles).
#pragma once

#include <ostream>
#include <string>

#include "platform/core/wintypes.h"
#include "platform/sim/output_writer.h"
#include "platform/sim/run_files.h"

namespace qxprint {

class Output {
public:
    // `target` lives as long as the output.
    explicit Output(const qx::sim::RunOutput& target);
    explicit Output(std::ostream& out);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Spools `count` bytes; false once any write failed.
    bool Write(const BYTE* bytes, size_t count);
    bool Failed() const { return writer_.Error() != 0; }
    // The whole stream is spooled: the destination takes it. An empty
    // stream is an empty file.
    bool Commit();
    // The line that says what could not be written, with the system's reason.
    std::string Failure() const;

private:
    const qx::sim::RunOutput* target_ = nullptr;
    std::ostream* out_ = nullptr;  // standard output
    qx::sim::OutputWriter writer_;
    bool outFailed_ = false;
};

}  // namespace qxprint
