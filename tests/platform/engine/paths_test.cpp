// Lines, paths, glyphs, transforms and strings.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/engine/engine.h"

using namespace qx::engine;

namespace {

// Converts whole pixels to 28.4 fixed point by multiplying by 16; Fx(4, 1) is (64, 16).
POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

TEST(EngLineTo, DrawsFromTheFirstPointAndLeavesOutTheLast) {
    Bitmap bm(6, 3, BMF_1BPP);
    // Filling with 1 makes the background white, so painted pixels show as 0 in the picture.
    bm.Fill(1);
    BrushObject black(0, RGB(0, 0, 0));
    // (1,1) to (5,1) paints columns 1 to 4 of row 1 and leaves the end pixel, column 5, white. The
    // second line paints column 0 of rows 0 to 2.
    ASSERT_TRUE(EngLineTo(bm.Obj(), nullptr, &black, 1, 1, 5, 1, nullptr, 0x0D0D));
    ASSERT_TRUE(EngLineTo(bm.Obj(), nullptr, &black, 0, 0, 0, 3, nullptr, 0x0D0D));
    EXPECT_EQ(bm.Picture(), "011111\n000001\n011111");
}

TEST(EngFillPath, FillsPixelsWhoseCentresAreInside) {
    Bitmap bm(6, 5, BMF_1BPP);
    bm.Fill(1);
    BrushObject black(0, RGB(0, 0, 0));
    PathObject path;
    // The rectangle spans x 1 to 4 and y 1 to 3. Pixels on its left and top edges are filled and
    // those on the right and bottom edges are not, giving columns 1 to 3 of rows 1 to 2.
    path.AddSubpath({Fx(1, 1), Fx(4, 1), Fx(4, 3), Fx(1, 3)}, true);
    ASSERT_TRUE(EngFillPath(bm.Obj(), &path, nullptr, &black, nullptr, 0x0D0D, FP_ALTERNATEMODE));
    EXPECT_EQ(bm.Picture(), "111111\n100011\n100011\n111111\n111111");
}

TEST(EngFillPath, AlternateLeavesTheOverlapOfTwoFiguresEmptyAndWindingFillsIt) {
    BrushObject black(0, RGB(0, 0, 0));
    PathObject path;
    path.AddSubpath({Fx(0, 0), Fx(3, 0), Fx(3, 1), Fx(0, 1)}, true);
    // The second rectangle overlaps the first at x 1 to 3 and is wound the same way. Columns 1 and
    // 2 are covered twice: alternate mode leaves them empty, and winding mode fills them.
    path.AddSubpath({Fx(1, 0), Fx(4, 0), Fx(4, 1), Fx(1, 1)}, true);
    Bitmap alternate(4, 1, BMF_1BPP), winding(4, 1, BMF_1BPP);
    alternate.Fill(1);
    winding.Fill(1);
    ASSERT_TRUE(EngFillPath(alternate.Obj(), &path, nullptr, &black, nullptr, 0x0D0D, FP_ALTERNATEMODE));
    ASSERT_TRUE(EngFillPath(winding.Obj(), &path, nullptr, &black, nullptr, 0x0D0D, FP_WINDINGMODE));
    EXPECT_EQ(alternate.Picture(), "0110");
    EXPECT_EQ(winding.Picture(), "0000");
}

TEST(EngStrokePath, CosmeticAndWidePens) {
    BrushObject black(0, RGB(0, 0, 0));
    PathObject path;
    path.AddSubpath({Fx(1, 2), Fx(5, 2)}, false);
    LINEATTRS cosmetic{};
    cosmetic.elWidth.l = 1;
    Bitmap thin(7, 5, BMF_1BPP);
    thin.Fill(1);
    // A width-1 cosmetic pen from (1,2) to (5,2) paints columns 1 to 4 of row 2; the last pixel is
    // left out, as with EngLineTo.
    ASSERT_TRUE(EngStrokePath(thin.Obj(), &path, nullptr, nullptr, &black, nullptr, &cosmetic, 0x0D0D));
    EXPECT_EQ(thin.Picture(), "1111111\n1111111\n1000011\n1111111\n1111111");

    LINEATTRS wide{};
    wide.fl = LA_GEOMETRIC;
    wide.iEndCap = ENDCAP_BUTT;
    wide.iJoin = JOIN_BEVEL;
    wide.elWidth.e = 3.0f;
    Bitmap thick(7, 5, BMF_1BPP);
    thick.Fill(1);
    ASSERT_TRUE(EngStrokePath(thick.Obj(), &path, nullptr, nullptr, &black, nullptr, &wide, 0x0D0D));
    // Whole coordinates are pixel centres: the pen covers y 0.5 to 3.5, rows 1 to 3.
    EXPECT_EQ(thick.Picture(), "1111111\n1000011\n1000011\n1000011\n1111111");
}

// A corner (2,2)-(8,2)-(8,8) with a 4-pixel pen and butt caps: the two
// rectangles cover columns 2-7 of rows 0-3 and columns 6-9 of rows 2-7;
// the join decides the outer corner, columns 8-9 of rows 0-1.
std::string StrokedCorner(ULONG join, FLOATL miterLimit, MIX mix = 0x0D0D) {
    BrushObject black(0, RGB(0, 0, 0));
    PathObject path;
    path.AddSubpath({Fx(2, 2), Fx(8, 2), Fx(8, 8)}, false);
    LINEATTRS la{};
    la.fl = LA_GEOMETRIC;
    la.iEndCap = ENDCAP_BUTT;
    la.iJoin = join;
    la.eMiterLimit = miterLimit;
    la.elWidth.e = 4.0f;
    Bitmap bm(12, 10, BMF_1BPP);
    bm.Fill(1);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(EngStrokePath(bm.Obj(), &path, nullptr, nullptr, &black, nullptr, &la, mix));
    return bm.Picture();
}

TEST(EngStrokePath, JoinsFillTheOuterCorner) {
    // The legs cover rows 2 to 9. Each row is 12 characters, with 10 rows in all once the two join
    // rows are prepended.
    const std::string legs = "110000000011\n110000000011\n111111000011\n111111000011\n"
                             "111111000011\n111111000011\n111111111111\n111111111111";
    // Bevel: the triangle (8,2)-(8,0)-(10,2) holds one more pixel centre.
    const std::string bevel = "110000001111\n110000000111\n" + legs;
    // Mitre: the square corner up to the tip (10,0).
    const std::string mitre = "110000000011\n110000000011\n" + legs;
    EXPECT_EQ(StrokedCorner(JOIN_BEVEL, 10), bevel);
    EXPECT_EQ(StrokedCorner(JOIN_MITER, 10), mitre);
    // A right angle's mitre is 1.41 times the half-width: a limit of 1.2 bevels it.
    EXPECT_EQ(StrokedCorner(JOIN_MITER, 1.2f), bevel);
    // Round: a disc of radius 2 about the corner.
    const std::string round = StrokedCorner(JOIN_ROUND, 10);
    // Each row is 12 pixels plus a newline, 13 characters. (9,1) lies about 1.41 from the corner
    // (8,2), inside the radius 2 disc; (9,0) lies about 2.24 away, outside it.
    EXPECT_EQ(round.substr(13 + 9, 1), "0");   // (9, 1)
    // A pixel painted twice by the inverting mix would flip back to white. Identical pictures
    // under the inverting mix therefore show that each pixel of the union is painted once.
    EXPECT_EQ(round.substr(9, 1), "1");        // (9, 0)
    // The union is painted once: inverting paints exactly the same pixels.
    for (ULONG join : {JOIN_BEVEL, JOIN_MITER, JOIN_ROUND})
        EXPECT_EQ(StrokedCorner(join, 10, 0x0606), StrokedCorner(join, 10)) << join;
}

TEST(EngStrokePath, CapsExtendOrRoundTheEnds) {
    BrushObject black(0, RGB(0, 0, 0));
    PathObject path;
    path.AddSubpath({Fx(3, 3), Fx(7, 3)}, false);
    // Each call builds a fresh bitmap and shares only the path, so the three caps are compared
    // independently.
    auto stroke = [&](ULONG cap) {
        LINEATTRS la{};
        la.fl = LA_GEOMETRIC;
        la.iEndCap = cap;
        la.iJoin = JOIN_BEVEL;
        la.elWidth.e = 2.0f;
        Bitmap bm(10, 6, BMF_1BPP);
        bm.Fill(1);
        EXPECT_TRUE(EngStrokePath(bm.Obj(), &path, nullptr, nullptr, &black, nullptr, &la, 0x0D0D));
        return bm.Picture();
    };
    // Rows 2 and 3 (y 2 to 4); butt: columns 3-6; square: half the width more each way.
    EXPECT_EQ(stroke(ENDCAP_BUTT), "1111111111\n1111111111\n1110000111\n1110000111\n1111111111\n1111111111");
    // A square cap adds half the width, 1 pixel, at each end, turning columns 3 to 6 into columns
    // 2 to 7.
    EXPECT_EQ(stroke(ENDCAP_SQUARE), "1111111111\n1111111111\n1100000011\n1100000011\n1111111111\n1111111111");
    // Round: discs of radius 1 reach column 2 and 7 on the centre row only.
    const std::string round = stroke(ENDCAP_ROUND);
    // Rows are 10 pixels plus a newline, 11 characters. Row 3 reaches columns 2 to 7, while column
    // 2 of row 2 stays white.
    EXPECT_EQ(round.substr(3 * 11, 10), "1100000011");
    EXPECT_EQ(round.substr(2 * 11 + 2, 1), "1");
}

TEST(EngTextOut, DrawsGlyphBitsAndTheOpaqueRectangle) {
    Bitmap bm(6, 3, BMF_1BPP);
    bm.Fill(0);
    // A 3 x 2 glyph "#.#" / ".#." placed with its top-left one row above the origin.
    alignas(GLYPHBITS) uint8_t storage[sizeof(GLYPHBITS) + 4] = {};
    auto* gb = reinterpret_cast<GLYPHBITS*>(storage);
    gb->ptlOrigin = POINTL{0, -1};
    gb->sizlBitmap = SIZEL{3, 2};
    // One byte per glyph row, leftmost pixel in the high bit.
    gb->aj[0] = 0xA0;
    gb->aj[1] = 0x40;
    GLYPHDEF def{};
    def.pgb = gb;
    // The first glyph is placed at (0,1). With its origin at (0,-1), it covers columns 0 to 2 of
    // rows 0 to 1. The second, at (3,2), covers columns 3 to 5 of rows 1 to 2.
    std::vector<GLYPHPOS> positions = {{1, &def, POINTL{0, 1}}, {1, &def, POINTL{3, 2}}};
    // The last argument is how many glyphs each enumeration step hands out.
    StrObject str(u"ab", positions, false, 1);
    BrushObject ink(0, RGB(0, 0, 0)), paper(1, RGB(255, 255, 255));
    RECTL opaque{0, 0, 6, 3};
    // The bitmap starts at 0, so only the opaque rectangle, painted with the paper brush, can turn
    // pixels to 1. The glyph bits are then drawn in ink over it.
    ASSERT_TRUE(EngTextOut(bm.Obj(), &str, nullptr, nullptr, nullptr, &opaque, &ink, &paper, nullptr, 0x0D0D));
    EXPECT_EQ(bm.Picture(), "010111\n101010\n111101");
}

TEST(Strings, EnumerationHandsOutRuns) {
    std::vector<GLYPHPOS> positions(5);
    StrObject str(u"abcde", positions, false, 2);
    // A null pgp means the positions must be fetched by enumeration.
    EXPECT_EQ(str.pgp, nullptr);
    STROBJ_vEnumStart(&str);
    ULONG c = 0;
    GLYPHPOS* gp = nullptr;
    std::vector<ULONG> runs;
    BOOL more;
    // do-while also records the final call's count: the last run of 1 comes back together with
    // FALSE.
    do {
        more = STROBJ_bEnum(&str, &c, &gp);
        runs.push_back(c);
    } while (more);
    EXPECT_EQ(runs, std::vector<ULONG>({2, 2, 1}));
}

TEST(Transforms, KindAndPointMapping) {
    XformObject identity;
    EXPECT_EQ(XFORMOBJ_iGetXform(&identity, nullptr), GX_IDENTITY);
    XformObject scale(XFORML{0.5f, 0, 0, 0.5f, 0, 0});
    XFORML m{};
    EXPECT_EQ(XFORMOBJ_iGetXform(&scale, &m), GX_SCALE);
    EXPECT_EQ(m.eM11, 0.5f);
    // (4096, 0) in font units to 28.4 device units.
    POINTL in{4096, 0};
    POINTFIX out{};
    // 4096 times 0.5 is 2048 whole units, and 28.4 fixed point multiplies that by 16 to give
    // 32768.
    ASSERT_TRUE(XFORMOBJ_bApplyXform(&scale, XF_LTOFX, 1, &in, &out));
    EXPECT_EQ(out.x, 2048 * 16);
    EXPECT_EQ(out.y, 0);
    // x' = x * eM11 + y * eM21 and y' = x * eM12 + y * eM22, so (3,0) maps to (0,-3). The inverse
    // maps it back to x = 3.
    XformObject rotate(XFORML{0, -1, 1, 0, 0, 0});
    EXPECT_EQ(XFORMOBJ_iGetXform(&rotate, nullptr), GX_GENERAL);
    POINTL p{3, 0}, q{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(&rotate, XF_LTOL, 1, &p, &q));
    EXPECT_EQ(q.x, 0);
    EXPECT_EQ(q.y, -3);
    ASSERT_TRUE(XFORMOBJ_bApplyXform(&rotate, XF_INV_LTOL, 1, &q, &p));
    EXPECT_EQ(p.x, 3);
    // Only a translation, so it is classed GX_OFFSET.
    XformObject offset(XFORML{1, 0, 0, 1, 5, 0});
    EXPECT_EQ(XFORMOBJ_iGetXform(&offset, nullptr), GX_OFFSET);
    XFORMOBJ bare{};
    // An XFORMOBJ not made through XformObject is answered with DDI_ERROR.
    EXPECT_EQ(XFORMOBJ_iGetXform(&bare, nullptr), DDI_ERROR);
}

TEST(Fonts, FontObjectCarriesItsMetricsAndTransform) {
    IFIMETRICS ifi{};
    // An arbitrary value; only the pointer to ifi is checked.
    ifi.fwdUnitsPerEm = 8782;
    FontObject font(3, &ifi, XFORML{2, 0, 0, 2, 0, 0});
    EXPECT_EQ(FONTOBJ_pifi(&font), &ifi);
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(&font);
    ASSERT_NE(pxo, nullptr);
    EXPECT_EQ(XFORMOBJ_iGetXform(pxo, nullptr), GX_SCALE);
    // The first constructor argument is read back as iFace.
    EXPECT_EQ(font.iFace, 3u);
    FONTOBJ bare{};
    EXPECT_EQ(FONTOBJ_pifi(&bare), nullptr);
}

}  // namespace
