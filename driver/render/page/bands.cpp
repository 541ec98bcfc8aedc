// The band table of a page and the walk over it: the band sizes for a band
// count, the current band and its origin, clearing the band, and the one
// test of the band flags every decision uses.
#include "driver/render/page/bands.h"

#include <algorithm>
#include <cstring>

#include "driver/render/device/pdev.h"

namespace {

// Band sizes for one band count, before they are written into the PDEV.
struct BandSizes {
    // Band width in dots; the band table's X offsets step by it when bands split the width.
    LONG bandWidth;
    LONG bandHeight;
    // Bytes per scan line of a band, one bit per dot.
    LONG rowBytes;
};

// Keeps units and sizes at least 1, so no unit or step is ever zero.
LONG AtLeastOne(LONG v) { return v < 1 ? 1 : v; }

// An odd BandDirection means strips stacked down the page, so the height is split by count and the
// width is taken whole. Otherwise the width is split. X units are BandUnitX bytes, that is 8 dots
// each.
BandSizes SizesFor(const BANDPARAMS& bp, LONG w, LONG h, LONG count) {
    const LONG unitX = AtLeastOne(bp.BandUnitX) * 8;
    const LONG unitY = AtLeastOne(bp.BandUnitY);
    BandSizes s{};
    if (bp.BandDirection & 1) {
        const LONG rounded = CeilToMultipleOf(w, 1, unitX);
        s.bandWidth = (bp.BandOptions & BANDOPT_ROUND_WIDTH) ? rounded : w;
        s.bandHeight = CeilToMultipleOf(h, count, unitY);
        // Row bytes always follow the rounded width, even when the band width itself is left
        // unrounded.
        s.rowBytes = rounded / 8;
    } else {
        s.bandWidth = CeilToMultipleOf(w, count, unitX);
        s.bandHeight = CeilToMultipleOf(h, 1, unitY);
        s.rowBytes = s.bandWidth / 8;
    }
    return s;
}

}  // namespace

void ComputeBandSize(PDEV* pdev, LONG count, SIZEL* bandSize, ULONG* rowBytes) {
    const BANDPARAMS& bp = pdev->BandParams;
    // The printable area; an empty or negative one still gets a band of one
    // dot, so the divisions below never see zero.
    const LONG w = AtLeastOne(pdev->PageGeometry.PrintAreaWidthDots);
    const LONG h = AtLeastOne(pdev->PageGeometry.PrintAreaHeightDots);
    // The band count is clamped to 1..MAX_BANDS before the sizes are derived.
    count = std::clamp<LONG>(count, 1, MAX_BANDS);
    const BandSizes s = SizesFor(bp, w, h, count);
    const bool horizontal = (bp.BandDirection & 1) != 0;
    const LONG roundedW = CeilToMultipleOf(w, 1, AtLeastOne(bp.BandUnitX) * 8);
    const LONG roundedH = CeilToMultipleOf(h, 1, AtLeastOne(bp.BandUnitY));

    BANDLAYOUT& lay = pdev->BandLayout;
    lay = BANDLAYOUT{};
    lay.BandWidth = ULONG(s.bandWidth);
    lay.BandHeight = ULONG(s.bandHeight);
    lay.BandRowBytes = ULONG(s.rowBytes);
    // The erase rectangle spans the full row in dots. EraseLeft and EraseTop stay 0 from the reset
    // above.
    lay.EraseRight = ULONG(s.rowBytes) * 8;
    lay.EraseBottom = ULONG(s.bandHeight);
    lay.RoundedPageWidth = ULONG(roundedW);
    lay.RoundedPageHeight = ULONG(roundedH);
    lay.PageWidth = ULONG(w);
    lay.PageHeight = ULONG(h);
    lay.PageRowBytes = ULONG(s.rowBytes);

    // Strips across the page: H in band heights, or W in band widths.
    const LONG across = horizontal ? h : w;
    const LONG step = AtLeastOne(horizontal ? s.bandHeight : s.bandWidth);
    // The strip count is rounded up: a height of 1000 in bands of 300 gives 4.
    LONG bands = std::clamp<LONG>((across + step - 1) / step, 1, MAX_BANDS);

    std::memset(pdev->BandTable, 0, sizeof(pdev->BandTable));
    // Direction 17 (strips down the page) or 18 (strips across it) fills the table in page order.
    // Any other value fills it reversed, so entry 0 holds the far strip.
    const bool forward = horizontal ? bp.BandDirection == 17 : bp.BandDirection == 18;
    ULONG flags = BAND_RASTER;
    if (bp.BandPassFlags & BANDPASS_REPEAT1) flags |= BAND_REPEAT1;
    for (LONG i = 0; i < bands; ++i) {
        // This is the strip at the greatest offset, which is not the last table entry when the
        // order is reversed.
        const bool lastFilled = i == bands - 1;
        BANDENTRY& e = pdev->BandTable[forward ? i : bands - 1 - i];
        const LONG offset = i * step;
        if (horizontal) {
            e.X = 0;
            e.Y = ULONG(offset);
            e.SurfaceWidth = ULONG(roundedW);
            e.SurfaceHeight = ULONG(s.bandHeight);
            e.AreaWidth = ULONG(w);
            // The far strip keeps only the remainder: with h 1000, step 300 and offset 900, its
            // area is 100 high.
            e.AreaHeight = ULONG(lastFilled ? h - offset : s.bandHeight);
        } else {
            e.X = ULONG(offset);
            e.Y = 0;
            e.SurfaceWidth = ULONG(s.bandWidth);
            e.SurfaceHeight = ULONG(roundedH);
            e.AreaWidth = ULONG(lastFilled ? w - offset : s.bandWidth);
            e.AreaHeight = ULONG(h);
        }
        e.RowBytes = ULONG(s.rowBytes);
        e.Flags = flags;
        // A single band flagged to repeat goes back to plain raster unless BANDOPT_MARK_BANDING
        // asks for banding marks.
        if (lastFilled && (flags & BAND_REPEAT1) && bands < 2 && !(bp.BandOptions & BANDOPT_MARK_BANDING))
            e.Flags = BAND_RASTER;
    }
    // A single band is itself final. Otherwise an extra entry after the strips covers the whole
    // page as the final band, and the count includes it.
    if (bands == 1) {
        pdev->BandTable[0].Flags |= BAND_FINAL;
    } else {
        BANDENTRY& whole = pdev->BandTable[bands];
        whole.X = 0;
        whole.Y = 0;
        whole.SurfaceWidth = ULONG(roundedW);
        whole.SurfaceHeight = ULONG(roundedH);
        whole.AreaWidth = ULONG(w);
        whole.AreaHeight = ULONG(h);
        whole.RowBytes = ULONG(s.rowBytes);
        whole.Flags = BAND_FINAL;
        ++bands;
    }
    pdev->BandCount = bands;
    // Both outputs are optional and are skipped when null.
    if (bandSize) *bandSize = SIZEL{s.bandWidth, s.bandHeight};
    if (rowBytes) *rowBytes = ULONG(s.rowBytes);
}

// Clears the band's erase rectangle as ComputeBandSize laid it out.
BOOL EraseBand(SURFOBJ* pso) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!IsValidPdev(pdev)) return FALSE;
    const BANDLAYOUT& lay = pdev->BandLayout;
    RECTL rect{LONG(lay.EraseLeft), LONG(lay.EraseTop), LONG(lay.EraseRight), LONG(lay.EraseBottom)};
    return EngEraseSurface(pso, &rect, 1);
}

// There is no range check here; band must index a filled table entry.
void MoveToBand(PDEV* pdev, LONG band) {
    pdev->CurrentBand = band;
    pdev->BandOrigin.x = static_cast<LONG>(pdev->BandTable[band].X);
    pdev->BandOrigin.y = static_cast<LONG>(pdev->BandTable[band].Y);
}

bool IsPlainRasterBand(const PDEV* pdev) {
    // A current band outside the table never counts as a plain raster band.
    if (pdev->CurrentBand < 0 || pdev->CurrentBand >= BAND_TABLE_ENTRIES) return false;
    const ULONG flags = pdev->BandTable[pdev->CurrentBand].Flags;
    return (flags & BAND_RASTER) && !(flags & (BAND_REPEAT1 | BAND_REPEAT2));
}

bool IsBandSuppressed(const PDEV* pdev) {
    // Drawing is suppressed on a surface that takes no drawing, and on any band that is not plain
    // raster.
    return pdev->SurfaceKind == SURFACE_KIND_NO_DRAWING || !IsPlainRasterBand(pdev);
}
