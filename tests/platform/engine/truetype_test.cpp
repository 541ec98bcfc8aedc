// TrueType text drawn through EngTextOut.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/engine/truetype.h"

using namespace qx::engine;

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(TrueTypeText, GlyphsLandOnTheBaselineInsideTheirBackground) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no TrueType font on this machine";
    TrueTypeText face(kFont, 32);
    ASSERT_TRUE(face.Ok());
    auto str = face.Layout(u"LI", POINTL{4, 30});
    ASSERT_NE(str, nullptr);
    ASSERT_EQ(str->cGlyphs, 2u);
    EXPECT_GT(str->pgp[1].ptl.x, str->pgp[0].ptl.x);

    Bitmap bm(64, 40, BMF_1BPP);
    bm.Fill(1);
    BrushObject black(0, RGB(0, 0, 0));
    ASSERT_TRUE(EngTextOut(bm.Obj(), str.get(), nullptr, nullptr, nullptr, nullptr, &black, nullptr, nullptr, 0x0D0D));
    // "L" ends on the baseline with a bar: the row just above it is inked
    // across several pixels, and nothing is drawn below the baseline or
    // outside the ink box.
    LONG inkAbove = 0;
    for (LONG x = 0; x < 64; ++x) inkAbove += bm.Get(x, 29) == 0;
    EXPECT_GE(inkAbove, 8);
    const RECTL& box = str->rclBkGround;
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 64; ++x)
            if (bm.Get(x, y) == 0) {
                EXPECT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom) << x << "," << y;
                EXPECT_LT(y, 30);
            }
}

TEST(TrueTypeText, AMissingFileIsNotOk) {
    TrueTypeText face("/nonexistent/font.ttf", 12);
    EXPECT_FALSE(face.Ok());
    EXPECT_EQ(face.Layout(u"x", POINTL{0, 0}), nullptr);
}

}  // namespace
