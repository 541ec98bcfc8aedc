// The engine's stretching core, shared by the stretching services.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"

namespace qx::engine::detail {

// Maps destination offsets to source spans along one axis.
struct Axis {
    LONG dstStart = 0, dstLen = 1, srcStart = 0, srcLen = 1;
    bool flip = false;

    static Axis Make(LONG d0, LONG d1, LONG s0, LONG s1) {
        Axis a;
        a.flip = (d0 > d1) != (s0 > s1);
        a.dstStart = std::min(d0, d1);
        a.dstLen = std::abs(d1 - d0);
        a.srcStart = std::min(s0, s1);
        a.srcLen = std::abs(s1 - s0);
        return a;
    }
    LONG Rel(LONG d) const {
        LONG rel = d - dstStart;
        return flip ? dstLen - 1 - rel : rel;
    }
    // Source coordinate sampled for a destination coordinate (pixel centres).
    LONG Sample(LONG d) const {
        int64_t rel = Rel(d);
        return srcStart + LONG(((2 * rel + 1) * int64_t(srcLen)) / (2 * int64_t(dstLen)));
    }
    // Source span [first, last) covered by a destination coordinate.
    void Span(LONG d, LONG* first, LONG* last) const {
        int64_t rel = Rel(d);
        LONG a = srcStart + LONG(rel * srcLen / dstLen);
        LONG b = srcStart + LONG((rel + 1) * srcLen / dstLen);
        *first = a;
        *last = std::max(b, a + 1);
    }
};

// What a stretch works with: the two axes, the area of the destination it
// may touch and the clip's rectangles within it, the palettes, whether the
// mask is used, the destination's pixel bits, and the surface read (a copy
// when the source is the destination).
struct StretchPlan {
    Axis ax, ay;
    RECTL area{};
    std::vector<RECTL> rects;
    Palette srcPal, dstPal;
    bool useMask = false;
    ULONG dmask = 0;
    std::unique_ptr<Bitmap> copy;
    SURFOBJ* from = nullptr;
};
// False with error 87 for a bad operand or mode; no rectangles when nothing
// is drawn.
bool PlanStretch(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo, const RECTL& D,
                 const RECTL& S, ULONG mode, StretchPlan* plan);

// Stretches source rectangle S of src onto destination rectangle D of dst
// (either may be flipped) in a stretching mode, with the mask (a pixel is
// drawn where the mask pixel its source point maps to is not 0), inside the
// clip. Works a row at a time: the source columns of the destination's
// columns are computed once, and a destination row whose source rows equal
// the previous row's reuses what was read for it.
bool StretchCore(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 const COLORADJUSTMENT* pca, POINTL htOrg, const RECTL& D, const RECTL& S,
                 POINTL maskOrg, ULONG mode);
// The same, a pixel at a time: the reference the row-wise form must match.
bool StretchCoreReference(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          const COLORADJUSTMENT* pca, POINTL htOrg, const RECTL& D, const RECTL& S,
                          POINTL maskOrg, ULONG mode);

}  // namespace qx::engine::detail
