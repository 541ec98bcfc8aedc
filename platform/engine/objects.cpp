// Engine objects and their accessors: clip regions, colour translations,
// brushes, paths, transforms, fonts and strings.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/core/error.h"
#include "platform/engine/internal.h"

namespace qx::engine {
namespace {

// Builds the engine's own objects on top of the public DDI records and answers the driver-facing
// accessors for them. Each object adds itself to a per-kind LiveSet on construction and removes
// itself on destruction; every accessor goes through From(), which downcasts only pointers found
// in that set, so a driver's bare record gets a neutral answer instead of a cast. Clip, path and
// string enumerations keep their cursor on the object, so the matching EnumStart must run before
// Enum. The sets are allocated once and never deleted, so they remain usable while other statics
// are destroyed.
detail::LiveSet<ClipObject>& Clips() { static auto* s = new detail::LiveSet<ClipObject>; return *s; }
detail::LiveSet<XlateObject>& Xlates() { static auto* s = new detail::LiveSet<XlateObject>; return *s; }
detail::LiveSet<BrushObject>& Brushes() { static auto* s = new detail::LiveSet<BrushObject>; return *s; }
detail::LiveSet<PathObject>& Paths() { static auto* s = new detail::LiveSet<PathObject>; return *s; }
detail::LiveSet<XformObject>& Xforms() { static auto* s = new detail::LiveSet<XformObject>; return *s; }
detail::LiveSet<FontObject>& Fonts() { static auto* s = new detail::LiveSet<FontObject>; return *s; }
detail::LiveSet<StrObject>& Strs() { static auto* s = new detail::LiveSet<StrObject>; return *s; }

// Shared by clips, translations and fonts; it starts at 1 and rises by one per object across all
// three kinds.
ULONG NextUniq() {
    static std::atomic<ULONG> uniq{1};
    return uniq++;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clip regions.

ClipObject::ClipObject() : CLIPOBJ{} {
    // The default clip is trivial, and its bounds of half the 32-bit range each way keep right −
    // left at INT32_MAX. Its rectangle list stays empty, so enumeration falls back to rclBounds.
    iUniq = NextUniq();
    iDComplexity = DC_TRIVIAL;
    iMode = TC_RECTANGLES;
    rclBounds = RECTL{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    Clips().Add(this);
}

ClipObject::ClipObject(const RECTL& rect) : ClipObject(std::vector<RECTL>{rect}) {}

ClipObject::ClipObject(std::vector<RECTL> rects) : CLIPOBJ{} {
    iUniq = NextUniq();
    iMode = TC_RECTANGLES;
    // Each rectangle is normalised first, so {10, 0, 0, 5} becomes {0, 0, 10, 5}; one with zero
    // width or height is dropped.
    for (const RECTL& r : rects) {
        RECTL o = detail::Ordered(r);
        if (o.left < o.right && o.top < o.bottom) rects_.push_back(o);
    }
    if (rects_.empty()) {
        rclBounds = RECTL{0, 0, 0, 0};
    } else {
        // The bounds are the union of the kept rectangles: {0,0,10,10} and {20,5,30,8} give
        // {0,0,30,10}.
        rclBounds = rects_[0];
        for (const RECTL& r : rects_) {
            rclBounds.left = std::min(rclBounds.left, r.left);
            rclBounds.top = std::min(rclBounds.top, r.top);
            rclBounds.right = std::max(rclBounds.right, r.right);
            rclBounds.bottom = std::max(rclBounds.bottom, r.bottom);
        }
    }
    // Zero or one kept rectangle is DC_RECT; for the frame complexity two to four give FC_RECT4
    // and more give FC_COMPLEX.
    iDComplexity = rects_.size() > 1 ? DC_COMPLEX : DC_RECT;
    iFComplexity = rects_.size() > 1 ? (rects_.size() <= 4 ? FC_RECT4 : FC_COMPLEX) : FC_RECT;
    // With nothing kept, rects_ holds one {0,0,0,0} rectangle: ClipRects yields nothing for it,
    // though CLIPOBJ_cEnumStart counts it as one.
    if (rects_.size() <= 1) rects_.assign(1, rclBounds);
    Clips().Add(this);
}

ClipObject::~ClipObject() { Clips().Remove(this); }

ClipObject* ClipObject::From(CLIPOBJ* pco) {
    return (pco && Clips().Has(pco)) ? static_cast<ClipObject*>(pco) : nullptr;
}

// ---------------------------------------------------------------------------
// Colour translations.

XlateObject::XlateObject() : XLATEOBJ{} {
    iUniq = NextUniq();
    flXlate = XO_TRIVIAL;
    Xlates().Add(this);
}

XlateObject::XlateObject(std::vector<ULONG> t) : XLATEOBJ{}, table(std::move(t)) {
    iUniq = NextUniq();
    flXlate = XO_TABLE;
    cEntries = ULONG(table.size());
    pulXlate = table.data();
    Xlates().Add(this);
}

XlateObject::XlateObject(const Palette& src, const Palette& dst)
    : XLATEOBJ{}, hasPalettes(true), source(src), destination(dst) {
    iUniq = NextUniq();
    iSrcType = USHORT(src.mode);
    iDstType = USHORT(dst.mode);
    // Equal palettes translate nothing. An indexed source gets a table mapping each entry to the
    // nearest destination index, and any other source has flXlate 0, so Translate converts each
    // pixel through RGB.
    if (src == dst) {
        flXlate = XO_TRIVIAL;
    } else if (src.mode == PAL_INDEXED) {
        table.resize(src.colors.size());
        for (size_t i = 0; i < table.size(); ++i) table[i] = dst.FromRgb(src.colors[i]);
        flXlate = XO_TABLE;
        cEntries = ULONG(table.size());
        pulXlate = table.data();
    } else {
        flXlate = 0;
    }
    Xlates().Add(this);
}

std::unique_ptr<XlateObject> XlateObject::ToMono(const Palette& src, const Palette& dst,
                                                 ULONG backgroundRgb) {
    // The palette constructor runs first for iUniq and the palettes, then its flags and table are
    // overridden.
    auto x = std::make_unique<XlateObject>(src, dst);
    x->flXlate = XO_TO_MONO;
    x->background = backgroundRgb & 0xFFFFFF;
    x->table.clear();
    x->cEntries = 0;
    x->pulXlate = nullptr;
    if (src.mode == PAL_INDEXED) {
        ULONG white = dst.FromRgb(RGB(255, 255, 255)), black = dst.FromRgb(RGB(0, 0, 0));
        x->table.resize(src.colors.size());
        for (size_t i = 0; i < x->table.size(); ++i)
            x->table[i] = (src.colors[i] & 0xFFFFFF) == x->background ? white : black;
        x->flXlate |= XO_TABLE;
        x->cEntries = ULONG(x->table.size());
        x->pulXlate = x->table.data();
    }
    return x;
}

XlateObject::~XlateObject() { Xlates().Remove(this); }

ULONG XlateObject::Translate(ULONG pixel) const {
    // A table wins over every other flag, so an indexed to-mono translation uses its table; an
    // index past the table gives 0.
    if (flXlate & XO_TABLE) return pixel < table.size() ? table[pixel] : 0;
    if (flXlate & XO_TO_MONO) {
        ULONG rgb = source.ToRgb(pixel);
        return rgb == background ? destination.FromRgb(RGB(255, 255, 255))
                                 : destination.FromRgb(RGB(0, 0, 0));
    }
    // Translations built without palettes have nothing to convert through and return the pixel
    // unchanged.
    if (hasPalettes && !(flXlate & XO_TRIVIAL)) return destination.FromRgb(source.ToRgb(pixel));
    return pixel;
}

XlateObject* XlateObject::From(XLATEOBJ* pxlo) {
    return (pxlo && Xlates().Has(pxlo)) ? static_cast<XlateObject*>(pxlo) : nullptr;
}

// ---------------------------------------------------------------------------
// Brushes.

BrushObject::BrushObject(ULONG solidIndex, ULONG color) : BRUSHOBJ{}, rgb(color & 0xFFFFFF) {
    iSolidColor = solidIndex;
    iHatch = RB_DITHERCOLOR | rgb;
    Brushes().Add(this);
}

BrushObject::BrushObject(LONG width, LONG height, std::vector<ULONG> p)
    : BRUSHOBJ{}, patternWidth(width), patternHeight(height), pattern(std::move(p)) {
    // 0xFFFFFFFF in iSolidColor marks a pattern brush, so At reads the pattern instead.
    iHatch = 0xFFFFFFFF;
    iSolidColor = 0xFFFFFFFF;
    // A pattern whose size is not positive or whose data is shorter than width × height is
    // replaced by a single pixel of index 0.
    if (patternWidth <= 0 || patternHeight <= 0 ||
        pattern.size() < size_t(patternWidth) * size_t(patternHeight)) {
        patternWidth = patternHeight = 1;
        pattern.assign(1, 0);
    }
    Brushes().Add(this);
}

BrushObject::~BrushObject() { Brushes().Remove(this); }

ULONG BrushObject::At(LONG x, LONG y, const POINTL* origin) const {
    if (iSolidColor != 0xFFFFFFFF) return iSolidColor;
    if (pattern.empty()) return 0;
    LONG ox = origin ? origin->x : 0, oy = origin ? origin->y : 0;
    // Adding the width after % keeps the index in range left of or above the origin: x −1 with
    // width 8 gives (−1 + 8) % 8 = 7.
    LONG px = ((x - ox) % patternWidth + patternWidth) % patternWidth;
    LONG py = ((y - oy) % patternHeight + patternHeight) % patternHeight;
    return pattern[size_t(py) * size_t(patternWidth) + size_t(px)];
}

void* BrushObject::AllocRealization(ULONG cj) {
    // A request of 0 bytes still gets one byte; any earlier realisation is released, and the new
    // one is zero-filled and published through pvRbrush.
    realization_.reset(new (std::nothrow) uint8_t[cj ? cj : 1]);
    if (!realization_) return nullptr;
    std::memset(realization_.get(), 0, cj ? cj : 1);
    pvRbrush = realization_.get();
    return pvRbrush;
}

BrushObject* BrushObject::From(BRUSHOBJ* pbo) {
    return (pbo && Brushes().Has(pbo)) ? static_cast<BrushObject*>(pbo) : nullptr;
}

// ---------------------------------------------------------------------------
// Paths.

PathObject::PathObject() : PATHOBJ{} { Paths().Add(this); }
PathObject::~PathObject() { Paths().Remove(this); }

void PathObject::AddSubpath(std::vector<POINTFIX> points, bool closed, bool beziers) {
    // Each call adds one complete subpath record and bumps cCurves; a Bézier subpath also marks
    // the whole path PO_BEZIERS.
    FLONG flags = PD_BEGINSUBPATH | PD_ENDSUBPATH;
    if (closed) flags |= PD_CLOSEFIGURE;
    if (beziers) {
        flags |= PD_BEZIERS;
        fl |= PO_BEZIERS;
    }
    records.push_back(Record{flags, std::move(points)});
    ++cCurves;
}

PathObject* PathObject::From(PATHOBJ* ppo) {
    return (ppo && Paths().Has(ppo)) ? static_cast<PathObject*>(ppo) : nullptr;
}

// ---------------------------------------------------------------------------
// Transforms, fonts, strings.

XformObject::XformObject() : XFORMOBJ{} { Xforms().Add(this); }
XformObject::XformObject(const XFORML& matrix) : XFORMOBJ{}, m(matrix) { Xforms().Add(this); }
XformObject::~XformObject() { Xforms().Remove(this); }
XformObject* XformObject::From(XFORMOBJ* pxo) {
    return (pxo && Xforms().Has(pxo)) ? static_cast<XformObject*>(pxo) : nullptr;
}

FontObject::FontObject(ULONG face, IFIMETRICS* metrics, const XFORML& m)
    : FONTOBJ{}, ifi(metrics), xform(m) {
    iUniq = NextUniq();
    iFace = face;
    flFontType = FO_TYPE_DEVICE;
    // Resolution stays zero until PrintDevice::RealizeFont sets it.
    sizLogResPpi = SIZE{0, 0};
    Fonts().Add(this);
}
FontObject::~FontObject() { Fonts().Remove(this); }
FontObject* FontObject::From(FONTOBJ* pfo) {
    return (pfo && Fonts().Has(pfo)) ? static_cast<FontObject*>(pfo) : nullptr;
}

StrObject::StrObject(std::u16string t, std::vector<GLYPHPOS> pos, bool positionsAtHand,
                     ULONG run)
    : STROBJ{}, text(std::move(t)), positions(std::move(pos)), runLength(run) {
    cGlyphs = ULONG(positions.size());
    flAccel = SO_HORIZONTAL;
    // pgp is set only when positions were supplied at hand; otherwise callers reach them through
    // STROBJ_bEnum.
    pgp = positionsAtHand ? positions.data() : nullptr;
    pwszOrg = text.data();
    Strs().Add(this);
}
StrObject::~StrObject() { Strs().Remove(this); }
StrObject* StrObject::From(STROBJ* pstro) {
    return (pstro && Strs().Has(pstro)) ? static_cast<StrObject*>(pstro) : nullptr;
}

// ---------------------------------------------------------------------------
// Helpers of the drawing services.

namespace detail {

std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& area) {
    std::vector<RECTL> out;
    RECTL r;
    // A null or trivial clip passes the area through, if it is not empty.
    if (!pco || pco->iDComplexity == DC_TRIVIAL) {
        if (area.left < area.right && area.top < area.bottom) out.push_back(area);
        return out;
    }
    ClipObject* clip = ClipObject::From(pco);
    // Only an engine clip marked DC_COMPLEX is split into its rectangles; DC_RECT and foreign
    // clips are cut to their bounds.
    if (pco->iDComplexity == DC_COMPLEX && clip) {
        for (const RECTL& c : clip->Rects())
            if (Intersect(c, area, &r)) out.push_back(r);
        return out;
    }
    if (Intersect(pco->rclBounds, area, &r)) out.push_back(r);
    return out;
}

Palette SourcePalette(XLATEOBJ* pxlo, const SURFOBJ* src) {
    // A translation built with palettes overrides the surface's own palette.
    if (XlateObject* x = XlateObject::From(pxlo); x && x->hasPalettes) return x->source;
    return SurfacePalette(src);
}

Palette DestPalette(XLATEOBJ* pxlo, const SURFOBJ* dst) {
    if (XlateObject* x = XlateObject::From(pxlo); x && x->hasPalettes) return x->destination;
    return SurfacePalette(dst);
}

ULONG Xlate(XLATEOBJ* pxlo, ULONG pixel) {
    if (!pxlo) return pixel;
    if (XlateObject* x = XlateObject::From(pxlo)) return x->Translate(pixel);
    // A foreign translation is honoured only through its table, and anything else passes the pixel
    // through.
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate)
        return pixel < pxlo->cEntries ? pxlo->pulXlate[pixel] : 0;
    return pixel;
}

ULONG AdjustGrey(ULONG grey, const COLORADJUSTMENT* pca) {
    if (!pca) return grey;
    LONG g = LONG(grey);
    if (pca->caFlags & CA_NEGATIVE) g = 255 - g;
    LONG c = std::clamp<LONG>(pca->caContrast, -100, 100);
    LONG b = std::clamp<LONG>(pca->caBrightness, -100, 100);
    // Contrast scales the distance from 128, and brightness shifts by b × 255 / 100: grey 200 with
    // contrast 50 and brightness −20 gives 72 × 150 / 100 + 128 − 51 = 185.
    g = (g - 128) * (100 + c) / 100 + 128 + b * 255 / 100;
    return ULONG(std::clamp<LONG>(g, 0, 255));
}

bool HalftoneWhite(ULONG grey, LONG x, LONG y, const POINTL* origin) {
    // Bayer order 0..63 scaled to thresholds 4k + 2.
    static constexpr BYTE kOrder[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
    };
    LONG ox = origin ? origin->x : 0, oy = origin ? origin->y : 0;
    // Thresholds run from 2 to 254, so grey 0 is never white and grey 255 always is; & 7 keeps
    // negative offsets from the origin inside the cell.
    ULONG threshold = 4u * kOrder[(y - oy) & 7][(x - ox) & 7] + 2u;
    return grey >= threshold;
}

std::string ToUtf8(const char16_t* s) {
    std::string out;
    if (!s) return out;
    for (size_t i = 0; s[i]; ++i) {
        uint32_t c = s[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. Reading s[i + 1] stays inside the string because s[i] is
        // not the terminator; an unpaired surrogate is encoded alone as three bytes.
        if (c >= 0xD800 && c < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace detail
}  // namespace qx::engine

using namespace qx::engine;

// ---------------------------------------------------------------------------
// Brush accessors.

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    BrushObject* b = BrushObject::From(pbo);
    if (!b) return nullptr;
    return b->AllocRealization(cj);
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    if (!pbo) return nullptr;
    // A realisation already present is returned without asking the driver again.
    if (pbo->pvRbrush) return pbo->pvRbrush;
    BrushObject* b = BrushObject::From(pbo);
    if (!b || !b->target) return nullptr;
    DeviceInfo device;
    // The driver's hooks are found through the target surface's hdev, the handle a PrintDevice
    // registers with its hook table.
    if (!LookupDevice(b->target->hdev, &device)) return nullptr;
    auto realize = HookAs<PFN_DrvRealizeBrush>(FindHook(device.hooks, INDEX_DrvRealizeBrush));
    if (!realize) return nullptr;
    // Counts every attempt, including ones the driver refuses.
    ++b->realizeCalls;
    if (!realize(pbo, b->target, nullptr, nullptr, nullptr, b->iHatch)) return nullptr;
    // The answer is pvRbrush as it stands after the driver returns, so a successful call that
    // allocated nothing still gives null.
    return pbo->pvRbrush;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    BrushObject* b = BrushObject::From(pbo);
    // 0xFFFFFFFF tells the caller this is not an engine brush.
    if (!b) return 0xFFFFFFFF;
    return b->rgb;
}

// ---------------------------------------------------------------------------
// Clip accessors.

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG iDirection, ULONG cLimit) {
    ClipObject* c = ClipObject::From(pco);
    if (!c) return 0xFFFFFFFF;
    // Enumeration works on a snapshot of the rectangles; a trivial clip enumerates its bounds as
    // one rectangle.
    c->order = c->Rects();
    if (c->iDComplexity == DC_TRIVIAL) c->order.assign(1, c->rclBounds);
    auto sortBy = [&](bool down, bool right) {
        // Rectangles sort by top, then by left. stable_sort keeps the stored order among equal
        // keys, and an unknown direction keeps the stored order entirely.
        std::stable_sort(c->order.begin(), c->order.end(), [&](const RECTL& a, const RECTL& b) {
            if (a.top != b.top) return down ? a.top < b.top : a.top > b.top;
            return right ? a.left < b.left : a.left > b.left;
        });
    };
    switch (iDirection) {
    case CD_RIGHTDOWN: sortBy(true, true); break;
    case CD_LEFTDOWN: sortBy(true, false); break;
    case CD_RIGHTUP: sortBy(false, true); break;
    case CD_LEFTUP: sortBy(false, false); break;
    default: break;
    }
    c->next = 0;
    ULONG count = ULONG(c->order.size());
    // A nonzero limit below the count yields 0xFFFFFFFF, but the cursor is still reset; a limit of
    // 0 never does.
    return (cLimit && count > cLimit) ? 0xFFFFFFFF : count;
}

BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    ClipObject* c = ClipObject::From(pco);
    if (!c || !pul || cj < sizeof(ULONG)) return FALSE;
    // Room counts whole rectangles after the ENUMRECTS header: with space for 3 and 5 queued, the
    // first call writes 3 and returns TRUE, the second writes 2 and returns FALSE.
    size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    size_t n = std::min(room, c->order.size() - c->next);
    ULONG count = ULONG(n);
    std::memcpy(pul, &count, sizeof count);
    auto* bytes = reinterpret_cast<uint8_t*>(pul) + offsetof(ENUMRECTS, arcl);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(bytes + i * sizeof(RECTL), &c->order[c->next + i], sizeof(RECTL));
    c->next += n;
    return c->next < c->order.size() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Colour translation accessors.

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) { return detail::Xlate(pxlo, iColor); }

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    XlateObject* x = XlateObject::From(pxlo);
    if (!x || !x->hasPalettes) return 0;
    const Palette* p = nullptr;
    if (iPal == XO_SRCPALETTE) p = &x->source;
    else if (iPal == XO_DESTPALETTE || iPal == XO_DESTDCPALETTE) p = &x->destination;
    // XO_DESTDCPALETTE gets the same destination palette as XO_DESTPALETTE; the bitfield requests
    // answer only for PAL_BITFIELDS palettes.
    if (iPal == XO_SRCBITFIELDS || iPal == XO_DESTBITFIELDS) {
        const Palette& q = iPal == XO_SRCBITFIELDS ? x->source : x->destination;
        if (q.mode != PAL_BITFIELDS) return 0;
        // With no buffer the mask count, 3, is returned; otherwise at most cPal masks are copied.
        if (!pPal) return 3;
        ULONG n = std::min<ULONG>(cPal, 3);
        std::memcpy(pPal, q.masks, n * sizeof(ULONG));
        return n;
    }
    if (!p || p->mode != PAL_INDEXED) return 0;
    // With no buffer the entry count is returned, otherwise at most cPal entries are copied;
    // palettes that are not indexed give 0.
    if (!pPal) return ULONG(p->colors.size());
    ULONG n = std::min<ULONG>(cPal, ULONG(p->colors.size()));
    std::memcpy(pPal, p->colors.data(), n * sizeof(ULONG));
    return n;
}

// ---------------------------------------------------------------------------
// Path accessors.

void PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (PathObject* p = PathObject::From(ppo)) p->next = 0;
}

BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    PathObject* p = PathObject::From(ppo);
    if (!ppd) return FALSE;
    if (!p || p->next >= p->records.size()) {
        ppd->flags = 0;
        ppd->count = 0;
        ppd->pptfx = nullptr;
        return FALSE;
    }
    // One subpath record per call; the call that hands out the last record already returns FALSE,
    // and later calls return empty data.
    PathObject::Record& r = p->records[p->next++];
    ppd->flags = r.flags;
    ppd->count = ULONG(r.points.size());
    ppd->pptfx = r.points.data();
    return p->next < p->records.size() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// String accessors.

void STROBJ_vEnumStart(STROBJ* pstro) {
    if (StrObject* s = StrObject::From(pstro)) s->next = 0;
}

BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos) {
    StrObject* s = StrObject::From(pstro);
    if (!s) {
        if (pc) *pc = 0;
        if (ppgpos) *ppgpos = nullptr;
        return FALSE;
    }
    size_t left = s->positions.size() - std::min(s->next, s->positions.size());
    // A run length of 0 hands out all remaining glyphs at once; 10 glyphs with run length 4 come
    // as 4, 4 and 2, returning TRUE, TRUE and FALSE.
    size_t n = s->runLength ? std::min<size_t>(s->runLength, left) : left;
    if (pc) *pc = ULONG(n);
    if (ppgpos) *ppgpos = n ? s->positions.data() + s->next : nullptr;
    s->next += n;
    return s->next < s->positions.size() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Font and transform accessors.

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
    FontObject* f = FontObject::From(pfo);
    return f ? f->ifi : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    FontObject* f = FontObject::From(pfo);
    return f ? &f->xform : nullptr;
}

ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
    XformObject* x = XformObject::From(pxo);
    if (!x) return DDI_ERROR;
    if (pxform) *pxform = x->m;
    const XFORML& m = x->m;
    // Tested in this order, so a matrix with both a scale and an offset reports GX_SCALE.
    if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
    if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
    if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
    return GX_IDENTITY;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
    XformObject* x = XformObject::From(pxo);
    if (!x || !pvIn || !pvOut || iMode > XF_INV_FXTOL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const XFORML& m = x->m;
    double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22, dx = m.eDx, dy = m.eDy;
    // Inverts x' = a·x + c·y + dx, y' = b·x + d·y + dy, and a singular matrix fails. Scale 2 with
    // dx 10 maps 5 to 20, and its inverse (a 0.5, dx −5) maps 20 back to 5.
    bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    if (inverse) {
        double det = a * d - b * c;
        if (det == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        double idx = -(dx * ia + dy * ic), idy = -(dx * ib + dy * id);
        a = ia, b = ib, c = ic, d = id, dx = idx, dy = idy;
    }
    // FIX values are 28.4 fixed point: XF_INV_FXTOL divides inputs by 16 and XF_LTOFX multiplies
    // outputs by 16, so logical 3 becomes 48.
    double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
    double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
    for (ULONG i = 0; i < cPoints; ++i) {
        LONG in[2];
        // Points are read and written as pairs of LONG, 8 bytes each; lround rounds halves away
        // from zero.
        std::memcpy(in, static_cast<uint8_t*>(pvIn) + i * 8, 8);
        double px = in[0] * inScale, py = in[1] * inScale;
        double ox = (a * px + c * py + dx) * outScale;
        double oy = (b * px + d * py + dy) * outScale;
        LONG out[2] = {LONG(std::lround(ox)), LONG(std::lround(oy))};
        std::memcpy(static_cast<uint8_t*>(pvOut) + i * 8, out, 8);
    }
    return TRUE;
}
