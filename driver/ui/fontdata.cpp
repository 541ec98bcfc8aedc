// The sheet's copies of the printer data kept outside the image: the create
// fonts, the settings-file names and the TrueType tables. Only what was read
// when the sheet opened is ever written back, so a sheet that did not read a
// table never replaces the stored one.
#include <cstring>

#include "driver/common/printerdata.h"
#include "driver/ui/sheet.h"
#include "platform/core/memory.h"

namespace {

// Names of the printer-data values that hold the two settings-file names.
inline constexpr WCHAR kBackupReadName[] = u"BackupFile Read Name";
inline constexpr WCHAR kBackupWriteName[] = u"BackupFile Write Name";

// In any other sheet mode, LoadSheetFontData returns at once: nothing is read and no Loaded flag
// is changed.
bool LoadsFonts(const SHEETCONTEXT* context) {
    return context->SheetMode == SHEETMODE_DOCUMENT || context->SheetMode == SHEETMODE_PREFERENCES;
}

void ReadName(SHEETCONTEXT* context, const WCHAR* value, WCHAR* dest) {
    // Zeroes the whole buffer before the read and forces the last element to 0 afterwards. A value
    // that fills the buffer, or a read that fails part-way, therefore still leaves a terminated
    // name.
    std::memset(dest, 0, BACKUP_NAME_CHARS * sizeof(WCHAR));
    GetPrinterDataValue(context->hPrinter, context->PrinterName, value, dest, BACKUP_NAME_CHARS * sizeof(WCHAR),
                        nullptr);
    dest[BACKUP_NAME_CHARS - 1] = 0;
}

}  // namespace

void LoadSheetFontData(SHEETCONTEXT* context) {
    if (!LoadsFonts(context)) return;
    // Both arrays are sized for MAX_CREATE_FONTS records, and the counts below are clamped to
    // that.
    constexpr size_t kListBytes = sizeof(CREATEFONT) * MAX_CREATE_FONTS;
    context->DecoFonts = static_cast<CREATEFONT*>(HeapAlloc(context->Heap, HEAP_ZERO_MEMORY, kListBytes));
    context->BarFonts = static_cast<CREATEFONT*>(HeapAlloc(context->Heap, HEAP_ZERO_MEMORY, kListBytes));
    // Both allocations must succeed. Otherwise CreateFontsLoaded stays unset, so
    // WriteSheetCreateFonts writes nothing. Any array that was allocated is still released by
    // FreeSheetFontData.
    if (context->DecoFonts != nullptr && context->BarFonts != nullptr) {
        int deco = 0, bar = 0;
        // A failed count is treated as no fonts at all.
        if (!CountCreateFonts(context->hPrinter, context->PrinterName, &deco, &bar)) deco = bar = 0;
        if (deco > MAX_CREATE_FONTS) deco = MAX_CREATE_FONTS;
        if (bar > MAX_CREATE_FONTS) bar = MAX_CREATE_FONTS;
        if (deco > 0 || bar > 0) {
            int read = ReadCreateFonts(context->hPrinter, context->PrinterName, deco, bar, context->DecoFonts,
                                       context->BarFonts);
            // If fewer records are read than were counted, both counts drop to 0 while
            // CreateFontsLoaded is still set to TRUE below.
            if (read != deco + bar) deco = bar = 0;
        }
        context->DecoFontCount = deco;
        context->BarFontCount = bar;
        context->CreateFontsLoaded = TRUE;
    }
    // The settings-file names and the TrueType table are read whatever happened to the font
    // arrays.
    ReadName(context, kBackupReadName, context->BackupReadName);
    ReadName(context, kBackupWriteName, context->BackupWriteName);
    context->AgfaTableLoaded = ReadAgfaFontTable(context->hPrinter, context->PrinterName, context->AgfaFontTable);
    // The barcode TrueType table has no control that edits it; it is not read.
}

// Resets the pointers, counts and flag, so a second call finds null pointers and frees nothing.
void FreeSheetFontData(SHEETCONTEXT* context) {
    if (context->DecoFonts != nullptr) HeapFree(context->Heap, 0, context->DecoFonts);
    if (context->BarFonts != nullptr) HeapFree(context->Heap, 0, context->BarFonts);
    context->DecoFonts = context->BarFonts = nullptr;
    context->DecoFontCount = context->BarFontCount = 0;
    context->CreateFontsLoaded = FALSE;
}

// Clamps both counts so that together they never exceed MAX_CREATE_FONTS; the barcode fonts get
// only what the decorated fonts leave. For example, with deco at MAX_CREATE_FONTS - 2 and bar at
// 5, bar becomes 2. Negative counts become 0.
BOOL WriteCreateFontData(HANDLE hPrinter, const WCHAR* /*printerName*/, int decoCount, int barCount,
                         const CREATEFONT* decoFonts, const CREATEFONT* barFonts) {
    if (decoCount < 0) decoCount = 0;
    if (barCount < 0) barCount = 0;
    if (decoCount > MAX_CREATE_FONTS) decoCount = MAX_CREATE_FONTS;
    if (barCount > MAX_CREATE_FONTS - decoCount) barCount = MAX_CREATE_FONTS - decoCount;
    int total = decoCount + barCount;
    // GPTR gives zeroed fixed memory. If it fails, an empty list is still written as a zero count
    // with empty data, while a non-empty list returns FALSE with nothing written.
    HGLOBAL mem = GlobalAlloc(GPTR, sizeof(CREATEFONT) * MAX_CREATE_FONTS);
    if (mem == nullptr) {
        if (total != 0) return FALSE;
        SHORT zero = 0;
        SetPrinterDataValue(hPrinter, VALUE_CREATEFONT_NUMBER, &zero, sizeof zero);
        SetPrinterDataValue(hPrinter, VALUE_CREATEFONT_DATA, nullptr, 0);
        return TRUE;
    }
    auto* records = static_cast<CREATEFONT*>(mem);
    if (decoCount > 0) std::memcpy(records, decoFonts, sizeof(CREATEFONT) * static_cast<size_t>(decoCount));
    if (barCount > 0)
        std::memcpy(records + decoCount, barFonts, sizeof(CREATEFONT) * static_cast<size_t>(barCount));
    // The count record holds the total, DRIVER_VERSION and 0. The data value then receives exactly
    // total records, not the whole buffer.
    CREATEFONTCOUNT count{static_cast<SHORT>(total), DRIVER_VERSION, 0};
    SetPrinterDataValue(hPrinter, VALUE_CREATEFONT_NUMBER, &count, sizeof count);
    SetPrinterDataValue(hPrinter, VALUE_CREATEFONT_DATA, records, sizeof(CREATEFONT) * static_cast<DWORD>(total));
    // The results of SetPrinterDataValue are not checked, so TRUE is returned even if a write
    // failed.
    GlobalFree(mem);
    return TRUE;
}

// Writes only a list that LoadSheetFontData actually read, so a sheet that never loaded the fonts
// cannot overwrite the stored list.
void WriteSheetCreateFonts(SHEETCONTEXT* context) {
    if (!context->CreateFontsLoaded) return;
    WriteCreateFontData(context->hPrinter, context->PrinterName, context->DecoFontCount, context->BarFontCount,
                        context->DecoFonts, context->BarFonts);
}

void WriteSheetAgfaTable(SHEETCONTEXT* context) {
    if (!context->AgfaTableLoaded) return;
    WriteAgfaFontTable(context->hPrinter, context->PrinterName, context->AgfaFontTable);
}

// Writes BARCODE_TT_TABLE_BYTES only when the flag is set. LoadSheetFontData neither reads this
// table nor sets its flag.
void WriteSheetBarcodeTTTable(SHEETCONTEXT* context) {
    if (!context->BarcodeTTTableLoaded) return;
    SetPrinterDataValue(context->hPrinter, VALUE_BARCODE_TT_TABLE, context->BarcodeTTFontTable,
                        BARCODE_TT_TABLE_BYTES);
}
