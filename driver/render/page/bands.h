// The band table of a page: its sizes for a band count, the walk from band
// to band, clearing the current band, and the band-flag decisions the page
// flow and the drawing hooks share.
#pragma once

#include "driver/render/device/surface_types.h"
#include "platform/engine/winddi.h"

struct PDEV;

// ((a + b - 1) / b + c - 1) / c x c in signed arithmetic (b and c > 0).
inline LONG CeilToMultipleOf(LONG a, LONG b, LONG c) { return ((a + b - 1) / b + c - 1) / c * c; }

// Band size for `count` bands: fills BANDLAYOUT, BandTable and BandCount,
// and answers the band bitmap size and its row bytes.
void ComputeBandSize(PDEV* pdev, LONG count, SIZEL* bandSize, ULONG* rowBytes);

// Makes `band` the current band and its page position the band origin.
void MoveToBand(PDEV* pdev, LONG band);

// Clears the band surface to white (colour index 1) over the erase
// rectangle of the band layout.
BOOL EraseBand(SURFOBJ* pso);

// The current band is a raster band without repeat marks: it is drawn into
// and rendered.
bool IsPlainRasterBand(const PDEV* pdev);
// True while drawing into the current band is suppressed: not a plain
// raster band, or a surface kind that takes no drawing.
bool IsBandSuppressed(const PDEV* pdev);
