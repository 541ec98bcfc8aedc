// Black rectangles as ruled lines: a solid black PATCOPY block transfer whose
// smaller side is 2 to 100 dots becomes one rule command of the printer
// instead of raster, while the devmode's LineByCommand is on.
#include <algorithm>
#include <cstdlib>

#include "driver/render/stream/kvml.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"

namespace {

inline constexpr LONG MAX_RULE_WIDTH = 99;
inline constexpr BYTE WHITE_GREY = 255;
inline constexpr int POLYLINE_OPEN = 1;
inline constexpr int POLYLINE_CLOSED = 2;
inline constexpr int KIND_LINE = 18;

bool SegmentIsRectilinear(const POINTL& p, const POINTL& q) {
    const bool vertical = p.x == q.x;
    const bool horizontal = p.y == q.y;
    return vertical != horizontal;  // one of them, and not an empty segment
}

}  // namespace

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

BOOL IsRectilinearPolyline(ULONG count, const POINTL* points, int mode) {
    if (points == nullptr) return FALSE;
    if (mode == POLYLINE_OPEN ? count < 2 : mode == POLYLINE_CLOSED ? count < 3 : true) return FALSE;
    for (ULONG i = 0; i + 1 < count; ++i)
        if (!SegmentIsRectilinear(points[i], points[i + 1])) return FALSE;
    if (mode == POLYLINE_CLOSED && !SegmentIsRectilinear(points[count - 1], points[0])) return FALSE;
    return TRUE;
}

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
    case 1: *out = POINTL{y, labelHeight - x - 1}; break;
    case 2: *out = POINTL{labelWidth - x - 1, labelHeight - y - 1}; break;
    case 3: *out = POINTL{labelWidth - y - 1, x}; break;
    default: *out = POINTL{x, y}; break;
    }
}

LONG WritePolylineCommands(PDEV* pdev, int, ULONG count, const POINTL* points, const LINEATTRSX& la,
                           BRUSHOBJ* pbo) {
    if (pdev->ImagePtr == nullptr || pdev->ImagePtr->dev.ext.LineByCommand == 0) return -1;
    BYTE grey = 0;
    if (GetSolidBrushGray(pdev, nullptr, pbo, &grey) && grey == WHITE_GREY) return -1;
    const LONG w = GetLineWidth(la);
    if (!IsRectilinearPolyline(count, points, POLYLINE_OPEN) || w < 1 || w > MAX_RULE_WIDTH ||
        la.Attrs == nullptr)
        return -1;
    if (w != 1) {
        if (la.Attrs->iEndCap != ENDCAP_SQUARE && la.Attrs->iEndCap != ENDCAP_BUTT) return -1;
        if (count > 2 && la.Attrs->iJoin != JOIN_BEVEL) return -1;
    }
    const LONG h = w / 2;
    POINTL p{};
    TransformLinePosition(pdev, &points[0], &p);
    for (ULONG i = 1; i < count; ++i) {
        POINTL q{};
        TransformLinePosition(pdev, &points[i], &q);
        if (p.x == q.x) {
            WriteHPosition(pdev, p.x - h);
            WriteVPosition(pdev, std::min(p.y, q.y));
            WriteVLine(pdev, w, std::abs(q.y - p.y));
        } else {
            WriteHPosition(pdev, std::min(p.x, q.x));
            WriteVPosition(pdev, p.y - h);
            WriteHLine(pdev, w, std::abs(q.x - p.x));
        }
        p = q;
    }
    return 1;
}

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
    LINEATTRS attrs{};
    attrs.fl = LA_ALTERNATE;  // cosmetic
    attrs.iJoin = JOIN_BEVEL;
    attrs.iEndCap = ENDCAP_BUTT;
    attrs.elWidth.l = RectToLine(prclTrg, points);
    return WritePolylineCommands(pdev, KIND_LINE, 2, points, LINEATTRSX{&attrs, nullptr}, pbo) == 1;
}
