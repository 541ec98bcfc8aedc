// Fonts by name and strings for DrvTextOut.
#include "platform/engine/textfont.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/core/text.h"
#include "platform/engine/host.h"

#include "platform/core/fontlibraries.h"

namespace qx::engine {
namespace {

constexpr LONG kFullTurn = 3600;
constexpr LONG kBoldWeight = 600;   // from this weight on, a face is bold
constexpr ULONG kIfiBytes = sizeof(IFIMETRICS);

// cos and sin of an angle in tenths of a degree, exact at quarter turns.
void CosSin(LONG tenths, double* c, double* s) {
    // C++ `%` keeps the sign of its left operand, so adding a full turn and taking `%` again
    // brings any angle into 0..3599. For example, -900 gives -900, then 2700, then 2700.
    const LONG a = ((tenths % kFullTurn) + kFullTurn) % kFullTurn;
    // Quarter turns get exact 0 and ±1 instead of values like cos(π/2) ≈ 6e-17. Axis-aligned text
    // then gets a transform and rounded positions with no stray cross terms.
    switch (a) {
    case 0: *c = 1; *s = 0; return;
    case 900: *c = 0; *s = 1; return;
    case 1800: *c = -1; *s = 0; return;
    case 2700: *c = 0; *s = -1; return;
    default: break;
    }
    // Tenths of a degree to radians: a = 450 gives π/4, so both results are about 0.7071.
    const double r = a * M_PI / 1800.0;
    *c = std::cos(r);
    *s = std::sin(r);
}

std::u16string FamilyOf(const IFIMETRICS* ifi) {
    // dpwszFamilyName is a byte offset from the start of the record, not a pointer. The name is
    // read up to its terminating zero unit.
    const auto* name = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    return std::u16string(name);
}

// How the engine marks a string's direction.
FLONG DirectionFlags(LONG escapement) {
    // Uses the same reduction as CosSin, so -900 and 2700 give the same flags. Any angle that is
    // not a quarter turn gets no direction flag.
    switch (((escapement % kFullTurn) + kFullTurn) % kFullTurn) {
    case 0: return SO_HORIZONTAL;
    case 900: return SO_VERTICAL | SO_REVERSED;    // bottom to top
    case 1800: return SO_HORIZONTAL | SO_REVERSED;
    case 2700: return SO_VERTICAL;
    default: return 0;
    }
}

// FIX is 28.4 fixed point, so adding 8 (half a pixel) before shifting out the 4 fraction bits
// rounds to the nearest pixel: 40 (2.5 px) becomes 48 >> 4 = 3.
LONG RoundFix(FIX v) { return (v + 8) >> 4; }


}  // namespace

// A null set, or one with at most one run, counts as ordered. Otherwise every run must end at or
// before the start of the next.
bool RunsAreOrdered(const FD_GLYPHSET* set) {
    if (set == nullptr) return true;
    for (ULONG r = 1; r < set->cRuns; ++r) {
        const WCRUN& a = set->awcrun[r - 1];
        // The end is summed in ULONG so that wcLow + cGlyphs past 0xFFFF does not wrap. A run
        // {0x41, 26} ends at 0x5B, so a next run starting at 0x50 makes the set unordered.
        if (ULONG(a.wcLow) + a.cGlyphs > set->awcrun[r].wcLow) return false;
    }
    return true;
}

HGLYPH GlyphOf(const FD_GLYPHSET* set, char16_t ch, bool ordered) {
    if (set == nullptr) return 0;
    // A run holds the half-open range [wcLow, wcLow + cGlyphs), with the end computed in ULONG as
    // above.
    auto in = [ch](const WCRUN& run) { return ch >= run.wcLow && ULONG(ch) < ULONG(run.wcLow) + run.cGlyphs; };
    if (!ordered) {
        // Runs that overlap: the last one holding the character decides.
        HGLYPH hg = 0;
        for (ULONG r = 0; r < set->cRuns; ++r)
            if (const WCRUN& run = set->awcrun[r]; in(run) && run.phg) hg = run.phg[ch - run.wcLow];
        return hg;
    }
    // The last run starting at or before the character is the only one that
    // can hold it.
    const WCRUN* end = set->awcrun + set->cRuns;
    // upper_bound needs the runs sorted by wcLow, which RunsAreOrdered guarantees. With runs
    // starting at 0x20, 0x41 and 0x61 and ch = 0x45, after points at the 0x61 run and after[-1] is
    // the 0x41 run.
    const WCRUN* after = std::upper_bound(set->awcrun, end, ch, [](char16_t c, const WCRUN& run) { return c < run.wcLow; });
    // ch lies below the start of the first run.
    if (after == set->awcrun) return 0;
    const WCRUN& run = after[-1];
    // The end of the run is still checked, so a character in a gap between runs gives 0.
    return in(run) && run.phg ? run.phg[ch - run.wcLow] : 0;
}

// The offset terms are left 0. For example, scale 0.01 at escapement 900 gives eM11 0, eM12 -0.01,
// eM21 0.01, eM22 0.
XFORML FontTransform(double scale, LONG escapement) {
    double c = 0, s = 0;
    CosSin(escapement, &c, &s);
    auto f = [](double v) { return static_cast<FLOATL>(v); };
    return XFORML{f(scale * c), f(-scale * s), f(scale * s), f(scale * c), 0, 0};
}

#ifdef QX_HAVE_FONT_LIBRARIES
struct RealizedFont::TrueType {
    // Taken when the struct is made, so the destructor can release the face and library through
    // the same table of calls.
    const qx::core::FontLibraries* lib = qx::core::FontLibraries::Get();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Each character's glyph, rendered once: its index, bits (null when
    // FreeType could not render it) and advance in pixels.
    struct Glyph {
        FT_UInt index = 0;
        std::unique_ptr<uint8_t[]> bits;
        GLYPHDEF def{};
        LONG advance = 0;
    };
    // Glyphs are keyed by UTF-16 unit. References to elements of an unordered_map stay valid when
    // it rehashes, so the GLYPHDEF pointers LayoutString hands out stay valid while more glyphs
    // are added.
    std::unordered_map<char16_t, Glyph> glyphs;
    ~TrueType() {
        // The face is released before the library it was opened from.
        if (face) lib->FT_Done_Face(face);
        if (library) lib->FT_Done_FreeType(library);
    }
};
#else
struct RealizedFont::TrueType {};
#endif

// Defined here, where TrueType is a complete type, so the unique_ptr member can destroy it.
RealizedFont::~RealizedFont() = default;

namespace {

// Faces are numbered from 1 in QueryFonts order, and the search stops at the first face that
// matches, whatever RealizeFont answers. faceOut is written only on a match.
std::unique_ptr<FontObject> FindDeviceFace(PrintDevice& device, const FontRequest& request, ULONG* faceOut) {
    const std::vector<IFIMETRICS*> faces = device.QueryFonts();
    for (size_t i = 0; i < faces.size(); ++i) {
        const IFIMETRICS* ifi = faces[i];
        // Null entries are skipped. A match needs the family exactly, the same weight, the same
        // italic bit and a positive units-per-em, since the scale below divides by it.
        if (ifi == nullptr || FamilyOf(ifi) != request.face || ifi->usWinWeight != request.weight ||
            ((ifi->fsSelection & FM_SEL_ITALIC) != 0) != request.italic || ifi->fwdUnitsPerEm <= 0)
            continue;
        const ULONG face = static_cast<ULONG>(i + 1);
        *faceOut = face;
        // The scale maps font units to pixels. For example, height 50 with 2048 units per em gives
        // about 0.0244.
        return device.RealizeFont(face, FontTransform(double(request.height) / ifi->fwdUnitsPerEm, request.escapement));
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<RealizedFont> RealizeFontByName(PrintDevice& device, const FontRequest& request, std::string* why) {
    std::unique_ptr<RealizedFont> font(new RealizedFont);
    font->request_ = request;
    ULONG face = 0;
    // A device face is tried first. If none matches, or the device answers no font object, the
    // TrueType path below decides, and it fills why itself.
    if (auto obj = FindDeviceFace(device, request, &face)) {
        font->device_ = &device;
        font->glyphs_ = device.QueryGlyphSet(face);
        // The glyph set's ordering is checked once here, so each lookup in LayoutString can search
        // by halves when the runs allow it.
        font->glyphsOrdered_ = RunsAreOrdered(font->glyphs_);
        font->font_ = std::move(obj);
        return font;
    }
    return RealizeTrueTypeFont(request, why);
}

std::unique_ptr<RealizedFont> RealizeTrueTypeFont(const FontRequest& request, std::string* why) {
    std::unique_ptr<RealizedFont> font(new RealizedFont);
    font->request_ = request;
#ifdef QX_HAVE_FONT_LIBRARIES
    const std::string family = qx::core::ToUtf8(request.face);
    const qx::core::FontLibraries* lib = qx::core::FontLibraries::Get();
    if (!lib) {
        if (why) *why = "no font face \"" + family + "\" (the font libraries cannot be opened)";
        return nullptr;
    }
    std::string file;
    int index = 0;
    // FindFamily also gives the face's index within the file, which feeds FT_New_Face and the
    // FONTOBJ face number.
    if (!lib->FindFamily(family, static_cast<int>(request.weight), request.italic, &file, &index)) {
        if (why) *why = "no font face \"" + family + "\"";
        return nullptr;
    }
    // tt owns the library and face from here on, so each early return below releases whatever was
    // opened.
    auto tt = std::make_unique<RealizedFont::TrueType>();
    if (lib->FT_Init_FreeType(&tt->library) || lib->FT_New_Face(tt->library, file.c_str(), index, &tt->face) ||
        tt->face->units_per_EM == 0) {
        if (why) *why = "cannot read the font file " + file;
        return nullptr;
    }
    FT_Face f = tt->face;
    // The em is at least one pixel even for a height of 0 or less.
    lib->FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(std::max<LONG>(request.height, 1)));
    double c = 0, s = 0;
    CosSin(request.escapement, &c, &s);
    // FT_Matrix entries are 16.16 fixed point, so 1.0 is 65536. The rotation matches
    // FontTransform's without the scale, which FT_Set_Pixel_Sizes already applies.
    FT_Matrix rotation{FT_Fixed(std::lround(c * 65536)), FT_Fixed(std::lround(-s * 65536)),
                       FT_Fixed(std::lround(s * 65536)), FT_Fixed(std::lround(c * 65536))};
    lib->FT_Set_Transform(f, &rotation, nullptr);

    // The face's metrics and names, as a driver reads them.
    const std::u16string name = request.face;
    // The block holds the record followed by the name and a terminating zero. assign zero-fills
    // it, so every field not set below is 0. A 5-unit name gives 192 + 12 = 204 bytes.
    font->ifiBlock_.assign(kIfiBytes + (name.size() + 1) * sizeof(char16_t), 0);
    auto* ifi = reinterpret_cast<IFIMETRICS*>(font->ifiBlock_.data());
    ifi->cjThis = static_cast<ULONG>(font->ifiBlock_.size());
    // Family and face name share one copy of the name.
    ifi->dpwszFamilyName = ifi->dpwszFaceName = kIfiBytes;
    // Style and unique name point at the terminating zero, so both read as empty strings.
    ifi->dpwszStyleName = ifi->dpwszUniqueName = static_cast<PTRDIFF>(kIfiBytes + name.size() * sizeof(char16_t));
    std::memcpy(font->ifiBlock_.data() + kIfiBytes, name.c_str(), name.size() * sizeof(char16_t));
    const auto* os2 = static_cast<const TT_OS2*>(lib->FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // A face counts as bold by its style flag or by an OS/2 weight class of kBoldWeight or more.
    const bool faceBold = (f->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->usWeightClass >= kBoldWeight);
    const bool faceItalic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    ifi->jWinPitchAndFamily = FT_IS_FIXED_WIDTH(f) ? 1 : 2;
    // Without an OS/2 table, the weight is 700 or 400 depending on the bold test.
    ifi->usWinWeight = static_cast<USHORT>(os2 ? os2->usWeightClass : (faceBold ? 700 : 400));
    ifi->flInfo = FM_INFO_TECH_TRUETYPE;
    // FM_SEL_REGULAR is set only when the face is neither italic nor bold.
    ifi->fsSelection = static_cast<USHORT>((faceItalic ? FM_SEL_ITALIC : 0) | (faceBold ? FM_SEL_BOLD : 0) |
                                           (!faceItalic && !faceBold ? FM_SEL_REGULAR : 0));
    ifi->fwdUnitsPerEm = static_cast<FWORD>(f->units_per_EM);
    ifi->fwdWinAscender = static_cast<FWORD>(os2 ? os2->usWinAscent : f->ascender);
    // FreeType's descender is negative, so it is negated to a positive distance, as usWinDescent
    // is.
    ifi->fwdWinDescender = static_cast<FWORD>(os2 ? os2->usWinDescent : -f->descender);
    ifi->fwdAveCharWidth = static_cast<FWORD>(os2 ? os2->xAvgCharWidth : f->max_advance_width / 2);
    ifi->fwdMaxCharInc = static_cast<FWORD>(f->max_advance_width);
    // Font units have y going up, so the box's top is yMax and its bottom yMin.
    ifi->rclFontBox = RECTL{LONG(f->bbox.xMin), LONG(f->bbox.yMax), LONG(f->bbox.xMax), LONG(f->bbox.yMin)};
    font->font_ = std::make_unique<FontObject>(
        static_cast<ULONG>(1 + index), ifi, FontTransform(double(request.height) / f->units_per_EM, request.escapement));
    FLONG type = FO_TYPE_TRUETYPE;
    // Styles the face lacks but the request asks for are flagged as simulated. A weight of 600 on
    // a regular face gives FO_SIM_BOLD.
    if (request.weight >= kBoldWeight && !faceBold) type |= FO_SIM_BOLD;
    if (request.italic && !faceItalic) type |= FO_SIM_ITALIC;
    font->font_->flFontType = type;
    font->truetype_ = std::move(tt);
    return font;
#else
    if (why) *why = "no font face by that name (built without fontconfig)";
    return nullptr;
#endif
}

#ifdef QX_HAVE_FONT_LIBRARIES
namespace {

// A character's glyph in a TrueType face, rendered in one bit on first use.
const RealizedFont::TrueType::Glyph& TrueTypeGlyph(RealizedFont::TrueType& tt, char16_t ch) {
    auto found = tt.glyphs.find(ch);
    if (found != tt.glyphs.end()) return found->second;
    // The entry is made before FreeType is asked, so a glyph that fails to load is cached with
    // null bits and zero advance and is not retried.
    RealizedFont::TrueType::Glyph& glyph = tt.glyphs[ch];
    const qx::core::FontLibraries* lib = tt.lib;
    FT_Face f = tt.face;
    glyph.index = lib->FT_Get_Char_Index(f, ch);
    if (lib->FT_Load_Glyph(f, glyph.index, qx::core::kMonochromeGlyph)) return glyph;
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Rows are rounded up to whole bytes: a width of 13 needs 2 bytes per row.
    const LONG w = LONG(bm.width), h = LONG(bm.rows), rowBytes = (w + 7) / 8;
    // The size covers the header up to aj plus the rows, and is at least one byte so that an empty
    // glyph such as a space still gets a record.
    const size_t size = offsetof(GLYPHBITS, aj) + size_t(std::max<LONG>(rowBytes * h, 1));
    glyph.bits = std::make_unique<uint8_t[]>(size);
    std::memset(glyph.bits.get(), 0, size);
    auto* gb = reinterpret_cast<GLYPHBITS*>(glyph.bits.get());
    // bitmap_top counts up from the baseline while the engine's y goes down, so a top of 10 puts
    // the first row at y = -10.
    gb->ptlOrigin = POINTL{slot->bitmap_left, -slot->bitmap_top};
    gb->sizlBitmap = SIZEL{w, h};
    for (LONG y = 0; y < h; ++y) {
        // pitch is signed, so a bitmap stored bottom-up still yields rows in top-to-bottom order.
        const uint8_t* row = bm.buffer + intptr_t(y) * bm.pitch;
        // Monochrome rows already use the 1-bit, leftmost-bit-7 layout and are copied whole. Other
        // pixel modes are sampled pixel by pixel through InkAt.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) std::memcpy(gb->aj + y * rowBytes, row, size_t(rowBytes));
        else
            for (LONG x = 0; x < w; ++x)
                if (qx::core::InkAt(bm, unsigned(x), unsigned(y))) gb->aj[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x & 7));
    }
    glyph.def.pgb = gb;
    // The advance is in 26.6 units and already turned by the face's transform, so its length is
    // taken. Both (640, 0) and (0, 640) give 10 pixels.
    glyph.advance = std::lround(std::hypot(double(slot->advance.x), double(slot->advance.y)) / 64.0);
    return glyph;
}

}  // namespace
#endif

std::unique_ptr<StrObject> LayoutString(RealizedFont& font, const StringRequest& request) {
    const std::u16string& text = request.text;
    FontObject* obj = font.Obj();
    double c = 0, s = 0;
    // The direction comes from the escapement the font was realised with.
    CosSin(font.request_.escapement, &c, &s);
    std::vector<GLYPHPOS> positions(text.size());
    std::vector<LONG> advances(text.size(), 0);

    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        HGLYPH hg = 0;
        LONG own = 0;
        // For a device face, the handle comes from the glyph set and the advance from the driver.
        // A missing hook or an FD_ERROR answer leaves the font's own advance at 0.
        if (font.device_ != nullptr) {
            hg = GlyphOf(font.glyphs_, ch, font.glyphsOrdered_);
            auto query = font.device_->Host().HookOf<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData);
            GLYPHDATA gd{};
            if (query && query(font.device_->Dhpdev(), obj, QFD_GLYPHANDBITMAP, hg, &gd, nullptr, 0) != LONG(FD_ERROR))
                own = RoundFix(gd.fxD);
        }
#ifdef QX_HAVE_FONT_LIBRARIES
        else if (font.truetype_) {
            const RealizedFont::TrueType::Glyph& glyph = TrueTypeGlyph(*font.truetype_, ch);
            hg = glyph.index;
            // positions was value-initialised, so a glyph without bits keeps a null pgdf.
            if (glyph.bits) {
                // This points into the font's glyph cache, which is why the string must not
                // outlive the font.
                positions[i].pgdf = const_cast<GLYPHDEF*>(&glyph.def);
                own = glyph.advance;
            }
        }
#endif
        positions[i].hg = hg;
        // Precedence is a given advance for this index, then charInc, then the font's own. With
        // advances {10}, charInc 0 and three characters, the first advance is 10 and the other two
        // are the font's own.
        advances[i] = i < request.advances.size() ? request.advances[i] : request.charInc ? LONG(request.charInc) : own;
    }
    // Each glyph sits on the baseline, advanced along the escapement.
    double along = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Device y goes down, so the sine term is subtracted. Origin (100, 200) at escapement 900
        // with 30 pixels along gives (100, 170).
        positions[i].ptl = POINTL{request.origin.x + LONG(std::lround(along * c)),
                                  request.origin.y - LONG(std::lround(along * s))};
        // The advances are summed in double, and each position is rounded on its own, so rounding
        // errors do not build up along the string.
        along += advances[i];
    }
    const ULONG runs = request.runs;
    // A runs value of 0 tells the STROBJ that all positions are at hand.
    auto str = std::make_unique<StrObject>(text, std::move(positions), runs == 0, runs);
    str->flAccel = DirectionFlags(font.request_.escapement);
    // Default placement is flagged only when the caller gave neither advances nor a fixed
    // increment.
    if (request.advances.empty() && request.charInc == 0) str->flAccel |= SO_FLAG_DEFAULT_PLACEMENT;
    str->ulCharInc = request.charInc;
    // The background: the em box from the origin to the end of the string.
    const IFIMETRICS* ifi = obj->ifi;
    // Without metrics the scale, ascent and descent are 0, and the box shrinks to the baseline
    // segment from the origin to the string's end.
    const double scale = ifi && ifi->fwdUnitsPerEm > 0 ? double(font.request_.height) / ifi->fwdUnitsPerEm : 0;
    const double ascent = ifi ? ifi->fwdWinAscender * scale : 0, descent = ifi ? ifi->fwdWinDescender * scale : 0;
    // Corners in string coordinates (along, up), turned by the escapement.
    const double corners[4][2] = {{0, ascent}, {along, ascent}, {0, -descent}, {along, -descent}};
    // The box starts inverted so the first corner sets all four edges.
    RECTL box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const auto& k : corners) {
        // (along, up) is turned by θ, and up is subtracted from y. At θ = 0 the ascent corners
        // land ascent pixels above origin.y.
        const LONG x = request.origin.x + LONG(std::lround(k[0] * c - k[1] * s));
        const LONG y = request.origin.y - LONG(std::lround(k[0] * s + k[1] * c));
        // right and bottom take the extreme corner coordinates themselves, with no extra pixel
        // added.
        box = RECTL{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
    str->rclBkGround = box;
    return str;
}

}  // namespace qx::engine
