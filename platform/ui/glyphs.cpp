// The window system's faces: found through fontconfig by their exact family
// names, opened once per process at the first text drawn and used under one
// lock; each glyph is rendered once per character and em size and kept.
#include "platform/ui/glyphs.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/fontlibraries.h"

namespace qx::ui::detail {

#ifdef QX_HAVE_FONT_LIBRARIES
namespace {

// The faces in the order they are asked for a character; no other host face
// is taken, so a picture does not depend on what else a host holds.
constexpr const char* kFamilies[] = {"IPAGothic", "DejaVu Sans"};
constexpr int kRegularWeight = 400;

// A rendered glyph: its ink, one byte a pixel, from its top-left corner at
// (left, -top) from the origin.
struct Glyph {
    bool found = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<unsigned char> ink;
};

struct Faces {
    std::mutex mu;
    bool opened = false;
    const qx::core::FontLibraries* lib = nullptr;
    FT_Library library = nullptr;
    std::vector<FT_Face> faces;
    // Kept for the process: entries never move, so a glyph is read unlocked.
    std::map<std::tuple<char16_t, int, int>, Glyph> glyphs;

    // Under mu: the faces, opened at the first call.
    void Open() {
        if (opened) return;
        opened = true;
        lib = qx::core::FontLibraries::Get();
        if (!lib || lib->FT_Init_FreeType(&library) != 0) return;
        for (const char* family : kFamilies) {
            std::string file;
            int index = 0;
            FT_Face face = nullptr;
            if (lib->FindFamily(family, kRegularWeight, false, &file, &index) &&
                lib->FT_New_Face(library, file.c_str(), index, &face) == 0)
                faces.push_back(face);
        }
    }

    // Under mu: the character's glyph from the first face that has it.
    void Render(Glyph& glyph, char16_t ch, int emWidth, int emHeight) {
        for (FT_Face face : faces) {
            const FT_UInt index = lib->FT_Get_Char_Index(face, ch);
            if (index == 0) continue;
            if (lib->FT_Set_Pixel_Sizes(face, FT_UInt(emWidth), FT_UInt(emHeight)) != 0 ||
                lib->FT_Load_Glyph(face, index, qx::core::kMonochromeGlyph) != 0)
                return;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            glyph.found = true;
            glyph.left = face->glyph->bitmap_left;
            glyph.top = face->glyph->bitmap_top;
            glyph.width = int(bitmap.width);
            glyph.height = int(bitmap.rows);
            glyph.ink.resize(size_t(glyph.width) * size_t(glyph.height));
            for (unsigned y = 0; y < bitmap.rows; ++y)
                for (unsigned x = 0; x < bitmap.width; ++x)
                    glyph.ink[size_t(y) * bitmap.width + x] = qx::core::InkAt(bitmap, x, y);
            return;
        }
    }

    const Glyph& Of(char16_t ch, int emWidth, int emHeight) {
        std::lock_guard<std::mutex> lock(mu);
        Open();
        auto [at, added] = glyphs.try_emplace({ch, emWidth, emHeight});
        if (added) Render(at->second, ch, emWidth, emHeight);
        return at->second;
    }
};

Faces& TheFaces() {
    static auto* faces = new Faces();  // used until the process ends
    return *faces;
}

}  // namespace

bool DrawGlyph(Canvas& canvas, const RECT& cell, int baseline, int emWidth, int emHeight, char16_t ch,
               COLORREF color) {
    if (emWidth <= 0 || emHeight <= 0) return false;
    const Glyph& glyph = TheFaces().Of(ch, emWidth, emHeight);
    if (!glyph.found) return false;
    const int x0 = cell.left + glyph.left, y0 = baseline - glyph.top;
    for (int y = std::max<int>(y0, cell.top); y < std::min<int>(y0 + glyph.height, cell.bottom); ++y)
        for (int x = std::max<int>(x0, cell.left); x < std::min<int>(x0 + glyph.width, cell.right); ++x)
            if (glyph.ink[size_t(y - y0) * size_t(glyph.width) + size_t(x - x0)]) canvas.Set(x, y, color);
    return true;
}

#else

bool DrawGlyph(Canvas&, const RECT&, int, int, int, char16_t, COLORREF) { return false; }

#endif

}  // namespace qx::ui::detail
