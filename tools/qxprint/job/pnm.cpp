// Portable any-map reading.
#include "tools/qxprint/job/pnm.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/engine/rows.h"

namespace qxprint {
namespace {

// Bytes from memory, or from a file in blocks.
class Input {
public:
    // Reads a whole buffer in memory; with no file, Refill fails, so the end of the buffer is the
    // end of input.
    explicit Input(std::string_view bytes) : data_(bytes) {}
    // Reads a file through a 64 KiB block; the caller keeps the FILE and closes it.
    explicit Input(std::FILE* file) : file_(file), block_(64 * 1024) {}

    // Returns the next byte as 0..255 without consuming it, or -1 at the end of input.
    int Peek() {
        if (pos_ == data_.size() && !Refill()) return -1;
        return static_cast<unsigned char>(data_[pos_]);
    }
    int Get() {
        int c = Peek();
        if (c >= 0) ++pos_;
        return c;
    }
    // Copies n bytes; false when the input ends first.
    bool Read(uint8_t* out, size_t n) {
        while (n) {
            if (pos_ == data_.size() && !Refill()) return false;
            size_t k = std::min(n, data_.size() - pos_);
            std::memcpy(out, data_.data() + pos_, k);
            pos_ += k, out += k, n -= k;
        }
        return true;
    }
    // Bytes read so far.
    uint64_t Offset() const { return consumed_ + pos_; }

private:
    // Adds the used block to consumed_ before replacing it, so Offset keeps counting from the
    // start of the file; a read of zero bytes is treated as the end.
    bool Refill() {
        if (!file_) return false;
        consumed_ += data_.size();
        size_t got = std::fread(block_.data(), 1, block_.size(), file_);
        data_ = std::string_view(block_.data(), got);
        pos_ = 0;
        return got > 0;
    }

    std::string_view data_;
    size_t pos_ = 0;
    uint64_t consumed_ = 0;
    std::FILE* file_ = nullptr;
    std::vector<char> block_;
};

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips whitespace and comments ('#' to the end of the line).
void SkipSpace(Input& in) {
    for (int c = in.Peek(); c >= 0; c = in.Peek()) {
        if (c == '#') {
            while ((c = in.Peek()) >= 0 && c != '\n' && c != '\r') in.Get();
        } else if (IsSpace(c)) {
            in.Get();
        } else {
            break;
        }
    }
}

// A decimal number after optional whitespace; at most `limit`.
bool Number(Input& in, uint32_t limit, uint32_t* out) {
    // Stops at the first non-digit and fails as soon as the value passes `limit`, so with limit
    // 255 the text "256" fails at its third digit and nothing can overflow; a number with no
    // digits fails too.
    SkipSpace(in);
    uint64_t v = 0;
    bool any = false;
    for (int c = in.Peek(); c >= '0' && c <= '9'; c = in.Peek()) {
        v = v * 10 + uint64_t(c - '0');
        if (v > limit) return false;
        in.Get();
        any = true;
    }
    if (!any) return false;
    *out = uint32_t(v);
    return true;
}

// A header token must end at whitespace, a comment or the end of input, so "P6x" is malformed.
bool AtSpaceOrEnd(Input& in) {
    int c = in.Peek();
    return c < 0 || IsSpace(c) || c == '#';
}

bool Fail(std::string* error, std::string what) {
    *error = std::move(what);
    return false;
}

struct Header {
    int type = 0;        // 1..6 of the magic number
    PnmInfo info;
    uint32_t maxval = 1;
    bool Raw() const { return type >= 4; }
};

ULONG FormatOf(PnmInfo::Kind kind) {
    return kind == PnmInfo::Kind::Bits ? BMF_1BPP : kind == PnmInfo::Kind::Grey ? BMF_8BPP : BMF_24BPP;
}

size_t FileRowBytes(const Header& h) {
    size_t w = h.info.width;
    return h.type == 4 ? (w + 7) / 8 : h.info.kind == PnmInfo::Kind::Rgb ? 3 * w : w;
}

// Reads the magic, width, height and, except for bitmaps, maxval; maxval stays 1 for P1 and P4.
// Besides each side's cap, the pixel count is capped at kPnmMaxPixels.
bool ReadHeader(Input& in, Header* h, std::string* error) {
    int p = in.Get(), digit = in.Get();
    if (p != 'P' || digit < '1' || digit > '6') return Fail(error, "not a PBM, PGM or PPM file (no P1-P6 magic number)");
    h->type = digit - '0';
    if (!AtSpaceOrEnd(in)) return Fail(error, "malformed header after the magic number");
    uint32_t width = 0, height = 0;
    if (!Number(in, kPnmMaxSide, &width) || width == 0)
        return Fail(error, "bad width (1 to " + std::to_string(kPnmMaxSide) + ")");
    if (!Number(in, kPnmMaxSide, &height) || height == 0)
        return Fail(error, "bad height (1 to " + std::to_string(kPnmMaxSide) + ")");
    if (uint64_t(width) * height > kPnmMaxPixels) return Fail(error, "image too large");
    bool bits = h->type == 1 || h->type == 4;
    if (!bits && (!Number(in, 255, &h->maxval) || h->maxval == 0)) return Fail(error, "bad maxval (1 to 255)");
    if (!AtSpaceOrEnd(in)) return Fail(error, "malformed header");
    // Raw formats take exactly one whitespace byte after the last header number; the binary pixels
    // start right after it.
    if (h->Raw() && !IsSpace(in.Get())) return Fail(error, "malformed header");
    h->info.width = width;
    h->info.height = height;
    h->info.kind = bits ? PnmInfo::Kind::Bits
                   : (h->type == 2 || h->type == 5) ? PnmInfo::Kind::Grey
                                                     : PnmInfo::Kind::Rgb;
    return true;
}

// Decodes the pixel rows into `bitmap`, or into a scratch row when there is
// none (checking only).
bool ReadRows(Input& in, const Header& h, qx::engine::Bitmap* bitmap, std::string* error) {
    const uint32_t w = h.info.width;
    uint8_t scale[256];
    // Maps each sample from 0..maxval to 0..255 with rounding: with maxval 15, the value 7 gives
    // (1785 + 7) / 15 = 119. Entries above maxval are never used, because such samples are
    // refused.
    for (uint32_t v = 0; v < 256; ++v) scale[v] = uint8_t(v <= h.maxval ? (v * 255 + h.maxval / 2) / h.maxval : 0);
    std::vector<uint8_t> scratch;
    // When only checking, one scratch row is reused for every line; it is sized to the file's row
    // bytes, which also covers the packed P1 row.
    if (!bitmap) scratch.resize(FileRowBytes(h) + 4);
    for (uint32_t y = 0; y < h.info.height; ++y) {
        uint8_t* row = bitmap ? qx::engine::detail::RowOf(bitmap->Obj(), LONG(y)) : scratch.data();
        switch (h.type) {
        case 1:
            // Digits need no separator; a 0 (white) is index 1.
            std::memset(row, 0, (w + 7) / 8);
            for (uint32_t x = 0; x < w; ++x) {
                SkipSpace(in);
                int c = in.Get();
                if (c != '0' && c != '1') return Fail(error, "pixel data short or malformed");
                // A '0' sets the bit, so white is 1 and black is 0 in the 1 bpp bitmap, most
                // significant bit first.
                if (c == '0') row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
            }
            break;
        case 2:
        case 3: {
            uint32_t samples = h.type == 2 ? w : 3 * w;
            for (uint32_t i = 0; i < samples; ++i) {
                uint32_t v = 0;
                if (!Number(in, h.maxval, &v)) return Fail(error, "pixel data short, malformed or above maxval");
                // Pixel maps keep blue in the lowest byte.
                uint32_t at = h.type == 2 ? i : 3 * (i / 3) + 2 - i % 3;
                row[at] = scale[v];
            }
            break;
        }
        case 4: {
            size_t n = (w + 7) / 8;
            if (!in.Read(row, n)) return Fail(error, "pixel data short");
            // A plain loop, which the compiler turns into vector words.
            for (size_t i = 0; i < n; ++i) row[i] = uint8_t(~row[i]);
            // Clears the padding bits of the last byte after the inversion: with width 10 the mask
            // is 0xC0.
            if (w & 7) row[n - 1] = uint8_t(row[n - 1] & (0xFF << (8 - (w & 7))));
            break;
        }
        default: {
            size_t n = FileRowBytes(h);
            if (!in.Read(row, n)) return Fail(error, "pixel data short");
            for (size_t i = 0; i < n; ++i) {
                // Raw samples are checked against maxval before scaling; P6 rows then swap each
                // pixel's first and third bytes into blue-first order.
                if (row[i] > h.maxval) return Fail(error, "pixel value above maxval");
                row[i] = scale[row[i]];
            }
            if (h.type == 6)
                for (size_t i = 0; i < n; i += 3) std::swap(row[i], row[i + 2]);
            break;
        }
        }
    }
    return true;
}

bool Decode(Input& in, PnmImage* image, std::string* error) {
    Header h;
    if (!ReadHeader(in, &h, error)) return false;
    // The bitmap is made from the header alone, at 1, 8 or 24 bpp by kind; image is filled only
    // after every row decodes.
    auto bitmap = std::make_unique<qx::engine::Bitmap>(LONG(h.info.width), LONG(h.info.height), FormatOf(h.info.kind));
    if (!bitmap->Obj()) return Fail(error, "the engine could not make the image's bitmap");
    if (!ReadRows(in, h, bitmap.get(), error)) return false;
    image->info = h.info;
    image->bitmap = std::move(bitmap);
    return true;
}

// Opens an image file after checking what it is.
std::FILE* Open(const std::filesystem::path& file, uint64_t maxFileBytes, uint64_t* size, std::string* error) {
    std::error_code ec;
    // Each check returns null with the reason set; the size is found before opening so
    // ProbePnmFile can compare it with the pixel bytes needed.
    if (!std::filesystem::exists(file, ec)) return Fail(error, "no such file"), nullptr;
    if (!std::filesystem::is_regular_file(file, ec)) return Fail(error, "not a regular file"), nullptr;
    *size = std::filesystem::file_size(file, ec);
    if (ec) return Fail(error, "cannot read its size"), nullptr;
    if (*size > maxFileBytes) return Fail(error, "file too large"), nullptr;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) Fail(error, "cannot read it");
    return f;
}

// Closes the file on every return path of the readers that open one.
struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

}  // namespace

// Rows are padded to 32 bits: width 10 at 24 bpp gives (240 + 31) / 32 = 8 words, 32 bytes per
// row, times the height.
uint64_t PnmInfo::BitmapBytes() const {
    uint64_t bpp = qx::engine::BitsPerPixel(FormatOf(kind));
    return ((uint64_t(width) * bpp + 31) / 32) * 4 * height;
}

std::string ImageFault(const std::filesystem::path& file, const std::string& reason) {
    return "image " + file.string() + ": " + reason;
}

bool ParsePnm(std::string_view bytes, PnmImage* image, std::string* error) {
    Input in(bytes);
    return Decode(in, image, error);
}

bool ReadPnmFile(const std::filesystem::path& file, uint64_t maxFileBytes, PnmImage* image, std::string* error) {
    uint64_t size = 0;
    FileCloser f{Open(file, maxFileBytes, &size, error)};
    if (!f.f) return false;
    Input in(f.f);
    return Decode(in, image, error);
}

// Checks the header and pixel data without keeping a bitmap, so a job can be checked and its image
// budget reckoned before anything is decoded.
bool ProbePnmFile(const std::filesystem::path& file, uint64_t maxFileBytes, PnmInfo* info, std::string* error) {
    uint64_t size = 0;
    FileCloser f{Open(file, maxFileBytes, &size, error)};
    if (!f.f) return false;
    Input in(f.f);
    Header h;
    if (!ReadHeader(in, &h, error)) return false;
    // For P4, and for P5 or P6 with maxval 255, every byte is a valid sample, so enough bytes left
    // after the header is the whole check; other files are decoded row by row into scratch.
    if (h.type == 4 || (h.Raw() && h.maxval == 255)) {
        // Every byte is a valid value: the length tells.
        if (size - in.Offset() < uint64_t(FileRowBytes(h)) * h.info.height) return Fail(error, "pixel data short");
    } else if (!ReadRows(in, h, nullptr, error)) {
        return false;
    }
    *info = h.info;
    return true;
}

}  // namespace qxprint
