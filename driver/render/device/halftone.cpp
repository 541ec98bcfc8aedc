// Halftone table, defaults and dither cells.
#include "driver/render/device/halftone.h"

#include <cstring>

#include "driver/render/device/halftone_tables.h"

// Indexed by the devmode's Dither value (see GetHalftoneRow). The end row's PATTERN_NONE types
// make ActivateHalftone fall back to DefaultPattern, DefaultHTInfo and DefaultHTColorAdjust.
const HALFTONEROW HalftoneTable[HALFTONE_TABLE_ROWS] = {
    {PATTERN_THRESHOLD, ThresholdPattern, PATTERN_THRESHOLD, ThresholdPattern},  // none
    {PATTERN_MATRIX8, CoarsePattern, PATTERN_MATRIX8, CoarsePatternAlt},         // coarse
    {PATTERN_MATRIX8, FinePattern, PATTERN_MATRIX8, FinePatternAlt},             // fine
    {PATTERN_TABLE, LineArtTable, PATTERN_TABLE, LineArtTable},                  // line art
    {PATTERN_NONE, nullptr, PATTERN_NONE, nullptr},                              // end
};

const COLORADJUSTMENT DefaultHTColorAdjust = {24, 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

const DEVHTINFO DefaultHTInfo = {
    2,  // flags
    7,  // pattern size
    0,  // device pels
    {
        {6810, 3050, 0},     // red
        {2260, 6550, 0},     // green
        {1810, 500, 0},      // blue
        {2000, 2450, 0},     // cyan
        {5210, 2100, 0},     // magenta
        {4750, 5100, 0},     // yellow
        {3324, 3474, 10000}, // alignment white
        10000, 10000, 10000, // gamma
        1422, 952, 787, 495, 324, 248,  // dyes
    },
};

namespace {

// The row of a Dither value; a value outside the table takes the end row,
// whose defaults then apply.
const HALFTONEROW& GetHalftoneRow(LONG dither) {
    // For example, Dither 7 or -1 both give row 4, the end row. Its untyped patterns then lead to
    // the defaults at activation.
    if (dither < 0 || dither >= HALFTONE_TABLE_ROWS) return HalftoneTable[HALFTONE_TABLE_ROWS - 1];
    return HalftoneTable[dither];
}

}  // namespace

// CopyPattern copies exactly this many bytes. A type missing here gets 0, and its data is dropped,
// leaving zeros.
ULONG GetPatternSize(ULONG patternType) {
    switch (patternType) {
    case PATTERN_THRESHOLD: return 1;
    case PATTERN_TABLE: return 256;
    case PATTERN_MATRIX8: return 64;
    default: return 0;
    }
}

namespace {

// Writes an 8-row tile into the 16 x 16 cell: row r goes to rows r and r + 8,
// twice across.
void PutTile(DITHERCELL* cell, const BYTE rows[8]) {
    // Each row byte holds 8 one-bit pixels. Writing it to both bytes of rows r and r + 8 repeats
    // the 8 x 8 tile two by two over the 16 x 16 cell.
    for (int r = 0; r < 8; ++r) {
        cell->Rows[r][0] = cell->Rows[r][1] = rows[r];
        cell->Rows[r + 8][0] = cell->Rows[r + 8][1] = rows[r];
    }
}

void CopyPattern(HTPATTERN* to, ULONG type, const BYTE* data) {
    // Zeroes the whole pattern first, so bytes past the type's size, and all bytes of an unknown
    // type, read as zero.
    std::memset(to, 0, sizeof(*to));
    to->PatternType = type;
    const ULONG size = GetPatternSize(type);
    if (data != nullptr && size != 0) std::memcpy(to->PatternData, data, size);
}

}  // namespace

void BuildDitherCell(DITHERCELL* cell, ULONG grey, const BYTE* data, ULONG type) {
    // A level above 255 acts as white; for example, 300 becomes 255.
    if (grey > 255) grey = 255;
    BYTE rows[8];
    switch (type) {
    case PATTERN_THRESHOLD:
        // A single threshold byte decides the whole cell. With threshold 128, grey 100 gives all
        // 0x00 (palette index 0, black) and grey 200 gives all 0xFF (white).
        std::memset(cell, grey < data[0] ? 0x00 : 0xFF, sizeof(*cell));
        return;
    case PATTERN_MATRIX8:
        for (int r = 0; r < 8; ++r) {
            BYTE b = 0xFF;
            for (int c = 0; c < 8; ++c)
                if (grey < data[8 * r + c]) b = static_cast<BYTE>(b & ~(0x80u >> c));
            rows[r] = b;
        }
        PutTile(cell, rows);
        return;
    case PATTERN_TABLE:
        // Full white bypasses the table, whose tiles stop at index 255.
        if (grey == 255) {
            std::memset(cell, 0xFF, sizeof(*cell));
            return;
        }
        // The table holds 32 tiles of 8 rows each. Clearing the low 3 bits picks the tile, so grey
        // 77 and all of 72 to 79 use bytes 72 to 79.
        for (int r = 0; r < 8; ++r) rows[r] = data[(grey & ~7u) + r];
        PutTile(cell, rows);
        return;
    default:
        // An unknown type gives an all-black cell.
        std::memset(cell, 0, sizeof(*cell));
        return;
    }
}

void StageHalftone(HALFTONESTATE* staged, LONG dither, const DEVHTINFO& printerHTInfo,
                   const COLORADJUSTMENT& colorAdjust) {
    const HALFTONEROW& row = GetHalftoneRow(dither);
    // Both patterns are copied from the row whatever their type. An untyped pattern ends up all
    // zero.
    CopyPattern(&staged->Pattern, row.PatternType, row.PatternData);
    CopyPattern(&staged->Second, row.SecondType, row.SecondData);
    // The description and adjustment are always staged. Whether they are used depends on the
    // second pattern's type at activation.
    staged->HTInfo = printerHTInfo;
    staged->HTColorAdjust = colorAdjust;
}

void ActivateHalftone(HALFTONESTATE* active, const HALFTONESTATE& staged) {
    // A staged pattern with PATTERN_NONE, such as from the end row, is replaced by the 8 x 8
    // DefaultPattern matrix.
    if (staged.Pattern.PatternType != PATTERN_NONE) {
        active->Pattern = staged.Pattern;
    } else {
        CopyPattern(&active->Pattern, PATTERN_MATRIX8, DefaultPattern);
    }
    // The second pattern's type alone decides whether the printer's description and the devmode's
    // adjustment, or the defaults, are used.
    if (staged.Second.PatternType != PATTERN_NONE) {
        active->Second = staged.Second;
        active->HTInfo = staged.HTInfo;
        active->HTColorAdjust = staged.HTColorAdjust;
    } else {
        CopyPattern(&active->Second, PATTERN_MATRIX8, DefaultPattern);
        active->HTInfo = DefaultHTInfo;
        active->HTColorAdjust = DefaultHTColorAdjust;
    }
}
