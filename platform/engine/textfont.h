// Fonts and strings as the engine hands them to a driver's DrvTextOut.
//
// A font is chosen by name: first among the driver's own faces (DrvQueryFont
// for faces 1 to DEVINFO.cFonts: the family name exactly, "@" included, the
// weight and the italic bit), else a TrueType face found through
// fontconfig (the family exactly; the nearest style by weight and slant)
// and rendered by FreeType. Its transform maps font units (y down) to
// device pixels: s = height / units per em and the escapement θ (tenths of
// a degree, counter-clockwise) give eM11 = s cos θ, eM12 = -s sin θ,
// eM21 = s sin θ, eM22 = s cos θ, so the em is exactly `height` pixels.
//
// A string has one glyph per UTF-16 unit, placed from the origin (the first
// glyph's baseline point) along θ by the advances given, or by the font's
// own: the driver's DrvQueryFontData advance for a device face, FreeType's
// for a TrueType face.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace qx::engine {

class PrintDevice;

struct FontRequest {
    std::u16string face;
    LONG height = 0;        // em in pixels
    LONG escapement = 0;    // tenths of a degree, counter-clockwise
    LONG weight = 400;
    bool italic = false;
};

class RealizedFont {
public:
    ~RealizedFont();
    RealizedFont(const RealizedFont&) = delete;
    RealizedFont& operator=(const RealizedFont&) = delete;
    FontObject* Obj() { return font_.get(); }
    bool IsDevice() const { return device_ != nullptr; }
    struct TrueType;   // the FreeType face and its rendered glyphs

private:
    friend std::unique_ptr<RealizedFont> RealizeFontByName(PrintDevice&, const FontRequest&, std::string*);
    friend std::unique_ptr<RealizedFont> RealizeTrueTypeFont(const FontRequest&, std::string*);
    friend std::unique_ptr<StrObject> LayoutString(RealizedFont&, const struct StringRequest&);
    RealizedFont() = default;
    PrintDevice* device_ = nullptr;       // the driver's face
    FD_GLYPHSET* glyphs_ = nullptr;
    bool glyphsOrdered_ = true;           // its runs ascend without overlap
    std::unique_ptr<TrueType> truetype_;  // a TrueType face
    std::vector<BYTE> ifiBlock_;          // the TrueType face's metrics and names
    std::unique_ptr<FontObject> font_;
    FontRequest request_;
};

// Null with a reason when no face of that name exists (or FreeType cannot
// read the one fontconfig names).
std::unique_ptr<RealizedFont> RealizeFontByName(PrintDevice& device, const FontRequest& request, std::string* why);
// The TrueType face alone (FONTOBJ iFace 1 + its index in the file;
// FO_SIM_BOLD or FO_SIM_ITALIC when the face lacks the style asked for).
std::unique_ptr<RealizedFont> RealizeTrueTypeFont(const FontRequest& request, std::string* why);

struct StringRequest {
    std::u16string text;
    POINTL origin{0, 0};
    std::vector<LONG> advances;   // pixels; empty: the font's own
    ULONG charInc = 0;            // STROBJ ulCharInc (and the advance when none are given)
    ULONG runs = 0;               // glyphs per STROBJ_bEnum; 0: all positions at hand
};

// The STROBJ of a string in a realised font. For a TrueType face its glyphs
// carry their bits, rendered once per character and kept by the font: the
// string must not outlive its font.
std::unique_ptr<StrObject> LayoutString(RealizedFont& font, const StringRequest& request);

// The glyph handle of a character in a glyph set, 0 when no run holds it.
// Runs that ascend without overlap (RunsAreOrdered) are searched by halves;
// otherwise every run is looked at and the last one holding it decides.
bool RunsAreOrdered(const FD_GLYPHSET* set);
HGLYPH GlyphOf(const FD_GLYPHSET* set, char16_t ch, bool ordered);

// The transform of a height and an escapement.
XFORML FontTransform(double scale, LONG escapement);

}  // namespace qx::engine
