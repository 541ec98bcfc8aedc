// Drawing lines, paths, text and barcode markers through the driver's hooks.
#include <algorithm>
#include <cstring>

#include "driver/common/createfont.h"
#include "platform/core/error.h"
#include "platform/core/handles.h"
#include "platform/sim/files.h"
#include "platform/spooler/winspool.h"
#include "platform/core/text.h"
#include "platform/engine/host.h"
#include "platform/engine/textfont.h"
#include "tools/qxprint/print/drawops_run.h"

namespace qxprint {
namespace {

using namespace qx::engine;

// The copy-pen raster operation in both the foreground and the background byte of the MIX.
constexpr MIX kCopyPen = 0x0D0D;
// RunBarcode copies exactly the first 24 characters to lead the marker bitmap's bits, so the
// terminating NUL is not written.
constexpr char kMarker[] = "ABCdef123789zZxXyYQ0w1Pr";
// The printer-control device font whose text names a file, and the font
// kind bit of a barcode font whose text does.
constexpr const char16_t* kFileControlFace = u"ZEPA \uFF8C\uFF9F\uFF98\uFF9D\uFF80\uFF7A\uFF9D\uFF84\uFF9B\uFF70\uFF99(\uFF8C\uFF67\uFF72\uFF99)";
constexpr WORD kFileNameKind = 0x4000;
// The most text items a page's queues hold: 100 queues of 10.
constexpr int kPageTextItems = 1000;
// The width of the plain picture standing for the application's own drawing
// of a barcode: bars of two pixels.
constexpr LONG kPictureWidth = 16;

// The line and path hooks as the engine calls them.
using PFN_LineTo = BOOL (*)(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
using PFN_StrokePath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
using PFN_FillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
using PFN_StrokeAndFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                       POINTL*, MIX, FLONG);

// Right and bottom are exclusive, hence the + 1, and pad widens every side. Points (2,3) and (5,1)
// with pad 0 give {2, 1, 6, 4}.
RECTL BoundsOf(const std::vector<POINTL>& points, LONG pad) {
    RECTL r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const POINTL& p : points)
        r = RECTL{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x + 1), std::max(r.bottom, p.y + 1)};
    return RECTL{r.left - pad, r.top - pad, r.right + pad, r.bottom + pad};
}

// The families of the fonts the driver offers (device fonts and create
// fonts), each once, in the driver's order. A TrueType face the printer
// substitutes is not among them: it prints once the host has the face.
std::string PrinterFaces(PrintDevice& device) {
    // Duplicate families are dropped by comparing the quoted names, keeping the order in which
    // they were first seen.
    std::vector<std::string> names;
    for (const IFIMETRICS* ifi : device.QueryFonts()) {
        if (ifi == nullptr) continue;
        // The family name lies at byte offset dpwszFamilyName from the start of the IFIMETRICS, as
        // a NUL-terminated UTF-16 string.
        const auto* at = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
        const std::string name = "\"" + qx::core::ToUtf8(std::u16string(at)) + "\"";
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return list.empty() ? "none" : list;
}

// Little-endian, lowest byte first.
void PutU32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
}

// The result may be inverted when a and b do not overlap; Empty is what tells.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

bool Inside(const RECTL& r, const RECTL& bounds) {
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right && r.bottom <= bounds.bottom;
}

}  // namespace

// Only the first failure is kept, so the message names the call that went wrong first. Returning
// `ok` lets callers test the result directly.
bool Check(DrawTarget& t, BOOL ok, const std::string& what) {
    if (!ok && t.error.empty()) t.error = what + " answered FALSE (error " + std::to_string(GetLastError()) + ")";
    return ok;
}

// Gammas of 10000 mean 1.0, black and white references span the full 0..10000 range, and every
// other field stays zero.
COLORADJUSTMENT DefaultDcColorAdjustment() {
    COLORADJUSTMENT ca{};
    ca.caSize = sizeof(COLORADJUSTMENT);
    ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
    ca.caReferenceBlack = 0;
    ca.caReferenceWhite = 10000;
    return ca;
}

// A `none` clip gives a null clip object. A drawing wholly on the page with no clip rectangle gets
// a default ClipObject. Otherwise the region is the clip rectangle or the page, cut to the page.
// False means nothing would be visible. For page {0,0,100,100}, clip {90,90,200,200} and drawing
// {0,0,50,50}, the region {90,90,100,100} misses the drawing.
bool MakeClip(const RECTL& rect, const ClipSpec& clip, const RECTL& page, std::unique_ptr<ClipObject>* out) {
    if (clip.none) {
        out->reset();
        return true;
    }
    if (!clip.rect && Inside(rect, page)) {
        *out = std::make_unique<ClipObject>();
        return true;
    }
    RECTL region = Intersect(clip.rect.value_or(page), page);
    if (Empty(region) || Empty(Intersect(region, rect))) return false;
    *out = std::make_unique<ClipObject>(region);
    return true;
}

void RunLine(DrawTarget& t, const LineOp& op, const std::string& where) {
    auto hook = t.host.HookOf<PFN_LineTo>(INDEX_DrvLineTo);
    RECTL bounds = BoundsOf({op.from, op.to}, 0);
    std::unique_ptr<ClipObject> clip;
    // A missing hook or an invisible line skips the call without setting an error.
    if (!hook || !MakeClip(bounds, op.clip, t.page, &clip)) return;
    auto brush = t.device.MakeBrush(op.rgb);
    Check(t, hook(t.device.Surface(), clip.get(), brush.get(), op.from.x, op.from.y, op.to.x, op.to.y, &bounds, kCopyPen),
          where + ": DrvLineTo");
}

void RunPath(DrawTarget& t, const PathOp& op, const std::string& where) {
    PathObject path;
    std::vector<POINTL> all;
    for (const PathFigure& f : op.figures) {
        std::vector<POINTFIX> fix;
        // POINTFIX is 28.4 fixed point, so whole pixels are multiplied by 16.
        for (const POINTL& p : f.points) fix.push_back(POINTFIX{p.x * 16, p.y * 16});
        path.AddSubpath(std::move(fix), f.closed, f.bezier);
        all.insert(all.end(), f.points.begin(), f.points.end());
    }
    // Half the pen width plus one keeps wide strokes from being judged outside the clip; width 5
    // gives a pad of 4.
    const LONG pad = op.stroke ? (op.stroke->width + 1) / 2 + 1 : 0;
    std::unique_ptr<ClipObject> clip;
    if (!MakeClip(BoundsOf(all, pad), op.clip, t.page, &clip)) return;
    LINEATTRS la{};
    XformObject identity;
    if (op.stroke) {
        la.iEndCap = op.stroke->cap;
        la.iJoin = op.stroke->join;
        la.eMiterLimit = op.stroke->miterLimit;
        // Widths over 1 are geometric pens with a floating-point width; otherwise the pen is
        // cosmetic, one pixel wide.
        if (op.stroke->width > 1) {
            la.fl = LA_GEOMETRIC;
            la.elWidth.e = FLOATL(op.stroke->width);
        } else {
            la.elWidth.l = 1;
        }
    }
    // Both brushes are made in every case, with colour 0 for a part the operation lacks.
    auto stroke = t.device.MakeBrush(op.stroke ? op.stroke->rgb : 0);
    auto fill = t.device.MakeBrush(op.fill ? op.fill->rgb : 0);
    const FLONG mode = op.fill && op.fill->winding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    POINTL origin{0, 0};
    SURFOBJ* so = t.device.Surface();
    // The hook is chosen by the parts present. With no stroke, the fill hook is used, even when
    // there is no fill. A hook the driver does not supply means nothing is drawn and no error is
    // recorded.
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

// The printer-control face always comes first. The two printer data values are read as arrays of
// fixed-size CREATEFONT records, and a trailing partial record is ignored.
std::vector<std::u16string> FileNameFonts(HANDLE printer) {
    std::vector<std::u16string> faces{kFileControlFace};
    for (const char16_t* value : {VALUE_CREATEFONT_DATA, VALUE_BARCODE_TT_TABLE}) {
        std::u16string name = value;
        DWORD type = 0, needed = 0;
        // The first call, with no buffer, only learns the size in `needed`.
        GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed);
        std::vector<BYTE> bytes(needed);
        // A value that is missing, empty or fails to read adds nothing.
        if (needed == 0 || GetPrinterDataW(printer, name.data(), &type, bytes.data(), needed, &needed) != ERROR_SUCCESS)
            continue;
        for (size_t at = 0; at + sizeof(CREATEFONT) <= bytes.size(); at += sizeof(CREATEFONT)) {
            CREATEFONT font;
            std::memcpy(&font, bytes.data() + at, sizeof font);
            // Only barcode fonts with the file-name kind bit count.
            if (font.FontKind != CREATEFONT_KIND_BARCODE || !(WORD(font.Bar.FontCategory) & kFileNameKind)) continue;
            const WCHAR* name = font.FontName;
            // The name ends at its first NUL, or after FONTNAME_CHARS characters if it has none.
            faces.emplace_back(name, std::find(name, name + FONTNAME_CHARS, u'\0'));
        }
    }
    return faces;
}

void RunText(DrawTarget& t, const TextOp& op, const std::string& where) {
    auto hook = t.host.HookOf<PFN_DrvTextOut>(INDEX_DrvTextOut);
    if (!hook) return;
    // Text in a file-name font names a file that the printer receives in its
    // place; one that cannot be read would stop the job halfway through a
    // page, so it is named and the job fails here.
    if (std::find(t.fileFonts.begin(), t.fileFonts.end(), op.face) != t.fileFonts.end()) {
        std::u16string path = op.text;
        // Opened only to prove the file can be read, then closed at once.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (t.error.empty())
                t.error = where + ": the file \"" + qx::core::ToUtf8(op.text) + "\" that the font \"" +
                          qx::core::ToUtf8(op.face) + "\" sends cannot be read on the machine (error " +
                          std::to_string(GetLastError()) + ")";
            return;
        }
        CloseHandle(file);
    }
    std::string why;
    RealizedFont* font = t.device.Font(FontRequest{op.face, op.height, op.escapement, op.weight, op.italic}, &why);
    if (!font) {
        if (t.error.empty()) t.error = where + ": " + why + "; the printer's faces: " + PrinterFaces(t.device) +
                                       ", or a TrueType family of the host";
        return;
    }
    // The background rectangle of the laid-out string is what MakeClip tests for visibility.
    auto str = LayoutString(*font, StringRequest{op.text, op.origin, op.advances, op.charInc, op.runs});
    std::unique_ptr<ClipObject> clip;
    if (!MakeClip(str->rclBkGround, op.clip, t.page, &clip)) return;
    const BOOL ok = hook(t.device.Surface(), str.get(), font->Obj(), clip.get(), nullptr, nullptr,
                         t.device.Brush(op.rgb), nullptr, nullptr, kCopyPen);
    // The driver refuses device text that its text queues cannot hold.
    if (!ok && GetLastError() == ERROR_NOT_ENOUGH_MEMORY && t.error.empty())
        t.error = where + ": the page's text queues hold no more items (" + std::to_string(kPageTextItems) +
                  " at most): DrvTextOut answered FALSE (error " + std::to_string(ERROR_NOT_ENOUGH_MEMORY) + ")";
    // When the queue message was already set, Check leaves it in place because only the first
    // error is kept.
    Check(t, ok, where + ": DrvTextOut");
}

void RunBarcode(DrawTarget& t, const BarcodeOp& op, const std::string& where) {
    auto hook = t.host.HookOf<PFN_StretchBlt>(INDEX_DrvStretchBlt);
    std::unique_ptr<ClipObject> clip;
    if (!hook || !MakeClip(op.rect, op.clip, t.page, &clip)) return;
    // RunBarcode relies on op.size holding a value.
    const SIZEL size = *op.size;
    // A bottom-up bitmap: its bits start with its last row.
    Bitmap marker(size.cx, size.cy, BMF_1BPP, 0);
    SURFOBJ* src = marker.Obj();
    if (src == nullptr || src->pvBits == nullptr) {
        if (t.error.empty()) t.error = where + ": the engine could not make the marker bitmap";
        return;
    }
    // The override lengths let the record state lengths that differ from the real ones. The
    // parameter bytes are zero-padded or cut to `p`.
    const DWORD p = op.paramLength.value_or(DWORD(op.param.size()));
    // The layout is 24 marker bytes, then four little-endian 32-bit values (width, height,
    // parameter length, data length), `p` parameter bytes, the data, and the X and Y offsets as
    // 16-bit little-endian values. With p=6 and 10 data bytes that makes 40 + 6 + 10 + 4 = 60
    // bytes.
    std::vector<BYTE> layout(kMarker, kMarker + 24);
    PutU32(layout, op.bitmapWidth.value_or(DWORD(size.cx)));
    PutU32(layout, op.bitmapHeight.value_or(DWORD(size.cy)));
    PutU32(layout, p);
    PutU32(layout, op.dataLength.value_or(DWORD(op.data.size())));
    // The record, zeros past its end; reading the job made sure the bitmap
    // holds all of it.
    const size_t at = layout.size();
    layout.resize(at + p, 0);
    std::copy_n(op.param.begin(), std::min<size_t>(p, op.param.size()), layout.begin() + std::ptrdiff_t(at));
    layout.insert(layout.end(), op.data.begin(), op.data.end());
    layout.insert(layout.end(), {BYTE(op.offsetX), BYTE(op.offsetX >> 8), BYTE(op.offsetY), BYTE(op.offsetY >> 8)});
    // Bytes beyond cjBits are not copied.
    std::memcpy(src->pvBits, layout.data(), std::min<size_t>(src->cjBits, layout.size()));
    COLORADJUSTMENT ca = DefaultDcColorAdjustment();
    POINTL htOrigin{0, 0};
    RECTL dest = op.rect;
    RECTL whole{0, 0, size.cx, size.cy};
    // The picture is drawn only after the marker blit succeeds.
    if (!Check(t, hook(t.device.Surface(), src, nullptr, clip.get(), nullptr, &ca, &htOrigin, &dest, &whole, nullptr,
                       COLORONCOLOR),
               where + ": DrvStretchBlt of the marker bitmap"))
        return;
    // The application's own picture of the barcode, stretched over the same
    // rectangle: a plain bitmap of bars (the driver leaves this call out when
    // it took the marker).
    Bitmap picture(kPictureWidth, 1, BMF_1BPP, 0);
    if (picture.Obj() == nullptr || picture.Obj()->pvBits == nullptr) {
        if (t.error.empty()) t.error = where + ": the engine could not make the barcode's picture";
        return;
    }
    // Pixel values 0,0,1,1 repeat, giving bars two pixels wide, four of each colour across 16
    // pixels.
    for (LONG x = 0; x < kPictureWidth; ++x) picture.Put(x, 0, (x / 2) % 2);
    RECTL pictureRect{0, 0, kPictureWidth, 1};
    // Reset from op.rect so the second blit gets the same rectangle, whatever the first call left
    // in `dest`.
    dest = op.rect;
    Check(t, hook(t.device.Surface(), picture.Obj(), nullptr, clip.get(), nullptr, &ca, &htOrigin, &dest, &pictureRect,
                  nullptr, COLORONCOLOR),
          where + ": DrvStretchBlt of the barcode's picture");
}

}  // namespace qxprint
