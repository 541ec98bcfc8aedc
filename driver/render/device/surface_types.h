// Records of the band surface that the per-device block (PDEV) embeds: the
// band parameters and layout, the band table, the band bitmap as the raster
// writer sees it, the work and extra buffers, the halftone state, the palette
// words, and the driver's realised brush.
//
// The PDEV lays these out in its own field order; this header only defines
// the record types and their constants.
#pragma once

#include <cstddef>

#include "platform/core/wingdi.h"
#include "platform/core/wintypes.h"
#include "platform/engine/winddi.h"

// ---------------------------------------------------------------------------
// Band parameters: set once when the PDEV is initialised, never changed.
struct BANDPARAMS {
    LONG MinBands;           // lowest band count tried (below 1 counts as 1)
    LONG MaxBands;           // highest band count tried (above 128 counts as 128)
    LONG BandUnitX;          // horizontal granule in bytes (x 8 pixels)
    LONG BandUnitY;          // vertical granule in rows
    LONG BandDirection;      // odd: horizontal strips (17 top first); even: vertical (18 left first)
    LONG BandPassFlags;      // 4: bands marked BAND_REPEAT1; 8: a second repeat pass
    LONG PassCount;          // passes over the band table per page (0 and 1: one)
    LONG BandOptions;        // bit 0: mark for banding even with one band; bit 1: round strip width
    LONG RepeatLimit;        // repeat limit of BAND_REPEAT1 passes (-1 none)
    LONG SecondRepeatLimit;  // repeat limit of BAND_REPEAT2 passes (-1 none)
};
static_assert(sizeof(BANDPARAMS) == 40);
static_assert(offsetof(BANDPARAMS, BandDirection) == 16 && offsetof(BANDPARAMS, BandOptions) == 28);

inline constexpr LONG BANDOPT_MARK_BANDING = 0x1;
inline constexpr LONG BANDOPT_ROUND_WIDTH = 0x2;
inline constexpr LONG BANDPASS_REPEAT1 = 4;

// Sizes worked out by ComputeBandSize.
struct BANDLAYOUT {
    ULONG BandWidth;          // band bitmap width in pixels
    ULONG BandHeight;         // band bitmap height in rows
    ULONG BandRowBytes;
    ULONG EraseLeft;          // the rectangle EraseBand clears
    ULONG EraseTop;
    ULONG EraseRight;         // band row bytes x 8
    ULONG EraseBottom;        // band height
    ULONG PageOriginX;
    ULONG PageOriginY;
    ULONG RoundedPageWidth;   // printable width rounded up to BandUnitX x 8 pixels
    ULONG RoundedPageHeight;  // printable height rounded up to BandUnitY rows
    ULONG PageWidth;          // printable width in dots
    ULONG PageHeight;         // printable height in dots
    ULONG PageRowBytes;
    ULONG Reserved;
};
static_assert(sizeof(BANDLAYOUT) == 60);

// Band flags.
inline constexpr ULONG BAND_RASTER = 1;   // drawn into and rendered as raster
inline constexpr ULONG BAND_FINAL = 2;    // the whole-page entry that closes the table
inline constexpr ULONG BAND_REPEAT1 = 4;  // repeat-pass marks
inline constexpr ULONG BAND_REPEAT2 = 8;

struct BANDENTRY {
    ULONG X;              // origin on the page, dots
    ULONG Y;
    ULONG SurfaceWidth;   // size of the bitmap the band is drawn in
    ULONG SurfaceHeight;
    ULONG AreaWidth;      // part of the page the band covers
    ULONG AreaHeight;
    ULONG RowBytes;
    ULONG Flags;          // BAND_*
};
static_assert(sizeof(BANDENTRY) == 32 && offsetof(BANDENTRY, Flags) == 28);

inline constexpr int MAX_BANDS = 128;
inline constexpr int BAND_TABLE_ENTRIES = MAX_BANDS + 1;

// The band bitmap as the raster writer reads it.
struct BANDBITMAP {
    LONG Format;          // 0: 1 bit per pixel
    PVOID Bits;           // first row; set when a band is rendered
    ULONG BitmapWidth;    // pixels
    ULONG BitmapHeight;   // rows
    ULONG RowBytes;
    ULONG Rows;           // equal to BitmapHeight
};
static_assert(sizeof(BANDBITMAP) == 32 && offsetof(BANDBITMAP, Bits) == 8);

// ---------------------------------------------------------------------------
// Buffers.

struct BUFFERSLOT {
    PVOID Buffer;
    ULONG Size;
};
static_assert(sizeof(BUFFERSLOT) == 16);

// Work buffers: slots 7 to 10 are carved from one zero-filled block.
inline constexpr int WORK_BUFFER_SLOTS = 11;
inline constexpr int WB_DITHERCELLS = 7;
inline constexpr int WB_FILLCELLS = 8;
inline constexpr int WB_PACKETSCRATCH = 9;
inline constexpr int WB_OUTPUT = 10;
inline constexpr ULONG WB_DITHERCELLS_SIZE = 0x10000;
inline constexpr ULONG WB_FILLCELLS_SIZE = 0x10000;
inline constexpr ULONG WB_PACKETSCRATCH_SIZE = 0x40000;
// Headroom before the output buffer's data (room for a packet header).
inline constexpr ULONG OUTPUT_HEADROOM = 1024;

struct WORKBUFFERS {
    BUFFERSLOT Slots[WORK_BUFFER_SLOTS];
    PVOID Block;          // the one allocation slots 7 to 10 live in
};
static_assert(sizeof(WORKBUFFERS) == 184);

// Extra buffers: each a separate allocation of a size set at PDEV
// initialisation (0: not allocated). Slot 1 is the raster writer's scratch.
inline constexpr int EXTRA_BUFFER_SLOTS = 5;
inline constexpr int EB_RASTERSCRATCH = 1;

struct EXTRABUFFERS {
    BUFFERSLOT Slots[EXTRA_BUFFER_SLOTS];
};
static_assert(sizeof(EXTRABUFFERS) == 80);

// ---------------------------------------------------------------------------
// Halftone.

inline constexpr ULONG PATTERN_NONE = 0;
inline constexpr ULONG PATTERN_THRESHOLD = 1;  // one threshold byte
inline constexpr ULONG PATTERN_TABLE = 2;      // 32 groups of 8 row bytes
inline constexpr ULONG PATTERN_MATRIX8 = 3;    // 8 x 8 threshold matrix
inline constexpr int PATTERN_DATA_BYTES = 1024;

struct HTPATTERN {
    ULONG PatternType;                   // PATTERN_*
    BYTE PatternData[PATTERN_DATA_BYTES];
};
static_assert(sizeof(HTPATTERN) == 1028);

// The halftone in use: the pattern the dither cells are built from, the
// second pattern of the table row (kept, not read by any drawing), the
// device description the engine is told about and the colour adjustment its
// halftoning receives.
struct HALFTONESTATE {
    HTPATTERN Pattern;
    HTPATTERN Second;
    DEVHTINFO HTInfo;
    COLORADJUSTMENT HTColorAdjust;
};
static_assert(sizeof(HALFTONESTATE) == 2 * 1028 + 132 + 24);

// One grey level as a 16 x 16 one-bit pattern: 16 rows of 2 bytes, bit 7 of
// the first byte leftmost, 1 = white.
struct DITHERCELL {
    BYTE Rows[16][2];
};
static_assert(sizeof(DITHERCELL) == 32);
inline constexpr int DITHER_CELL_COUNT = 256;

// ---------------------------------------------------------------------------
// Palette: index 0 black, index 1 white.
inline constexpr ULONG DEVICE_PALETTE_ENTRIES = 2;

struct PALETTEINFO {
    ULONG EntryCount;                     // 2
    ULONG Entries[DEVICE_PALETTE_ENTRIES];  // 0x000000, 0xFFFFFF
};
static_assert(sizeof(PALETTEINFO) == 12);

// ---------------------------------------------------------------------------
// The driver's realisation of a dither-colour brush.
struct REALBRUSH {
    ULONG Color;   // the requested value, RB_DITHERCOLOR included
    USHORT Grey;   // 0 black to 255 white
    ULONG Valid;   // 1
};
static_assert(sizeof(REALBRUSH) == 12 && offsetof(REALBRUSH, Valid) == 8);

// Hooks the band surface takes over.
inline constexpr FLONG BAND_SURFACE_HOOKS =
    HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_PLGBLT | HOOK_TEXTOUT | HOOK_PAINT | HOOK_STROKEPATH |
    HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS | HOOK_STRETCHBLTROP |
    HOOK_TRANSPARENTBLT | HOOK_ALPHABLEND | HOOK_GRADIENTFILL;
static_assert(BAND_SURFACE_HOOKS == 0x3A5FF);
