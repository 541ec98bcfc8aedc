// The setting tool's settings files come from users: any bytes must read
// safely, and after the range check every field is one the printer takes.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_file.h"
#include "settool/settingsfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file = "C:\\fuzz.ini";
    if (!qxfuzz::WriteInputFile(file, data, size)) return 0;

    if (!IsSettingsFileOfThisModel(file)) return 0;
    PrinterSettings s = PrinterSettingsDefaults;
    ReadSettingsFileKeys(file, s);
    ForceIntoRange(s);
    // A second pass finds nothing left to replace.
    if (!ForceIntoRange(s).empty()) std::abort();
    return 0;
}
