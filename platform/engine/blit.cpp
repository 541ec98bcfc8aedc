// Block transfers with raster operations: EngBitBlt, EngCopyBits, EngPaint.
#include <vector>

#include "platform/core/error.h"
#include "platform/engine/blit.h"
#include "platform/engine/internal.h"

namespace qx::engine::detail {
namespace {

bool Rop3UsesSource(ULONG rop3) { return (((rop3 >> 2) ^ rop3) & 0x33) != 0; }
bool Rop3UsesPattern(ULONG rop3) { return (((rop3 >> 4) ^ rop3) & 0x0F) != 0; }

ULONG PixelMask(const SURFOBJ* pso) {
    ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
    return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
}

}  // namespace

std::string DescribeXlate(XLATEOBJ* pxlo) {
    if (!pxlo) return "none";
    if (pxlo->flXlate & XO_TO_MONO) return "mono";
    if (pxlo->flXlate & XO_TABLE) return "table";
    if (pxlo->flXlate & XO_TRIVIAL) return "trivial";
    return "palette";
}

std::string DescribeBrush(BRUSHOBJ* pbo) {
    if (!pbo) return "none";
    if (pbo->iSolidColor != 0xFFFFFFFF) return "solid:" + std::to_string(pbo->iSolidColor);
    return "pattern";
}

BrushSampler::BrushSampler(BRUSHOBJ* pbo, const POINTL* origin, const SURFOBJ* dst) : pbo_(pbo), dst_(dst) {
    if (origin) origin_ = *origin;
    if (!pbo || pbo->iSolidColor != 0xFFFFFFFF) return;
    brush_ = BrushObject::From(pbo);
    if (brush_ && brush_->pattern.empty() && brush_->rgb != 0xFFFFFFFF) {
        dither_ = true;
        palette_ = SurfacePalette(dst);
    }
}

ULONG BrushSampler::At(LONG x, LONG y) const {
    if (!pbo_) return 0;
    if (pbo_->iSolidColor != 0xFFFFFFFF) return pbo_->iSolidColor;
    if (dither_) return HalftonePixel(brush_->rgb, dst_, palette_, nullptr, x, y, &origin_);
    return brush_ ? brush_->At(x, y, &origin_) : 0;
}

bool BltCore(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
             const RECTL& dstRect, POINTL srcOrg, POINTL maskOrg, BRUSHOBJ* pbo,
             const POINTL* brushOrg, ROP4 rop4) {
    if (!IsBitmap(dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ULONG fg = rop4 & 0xFF, bg = (rop4 >> 8) & 0xFF;
    bool useMask = fg != bg && mask && IsBitmap(mask);
    if (!useMask) bg = fg;
    bool needSource = Rop3UsesSource(fg) || Rop3UsesSource(bg);
    bool needPattern = Rop3UsesPattern(fg) || Rop3UsesPattern(bg);
    if ((needSource && !IsBitmap(src)) || (needPattern && !pbo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    RECTL bounds{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy};
    RECTL area;
    if (!Intersect(dstRect, bounds, &area)) return true;
    std::vector<RECTL> rects = ClipRects(pco, area);
    if (rects.empty()) return true;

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

using namespace qx::engine;
using namespace qx::engine::detail;

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
               POINTL* pptlBrush, ROP4 rop4) {
    if (CallLog::Active()) {
        char rop[16];
        std::snprintf(rop, sizeof rop, "0x%04X", rop4 & 0xFFFF);
        CallLog::Add("EngBitBlt", std::string("rop4=") + rop + " dst=" + FormatRect(prclTrg) +
                                      " src=" + FormatPoint(pptlSrc) +
                                      " srcfmt=" + std::to_string(psoSrc ? psoSrc->iBitmapFormat : 0) +
                                      " mask=" + (psoMask ? "yes" : "no") + " clip=" + FormatClip(pco) +
                                      " xlate=" + DescribeXlate(pxlo) + " brush=" + DescribeBrush(pbo));
    }
    if (!prclTrg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL src = pptlSrc ? *pptlSrc : POINTL{0, 0};
    POINTL mask = pptlMask ? *pptlMask : POINTL{0, 0};
    return BltCore(psoTrg, pptlSrc ? psoSrc : nullptr, psoMask, pco, pxlo, Ordered(*prclTrg), src,
                   mask, pbo, pptlBrush, rop4)
               ? TRUE
               : FALSE;
}

BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclDest, POINTL* pptlSrc) {
    if (CallLog::Active())
        CallLog::Add("EngCopyBits", "dst=" + FormatRect(prclDest) + " src=" + FormatPoint(pptlSrc) +
                                        " srcfmt=" + std::to_string(psoSrc ? psoSrc->iBitmapFormat : 0) +
                                        " clip=" + FormatClip(pco) + " xlate=" + DescribeXlate(pxlo));
    if (!prclDest || !pptlSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return BltCore(psoDest, psoSrc, nullptr, pco, pxlo, Ordered(*prclDest), *pptlSrc, POINTL{0, 0},
                   nullptr, nullptr, ROP4_SRCCOPY)
               ? TRUE
               : FALSE;
}

BOOL EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    if (CallLog::Active()) {
        char m[16];
        std::snprintf(m, sizeof m, "0x%04X", mix & 0xFFFF);
        CallLog::Add("EngPaint", std::string("mix=") + m + " clip=" + FormatClip(pco) +
                                     " brush=" + DescribeBrush(pbo));
    }
    ULONG r2 = mix & 0xFF;
    if (!IsBitmap(pso) || r2 < R2_BLACK || r2 > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONG rop3 = Rop3FromR2(r2);
    RECTL all{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    return BltCore(pso, nullptr, nullptr, pco, nullptr, all, POINTL{0, 0}, POINTL{0, 0}, pbo,
                   pptlBrushOrg, rop3 | (rop3 << 8))
               ? TRUE
               : FALSE;
}
