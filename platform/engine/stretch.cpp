// Stretching, halftoning and blending: EngStretchBlt, EngStretchBltROP,
// EngPlgBlt, EngAlphaBlend, EngGradientFill, EngTransparentBlt.
//
// The engine's halftone: a source colour's grey level (5R + 9G + 2B) / 16,
// adjusted by the COLORADJUSTMENT (negative, contrast, brightness), is
// compared with an 8 x 8 ordered-dither (Bayer) matrix anchored at the
// halftone origin; at or above the threshold the pixel takes the destination
// palette's white, below it its black. When a destination pixel covers
// several source pixels (shrinking), their colours are averaged first. A
// destination of more than 1 bit per pixel takes the nearest colour of its
// palette instead of a dither.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/error.h"
#include "platform/engine/blit.h"
#include "platform/engine/internal.h"

namespace qx::engine::detail {
namespace {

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

std::string ModeName(ULONG mode) {
    switch (mode) {
    case BLACKONWHITE: return "BLACKONWHITE";
    case WHITEONBLACK: return "WHITEONBLACK";
    case COLORONCOLOR: return "COLORONCOLOR";
    case HALFTONE: return "HALFTONE";
    default: return std::to_string(mode);
    }
}

std::string FormatCa(const COLORADJUSTMENT* pca) {
    if (!pca) return "none";
    return "(" + std::to_string(pca->caContrast) + "," + std::to_string(pca->caBrightness) + ")";
}

}  // namespace

// The pixel value a colour becomes on the destination under the halftone.
ULONG HalftonePixel(ULONG rgb, const SURFOBJ* dst, const Palette& dstPal,
                    const COLORADJUSTMENT* pca, LONG x, LONG y, const POINTL* origin) {
    if (dst->iBitmapFormat == BMF_1BPP) {
        ULONG grey = AdjustGrey(GreyOf(rgb), pca);
        return HalftoneWhite(grey, x, y, origin) ? dstPal.FromRgb(RGB(255, 255, 255))
                                                 : dstPal.FromRgb(RGB(0, 0, 0));
    }
    return dstPal.FromRgb(rgb);
}

bool StretchCore(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 const COLORADJUSTMENT* pca, POINTL htOrg, const RECTL& D, const RECTL& S,
                 POINTL maskOrg, ULONG mode) {
    if (!IsBitmap(dst) || !IsBitmap(src) || mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    Axis ax = Axis::Make(D.left, D.right, S.left, S.right);
    Axis ay = Axis::Make(D.top, D.bottom, S.top, S.bottom);
    if (!ax.dstLen || !ay.dstLen || !ax.srcLen || !ay.srcLen) return true;
    RECTL bounds{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy};
    RECTL area;
    if (!Intersect(Ordered(D), bounds, &area)) return true;
    std::vector<RECTL> rects = ClipRects(pco, area);
    Palette srcPal = SourcePalette(pxlo, src);
    Palette dstPal = DestPalette(pxlo, dst);
    bool useMask = mask && IsBitmap(mask);
    ULONG bpp = BitsPerPixel(dst->iBitmapFormat);
    ULONG dmask = bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
    // A source that overlaps the destination would be read after writing;
    // take a copy of it first.
    std::unique_ptr<Bitmap> copy;
    SURFOBJ* from = src;
    if (src == dst) {
        copy = std::make_unique<Bitmap>(src->sizlBitmap.cx, src->sizlBitmap.cy, src->iBitmapFormat);
        RECTL all{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
        BltCore(copy->Obj(), src, nullptr, nullptr, nullptr, all, POINTL{0, 0}, POINTL{0, 0}, nullptr,
                nullptr, ROP4_SRCCOPY);
        from = copy->Obj();
    }
    for (const RECTL& r : rects)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                LONG sx = ax.Sample(x), sy = ay.Sample(y);
                if (useMask &&
                    !GetPixel(mask, maskOrg.x + (sx - ax.srcStart), maskOrg.y + (sy - ay.srcStart)))
                    continue;
                ULONG out;
                if (mode == HALFTONE) {
                    LONG x0, x1, y0, y1;
                    ax.Span(x, &x0, &x1);
                    ay.Span(y, &y0, &y1);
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
                    for (LONG yy = y0; yy < y1; ++yy)
                        for (LONG xx = x0; xx < x1; ++xx) {
                            ULONG v = Xlate(pxlo, GetPixel(from, xx, yy));
                            if (first) out = v, first = false;
                            else out = mode == BLACKONWHITE ? (out & v) : (out | v);
                        }
                }
                PutPixel(dst, x, y, out & dmask);
            }
    return true;
}

}  // namespace qx::engine::detail

using namespace qx::engine;
using namespace qx::engine::detail;

namespace {

void LogStretch(const char* name, SURFOBJ* psoSrc, CLIPOBJ* pco, COLORADJUSTMENT* pca,
                RECTL* prclDest, RECTL* prclSrc, ULONG iMode, const std::string& extra) {
    if (!CallLog::Active()) return;
    CallLog::Add(name, "mode=" + ModeName(iMode) + " dst=" + FormatRect(prclDest) +
                           " src=" + FormatRect(prclSrc) +
                           " srcfmt=" + std::to_string(psoSrc ? psoSrc->iBitmapFormat : 0) +
                           " clip=" + FormatClip(pco) + " ca=" + FormatCa(pca) + extra);
}

}  // namespace

BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    LogStretch("EngStretchBlt", psoSrc, pco, pca, prclDest, prclSrc, iMode, "");
    if (!prclDest || !prclSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL org = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
    POINTL maskOrg = pptlMask ? *pptlMask : POINTL{0, 0};
    return StretchCore(psoDest, psoSrc, psoMask, pco, pxlo, pca, org, *prclDest, *prclSrc, maskOrg,
                       iMode)
               ? TRUE
               : FALSE;
}

BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    char rop[24];
    std::snprintf(rop, sizeof rop, " rop4=0x%04X", rop4 & 0xFFFF);
    LogStretch("EngStretchBltROP", psoSrc, pco, pca, prclDest, prclSrc, iMode, rop);
    if (!prclDest || !prclSrc || !IsBitmap(psoDest) || !IsBitmap(psoSrc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINTL org = pptlHTOrg ? *pptlHTOrg : POINTL{0, 0};
    POINTL maskOrg = pptlMask ? *pptlMask : POINTL{0, 0};
    if ((rop4 & 0xFFFF) == ROP4_SRCCOPY)
        return StretchCore(psoDest, psoSrc, psoMask, pco, pxlo, pca, org, *prclDest, *prclSrc,
                           maskOrg, iMode)
                   ? TRUE
                   : FALSE;
    // Any other ROP: stretch the source (and the mask) to the destination's
    // size and format, then combine them with the destination and the brush.
    RECTL D = Ordered(*prclDest);
    LONG w = D.right - D.left, h = D.bottom - D.top;
    if (w <= 0 || h <= 0) return TRUE;
    Bitmap temp(w, h, psoDest->iBitmapFormat);
    if (!temp.Obj()) return FALSE;
    SetSurfacePalette(temp.Handle(), DestPalette(pxlo, psoDest));
    RECTL T{0, 0, w, h};
    if (prclDest->left > prclDest->right) std::swap(T.left, T.right);
    if (prclDest->top > prclDest->bottom) std::swap(T.top, T.bottom);
    POINTL tempOrg{org.x - D.left, org.y - D.top};
    if (!StretchCore(temp.Obj(), psoSrc, nullptr, nullptr, pxlo, pca, tempOrg, T, *prclSrc,
                     POINTL{0, 0}, iMode))
        return FALSE;
    std::unique_ptr<Bitmap> tempMask;
    if (psoMask && IsBitmap(psoMask)) {
        tempMask = std::make_unique<Bitmap>(w, h, BMF_1BPP);
        RECTL M{maskOrg.x, maskOrg.y, maskOrg.x + std::abs(prclSrc->right - prclSrc->left),
                maskOrg.y + std::abs(prclSrc->bottom - prclSrc->top)};
        StretchCore(tempMask->Obj(), psoMask, nullptr, nullptr, nullptr, nullptr, POINTL{0, 0}, T, M,
                    POINTL{0, 0}, COLORONCOLOR);
    }
    return BltCore(psoDest, temp.Obj(), tempMask ? tempMask->Obj() : nullptr, pco, nullptr, D,
                   POINTL{0, 0}, POINTL{0, 0}, pbo, pptlHTOrg, rop4)
               ? TRUE
               : FALSE;
}

BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
               COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
               POINTL* pptl, ULONG iMode) {
    if (CallLog::Active()) {
        std::string pts = "null";
        if (pptfx) {
            pts.clear();
            for (int i = 0; i < 3; ++i)
                pts += (i ? ";" : "") + std::to_string(pptfx[i].x) + "," + std::to_string(pptfx[i].y);
        }
        CallLog::Add("EngPlgBlt", "mode=" + ModeName(iMode) + " pts=" + pts + " src=" + FormatRect(prcl) +
                                      " clip=" + FormatClip(pco) + " ca=" + FormatCa(pca));
    }
    if (!IsBitmap(psoTrg) || !IsBitmap(psoSrc) || !pptfx || !prcl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL S = Ordered(*prcl);
    double sw = S.right - S.left, sh = S.bottom - S.top;
    if (sw <= 0 || sh <= 0) return TRUE;
    double ax = pptfx[0].x / 16.0, ay = pptfx[0].y / 16.0;
    double ux = pptfx[1].x / 16.0 - ax, uy = pptfx[1].y / 16.0 - ay;
    double vx = pptfx[2].x / 16.0 - ax, vy = pptfx[2].y / 16.0 - ay;
    double det = ux * vy - uy * vx;
    if (det == 0) return TRUE;
    double xs[4] = {ax, ax + ux, ax + vx, ax + ux + vx};
    double ys[4] = {ay, ay + uy, ay + vy, ay + uy + vy};
    RECTL box{LONG(std::floor(*std::min_element(xs, xs + 4))), LONG(std::floor(*std::min_element(ys, ys + 4))),
              LONG(std::ceil(*std::max_element(xs, xs + 4))), LONG(std::ceil(*std::max_element(ys, ys + 4)))};
    RECTL bounds{0, 0, psoTrg->sizlBitmap.cx, psoTrg->sizlBitmap.cy};
    RECTL area;
    if (!Intersect(box, bounds, &area)) return TRUE;
    Palette srcPal = SourcePalette(pxlo, psoSrc);
    Palette dstPal = DestPalette(pxlo, psoTrg);
    POINTL org = pptlBrushOrg ? *pptlBrushOrg : POINTL{0, 0};
    POINTL maskOrg = pptl ? *pptl : POINTL{0, 0};
    bool useMask = psoMsk && IsBitmap(psoMsk);
    for (const RECTL& r : ClipRects(pco, area))
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                double px = x + 0.5 - ax, py = y + 0.5 - ay;
                double u = (px * vy - py * vx) / det, v = (ux * py - uy * px) / det;
                if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
                LONG sx = S.left + LONG(u * sw), sy = S.top + LONG(v * sh);
                if (useMask && !GetPixel(psoMsk, maskOrg.x + sx - S.left, maskOrg.y + sy - S.top)) continue;
                ULONG pixel = GetPixel(psoSrc, sx, sy);
                ULONG out = iMode == HALFTONE
                                ? HalftonePixel(srcPal.ToRgb(pixel), psoTrg, dstPal, pca, x, y, &org)
                                : Xlate(pxlo, pixel);
                PutPixel(psoTrg, x, y, out);
            }
    return TRUE;
}

BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    if (CallLog::Active())
        CallLog::Add("EngAlphaBlend",
                     "dst=" + FormatRect(prclDest) + " src=" + FormatRect(prclSrc) +
                         " alpha=" + std::to_string(pBlendObj ? pBlendObj->BlendFunction.SourceConstantAlpha : 0) +
                         " format=" + std::to_string(pBlendObj ? pBlendObj->BlendFunction.AlphaFormat : 0) +
                         " clip=" + FormatClip(pco));
    if (!IsBitmap(psoDest) || !IsBitmap(psoSrc) || !prclDest || !prclSrc || !pBlendObj ||
        pBlendObj->BlendFunction.BlendOp != AC_SRC_OVER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL D = Ordered(*prclDest), S = Ordered(*prclSrc);
    Axis axx = Axis::Make(D.left, D.right, S.left, S.right);
    Axis axy = Axis::Make(D.top, D.bottom, S.top, S.bottom);
    if (!axx.dstLen || !axy.dstLen || !axx.srcLen || !axy.srcLen) return TRUE;
    RECTL bounds{0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy};
    RECTL area;
    if (!Intersect(D, bounds, &area)) return TRUE;
    Palette srcPal = SourcePalette(pxlo, psoSrc);
    Palette dstPal = DestPalette(pxlo, psoDest);
    ULONG constant = pBlendObj->BlendFunction.SourceConstantAlpha;
    bool perPixel = (pBlendObj->BlendFunction.AlphaFormat & AC_SRC_ALPHA) &&
                    psoSrc->iBitmapFormat == BMF_32BPP;
    for (const RECTL& r : ClipRects(pco, area))
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                ULONG pixel = GetPixel(psoSrc, axx.Sample(x), axy.Sample(y));
                ULONG s = srcPal.ToRgb(pixel), d = dstPal.ToRgb(GetPixel(psoDest, x, y));
                // Source channels are premultiplied by their own alpha when
                // the source carries one.
                ULONG srcAlpha = perPixel ? (pixel >> 24) : 255;
                ULONG keep = 255 - (srcAlpha * constant + 127) / 255;
                auto mix = [&](BYTE sc, BYTE dc) {
                    ULONG v = (sc * constant + 127) / 255 + (dc * keep + 127) / 255;
                    return std::min<ULONG>(v, 255);
                };
                ULONG rgb = RGB(mix(RedOf(s), RedOf(d)), mix(GreenOf(s), GreenOf(d)), mix(BlueOf(s), BlueOf(d)));
                PutPixel(psoDest, x, y, dstPal.FromRgb(rgb));
            }
    return TRUE;
}

BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                     ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                     POINTL* pptlDitherOrg, ULONG ulMode) {
    if (CallLog::Active())
        CallLog::Add("EngGradientFill", "mode=" + std::to_string(ulMode) + " vertices=" + std::to_string(nVertex) +
                                            " meshes=" + std::to_string(nMesh) +
                                            " extents=" + FormatRect(prclExtents) + " clip=" + FormatClip(pco));
    if (!IsBitmap(psoDest) || !pVertex || !pMesh || ulMode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Palette dstPal = DestPalette(pxlo, psoDest);
    POINTL org = pptlDitherOrg ? *pptlDitherOrg : POINTL{0, 0};
    RECTL bounds{0, 0, psoDest->sizlBitmap.cx, psoDest->sizlBitmap.cy};
    if (prclExtents) {
        RECTL e;
        if (!Intersect(Ordered(*prclExtents), bounds, &e)) return TRUE;
        bounds = e;
    }
    auto put = [&](LONG x, LONG y, double r, double g, double b) {
        ULONG rgb = RGB(std::clamp<LONG>(LONG(r / 256.0 + 0.5), 0, 255), std::clamp<LONG>(LONG(g / 256.0 + 0.5), 0, 255),
                        std::clamp<LONG>(LONG(b / 256.0 + 0.5), 0, 255));
        PutPixel(psoDest, x, y, HalftonePixel(rgb, psoDest, dstPal, nullptr, x, y, &org));
    };
    for (ULONG m = 0; m < nMesh; ++m) {
        if (ulMode == GRADIENT_FILL_TRIANGLE) {
            const auto& t = static_cast<GRADIENT_TRIANGLE*>(pMesh)[m];
            if (t.Vertex1 >= nVertex || t.Vertex2 >= nVertex || t.Vertex3 >= nVertex) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            const TRIVERTEX& a = pVertex[t.Vertex1];
            const TRIVERTEX& b = pVertex[t.Vertex2];
            const TRIVERTEX& c = pVertex[t.Vertex3];
            double det = double(b.y - c.y) * (a.x - c.x) + double(c.x - b.x) * (a.y - c.y);
            if (det == 0) continue;
            RECTL box{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}) + 1,
                      std::max({a.y, b.y, c.y}) + 1};
            RECTL area;
            if (!Intersect(box, bounds, &area)) continue;
            for (const RECTL& r : ClipRects(pco, area))
                for (LONG y = r.top; y < r.bottom; ++y)
                    for (LONG x = r.left; x < r.right; ++x) {
                        double l1 = (double(b.y - c.y) * (x - c.x) + double(c.x - b.x) * (y - c.y)) / det;
                        double l2 = (double(c.y - a.y) * (x - c.x) + double(a.x - c.x) * (y - c.y)) / det;
                        double l3 = 1 - l1 - l2;
                        if (l1 < -1e-9 || l2 < -1e-9 || l3 < -1e-9) continue;
                        put(x, y, l1 * a.Red + l2 * b.Red + l3 * c.Red, l1 * a.Green + l2 * b.Green + l3 * c.Green,
                            l1 * a.Blue + l2 * b.Blue + l3 * c.Blue);
                    }
        } else {
            const auto& g = static_cast<GRADIENT_RECT*>(pMesh)[m];
            if (g.UpperLeft >= nVertex || g.LowerRight >= nVertex) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            const TRIVERTEX& v1 = pVertex[g.UpperLeft];
            const TRIVERTEX& v2 = pVertex[g.LowerRight];
            RECTL rect = Ordered(RECTL{v1.x, v1.y, v2.x, v2.y});
            bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
            // Colours run from the vertex on the left (top) to the one on the right (bottom).
            const TRIVERTEX& from = (horizontal ? v1.x <= v2.x : v1.y <= v2.y) ? v1 : v2;
            const TRIVERTEX& to = (&from == &v1) ? v2 : v1;
            LONG len = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
            RECTL area;
            if (len <= 0 || !Intersect(rect, bounds, &area)) continue;
            for (const RECTL& r : ClipRects(pco, area))
                for (LONG y = r.top; y < r.bottom; ++y)
                    for (LONG x = r.left; x < r.right; ++x) {
                        double f = double(horizontal ? x - rect.left : y - rect.top) / len;
                        put(x, y, from.Red + f * (to.Red - from.Red), from.Green + f * (to.Green - from.Green),
                            from.Blue + f * (to.Blue - from.Blue));
                    }
        }
    }
    return TRUE;
}

BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor, ULONG) {
    if (CallLog::Active())
        CallLog::Add("EngTransparentBlt", "dst=" + FormatRect(prclDst) + " src=" + FormatRect(prclSrc) +
                                              " trans=" + std::to_string(iTransColor) + " clip=" + FormatClip(pco));
    if (!IsBitmap(psoDst) || !IsBitmap(psoSrc) || !prclDst || !prclSrc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL D = Ordered(*prclDst), S = Ordered(*prclSrc);
    Axis axx = Axis::Make(D.left, D.right, S.left, S.right);
    Axis axy = Axis::Make(D.top, D.bottom, S.top, S.bottom);
    if (!axx.dstLen || !axy.dstLen || !axx.srcLen || !axy.srcLen) return TRUE;
    RECTL bounds{0, 0, psoDst->sizlBitmap.cx, psoDst->sizlBitmap.cy};
    RECTL area;
    if (!Intersect(D, bounds, &area)) return TRUE;
    for (const RECTL& r : ClipRects(pco, area))
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                ULONG pixel = GetPixel(psoSrc, axx.Sample(x), axy.Sample(y));
                if (pixel == iTransColor) continue;
                PutPixel(psoDst, x, y, Xlate(pxlo, pixel));
            }
    return TRUE;
}
