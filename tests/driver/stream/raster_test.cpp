// Raster encoding of small hand-made bitmaps (1 = printed dot).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/render/stream/kvml.h"

namespace {

// Rows are padded to whole 32-dot words, so a width of 32 gives 4 bytes a row and 96 gives 12. Set
// writes a whole byte, so its column counts bytes of eight dots and a block's x is that column
// times 8.
struct Image {
    Image(DWORD width, DWORD height) : width(width), height(height), rowBytes((width + 31) / 32 * 4),
                                       bits(static_cast<size_t>(rowBytes) * height) {}
    void Set(DWORD row, DWORD column, BYTE value) { bits[row * rowBytes + column] = value; }
    DWORD width, height, rowBytes;
    std::vector<BYTE> bits;
};

// One raster block: positions (1-based), "GB" with the width and 1, then
// eight rows of `width` bytes.
std::string Block(LONG x, LONG y, const std::vector<std::string>& rows) {
    // The block width comes from the first row; rows not given are filled with zeros up to eight,
    // and the header carries the width as three digits, then "001".
    const size_t width = rows[0].size();
    char head[64];
    std::snprintf(head, sizeof head, "\x1BH%d\x1BV%d\x1BGB%03zu001", x + 1, y + 1, width);
    std::string s = head;
    for (size_t r = 0; r < 8; ++r) s += r < rows.size() ? rows[r] : std::string(width, '\0');
    return s;
}

// Runs EncodeRaster over the image with a scratch buffer of scratchSize and keeps each chunk
// passed to the send callback as one string. The position callback adds shiftX and shiftY to each
// block position before it is written.
std::vector<std::string> Encode(const Image& image, DWORD scratchSize = 65536,
                                LONG shiftX = 0, LONG shiftY = 0) {
    std::vector<BYTE> scratch(scratchSize);
    std::vector<std::string> sent;
    RASTERSOURCE source{image.bits.data(), image.width, image.height, image.rowBytes};
    EncodeRaster(
        source, scratch.data(), scratchSize,
        [&](LONG* x, LONG* y) {
            *x += shiftX;
            *y += shiftY;
        },
        [&](const BYTE* bytes, DWORD length) { sent.emplace_back(reinterpret_cast<const char*>(bytes), length); });
    return sent;
}

using Sent = std::vector<std::string>;

// One byte at the top left gives a block one byte wide whose seven remaining rows are zero.
TEST(RasterImage, OneDotIsOneBlockOfEightRows) {
    Image image(32, 16);
    image.Set(0, 0, 0x80);
    EXPECT_EQ(Encode(image), (Sent{Block(0, 0, {"\x80"})}));
}

// In joined, columns 1 to 7 are empty between the bytes at columns 0 and 8, so a single
// 9-byte-wide block covers both.
TEST(RasterImage, SevenEmptyColumnsStayInARunEightEndIt) {
    Image joined(96, 8);
    joined.Set(0, 0, 0xFF);
    joined.Set(3, 8, 0x01);
    EXPECT_EQ(Encode(joined), (Sent{Block(0, 0, {"\xFF" + std::string(8, '\0'), std::string(9, '\0'),
                                                  std::string(9, '\0'), std::string(8, '\0') + "\x01"})}));

    // Columns 0 and 9 leave eight empty columns, 1 to 8, so two blocks are made, the second at x
    // 72 (9 x 8). Both still go out in a single send call.
    Image split(96, 8);
    split.Set(0, 0, 0xFF);
    split.Set(0, 9, 0x01);
    EXPECT_EQ(Encode(split), (Sent{Block(0, 0, {"\xFF"}) + Block(72, 0, {"\x01"})}));
}

// The blank row 8 ends the first group and flushes it as its own call. The next group starts at
// the next row with dots, y 9, not at 8.
TEST(RasterImage, BlankRowSendsWhatIsGathered) {
    Image image(32, 20);
    image.Set(0, 0, 0x01);
    image.Set(9, 1, 0x02);    // row 8 is blank
    EXPECT_EQ(Encode(image), (Sent{Block(0, 0, {"\x01"}), Block(8, 9, {"\x02"})}));
}

// Height 10 leaves rows 8 and 9 for the last group; the byte in row 9 starts a block at y 9, and
// seven zero rows pad it past the image's end.
TEST(RasterImage, LastGroupIsPaddedWithZeroRows) {
    Image image(32, 10);
    image.Set(9, 2, 0xAA);
    EXPECT_EQ(Encode(image), (Sent{Block(16, 9, {"\xAA"})}));
}

// Column 2 gives x 16, plus the shift of 100 gives 116; y 0 plus 200 gives 200.
TEST(RasterImage, PositionsPassTheTransform) {
    Image image(32, 8);
    image.Set(0, 2, 0x10);
    EXPECT_EQ(Encode(image, 65536, 100, 200), (Sent{Block(116, 200, {"\x10"})}));
}

TEST(RasterImage, FullScratchIsSentBeforeTheNextBlock) {
    // 300 bytes hold one block of at most 4 columns next to the 256 spare.
    Image image(64, 8);
    // Bytes 1 to 6 in columns 0 to 5 would form one run. The scratch limit cuts it after column 3,
    // so the rest is sent in a second call starting at x 32.
    for (DWORD c = 0; c < 6; ++c) image.Set(0, c, static_cast<BYTE>(c + 1));
    EXPECT_EQ(Encode(image, 300), (Sent{Block(0, 0, {std::string("\x01\x02\x03\x04")}),
                                        Block(32, 0, {std::string("\x05\x06")})}));
}

// An all-zero bitmap makes no block and no send call at all.
TEST(RasterImage, BlankBitmapSendsNothing) {
    Image image(64, 24);
    EXPECT_TRUE(Encode(image).empty());
}

}  // namespace
