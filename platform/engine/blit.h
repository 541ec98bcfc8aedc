// The engine's block-transfer core, shared by the drawing services.
#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace qx::engine::detail {

// Draws dstRect (ordered, not yet limited to the surface) of dst from the
// source at srcOrg (the source pixel for dstRect's top-left), the mask at
// maskOrg and the brush, with the ROP4, inside the clip. False with error 87
// when an operand the ROP needs is missing.
bool BltCore(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             const RECTL& dstRect, POINTL srcOrg, POINTL maskOrg, BRUSHOBJ* pbo,
             const POINTL* brushOrg, ROP4 rop4);

// The brush's pixel values on a destination: a solid colour index, a pattern
// tiled from the brush origin, or, for a brush that carries only a colour the
// destination lacks (a dither request), that colour through the engine's
// halftone anchored at the brush origin.
class BrushSampler {
public:
    BrushSampler(BRUSHOBJ* pbo, const POINTL* origin, const SURFOBJ* dst);
    ULONG At(LONG x, LONG y) const;

private:
    BRUSHOBJ* pbo_;
    POINTL origin_{0, 0};
    const SURFOBJ* dst_;
    BrushObject* brush_ = nullptr;
    bool dither_ = false;
    Palette palette_;
};

// The pixel value a colour becomes on a destination under the halftone at a
// point (see stretch.cpp).
ULONG HalftonePixel(ULONG rgb, const SURFOBJ* dst, const Palette& dstPal, const COLORADJUSTMENT* pca, LONG x,
                    LONG y, const POINTL* origin);

std::string DescribeXlate(XLATEOBJ* pxlo);
std::string DescribeBrush(BRUSHOBJ* pbo);

}  // namespace qx::engine::detail
