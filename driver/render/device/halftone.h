// The driver's halftone: the table the devmode's Dither indexes, the
// defaults used without a table entry, the dither cells built from a
// pattern, and the grey level of a colour.
#pragma once

#include "driver/common/devmode.h"
#include "driver/render/device/surface_types.h"

// One row of the halftone table: a pattern by type and data, and a second
// pattern (carried with the state; no drawing reads it).
struct HALFTONEROW {
    ULONG PatternType;
    const BYTE* PatternData;
    ULONG SecondType;
    const BYTE* SecondData;
};

inline constexpr int HALFTONE_TABLE_ROWS = 5;  // Dither 0 to 3, then the end row
extern const HALFTONEROW HalftoneTable[HALFTONE_TABLE_ROWS];


// Bytes of pattern data of a type: 1, 256 or 64 for threshold, table and
// matrix; 0 for any other.
ULONG GetPatternSize(ULONG patternType);

// The colour adjustment and device halftone description used when the table
// row names no second pattern.
extern const COLORADJUSTMENT DefaultHTColorAdjust;
extern const DEVHTINFO DefaultHTInfo;

// Grey level of an RGB (0x00BBGGRR): (5R + 9G + 2B) / 16, 0 black, 255 white.
inline ULONG GreyLevel(ULONG rgb) {
    const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    return (5 * r + 9 * g + 2 * b) / 16;
}

// Builds the 16 x 16 cell of grey level `grey` (0 to 255) from a pattern.
void BuildDitherCell(DITHERCELL* cell, ULONG grey, const BYTE* patternData, ULONG patternType);

// Staging of the halftone for a device: the row of `dither` (pattern data
// copied by its size, the rest zero), the printer's halftone description
// and the devmode's colour adjustment.
void StageHalftone(HALFTONESTATE* staged, LONG dither, const DEVHTINFO& printerHTInfo,
                   const COLORADJUSTMENT& colorAdjust);

// The halftone in use, from the staged one: its pattern when it has a type
// (else the default matrix); its second pattern, description and colour
// adjustment when the second pattern has a type, else the defaults.
void ActivateHalftone(HALFTONESTATE* active, const HALFTONESTATE& staged);
