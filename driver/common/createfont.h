// Create-font records and the TrueType mapping tables kept in printer data:
// "CreateFont Number", "CreateFont Data", "Agfa TrueType Font" and
// "Barcode Truetype Font".
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

inline constexpr int FONTNAME_CHARS = 32;
inline constexpr SHORT CREATEFONT_KIND_DECORATED = 0;
inline constexpr SHORT CREATEFONT_KIND_BARCODE = 1;
inline constexpr SHORT CREATEFONT_KIND_TRUETYPE = 2;
inline constexpr int MAX_CREATE_FONTS = 70;
inline constexpr int CREATEFONT_BODY_BYTES = 3070;

struct DECOFONT {
    WCHAR DecoFontName[FONTNAME_CHARS];
    WCHAR ResiFontName[FONTNAME_CHARS];
    SHORT Decorate;
    SHORT Size;
    SHORT SizeX;
    SHORT SizeY;
    SHORT ExpandX;
    SHORT ExpandY;
    SHORT Unit;
    SHORT Pitch;
    SHORT Rotate;
    SHORT ColorRevolution;
    SHORT Smoothing;
    SHORT Bold;
    SHORT OutlineStyle;
    SHORT Range;
    SHORT Mode;
    SHORT PrintNum;
    SHORT Incriment;
    SHORT ActivateData;
    SHORT NegativeData;
};
static_assert(sizeof(DECOFONT) == 166);
static_assert(offsetof(DECOFONT, ResiFontName) == 64 && offsetof(DECOFONT, Decorate) == 128);
static_assert(offsetof(DECOFONT, Unit) == 140 && offsetof(DECOFONT, Pitch) == 142);
static_assert(offsetof(DECOFONT, Range) == 154 && offsetof(DECOFONT, NegativeData) == 164);

inline constexpr int BARCODEPARAM_BYTES = CREATEFONT_BODY_BYTES - 80;

struct BARFONT {
    WCHAR BarFontName[FONTNAME_CHARS];
    SHORT FontCategory;
    SHORT BarcodeKind;
    SHORT Range;
    SHORT Mode;
    SHORT PrintNum;
    SHORT Incriment;
    SHORT ActiveData;
    SHORT NegativeData;
    BYTE BarcodeParam[BARCODEPARAM_BYTES];  // the barcode parameters of the kind
};
static_assert(sizeof(BARFONT) == CREATEFONT_BODY_BYTES);
static_assert(offsetof(BARFONT, FontCategory) == 64 && offsetof(BARFONT, BarcodeKind) == 66);
static_assert(offsetof(BARFONT, NegativeData) == 78 && offsetof(BARFONT, BarcodeParam) == 80);

struct CREATEFONT {
    WCHAR FontName[FONTNAME_CHARS];
    SHORT FontKind;
    union {
        DECOFONT Deco;
        BARFONT Bar;
        BYTE Body[CREATEFONT_BODY_BYTES];
    };
};
static_assert(sizeof(CREATEFONT) == 3136);
static_assert(offsetof(CREATEFONT, FontKind) == 64 && offsetof(CREATEFONT, Body) == 66);

struct CREATEFONTCOUNT {
    SHORT Count;
    WORD Version;
    WORD Reserved;
};
static_assert(sizeof(CREATEFONTCOUNT) == 6);

inline constexpr int AGFA_FONT_COUNT = 4;
inline constexpr int BARCODE_TT_FONT_COUNT = 12;
inline constexpr DWORD AGFA_TABLE_BYTES = AGFA_FONT_COUNT * sizeof(CREATEFONT);
inline constexpr DWORD BARCODE_TT_TABLE_BYTES = BARCODE_TT_FONT_COUNT * sizeof(CREATEFONT);
static_assert(AGFA_TABLE_BYTES == 12544 && BARCODE_TT_TABLE_BYTES == 37632);

inline constexpr WCHAR VALUE_CREATEFONT_NUMBER[] = u"CreateFont Number";
inline constexpr WCHAR VALUE_CREATEFONT_DATA[] = u"CreateFont Data";
inline constexpr WCHAR VALUE_AGFA_TABLE[] = u"Agfa TrueType Font";
inline constexpr WCHAR VALUE_BARCODE_TT_TABLE[] = u"Barcode Truetype Font";

// One barcode TrueType face and its barcode kind; kind 65535 ends the table.
struct BARCODEFACE {
    const WCHAR* FaceName;
    WORD BarcodeKind;
};
inline constexpr WORD BARCODEFACE_END = 65535;
extern const BARCODEFACE BarcodeFaceTable[];

// True when "CreateFont Number" is exactly 6 bytes and carries DRIVER_VERSION.
BOOL CheckCreateFontVersion(HANDLE hPrinter);

// The count word of "CreateFont Number", or 0 unless exactly 6 bytes came back.
int ReadCreateFontCount(HANDLE hPrinter, const WCHAR* printerName);

// Counts the decorated and barcode records of "CreateFont Data". No records
// (both 0, success) when the version or count does not qualify: a count of 0
// or below, or above 70. Failure when the data cannot be read or memory is
// short.
BOOL CountCreateFonts(HANDLE hPrinter, const WCHAR* printerName, int* decoCount, int* barCount);

// Copies the records of "CreateFont Data", in stored order, into the two
// arrays, never more than `decoCount` decorated and `barCount` barcode ones.
// The stored value must be exactly (decoCount + barCount) records long.
// Answers the number of records copied.
int ReadCreateFonts(HANDLE hPrinter, const WCHAR* printerName, int decoCount, int barCount, CREATEFONT* decoArray,
                    CREATEFONT* barArray);

// Fills the four default outline-font mapping records.
void SetAgfaFontDefaults(CREATEFONT* table);
// Stores the table as "Agfa TrueType Font".
BOOL WriteAgfaFontTable(HANDLE hPrinter, const WCHAR* printerName, const CREATEFONT* table);
// Reads "Agfa TrueType Font"; when it is missing or of another size the
// table receives the defaults, which are written back. True in both cases.
BOOL ReadAgfaFontTable(HANDLE hPrinter, const WCHAR* printerName, CREATEFONT* table);

// Reads "Barcode Truetype Font"; the table is left as it was unless the value
// is exactly twelve records long.
BOOL ReadBarcodeTTFontTable(HANDLE hPrinter, const WCHAR* printerName, CREATEFONT* table);
