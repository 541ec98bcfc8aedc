// The engine's block-transfer core, shared by the drawing services.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace qx::engine::detail {

// Draws dstRect (ordered, not yet limited to the surface) of dst from the
// source at srcOrg (the source pixel for dstRect's top-left), the mask at
// maskOrg and the brush, with the ROP4, inside the clip. False with error 87
// when an operand the ROP needs is missing. Works a row at a time on packed
// words.
bool BltCore(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             const RECTL& dstRect, POINTL srcOrg, POINTL maskOrg, BRUSHOBJ* pbo,
             const POINTL* brushOrg, ROP4 rop4);
// The same, a pixel at a time: the reference the row-wise form must match
// bit for bit.
bool BltCoreReference(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      const RECTL& dstRect, POINTL srcOrg, POINTL maskOrg, BRUSHOBJ* pbo,
                      const POINTL* brushOrg, ROP4 rop4);

// What a transfer does: the ROP3 where the mask is set and where it is not
// (the same without a mask), the operands it reads, the area of the
// destination it may touch and the clip's rectangles within it.
struct BltPlan {
    ULONG fg = 0, bg = 0;
    bool useMask = false, needSource = false, needPattern = false;
    RECTL area{};
    std::vector<RECTL> rects;
};
// False with error 87 for a destination that is no bitmap or a missing
// operand; no rectangles when nothing is drawn.
bool PlanBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, BRUSHOBJ* pbo, const RECTL& dstRect,
             ROP4 rop4, BltPlan* plan);

inline bool Rop3UsesSource(ULONG rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
inline bool Rop3UsesPattern(ULONG rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

// The bits of a pixel value of a surface's format.
inline ULONG PixelMask(const SURFOBJ* pso) {
    ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
    return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
}

// A colour translation resolved once for a drawing call: Xlate's answers
// without looking the object up again for each pixel, masked to the
// destination's pixel bits.
class Translator {
public:
    Translator(XLATEOBJ* pxlo, ULONG dstMask);
    ULONG operator()(ULONG pixel) const;

private:
    XLATEOBJ* pxlo_;
    XlateObject* object_;
    ULONG mask_;
};

// The brush's pixel values on a destination: a solid colour index, a pattern
// tiled from the brush origin, or, for a brush that carries only a colour the
// destination lacks (a dither request), that colour through the engine's
// halftone anchored at the brush origin.
class BrushSampler {
public:
    BrushSampler(BRUSHOBJ* pbo, const POINTL* origin, const SURFOBJ* dst);
    ULONG At(LONG x, LONG y) const;
    // Rows whose distance is a multiple of this have the same values.
    LONG RowPeriod() const;
    // True when every point has the same value.
    bool Uniform() const;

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
