// Drawing lines, paths, text and barcode markers through the driver's hooks.
#include <algorithm>
#include <cstring>

#include "platform/core/error.h"
#include "platform/engine/host.h"
#include "platform/engine/textfont.h"
#include "tools/qxprint/drawops.h"

namespace qxprint {
namespace {

using namespace qx::engine;

// The mix passed with every line, path and text call.
constexpr MIX kCopyPen = 0x0D0D;
// The tag that opens every marker's bits: RunBarcode takes its first 24 characters, without the
// terminating NUL, and with four 32-bit values after it these make the 40 bytes of
// kMarkerHeadBytes.
constexpr char kMarker[] = "ABCdef123789zZxXyYQ0w1Pr";

using PFN_StretchBlt = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                RECTL*, POINTL*, ULONG);

// The line and path hooks as the engine calls them.
using PFN_LineTo = BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
using PFN_StrokePath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using PFN_FillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using PFN_StrokeAndFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                       POINTL*, MIX, FLONG);

// Keeps only the job's first failure: a later FALSE leaves t.error as it is, and a TRUE never
// touches it. The last error is read right after the hook has returned.
void Check(DrawTarget& t, BOOL ok, const std::string& what) {
    if (!ok && t.error.empty()) t.error = what + " answered FALSE (error " + std::to_string(GetLastError()) + ")";
}

// The clip object of an operation (null for "clip": null); false when the
// engine would not draw it at all.
bool OpClip(DrawTarget& t, const RECTL& bounds, const ClipSpec& spec, std::unique_ptr<ClipObject>* out) {
    // A null clip skips MakeClip, so the drawing is handed on whatever its bounds, even past the
    // page.
    if (spec.none) {
        out->reset();
        return true;
    }
    return MakeClip(bounds, spec.rect, t.page, out);
}

// Bounds with exclusive right and bottom, so each point reaches one past itself, and pad widens
// every side. For (2,3) and (5,1) with pad 0 the result is {2,1,6,4}.
RECTL BoundsOf(const std::vector<POINTL>& points, LONG pad) {
    RECTL r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const POINTL& p : points)
        r = RECTL{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x + 1), std::max(r.bottom, p.y + 1)};
    return RECTL{r.left - pad, r.top - pad, r.right + pad, r.bottom + pad};
}

// Little-endian: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
}

}  // namespace

// A missing DrvLineTo hook, or a clip that leaves nothing to draw, returns without recording an
// error. From (10,20) to (30,20) the bounds are {10,20,31,21}.
void RunLine(DrawTarget& t, const LineOp& op, const std::string& where) {
    auto hook = t.host.HookOf<PFN_LineTo>(INDEX_DrvLineTo);
    RECTL bounds = BoundsOf({op.from, op.to}, 0);
    std::unique_ptr<ClipObject> clip;
    if (!hook || !OpClip(t, bounds, op.clip, &clip)) return;
    auto brush = t.device.MakeBrush(op.rgb);
    Check(t, hook(t.device.Surface(), clip.get(), brush.get(), op.from.x, op.from.y, op.to.x, op.to.y, &bounds, kCopyPen),
          where + ": DrvLineTo");
}

void RunPath(DrawTarget& t, const PathOp& op, const std::string& where) {
    PathObject path;
    std::vector<POINTL> all;
    for (const PathFigure& f : op.figures) {
        std::vector<POINTFIX> fix;
        // Integer points become 28.4 fixed point: (3,4) gives (48,64).
        for (const POINTL& p : f.points) fix.push_back(POINTFIX{p.x * 16, p.y * 16});
        path.AddSubpath(std::move(fix), f.closed, f.bezier);
        all.insert(all.end(), f.points.begin(), f.points.end());
    }
    // Room for the stroke beyond its points: half the width rounded up, plus one. Width 5 pads by
    // 4; a fill alone pads by 0.
    const LONG pad = op.stroke ? (op.stroke->width + 1) / 2 + 1 : 0;
    std::unique_ptr<ClipObject> clip;
    if (!OpClip(t, BoundsOf(all, pad), op.clip, &clip)) return;
    LINEATTRS la{};
    XformObject identity;
    if (op.stroke) {
        la.iEndCap = op.stroke->cap;
        la.iJoin = op.stroke->join;
        la.eMiterLimit = op.stroke->miterLimit;
        // Above 1 the width goes as a float with LA_GEOMETRIC; otherwise fl stays 0 and the width
        // is the integer 1, a cosmetic line.
        if (op.stroke->width > 1) {
            la.fl = LA_GEOMETRIC;
            la.elWidth.e = FLOATL(op.stroke->width);
        } else {
            la.elWidth.l = 1;
        }
    }
    auto stroke = t.device.MakeBrush(op.stroke ? op.stroke->rgb : 0);
    auto fill = t.device.MakeBrush(op.fill ? op.fill->rgb : 0);
    // Winding only when a fill asks for it; otherwise alternate.
    const FLONG mode = op.fill && op.fill->winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    POINTL origin{0, 0};
    SURFOBJ* so = t.device.Surface();
    // One hook per operation, chosen by what is given; a missing hook draws nothing and records no
    // error.
    if (op.stroke && op.fill) {
        if (auto hook = t.host.HookOf<PFN_StrokeAndFillPath>(INDEX_DrvStrokeAndFillPath))
            Check(t, hook(so, &path, clip.get(), &identity, stroke.get(), &la, fill.get(), &origin, kCopyPen, mode),
                  where + ": DrvStrokeAndFillPath");
    } else if (op.stroke) {
        if (auto hook = t.host.HookOf<PFN_StrokePath>(INDEX_DrvStrokePath))
            Check(t, hook(so, &path, clip.get(), &identity, stroke.get(), &origin, &la, kCopyPen),
                  where + ": DrvStrokePath");
    } else if (auto hook = t.host.HookOf<PFN_FillPath>(INDEX_DrvFillPath)) {
        Check(t, hook(so, &path, clip.get(), fill.get(), &origin, kCopyPen, mode), where + ": DrvFillPath");
    }
}

// The font is realized before layout, and the clip is made after it, since it is cut from the
// laid-out string's background rectangle. A font that cannot be realized stores the engine's
// reason as the job's error.
void RunText(DrawTarget& t, const TextOp& op, const std::string& where) {
    auto hook = t.host.HookOf<PFN_DrvTextOut>(INDEX_DrvTextOut);
    if (!hook) return;
    std::string why;
    RealizedFont* font = t.device.Font(FontRequest{op.face, op.height, op.escapement, op.weight, op.italic}, &why);
    if (!font) {
        if (t.error.empty()) t.error = where + ": " + why;
        return;
    }
    auto str = LayoutString(*font, StringRequest{op.text, op.origin, op.advances, op.charInc, op.runs});
    std::unique_ptr<ClipObject> clip;
    if (!OpClip(t, str->rclBkGround, op.clip, &clip)) return;
    Check(t, hook(t.device.Surface(), str.get(), font->Obj(), clip.get(), nullptr, nullptr, t.device.Brush(op.rgb),
                  nullptr, nullptr, kCopyPen),
          where + ": DrvTextOut");
}

// The marker's bits hold the 40-byte head, then the parameter record, the data and the two
// offsets; they are copied into a 1-bit bitmap that is stretched over op.rect.
void RunBarcode(DrawTarget& t, const BarcodeOp& op, const std::string& where) {
    auto hook = t.host.HookOf<PFN_StretchBlt>(INDEX_DrvStretchBlt);
    std::unique_ptr<ClipObject> clip;
    if (!hook || !OpClip(t, op.rect, op.clip, &clip)) return;
    // Without a given size the bitmap takes the rectangle's: {0,0,100,40} gives 100 by 40.
    const SIZEL size = op.size.value_or(SIZEL{op.rect.right - op.rect.left, op.rect.bottom - op.rect.top});
    // A bottom-up bitmap: its bits start with its last row.
    Bitmap bitmap(size.cx, size.cy, BMF_1BPP, 0);
    SURFOBJ* src = bitmap.Obj();
    if (src == nullptr || src->pvBits == nullptr) {
        if (t.error.empty()) t.error = where + ": the engine could not make the marker bitmap";
        return;
    }
    // The head's sizes and lengths may differ from the bytes that follow them; p also sets how
    // many record bytes are written.
    const DWORD p = op.paramLength.value_or(DWORD(op.param.size()));
    std::vector<BYTE> layout(kMarker, kMarker + 24);
    PutU32(layout, op.bitmapWidth.value_or(DWORD(size.cx)));
    PutU32(layout, op.bitmapHeight.value_or(DWORD(size.cy)));
    PutU32(layout, p);
    PutU32(layout, op.dataLength.value_or(DWORD(op.data.size())));
    const size_t capacity = src->cjBits;
    // The record, zeros past its end, as far as the bitmap holds it.
    const size_t recordBytes = std::min<size_t>(p, capacity);
    // With a 10-byte param and p of 16, 10 bytes are copied and 6 zeros follow, unless cjBits caps
    // the record first.
    const size_t at = layout.size();
    layout.resize(at + recordBytes, 0);
    std::copy_n(op.param.begin(), std::min(recordBytes, op.param.size()), layout.begin() + std::ptrdiff_t(at));
    layout.insert(layout.end(), op.data.begin(), op.data.end());
    layout.insert(layout.end(), {BYTE(op.offsetX), BYTE(op.offsetX >> 8), BYTE(op.offsetY), BYTE(op.offsetY >> 8)});
    // Cut at cjBits, so the copy never runs past the bitmap's bits.
    std::memcpy(src->pvBits, layout.data(), std::min(capacity, layout.size()));
    COLORADJUSTMENT ca = DefaultDcColorAdjustment();
    POINTL htOrigin{0, 0};
    RECTL dest = op.rect;
    RECTL whole{0, 0, size.cx, size.cy};
    // The whole bitmap goes to op.rect with no mask, no colour translation and COLORONCOLOR
    // stretching.
    Check(t, hook(t.device.Surface(), src, nullptr, clip.get(), nullptr, &ca, &htOrigin, &dest, &whole, nullptr,
                  COLORONCOLOR),
          where + ": DrvStretchBlt");
}

}  // namespace qxprint
