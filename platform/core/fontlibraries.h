// FreeType and fontconfig, opened when a font is first needed: by a job's
// TrueType text, a font file read, or the first text the window system
// draws (its glyphs come from faces of its own). A run that draws no text
// and reads no font never loads them.
#pragma once

#if __has_include(<ft2build.h>) && __has_include(<fontconfig/fontconfig.h>)
#define QX_HAVE_FONT_LIBRARIES 1
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>

namespace qx::core {

// The functions of the two libraries that the platform uses.
#define QX_FONT_FUNCTIONS(F)                                                                                     \
    F(FT_Init_FreeType) F(FT_Done_FreeType) F(FT_New_Face) F(FT_Done_Face) F(FT_Set_Pixel_Sizes)                 \
    F(FT_Set_Transform) F(FT_Get_Sfnt_Table) F(FT_Get_Sfnt_Name_Count) F(FT_Get_Sfnt_Name) F(FT_Get_Char_Index)  \
    F(FT_Load_Glyph) F(FcInitLoadConfigAndFonts) F(FcConfigDestroy) F(FcFini) F(FcPatternCreate)                 \
    F(FcPatternDestroy) F(FcPatternAddString) F(FcPatternAddInteger) F(FcPatternGetString)                       \
    F(FcPatternGetInteger) F(FcWeightFromOpenType) F(FcConfigSubstitute) F(FcDefaultSubstitute) F(FcFontMatch)

// The opened libraries, kept until the process ends; their functions are
// called through the members of the same names.
class FontLibraries {
public:
    // The libraries, or null when they cannot be opened.
    static const FontLibraries* Get();
    // The font configuration, loaded at the first call; null when it cannot be.
    FcConfig* Config() const;
    // The file and face index of the host face whose family is `family`
    // exactly, the nearest of its styles to an OpenType weight and a slant;
    // false when the configuration cannot be loaded or has no such family.
    bool FindFamily(const std::string& family, int weight, bool italic, std::string* file, int* index) const;
    ~FontLibraries();

#define QX_FONT_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    QX_FONT_FUNCTIONS(QX_FONT_FUNCTION_POINTER)
#undef QX_FONT_FUNCTION_POINTER

private:
    FontLibraries();
    bool opened_ = false;
    mutable std::once_flag configOnce_;
    mutable FcConfig* config_ = nullptr;
};

// How glyphs are rendered wherever the platform draws TrueType: in one bit,
// with fixed flags, whatever the host's rendering preferences say.
inline constexpr FT_Int32 kMonochromeGlyph = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;

// Whether a rendered glyph's pixel is ink: its bit in a one-bit bitmap, at
// least half cover in a grey one (a face whose glyph comes grey all the same).
inline bool InkAt(const FT_Bitmap& bitmap, unsigned x, unsigned y) {
    const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] & (0x80 >> (x & 7))) != 0;
    return row[x] >= 128;
}

}  // namespace qx::core
#endif
