// The device-font module: the packed font tables (resident, create, download
// and control fonts; barcode TrueType and outline faces), the face records
// the engine's font queries answer from, the Shift-JIS glyph set and the
// storage of the text queues. One FONTMODULE lives inside every per-device
// block and is driven by its events.
//
// This header only needs the basic types, so the per-device block can embed
// the module without pulling in the font tables or the engine interface.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

struct CREATEFONT;      // driver/common/createfont.h
struct DECOFONT;
struct BARFONT;
struct DEVMODEIMAGE;    // driver/common/devmode.h
struct DEVFONTENTRY;    // driver/render/fonts/devfont_tables.h
struct FONTATTR;
struct WIDTHTABLE;
struct DECOMETRICS;
struct NUMBERINGPARAM;
struct FONTCODEENTRY;
struct IFIMETRICS;      // platform/engine/winddi.h
struct FD_GLYPHSET;
struct PDEV;            // driver/render/device/pdev.h

// A packed font table: a 16-bit count, the 64-bit size of the allocation, one
// 64-bit record offset per font, then the records. Reached only through the
// accessors below (the fields sit at unaligned offsets).
struct FONTTABLE;

// ---------------------------------------------------------------------------
// Text queues (filled by the text capture, emptied at page output).

inline constexpr int TEXTITEM_BYTES_MAX = 2048;
inline constexpr int TEXTQUEUE_ITEMS = 10;
inline constexpr int TEXTQUEUE_COUNT = 100;

// One captured piece of text.
struct TEXTITEM {
    WORD FontId;        // as GetFontRecord takes it
    WORD VerticalFace;  // 1 when the face name began with "@"
    WORD Direction;     // 0, 900, 1800, 2700, or 9000 (vertical, not reversed)
    WORD Angle;         // rotation of the font
    WORD CharWidth;     // dots
    WORD CharHeight;    // dots
    SHORT FirstX;       // cell of the first character, band coordinates
    SHORT FirstY;
    SHORT LastX;        // cell of the last character
    SHORT LastY;
    WORD ByteCount;     // 0..2048; 0 marks a free item
    SHORT Advances[TEXTITEM_BYTES_MAX];  // by byte position of a character's first byte
    BYTE Text[TEXTITEM_BYTES_MAX];       // in the font's code page (UTF-16LE for file-name fonts)
    WORD Chars[TEXTITEM_BYTES_MAX];      // UTF-16 character by byte position
    WORD Simulation;    // outline faces: 1 bold, 2 italic, 3 both
};
static_assert(sizeof(TEXTITEM) == 10264);
static_assert(offsetof(TEXTITEM, ByteCount) == 20 && offsetof(TEXTITEM, Advances) == 22);
static_assert(offsetof(TEXTITEM, Text) == 4118 && offsetof(TEXTITEM, Chars) == 6166);
static_assert(offsetof(TEXTITEM, Simulation) == 10262);

struct TEXTQUEUE {
    WORD Count;  // items in use
    TEXTITEM Items[TEXTQUEUE_ITEMS];
};
static_assert(sizeof(TEXTQUEUE) == 102642);

// ---------------------------------------------------------------------------
// Faces shown to the engine.

inline constexpr ULONG IFIMETRICS_BLOCK_BYTES = 644;
inline constexpr int FONT_UNITS_PER_EM = 8782;

struct FACERECORD {
    WORD One;                 // 1
    WORD Zero;                // 0
    DWORD Reserved;           // 0
    IFIMETRICS* Ifi;          // IFIMETRICS_BLOCK_BYTES block, or null
    FLOAT Xform[4];           // last font transform (eM11, eM12, eM21, eM22)
    SHORT EmHeight;           // font units of the last realised font
    WORD Widths[256];         // advance widths in font units by single-byte code
    WORD FontIndex;           // index of its font in the device-font table
};

// ---------------------------------------------------------------------------
// The module.

struct FONTMODULE {
    FONTTABLE* DeviceTable;            // owned
    FONTTABLE* BarcodeTTTable;         // 12 fonts, or null
    FONTTABLE* OutlineTable;           // 4 fonts, or null
    TEXTQUEUE* TextQueues[TEXTQUEUE_COUNT];
    const WCHAR* PrinterName;          // the per-device printer name
    HANDLE PrinterHandle;
    WORD DecoCount;                    // decorated create fonts
    WORD BarCount;                     // barcode create fonts
    CREATEFONT* DecoFonts;             // only while the tables are built
    CREATEFONT* BarFonts;
    SHORT Resolution;                  // HeadDensity, dots per inch
    WORD Rotation;                     // 0..3 from Orient and Flip
    WORD FaceCount;
    DWORD CurrentFace;                 // face index of the text being captured
    DWORD VerticalFace;                // 1 while that face begins with "@"
    FACERECORD* Faces;                 // FaceCount records
    FD_GLYPHSET* GlyphSet;             // loaded and fixed up
};

// Font-module events, raised by the per-device block.
inline constexpr int FONTEVENT_ENABLE_PDEV = 1;
inline constexpr int FONTEVENT_DISABLE_PDEV = 2;
inline constexpr int FONTEVENT_END_DOC = 3;
inline constexpr int FONTEVENT_START_PAGE = 4;
inline constexpr int FONTEVENT_ENABLE_SURFACE = 5;
inline constexpr int FONTEVENT_DISABLE_SURFACE = 6;

// ---------------------------------------------------------------------------
// Life cycle.

// Event 1 opens the module, 2 closes it, 4 resets the text queues; the others
// succeed and do nothing. Nonzero for success.
BOOL FontModuleEvent(PDEV* pdev, const DEVMODEIMAGE* image, int event);
// Builds everything the module holds from the printer's data; the glyph set
// comes from `ownModule`, the driver's own file loaded by EngLoadModule.
// 0 at the first failure; whatever was built is then released.
BOOL OpenFontModule(FONTMODULE* module, const WCHAR* printerName, HANDLE hPrinter, const DEVMODEIMAGE* image,
                    HANDLE ownModule);
void CloseFontModule(FONTMODULE* module);
BOOL ResetFontModule(FONTMODULE* module);
// The face count the per-device block reports to the engine.
ULONG ReportFontCount(const FONTMODULE* module);
// The full path of the driver's own file in a 260-character buffer (at most
// 259 characters kept); 0 when it cannot be had.
BOOL GetOwnModulePath(WCHAR* buffer);

// Building (parts of OpenFontModule).
BOOL LoadFontModule(FONTMODULE* module, const WCHAR* printerName, HANDLE hPrinter, const DEVMODEIMAGE* image);
void FreeFontModule(FONTMODULE* module);
inline constexpr int CREATEFONTS_LOAD = 1;
inline constexpr int CREATEFONTS_FREE = 2;
BOOL LoadCreateFonts(FONTMODULE* module, int mode);
inline constexpr int TEXTQUEUE_ALLOC = 1;
inline constexpr int TEXTQUEUE_FREE = 2;
BOOL LoadTextQueue(FONTMODULE* module, int n, int mode);
void ResetTextQueues(FONTMODULE* module);
BOOL AllocFontTables(FONTMODULE* module);
BOOL BuildFontTables(FONTMODULE* module);
void SetFontRotation(FONTMODULE* module, const DEVMODEIMAGE* image);
void SetFontResolution(FONTMODULE* module, const DEVMODEIMAGE* image);
int GetDownloadFontCount(const FONTMODULE* module);
// The DevFontTable row of a decorated font's resident font, or 0xFFFF.
WORD FindResidentFont(const DECOFONT* deco);
int GetDownloadFontCodeCount(const FONTMODULE* module, int n);

// ---------------------------------------------------------------------------
// Font tables.

WORD FontTableCount(const FONTTABLE* table);
ULONGLONG FontTableSize(const FONTTABLE* table);
// The offset of record n, 0 when n is not below the count.
ULONGLONG FontTableRecordOffset(const FONTTABLE* table, size_t n);
void SetFontTableRecordOffset(FONTTABLE* table, size_t n, ULONGLONG offset);

// The record of a font id: 0x1000 set: the barcode TrueType table; 0x2000
// set: the outline table; else the device-font table. Null when the index is
// not below the table's count or the table is absent.
const BYTE* GetFontRecord(const FONTMODULE* module, WORD id);

// Copy-out accessors: nonzero when the record and the part exist.
BOOL GetFontEntry(const FONTMODULE* module, DEVFONTENTRY* dest, WORD id);
BOOL GetFontAttr(const FONTMODULE* module, FONTATTR* dest, WORD id);
BOOL GetFontWidths(const FONTMODULE* module, WIDTHTABLE* dest, WORD id);
BOOL GetFontMetrics(const FONTMODULE* module, DECOMETRICS* dest, WORD id);
BOOL GetCreateFontBody(const FONTMODULE* module, BYTE* dest, WORD id);  // 2992 bytes
BOOL GetFontExtra(const FONTMODULE* module, NUMBERINGPARAM* dest, WORD id);
BOOL GetFontCodeEntry(const FONTMODULE* module, FONTCODEENTRY* dest, WORD id, DWORD n);

// Record writers: copy a part to `at` and answer its size.
size_t PutFontEntry(BYTE* at, const DEVFONTENTRY* src);
size_t PutFontAttr(BYTE* at, const FONTATTR* src);
size_t PutWidthTable(BYTE* at, const WIDTHTABLE* src);
size_t PutFontMetrics(BYTE* at, const DECOMETRICS* src);
size_t PutCreateFontBody(BYTE* at, const BYTE* src);
size_t PutFontExtra(BYTE* at, const NUMBERINGPARAM* src);
void SetDeviceFontOffset(FONTMODULE* module, size_t n, ULONGLONG offset);
void SetBarcodeTTFontOffset(FONTMODULE* module, size_t n, ULONGLONG offset);
void SetAgfaFontOffset(FONTMODULE* module, size_t n, ULONGLONG offset);

// Ignores one leading "@", then compares the whole name with the barcode TrueType
// table (index | 0x1000), the outline table (index | 0x2000), then the
// device-font table (index); 4095 when none has it.
WORD FindFontByFace(const FONTMODULE* module, const WCHAR* faceName);

// 0.1 mm (unit 0) or 0.001 inch (unit 1) to dots; other units unchanged.
WORD ToDots(int unit, int resolution, int value);

// Field accessors used by the text capture and the text commands.
TEXTQUEUE* GetTextQueue(const FONTMODULE* module, int n);
const DECOFONT* GetDecoFontBody(const FONTMODULE* module, int n);
const BARFONT* GetBarFontBody(const FONTMODULE* module, int n);

// ---------------------------------------------------------------------------
// Faces and font queries.

WORD CountFontFaces(const FONTMODULE* module);
BOOL BuildIfiMetrics(FONTMODULE* module, size_t recordsBytes);
ULONG GetIfiMetricsSize();
void FreeFontBuffer(FACERECORD* face);
// The glyph-set resource of the driver's own module, and its size.
const void* FindGlyphSetResource(HANDLE ownModule, ULONG* size);
// Copies the glyph set into a block of its own and points each run at its
// handles; null when the resource is missing or malformed.
FD_GLYPHSET* LoadGlyphSet(const void* resource, ULONG size);

// Advance of a code in font units.
WORD GetCharWidth(const FACERECORD* face, WORD code);
// Smallest n >= max(|a|, |b|) with n * n >= a * a + b * b.
LONG IntHypot(LONG a, LONG b);
// A height in dots at a resolution, to font units; signed.
SHORT ScaleFontHeight(LONG value, LONG resolution);
