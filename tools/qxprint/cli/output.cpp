/*
 * Spools the job's bytes through an OutputWriter; Commit either lets the writer replace the file
 * target or copies the spool into the standard-output stream, and Failure names whichever step
 * failed.
 */
#include "tools/qxprint/cli/output.h"

#include <cerrno>
#include <cstring>

namespace qxprint {

Output::Output(const qx::sim::RunOutput& target) : target_(&target), writer_(&target) {}

Output::Output(std::ostream& out) : out_(&out), writer_(nullptr) {}

bool Output::Write(const BYTE* bytes, size_t count) { return writer_.Write(bytes, count) == 0; }

bool Output::Commit() {
    if (!out_) return writer_.Commit() == 0;
    // A failed stream write reports EIO to CopyTo, and a failed flush counts as a failure too.
    outFailed_ = writer_.CopyTo([&](const char* bytes, size_t count) {
        return out_->write(bytes, std::streamsize(count)) ? 0 : EIO;
    }) != 0 || !out_->flush();
    return !outFailed_;
}

std::string Output::Failure() const {
    const int error = writer_.Error();
    if (const std::string folder = writer_.SpoolFailure(); !folder.empty())
        return "cannot write the stream to a temporary file in " + folder + ": " + std::strerror(error);
    if (out_) return "cannot write the stream to standard output";
    return target_->Failure(error);
}

}  // namespace qxprint
