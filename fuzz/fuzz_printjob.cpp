// A whole print job from a job file: read, printed through the driver, with
// a folder of images to name. Any job prints or is refused with a message;
// nothing crashes or hangs.
//
// The driver module stays loaded for the whole fuzzing process (the fuzzer
// reads the coverage counters of every module it has seen, so an unloaded
// one would be read after it is gone): every job runs on one machine folder
// whose installed driver is held open, and only its registry is fresh for
// each job.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <dlfcn.h>
#include <unistd.h>

#include "fuzz/fuzz_images.h"
#include "platform/engine/host.h"
#include "platform/sim/simsystem.h"
#include "tools/qxprint/job/jobfile.h"
#include "tools/qxprint/print/printjob.h"

using namespace qxprint;

namespace {

struct Setup {
    RunOptions options;
    std::filesystem::path registry;

    Setup() {
        options.driverFile = DefaultDriverFile();
        options.root = std::filesystem::temp_directory_path() / ("qxfuzz-printjob-" + std::to_string(::getpid()));
        registry = *options.root / "registry.json";
        qx::sim::SimSystem sys(*options.root);
        sys.MakeCurrent();
        std::u16string driverPath = std::u16string(kDriverFolder) + u"\\" + kDriverFileName;
        if (!qx::engine::PrintHost::InstallModule(options.driverFile, driverPath)) std::abort();
        if (!dlopen(sys.HostPath(std::u16string_view(driverPath)).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            std::abort();
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(*options.root, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Setup setup;
    Job job;
    try {
        job = ParseJob(std::string_view(reinterpret_cast<const char*>(data), size), qxfuzz::ImageFolder());
    } catch (const JobError&) {
        return 0;
    }
    std::error_code ec;
    std::filesystem::remove(setup.registry, ec);
    // A job that did not print says why.
    const RunResult result = RunJob(job, setup.options);
    if (!result.printed && result.error.empty()) std::abort();
    return 0;
}
