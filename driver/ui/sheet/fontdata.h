// The font data of a sheet in the printer's data: the create-font lists, the
// settings-file names and the TrueType tables, read when a sheet opens and
// written back when it is applied.
#pragma once

#include "driver/common/createfont.h"
#include "driver/ui/sheet/sheetcontext.h"

// Reads the create fonts, the settings-file names and the TrueType table
// (document and printing-preferences sheets only) and frees them.
void LoadSheetFontData(SHEETCONTEXT* context);
void FreeSheetFontData(SHEETCONTEXT* context);
// Barcode fonts first, at most 70; decorated fonts at most what is left of 70.
void TrimCreateFontCounts(int* decoCount, int* barCount);
// Stores the lists, trimmed as above: "CreateFont Data" first, then
// "CreateFont Number" only when the data was stored; answers whether both were.
BOOL WriteCreateFontData(HANDLE hPrinter, const WCHAR* printerName, int decoCount, int barCount,
                         const CREATEFONT* decoFonts, const CREATEFONT* barFonts);
// Writes what the sheet loaded: the create fonts, "Agfa TrueType Font" and,
// when asked, "Barcode Truetype Font".
void WriteSheetCreateFonts(SHEETCONTEXT* context);
void WriteSheetAgfaTable(SHEETCONTEXT* context);
void WriteSheetBarcodeTTTable(SHEETCONTEXT* context);
