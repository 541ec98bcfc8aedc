// A job's devmode comes from the application: whatever its size fields say,
// merging it into the settings image must stay inside it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/common/devmode.h"
#include "driver/common/settings.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& machine = qxfuzz::TheMachine();
    if (size < 4) return 0;
    // The first four bytes give dmSize and dmDriverExtra; the buffer is then
    // exactly as long as the devmode claims (never shorter than its header).
    WORD dmSize = 0, dmDriverExtra = 0;
    std::memcpy(&dmSize, data, 2);
    std::memcpy(&dmDriverExtra, data + 2, 2);
    size_t length = std::max<size_t>(offsetof(DEVMODEW, dmFields), size_t{dmSize} + dmDriverExtra);
    std::vector<uint8_t> buffer(length);
    std::memcpy(buffer.data(), data + 4, std::min(length, size - 4));
    std::memcpy(buffer.data() + offsetof(DEVMODEW, dmSize), &dmSize, 2);
    std::memcpy(buffer.data() + offsetof(DEVMODEW, dmDriverExtra), &dmDriverExtra, 2);

    DEVMODEIMAGE image;
    LoadDevmode(&image, reinterpret_cast<const DEVMODEW*>(buffer.data()), machine.printer, qxfuzz::kPrinter);
    IsValidDevmode(reinterpret_cast<const DEVMODEW*>(buffer.data()));
    return 0;
}
