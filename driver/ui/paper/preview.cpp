// The paper preview: the label scaled so that its longer side spans the
// control's width, a stack of labels with their gaps around the first one,
// each clipped to the control, and the dotted lines of the base points and
// offsets on the paper page.
#include <algorithm>
#include <cstring>

#include "driver/ui/paper/preview.h"
#include "driver/ui/sheet/sheetcontext.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/gdi.h"

namespace {

// Bitmap drawn in every guide square when the preview shows printable areas (drawPrintable true).
// It takes the place of the label picture held in the context.
constexpr int BITMAP_REGISTER_GUIDE = 155;

// One row of the guide-picture lookup: a control of a dialog and the bitmap resource that
// FindGuideBitmap returns for that pair.
struct GUIDEBITMAPENTRY {
    int DialogId;
    int ControlId;
    int BitmapId;
};
// FindGuideBitmap searches this table front to back and the first matching row wins. A pair not
// listed falls back to BITMAP_PREVIEW_BACKGROUND, and several controls may share one bitmap.
constexpr GUIDEBITMAPENTRY GuideBitmapTable[] = {
    {111, 1099, 162}, {111, 1100, 162}, {111, 1194, 163}, {111, 1195, 163}, {111, 1196, 163}, {111, 1058, 165},
    {114, 1053, 134}, {114, 1080, 135}, {114, 1056, 136}, {114, 1067, 137}, {114, 1070, 138}, {114, 1073, 139},
    {114, 1054, 140},
};

// Returns a copy of r shifted by dx and dy, so its width and height stay the same.
RECT Moved(const RECT& r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// The label at `d` below the first one.
PREVIEWSHAPE ShapeAt(const PREVIEWGEOMETRY& g, POINT origin, LONG d) {
    PREVIEWSHAPE s{};
    // All three rectangles are placed from the same corner, shifted down by d; a negative d places
    // a label above the first one.
    LONG x0 = origin.x, y0 = origin.y + d;
    s.Label = RECT{x0, y0, x0 + g.LabelWidth, y0 + g.LabelLength};
    s.Printable = RECT{x0 + g.PrintableLeft, y0 + g.PrintableTop, x0 + g.PrintableLeft + g.PrintableWidth,
                       y0 + g.PrintableTop + g.PrintableLength};
    // Square is stored relative to the printable area's corner (see ComputePreviewSquare), so it
    // is moved by the printable offset as well as by the label corner.
    s.Guide = Moved(g.Square, x0 + g.PrintableLeft, y0 + g.PrintableTop);
    return s;
}

// Converts one paper measure to preview pixels, rounded to a whole value by RoundToInt.
SHORT ScalePreviewValue(float scale, SHORT value) { return static_cast<SHORT>(RoundToInt(value * scale)); }

void ComputePreviewSquare(const PREVIEWGEOMETRY* g, RECT* square) {
    // The side is half the shorter printable side, and the square is centered in the printable
    // area. With width 100 and length 60: side 30, half 15, so left 35, top 15, right 65, bottom
    // 45.
    LONG side = std::min<LONG>(g->PrintableWidth, g->PrintableLength) / 2;
    LONG half = side / 2;
    square->left = g->PrintableWidth / 2 - half;
    square->top = g->PrintableLength / 2 - half;
    square->right = square->left + side;
    square->bottom = square->top + side;
}

void ComputePreviewScale(HWND control, const PAPERINFO* paper, PREVIEWGEOMETRY* g) {
    GetClientRect(control, &g->Area);
    SHORT longer = std::max(paper->LabelWidth, paper->LabelHeight);
    // The label's longer side is mapped onto the client width (Area.right, since a client rect
    // starts at 0). With width 200 and a label of 400 by 800: scale 0.25, LabelWidth 100,
    // LabelLength 200. A label with no positive side gives scale 0, so every scaled value becomes
    // 0 instead of dividing by zero.
    g->Scale = longer > 0 ? static_cast<float>(g->Area.right) / static_cast<float>(longer) : 0.0f;
    g->LabelWidth = ScalePreviewValue(g->Scale, paper->LabelWidth);
    g->LabelLength = ScalePreviewValue(g->Scale, paper->LabelHeight);
    g->PrintableLeft = ScalePreviewValue(g->Scale, paper->PrintableLeft);
    g->PrintableTop = ScalePreviewValue(g->Scale, paper->PrintableTop);
    g->PrintableWidth = ScalePreviewValue(g->Scale, paper->PrintableWidth);
    g->PrintableLength = ScalePreviewValue(g->Scale, paper->PrintableHeight);
    g->Gap = ScalePreviewValue(g->Scale, paper->GapSize);
    // Must follow the scaling of the printable width and length, because the square is derived
    // from them.
    ComputePreviewSquare(g, &g->Square);
    g->Unit = paper->Unit;
}

BOOL ClipPreviewRect(const RECT* area, RECT* label, RECT* printable, RECT* guide) {
    // h is the client height; the area's top is taken as 0. FALSE means the label lies wholly
    // above (bottom below 1) or wholly below (top at or past h) the control. Otherwise the label
    // is trimmed to the control, the printable area is trimmed or emptied, and the guide square is
    // emptied as soon as it crosses either edge, so no partial bitmap is drawn.
    const LONG h = area->bottom;
    if (label->top < 0) label->top = 0;
    if (label->bottom < 1) return FALSE;
    if (printable->top < 0) printable->top = 0;
    if (printable->bottom < 0) SetRectEmpty(printable);
    if (guide->top < 0) SetRectEmpty(guide);
    if (label->bottom > h) label->bottom = h;
    if (label->top >= h) return FALSE;
    if (printable->bottom > h) printable->bottom = h;
    if (printable->top > h) SetRectEmpty(printable);
    if (guide->bottom > h) SetRectEmpty(guide);
    return TRUE;
}

// The shape is taken by value, so clipping never changes the caller's copy. It is appended only
// when part of its label is visible; both loops in ComputePreviewShapes keep ShapeCount below
// MAX_PREVIEW_SHAPES before calling.
bool Keep(SHEETCONTEXT* context, PREVIEWSHAPE shape) {
    if (!ClipPreviewRect(&context->Preview.Geometry.Area, &shape.Label, &shape.Printable, &shape.Guide)) return false;
    context->Preview.Shapes[context->Preview.ShapeCount++] = shape;
    return true;
}

void ComputePreviewShapes(SHEETCONTEXT* context, POINT origin) {
    const PREVIEWGEOMETRY& g = context->Preview.Geometry;
    // Shapes are rebuilt from scratch on each draw. The first label goes at origin, then copies
    // step upward and then downward.
    std::memset(context->Preview.Shapes, 0, sizeof context->Preview.Shapes);
    context->Preview.ShapeCount = 0;
    if (!Keep(context, ShapeAt(g, origin, 0))) return;
    // A label without length and gap repeats in place: the first one is all.
    const LONG step = static_cast<LONG>(g.LabelLength) + g.Gap;
    if (step <= 0) return;
    // Upward copies end only when one falls fully off the top (Keep fails) or the array is full.
    // With LabelLength 100 and Gap 10 the step is 110, so d runs -110, -220, and so on.
    for (LONG d = -step; context->Preview.ShapeCount < MAX_PREVIEW_SHAPES; d -= step)
        if (!Keep(context, ShapeAt(g, origin, d))) break;
    // Downward copies also stop once d reaches the area height, so labels starting below the
    // control are not tried.
    for (LONG d = step; d < g.Area.bottom && context->Preview.ShapeCount < MAX_PREVIEW_SHAPES; d += step)
        if (!Keep(context, ShapeAt(g, origin, d))) break;
}

// The label outline is always drawn with the DC's current pen and brush. The printable rectangle
// is drawn only when asked for and not emptied by clipping, and the bitmap only where its square
// survived clipping.
void DrawPreviewLabel(HDC dc, const PREVIEWSHAPE& s, int bitmapId, BOOL drawPrintable) {
    Rectangle(dc, s.Label.left, s.Label.top, s.Label.right, s.Label.bottom);
    if (drawPrintable && !IsRectEmpty(&s.Printable))
        Rectangle(dc, s.Printable.left, s.Printable.top, s.Printable.right, s.Printable.bottom);
    if (!IsRectEmpty(&s.Guide)) DrawBitmapResource(dc, bitmapId, &s.Guide);
}

void DrawPreviewShapes(HDC dc, SHEETCONTEXT* context, POINT origin, BOOL drawPrintable) {
    // Shapes are computed into the context right before drawing, so Preview.Shapes always matches
    // the last drawn preview.
    ComputePreviewShapes(context, origin);
    int bitmap = drawPrintable ? BITMAP_REGISTER_GUIDE : context->Preview.LabelBitmap;
    for (int i = 0; i < context->Preview.ShapeCount; ++i)
        DrawPreviewLabel(dc, context->Preview.Shapes[i], bitmap, drawPrintable);
}

// Limits v to 0..high; a negative high gives 0 rather than an invalid std::clamp range.
LONG Clamp(LONG v, LONG high) { return std::clamp<LONG>(v, 0, std::max<LONG>(high, 0)); }

}  // namespace

void DrawPaperPreview(HWND dialog, SHEETCONTEXT* context, const PAPERINFO* paper, PREVIEWGEOMETRY* geometry,
                      int controlId, BOOL /*wholeView*/) {
    HWND control = GetDlgItem(dialog, controlId);
    if (control == nullptr) return;
    HDC dc = GetDC(control);
    // Geometry is recomputed from paper on every call and left in the caller's structure, which
    // DrawBaseLine later reads for Scale, Gap and the label size.
    ComputePreviewScale(control, paper, geometry);
    DrawBitmapResource(dc, BITMAP_PREVIEW_BACKGROUND, &geometry->Area);
    geometry->CenterX = (geometry->Area.left + geometry->Area.right) / 2;
    geometry->CenterY = (geometry->Area.top + geometry->Area.bottom) / 2;
    // A paper without size shows the background alone.
    if (std::max(paper->LabelWidth, paper->LabelHeight) > 0) {
        // The label is centered horizontally. On the page preview its top sits half a gap below
        // center (CenterY 100, Gap 10 gives 105); elsewhere it sits a quarter label length above
        // (LabelLength 80 gives 80).
        POINT origin{geometry->CenterX - geometry->LabelWidth / 2,
                     controlId == IDC_PAGE_PREVIEW ? geometry->CenterY + geometry->Gap / 2
                                                   : geometry->CenterY - geometry->LabelLength / 4};
        // Printable rectangles and the register guide bitmap are drawn only outside the page
        // preview.
        DrawPreviewShapes(dc, context, origin, controlId != IDC_PAGE_PREVIEW);
    } else {
        // Nothing but the background is drawn, so the shape list is emptied to match.
        context->Preview.ShapeCount = 0;
    }
    ReleaseDC(control, dc);
}

void DrawBaseLine(HWND dialog, SHEETCONTEXT* context, const PREVIEWGEOMETRY* g, int controlId) {
    // The lines go on the paper page's preview control; controlId only picks which setting's lines
    // are drawn.
    HWND control = GetDlgItem(dialog, IDC_PAGE_PREVIEW);
    if (control == nullptr) return;
    RECT client{};
    GetClientRect(control, &client);
    const LONG w = client.right, h = client.bottom;
    // Reads an edit of the paper page as a plain number (UNIT_PLAIN) and converts it to preview
    // pixels with the current scale.
    auto scaled = [&](int edit) {
        return static_cast<LONG>(ScalePreviewValue(g->Scale, static_cast<SHORT>(GetEditValue(dialog, DLG_PAPER_PAGE,
                                                                                                edit, UNIT_PLAIN))));
    };
    struct Segment {
        LONG x1, y1, x2, y2;
    };
    Segment lines[2];
    int count = 0;
    switch (controlId) {
        case 1099:
        case 1100: {
            // The corner is the first label's left edge plus the 1100 value, and its top (h/2 +
            // Gap/2, as in DrawPaperPreview) plus the 1099 value. One line runs right to the edge,
            // the other down to CenterY plus the label length.
            LONG x = w / 2 - g->LabelWidth / 2 + scaled(1100);
            LONG y = h / 2 + g->Gap / 2 + scaled(1099);
            lines[count++] = {x, y, w, y};
            lines[count++] = {x, y, x, g->CenterY + g->LabelLength};
            break;
        }
        case 1058: {
            // The line starts half a gap above center when SensorKind is nonzero, and half a gap
            // below otherwise, then moves by the 1058 value.
            LONG y = (context->Image->dev.ext.SensorKind != 0 ? h / 2 - g->Gap / 2 : h / 2 + g->Gap / 2) + scaled(1058);
            lines[count++] = {0, y, w, y};
            break;
        }
        case 1194:
        case 1195:
        case 1196: {
            // The value of the edit with the same id is measured from the control's vertical
            // center.
            LONG y = h / 2 + scaled(controlId);
            lines[count++] = {0, y, w, y};
            break;
        }
        // Other ids draw nothing; the return comes before any DC or pen is taken.
        default: return;
    }
    HDC dc = GetDC(control);
    // Draws with a dotted red pen one pixel wide. The old object is selected back before the pen
    // is deleted.
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < count; ++i) {
        // Endpoints are clamped into the client area, so the lines stop at the control's edges.
        MoveToEx(dc, Clamp(lines[i].x1, w), Clamp(lines[i].y1, h), nullptr);
        LineTo(dc, Clamp(lines[i].x2, w), Clamp(lines[i].y2, h));
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(control, dc);
}

// Fills the control's client area with the background bitmap and nothing else.
void DrawRegisterGuide(HWND control) {
    if (control == nullptr) return;
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    DrawBitmapResource(dc, BITMAP_PREVIEW_BACKGROUND, &client);
    ReleaseDC(control, dc);
}

void DrawFeedDirection(const DRAWITEMSTRUCT* item) {
    static constexpr WCHAR kCaption[] = u"搬送方向";
    HDC dc = item->hDC;
    FillRect(dc, &item->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    int oldMode = SetBkMode(dc, OPAQUE);
    // Each character of the caption is drawn on its own row, 16 pixels apart, which gives a
    // vertical caption. Only the background mode is restored afterward; the text and background
    // colors stay set.
    for (int i = 0; i < 4; ++i) TextOutW(dc, item->rcItem.left + 2, item->rcItem.top + 2 + 16 * i, &kCaption[i], 1);
    SetBkMode(dc, oldMode);
}

int FindGuideBitmap(HWND /*dialog*/, int dialogId, int controlId) {
    for (const GUIDEBITMAPENTRY& row : GuideBitmapTable)
        if (row.DialogId == dialogId && row.ControlId == controlId) return row.BitmapId;
    return BITMAP_PREVIEW_BACKGROUND;
}

// Zeros the scale, area and all shapes; the next DrawPaperPreview recomputes the geometry from the
// paper.
void ClearPreviewState(SHEETCONTEXT* context) {
    std::memset(&context->Preview.Geometry, 0, sizeof context->Preview.Geometry);
    std::memset(context->Preview.Shapes, 0, sizeof context->Preview.Shapes);
    context->Preview.ShapeCount = 0;
}
