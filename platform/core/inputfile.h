// Files from outside (set-up files, scripts, configurations, job files):
// read whole only when they are regular files of a bounded size, so a FIFO
// never hangs a program, a device never feeds it for ever and a huge file
// never exhausts its memory. Every fault is one InputError whose text is one
// line naming the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qx::core {

// Why an input cannot be used: "NAME: reason", or "NAME:LINE:COLUMN: reason"
// for a fault at a place in its text. `error` is the errno of a file that
// could not be opened or read (ENOENT: there is none), 0 for its content.
class InputError : public std::runtime_error {
public:
    InputError(const std::string& name, const std::string& reason, int error = 0);
    InputError(const std::string& name, size_t line, size_t column, const std::string& reason);
    const std::string& Reason() const { return reason_; }
    int Error() const { return error_; }
    // The place of the fault in the text (0 when it has none).
    size_t Line() const { return line_; }
    size_t Column() const { return column_; }

private:
    std::string reason_;
    int error_ = 0;
    size_t line_ = 0, column_ = 0;
};

inline constexpr uint64_t kDefaultInputBytes = 64u << 20;

struct InputLimits {
    uint64_t maxBytes = kDefaultInputBytes;
    int maxDepth = 64;      // JSON: arrays and objects open at once
    bool noFollow = false;  // a link at the path itself is refused, not followed
};

// The bytes of the regular file `file` (opened without waiting, so a FIFO is
// refused, not waited on); InputError for anything else or anything larger
// than `limits.maxBytes`.
std::string ReadInputFile(const std::filesystem::path& file, const InputLimits& limits = {});

}  // namespace qx::core
