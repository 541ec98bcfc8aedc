// TrueType faces found by name and their strings, drawn through EngTextOut.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/textfont.h"

using namespace qx::engine;

namespace {

std::unique_ptr<RealizedFont> Sans(LONG height, LONG escapement = 0, LONG weight = 400, bool italic = false) {
    std::string why;
    auto font = RealizeTrueTypeFont(FontRequest{u"DejaVu Sans", height, escapement, weight, italic}, &why);
    return font;
}

TEST(TrueTypeFaces, FoundByFamilyWithTheirMetricsAndSimulations) {
    auto font = Sans(32);
    if (!font) GTEST_SKIP() << "no DejaVu Sans on this machine";
    FONTOBJ* fo = font->Obj();
    EXPECT_EQ(fo->iFace, 1u);
    IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<BYTE*>(ifi) + ifi->dpwszFamilyName)),
              u"DejaVu Sans");
    EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
    EXPECT_EQ(ifi->jWinPitchAndFamily & 0xF, 2);  // variable pitch
    EXPECT_GT(ifi->fwdWinAscender, 0);
    EXPECT_EQ(fo->flFontType & (FO_TYPE_TRUETYPE | FO_SIM_BOLD | FO_SIM_ITALIC), FO_TYPE_TRUETYPE);
    // The em is exactly the height: s = 32 / 2048 on the diagonal.
    XFORML m{};
    XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(fo), &m);
    EXPECT_FLOAT_EQ(m.eM11, 32.0f / 2048);
    EXPECT_FLOAT_EQ(m.eM22, 32.0f / 2048);
    EXPECT_EQ(m.eM12, 0.0f);

    // A bold face exists; an oblique one is simulated.
    if (auto bold = Sans(32, 0, 700)) {
        EXPECT_EQ(bold->Obj()->flFontType & FO_SIM_BOLD, 0u);
    }
    auto italic = Sans(32, 0, 400, true);
    ASSERT_NE(italic, nullptr);
    if (!(FONTOBJ_pifi(italic->Obj())->fsSelection & FM_SEL_ITALIC)) {
        EXPECT_NE(italic->Obj()->flFontType & FO_SIM_ITALIC, 0u);
    }

    std::string why;
    EXPECT_EQ(RealizeTrueTypeFont(FontRequest{u"No Such Family 7", 20, 0, 400, false}, &why), nullptr);
    EXPECT_NE(why.find("No Such Family 7"), std::string::npos);
}

TEST(TrueTypeFaces, TransformsAtQuarterTurnsAreExact) {
    const XFORML up = FontTransform(0.5, 900);
    EXPECT_EQ(up.eM11, 0.0f);
    EXPECT_EQ(up.eM12, -0.5f);
    EXPECT_EQ(up.eM21, 0.5f);
    EXPECT_EQ(up.eM22, 0.0f);
    const XFORML down = FontTransform(0.5, 2700);
    EXPECT_EQ(down.eM12, 0.5f);
    EXPECT_EQ(down.eM21, -0.5f);
    const XFORML back = FontTransform(0.5, 1800);
    EXPECT_EQ(back.eM11, -0.5f);
    EXPECT_EQ(back.eM12, 0.0f);
}

TEST(TrueTypeFaces, GlyphsLandOnTheBaselineAlongTheEscapement) {
    auto font = Sans(32);
    if (!font) GTEST_SKIP() << "no DejaVu Sans on this machine";
    auto str = LayoutString(*font, StringRequest{u"LI", POINTL{4, 30}, {}, 0, 0});
    ASSERT_EQ(str->cGlyphs, 2u);
    EXPECT_EQ(str->flAccel, SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT);
    EXPECT_EQ(str->pgp[0].ptl.x, 4);
    EXPECT_GT(str->pgp[1].ptl.x, 4);
    EXPECT_EQ(str->pgp[1].ptl.y, 30);
    EXPECT_NE(str->pgp[0].hg, 0u);   // a glyph index of the face

    Bitmap bm(64, 40, BMF_1BPP);
    bm.Fill(1);
    BrushObject black(0, RGB(0, 0, 0));
    ASSERT_TRUE(EngTextOut(bm.Obj(), str.get(), font->Obj(), nullptr, nullptr, nullptr, &black, nullptr, nullptr,
                           0x0D0D));
    // "L" ends on the baseline with a bar: the row just above it is inked
    // across several pixels, and nothing is drawn below the baseline or
    // outside the background.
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

    // Turned a quarter left, the string runs up from its origin and the
    // glyphs lie left of the baseline.
    auto up = Sans(32, 900);
    auto vertical = LayoutString(*up, StringRequest{u"LI", POINTL{30, 60}, {20, 20}, 0, 1});
    EXPECT_EQ(vertical->flAccel, SO_VERTICAL | SO_REVERSED);
    EXPECT_EQ(vertical->pgp, nullptr);   // one glyph per enumeration
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    STROBJ_vEnumStart(vertical.get());
    EXPECT_TRUE(STROBJ_bEnum(vertical.get(), &n, &gp));
    ASSERT_EQ(n, 1u);
    EXPECT_FALSE(STROBJ_bEnum(vertical.get(), &n, &gp));
    EXPECT_EQ(gp->ptl.x, 30);
    EXPECT_EQ(gp->ptl.y, 40);
    Bitmap turned(64, 80, BMF_1BPP);
    turned.Fill(1);
    ASSERT_TRUE(EngTextOut(turned.Obj(), vertical.get(), up->Obj(), nullptr, nullptr, nullptr, &black, nullptr,
                           nullptr, 0x0D0D));
    for (LONG y = 0; y < 80; ++y)
        for (LONG x = 31; x < 64; ++x) EXPECT_EQ(turned.Get(x, y), 1u) << x << "," << y;
}

}  // namespace
