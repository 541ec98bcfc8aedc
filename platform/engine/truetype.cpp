// TrueType glyph rendering through FreeType.
#include "platform/engine/truetype.h"

#include <algorithm>
#include <cstring>

#if __has_include(<ft2build.h>)
// Defined only when the FreeType header is found. Otherwise the stub versions at the end are
// compiled and Ok() is always false.
#define QX_HAVE_FREETYPE 1
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace qx::engine {

#ifdef QX_HAVE_FREETYPE

struct TrueTypeText::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The em is at least one pixel. Any failure leaves face null, so Ok() answers false.
TrueTypeText::TrueTypeText(const std::filesystem::path& file, LONG emPixels) : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library)) {
        // Kept null so the destructor does not release a library that was never made.
        impl_->library = nullptr;
        return;
    }
    if (FT_New_Face(impl_->library, file.c_str(), 0, &impl_->face) ||
        FT_Set_Pixel_Sizes(impl_->face, 0, FT_UInt(std::max<LONG>(emPixels, 1)))) {
        // A face that opened but could not be sized is released here, so no half-set-up face
        // remains.
        if (impl_->face) FT_Done_Face(impl_->face);
        impl_->face = nullptr;
    }
}

TrueTypeText::~TrueTypeText() {
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

bool TrueTypeText::Ok() const { return impl_->face != nullptr; }

// Size metrics are 26.6 fixed point, and shifting right by 6 floors them. A descender of -200
// (-3.125 px) floors to -4, so Descent() answers 4.
LONG TrueTypeText::Ascent() const { return Ok() ? LONG(impl_->face->size->metrics.ascender >> 6) : 0; }
LONG TrueTypeText::Descent() const { return Ok() ? LONG(-(impl_->face->size->metrics.descender >> 6)) : 0; }

std::unique_ptr<StrObject> TrueTypeText::Layout(const std::u16string& text, POINTL origin) const {
    if (!Ok()) return nullptr;
    std::vector<GLYPHPOS> positions;
    std::vector<std::unique_ptr<uint8_t[]>> bits;
    std::vector<std::unique_ptr<GLYPHDEF>> defs;
    LONG penX = origin.x;
    RECTL ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate followed by a low one becomes one code point: 0xD800 then 0xDC00 gives
        // 0x10000. A lone surrogate is looked up as it stands.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        FT_UInt index = FT_Get_Char_Index(impl_->face, c);
        // A glyph FreeType cannot load gets no position and does not move the pen.
        if (FT_Load_Glyph(impl_->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)) continue;
        FT_GlyphSlot slot = impl_->face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        LONG w = LONG(bm.width), h = LONG(bm.rows), rowBytes = (w + 7) / 8;
        size_t size = offsetof(GLYPHBITS, aj) + size_t(std::max<LONG>(rowBytes * h, 1));
        auto storage = std::make_unique<uint8_t[]>(size);
        std::memset(storage.get(), 0, size);
        auto* gb = reinterpret_cast<GLYPHBITS*>(storage.get());
        gb->ptlOrigin = POINTL{slot->bitmap_left, -slot->bitmap_top};
        gb->sizlBitmap = SIZEL{w, h};
        for (LONG y = 0; y < h; ++y) {
            const uint8_t* row = bm.buffer + intptr_t(y) * bm.pitch;
            for (LONG x = 0; x < w; ++x) {
                // Monochrome bitmaps are read bit by bit, leftmost pixel in bit 7. In other modes
                // a byte of 128 or more counts as ink.
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1)
                                                              : row[x] >= 128;
                if (on) gb->aj[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x & 7));
            }
        }
        auto def = std::make_unique<GLYPHDEF>();
        def->pgb = gb;
        // Glyphs sit on the baseline at the pen's x, so the text runs only along x.
        positions.push_back(GLYPHPOS{index, def.get(), POINTL{penX, origin.y}});
        // Empty bitmaps such as spaces move the pen but do not widen the ink box.
        if (w && h) {
            ink.left = std::min(ink.left, penX + gb->ptlOrigin.x);
            ink.top = std::min(ink.top, origin.y + gb->ptlOrigin.y);
            ink.right = std::max(ink.right, penX + gb->ptlOrigin.x + w);
            ink.bottom = std::max(ink.bottom, origin.y + gb->ptlOrigin.y + h);
        }
        bits.push_back(std::move(storage));
        defs.push_back(std::move(def));
        // The 26.6 advance is truncated to whole pixels by the shift.
        penX += LONG(slot->advance.x >> 6);
    }
    auto str = std::make_unique<StrObject>(text, std::move(positions));
    // The bitmap and GLYPHDEF storage moves into the string, so the pgdf and pgb pointers stay
    // valid for as long as the string lives.
    str->glyphBits = std::move(bits);
    str->glyphDefs = std::move(defs);
    // A string with no ink gets an empty rectangle at the origin.
    str->rclBkGround = ink.left <= ink.right ? ink : RECTL{origin.x, origin.y, origin.x, origin.y};
    return str;
}

#else  // built without FreeType

struct TrueTypeText::Impl {};
TrueTypeText::TrueTypeText(const std::filesystem::path&, LONG) : impl_(std::make_unique<Impl>()) {}
TrueTypeText::~TrueTypeText() = default;
bool TrueTypeText::Ok() const { return false; }
LONG TrueTypeText::Ascent() const { return 0; }
LONG TrueTypeText::Descent() const { return 0; }
std::unique_ptr<StrObject> TrueTypeText::Layout(const std::u16string&, POINTL) const { return nullptr; }

#endif

}  // namespace qx::engine
