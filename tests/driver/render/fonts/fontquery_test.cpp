// The faces the engine is told of, their metrics, the glyph set and the
// font-data queries, through an enabled device.
#include "tests/driver/render/fonts/font_fixture.h"

#include <cmath>
#include <limits>

namespace qxtest {
namespace {

// A resolution of 0 and a value of 0 both give 0 units. 48 dots give 9994, not twice the 4998 of
// 24 dots, so the result is rounded once from the whole value rather than built up per dot.
TEST(FontUnits, ScaleFontHeight) {
    struct Case {
        LONG value, resolution;
        SHORT units;
    } cases[] = {
        {33, 305, 6871},
        {1, 305, 208},   // u = 209, below the half: one less
        {0, 305, 0},     // never negative
        {34, 305, 7080},
        {24, 305, 4998},
        {48, 305, 9994},
        {5, 305, 1041},
        {7, 0, 0},       // no resolution
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleFontHeight(c.value, c.resolution), c.units) << c.value << " @ " << c.resolution;
}

// Signs are ignored and the root is rounded up: (1, 1) gives 2, (4096, 1) gives 4097 and (46341,
// 46341) gives 65537. Results past LONG's range stop at its maximum, including the magnitude of
// kMin.
TEST(FontUnits, IntHypot) {
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    struct Case {
        LONG a, b, n;
    } cases[] = {
        {0, -5, 5}, {-7, 0, 7}, {0, 0, 0}, {3, 4, 5}, {-3, 4, 5}, {1, 1, 2}, {4096, 1, 4097},
        {kMax, 1, kMax}, {46341, 46341, 65537}, {kMax, kMax, kMax}, {kMin, 0, kMax},
    };
    for (const Case& c : cases) EXPECT_EQ(IntHypot(c.a, c.b), c.n) << c.a << ", " << c.b;
}

// SetUp enables a PDEV and reuses its pointer as the DHPDEV handed to the Drv entry points.
class FontQuery : public FontModuleFixture {
protected:
    void SetUp() override {
        FontModuleFixture::SetUp();
        pdev = EnablePdev();
        ASSERT_NE(pdev, nullptr);
        dh = reinterpret_cast<DHPDEV>(pdev);
    }

    IFIMETRICS* Query(ULONG face) {
        // The id starts at 77, so the check after the call shows that the driver wrote 0 into it.
        ULONG_PTR id = 77;
        IFIMETRICS* ifi = DrvQueryFont(dh, 0, face, &id);
        EXPECT_EQ(id, 0u);
        return ifi;
    }

    // Reads up to 40 characters at a byte offset measured from the start of the IFIMETRICS block.
    static std::u16string Name(const IFIMETRICS* ifi, PTRDIFF at) {
        return FaceOf(reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + at), 40);
    }

    PDEV* pdev = nullptr;
    DHPDEV dh = nullptr;
};

// Face numbers start at 1. Each font has four faces (regular, italic, bold, bold italic), then
// four more prefixed with "@" when its character set is 128. Face 161 is OCR-B because the 20
// fonts before it have 8 faces each (20 × 8 = 160), and its four faces put the next font at 165.
TEST_F(FontQuery, TheEngineIsToldOfFourOrEightFacesPerFont) {
    EXPECT_EQ(pdev->FontModule.FaceCount, 340);
    EXPECT_EQ(devinfo.cFonts, 340u);
    // A face's metrics are built when it is first asked for.
    for (WORD i = 0; i < pdev->FontModule.FaceCount; ++i) ASSERT_EQ(pdev->FontModule.Faces[i].Ifi, nullptr) << i;
    struct Case {
        ULONG face;
        const char16_t* name;
        USHORT weight;
        USHORT selection;
    } cases[] = {
        {1, u"ZEPA X20P", 400, FM_SEL_REGULAR},
        {2, u"ZEPA X20P", 400, FM_SEL_ITALIC},
        {3, u"ZEPA X20P", 700, FM_SEL_BOLD},
        {4, u"ZEPA X20P", 700, FM_SEL_ITALIC | FM_SEL_BOLD},
        {5, u"@ZEPA X20P", 400, FM_SEL_REGULAR},
        {161, u"ZEPA OCR-B", 400, FM_SEL_REGULAR},  // character set 0: four faces only
        {165, u"ZEPA 漢字 16", 400, FM_SEL_REGULAR},
        {340, u"@ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)", 700, FM_SEL_ITALIC | FM_SEL_BOLD},
    };
    for (const Case& c : cases) {
        IFIMETRICS* ifi = Query(c.face);
        ASSERT_NE(ifi, nullptr) << c.face;
        EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), c.name) << c.face;
        EXPECT_EQ(Name(ifi, ifi->dpwszFamilyName), c.name) << c.face;
        EXPECT_EQ(ifi->usWinWeight, c.weight) << c.face;
        EXPECT_EQ(ifi->fsSelection, c.selection) << c.face;
    }
    // Faces is indexed by face number minus one, so Faces[5] holds face 6.
    EXPECT_EQ(pdev->FontModule.Faces[5].Ifi, nullptr);  // face 6 was never asked for
    EXPECT_EQ(Query(0), nullptr);
    EXPECT_EQ(Query(341), nullptr);
    SetLastError(0);
    ULONG_PTR id = 0;
    // A pointer to a local variable is not an enabled device, so the query fails and sets
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(DrvQueryFont(reinterpret_cast<DHPDEV>(&id), 0, 1, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// "ZEPA X20P" at 305 dpi: ascent 7, height 9, average 5, maximum 10 dots,
// proportional, family 0x20, character set 128. At 10 points the height is
// (3050 + 71) / 72 = 43 dots; ascent (7 * 43 + 8) / 9 = 34, average 24,
// maximum 48; in font units 7080, 4998 and 9994.
TEST_F(FontQuery, MetricsOfTheFirstFace) {
    const IFIMETRICS* ifi = Query(1);
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(ifi->cjThis, 644u);
    // "ZEPA X20P" has 9 characters, so the style and unique names at 192 + 18 point at the face
    // name's terminating zero and read as empty.
    EXPECT_EQ(ifi->dpwszFaceName, 192);
    EXPECT_EQ(ifi->dpwszStyleName, 192 + 18);
    EXPECT_EQ(ifi->dpwszUniqueName, 192 + 18);
    EXPECT_EQ(ifi->dpFontSim, 0);
    EXPECT_EQ(ifi->jWinCharSet, 128);
    // 0x22 combines pitch 2 and family 0x20 from the attribute row for id 1.
    EXPECT_EQ(ifi->jWinPitchAndFamily, 0x22);
    EXPECT_EQ(ifi->flInfo, FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP |
                               FM_INFO_NOT_CONTIGUOUS | FM_INFO_RIGHT_HANDED | FM_INFO_OPTICALLY_FIXED_PITCH |
                               FM_INFO_DBCS_FIXED_PITCH);
    EXPECT_EQ(ifi->fsType, 2);
    // The descender is 8782 - 7080 = 1702. It is positive in the Win field and negative in the Mac
    // and Typo fields.
    EXPECT_EQ(ifi->fwdUnitsPerEm, 8782);
    EXPECT_EQ(ifi->fwdLowestPPEm, 1);
    EXPECT_EQ(std::vector<int>({ifi->fwdWinAscender, ifi->fwdMacAscender, ifi->fwdTypoAscender}),
              std::vector<int>({7080, 7080, 7080}));
    EXPECT_EQ(std::vector<int>({ifi->fwdWinDescender, ifi->fwdMacDescender, ifi->fwdTypoDescender}),
              std::vector<int>({1702, -1702, -1702}));
    EXPECT_EQ(ifi->fwdMacLineGap, 0);
    EXPECT_EQ(ifi->fwdAveCharWidth, 4998);
    EXPECT_EQ(ifi->fwdMaxCharInc, 9994);
    EXPECT_EQ(ifi->fwdCapHeight, 8782);
    // Strikeout is half the ascender: 7080 / 2 = 3540.
    EXPECT_EQ(ifi->fwdStrikeoutPosition, 3540);
    EXPECT_EQ(ifi->fwdUnderscorePosition, 0);
    EXPECT_EQ(std::vector<int>({ifi->chFirstChar, ifi->chLastChar, ifi->chDefaultChar, ifi->chBreakChar}),
              std::vector<int>({32, 223, 0xA5, 0x20}));
    EXPECT_EQ(std::vector<int>({ifi->wcFirstChar, ifi->wcLastChar, ifi->wcDefaultChar, ifi->wcBreakChar}),
              std::vector<int>({0, 0xFFE5, 0xFF65, 0x20}));
    EXPECT_EQ(std::vector<LONG>({ifi->ptlAspect.x, ifi->ptlAspect.y, ifi->ptlCaret.x, ifi->ptlCaret.y}),
              std::vector<LONG>({305, 305, 0, 1}));
    EXPECT_EQ(std::vector<LONG>({ifi->rclFontBox.left, ifi->rclFontBox.top, ifi->rclFontBox.right,
                                 ifi->rclFontBox.bottom}),
              std::vector<LONG>({0, 7080, 9994, -1702}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ifi->achVendId), 4), "Unkn");
    EXPECT_EQ(std::vector<int>({ifi->panose.bFamilyType, ifi->panose.bSerifStyle, ifi->panose.bWeight,
                                ifi->panose.bProportion}),
              std::vector<int>({0, 11, 5, 0}));

    // Advance widths: 'A' is 5 dots -> (5 * 24 + 4) / 5 = 24 -> 4998; 'I' is
    // 1 dot -> 5 -> 1041; a code of no width takes the average; a double-byte
    // code the maximum.
    const FACERECORD& face = pdev->FontModule.Faces[0];
    EXPECT_EQ(GetCharWidth(&face, u'A'), 4998);
    EXPECT_EQ(GetCharWidth(&face, u'I'), 1041);
    EXPECT_EQ(GetCharWidth(&face, 0x80), 4998);
    EXPECT_EQ(GetCharWidth(&face, 0x82A0), 9994);
}

TEST_F(FontQuery, SimulatedFacesCarryTheirDifferences) {
    struct Sim {
        ULONG face;
        PTRDIFF bold, italic, boldItalic;
    } sims[] = {{2, 0, 12, 0}, {3, 12, 0, 0}, {4, 12, 32, 52}};
    for (const Sim& s : sims) {
        const IFIMETRICS* ifi = Query(s.face);
        ASSERT_NE(ifi, nullptr);
        ASSERT_EQ(ifi->dpFontSim, 212) << s.face;  // after "ZEPA X20P" and its terminator
        const BYTE* base = reinterpret_cast<const BYTE*>(ifi) + ifi->dpFontSim;
        const FONTSIM sim = At<FONTSIM>(base, 0);
        EXPECT_EQ(std::vector<PTRDIFF>({sim.dpBold, sim.dpItalic, sim.dpBoldItalic}),
                  std::vector<PTRDIFF>({s.bold, s.italic, s.boldItalic}))
            << s.face;
    }
    const IFIMETRICS* ifi = Query(4);
    const BYTE* base = reinterpret_cast<const BYTE*>(ifi) + ifi->dpFontSim;
    const FONTDIFF bold = At<FONTDIFF>(base, 12);
    // The bold difference adds one unit to the average and maximum widths (4998 to 4999, 9994 to
    // 9995) and sets weight 700.
    EXPECT_EQ(std::vector<int>({bold.bWeight, bold.usWinWeight, bold.fwdAveCharWidth, bold.fwdMaxCharInc}),
              std::vector<int>({8, 700, 4999, 9995}));
    const FONTDIFF italic = At<FONTDIFF>(base, 32);
    EXPECT_EQ(italic.fsSelection & FM_SEL_ITALIC, FM_SEL_ITALIC);
    // Italic slants the caret to (1, 3) and leaves the average width at 4998; bold italic takes
    // both changes.
    EXPECT_EQ(std::vector<LONG>({italic.ptlCaret.x, italic.ptlCaret.y}), std::vector<LONG>({1, 3}));
    EXPECT_EQ(italic.fwdAveCharWidth, 4998);
    const FONTDIFF both = At<FONTDIFF>(base, 52);
    EXPECT_EQ(both.fsSelection, FM_SEL_ITALIC | FM_SEL_BOLD);
    EXPECT_EQ(std::vector<LONG>({both.fwdAveCharWidth, both.ptlCaret.y}), std::vector<LONG>({4999, 3}));
}

// Ligature and kerning queries return nothing. Face 1 and face 340 return the same glyph-set
// pointer, so the set is shared. Each glyph handle is the character's Shift-JIS code: the first
// run maps 0x20 to 0x7E onto themselves, U+3042 maps to 0x82A0 and U+2170 to 0xFA40.
TEST_F(FontQuery, FontTreeAnswersTheShiftJisGlyphSet) {
    ULONG_PTR id = 5;
    EXPECT_EQ(DrvQueryFontTree(dh, 0, 1, QFT_LIGATURES, &id), nullptr);
    EXPECT_EQ(DrvQueryFontTree(dh, 0, 1, QFT_KERNPAIRS, &id), nullptr);
    const auto* set = static_cast<const FD_GLYPHSET*>(DrvQueryFontTree(dh, 0, 1, QFT_GLYPHSET, &id));
    EXPECT_EQ(id, 0u);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set, DrvQueryFontTree(dh, 0, 340, QFT_GLYPHSET, &id));
    EXPECT_EQ(set->cGlyphsSupported, 7484u);
    EXPECT_EQ(set->cRuns, 4247u);
    EXPECT_EQ(set->awcrun[0].wcLow, 0x20);
    EXPECT_EQ(set->awcrun[0].cGlyphs, 95);
    for (HGLYPH i = 0; i < 95; ++i) EXPECT_EQ(set->awcrun[0].phg[i], 0x20 + i);
    HGLYPH a = 0, roman = 0;
    ULONG glyphs = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        glyphs += run.cGlyphs;
        for (USHORT g = 0; g < run.cGlyphs; ++g) {
            if (run.wcLow + g == 0x3042) a = run.phg[g];
            if (run.wcLow + g == 0x2170) roman = run.phg[g];
        }
    }
    // The run lengths add up to cGlyphsSupported.
    EXPECT_EQ(glyphs, 7484u);
    EXPECT_EQ(a, 0x82A0u);
    EXPECT_EQ(roman, 0xFA40u);
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontTree(nullptr, 0, 1, QFT_GLYPHSET, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A transform of 1/16: font units become 28.4 values of the same number.
XFORML Sixteenth() { return XFORML{0.0625f, 0, 0, 0.0625f, 0, 0}; }

// The 28.4 values are rounded to the nearest multiple of 16: 4998 / 16 = 312.375 gives 4992, 7080
// / 16 = 442.5 gives 7088, and -1702 gives -1696. The query also stores the font's transform in
// the face record. Without a GLYPHDATA buffer the call still returns 0.
TEST_F(FontQuery, GlyphAdvanceAndInk) {
    qx::engine::FontObject font(1, Query(1), Sixteenth());
    GLYPHDATA gd{};
    ASSERT_EQ(DrvQueryFontData(dh, &font, QFD_GLYPHANDBITMAP, u'A', &gd, nullptr, 0), 0);
    // (4096, 0) -> 4096 in 28.4; 4096 * 4998 >> 12 = 4998, rounded 4992.
    EXPECT_EQ(gd.hg, static_cast<HGLYPH>(u'A'));
    EXPECT_EQ(gd.ptqD.x.u.HighPart, 4992);
    EXPECT_EQ(gd.ptqD.x.u.LowPart, 0u);
    EXPECT_EQ(gd.ptqD.y.u.HighPart, 0);
    EXPECT_EQ(gd.fxD, 4992);
    EXPECT_EQ(gd.fxAB, 4992);
    EXPECT_EQ(gd.fxA, 0);
    EXPECT_EQ(gd.fxInkTop, 7088);      // 7080 rounded
    EXPECT_EQ(gd.fxInkBottom, -1696);  // -1702 rounded
    const FACERECORD& face = pdev->FontModule.Faces[0];
    EXPECT_FLOAT_EQ(face.Xform[0], 0.0625f);
    EXPECT_FLOAT_EQ(face.Xform[3], 0.0625f);
    EXPECT_EQ(DrvQueryFontData(dh, &font, QFD_GLYPHANDBITMAP, u'A', nullptr, nullptr, 0), 0);
}

TEST_F(FontQuery, MaximumExtents) {
    // "ZEPA OCR-B" is of fixed pitch, so its extents carry lD.
    qx::engine::FontObject font(161, Query(161), Sixteenth());
    const IFIMETRICS* ifi = Query(161);
    ASSERT_TRUE(ifi->flInfo & FM_INFO_CONSTANT_WIDTH);
    // The extents size, 124, is returned both without a buffer and with one that is large enough.
    EXPECT_EQ(DrvQueryFontData(dh, &font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
    FD_DEVICEMETRICS dm{};
    ASSERT_EQ(DrvQueryFontData(dh, &font, QFD_MAXEXTENTS, 0, nullptr, &dm, sizeof dm), 124);
    EXPECT_FLOAT_EQ(dm.pteBase.x, 1.0f);
    EXPECT_FLOAT_EQ(dm.pteBase.y, 0.0f);
    EXPECT_FLOAT_EQ(dm.pteSide.x, 0.0f);
    EXPECT_FLOAT_EQ(dm.pteSide.y, -1.0f);
    const LONG cx = std::lround(ifi->fwdMaxCharInc / 16.0);
    EXPECT_EQ(dm.cxMax, static_cast<ULONG>(cx));
    EXPECT_EQ(dm.lD, cx);
    // Ascender and descender are rounded to multiples of 16 by adding 8 and clearing the low four
    // bits.
    EXPECT_EQ(dm.fxMaxAscender, (ifi->rclFontBox.top + 8) & ~15);
    EXPECT_EQ(dm.fxMaxDescender, (-ifi->rclFontBox.bottom + 8) & ~15);
    EXPECT_EQ(dm.ptlStrikeOut.y, std::lround(-ifi->fwdStrikeoutPosition / 16.0));

    // A buffer too small for the extents is refused, not overrun.
    BYTE small[64] = {};
    // 64 bytes are fewer than the 124 needed, so the call returns FD_ERROR and all 64 bytes stay
    // zero.
    EXPECT_EQ(DrvQueryFontData(dh, &font, QFD_MAXEXTENTS, 0, nullptr, small, sizeof small),
              static_cast<LONG>(FD_ERROR));
    EXPECT_EQ(std::count(std::begin(small), std::end(small), 0), 64);
}

TEST_F(FontQuery, FontDataErrors) {
    qx::engine::FontObject good(1, Query(1), Sixteenth());
    qx::engine::FontObject zero(0, Query(1), Sixteenth());
    qx::engine::FontObject above(341, Query(1), Sixteenth());
    const LONG error = static_cast<LONG>(FD_ERROR);
    GLYPHDATA gd{};
    // Outline and TrueType bitmap modes are refused, as are face numbers 0 and 341 (past the 340
    // faces) and a null font object. Only the bad device handle is checked for
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(DrvQueryFontData(dh, &good, QFD_GLYPHANDOUTLINE, u'A', &gd, nullptr, 0), error);
    EXPECT_EQ(DrvQueryFontData(dh, &good, QFD_TT_GLYPHANDBITMAP, u'A', &gd, nullptr, 0), error);
    EXPECT_EQ(DrvQueryFontData(dh, &zero, QFD_GLYPHANDBITMAP, u'A', &gd, nullptr, 0), error);
    EXPECT_EQ(DrvQueryFontData(dh, &above, QFD_GLYPHANDBITMAP, u'A', &gd, nullptr, 0), error);
    EXPECT_EQ(DrvQueryFontData(dh, nullptr, QFD_GLYPHANDBITMAP, u'A', &gd, nullptr, 0), error);
    SetLastError(0);
    EXPECT_EQ(DrvQueryFontData(reinterpret_cast<DHPDEV>(&gd), &good, QFD_GLYPHANDBITMAP, u'A', &gd, nullptr, 0),
              error);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(FontQuery, CreateAndDownloadFontsAddFaces) {
    // A name of the full 31 characters: its vertical faces are "@" and all of it.
    const std::u16string deco = u"Deco-56789012345678901234567890";
    // Face 325 is the decorated font's first face, since 40 own fonts with eight faces and OCR-B
    // with four fill 324. Its vertical faces start four later, at 329.
    ASSERT_EQ(deco.size(), 31u);
    PutCreateFonts({DecoFont(deco.c_str(), u"X21", 2, 0), BarFont(u"Bar1D", 0x2008, 100), BarFont(u"Bar2D", 0x2008, 1800)});
    PDEV* other = EnablePdev();
    ASSERT_NE(other, nullptr);
    // 340 + 8 (decorated, Shift-JIS) + 4 (one-dimensional barcode) + 8 (two-dimensional).
    EXPECT_EQ(other->FontModule.FaceCount, 360);
    EXPECT_EQ(devinfo.cFonts, 360u);
    ULONG_PTR id = 0;
    const IFIMETRICS* ifi = DrvQueryFont(reinterpret_cast<DHPDEV>(other), 0, 325, &id);
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), deco);
    IFIMETRICS* vertical = DrvQueryFont(reinterpret_cast<DHPDEV>(other), 0, 329, &id);
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(Name(vertical, vertical->dpwszFamilyName), u"@" + deco);
    qx::engine::FontObject font(329, vertical, Sixteenth());
    EXPECT_EQ(DrvQueryFontData(reinterpret_cast<DHPDEV>(other), &font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 124);
}

}  // namespace
}  // namespace qxtest

namespace qxtest {
namespace {

// Through the engine's print host and the driver module itself: the engine
// enumerates every face and finds the glyph set in the module's resources.
TEST_F(FontModuleFixture, TheEngineEnumeratesTheDeviceFontsOfTheModule) {
    // The engine host enables the device from the loaded driver module. QueryFonts lists the faces
    // from index 0, so faces[4] is face 5, the first "@" face.
    auto device = EnableDevice();
    ASSERT_NE(device, nullptr);
    std::vector<IFIMETRICS*> faces = device->QueryFonts();
    ASSERT_EQ(faces.size(), 340u);
    EXPECT_EQ(std::count(faces.begin(), faces.end(), nullptr), 0);
    auto name = [](const IFIMETRICS* ifi) {
        return FaceOf(reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName), 40);
    };
    EXPECT_EQ(name(faces[0]), u"ZEPA X20P");
    EXPECT_EQ(name(faces[4]), u"@ZEPA X20P");
    // The glyph set for face 1 is found in the module's resources and holds the same counts and
    // first handle as the direct query.
    const FD_GLYPHSET* set = device->QueryGlyphSet(1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cGlyphsSupported, 7484u);
    EXPECT_EQ(set->awcrun[0].phg[0], 0x20u);
}

}  // namespace
}  // namespace qxtest
