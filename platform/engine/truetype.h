// TrueType text for the drawing services: a font file rendered by FreeType
// into the 1-bit glyph bitmaps that EngTextOut draws.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace qx::engine {

class TrueTypeText {
public:
    // Opens a font file (a host path) at an em height in pixels. Ok() is
    // false when the file cannot be read as a font, or when the platform was
    // built without FreeType.
    TrueTypeText(const std::filesystem::path& file, LONG emPixels);
    ~TrueTypeText();
    TrueTypeText(const TrueTypeText&) = delete;
    TrueTypeText& operator=(const TrueTypeText&) = delete;
    bool Ok() const;

    // The string laid out left to right from an origin on the baseline: a
    // STROBJ whose glyphs carry their bitmaps (1 = ink) and positions, and
    // whose rclBkGround bounds the ink. Characters the font lacks take its
    // missing-glyph shape. Null when not Ok().
    std::unique_ptr<StrObject> Layout(const std::u16string& text, POINTL origin) const;

    // Ascent and descent of the face at this size, in pixels.
    LONG Ascent() const;
    LONG Descent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qx::engine
