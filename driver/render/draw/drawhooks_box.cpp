// Ruled lines and frames as printer commands, while the devmode's
// LineByCommand is on: a line segment of DrvLineTo and the figures of a
// stroked path whose sides are all horizontal or vertical become rule and
// box commands, and a solid black PATCOPY block transfer whose smaller side
// is 2 to 100 dots becomes one rule, instead of raster.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "driver/render/stream/kvml.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"

namespace {

inline constexpr LONG MAX_RULE_WIDTH = 99;
inline constexpr BYTE WHITE_GREY = 255;
inline constexpr int POLYLINE_OPEN = 1;
inline constexpr int POLYLINE_CLOSED = 2;
inline constexpr int KIND_FIGURE = 22;

bool SegmentIsRectilinear(const POINTL& p, const POINTL& q) {
    const bool vertical = p.x == q.x;
    const bool horizontal = p.y == q.y;
    return vertical != horizontal;  // one of them, and not an empty segment
}

// 28.4 fixed point to dots, rounding toward minus infinity.
POINTL FixToPoint(const POINTFIX& p) { return POINTL{p.x >> 4, p.y >> 4}; }

bool WideCapsAllowed(const LINEATTRS& attrs) {
    return attrs.iEndCap == ENDCAP_SQUARE || attrs.iEndCap == ENDCAP_BUTT;
}

// Conversion on, and a pen that is not white.
bool MayConvert(PDEV* pdev, BRUSHOBJ* pbo) {
    if (pdev->ImagePtr == nullptr || pdev->ImagePtr->dev.ext.LineByCommand == 0) return false;
    BYTE grey = 0;
    return !(GetBrushGray(pdev, pbo, &grey) && grey == WHITE_GREY);
}

// A rule or box in printer dots: its corner and its size across x and y.
struct RULEAREA {
    LONG X;
    LONG Y;
    LONG Width;
    LONG Height;
};

// Cuts the area to x 0 to bounds.Width and y 0 to bounds.Length; false when
// nothing of it is left.
bool ClipRuleArea(RULEAREA* area, const PRINTERBOUNDS& bounds) {
    const LONGLONG right = std::min<LONGLONG>(LONGLONG{area->X} + area->Width, bounds.Width);
    const LONGLONG bottom = std::min<LONGLONG>(LONGLONG{area->Y} + area->Height, bounds.Length);
    area->X = std::max<LONG>(area->X, 0);
    area->Y = std::max<LONG>(area->Y, 0);
    if (right <= area->X || bottom <= area->Y) return false;
    area->Width = static_cast<LONG>(right - area->X);
    area->Height = static_cast<LONG>(bottom - area->Y);
    return true;
}

// Whether the area lies wholly inside the printer's bounds.
bool AreaFits(const RULEAREA& area, const PRINTERBOUNDS& bounds) {
    RULEAREA cut = area;
    return ClipRuleArea(&cut, bounds) && cut.X == area.X && cut.Y == area.Y && cut.Width == area.Width &&
           cut.Height == area.Height;
}

// The pen width in dots; -1 without attributes.
LONG GetLineWidth(const LINEATTRSX& la) {
    if (la.Attrs == nullptr) return -1;
    if (!(la.Attrs->fl & LA_GEOMETRIC)) return la.Attrs->elWidth.l;
    FLOATL width = la.Attrs->elWidth.e;
    if (la.Xform != nullptr) {
        XFORML m{};
        const ULONG kind = XFORMOBJ_iGetXform(la.Xform, &m);
        if (kind == GX_IDENTITY || kind == GX_SCALE || kind == GX_GENERAL) width *= m.eM11;
    }
    return static_cast<LONG>(width);
}

// Every segment horizontal or vertical and not empty; mode 1 an open
// polyline of at least 2 points, mode 2 a closed figure of at least 3.
BOOL IsRectilinearPolyline(ULONG count, const POINTL* points, int mode) {
    if (points == nullptr) return FALSE;
    if (mode == POLYLINE_OPEN ? count < 2 : mode == POLYLINE_CLOSED ? count < 3 : true) return FALSE;
    for (ULONG i = 0; i + 1 < count; ++i)
        if (!SegmentIsRectilinear(points[i], points[i + 1])) return FALSE;
    if (mode == POLYLINE_CLOSED && !SegmentIsRectilinear(points[count - 1], points[0])) return FALSE;
    return TRUE;
}

}  // namespace

void TransformLinePosition(const PDEV* pdev, const POINTL* point, POINTL* out) {
    const PAPERINFO& paper = pdev->CurrentPaperDots;
    LONG labelWidth = paper.LabelWidth;
    const LONG maxWidth = pdev->MaxPrintWidth;
    LONG left = paper.PrintableLeft;
    if (labelWidth > maxWidth) {
        // A label wider than the head is centred on it.
        left = std::max<LONG>(paper.PrintableLeft - (labelWidth - maxWidth + 1) / 2, 0);
        labelWidth = maxWidth;
    }
    const LONG x = left + point->x;
    const LONG y = paper.PrintableTop + point->y;
    const LONG labelHeight = paper.LabelHeight;
    switch (pdev->RotationMode) {
    case ROTATION_LANDSCAPE: *out = POINTL{y, labelHeight - x - 1}; break;
    case ROTATION_PORTRAIT_FLIPPED: *out = POINTL{labelWidth - x - 1, labelHeight - y - 1}; break;
    case ROTATION_LANDSCAPE_FLIPPED: *out = POINTL{labelWidth - y - 1, x}; break;
    default: *out = POINTL{x, y}; break;  // ROTATION_PORTRAIT
    }
}

namespace {

// An open rectilinear polyline as rule commands: 1 when written, -1 when
// declined (conversion off, white pen, width outside 1..99, slanted
// segment, round caps or unbevelled joins on a wide pen).
LONG WritePolylineCommands(PDEV* pdev, ULONG count, const POINTL* points, const LINEATTRSX& la,
                           BRUSHOBJ* pbo) {
    if (!MayConvert(pdev, pbo)) return -1;
    const LONG w = GetLineWidth(la);
    if (!IsRectilinearPolyline(count, points, POLYLINE_OPEN) || w < 1 || w > MAX_RULE_WIDTH ||
        la.Attrs == nullptr)
        return -1;
    if (w != 1) {
        if (!WideCapsAllowed(*la.Attrs)) return -1;
        if (count > 2 && la.Attrs->iJoin != JOIN_BEVEL) return -1;
    }
    const LONG h = w / 2;
    const PRINTERBOUNDS bounds = GetPrinterBounds(pdev);
    POINTL p{};
    TransformLinePosition(pdev, &points[0], &p);
    for (ULONG i = 1; i < count; ++i) {
        POINTL q{};
        TransformLinePosition(pdev, &points[i], &q);
        // The rule's area, cut to the printer's: what lies off the label is
        // left out and the rest keeps its place.
        const bool vertical = p.x == q.x;
        RULEAREA area = vertical ? RULEAREA{p.x - h, std::min(p.y, q.y), w, std::abs(q.y - p.y)}
                                 : RULEAREA{std::min(p.x, q.x), p.y - h, std::abs(q.x - p.x), w};
        if (ClipRuleArea(&area, bounds)) {
            WriteHPosition(pdev, area.X);
            WriteVPosition(pdev, area.Y);
            if (vertical) WriteVLine(pdev, area.Width, area.Height);
            else WriteHLine(pdev, area.Height, area.Width);
        }
        p = q;
    }
    return 1;
}

// Cosmetic, bevelled, butt-ended attributes of a width.
LINEATTRS InitLineAttrs(LONG width) {
    LINEATTRS attrs{};
    attrs.fl = LA_ALTERNATE;  // cosmetic
    attrs.iJoin = JOIN_BEVEL;
    attrs.iEndCap = ENDCAP_BUTT;
    attrs.elWidth.l = width;
    return attrs;
}

}  // namespace

LONG RectToLine(const RECTL* rect, POINTL points[2]) {
    const LONG w = rect->right - rect->left;
    const LONG h = rect->bottom - rect->top;
    if (w < h) {
        const LONG x = (rect->left + rect->right - 1) / 2;
        points[0] = POINTL{x, rect->top};
        points[1] = POINTL{x, rect->bottom - 1};
        return w - 1;
    }
    const LONG y = (rect->top + rect->bottom - 1) / 2;
    points[0] = POINTL{rect->left, y};
    points[1] = POINTL{rect->right - 1, y};
    return h - 1;
}

BOOL BitBltToBox(SURFOBJ* psoTrg, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclTrg, POINTL*,
                 POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
    PDEV* pdev = PdevOfSurface(psoTrg);
    if (!IsValidPdev(pdev) || prclTrg == nullptr) return FALSE;
    // Only an unclipped call: any clip object, even a trivial one, leaves the
    // rectangle to the raster path.
    if ((rop4 & 0xFFFF) != ROP4_PATCOPY || pco != nullptr) return FALSE;
    BYTE grey = 0xFF;
    if (!GetBrushGray(pdev, pbo, &grey) || grey != 0) return FALSE;
    POINTL points[2];
    const LINEATTRS attrs = InitLineAttrs(RectToLine(prclTrg, points));
    return WritePolylineCommands(pdev, 2, points, LINEATTRSX{&attrs, nullptr}, pbo) == 1;
}

namespace {

// Exactly four points whose sides alternate vertical and horizontal.
BOOL IsRectangle(ULONG count, const POINTL* p) {
    if (count != 4 || p == nullptr) return FALSE;
    const bool verticalFirst = p[0].x == p[1].x && p[2].x == p[3].x && p[0].y == p[3].y && p[1].y == p[2].y;
    const bool horizontalFirst = p[0].y == p[1].y && p[2].y == p[3].y && p[0].x == p[3].x && p[1].x == p[2].x;
    return verticalFirst || horizontalFirst;
}

// A closed figure: a rectangle as one box command, any other rectilinear
// figure as one rule per side; 1 or -1 as above (a wide pen also needs
// bevelled corners).
LONG WritePolygonCommands(PDEV* pdev, int, ULONG count, const POINTL* points, const LINEATTRSX& la,
                          BRUSHOBJ* pbo) {
    if (!MayConvert(pdev, pbo)) return -1;
    const LONG w = GetLineWidth(la);
    if (count < 3 || points == nullptr || w < 1 || w > MAX_RULE_WIDTH || la.Attrs == nullptr) return -1;
    if (w != 1 && (!WideCapsAllowed(*la.Attrs) || la.Attrs->iJoin != JOIN_BEVEL)) return -1;
    if (IsRectangle(count, points)) {
        POINTL a{}, c{};
        TransformLinePosition(pdev, &points[0], &a);
        TransformLinePosition(pdev, &points[2], &c);
        const LONG h = w / 2;
        // The box's outer edges: the centre line's rectangle grown by the pen.
        const RULEAREA box{std::min(a.x, c.x) - h, std::min(a.y, c.y) - h, std::abs(c.x - a.x) + w,
                           std::abs(c.y - a.y) + w};
        // A box cut by the label's edge is no box: the engine draws what of
        // it lies on the page.
        if (!AreaFits(box, GetPrinterBounds(pdev))) return -1;
        WriteHPosition(pdev, box.X);
        WriteVPosition(pdev, box.Y);
        WriteBox(pdev, w, box.Height, box.Width);
        return 1;
    }
    if (!IsRectilinearPolyline(count, points, POLYLINE_CLOSED)) return -1;
    // Every side, the closing one included, as a segment of an open line.
    std::vector<POINTL> ring(points, points + count);
    ring.push_back(points[0]);
    return WritePolylineCommands(pdev, count + 1, ring.data(), la, pbo);
}

}  // namespace

BOOL PathToCommands(SURFOBJ* pso, PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pbo, LINEATTRS* plineattrs) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!IsValidPdev(pdev) || ppo == nullptr) return FALSE;
    PATHDATA pd{};
    bool anyClosed = false;
    PATHOBJ_vEnumStart(ppo);
    for (BOOL more = TRUE; more;) {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.flags & PD_CLOSEFIGURE) anyClosed = true;
    }
    const LINEATTRSX la{plineattrs, pxo};
    PATHOBJ_vEnumStart(ppo);
    for (BOOL more = TRUE; more;) {
        more = PATHOBJ_bEnum(ppo, &pd);
        if (pd.count == 0 && !more) break;
        if (pd.pptfx == nullptr) return FALSE;
        std::vector<POINTL> points(pd.count);
        std::transform(pd.pptfx, pd.pptfx + pd.count, points.begin(), FixToPoint);
        if (pd.flags & PD_BEZIERS) return FALSE;
        const bool begins = (pd.flags & PD_BEGINSUBPATH) != 0;
        if (begins && (pd.flags & PD_CLOSEFIGURE) &&
            WritePolygonCommands(pdev, KIND_FIGURE, pd.count, points.data(), la, pbo) == 1)
            continue;
        if (begins && !anyClosed && WritePolylineCommands(pdev, pd.count, points.data(), la, pbo) == 1)
            continue;
        return FALSE;
    }
    return TRUE;
}

BOOL LineToCommand(SURFOBJ* pso, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!IsValidPdev(pdev)) return FALSE;
    const LINEATTRS attrs = InitLineAttrs(1);
    const POINTL points[2] = {{x1, y1}, {x2, y2}};
    return WritePolylineCommands(pdev, 2, points, LINEATTRSX{&attrs, nullptr}, pbo) == 1;
}
