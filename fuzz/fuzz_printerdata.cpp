// Printer data is written by other programs: the create-font and
// download-font readers must accept any stored bytes.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "driver/common/createfont.h"
#include "driver/common/dlfont.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& machine = qxfuzz::TheMachine();
    // The input is cut into the values, each led by a 16-bit length.
    static const char16_t* const kValues[] = {u"CreateFont Number", u"CreateFont Data", u"FONT_NUM",
                                              u"FONT1_DATA",        u"FONT1_CODE_NUM",  u"FONT1_CODE01"};
    size_t pos = 0;
    for (const char16_t* value : kValues) {
        size_t length = 0;
        if (pos + 2 <= size) {
            length = data[pos] | (data[pos + 1] << 8);
            pos += 2;
        }
        length = std::min(length, size - pos);
        machine.SetData(value, data + pos, length);
        pos += length;
    }

    int deco = 0, bar = 0;
    if (CountCreateFonts(machine.printer, qxfuzz::kPrinter, &deco, &bar)) {
        std::vector<CREATEFONT> decoFonts(std::max(deco, 0)), barFonts(std::max(bar, 0));
        ReadCreateFonts(machine.printer, qxfuzz::kPrinter, deco, bar, decoFonts.data(), barFonts.data());
    }
    DLFONTCOUNT count;
    ReadDownloadFontCount(machine.printer, qxfuzz::kPrinter, &count);
    DLFONTDATA font;
    ReadDownloadFontData(machine.printer, qxfuzz::kPrinter, &font, 1);
    std::vector<DLFONTCODE> codes(8000);
    ReadDownloadFontCodes(machine.printer, qxfuzz::kPrinter, codes.data(), static_cast<int>(codes.size()), 1);
    return 0;
}
