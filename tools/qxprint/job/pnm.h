// Reading of portable bitmap, grey map and pixel map files (P1 to P6, maxval
// up to 255) into engine bitmaps of 1, 8 or 24 bits per pixel, a row at a
// time: the file is read in blocks and each row goes straight into the
// bitmap, so nothing larger than the bitmap is held.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/engine.h"

namespace qxprint {

// Largest width or height accepted, and largest pixel count.
inline constexpr uint32_t kPnmMaxSide = 16384;
inline constexpr uint64_t kPnmMaxPixels = 16u * 1024u * 1024u;

// What qxprint says of an image file it cannot use: the file and the reason
// the readers below gave (no such file, not a regular file, not a PBM, PGM or
// PPM file, a damaged header or pixel data).
std::string ImageFault(const std::filesystem::path& file, const std::string& reason);

struct PnmInfo {
    enum class Kind { Bits, Grey, Rgb };
    Kind kind = Kind::Grey;
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes of the engine bitmap the image becomes.
    uint64_t BitmapBytes() const;
};

// A decoded image: an engine bitmap of BMF_1BPP for a bitmap (index 0 black,
// 1 white, the engine's default palette; a set file bit is black),
// BMF_8BPP for a grey map (value = grey level scaled from maxval to 0..255,
// the default grey ramp) and BMF_24BPP for a pixel map (blue in the lowest
// byte).
struct PnmImage {
    PnmInfo info;
    std::unique_ptr<qx::engine::Bitmap> bitmap;
};

// Decodes a whole file's bytes. False with a reason in `error` for a bad
// magic number, a malformed or out-of-range header, missing or malformed
// pixel data, or a bitmap the engine cannot make.
bool ParsePnm(std::string_view bytes, PnmImage* image, std::string* error);

// Decodes an image file (at most `maxFileBytes` long), reading it in blocks.
bool ReadPnmFile(const std::filesystem::path& file, uint64_t maxFileBytes, PnmImage* image, std::string* error);

// Checks an image file without keeping its pixels: the header, and that the
// pixel data is all there and valid (raw files of maxval 255 by their length
// alone). Fills `info`.
bool ProbePnmFile(const std::filesystem::path& file, uint64_t maxFileBytes, PnmInfo* info, std::string* error);

}  // namespace qxprint
