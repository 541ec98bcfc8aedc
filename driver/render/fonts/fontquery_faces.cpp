// The faces the engine sees: every device font at 10 points in four styles
// (and four vertical ones for Shift-JIS fonts), their metrics in font units,
// per-face advance widths, and the Shift-JIS glyph set.
#include "driver/render/fonts/fontmodule_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "driver/common/textconv.h"
#include "driver/render/fonts/glyphset_932.h"
#include "platform/core/wingdi.h"
#include "platform/engine/winddi.h"

using namespace qx::fonts;

namespace {

constexpr int kStylesPerGroup = 4;
constexpr int kFacePoints = 10;

// The font header of one device font, in dots of the module's resolution.
struct FontHeader {
    LONG Resolution;
    LONG Ascent;
    LONG IntLeading;
    LONG ExtLeading;
    BYTE Italic;
    WORD Weight;
    BYTE CharSet;
    LONG PixHeight;
    BYTE PitchAndFamily;
    LONG AvgWidth;
    LONG MaxWidth;
    BYTE FirstChar;
    BYTE LastChar;
    LONG Points;
};

FontHeader MakeHeader(const FONTATTR& a, SHORT resolution) {
    FontHeader h{};
    h.Resolution = resolution;
    h.Ascent = a.Ascent;
    h.Italic = static_cast<BYTE>(a.Italic);
    h.Weight = a.Weight;
    h.CharSet = a.CharSet;
    h.PixHeight = a.Height;
    h.PitchAndFamily = static_cast<BYTE>((a.Pitch - 1) | a.Family);
    h.AvgWidth = a.AvgWidth;
    h.MaxWidth = a.MaxWidth;
    h.FirstChar = a.FirstChar;
    h.LastChar = a.LastChar;
    return h;
}

// Scales the header to 10 points at its resolution.
FontHeader ScaleHeader(FontHeader h) {
    const LONG oldHeight = std::max<LONG>(h.PixHeight, 1);
    const LONG height = (h.Resolution * kFacePoints + 71) / 72;
    auto scale = [&](LONG v) { return (v * height + oldHeight - 1) / oldHeight; };
    h.Ascent = scale(h.Ascent);
    h.IntLeading = scale(h.IntLeading);
    h.ExtLeading = scale(h.ExtLeading);
    h.AvgWidth = scale(h.AvgWidth);
    h.MaxWidth = scale(h.MaxWidth);
    h.PixHeight = height;
    h.Points = kFacePoints;
    return h;
}

LOGFONTW MakeLogFont(const FontHeader& h, const DEVFONTENTRY& entry, bool vertical) {
    LOGFONTW lf{};
    lf.lfHeight = h.PixHeight;
    lf.lfWidth = h.AvgWidth;
    lf.lfWeight = h.Weight;
    lf.lfItalic = h.Italic;
    lf.lfCharSet = h.CharSet;
    lf.lfOutPrecision = 2;
    lf.lfClipPrecision = 1;
    lf.lfQuality = 0;
    lf.lfPitchAndFamily = static_cast<BYTE>(((h.PitchAndFamily & 3) ? 2 : 1) | (h.PitchAndFamily & 0xF0));
    WCHAR face[kFaceNameChars];
    std::memcpy(face, entry.FaceName, sizeof face);
    size_t n = 0;
    if (vertical) lf.lfFaceName[n++] = u'@';
    for (size_t i = 0; i < kFaceNameChars && face[i] != 0 && n < kFaceNameChars - 1; ++i) lf.lfFaceName[n++] = face[i];
    lf.lfFaceName[n] = 0;
    return lf;
}

FONTDIFF DiffOf(const IFIMETRICS& ifi, bool bold, bool italic) {
    FONTDIFF d{};
    d.bWeight = ifi.panose.bWeight;
    d.usWinWeight = ifi.usWinWeight;
    d.fsSelection = ifi.fsSelection;
    d.fwdAveCharWidth = ifi.fwdAveCharWidth;
    d.fwdMaxCharInc = ifi.fwdMaxCharInc;
    d.ptlCaret = ifi.ptlCaret;
    if (bold) {
        d.fsSelection |= FM_SEL_BOLD;
        d.fwdAveCharWidth = static_cast<FWORD>(d.fwdAveCharWidth + 1);
        d.fwdMaxCharInc = static_cast<FWORD>(d.fwdMaxCharInc + 1);
        d.bWeight = 8;
        d.usWinWeight = FW_BOLD;
    }
    if (italic) {
        d.fsSelection |= FM_SEL_ITALIC;
        d.ptlCaret = POINTL{1, 3};
    }
    return d;
}

// The name of a face: the font's name, with "@" in front for a vertical
// face. It is kept whole here even where the LOGFONTW's 32 characters cut
// it, so the engine's name of the face still finds its font.
constexpr size_t kFaceNameMax = kFaceNameChars;  // "@" and 31 characters

void MakeFaceName(WCHAR (&name)[kFaceNameMax + 1], const DEVFONTENTRY& entry, bool vertical) {
    WCHAR face[kFaceNameChars];
    std::memcpy(face, entry.FaceName, sizeof face);
    size_t n = 0;
    if (vertical) name[n++] = u'@';
    for (size_t i = 0; i < kFaceNameChars - 1 && face[i] != 0; ++i) name[n++] = face[i];
    name[n] = 0;
}

static_assert(sizeof(IFIMETRICS) + (kFaceNameMax + 1) * sizeof(WCHAR) + 3 + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF) <=
              IFIMETRICS_BLOCK_BYTES);

// Builds one face's IFIMETRICS block (zero-filled, IFIMETRICS_BLOCK_BYTES).
void BuildFaceMetrics(BYTE* block, const LOGFONTW& lf, const WCHAR* faceName, const FontHeader& h,
                      const FACERECORD& face) {
    IFIMETRICS ifi{};
    const FWORD A = ScaleFontHeight(h.Ascent, h.Resolution);
    const size_t nameChars = BoundedLength(faceName, kFaceNameMax);
    const size_t nameAt = sizeof(IFIMETRICS);
    const size_t nameEnd = nameAt + nameChars * sizeof(WCHAR);
    const bool regular = lf.lfWeight == FW_NORMAL && lf.lfItalic == 0;
    const size_t simAt = (nameEnd + sizeof(WCHAR) + 3) & ~size_t{3};

    ifi.cjThis = IFIMETRICS_BLOCK_BYTES;
    ifi.dpwszFamilyName = static_cast<PTRDIFF>(nameAt);
    ifi.dpwszFaceName = static_cast<PTRDIFF>(nameAt);
    ifi.dpwszStyleName = static_cast<PTRDIFF>(nameEnd);
    ifi.dpwszUniqueName = static_cast<PTRDIFF>(nameEnd);
    ifi.dpFontSim = regular ? 0 : static_cast<PTRDIFF>(simAt);
    ifi.jWinCharSet = lf.lfCharSet;
    ifi.jWinPitchAndFamily = lf.lfPitchAndFamily;
    ifi.usWinWeight = static_cast<USHORT>((lf.lfWeight < 100 || lf.lfWeight > 900) ? FW_NORMAL : lf.lfWeight);
    ifi.flInfo = FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP | FM_INFO_NOT_CONTIGUOUS |
                 FM_INFO_RIGHT_HANDED;
    if ((lf.lfPitchAndFamily & 15) == 1)
        ifi.flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
    else
        ifi.flInfo |= FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_DBCS_FIXED_PITCH;
    ifi.fsSelection = lf.lfItalic ? FM_SEL_ITALIC : (lf.lfWeight == FW_NORMAL ? FM_SEL_REGULAR : 0);
    if (lf.lfWeight != FW_NORMAL) ifi.fsSelection |= FM_SEL_BOLD;
    ifi.fsType = 2;
    ifi.fwdUnitsPerEm = FONT_UNITS_PER_EM;
    ifi.fwdLowestPPEm = 1;
    ifi.fwdWinAscender = A;
    ifi.fwdMacAscender = A;
    ifi.fwdTypoAscender = A;
    ifi.fwdWinDescender = static_cast<FWORD>(FONT_UNITS_PER_EM - A);
    ifi.fwdMacDescender = static_cast<FWORD>(A - FONT_UNITS_PER_EM);
    ifi.fwdTypoDescender = static_cast<FWORD>(A - FONT_UNITS_PER_EM);
    const FWORD gap = std::max<FWORD>(ScaleFontHeight(h.ExtLeading, h.Resolution), 0);
    ifi.fwdMacLineGap = gap;
    ifi.fwdTypoLineGap = gap;
    FWORD ave = ScaleFontHeight(h.AvgWidth, h.Resolution);
    if (ave == 0 && h.LastChar >= h.FirstChar) {
        const LONG count = h.LastChar - h.FirstChar + 1;
        LONG sum = 0;
        for (int c = h.FirstChar; c <= h.LastChar; ++c) sum += face.Widths[c];
        ave = static_cast<FWORD>((count / 2 + sum) / count);
    }
    ifi.fwdAveCharWidth = ave;
    ifi.fwdMaxCharInc = std::max<FWORD>(ScaleFontHeight(h.MaxWidth, h.Resolution), ave);
    ifi.fwdCapHeight = FONT_UNITS_PER_EM;
    ifi.fwdXHeight = FONT_UNITS_PER_EM;
    ifi.fwdStrikeoutPosition = static_cast<FWORD>(A / 2);
    ifi.chFirstChar = h.FirstChar;
    ifi.chLastChar = h.LastChar;
    ifi.chDefaultChar = 0xA5;
    ifi.chBreakChar = 0x20;
    ifi.wcFirstChar = 0;
    ifi.wcLastChar = 0xFFE5;
    ifi.wcDefaultChar = 0xFF65;
    ifi.wcBreakChar = 0x20;
    ifi.ptlBaseline = POINTL{1, 0};
    ifi.ptlAspect = POINTL{h.Resolution, h.Resolution};
    ifi.ptlCaret = POINTL{0, 1};
    ifi.rclFontBox = RECTL{0, A, ifi.fwdMaxCharInc, A - FONT_UNITS_PER_EM};
    std::memcpy(ifi.achVendId, "Unkn", 4);
    ifi.panose.bFamilyType = 0;
    ifi.panose.bSerifStyle = (h.PitchAndFamily & 0xF0) == 0x20 ? 11 : 0;
    ifi.panose.bWeight = static_cast<BYTE>(ifi.usWinWeight / 100 + 1);
    ifi.panose.bProportion = (lf.lfPitchAndFamily & 1) ? 9 : 0;
    std::memcpy(block, &ifi, sizeof ifi);
    std::memcpy(block + nameAt, faceName, nameChars * sizeof(WCHAR));

    if (regular) return;
    // The simulations this face needs: bold, italic and bold-italic for the
    // bold italic face, else the one its style asks for.
    const bool bold = lf.lfWeight != FW_NORMAL;
    const bool italic = lf.lfItalic != 0;
    FONTSIM sim{};
    size_t at = sizeof(FONTSIM);
    auto put = [&](PTRDIFF* slot, const FONTDIFF& d) {
        *slot = static_cast<PTRDIFF>(at);
        std::memcpy(block + simAt + at, &d, sizeof d);
        at += sizeof d;
    };
    if (bold) put(&sim.dpBold, DiffOf(ifi, true, false));
    if (italic) put(&sim.dpItalic, DiffOf(ifi, false, true));
    if (bold && italic) put(&sim.dpBoldItalic, DiffOf(ifi, true, true));
    std::memcpy(block + simAt, &sim, sizeof sim);
}

void FillFaceWidths(FACERECORD* face, const FONTMODULE* module, WORD font, const FontHeader& unscaled,
                    const FontHeader& scaled) {
    WIDTHTABLE table;
    const bool proportional = (scaled.PitchAndFamily & 3) != 0;
    if (proportional && unscaled.AvgWidth > 0 && GetFontWidths(module, &table, font)) {
        for (int c = 0; c < 256; ++c) {
            LONG w = table.Widths[c];
            w = w == 0 ? scaled.AvgWidth : (w * scaled.AvgWidth + unscaled.AvgWidth - 1) / unscaled.AvgWidth;
            face->Widths[c] = static_cast<WORD>(ScaleFontHeight(w, scaled.Resolution));
        }
        return;
    }
    const WORD w = static_cast<WORD>(ScaleFontHeight(scaled.AvgWidth, scaled.Resolution));
    for (WORD& v : face->Widths) v = w;
}

}  // namespace

WORD CountFontFaces(const FONTMODULE* module) {
    if (module == nullptr) return 0;
    const WORD fonts = FontTableCount(module->DeviceTable);
    ULONG faces = 0;
    for (WORD i = 0; i < fonts; ++i) {
        FONTATTR attr;
        if (!GetFontAttr(module, &attr, i)) return 0;
        faces += attr.CharSet == SHIFTJIS_CHARSET ? 2 * kStylesPerGroup : kStylesPerGroup;
    }
    // The engine is told the count in 16 bits here; a table that needs more
    // faces than that cannot be described.
    return faces <= 0xFFFF ? static_cast<WORD>(faces) : 0;
}

namespace {

// Visits the faces of every font in order: each font gives kStylesPerGroup
// faces, twice over for a Shift-JIS font (its vertical group). `visit`
// receives the font, its entry and attributes, the group and the number of
// its first face; answering true stops the walk. False when a font's entry
// or attributes cannot be read.
template <class Visit>
bool WalkFontFaces(const FONTMODULE* module, Visit visit) {
    const WORD fonts = FontTableCount(module->DeviceTable);
    size_t next = 0;
    for (WORD i = 0; i < fonts; ++i) {
        DEVFONTENTRY entry;
        FONTATTR attr;
        if (!GetFontEntry(module, &entry, i) || !GetFontAttr(module, &attr, i)) return false;
        const int groups = attr.CharSet == SHIFTJIS_CHARSET ? 2 : 1;
        for (int g = 0; g < groups; ++g, next += kStylesPerGroup)
            if (visit(i, entry, attr, g, next)) return true;
    }
    return true;
}

}  // namespace

BOOL BuildIfiMetrics(FONTMODULE* module, size_t recordsBytes) {
    if (module == nullptr || module->Faces == nullptr) return FALSE;
    // Every font is checked here; a face's record is built when first asked
    // for (FaceRecord), so a job pays only for the faces it uses.
    const size_t capacity = recordsBytes / sizeof(FACERECORD);
    bool fits = true;
    bool read = WalkFontFaces(module, [&](WORD, const DEVFONTENTRY&, const FONTATTR&, int, size_t first) {
        fits = first + kStylesPerGroup <= capacity;
        return !fits;
    });
    return read && fits ? TRUE : FALSE;
}

FACERECORD* FaceRecord(FONTMODULE* module, size_t index) {
    if (module == nullptr || module->Faces == nullptr || index >= module->FaceCount) return nullptr;
    FACERECORD& wanted = module->Faces[index];
    if (wanted.One == 1) return &wanted;
    WalkFontFaces(module, [&](WORD i, const DEVFONTENTRY& entry, const FONTATTR& attr, int g, size_t first) {
        if (index < first || index >= first + kStylesPerGroup) return false;
        const FontHeader unscaled = MakeHeader(attr, module->Resolution);
        const FontHeader scaled = ScaleHeader(unscaled);
        LOGFONTW lf = MakeLogFont(scaled, entry, g == 1);
        WCHAR faceName[kFaceNameMax + 1];
        MakeFaceName(faceName, entry, g == 1);
        const int style = static_cast<int>(index - first);
        FACERECORD& face = wanted;
        face.One = 1;
        face.Zero = 0;
        face.FontIndex = i;
        FillFaceWidths(&face, module, i, unscaled, scaled);
        lf.lfWeight = (style & 2) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (style & 1) ? 1 : 0;
        auto* block = static_cast<BYTE*>(FontAlloc(IFIMETRICS_BLOCK_BYTES));
        // A face without metrics stays unknown to the engine's queries.
        if (block != nullptr) BuildFaceMetrics(block, lf, faceName, scaled, face);
        face.Ifi = reinterpret_cast<IFIMETRICS*>(block);
        return true;
    });
    return wanted.One == 1 ? &wanted : nullptr;
}

void FreeFontBuffer(FACERECORD* face) {
    if (face == nullptr) return;
    FontFree(face->Ifi);
    face->Ifi = nullptr;
}

const void* FindGlyphSetResource(HANDLE ownModule, ULONG* size) {
    *size = 0;
    if (ownModule == nullptr) return nullptr;
    return EngFindResource(ownModule, static_cast<int>(kGlyphSetResourceId), static_cast<int>(kGlyphSetResourceType),
                           size);
}

FD_GLYPHSET* LoadGlyphSet(const void* resource, ULONG size) {
    if (resource == nullptr || size < kGlyphSetHeaderBytes) return nullptr;
    const auto* src = static_cast<const BYTE*>(resource);
    const ULONG runs = LoadAt<ULONG>(src + 12);
    // The runs and their handles must lie within the resource.
    const uint64_t handlesAt = kGlyphSetHeaderBytes + uint64_t{runs} * kGlyphRunBytes;
    if (handlesAt > size) return nullptr;
    uint64_t glyphs = 0;
    for (ULONG r = 0; r < runs; ++r) glyphs += LoadAt<USHORT>(src + kGlyphSetHeaderBytes + r * kGlyphRunBytes + 2);
    if (handlesAt + glyphs * kGlyphHandleBytes > size) return nullptr;

    auto* block = static_cast<BYTE*>(FontAlloc(size));
    if (block == nullptr) return nullptr;
    std::memcpy(block, src, size);
    auto* set = reinterpret_cast<FD_GLYPHSET*>(block);
    auto* handles = reinterpret_cast<HGLYPH*>(block + handlesAt);
    for (ULONG r = 0; r < runs; ++r) {
        set->awcrun[r].phg = handles;
        handles += set->awcrun[r].cGlyphs;
    }
    return set;
}

WORD GetCharWidth(const FACERECORD* face, WORD code) {
    if (face == nullptr) return 0;
    if ((code >> 8) == 0) return face->Widths[code];
    return face->Ifi != nullptr ? static_cast<WORD>(face->Ifi->fwdMaxCharInc) : 0;
}

LONG IntHypot(LONG a, LONG b) {
    const uint64_t ma = static_cast<uint64_t>(a < 0 ? -int64_t{a} : int64_t{a});
    const uint64_t mb = static_cast<uint64_t>(b < 0 ? -int64_t{b} : int64_t{b});
    uint64_t n;
    if (ma == 0) n = mb;
    else if (mb == 0) n = ma;
    else {
        const uint64_t sum = ma * ma + mb * mb;  // below 2^63
        n = static_cast<uint64_t>(std::sqrt(static_cast<double>(sum)));
        while (n * n < sum) ++n;
        while (n > 0 && (n - 1) * (n - 1) >= sum) --n;
        n = std::max({n, ma, mb});
    }
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(n);
}

// Dots at `resolution` per inch to units of the device fonts' 8782-unit em
// (fwdUnitsPerEm) at 7.231 ems to the inch: 723.1 x 87.82 = 7.231 x 8782, in
// two steps whose roundings (and the step down below .50) are kept, since the
// engine lays text out with exactly the metrics they give.
SHORT ScaleFontHeight(LONG value, LONG resolution) {
    if (value <= 0 || resolution <= 0) return 0;
    const int64_t t = (int64_t{value} * 723100 + 999) / 1000;
    const int64_t d = 50 * int64_t{resolution};
    int64_t u = (t * 4391 + d - 1) / d;
    if (u % 100 < 50) u -= 1;
    return static_cast<SHORT>(std::clamp<int64_t>(u, 0, 0x7FFF));
}
