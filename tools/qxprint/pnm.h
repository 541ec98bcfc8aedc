// Reading of portable bitmap, grey map and pixel map files (P1 to P6, maxval
// up to 255) and turning them into engine bitmaps of 1, 8 or 24 bits per
// pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace qxprint {

// Largest width or height accepted, and largest pixel count.
inline constexpr uint32_t kPnmMaxSide = 16384;
inline constexpr uint64_t kPnmMaxPixels = 16u * 1024u * 1024u;

struct PnmImage {
    enum class Kind { Bits, Grey, Rgb };
    Kind kind = Kind::Grey;
    uint32_t width = 0;
    uint32_t height = 0;
    // One value per pixel (Bits: 1 black, 0 white, as the file has it; Grey:
    // 0..255 after scaling from maxval) or three (Rgb: R, G, B, scaled).
    std::vector<uint8_t> samples;
};

// Parses a whole file's bytes. False with a reason in `error` for a bad
// magic number, a malformed or out-of-range header, or missing pixel data.
bool ParsePnm(std::string_view bytes, PnmImage* image, std::string* error);

// An engine bitmap of the image: BMF_1BPP for a bitmap (index 0 black,
// 1 white, the engine's default palette), BMF_8BPP for a grey map (value =
// grey level, the default grey ramp) and BMF_24BPP for a pixel map (blue in
// the lowest byte).
std::unique_ptr<qx::engine::Bitmap> MakeBitmap(const PnmImage& image);

}  // namespace qxprint
