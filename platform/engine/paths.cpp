// Lines, paths and glyphs: EngLineTo, EngStrokePath, EngFillPath,
// EngStrokeAndFillPath and EngTextOut.
//
// Whole device coordinates are pixel centres. Lines of width 1 (cosmetic
// pens) are drawn with the usual midpoint rule and leave out their last
// point. Fills paint the pixels whose centres lie inside the path (alternate or winding rule); Bezier records are flattened into 16
// segments each. A wide (geometric) pen paints the union of each segment's
// rectangle of the pen's width, the joins (mitre within the mitre limit,
// else bevel; bevel triangles; round discs) and the caps (butt none, square
// extended by half the width, round discs), each pixel once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/error.h"
#include "platform/engine/blit.h"
#include "platform/engine/internal.h"

namespace qx::engine::detail {
namespace {

// A position in pixels with a fractional part, taken from POINTFIX coordinates, Bezier samples or
// pen geometry.
struct PointD {
    double x, y;
};
using Polygon = std::vector<PointD>;

// Holds what a drawing pass needs to write one pixel: target surface, clip rectangles, brush
// sampler, ternary ROP and the mask of valid pixel bits; MakeContext builds it and the painting
// routines only read it.
struct PaintContext {
    SURFOBJ* pso = nullptr;
    // Clip rectangles with exclusive right and bottom edges; a pixel is drawn when any one of them
    // contains it.
    std::vector<RECTL> rects;
    std::unique_ptr<BrushSampler> brush;
    ULONG rop3 = 0;
    // Keeps only the low bits-per-pixel bits of the ROP result, so an 8-bit surface receives at
    // most 0xFF.
    ULONG dmask = 0;

    bool Inside(LONG x, LONG y) const {
        for (const RECTL& r : rects)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    }
    // Uses the brush colour at (x, y) as pattern and the current pixel as destination, with source
    // fixed at zero; pixels outside every clip rectangle are left untouched.
    void Plot(LONG x, LONG y) const {
        if (!Inside(x, y)) return;
        ULONG p = brush->At(x, y);
        PutPixel(pso, x, y, ApplyRop3(rop3, p, 0, GetPixel(pso, x, y)) & dmask);
    }
};

// On failure sets ERROR_INVALID_PARAMETER and returns false, leaving ctx unfilled.
bool MakeContext(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, const POINTL* org, MIX mix,
                 PaintContext* ctx) {
    // Only the low byte of the mix selects the binary ROP; it must lie in R2_BLACK..R2_WHITE and
    // is widened to a ternary ROP for Plot.
    ULONG r2 = mix & 0xFF;
    if (!IsBitmap(pso) || !pbo || r2 < R2_BLACK || r2 > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
    ctx->pso = pso;
    // ClipRects is given the whole surface rectangle as its bounds.
    ctx->rects = ClipRects(pco, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
    ctx->brush = std::make_unique<BrushSampler>(pbo, org, pso);
    ctx->rop3 = Rop3FromR2(r2);
    // The 32-bit case is separate because shifting 1u by 32 is undefined in C++.
    ctx->dmask = bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
    return true;
}

// Integer error-term line walk for all octants; the loop stops on reaching (x2, y2) before
// plotting it, so the end point is left out and equal endpoints draw nothing. Example (0,0) to
// (3,1): dx=3, dy=-1, err starts at 2 and the pixels drawn are (0,0), (1,0), (2,1).
void DrawLine(const PaintContext& ctx, LONG x1, LONG y1, LONG x2, LONG y2) {
    LONG dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    LONG sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    LONG err = dx + dy;
    LONG x = x1, y = y1;
    while (x != x2 || y != y2) {
        ctx.Plot(x, y);
        // Comparing twice the error with dy and with dx decides separately whether x and whether y
        // advance; both advancing gives a diagonal step.
        LONG e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, y += sy;
    }
}

// Fills polygons. Whole coordinates are pixel centres: a pixel is filled
// when its centre lies inside, a centre on a left or top edge counting as
// inside and one on a right or bottom edge as outside.
void FillPolygons(const PaintContext& ctx, const std::vector<Polygon>& polys, bool winding) {
    // Rows span the vertical extent of all polygons, clamped to the surface; with no points minY
    // stays above maxY and nothing is drawn.
    double minY = 1e18, maxY = -1e18;
    for (const auto& p : polys)
        for (const auto& pt : p) minY = std::min(minY, pt.y), maxY = std::max(maxY, pt.y);
    if (minY > maxY) return;
    LONG y0 = std::max<LONG>(LONG(std::floor(minY)), 0);
    // Exclusive bound: a row exactly at maxY lies on a bottom edge and counts as outside.
    LONG y1 = std::min<LONG>(LONG(std::ceil(maxY)), ctx.pso->sizlBitmap.cy);
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (LONG y = y0; y < y1; ++y) {
        double cy = y;
        xs.clear();
        for (const auto& p : polys) {
            size_t n = p.size();
            for (size_t i = 0; i < n; ++i) {
                const PointD& a = p[i];
                const PointD& b = p[(i + 1) % n];
                // Horizontal edges never cross a row's centre line; skipping them also avoids
                // dividing by zero below.
                if (a.y == b.y) continue;
                bool up = a.y < b.y;
                double lo = up ? a.y : b.y, hi = up ? b.y : a.y;
                // Half-open in y: an edge counts from its top end up to but not including its
                // bottom end, so a vertex shared by two edges is counted once.
                if (cy < lo || cy >= hi) continue;
                double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
                // dir is +1 for edges running towards larger y and -1 for the others; only the
                // winding rule uses it.
                xs.push_back(Crossing{x, up ? 1 : -1});
            }
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int count = 0;
        // Each span runs from crossing i to crossing i + 1, and the count after crossing i decides
        // whether it is inside: odd for alternate, non-zero signed sum for winding.
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            count += winding ? xs[i].dir : 1;
            bool inside = winding ? count != 0 : (count & 1);
            if (!inside) continue;
            // ceil on both ends keeps pixels whose centre x satisfies left <= x < right: crossings
            // at 1.0 and 3.5 fill pixels 1, 2 and 3, crossings at 1.0 and 3.0 only 1 and 2.
            LONG from = LONG(std::ceil(xs[i].x));
            LONG to = LONG(std::ceil(xs[i + 1].x));
            for (LONG x = std::max<LONG>(from, 0); x < std::min(to, ctx.pso->sizlBitmap.cx); ++x) ctx.Plot(x, y);
        }
    }
}

// POINTFIX values carry four fraction bits, so dividing by 16 gives pixels: 24 becomes 1.5.
PointD Fix(const POINTFIX& p) { return PointD{p.x / 16.0, p.y / 16.0}; }

// The path as figures of points in pixels, with their closed flags.
struct Figure {
    // Stroking joins the last point back to the first only when closed is set; filling always
    // treats the points as closed.
    Polygon points;
    bool closed = false;
};

// A record with PD_BEGINSUBPATH starts a new figure and any other continues the current one, so a
// record's first point is taken as a start point only when it begins a subpath or the figure is
// still empty.
std::vector<Figure> Flatten(PATHOBJ* ppo) {
    std::vector<Figure> figures;
    PATHOBJ_vEnumStart(ppo);
    PATHDATA pd{};
    BOOL more;
    do {
        more = PATHOBJ_bEnum(ppo, &pd);
        // A record without points still matters when it closes the current figure.
        if (!pd.count && !(pd.flags & PD_CLOSEFIGURE)) continue;
        if ((pd.flags & PD_BEGINSUBPATH) || figures.empty()) figures.emplace_back();
        Figure& f = figures.back();
        ULONG i = 0;
        if (pd.count && ((pd.flags & PD_BEGINSUBPATH) || f.points.empty())) {
            f.points.push_back(Fix(pd.pptfx[0]));
            i = 1;
        }
        if (pd.flags & PD_BEZIERS) {
            // Each cubic takes the figure's last point as start and the next three record points
            // as control points and end; samples at t = 1/16 .. 1 follow, t = 0 being the start
            // already stored.
            for (; i + 2 < pd.count; i += 3) {
                PointD p0 = f.points.back(), p1 = Fix(pd.pptfx[i]), p2 = Fix(pd.pptfx[i + 1]),
                       p3 = Fix(pd.pptfx[i + 2]);
                for (int k = 1; k <= 16; ++k) {
                    double t = k / 16.0, u = 1 - t;
                    f.points.push_back(PointD{
                        u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                        u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
                }
            }
        } else {
            for (; i < pd.count; ++i) f.points.push_back(Fix(pd.pptfx[i]));
        }
        if (pd.flags & PD_CLOSEFIGURE) f.closed = true;
    } while (more);
    return figures;
}

// A 32-gon with vertices pi/16 radians apart from angle 0, used for round joins and caps.
Polygon Disc(PointD c, double radius) {
    Polygon p;
    for (int i = 0; i < 32; ++i) {
        double a = i * 3.14159265358979323846 / 16;
        p.push_back(PointD{c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    return p;
}

// Shoelace formula: the summed cross products of consecutive vertices give twice the area, whose
// sign is the turning sense.
double SignedArea(const Polygon& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PointD& u = p[i];
        const PointD& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

// The join of two segments meeting at b (unit directions in and out, pen
// half-width h): a disc, a bevel triangle, or a mitre within the limit.
void AddJoin(std::vector<Polygon>* pieces, PointD b, PointD in, PointD out, double h, const LINEATTRS* la) {
    if (la->iJoin == JOIN_ROUND) {
        pieces->push_back(Disc(b, h));
        return;
    }
    // For unit vectors, cross is the sine and dot the cosine of the turn angle.
    const double cross = in.x * out.y - in.y * out.x;
    const double dot = in.x * out.x + in.y * out.y;
    if (std::fabs(cross) < 1e-12 && dot > 0) return;  // straight on: the rectangles meet
    // The outer side of the turn, away from where the path turns to.
    const double s = cross > 0 ? -1 : 1;
    // p1 and p2 are the outer corners of the incoming and outgoing rectangles at b; the triangle
    // b, p1, p2 fills the notch between them.
    const PointD p1{b.x - s * in.y * h, b.y + s * in.x * h};
    const PointD p2{b.x - s * out.y * h, b.y + s * out.x * h};
    if (la->iJoin == JOIN_MITER && dot > -1 + 1e-12) {
        // The tip lies on the bisector of the two offsets, h / cos(turn / 2)
        // from the corner; the limit bounds that ratio.
        const double ratio = std::sqrt(2.0 / (1.0 + dot));
        // Limits below 1 count as 1, since the tip is never closer than h.
        if (ratio <= std::max<double>(la->eMiterLimit, 1.0)) {
            const double mx = (p1.x + p2.x) / 2 - b.x, my = (p1.y + p2.y) / 2 - b.y;
            const double len = std::hypot(mx, my);
            if (len > 0) {
                const PointD tip{b.x + mx / len * h * ratio, b.y + my / len * h * ratio};
                pieces->push_back(Polygon{b, p1, tip, p2});
                return;
            }
        }
    }
    // Bevel, also taken when a mitre exceeds the limit or its tip direction has zero length.
    pieces->push_back(Polygon{b, p1, p2});
}

// A geometric pen paints the pixels whose centres lie in the union of the
// segments' rectangles, the joins and the caps; the union is filled once.
void Stroke(const PaintContext& ctx, const std::vector<Figure>& figures, XFORMOBJ* pxo,
            const LINEATTRS* la) {
    // Cosmetic pens and geometric pens at most one pixel wide take the thin-line path.
    bool geometric = la && (la->fl & LA_GEOMETRIC);
    if (!geometric || la->elWidth.e <= 1.0f) {
        // A cosmetic line joins the pixel centres, rounded to whole pixels.
        for (const Figure& f : figures) {
            size_t n = f.points.size();
            // An open figure has n - 1 segments, a closed one n, the extra one running from the
            // last point back to the first.
            for (size_t i = 0; i + 1 < n + (f.closed ? 1 : 0); ++i) {
                const PointD& a = f.points[i];
                const PointD& b = f.points[(i + 1) % n];
                DrawLine(ctx, LONG(std::floor(a.x + 0.5)), LONG(std::floor(a.y + 0.5)), LONG(std::floor(b.x + 0.5)),
                         LONG(std::floor(b.y + 0.5)));
            }
            // DrawLine leaves out each end point; a lone point is still drawn, and so is the end
            // of a thin geometric pen's open figure.
            if (!f.closed && n) {
                const PointD& e = f.points.back();
                if (n == 1 || geometric) ctx.Plot(LONG(std::floor(e.x + 0.5)), LONG(std::floor(e.y + 0.5)));
            }
        }
        return;
    }
    double width = la->elWidth.e;
    XFORML m;
    // Scales the width by the square root of the transform's determinant: a uniform scale of 2
    // gives determinant 4 and twice the width. If the transform cannot be read, the width is used
    // as is.
    if (pxo && XFORMOBJ_iGetXform(pxo, &m) != DDI_ERROR) width *= std::sqrt(std::fabs(double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21));
    const double h = width / 2;
    std::vector<Polygon> pieces;
    for (const Figure& f : figures) {
        // The figure's corners without repeated points.
        Polygon pts;
        for (const PointD& p : f.points)
            if (pts.empty() || p.x != pts.back().x || p.y != pts.back().y) pts.push_back(p);
        // Otherwise a closed figure repeating its first point would get a zero-length closing
        // segment.
        if (f.closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
        const size_t n = pts.size();
        // A single point gives only a round-cap disc; other caps, and empty figures, paint
        // nothing.
        if (n < 2) {
            if (n == 1 && la->iEndCap == ENDCAP_ROUND) pieces.push_back(Disc(pts[0], h));
            continue;
        }
        // Two distinct points enclose no area, so they are stroked as an open segment with caps.
        const bool closed = f.closed && n > 2;
        const size_t segments = closed ? n : n - 1;
        // Duplicate removal above keeps every segment's length non-zero here, the closing one
        // included.
        auto dir = [&](size_t i) {
            const PointD& a = pts[i];
            const PointD& b = pts[(i + 1) % n];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            return PointD{(b.x - a.x) / len, (b.y - a.y) / len};
        };
        for (size_t i = 0; i < segments; ++i) {
            PointD a = pts[i], b = pts[(i + 1) % n];
            const PointD u = dir(i);
            // Square caps lengthen the first segment backwards and the last forwards by half the
            // width; closed figures get no caps.
            if (!closed && la->iEndCap == ENDCAP_SQUARE) {
                if (i == 0) a.x -= u.x * h, a.y -= u.y * h;
                if (i + 1 == segments) b.x += u.x * h, b.y += u.y * h;
            }
            // (nx, ny) is the segment normal of length h, so the rectangle reaches h to each side
            // of the centre line.
            const double nx = -u.y * h, ny = u.x * h;
            pieces.push_back(Polygon{{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
        }
        // Joins go at every vertex of a closed figure and at the inner vertices of an open one,
        // between segment i - 1 (wrapping at i = 0) and segment i.
        for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i)
            AddJoin(&pieces, pts[i], dir((i + n - 1) % n), dir(i), h, la);
        if (!closed && la->iEndCap == ENDCAP_ROUND) {
            pieces.push_back(Disc(pts[0], h));
            pieces.push_back(Disc(pts[n - 1], h));
        }
    }
    // One turning sense for every piece: under the winding rule their union
    // is then filled, each pixel once.
    for (Polygon& p : pieces)
        if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    FillPolygons(ctx, pieces, true);
}

// Formats the low 16 bits of a mix as four hex digits for the call log, e.g. 0x0D0D.
std::string MixText(MIX mix) {
    char m[16];
    std::snprintf(m, sizeof m, "0x%04X", mix & 0xFFFF);
    return m;
}

}  // namespace
}  // namespace qx::engine::detail

using namespace qx::engine;
using namespace qx::engine::detail;

BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* prclBounds, MIX mix) {
    // The surface is marked changed before validation, so a call returning FALSE marks it too.
    qx::engine::detail::MarkChanged(pso);
    if (CallLog::Active()) {
        POINTL a{x1, y1}, b{x2, y2};
        CallLog::Add("EngLineTo", "from=" + FormatPoint(&a) + " to=" + FormatPoint(&b) +
                                      " bounds=" + FormatRect(prclBounds) + " mix=" + MixText(mix) +
                                      " clip=" + FormatClip(pco) + " brush=" + DescribeBrush(pbo));
    }
    PaintContext ctx;
    if (!MakeContext(pso, pco, pbo, nullptr, mix, &ctx)) return FALSE;
    // The end point is not drawn; prclBounds is only logged.
    DrawLine(ctx, x1, y1, x2, y2);
    return TRUE;
}

BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    qx::engine::detail::MarkChanged(pso);
    if (CallLog::Active())
        CallLog::Add("EngStrokePath", "mix=" + MixText(mix) + " clip=" + FormatClip(pco) +
                                          " width=" + (plineattrs ? ((plineattrs->fl & LA_GEOMETRIC)
                                                                         ? std::to_string(plineattrs->elWidth.e)
                                                                         : std::to_string(plineattrs->elWidth.l))
                                                                  : std::string("none")) +
                                          " brush=" + DescribeBrush(pbo));
    PaintContext ctx;
    // A null path and a failed context both return FALSE with ERROR_INVALID_PARAMETER.
    if (!ppo || !MakeContext(pso, pco, pbo, pptlBrushOrg, mix, &ctx)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Stroke(ctx, Flatten(ppo), pxo, plineattrs);
    return TRUE;
}

BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 MIX mix, FLONG flOptions) {
    qx::engine::detail::MarkChanged(pso);
    if (CallLog::Active())
        CallLog::Add("EngFillPath", "mix=" + MixText(mix) + " options=" + std::to_string(flOptions) +
                                        " clip=" + FormatClip(pco) + " brush=" + DescribeBrush(pbo));
    PaintContext ctx;
    if (!ppo || !MakeContext(pso, pco, pbo, pptlBrushOrg, mix, &ctx)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Polygon> polys;
    // Figures under three points enclose no area; kept figures are filled as closed whatever their
    // closed flag.
    for (Figure& f : Flatten(ppo))
        if (f.points.size() >= 3) polys.push_back(std::move(f.points));
    FillPolygons(ctx, polys, (flOptions & FP_WINDINGMODE) != 0);
    return TRUE;
}

BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
    qx::engine::detail::MarkChanged(pso);
    if (CallLog::Active())
        CallLog::Add("EngStrokeAndFillPath", "mix=" + MixText(mixFill) + " options=" + std::to_string(flOptions) +
                                                 " clip=" + FormatClip(pco) + " stroke=" + DescribeBrush(pboStroke) +
                                                 " fill=" + DescribeBrush(pboFill));
    // Both contexts use mixFill and the same brush origin; only their brushes differ.
    PaintContext fill, stroke;
    if (!ppo || !MakeContext(pso, pco, pboFill, pptlBrushOrg, mixFill, &fill) ||
        !MakeContext(pso, pco, pboStroke, pptlBrushOrg, mixFill, &stroke)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Flattened once; the fill copies the points because the same figures are stroked afterwards.
    std::vector<Figure> figures = Flatten(ppo);
    std::vector<Polygon> polys;
    for (const Figure& f : figures)
        if (f.points.size() >= 3) polys.push_back(f.points);
    // Filling first lets the stroke paint over the fill where they overlap.
    FillPolygons(fill, polys, (flOptions & FP_WINDINGMODE) != 0);
    Stroke(stroke, figures, pxo, plineattrs);
    return TRUE;
}

BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix) {
    qx::engine::detail::MarkChanged(pso);
    if (CallLog::Active()) {
        std::string text;
        // Logs cGlyphs UTF-16 units of the original string, converted to UTF-8.
        if (pstro && pstro->pwszOrg) text = ToUtf8(std::u16string(pstro->pwszOrg, pstro->cGlyphs).c_str());
        CallLog::Add("EngTextOut", "glyphs=" + std::to_string(pstro ? pstro->cGlyphs : 0) + " text=" + text +
                                       " face=" + std::to_string(pfo ? pfo->iFace : 0) +
                                       " opaque=" + FormatRect(prclOpaque) + " mix=" + MixText(mix) +
                                       " clip=" + FormatClip(pco));
    }
    if (!IsBitmap(pso) || !pstro) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The background is painted with R2_COPYPEN whatever the mix; if its context fails it is
    // skipped and the glyphs are still drawn.
    if (prclOpaque && pboOpaque) {
        PaintContext ctx;
        if (MakeContext(pso, pco, pboOpaque, pptlOrg, R2_COPYPEN, &ctx)) {
            RECTL o = Ordered(*prclOpaque);
            for (LONG y = o.top; y < o.bottom; ++y)
                for (LONG x = o.left; x < o.right; ++x) ctx.Plot(x, y);
        }
    }
    // Without a foreground brush only the background is painted.
    if (!pboFore) return TRUE;
    PaintContext ink;
    // A mix whose low byte is zero falls back to R2_COPYPEN.
    if (!MakeContext(pso, pco, pboFore, pptlOrg, (mix & 0xFF) ? mix : R2_COPYPEN, &ink)) return FALSE;
    // Glyph bitmaps: 1 = ink, rows of whole bytes, bit 7 leftmost.
    auto drawRun = [&](const GLYPHPOS* gp, ULONG count) {
        for (ULONG i = 0; i < count; ++i) {
            if (!gp[i].pgdf || !gp[i].pgdf->pgb) continue;
            const GLYPHBITS* gb = gp[i].pgdf->pgb;
            // Rows are padded to whole bytes: a glyph 10 pixels wide has 2 bytes per row, and
            // pixel x = 9 reads bit 6 of byte 1.
            LONG rowBytes = (gb->sizlBitmap.cx + 7) / 8;
            for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
                for (LONG x = 0; x < gb->sizlBitmap.cx; ++x)
                    if ((gb->aj[y * rowBytes + x / 8] >> (7 - (x & 7))) & 1)
                        ink.Plot(gp[i].ptl.x + gb->ptlOrigin.x + x, gp[i].ptl.y + gb->ptlOrigin.y + y);
        }
    };
    // With pgp set all positions come in one array; otherwise STROBJ_bEnum hands them out in
    // batches until it returns FALSE.
    if (pstro->pgp) {
        drawRun(pstro->pgp, pstro->cGlyphs);
    } else {
        STROBJ_vEnumStart(pstro);
        BOOL more;
        do {
            ULONG c = 0;
            GLYPHPOS* gp = nullptr;
            more = STROBJ_bEnum(pstro, &c, &gp);
            if (gp) drawRun(gp, c);
        } while (more);
    }
    // Extra rectangles (underline, strike-out), ended by an all-zero one.
    for (RECTL* r = prclExtra; r && (r->left || r->top || r->right || r->bottom); ++r)
        for (LONG y = r->top; y < r->bottom; ++y)
            for (LONG x = r->left; x < r->right; ++x) ink.Plot(x, y);
    return TRUE;
}
