// The setting tool's settings files come from users: any bytes must read
// safely, and after the range check every field is one the printer takes.
#include <cstdint>
#include <cstdlib>

#include "platform/sim/files.h"
#include "platform/sim/simsystem.h"
#include "settool/settingsfile.h"

namespace {
qx::sim::TempSimSystem& Machine() {
    static qx::sim::TempSimSystem system;
    return system;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Machine();
    const char* file = "C:\\fuzz.ini";
    HANDLE h = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(h);

    if (!IsSettingsFileOfThisModel(file)) return 0;
    PrinterSettings s = PrinterSettingsDefaults;
    ReadSettingsFileKeys(file, s);
    ForceIntoRange(s);
    // A second pass finds nothing left to replace.
    if (!ForceIntoRange(s).empty()) std::abort();
    return 0;
}
