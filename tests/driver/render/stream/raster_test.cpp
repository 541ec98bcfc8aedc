// Raster encoding of small hand-made bitmaps (1 = printed dot).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/render/stream/kvml.h"

namespace {

// A 1-bit bitmap whose rows are padded to whole 32-bit words: width 32 gives 4 bytes and width 96
// gives 12.
struct Image {
    Image(DWORD width, DWORD height) : width(width), height(height), rowBytes((width + 31) / 32 * 4),
                                       bits(static_cast<size_t>(rowBytes) * height) {}
    // The column is a byte index, so each unit covers 8 dots across.
    void Set(DWORD row, DWORD column, BYTE value) { bits[row * rowBytes + column] = value; }
    DWORD width, height, rowBytes;
    std::vector<BYTE> bits;
};

// One raster block: positions (1-based), "GB" with the width and 1, then
// eight rows of `width` bytes.
std::string Block(LONG x, LONG y, const std::vector<std::string>& rows) {
    // The width comes from the first row, so every row passed in must be that long.
    const size_t width = rows[0].size();
    char head[64];
    // Positions are written 1-based and the byte width in three digits.
    std::snprintf(head, sizeof head, "\x1BH%d\x1BV%d\x1BGB%03zu001", x + 1, y + 1, width);
    std::string s = head;
    // Rows past those supplied are zero, so each block always holds eight rows.
    for (size_t r = 0; r < 8; ++r) s += r < rows.size() ? rows[r] : std::string(width, '\0');
    return s;
}

// The scratch size limits how much one send can carry; shiftX and shiftY stand in for the position
// transform.
std::vector<std::string> Encode(const Image& image, DWORD scratchSize = 65536,
                                LONG shiftX = 0, LONG shiftY = 0) {
    std::vector<BYTE> scratch(scratchSize);
    std::vector<std::string> sent;
    RASTERSOURCE source{image.bits.data(), image.width, image.height, image.rowBytes};
    // Each sink call becomes one string in the result, so send boundaries can be checked.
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

// A byte column times 8 gives the x position: column 0 is dot 0.
TEST(RasterImage, OneDotIsOneBlockOfEightRows) {
    Image image(32, 16);
    image.Set(0, 0, 0x80);
    EXPECT_EQ(Encode(image), (Sent{Block(0, 0, {"\x80"})}));
}

// Columns 0 and 8 are 7 empty columns apart, so they form one 9-byte run. Columns 0 and 9 are 8
// apart, so there are two blocks, the second at x = 72.
TEST(RasterImage, SevenEmptyColumnsStayInARunEightEndIt) {
    Image joined(96, 8);
    joined.Set(0, 0, 0xFF);
    joined.Set(3, 8, 0x01);
    EXPECT_EQ(Encode(joined), (Sent{Block(0, 0, {"\xFF" + std::string(8, '\0'), std::string(9, '\0'),
                                                  std::string(9, '\0'), std::string(8, '\0') + "\x01"})}));

    Image split(96, 8);
    split.Set(0, 0, 0xFF);
    split.Set(0, 9, 0x01);
    // Both blocks are in one string, which means they left in a single send.
    EXPECT_EQ(Encode(split), (Sent{Block(0, 0, {"\xFF"}) + Block(72, 0, {"\x01"})}));
}

TEST(RasterImage, BlankRowSendsWhatIsGathered) {
    Image image(32, 20);
    image.Set(0, 0, 0x01);
    image.Set(9, 1, 0x02);    // row 8 is blank
    // The blank row ends the first group and its send. The next group starts at row 9, and column
    // 1 gives x = 8.
    EXPECT_EQ(Encode(image), (Sent{Block(0, 0, {"\x01"}), Block(8, 9, {"\x02"})}));
}

TEST(RasterImage, LastGroupIsPaddedWithZeroRows) {
    Image image(32, 10);
    image.Set(9, 2, 0xAA);
    // The group starts at row 9 and has one real row; the other seven are padding. Column 2 gives
    // x = 16.
    EXPECT_EQ(Encode(image), (Sent{Block(16, 9, {"\xAA"})}));
}

TEST(RasterImage, PositionsPassTheTransform) {
    Image image(32, 8);
    image.Set(0, 2, 0x10);
    // Column 2 is dot 16, plus the shift of 100, gives 116; y 0 plus 200 gives 200.
    EXPECT_EQ(Encode(image, 65536, 100, 200), (Sent{Block(116, 200, {"\x10"})}));
}

TEST(RasterImage, FullScratchIsSentBeforeTheNextBlock) {
    // 300 bytes hold one block of at most 4 columns next to the 256 spare.
    Image image(64, 8);
    for (DWORD c = 0; c < 6; ++c) image.Set(0, c, static_cast<BYTE>(c + 1));
    // Six contiguous columns are split into blocks of 4 and 2, and the second starts at x = 32,
    // which is column 4.
    EXPECT_EQ(Encode(image, 300), (Sent{Block(0, 0, {std::string("\x01\x02\x03\x04")}),
                                        Block(32, 0, {std::string("\x05\x06")})}));
}

TEST(RasterImage, BlankBitmapSendsNothing) {
    Image image(64, 24);
    EXPECT_TRUE(Encode(image).empty());
}

// The scan stated byte by byte: a group of eight rows starts at each row
// that holds a dot, and its runs are the filled columns with at most seven
// empty ones between them.
std::string ByteWiseScan(const Image& image) {
    // Only the bytes that hold dots are scanned, never the word padding.
    const DWORD bytesPerRow = std::min<DWORD>((image.width + 7) / 8, image.rowBytes);
    auto at = [&](DWORD row, DWORD column) { return image.bits[row * image.rowBytes + column]; };
    std::string out;
    for (DWORD r = 0; r < image.height;) {
        bool blank = true;
        for (DWORD c = 0; c < bytesPerRow; ++c) blank = blank && !at(r, c);
        if (blank) {
            ++r;
            continue;
        }
        // A group near the bottom has fewer than eight rows, and Block pads the rest.
        const DWORD rows = std::min<DWORD>(8, image.height - r);
        auto filled = [&](DWORD c) {
            for (DWORD k = 0; k < rows; ++k)
                if (at(r + k, c)) return true;
            return false;
        };
        auto emit = [&](DWORD start, DWORD last) {
            std::vector<std::string> bytes(rows);
            for (DWORD k = 0; k < rows; ++k)
                for (DWORD c = start; c <= last; ++c) bytes[k] += char(at(r + k, c));
            out += Block(LONG(8 * start), LONG(r), bytes);
        };
        DWORD start = 0, last = 0;
        bool inRun = false;
        for (DWORD c = 0; c < bytesPerRow; ++c) {
            if (filled(c)) {
                if (!inRun) start = c;
                inRun = true;
                last = c;
            } else if (inRun && c - last >= 8) {
                emit(start, last);
                inRun = false;
            }
        }
        if (inRun) emit(start, last);
        r += rows;
    }
    return out;
}

TEST(RasterImage, WordScanMatchesTheByteScanOnRandomBitmaps) {
    // A fixed seed keeps the random bitmaps the same on every run.
    std::mt19937 gen(99);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    for (int round = 0; round < 150; ++round) {
        Image image(DWORD(in(1, 900)), DWORD(in(1, 40)));
        // Dots in clusters with gaps of every size around the run limit.
        for (DWORD row = 0; row < image.height; ++row) {
            // About a quarter of the rows stay blank, which exercises group starts and blank-row
            // sends.
            if (in(0, 3) == 0) continue;
            // Steps of 1 to 12 columns produce gaps on both sides of the 8-column limit.
            for (DWORD c = DWORD(in(0, 20)); c < (image.width + 7) / 8; c += DWORD(in(1, 12)))
                image.Set(row, c, BYTE(in(1, 255)));
        }
        std::string joined;
        for (const std::string& s : Encode(image)) joined += s;
        // The sends are joined before comparing, so only the bytes count, not where the sends were
        // split.
        ASSERT_EQ(joined, ByteWiseScan(image)) << image.width << "x" << image.height;
    }
}

}  // namespace
