// A whole print job from a job file: read, printed through the driver on a
// fresh machine, with a folder of images to name. Any job prints or is
// refused with a message; nothing crashes or hangs.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_images.h"
#include "tools/qxprint/jobfile.h"
#include "tools/qxprint/printjob.h"

using namespace qxprint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Job job;
    try {
        job = ParseJob(std::string_view(reinterpret_cast<const char*>(data), size), qxfuzz::ImageFolder());
    } catch (const JobError&) {
        return 0;
    }
    static const RunOptions options = [] {
        RunOptions o;
        o.driverFile = DefaultDriverFile();
        return o;
    }();
    RunJob(job, options);
    return 0;
}
