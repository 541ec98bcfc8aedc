// Records of the device-font tables and the driver's built-in font data:
// the resident fonts (DevFontTable) with their attribute rows and width
// tables, the printer-control pseudo fonts, the fallback entry, the resident
// character cells and the outline-font codes.
//
// Records are stored packed in the font tables; the structures below have
// exactly the stored layout. DEVFONTENTRY holds 64-bit fields at unaligned
// offsets, so it is packed: copy it whole, or move those fields with memcpy,
// instead of taking pointers or references to them.
#pragma once

#include "platform/core/wintypes.h"

#include <cstddef>

// Font kind (DEVFONTENTRY::Kind): the low byte names the kind, the high bits
// qualify it.
constexpr WORD FONTKIND_RESIDENT = 0x0001;    // built-in resident font
constexpr WORD FONTKIND_DOWNLOAD = 0x0004;    // download font
constexpr WORD FONTKIND_BARCODE = 0x0008;     // barcode font
constexpr WORD FONTKIND_CONTROL = 0x0010;     // printer-control pseudo font
constexpr WORD FONTKIND_LOGO = 0x0020;        // download logo font, one character at a time
constexpr WORD FONTKIND_OUTLINE = 0x0040;     // outline-font face
// Download fonts carry one of these two, by the word at byte 72 of their record.
constexpr WORD FONTKIND_DLWORD72_ZERO = 0x0100;
constexpr WORD FONTKIND_DLWORD72_NONZERO = 0x0200;
constexpr WORD FONTKIND_OUTLINE_DECO = 0x0800;  // outline face whose Decorate is 1
constexpr WORD FONTKIND_DECORATED = 0x1000;   // decorated create font with DECOMETRICS
constexpr WORD FONTKIND_DATA = 0x2000;        // the text is the data itself
constexpr WORD FONTKIND_FILE = 0x4000;        // the text names a file whose contents are sent
constexpr WORD FONTKIND_NUMBERING = 0x8000;   // sequential numbering, has NUMBERINGPARAM

// Row flags (DEVFONTENTRY::Flag).
constexpr WORD FONTROW_OWN = 1;      // a font of its own
constexpr WORD FONTROW_VARIANT = 3;  // kanji variant reached only by the resident-font search
constexpr WORD FONTROW_END = 4;      // end row

constexpr WORD kFontTableEndId = 0xFFFF;   // id of the end row of every built-in table
constexpr WORD kFallbackFontId = 4096;     // id that the lookups use for the fallback entry
constexpr WORD kFontIdBarcodeTT = 0x1000;  // id flag: index into the barcode TrueType table
constexpr WORD kFontIdOutline = 0x2000;    // id flag: index into the outline table
constexpr WORD kNoDeviceFont = 4095;

constexpr size_t kFaceNameChars = 32;
constexpr size_t kFontCodeBytes = 8;

#pragma pack(push, 1)
// The 146-byte head of every font record and the row of the built-in tables.
struct DEVFONTENTRY {
    WORD Id;                          // 0
    WORD Flag;                        // 2
    WCHAR FaceName[kFaceNameChars];   // 4, zero-terminated
    WORD Kind;                        // 68
    DWORD CodeCount;                  // 70, code-map entries (download fonts)
    char HorzCode[kFontCodeBytes];    // 74, ASCII, zero-padded
    char VertCode[kFontCodeBytes];    // 82
    ULONGLONG AttrOffset;             // 90, offsets from the record's start, 0 = absent
    ULONGLONG DecoMetricsOffset;      // 98
    ULONGLONG BodyOffset;             // 106, create-font body
    ULONGLONG NumberingOffset;        // 114
    ULONGLONG WidthOffset;            // 122
    ULONGLONG CodeMapOffset;          // 130
    ULONGLONG RecordSize;             // 138, size of the whole record
};
#pragma pack(pop)

static_assert(sizeof(DEVFONTENTRY) == 146);
static_assert(offsetof(DEVFONTENTRY, FaceName) == 4);
static_assert(offsetof(DEVFONTENTRY, Kind) == 68);
static_assert(offsetof(DEVFONTENTRY, CodeCount) == 70);
static_assert(offsetof(DEVFONTENTRY, HorzCode) == 74);
static_assert(offsetof(DEVFONTENTRY, VertCode) == 82);
static_assert(offsetof(DEVFONTENTRY, AttrOffset) == 90);
static_assert(offsetof(DEVFONTENTRY, DecoMetricsOffset) == 98);
static_assert(offsetof(DEVFONTENTRY, BodyOffset) == 106);
static_assert(offsetof(DEVFONTENTRY, NumberingOffset) == 114);
static_assert(offsetof(DEVFONTENTRY, WidthOffset) == 122);
static_assert(offsetof(DEVFONTENTRY, CodeMapOffset) == 130);
static_assert(offsetof(DEVFONTENTRY, RecordSize) == 138);

// Font attributes, 26 bytes; the rows of the built-in attribute table.
struct FONTATTR {
    WORD Id;           // 0
    WORD Resolution;   // 2, dots per inch the row holds for, 0 = any
    BYTE Pitch;        // 4, 1 fixed, 2 proportional
    BYTE Family;       // 5
    BYTE CharSet;      // 6, 128 Shift-JIS, 0 ANSI
    BYTE Reserved;     // 7
    WORD Weight;       // 8
    WORD Italic;       // 10
    WORD ExtraHeight;  // 12, dots added to a captured text item's height
    WORD Ascent;       // 14, dots
    WORD Height;       // 16, cell height
    WORD AvgWidth;     // 18
    WORD MaxWidth;     // 20
    BYTE FirstChar;    // 22
    BYTE LastChar;     // 23
    WORD DoubleByte;   // 24, 1 for a font of double-byte characters
};
static_assert(sizeof(FONTATTR) == 26);
static_assert(offsetof(FONTATTR, Pitch) == 4);
static_assert(offsetof(FONTATTR, Weight) == 8);
static_assert(offsetof(FONTATTR, ExtraHeight) == 12);
static_assert(offsetof(FONTATTR, Ascent) == 14);
static_assert(offsetof(FONTATTR, MaxWidth) == 20);
static_assert(offsetof(FONTATTR, FirstChar) == 22);
static_assert(offsetof(FONTATTR, DoubleByte) == 24);

// Widths in dots by single-byte code; 0 means the average width applies.
struct WIDTHTABLE {
    WORD Id;
    WORD Widths[256];
};
static_assert(sizeof(WIDTHTABLE) == 514);
static_assert(offsetof(WIDTHTABLE, Widths) == 2);

// Metrics of a decorated create font, from its DECOFONT.
struct DECOMETRICS {
    WORD SizeX;  // dots
    WORD SizeY;  // dots
    WORD ExpandX;
    WORD ExpandY;
    WORD Rotate;
    WORD Pitch;
    WORD ColorRevolution;
    WORD OutlineStyle;
    WORD Smoothing;
    WORD Bold;
};
static_assert(sizeof(DECOMETRICS) == 20);

// Sequential numbering of a create font or outline face.
struct NUMBERINGPARAM {
    WORD Mode;
    WORD PrintNum;
    WORD Incriment;
    WORD ActivateData;
    WORD NegativeData;
};
static_assert(sizeof(NUMBERINGPARAM) == 10);

// One code-map entry of a download font.
struct FONTCODEENTRY {
    WORD Code;    // the character in the font's code page, first byte low
    WORD Second;  // second word of the DLFONTCODE
    WORD Width;   // dots
    WCHAR Char;   // the UTF-16 character
};
static_assert(sizeof(FONTCODEENTRY) == 8);

// Layout of a FONTTABLE: count, allocation size, then one offset per font.
constexpr size_t kFontTableCountAt = 0;
constexpr size_t kFontTableSizeAt = 2;
constexpr size_t kFontTableOffsetsAt = 10;

// Sizes of the parts and of the records by source.
constexpr size_t kCreateFontBodyBytes = 2992;
constexpr size_t kResidentRecordBytes = 686;   // entry, FONTATTR, WIDTHTABLE
constexpr size_t kDecoratedRecordBytes = 716;  // + DECOMETRICS, NUMBERINGPARAM
constexpr size_t kBarcodeRecordBytes = 3174;   // entry, FONTATTR, body, NUMBERINGPARAM
constexpr size_t kControlRecordBytes = 172;    // entry, FONTATTR
constexpr size_t kOutlineRecordBytes = 182;    // entry, FONTATTR, NUMBERINGPARAM
constexpr size_t DownloadRecordBytes(size_t codes) { return kResidentRecordBytes + codes * sizeof(FONTCODEENTRY); }
constexpr size_t kBarcodeTTFonts = 12;
constexpr size_t kBarcodeTTTableBytes = 38194;
constexpr size_t kOutlineFonts = 4;
constexpr size_t kOutlineTableBytes = 770;

static_assert(kResidentRecordBytes == sizeof(DEVFONTENTRY) + sizeof(FONTATTR) + sizeof(WIDTHTABLE));
static_assert(kDecoratedRecordBytes == kResidentRecordBytes + sizeof(DECOMETRICS) + sizeof(NUMBERINGPARAM));
static_assert(kBarcodeRecordBytes ==
              sizeof(DEVFONTENTRY) + sizeof(FONTATTR) + kCreateFontBodyBytes + sizeof(NUMBERINGPARAM));
static_assert(kControlRecordBytes == sizeof(DEVFONTENTRY) + sizeof(FONTATTR));
static_assert(kOutlineRecordBytes == sizeof(DEVFONTENTRY) + sizeof(FONTATTR) + sizeof(NUMBERINGPARAM));
static_assert(kBarcodeTTTableBytes == kFontTableOffsetsAt + kBarcodeTTFonts * (8 + kBarcodeRecordBytes));
static_assert(kOutlineTableBytes == kFontTableOffsetsAt + kOutlineFonts * (8 + kOutlineRecordBytes));

// A resident size code (DECOFONT Size) and its character cell in dots.
struct RESIDENTCELL {
    WORD Size;
    WORD Width;
    WORD Height;
};

// Built-in tables. Each of DevFontTable, ControlFontTable, FontAttrTable and
// WidthTables ends with a row of id 0xFFFF. The layout fields of the built-in
// entries (part offsets, record size) are 0: the table builder sets them for
// the record it writes.
constexpr size_t kDevFontRows = 51;       // rows before the end row
constexpr size_t kResidentFontCount = 41; // rows of flag 1
constexpr size_t kControlFontRows = 2;
constexpr size_t kFontAttrRows = 51;
constexpr size_t kWidthTableRows = 15;
constexpr size_t kResidentCellRows = 20;

extern const DEVFONTENTRY DevFontTable[kDevFontRows + 1];
extern const DEVFONTENTRY ControlFontTable[kControlFontRows + 1];
extern const DEVFONTENTRY FallbackFontEntry;
extern const FONTATTR FontAttrTable[kFontAttrRows + 1];
extern const FONTATTR ControlFontAttr;    // the printer-control pseudo fonts
extern const FONTATTR FallbackFontAttr;   // fonts without an attribute row of their own
extern const FONTATTR OutlineIdFontAttr;  // what a lookup answers for an id with 0x2000 set
extern const WIDTHTABLE WidthTables[kWidthTableRows + 1];
extern const RESIDENTCELL ResidentCellTable[kResidentCellRows];
extern const char OutlineFontCodes[kOutlineFonts][kFontCodeBytes];

// Attribute lookup: an id with 0x2000 set gets OutlineIdFontAttr; else
// the id's row when its resolution is 0 or the given one; else FallbackFontAttr.
const FONTATTR& LookupFontAttr(WORD id, SHORT resolution);

// Width-table lookup from the first row; an id without a row gets the end row
// (all widths 0).
const WIDTHTABLE& LookupWidthTable(WORD id);

// The character cell of a resident size code; null for any other code.
const RESIDENTCELL* LookupResidentCell(WORD size);
