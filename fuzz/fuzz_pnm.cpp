// Images named by job files: any bytes must be read or refused.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/qxprint/job/pnm.h"

using namespace qxprint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PnmImage image;
    std::string error;
    ParsePnm(std::string_view(reinterpret_cast<const char*>(data), size), &image, &error);
    return 0;
}
