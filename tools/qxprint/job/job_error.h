// The one error of a faulty job file.
#pragma once

#include <stdexcept>

namespace qxprint {

// Thrown for every fault of a job file; the text names the member at fault.
struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace qxprint
