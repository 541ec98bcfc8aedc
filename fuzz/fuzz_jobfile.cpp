// Job files are written by users: any text must be accepted or refused with
// a message, never crash.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz/fuzz_images.h"
#include "tools/qxprint/job/jobfile.h"

using namespace qxprint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        ParseJob(std::string_view(reinterpret_cast<const char*>(data), size), qxfuzz::ImageFolder());
    } catch (const JobError&) {
    }
    return 0;
}
