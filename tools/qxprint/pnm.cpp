// Portable any-map reading.
#include "tools/qxprint/pnm.h"

#include <cctype>

namespace qxprint {
namespace {

// A forward-only cursor over the file's bytes after the magic number. Every read checks the bounds
// except Byte, which callers guard with Remaining first.
class Reader {
public:
    explicit Reader(std::string_view b) : b_(b) {}

    // Skips whitespace and comments ('#' to the end of the line).
    void SkipSpace() {
        while (pos_ < b_.size()) {
            char c = b_[pos_];
            // A comment runs to the line end; the line-end character itself is then skipped as
            // whitespace on the next pass.
            if (c == '#') {
                while (pos_ < b_.size() && b_[pos_] != '\n' && b_[pos_] != '\r') ++pos_;
            } else if (IsSpace(c)) {
                ++pos_;
            } else {
                break;
            }
        }
    }

    // A decimal number after optional whitespace; at most `limit`.
    bool Number(uint32_t limit, uint32_t* out) {
        // Fails as soon as the value passes `limit`, so a long run of digits can never overflow;
        // with limit 255, "256" fails at its third digit. A sign or any other non-digit fails
        // because no digit is read.
        SkipSpace();
        size_t start = pos_;
        uint64_t v = 0;
        while (pos_ < b_.size() && std::isdigit(static_cast<unsigned char>(b_[pos_]))) {
            v = v * 10 + uint64_t(b_[pos_] - '0');
            if (v > limit) return false;
            ++pos_;
        }
        if (pos_ == start) return false;
        *out = uint32_t(v);
        return true;
    }

    // One ASCII bit of a P1 body: '0' or '1', digits need no separator.
    bool Bit(uint8_t* out) {
        // Reads a single character, so an unseparated "0110" is four pixels.
        SkipSpace();
        if (pos_ >= b_.size() || (b_[pos_] != '0' && b_[pos_] != '1')) return false;
        *out = uint8_t(b_[pos_++] - '0');
        return true;
    }

    // The single whitespace character that ends the header of a raw file.
    bool OneSpace() {
        // Consumes exactly one whitespace character, so a first raw sample whose value is a space
        // code is still read as data.
        if (pos_ >= b_.size() || !IsSpace(b_[pos_])) return false;
        ++pos_;
        return true;
    }

    // A header token must end at whitespace, a comment or the end; this rejects "P5x" and "255x".
    bool AtSpaceOrEnd() const { return pos_ >= b_.size() || IsSpace(b_[pos_]) || b_[pos_] == '#'; }
    size_t Remaining() const { return b_.size() - pos_; }
    uint8_t Byte() { return static_cast<uint8_t>(b_[pos_++]); }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    std::string_view b_;
    size_t pos_ = 0;
};

bool Fail(std::string* error, std::string what) {
    *error = std::move(what);
    return false;
}

// Rounds to nearest: v=1 with maxval=3 gives (255 + 1) / 3 = 85, and v = maxval always gives 255.
// Here v is at most 255, so v * 255 cannot overflow.
uint8_t Scale(uint32_t v, uint32_t maxval) { return uint8_t((v * 255 + maxval / 2) / maxval); }

}  // namespace

bool ParsePnm(std::string_view bytes, PnmImage* image, std::string* error) {
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] < '1' || bytes[1] > '6')
        return Fail(error, "not a PBM, PGM or PPM file (no P1-P6 magic number)");
    int type = bytes[1] - '0';
    // The magic number's two bytes are cut off, so the reader starts right after them.
    Reader r(bytes.substr(2));
    if (!r.AtSpaceOrEnd()) return Fail(error, "malformed header after the magic number");
    uint32_t width = 0, height = 0, maxval = 1;
    if (!r.Number(kPnmMaxSide, &width) || width == 0)
        return Fail(error, "bad width (1 to " + std::to_string(kPnmMaxSide) + ")");
    if (!r.Number(kPnmMaxSide, &height) || height == 0)
        return Fail(error, "bad height (1 to " + std::to_string(kPnmMaxSide) + ")");
    // The product is taken in 64 bits. Both sides may pass the per-side check and still be refused
    // here: 16384 x 16384 = 268,435,456 exceeds 16,777,216.
    if (uint64_t(width) * height > kPnmMaxPixels) return Fail(error, "image too large");
    bool bits = type == 1 || type == 4;
    // P1 and P4 carry no maxval, and 1 is kept for them.
    if (!bits && (!r.Number(255, &maxval) || maxval == 0)) return Fail(error, "bad maxval (1 to 255)");
    if (!r.AtSpaceOrEnd()) return Fail(error, "malformed header");

    PnmImage img;
    img.width = width;
    img.height = height;
    img.kind = bits ? PnmImage::Kind::Bits : (type == 2 || type == 5) ? PnmImage::Kind::Grey : PnmImage::Kind::Rgb;
    size_t perPixel = img.kind == PnmImage::Kind::Rgb ? 3 : 1;
    // At most kPnmMaxPixels x 3 samples, so the vector never exceeds about 48 MiB.
    size_t count = size_t(width) * height * perPixel;
    img.samples.resize(count);

    // Types 1 to 3 are ASCII bodies. Number bounded by maxval turns a sample above maxval into a
    // failure.
    if (type <= 3) {
        for (size_t i = 0; i < count; ++i) {
            if (type == 1) {
                if (!r.Bit(&img.samples[i])) return Fail(error, "pixel data short or malformed");
                continue;
            }
            uint32_t v = 0;
            if (!r.Number(maxval, &v)) return Fail(error, "pixel data short, malformed or above maxval");
            img.samples[i] = Scale(v, maxval);
        }
    } else {
        if (!r.OneSpace()) return Fail(error, "malformed header");
        if (type == 4) {
            // P4 rows are padded to whole bytes: width 10 takes 2 bytes a row, and the last 6 bits
            // of each row are ignored.
            size_t rowBytes = (size_t(width) + 7) / 8;
            // The length is checked once up front, which is what lets the loop call Byte without
            // further checks.
            if (r.Remaining() < rowBytes * height) return Fail(error, "pixel data short");
            for (uint32_t y = 0; y < height; ++y) {
                uint8_t byte = 0;
                for (uint32_t x = 0; x < width; ++x) {
                    // A fresh byte is read every 8 pixels, and x restarting at 0 starts each row
                    // on a new byte. The most significant bit is the leftmost pixel.
                    if (x % 8 == 0) byte = r.Byte();
                    img.samples[size_t(y) * width + x] = (byte >> (7 - x % 8)) & 1;
                }
            }
        } else {
            // P5 and P6 have one byte per sample because maxval is at most 255. Bytes after the
            // last sample are ignored.
            if (r.Remaining() < count) return Fail(error, "pixel data short");
            for (size_t i = 0; i < count; ++i) {
                uint32_t v = r.Byte();
                if (v > maxval) return Fail(error, "pixel value above maxval");
                img.samples[i] = Scale(v, maxval);
            }
        }
    }
    *image = std::move(img);
    return true;
}

// Returns null when the engine cannot make a bitmap of that size and format.
std::unique_ptr<qx::engine::Bitmap> MakeBitmap(const PnmImage& image) {
    using qx::engine::Bitmap;
    LONG w = LONG(image.width), h = LONG(image.height);
    ULONG format = image.kind == PnmImage::Kind::Bits ? BMF_1BPP
                   : image.kind == PnmImage::Kind::Grey ? BMF_8BPP
                                                        : BMF_24BPP;
    auto bitmap = std::make_unique<Bitmap>(w, h, format);
    if (!bitmap->Obj()) return nullptr;
    const uint8_t* s = image.samples.data();
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            switch (image.kind) {
            case PnmImage::Kind::Bits:
                bitmap->Put(x, y, *s++ ? 0u : 1u);  // a set PBM bit is black: index 0
                break;
            case PnmImage::Kind::Grey:
                bitmap->Put(x, y, *s++);
                break;
            case PnmImage::Kind::Rgb:
                // R, G and B samples 0x10, 0x20 and 0x30 become 0x102030, with blue in the lowest
                // byte.
                bitmap->Put(x, y, ULONG(s[2]) | ULONG(s[1]) << 8 | ULONG(s[0]) << 16);
                s += 3;
                break;
            }
        }
    }
    return bitmap;
}

}  // namespace qxprint
