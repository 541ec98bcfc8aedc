// The sheet's copies of the printer data kept outside the image: the create
// fonts, the settings-file names and the TrueType tables. Only what was read
// when the sheet opened is ever written back, so a sheet that did not read a
// table never replaces the stored one.
#include <cstring>
#include <vector>

#include "driver/common/printerdata.h"
#include "driver/ui/sheet/fontdata.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/core/memory.h"

namespace {

bool LoadsFonts(const SHEETCONTEXT* context) {
    return context->Access.SheetMode == SHEETMODE_DOCUMENT || context->Access.SheetMode == SHEETMODE_PREFERENCES;
}

void ReadName(SHEETCONTEXT* context, const WCHAR* value, WCHAR* dest) {
    std::memset(dest, 0, BACKUP_NAME_CHARS * sizeof(WCHAR));
    GetPrinterDataValue(context->Printer.Handle, context->Printer.Name, value, dest, BACKUP_NAME_CHARS * sizeof(WCHAR),
                        nullptr);
    dest[BACKUP_NAME_CHARS - 1] = 0;
}

// Direction 0 reads the count of "CreateFont Number" (0 unless 6 bytes);
// direction 1 stores {count, DRIVER_VERSION, 0} and answers the count, or -1
// when the write failed.
int TransferCreateFontCount(HANDLE hPrinter, const WCHAR* printerName, int count, int direction) {
    if (direction == 0) return ReadCreateFontCount(hPrinter, printerName);
    CREATEFONTCOUNT record{static_cast<SHORT>(count), DRIVER_VERSION, 0};
    return SetPrinterDataValue(hPrinter, VALUE_CREATEFONT_NUMBER, &record, sizeof record) ? count : -1;
}

BOOL WriteBarTrueTypeTable(HANDLE hPrinter, const WCHAR* /*printerName*/, const CREATEFONT* table) {
    return SetPrinterDataValue(hPrinter, VALUE_BARCODE_TT_TABLE, table, BARCODE_TT_TABLE_BYTES);
}

}  // namespace

// Trims the two counts by the create-font page's rule: barcode fonts first, up
// to 70, then decorated fonts up to what is left of 70. Loading and writing
// use the same rule, so every page writes the same lists.
void TrimCreateFontCounts(int* decoCount, int* barCount) {
    int bar = *barCount < 0 ? 0 : *barCount > MAX_CREATE_FONTS ? MAX_CREATE_FONTS : *barCount;
    int deco = *decoCount < 0 ? 0 : *decoCount;
    if (deco > MAX_CREATE_FONTS - bar) deco = MAX_CREATE_FONTS - bar;
    *decoCount = deco;
    *barCount = bar;
}

namespace {

// The records of "CreateFont Data" as a sheet reads them: every whole record
// the value holds, whatever "CreateFont Number" announces. A count of
// another size or version, or one the data disagrees with, would otherwise
// leave records out, and the next apply would store the lists without them.
// False when part of what is stored could not be read: a value that cannot
// be read, or bytes behind the last whole record; `records` holds what could.
bool ReadStoredCreateFonts(HANDLE hPrinter, const WCHAR* printerName, std::vector<CREATEFONT>* records) {
    records->clear();
    DWORD stored = 0;
    GetPrinterDataValue(hPrinter, printerName, VALUE_CREATEFONT_DATA, nullptr, 0, &stored);
    if (stored == 0) return true;
    const size_t whole = stored / sizeof(CREATEFONT);
    records->resize(whole + 1);
    std::memset(records->data(), 0, records->size() * sizeof(CREATEFONT));
    DWORD needed = 0;
    if (!GetPrinterDataValue(hPrinter, printerName, VALUE_CREATEFONT_DATA, records->data(),
                             static_cast<DWORD>(records->size() * sizeof(CREATEFONT)), &needed) ||
        needed != stored) {
        records->clear();
        return false;
    }
    records->resize(whole);
    return stored % sizeof(CREATEFONT) == 0;
}

}  // namespace

void LoadSheetFontData(SHEETCONTEXT* context) {
    if (!LoadsFonts(context)) return;
    constexpr size_t kListBytes = sizeof(CREATEFONT) * MAX_CREATE_FONTS;
    context->Fonts.DecoFonts = static_cast<CREATEFONT*>(HeapAlloc(context->Heaps.Own, HEAP_ZERO_MEMORY, kListBytes));
    context->Fonts.BarFonts = static_cast<CREATEFONT*>(HeapAlloc(context->Heaps.Own, HEAP_ZERO_MEMORY, kListBytes));
    if (context->Fonts.DecoFonts != nullptr && context->Fonts.BarFonts != nullptr) {
        std::vector<CREATEFONT> records;
        int deco = 0, bar = 0;
        // What could not be read is never written back: the lists show what
        // could, and the page says that its changes are not stored.
        const bool whole = ReadStoredCreateFonts(context->Printer.Handle, context->Printer.Name, &records);
        for (const CREATEFONT& r : records) {
            if (r.FontKind == CREATEFONT_KIND_DECORATED) ++deco;
            else if (r.FontKind == CREATEFONT_KIND_BARCODE) ++bar;
        }
        TrimCreateFontCounts(&deco, &bar);
        int takenDeco = 0, takenBar = 0;
        for (const CREATEFONT& r : records) {
            if (r.FontKind == CREATEFONT_KIND_DECORATED && takenDeco < deco)
                std::memcpy(&context->Fonts.DecoFonts[takenDeco++], &r, sizeof r);
            else if (r.FontKind == CREATEFONT_KIND_BARCODE && takenBar < bar)
                std::memcpy(&context->Fonts.BarFonts[takenBar++], &r, sizeof r);
        }
        context->Fonts.DecoFontCount = takenDeco;
        context->Fonts.BarFontCount = takenBar;
        context->Fonts.CreateFontsLoaded = whole ? TRUE : FALSE;
        context->Fonts.CreateFontsUnreadable = whole ? FALSE : TRUE;
    }
    ReadName(context, BACKUP_READ_NAME_VALUE, context->Backup.ReadName);
    ReadName(context, BACKUP_WRITE_NAME_VALUE, context->Backup.WriteName);
    context->TrueType.AgfaTableLoaded =
        ReadAgfaFontTable(context->Printer.Handle, context->Printer.Name, context->TrueType.AgfaFontTable);
    // The barcode TrueType table has no control that edits it; it is not read.
}

void FreeSheetFontData(SHEETCONTEXT* context) {
    if (context->Fonts.DecoFonts != nullptr) HeapFree(context->Heaps.Own, 0, context->Fonts.DecoFonts);
    if (context->Fonts.BarFonts != nullptr) HeapFree(context->Heaps.Own, 0, context->Fonts.BarFonts);
    context->Fonts.DecoFonts = context->Fonts.BarFonts = nullptr;
    context->Fonts.DecoFontCount = context->Fonts.BarFontCount = 0;
    context->Fonts.CreateFontsLoaded = FALSE;
}

BOOL WriteCreateFontData(HANDLE hPrinter, const WCHAR* printerName, int decoCount, int barCount,
                         const CREATEFONT* decoFonts, const CREATEFONT* barFonts) {
    TrimCreateFontCounts(&decoCount, &barCount);
    int total = decoCount + barCount;
    HGLOBAL mem = GlobalAlloc(GPTR, sizeof(CREATEFONT) * MAX_CREATE_FONTS);
    if (mem == nullptr) {
        if (total != 0) return FALSE;
        if (!SetPrinterDataValue(hPrinter, VALUE_CREATEFONT_DATA, nullptr, 0)) return FALSE;
        SHORT zero = 0;
        return SetPrinterDataValue(hPrinter, VALUE_CREATEFONT_NUMBER, &zero, sizeof zero);
    }
    auto* records = static_cast<CREATEFONT*>(mem);
    if (decoCount > 0) std::memcpy(records, decoFonts, sizeof(CREATEFONT) * static_cast<size_t>(decoCount));
    if (barCount > 0)
        std::memcpy(records + decoCount, barFonts, sizeof(CREATEFONT) * static_cast<size_t>(barCount));
    // The data first: a count is stored only for records that were stored.
    BOOL ok = SetPrinterDataValue(hPrinter, VALUE_CREATEFONT_DATA, records,
                                  sizeof(CREATEFONT) * static_cast<DWORD>(total));
    if (ok) ok = TransferCreateFontCount(hPrinter, printerName, total, 1) == total;
    GlobalFree(mem);
    return ok;
}

void WriteSheetCreateFonts(SHEETCONTEXT* context) {
    if (!context->Fonts.CreateFontsLoaded) return;
    WriteCreateFontData(context->Printer.Handle, context->Printer.Name, context->Fonts.DecoFontCount,
                        context->Fonts.BarFontCount, context->Fonts.DecoFonts, context->Fonts.BarFonts);
}

void WriteSheetAgfaTable(SHEETCONTEXT* context) {
    if (!context->TrueType.AgfaTableLoaded) return;
    WriteAgfaFontTable(context->Printer.Handle, context->Printer.Name, context->TrueType.AgfaFontTable);
}

void WriteSheetBarcodeTTTable(SHEETCONTEXT* context) {
    if (!context->TrueType.BarcodeTTTableLoaded) return;
    WriteBarTrueTypeTable(context->Printer.Handle, context->Printer.Name, context->TrueType.BarcodeTTFontTable);
}
