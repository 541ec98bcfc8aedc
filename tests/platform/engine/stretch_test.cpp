// Stretching, the engine's halftone, parallelogram blits, blending,
// gradients and transparent copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"

using namespace qx::engine;

namespace {

// Arguments in left, top, right, bottom order.
RECTL Rect(LONG l, LONG t, LONG r, LONG b) { return RECTL{l, t, r, b}; }

// Used to count the white '1' cells of a one-bit picture.
size_t CountOf(const std::string& picture, char c) { return size_t(std::count(picture.begin(), picture.end(), c)); }

TEST(EngStretchBlt, ColorOnColorRepeatsPixelsWhenEnlargingAndMirrors) {
    Bitmap src(2, 2, BMF_8BPP), dst(4, 4, BMF_8BPP);
    src.Draw({"12", "34"});
    RECTL d = Rect(0, 0, 4, 4), s = Rect(0, 0, 2, 2);
    ASSERT_TRUE(EngStretchBlt(dst.Obj(), src.Obj(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                              COLORONCOLOR));
    // Enlarging 2 x 2 to 4 x 4 repeats each source pixel twice across and twice down.
    EXPECT_EQ(dst.Picture(), "1122\n1122\n3344\n3344");
    // A destination given right to left mirrors the picture.
    RECTL mirrored = Rect(4, 0, 0, 4);
    ASSERT_TRUE(EngStretchBlt(dst.Obj(), src.Obj(), nullptr, nullptr, nullptr, nullptr, nullptr, &mirrored, &s,
                              nullptr, COLORONCOLOR));
    EXPECT_EQ(dst.Picture(), "2211\n2211\n4433\n4433");
}

TEST(EngStretchBlt, ShrinkingKeepsBlackOrWhiteByMode) {
    Bitmap src(4, 1, BMF_1BPP);
    src.Draw({"1011"});
    RECTL d = Rect(0, 0, 2, 1), s = Rect(0, 0, 4, 1);
    struct {
        ULONG mode;
        const char* expected;
    } cases[] = {{BLACKONWHITE, "01"}, {WHITEONBLACK, "11"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode == BLACKONWHITE ? "BLACKONWHITE" : "WHITEONBLACK");
        Bitmap dst(2, 1, BMF_1BPP);
        ASSERT_TRUE(EngStretchBlt(dst.Obj(), src.Obj(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s,
                                  nullptr, c.mode));
        EXPECT_EQ(dst.Picture(), c.expected) << c.mode;
    }
}

// Uniform grey levels through the 8 x 8 halftone: the thresholds are
// 2, 6, ..., 254, so grey g turns (g + 2) / 4 of the 64 cells white, capped
// to 0..64.
struct HalftoneCase {
    const char* name;
    ULONG rgb;
    SHORT contrast, brightness;
    WORD flags;
    size_t white;
};

class HalftoneTest : public ::testing::TestWithParam<HalftoneCase> {};

TEST_P(HalftoneTest, WhiteCellsFollowTheAdjustedGreyLevel) {
    const HalftoneCase& c = GetParam();
    Bitmap src(8, 8, BMF_24BPP), dst(8, 8, BMF_1BPP);
    // The source is filled with the 24bpp default palette's value for the case's colour. The
    // translation object below maps that palette to the 1bpp one.
    src.Fill(Palette::DefaultFor(BMF_24BPP).FromRgb(c.rgb));
    COLORADJUSTMENT ca{};
    ca.caSize = sizeof ca;
    ca.caFlags = c.flags;
    ca.caContrast = c.contrast;
    ca.caBrightness = c.brightness;
    XlateObject xlate(Palette::DefaultFor(BMF_24BPP), Palette::DefaultFor(BMF_1BPP));
    RECTL d = Rect(0, 0, 8, 8), s = Rect(0, 0, 8, 8);
    // The halftone origin; at (0,0) the 8 x 8 pattern lines up with the 8 x 8 destination.
    POINTL org{0, 0};
    ASSERT_TRUE(EngStretchBlt(dst.Obj(), src.Obj(), nullptr, nullptr, &xlate, &ca, &org, &d, &s, nullptr, HALFTONE));
    EXPECT_EQ(CountOf(dst.Picture(), '1'), c.white);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, HalftoneTest,
    ::testing::Values(HalftoneCase{"black", RGB(0, 0, 0), 0, 0, 0, 0},
                      HalftoneCase{"white", RGB(255, 255, 255), 0, 0, 0, 64},
                      HalftoneCase{"grey128", RGB(128, 128, 128), 0, 0, 0, 32},
                      // Grey of pure red: (5 * 255) / 16 = 79.
                      HalftoneCase{"red", RGB(255, 0, 0), 0, 0, 0, 20},
                      HalftoneCase{"brightened", RGB(0, 0, 0), 0, 100, 0, 64},
                      HalftoneCase{"darkened", RGB(128, 128, 128), 0, -50, 0, 0},
                      // Contrast 100 doubles the distance from 128: 96 -> 64.
                      HalftoneCase{"contrast", RGB(96, 96, 96), 100, 0, 0, 16},
                      HalftoneCase{"negative", RGB(255, 255, 255), 0, 0, CA_NEGATIVE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngStretchBlt, HalftoneAveragesWhenShrinking) {
    // A 2 x 1 black-and-white checker shrunk to one pixel is grey 128 on average;
    // across an 8 x 8 destination that is half of the cells.
    Bitmap src(16, 8, BMF_8BPP), dst(8, 8, BMF_1BPP);
    // Even columns are 0 and odd columns 255, so each pair of source pixels shrinks to one
    // destination pixel.
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 16; ++x) src.Put(x, y, (x & 1) ? 255 : 0);
    RECTL d = Rect(0, 0, 8, 8), s = Rect(0, 0, 16, 8);
    ASSERT_TRUE(EngStretchBlt(dst.Obj(), src.Obj(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                              HALFTONE));
    EXPECT_EQ(CountOf(dst.Picture(), '1'), 32u);
}

TEST(EngStretchBltROP, CombinesTheStretchedSourceWithTheDestination) {
    Bitmap src(2, 1, BMF_1BPP), dst(4, 1, BMF_1BPP);
    src.Draw({"01"});
    dst.Draw({"1010"});
    RECTL d = Rect(0, 0, 4, 1), s = Rect(0, 0, 2, 1);
    ASSERT_TRUE(EngStretchBltROP(dst.Obj(), src.Obj(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                 COLORONCOLOR, nullptr, ROP4_SRCAND));
    // Stretching "01" to four pixels gives "0011"; ANDed with "1010" that is "0010". SRCCOPY then
    // writes "0011" over it.
    EXPECT_EQ(dst.Picture(), "0010");
    ASSERT_TRUE(EngStretchBltROP(dst.Obj(), src.Obj(), nullptr, nullptr, nullptr, nullptr, nullptr, &d, &s, nullptr,
                                 COLORONCOLOR, nullptr, ROP4_SRCCOPY));
    EXPECT_EQ(dst.Picture(), "0011");
}

TEST(EngStretchBltROP, OnlyTheVisiblePartOfAHugeDestinationIsMade) {
    // Destinations far wider than any bitmap the engine makes: the part on
    // the surface (and inside the clip) is drawn, anchored where the whole
    // rectangle lies; the halftone stays anchored at its origin.
    struct Case {
        const char* what;
        bool halftone;
        RECTL dest;
        std::vector<RECTL> clip;
        POINTL htOrg;
        const char* expected;
    };
    const Case cases[] = {
        {"split at the middle of 200010 columns", false, Rect(-100000, 0, 100010, 1), {}, {0, 0},
         "00000111111111111111"},
        {"mirrored", false, Rect(100010, 0, -100000, 1), {}, {0, 0}, "11111000000000000000"},
        {"clipped", false, Rect(-100000, 0, 100010, 1), {Rect(2, 0, 8, 1)}, {0, 0}, "00000111000000000000"},
        {"halftone grey 128", true, Rect(-70000, -3, 70000, 5), {Rect(3, 0, 16, 2)}, {1, 0},
         "0001010101010101\n0000101010101010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh bitmaps for each case, so no case sees another's output.
        Bitmap bits(2, 1, BMF_1BPP), grey(1, 1, BMF_8BPP);
        bits.Draw({"01"});
        grey.Put(0, 0, 128);
        Bitmap dst(c.halftone ? 16 : 20, c.halftone ? 2 : 1, BMF_1BPP);
        std::unique_ptr<ClipObject> clip;
        if (!c.clip.empty()) clip = std::make_unique<ClipObject>(c.clip);
        RECTL d = c.dest, s = Rect(0, 0, c.halftone ? 1 : 2, 1);
        POINTL org = c.htOrg;
        ASSERT_TRUE(EngStretchBltROP(dst.Obj(), c.halftone ? grey.Obj() : bits.Obj(), nullptr, clip.get(), nullptr,
                                     nullptr, &org, &d, &s, nullptr, c.halftone ? HALFTONE : COLORONCOLOR, nullptr,
                                     ROP4_SRCINVERT));
        EXPECT_EQ(dst.Picture(), c.expected);
    }
}

TEST(EngPlgBlt, ParallelogramMapsTheSourceCorners) {
    Bitmap src(2, 2, BMF_8BPP), dst(2, 2, BMF_8BPP);
    src.Draw({"12", "34"});
    RECTL s = Rect(0, 0, 2, 2);
    // Upper-left to (2, 0), upper-right to (2, 2), lower-left to (0, 0): a
    // quarter turn clockwise.
    POINTFIX pts[3] = {{2 * 16, 0}, {2 * 16, 2 * 16}, {0, 0}};
    ASSERT_TRUE(EngPlgBlt(dst.Obj(), src.Obj(), nullptr, nullptr, nullptr, nullptr, nullptr, pts, &s, nullptr,
                          COLORONCOLOR));
    // The source's top row 1,2 lands in column 1 reading down, and the bottom row 3,4 in column 0.
    EXPECT_EQ(dst.Picture(), "31\n42");
}

TEST(EngAlphaBlend, ConstantAndPerPixelAlpha) {
    Bitmap src(2, 1, BMF_32BPP), dst(2, 1, BMF_8BPP);
    dst.Draw({"00"});
    src.Put(0, 0, 0xFFFFFFFF);  // opaque white
    src.Put(1, 0, 0x80808080);  // half-transparent white, premultiplied
    XlateObject xlate(Palette::DefaultFor(BMF_32BPP), Palette::DefaultFor(BMF_8BPP));
    RECTL r = Rect(0, 0, 2, 1);
    // Constant alpha 255 with AC_SRC_ALPHA blends by each pixel's own alpha. The opaque pixel
    // gives 255, and the premultiplied 0x80 white over 0 gives 128.
    BLENDOBJ blend{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
    ASSERT_TRUE(EngAlphaBlend(dst.Obj(), src.Obj(), nullptr, &xlate, &r, &r, &blend));
    EXPECT_EQ(dst.Get(0, 0), 255u);
    EXPECT_EQ(dst.Get(1, 0), 128u);
    // Constant alpha 0 leaves the destination alone.
    Bitmap other(2, 1, BMF_8BPP);
    other.Draw({"37"});
    // Constant alpha 0 and no per-pixel alpha flag.
    BLENDOBJ none{{AC_SRC_OVER, 0, 0, 0}};
    ASSERT_TRUE(EngAlphaBlend(other.Obj(), src.Obj(), nullptr, &xlate, &r, &r, &none));
    EXPECT_EQ(other.Picture(), "37");
}

TEST(EngGradientFill, HorizontalRampOnGreyAndOneBitSurfaces) {
    // Channels are 16-bit, so 0xFF00 is full intensity, and the ramp runs across x 0 to 256.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {256, 1, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT g{0, 1};
    Bitmap grey(256, 1, BMF_8BPP);
    ASSERT_TRUE(EngGradientFill(grey.Obj(), nullptr, nullptr, v, 2, &g, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(grey.Get(0, 0), 0u);
    EXPECT_EQ(grey.Get(128, 0), 128u);
    EXPECT_EQ(grey.Get(255, 0), 254u);
    // On one bit the ramp is halftoned: dark on the left, light on the right.
    TRIVERTEX tall[2] = {{0, 0, 0, 0, 0, 0}, {64, 8, 0xFF00, 0xFF00, 0xFF00, 0}};
    Bitmap mono(64, 8, BMF_1BPP);
    ASSERT_TRUE(EngGradientFill(mono.Obj(), nullptr, nullptr, tall, 2, &g, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
    size_t leftWhite = 0, rightWhite = 0;
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) leftWhite += mono.Get(x, y), rightWhite += mono.Get(56 + x, y);
    EXPECT_LE(leftWhite, 8u);
    EXPECT_GE(rightWhite, 56u);
    GRADIENT_RECT bad{0, 5};
    // The rectangle names vertex 5 when only 2 are given, so the fill fails.
    EXPECT_FALSE(EngGradientFill(grey.Obj(), nullptr, nullptr, v, 2, &bad, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
}

TEST(EngGradientFill, TriangleCoversItsInside) {
    TRIVERTEX v[3] = {{0, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {4, 0, 0xFF00, 0xFF00, 0xFF00, 0}, {0, 4, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_TRIANGLE t{0, 1, 2};
    Bitmap bm(5, 5, BMF_1BPP);
    ASSERT_TRUE(EngGradientFill(bm.Obj(), nullptr, nullptr, v, 3, &t, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
    // Pixels with x + y <= 4 read 1, with the edge from (4,0) to (0,4) included.
    EXPECT_EQ(bm.Picture(), "11111\n11110\n11100\n11000\n10000");
}

TEST(EngTransparentBlt, SkipsTheTransparentSourceValue) {
    Bitmap src(4, 1, BMF_8BPP), dst(4, 1, BMF_8BPP);
    src.Draw({"1523"});
    dst.Draw({"9999"});
    RECTL r = Rect(0, 0, 4, 1);
    // The source value 5 is transparent, so the destination keeps its 9 there and takes every
    // other source pixel.
    ASSERT_TRUE(EngTransparentBlt(dst.Obj(), src.Obj(), nullptr, nullptr, &r, &r, 5, 0));
    EXPECT_EQ(dst.Picture(), "1923");
}

}  // namespace
