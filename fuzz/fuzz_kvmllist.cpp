// The stream lister reads whatever bytes a printer received: lengths inside
// the stream must never lead it outside the bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "tools/qxprint/list/lister.h"

using namespace qxprint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Cut the bytes into WritePrinter calls of up to 256 bytes each, as the
    // first byte says.
    std::vector<DWORD> calls;
    size_t chunk = size ? data[0] + 1 : 1;
    for (size_t pos = 0; pos < size; pos += chunk) calls.push_back(static_cast<DWORD>(std::min(chunk, size - pos)));
    ListStream(std::span<const uint8_t>(data, size), calls);
    return 0;
}
