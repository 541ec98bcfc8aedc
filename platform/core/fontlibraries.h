// FreeType and fontconfig, opened when a font is first needed, so that runs
// without TrueType text or font files never load them.
#pragma once

#if __has_include(<ft2build.h>) && __has_include(<fontconfig/fontconfig.h>)
#define QX_HAVE_FONT_LIBRARIES 1
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <mutex>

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

}  // namespace qx::core
#endif
