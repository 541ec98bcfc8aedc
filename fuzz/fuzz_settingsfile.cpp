// Driver settings files come from users: any bytes must load safely, a file
// the load refuses must leave the sheet and the printer's data exactly as
// they were, and what a file loads comes back the same from the file a save
// of it writes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "driver/common/createfont.h"
#include "driver/common/options.h"
#include "driver/common/settings.h"
#include "driver/common/textconv.h"
#include "driver/ui/settings/settingsfile.h"
#include "fuzz/fuzz_machine.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"

namespace {

constexpr char kFile[] = "C:\\fuzz.ini";
constexpr int kHeadDensities[] = {200, 203, 300, 305};

struct Sheet {
    SHEETCONTEXT* Context = new SHEETCONTEXT{};
    std::vector<CREATEFONT> Deco = std::vector<CREATEFONT>(MAX_CREATE_FONTS);
    std::vector<CREATEFONT> Bar = std::vector<CREATEFONT>(MAX_CREATE_FONTS);

    // The same starting state for every input.
    void Reset(HANDLE printer) {
        std::memset(static_cast<void*>(Context), 0, sizeof *Context);
        std::memset(static_cast<void*>(Deco.data()), 0, sizeof(CREATEFONT) * Deco.size());
        std::memset(static_cast<void*>(Bar.data()), 0, sizeof(CREATEFONT) * Bar.size());
        Context->Printer.Handle = printer;
        std::memcpy(Context->Printer.Name, qxfuzz::kPrinter, 6 * sizeof(char16_t));
        SetDefaultDevmode(&Context->WorkImage, printer, Context->Printer.Name);
        Context->Fonts.DecoFonts = Deco.data();
        Context->Fonts.BarFonts = Bar.data();
        Context->Fonts.DecoFontCount = 1;
        Deco[0].Deco.Size = 7;
        SetAgfaFontDefaults(Context->TrueType.AgfaFontTable);
    }

    std::string Bytes() const {
        std::string out(reinterpret_cast<const char*>(&Context->WorkImage), sizeof Context->WorkImage);
        out.append(reinterpret_cast<const char*>(Deco.data()), sizeof(CREATEFONT) * Deco.size());
        out.append(reinterpret_cast<const char*>(Bar.data()), sizeof(CREATEFONT) * Bar.size());
        out.append(reinterpret_cast<const char*>(Context->TrueType.AgfaFontTable),
                   sizeof Context->TrueType.AgfaFontTable);
        out += std::to_string(Context->Fonts.DecoFontCount) + "/" + std::to_string(Context->Fonts.BarFontCount);
        return out;
    }
};

// Every value of the printer's data key (download fonts and SyncPrint among them).
std::string PrinterValues() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Label\\PrinterDriverData",
                      0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::string out;
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD nameChars = 256, type = 0, size = static_cast<DWORD>(data.size());
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
        out.append(reinterpret_cast<const char*>(name), nameChars * sizeof(WCHAR));
        out += std::to_string(type) + ":";
        out.append(reinterpret_cast<const char*>(data.data()), size);
    }
    RegCloseKey(key);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& machine = qxfuzz::TheMachine();
    static Sheet sheet;
    HANDLE h = CreateFileA(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(h);

    sheet.Reset(machine.printer);
    const std::string before = sheet.Bytes(), values = PrinterValues();
    if (LoadSettingsFile(sheet.Context, kFile) != SETTINGSFILE_OK) {
        if (sheet.Bytes() != before || PrinterValues() != values) std::abort();
        return 0;
    }
    // A file that loads leaves values the driver can use: one of the head
    // densities the driver prints with, a known mechanism, counts in range.
    const PRINTEREXTRA& prn = sheet.Context->WorkImage.prn;
    const bool knownDensity = std::ranges::find(kHeadDensities, prn.HeadDensity) != std::end(kHeadDensities);
    if (!knownDensity || prn.Mecha < 0 || prn.Mecha >= MECHA_COUNT || prn.PaperNum < 0 || prn.PaperNum > MAX_PAPERS ||
        sheet.Context->Fonts.DecoFontCount + sheet.Context->Fonts.BarFontCount > MAX_CREATE_FONTS)
        std::abort();
    // Every create font taken and every TrueType face has a name with
    // visible text, the same in its record and its body.
    auto named = [](const CREATEFONT& font, const WCHAR* body) {
        return HasVisibleText(font.FontName) && std::memcmp(font.FontName, body, sizeof font.FontName) == 0;
    };
    for (int i = 0; i < sheet.Context->Fonts.DecoFontCount; ++i)
        if (!named(sheet.Deco[static_cast<size_t>(i)], sheet.Deco[static_cast<size_t>(i)].Deco.DecoFontName))
            std::abort();
    for (int i = 0; i < sheet.Context->Fonts.BarFontCount; ++i)
        if (!named(sheet.Bar[static_cast<size_t>(i)], sheet.Bar[static_cast<size_t>(i)].Bar.BarFontName)) std::abort();
    for (const CREATEFONT& face : sheet.Context->TrueType.AgfaFontTable)
        if (!named(face, face.Deco.DecoFontName)) std::abort();

    // What loaded comes back the same from the file a save of it writes.
    static Sheet again;
    again.Reset(machine.printer);
    if (!SaveSettingsFile(sheet.Context, kFile) || LoadSettingsFile(again.Context, kFile) != SETTINGSFILE_OK ||
        again.Bytes() != sheet.Bytes())
        std::abort();
    return 0;
}
