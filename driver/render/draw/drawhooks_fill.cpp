// Grey fills with the driver's own 16 x 16 cells, and the DrvPaint hook that
// uses them while colour text is printed in grey.
#include <algorithm>

#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"

// The mix carries 0x0D in both its foreground and its background byte. DrvPaint takes its own grey
// fill only for this exact value.
inline constexpr MIX MIX_COPYPEN = 0x0D0D;

void FillRectPattern(SURFOBJ* pso, const RECTL* rect, ULONG grey) {
    PDEV* pdev = PdevOfSurface(pso);
    if (rect == nullptr || !IsValidPdev(pdev) || pso->iBitmapFormat != BMF_1BPP || pso->pvScan0 == nullptr)
        return;
    // A band index outside the table leaves the surface untouched.
    if (pdev->CurrentBand < 0 || pdev->CurrentBand >= BAND_TABLE_ENTRIES) return;
    const BANDENTRY& band = pdev->BandTable[pdev->CurrentBand];
    // Inside the band's area and the surface itself.
    const LONG maxRight = std::min<LONG>(LONG(band.AreaWidth), pso->sizlBitmap.cx) - 1;
    const LONG maxBottom = std::min<LONG>(LONG(band.AreaHeight), pso->sizlBitmap.cy) - 1;
    const LONG left = std::max<LONG>(rect->left, 0);
    const LONG top = std::max<LONG>(rect->top, 0);
    const LONG right = std::min(rect->right, maxRight);
    const LONG bottom = std::min(rect->bottom, maxBottom);
    if (left > right || top > bottom) return;

    DITHERCELL built;
    // Without work memory the cell is built on the stack for this call alone, with grey capped at
    // 255.
    const DITHERCELL* cell = GetDitherCell(pdev, WB_FILLCELLS, grey);
    if (cell == nullptr) {
        BuildDitherCell(&built, std::min<ULONG>(grey, 255), pdev->Halftone.Pattern.PatternData,
                        pdev->Halftone.Pattern.PatternType);
        cell = &built;
    }
    pdev->ErasedBandUniq = 0;   // the band is drawn on without the engine
    // Bits run most significant first. For left 5 and right 12 this gives bytes 0 to 1: leftMask
    // 0x07 covers x 5 to 7 and rightMask 0xF8 covers x 8 to 12. When both edges fall in one byte,
    // the two masks are ANDed.
    const LONG firstByte = left / 8, lastByte = right / 8;
    const BYTE leftMask = BYTE(0xFF >> (left % 8));
    const BYTE rightMask = BYTE(0xFF << (7 - right % 8));
    for (LONG y = top; y <= bottom; ++y) {
        // A cell row holds two bytes, and byte columns alternate between them. The pattern
        // therefore repeats every 16 dots across and every 16 rows down from the surface's origin.
        const BYTE* pattern = cell->Rows[y % 16];
        BYTE* row = static_cast<BYTE*>(pso->pvScan0) + ptrdiff_t(y) * pso->lDelta;
        for (LONG c = firstByte; c <= lastByte; ++c) {
            BYTE mask = 0xFF;
            if (c == firstByte) mask &= leftMask;
            if (c == lastByte) mask &= rightMask;
            // Only the masked bits change, so dots outside the rectangle on the same byte keep
            // their value.
            row[c] = BYTE((row[c] & ~mask) | (pattern[c % 2] & mask));
        }
    }
}

namespace {

// Fills one clip rectangle (exclusive edges), cut to the limit.
void FillClipRect(SURFOBJ* pso, RECTL r, const RECTL* limit, BYTE grey) {
    // The limit's edges are put in order with min and max first. A limit given with swapped
    // corners therefore cuts the same way.
    if (limit != nullptr) {
        r.left = std::max(r.left, std::min(limit->left, limit->right));
        r.top = std::max(r.top, std::min(limit->top, limit->bottom));
        r.right = std::min(r.right, std::max(limit->left, limit->right));
        r.bottom = std::min(r.bottom, std::max(limit->top, limit->bottom));
    }
    if (r.left >= r.right || r.top >= r.bottom) return;
    // Exclusive right and bottom edges become inclusive ones: left 0 and right 8 fill x 0 to 7.
    RECTL inclusive{r.left, r.top, r.right - 1, r.bottom - 1};
    FillRectPattern(pso, &inclusive, grey);
}

}  // namespace

BOOL PaintGreyInClip(PDEV* pdev, SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, const RECTL* limit) {
    if (pco == nullptr || pbo == nullptr) return FALSE;
    // DC_TRIVIAL and any other complexity give FALSE, so DrvPaint hands the call to EngPaint.
    if (pco->iDComplexity != DC_RECT && pco->iDComplexity != DC_COMPLEX) return FALSE;
    BYTE grey = 0;
    if (!GetBrushGray(pdev, pbo, &grey)) return FALSE;
    if (pco->iDComplexity == DC_RECT) {
        FillClipRect(pso, pco->rclBounds, limit, grey);
        return TRUE;
    }
    CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
    BOOL more = TRUE;
    while (more) {
        ENUMRECTS rects{};
        // ENUMRECTS holds one RECTL, so each call yields at most one rectangle. The loop runs
        // until the enumeration reports that none are left.
        more = CLIPOBJ_bEnum(pco, sizeof(rects), reinterpret_cast<ULONG*>(&rects));
        for (ULONG i = 0; i < rects.c && i < 1; ++i) FillClipRect(pso, rects.arcl[i], limit, grey);
    }
    return TRUE;
}

BOOL DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    PDEV* pdev = PdevOfSurface(pso);
    // A surface not of this driver goes straight to the engine. A suppressed band swallows the
    // paint and reports success.
    if (!IsValidPdev(pdev)) return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
    if (IsBandSuppressed(pdev)) return TRUE;
    if ((pdev->DeviceFlags & DEVFLAG_COLORTEXT) && mix == MIX_COPYPEN &&
        PaintGreyInClip(pdev, pso, pco, pbo, nullptr))
        return TRUE;
    return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
}
