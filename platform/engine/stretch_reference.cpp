// The pixel-at-a-time stretch: the plain statement of what a stretch does,
// kept beside the row-wise one so that tests can compare the two.
#include <memory>
#include <vector>

#include "platform/core/error.h"
#include "platform/engine/blit.h"
#include "platform/engine/internal.h"
#include "platform/engine/stretch.h"

namespace qx::engine::detail {
namespace {

// Averages, with rounding, the RGB of each source pixel in [x0, x1) by [y0, y1) after mapping it
// through pal. An empty span gives 0. Example: reds 10 and 15 give (25 + 1) / 2 = 13.
ULONG AverageRgb(const SURFOBJ* src, const Palette& pal, LONG x0, LONG x1, LONG y0, LONG y1) {
    uint64_t r = 0, g = 0, b = 0, n = 0;
    for (LONG y = y0; y < y1; ++y)
        for (LONG x = x0; x < x1; ++x) {
            ULONG rgb = pal.ToRgb(GetPixel(src, x, y));
            r += RedOf(rgb), g += GreenOf(rgb), b += BlueOf(rgb), ++n;
        }
    if (!n) return 0;
    return RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
}

}  // namespace

bool StretchCoreReference(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          const COLORADJUSTMENT* pca, POINTL htOrg, const RECTL& D, const RECTL& S,
                          POINTL maskOrg, ULONG mode) {
    StretchPlan plan;
    if (!PlanStretch(dst, src, mask, pco, pxlo, D, S, mode, &plan)) return false;
    const auto& [ax, ay, area, rects, srcPal, dstPal, useMask, dmask, copy, from] = plan;
    for (const RECTL& r : rects)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                // Every mode uses the pixel-centre sample for the mask test. For srcLen 4 and
                // dstLen 2, relative columns 0 and 1 sample source offsets (1*4)/4 = 1 and (3*4)/4
                // = 3.
                LONG sx = ax.Sample(x), sy = ay.Sample(y);
                // The mask is indexed by the sample's offset from the source rectangle's lower
                // corner, shifted by maskOrg. A mask pixel of 0 leaves the destination pixel
                // untouched.
                if (useMask &&
                    !GetPixel(mask, maskOrg.x + (sx - ax.srcStart), maskOrg.y + (sy - ay.srcStart)))
                    continue;
                ULONG out;
                if (mode == HALFTONE) {
                    LONG x0, x1, y0, y1;
                    ax.Span(x, &x0, &x1);
                    ay.Span(y, &y0, &y1);
                    // Reads from the plan's surface, which is a copy when source and destination
                    // are the same surface. Averages the whole span the destination pixel covers,
                    // then lets HalftonePixel pick the destination value at (x, y) from htOrg.
                    out = HalftonePixel(AverageRgb(from, srcPal, x0, x1, y0, y1), dst, dstPal, pca, x, y,
                                        &htOrg);
                } else if (mode == COLORONCOLOR) {
                    out = Xlate(pxlo, GetPixel(from, sx, sy));
                } else {
                    LONG x0, x1, y0, y1;
                    ax.Span(x, &x0, &x1);
                    ay.Span(y, &y0, &y1);
                    bool first = true;
                    out = 0;
                    // Folds every translated pixel of the span, starting from its first pixel: AND
                    // for BLACKONWHITE, OR for every other mode that reaches here.
                    for (LONG yy = y0; yy < y1; ++yy)
                        for (LONG xx = x0; xx < x1; ++xx) {
                            ULONG v = Xlate(pxlo, GetPixel(from, xx, yy));
                            if (first) out = v, first = false;
                            else out = mode == BLACKONWHITE ? (out & v) : (out | v);
                        }
                }
                // dmask trims the result to the destination's pixel bits before it is stored.
                PutPixel(dst, x, y, out & dmask);
            }
    return true;
}

}  // namespace qx::engine::detail
