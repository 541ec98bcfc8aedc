// The pixel-at-a-time block transfer: the plain statement of what a blit
// does, kept beside the row-wise one so that tests can compare the two.
#include <vector>

#include "platform/core/error.h"
#include "platform/engine/blit.h"
#include "platform/engine/internal.h"

namespace qx::engine::detail {

bool BltCoreReference(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      const RECTL& dstRect, POINTL srcOrg, POINTL maskOrg, BRUSHOBJ* pbo,
                      const POINTL* brushOrg, ROP4 rop4) {
    BltPlan plan;
    if (!PlanBlt(dst, src, mask, pco, pbo, dstRect, rop4, &plan)) return false;
    if (plan.rects.empty()) return true;
    auto [fg, bg, useMask, needSource, needPattern, area, rects] = plan;

    // The translated source of the whole area is read before anything is
    // written, so a source that overlaps the destination reads its old pixels.
    LONG w = area.right - area.left, h = area.bottom - area.top;
    std::vector<ULONG> source;
    ULONG dmask = PixelMask(dst);
    if (needSource) {
        source.resize(size_t(w) * size_t(h));
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                LONG sx = srcOrg.x + (area.left + x - dstRect.left);
                LONG sy = srcOrg.y + (area.top + y - dstRect.top);
                source[size_t(y) * size_t(w) + size_t(x)] = Xlate(pxlo, GetPixel(src, sx, sy)) & dmask;
            }
    }
    BrushSampler brush(needPattern ? pbo : nullptr, brushOrg, dst);
    for (const RECTL& r : rects)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                ULONG rop3 = fg;
                if (useMask) {
                    LONG mx = maskOrg.x + (x - dstRect.left), my = maskOrg.y + (y - dstRect.top);
                    if (!GetPixel(mask, mx, my)) rop3 = bg;
                }
                ULONG s = needSource ? source[size_t(y - area.top) * size_t(w) + size_t(x - area.left)] : 0;
                ULONG p = needPattern ? brush.At(x, y) : 0;
                ULONG d = GetPixel(dst, x, y);
                PutPixel(dst, x, y, ApplyRop3(rop3, p, s, d) & dmask);
            }
    return true;
}

}  // namespace qx::engine::detail
