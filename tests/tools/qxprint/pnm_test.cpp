// Reading PBM, PGM and PPM files, plain and raw, into engine bitmaps.
#include <gtest/gtest.h>

#include <string>

#include "tools/qxprint/pnm.h"

using qxprint::MakeBitmap;
using qxprint::ParsePnm;
using qxprint::PnmImage;

namespace {

// Parses from memory, records the parser's message as a test failure on refusal and returns img
// either way.
PnmImage Parse(const std::string& bytes) {
    PnmImage img;
    std::string error;
    EXPECT_TRUE(ParsePnm(bytes, &img, &error)) << error;
    return img;
}

// samples hold one value per channel of each pixel, in row order. A set P1 bit is 1, and grey is
// scaled to 0..255.
TEST(Pnm, PlainAndRawFormsGiveTheSameImage) {
    // 10 x 2 bitmap: the raw rows are padded to whole bytes.
    const std::string plainBits = "P1\n# two rows\n10 2\n1000000001\n0 1 0 0 0 0 0 0 1 0\n";
    const std::string rawBits = std::string("P4 10 2\n") + "\x80\x40" + "\x40\x80";
    PnmImage a = Parse(plainBits), b = Parse(rawBits);
    EXPECT_EQ(a.kind, PnmImage::Kind::Bits);
    EXPECT_EQ(a.width, 10u);
    EXPECT_EQ(a.samples, b.samples);
    // 10 x 2 gives 20 samples, matching the two rows 1000000001 and 0100000010.
    EXPECT_EQ(a.samples, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0}));

    // Grey with maxval 15 is scaled to 0..255 (15 -> 255, 5 -> 85).
    PnmImage g = Parse("P2 3 1 15 0 5 15");
    PnmImage rg = Parse(std::string("P5 3 1 15\n") + std::string("\x00\x05\x0f", 3));
    EXPECT_EQ(g.samples, (std::vector<uint8_t>{0, 85, 255}));
    EXPECT_EQ(g.samples, rg.samples);

    // Pixel map samples keep file order, red, green, blue, for each pixel.
    PnmImage c = Parse("P3\n2 1\n255\n255 0 0  0 0 255\n");
    PnmImage rc = Parse(std::string("P6 2 1 255\n") + std::string("\xff\x00\x00\x00\x00\xff", 6));
    EXPECT_EQ(c.kind, PnmImage::Kind::Rgb);
    EXPECT_EQ(c.samples, (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
    EXPECT_EQ(c.samples, rc.samples);
}

// MakeBitmap picks 1, 8 or 24 bits per pixel from the kind. "P1 3 1" with pixels 1 0 1 draws as
// 010.
TEST(Pnm, BitmapsUseTheEngineFormatsAndPalettes) {
    auto bits = MakeBitmap(Parse("P1 3 1 1 0 1"));
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->Obj()->iBitmapFormat, BMF_1BPP);
    EXPECT_EQ(bits->Picture(), "010");  // a set bit is black: index 0 of black, white

    auto grey = MakeBitmap(Parse("P2 2 1 255 7 200"));
    EXPECT_EQ(grey->Obj()->iBitmapFormat, BMF_8BPP);
    // Grey samples at maxval 255 become the pixel values unchanged.
    EXPECT_EQ(grey->Get(0, 0), 7u);
    EXPECT_EQ(grey->Get(1, 0), 200u);

    auto rgb = MakeBitmap(Parse("P3 1 1 255 1 2 3"));
    EXPECT_EQ(rgb->Obj()->iBitmapFormat, BMF_24BPP);
    EXPECT_EQ(rgb->Get(0, 0), 0x010203u);  // blue in the lowest byte
    EXPECT_EQ(qx::engine::SurfacePalette(rgb->Obj()).ToRgb(rgb->Get(0, 0)), 0x030201u);
}

// Same refusals as the engine-bitmap reader: each must fail and name its fault in the error text.
TEST(Pnm, RefusesMalformedFiles) {
    struct Case {
        std::string bytes;
        const char* fragment;
    };
    const Case cases[] = {
        {"", "magic"},
        {"P7 1 1 255\n\x01", "magic"},
        {"Q5 1 1 255\n\x01", "magic"},
        {"P51 1 255\n\x01", "malformed header"},
        {"P5 0 1 255\n", "bad width"},
        {"P5 1 0 255\n", "bad height"},
        {"P5 16385 1 255\n", "bad width"},
        {"P5 99999999999999999999 1 255\n", "bad width"},
        {"P5 16384 16384 255\n", "too large"},
        {"P5 1 1 256\n\x01", "bad maxval"},
        {"P5 1 1 0\n\x01", "bad maxval"},
        {"P5 2 1 255\n\x01", "pixel data short"},
        {"P5 1 1 255", "malformed header"},
        {"P5 1 1 100\n\xc8", "above maxval"},
        {"P2 2 1 100 5", "pixel data short"},
        {"P2 1 1 100 101", "above maxval"},
        {"P2 1 1 100 x", "malformed"},
        {"P1 2 1 1 2", "short or malformed"},
        {"P4 9 2\n\xff\xff\xff", "pixel data short"},
        {"P6 1 1 255\n\x01\x02", "pixel data short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        PnmImage img;
        std::string error;
        EXPECT_FALSE(ParsePnm(c.bytes, &img, &error));
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

}  // namespace
