// Records of the device-font module that the per-device block (PDEV)
// embeds: the text queues, the face records and the module itself, and the
// per-device events the module takes. The
// functions that build and read them are in fonts/fontmodule.h; this header
// needs only the basic types, so the PDEV can hold the module without
// pulling in the font tables or the engine interface.
#pragma once

#include <cstddef>

#include "platform/core/wintypes.h"

struct CREATEFONT;      // driver/common/createfont.h
struct IFIMETRICS;      // platform/engine/winddi.h
struct FD_GLYPHSET;

// Per-device events: raised by the per-device block at each step of its
// life; the paper state and then the font module take them.
enum PdevEvent : int {
    PDEVEVENT_ENABLE_PDEV = 1,
    PDEVEVENT_DISABLE_PDEV = 2,
    PDEVEVENT_END_DOC = 3,
    PDEVEVENT_START_PAGE = 4,
    PDEVEVENT_ENABLE_SURFACE = 5,
    PDEVEVENT_DISABLE_SURFACE = 6,
};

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
    WORD Rotation;                     // PageRotation from Orient and Flip
    WORD FaceCount;
    DWORD CurrentFace;                 // face index of the text being captured
    DWORD VerticalFace;                // 1 while that face begins with "@"
    FACERECORD* Faces;                 // FaceCount records
    FD_GLYPHSET* GlyphSet;             // loaded and fixed up
};
