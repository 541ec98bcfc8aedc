// Block transfers on engine bitmaps: raster operations, masks, colour
// translation, clipping, brushes and EngPaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/core/error.h"
#include "platform/engine/engine.h"

using namespace qx::engine;

namespace {

// Callers pass right and bottom one past the last pixel, so Rect(0, 0, 8, 1) covers eight pixels
// of a single row.
RECTL Rect(LONG l, LONG t, LONG r, LONG b) { return RECTL{l, t, r, b}; }

// Eight pixels, one for each combination of pattern P, source S and
// destination D: pixel x has P = bit 2, S = bit 1, D = bit 0 of x.
struct RopCase {
    // The ROP4 under test; the same value goes to EngBitBlt unchanged.
    ROP4 rop4;
    // One character per pixel, left to right, as Bitmap::Picture prints the destination after the
    // blit.
    const char* expected;
};

class RopTest : public ::testing::TestWithParam<RopCase> {};

// Pixel x reads D from dst "01010101", S from src "00110011" and P from the pattern below, so
// expected[x] is the ROP's answer for that one triple. For example, SRCAND at x = 3 (P 0, S 1, D
// 1) gives 1.
TEST_P(RopTest, EachCombinationOfPatternSourceAndDestination) {
    Bitmap dst(8, 1, BMF_1BPP), src(8, 1, BMF_1BPP);
    dst.Draw({"01010101"});
    src.Draw({"00110011"});
    // An 8 x 1 pattern brush; with its origin at (0, 0), pattern pixel x falls on destination
    // pixel x.
    BrushObject pattern(8, 1, {0, 0, 0, 0, 1, 1, 1, 1});
    RECTL r = Rect(0, 0, 8, 1);
    POINTL at{0, 0};
    ASSERT_TRUE(EngBitBlt(dst.Obj(), src.Obj(), nullptr, nullptr, nullptr, &r, &at, nullptr, &pattern, &at,
                          GetParam().rop4));
    EXPECT_EQ(dst.Picture(), GetParam().expected);
}

// MERGECOPY (P and S) is 1 only at x = 6 and 7, where both bits are set, which gives "00000011".
// PATPAINT (P or not S or D) is 0 only at x = 2, where P = 0, S = 1 and D = 0.
INSTANTIATE_TEST_SUITE_P(Rops, RopTest,
                         ::testing::Values(RopCase{ROP4_SRCCOPY, "00110011"}, RopCase{ROP4_SRCAND, "00010001"},
                                           RopCase{ROP4_SRCPAINT, "01110111"}, RopCase{ROP4_SRCINVERT, "01100110"},
                                           RopCase{ROP4_NOTSRCCOPY, "11001100"}, RopCase{ROP4_SRCERASE, "00100010"},
                                           RopCase{ROP4_NOTSRCERASE, "10001000"}, RopCase{ROP4_MERGEPAINT, "11011101"},
                                           RopCase{ROP4_PATCOPY, "00001111"}, RopCase{ROP4_PATINVERT, "01011010"},
                                           RopCase{ROP4_MERGECOPY, "00000011"}, RopCase{ROP4_PATPAINT, "11011111"},
                                           RopCase{ROP4_DSTINVERT, "10101010"}, RopCase{ROP4_BLACKNESS, "00000000"},
                                           RopCase{ROP4_WHITENESS, "11111111"}));

// A ROP4 whose two bytes differ needs the mask; each pixel picks its byte by the mask bit at the
// same offset.
TEST(EngBitBlt, MaskChoosesForegroundOrBackgroundRop) {
    Bitmap dst(4, 1, BMF_1BPP), src(4, 1, BMF_1BPP), mask(4, 1, BMF_1BPP);
    dst.Draw({"0011"});
    src.Draw({"1010"});
    mask.Draw({"1100"});
    RECTL r = Rect(0, 0, 4, 1);
    POINTL at{0, 0};
    // Foreground SRCCOPY where the mask is 1, background DSTINVERT where 0.
    ASSERT_TRUE(EngBitBlt(dst.Obj(), src.Obj(), mask.Obj(), nullptr, nullptr, &r, &at, &at, nullptr, nullptr,
                          0x55CC));
    // Mask "1100" copies src "10" into pixels 0 and 1, and inverts dst "11" to "00" in pixels 2
    // and 3, giving "1000".
    EXPECT_EQ(dst.Picture(), "1000");
}

// Source and destination are one bitmap, shifted by one pixel.
TEST(EngBitBlt, OverlappingCopyReadsTheSourceBeforeWriting) {
    Bitmap bm(6, 1, BMF_8BPP);
    bm.Draw({"123456"});
    RECTL r = Rect(1, 0, 6, 1);
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(bm.Obj(), bm.Obj(), nullptr, nullptr, &r, &at));
    // Pixels 1 to 5 receive the old pixels 0 to 4. A forward pixel-by-pixel copy would reread its
    // own output and give "111111".
    EXPECT_EQ(bm.Picture(), "112345");
}

// When the destination rectangle is clipped, the source point moves by the same amount.
TEST(EngBitBlt, SourceOffsetAndDestinationEdgesClipToTheSurface) {
    Bitmap dst(4, 2, BMF_8BPP), src(4, 2, BMF_8BPP);
    src.Draw({"1234", "5678"});
    RECTL r = Rect(2, -1, 6, 1);  // reaches above and right of the destination
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(dst.Obj(), src.Obj(), nullptr, nullptr, &r, &at));
    // The rectangle is clipped to (2, 0)-(4, 1). Dropping the row above shifts the source down by
    // one row, so dst (2, 0) reads src (0, 1), giving "56".
    EXPECT_EQ(dst.Picture(), "0056\n0000");
}

// Each rejected call must leave the destination as it was and report the reason through the last
// error.
TEST(EngBitBlt, MissingOperandsFailWithInvalidParameter) {
    Bitmap dst(2, 2, BMF_1BPP);
    RECTL r = Rect(0, 0, 2, 2);
    // The last error is cleared first, so the check below sees a code set by this call.
    SetLastError(0);
    // SRCCOPY reads a source, and none is given.
    EXPECT_FALSE(EngBitBlt(dst.Obj(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr,
                           ROP4_SRCCOPY));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    // PATCOPY reads a brush, and none is given.
    EXPECT_FALSE(EngBitBlt(dst.Obj(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr,
                           ROP4_PATCOPY));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A ROP that reads neither needs neither.
    EXPECT_TRUE(EngBitBlt(dst.Obj(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr,
                          ROP4_WHITENESS));
    EXPECT_EQ(dst.Picture(), "11\n11");
}

// ---------------------------------------------------------------------------
// Colour translation.

struct XlateCase {
    // Only used to name each instantiated test.
    const char* name;
    // A BMF_ format constant; the source bitmap and its default palette both come from it.
    ULONG format;
    // These values go straight into the bitmap with Put, so each one must be valid for the format
    // above.
    ULONG white, black, red, lightGrey;  // pixel values of the source format
};

class TranslateTest : public ::testing::TestWithParam<XlateCase> {};

// The source holds white, black, red and light grey in pixels 0 to 3. Each pixel maps to the
// nearer of the two entries in the one-bit default palette, in which 1 is white.
TEST_P(TranslateTest, SourceColoursReachTheOneBitPaletteByNearestColour) {
    const XlateCase& c = GetParam();
    Bitmap src(4, 1, c.format), dst(4, 1, BMF_1BPP);
    src.Put(0, 0, c.white);
    src.Put(1, 0, c.black);
    src.Put(2, 0, c.red);
    src.Put(3, 0, c.lightGrey);
    dst.Draw({"0101"});
    // The source format's default palette is translated to the one-bit default palette.
    XlateObject xlate(Palette::DefaultFor(c.format), Palette::DefaultFor(BMF_1BPP));
    RECTL r = Rect(0, 0, 4, 1);
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(dst.Obj(), src.Obj(), nullptr, &xlate, &r, &at));
    // Red (255, 0, 0) lies nearer black than white; light grey nearer white.
    EXPECT_EQ(dst.Picture(), "1001");
}

// The name lambda gives each instance a suffix such as bpp8 instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Formats, TranslateTest,
    ::testing::Values(XlateCase{"bpp4", BMF_4BPP, 15, 0, 9, 7}, XlateCase{"bpp8", BMF_8BPP, 255, 0, 76, 200},
                      XlateCase{"bpp16", BMF_16BPP, 0x7FFF, 0, 0x7C00, 0x6318},
                      XlateCase{"bpp24", BMF_24BPP, 0xFFFFFF, 0, 0xFF0000, 0xC8C8C8},
                      XlateCase{"bpp32", BMF_32BPP, 0xFFFFFF, 0, 0xFF0000, 0xC8C8C8}),
    [](const auto& info) { return std::string(info.param.name); });

// A table translation maps source index i to entry i, so "012" becomes "789".
TEST(Translate, TableAndMonoTranslations) {
    Bitmap src(3, 1, BMF_8BPP), dst(3, 1, BMF_8BPP);
    src.Draw({"012"});
    XlateObject table({7, 8, 9});
    RECTL r = Rect(0, 0, 3, 1);
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(dst.Obj(), src.Obj(), nullptr, &table, &r, &at));
    EXPECT_EQ(dst.Picture(), "789");
    // A single index lookup gives the same answer as the blit.
    EXPECT_EQ(XLATEOBJ_iXlate(&table, 2), 9u);

    // Colour to monochrome: the background colour becomes white, all else black.
    Palette colours = Palette::Indexed({RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255)});
    // With blue (index 1) as the background, src "012" becomes "010". The 8 bpp source from the
    // table case is reused.
    auto mono = XlateObject::ToMono(colours, Palette::DefaultFor(BMF_1BPP), RGB(0, 0, 255));
    Bitmap bw(3, 1, BMF_1BPP);
    ASSERT_TRUE(EngCopyBits(bw.Obj(), src.Obj(), nullptr, mono.get(), &r, &at));
    EXPECT_EQ(bw.Picture(), "010");
}

// The source palette has two entries: white at 0 and black at 1.
TEST(Translate, GetPaletteAnswersTheSourceEntries) {
    XlateObject xlate(Palette::Indexed({RGB(255, 255, 255), RGB(0, 0, 0)}), Palette::DefaultFor(BMF_1BPP));
    ULONG entries[2] = {};
    // The return value is the number of entries written, which is capped by the count requested.
    ASSERT_EQ(XLATEOBJ_cGetPalette(&xlate, XO_SRCPALETTE, 2, entries), 2u);
    // RGB(255, 255, 255) is read back as 0xFFFFFF, with red in the low byte.
    EXPECT_EQ(entries[0], 0xFFFFFFu);
    EXPECT_EQ(entries[1], 0u);
    // Two indexed palettes give a table translation.
    EXPECT_EQ(xlate.flXlate & XO_TABLE, XO_TABLE);
    EXPECT_EQ(XLATEOBJ_iXlate(&xlate, 0), 1u);  // white source index 0 -> white 1
}

// ---------------------------------------------------------------------------
// Clipping.

TEST(Clip, RectangleAndListLimitTheDrawing) {
    // The first argument is the pixel value a solid brush writes: 0 here and 1 for the white pen
    // below. The grey brushes pass 0xFFFFFFFF instead and get a halftone or a driver realisation.
    BrushObject black(0, RGB(0, 0, 0));
    RECTL all = Rect(0, 0, 6, 3);
    {
        Bitmap bm(6, 3, BMF_1BPP);
        bm.Fill(1);
        // Only columns 1 and 2 of rows 1 and 2 lie inside both the clip and the blit rectangle, so
        // only those four pixels turn black.
        ClipObject clip(Rect(1, 1, 3, 3));
        ASSERT_TRUE(EngBitBlt(bm.Obj(), nullptr, nullptr, &clip, nullptr, &all, nullptr, nullptr, &black, nullptr,
                              ROP4_PATCOPY));
        EXPECT_EQ(bm.Picture(), "111111\n100111\n100111");
    }
    {
        Bitmap bm(6, 3, BMF_1BPP);
        bm.Fill(1);
        // Two rectangles make the clip complex. The single pixel (0, 0) and columns 4 and 5 of
        // rows 1 and 2 turn black.
        ClipObject clip(std::vector<RECTL>{Rect(0, 0, 1, 1), Rect(4, 1, 6, 3)});
        EXPECT_EQ(clip.iDComplexity, DC_COMPLEX);
        ASSERT_TRUE(EngBitBlt(bm.Obj(), nullptr, nullptr, &clip, nullptr, &all, nullptr, nullptr, &black, nullptr,
                              ROP4_PATCOPY));
        EXPECT_EQ(bm.Picture(), "011111\n111100\n111100");
    }
}

// The three rectangles are given out of order, so the enumeration order has to come from the
// direction argument.
TEST(Clip, EnumerationFollowsDirectionAndBufferSize) {
    ClipObject clip(std::vector<RECTL>{Rect(5, 5, 6, 6), Rect(0, 5, 1, 6), Rect(3, 0, 4, 1)});
    // With a limit of 2 and three rectangles, cEnumStart answers 0xFFFFFFFF rather than a count.
    EXPECT_EQ(CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);
    // A limit of 0 puts no cap on the count, so the true total of 3 comes back.
    ASSERT_EQ(CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 3u);
    // Room for two rectangles: two now, more to come; then the last one.
    struct {
        // Count of rectangles written by the last bEnum call.
        ULONG c;
        // Room for two rectangles; sizeof buffer is how bEnum learns that.
        RECTL arcl[2];
    } buffer{};
    // RIGHTDOWN orders by row first, top to bottom, then left to right: (3, 0), then (0, 5) and
    // (5, 5). TRUE means rectangles remain.
    EXPECT_TRUE(CLIPOBJ_bEnum(&clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer)));
    ASSERT_EQ(buffer.c, 2u);
    EXPECT_EQ(buffer.arcl[0].left, 3);
    EXPECT_EQ(buffer.arcl[1].left, 0);
    EXPECT_FALSE(CLIPOBJ_bEnum(&clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer)));
    ASSERT_EQ(buffer.c, 1u);
    EXPECT_EQ(buffer.arcl[0].left, 5);
    // Left to right reversed, bottom up.
    CLIPOBJ_cEnumStart(&clip, TRUE, CT_RECTANGLES, CD_LEFTUP, 0);
    CLIPOBJ_bEnum(&clip, sizeof buffer, reinterpret_cast<ULONG*>(&buffer));
    EXPECT_EQ(buffer.arcl[0].left, 5);
    EXPECT_EQ(buffer.arcl[1].left, 0);
}

// ---------------------------------------------------------------------------
// Brushes and EngPaint.

TEST(Brush, PatternTilesFromTheBrushOrigin) {
    // A 2 x 2 pattern with rows "12" and "34".
    Bitmap bm(5, 2, BMF_8BPP);
    BrushObject pattern(2, 2, {1, 2, 3, 4});
    RECTL r = Rect(0, 0, 5, 2);
    // Pixel (x, y) takes pattern cell ((x - 1) mod 2, (y - 1) mod 2). Pixel (0, 0) therefore reads
    // cell (1, 1), which is 4, and pixel (0, 1) reads cell (1, 0), which is 2.
    POINTL origin{1, 1};
    ASSERT_TRUE(EngBitBlt(bm.Obj(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &pattern, &origin,
                          ROP4_PATCOPY));
    EXPECT_EQ(bm.Picture(), "43434\n21212");
}

TEST(Brush, AColourTheSurfaceLacksIsHalftoned) {
    Bitmap bm(8, 8, BMF_1BPP);
    // No pixel value is given and the surface is one-bit, so grey has to be halftoned.
    BrushObject grey(0xFFFFFFFF, RGB(128, 128, 128));
    RECTL r = Rect(0, 0, 8, 8);
    ASSERT_TRUE(EngBitBlt(bm.Obj(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, &grey, nullptr,
                          ROP4_PATCOPY));
    // Only white cells are counted, so any arrangement of the thresholds over the 8 x 8 cell
    // passes.
    std::string picture = bm.Picture();
    // Grey 128 against the thresholds 2, 6, ..., 254: 32 of 64 cells white.
    EXPECT_EQ(std::count(picture.begin(), picture.end(), '1'), 32);
}

struct PaintCase {
    // A mix whose low and high bytes both hold one R2_ code, as in 0x0D0D.
    ULONG mix;
    const char* expected;
};

class PaintTest : public ::testing::TestWithParam<PaintCase> {};

// The clip covers only the top row, so the bottom row stays "0101" in every case. The white pen
// writes 1.
TEST_P(PaintTest, MixCombinesPenAndDestinationInsideTheClip) {
    Bitmap bm(4, 2, BMF_1BPP);
    bm.Draw({"0101", "0101"});
    BrushObject pen(1, RGB(255, 255, 255));
    ClipObject clip(Rect(0, 0, 4, 1));
    ASSERT_TRUE(EngPaint(bm.Obj(), &clip, &pen, nullptr, GetParam().mix));
    EXPECT_EQ(bm.Picture(), GetParam().expected);
}

// 0x0D0D copies the pen into the top row, giving "1111". XORPEN and NOT both flip "0101" to
// "1010". MASKPEN (pen 1 and D) leaves it as it was. NOTCOPYPEN writes the inverted pen, 0.
INSTANTIATE_TEST_SUITE_P(Mixes, PaintTest,
                         ::testing::Values(PaintCase{0x0D0D, "1111\n0101"}, PaintCase{R2_XORPEN, "1010\n0101"},
                                           PaintCase{R2_NOT, "1010\n0101"}, PaintCase{R2_MASKPEN, "0101\n0101"},
                                           PaintCase{R2_NOTCOPYPEN, "0000\n0101"}, PaintCase{R2_NOP, "0101\n0101"}));

// A device whose driver realises brushes, as the print host registers one.
BOOL RealizeForTest(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
    // Only dither requests are realised; a refusal leaves the brush without a realisation.
    if (!(iHatch & RB_DITHERCOLOR)) return FALSE;
    // The allocation is attached to pbo, and later BRUSHOBJ_pvGetRbrush calls hand back this same
    // block.
    auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, sizeof(ULONG)));
    *rb = iHatch;
    return TRUE;
}

TEST(Brush, GetRbrushAsksTheTargetDeviceOnce) {
    // These handles only serve as lookup keys for the registry.
    HDEV hdev = reinterpret_cast<HDEV>(0x1234);
    DeviceInfo info;
    info.dhpdev = reinterpret_cast<DHPDEV>(0x5678);
    info.hooks = {{INDEX_DrvRealizeBrush, ToPfn(&RealizeForTest)}};
    RegisterDevice(hdev, info);
    Bitmap bm(8, 8, BMF_1BPP);
    // Associating the surface copies the device's dhpdev into the SURFOBJ, which the next check
    // confirms.
    ASSERT_TRUE(EngAssociateSurface(bm.Handle(), hdev, 0));
    EXPECT_EQ(bm.Obj()->dhpdev, info.dhpdev);

    BrushObject grey(0xFFFFFFFF, RGB(128, 128, 128));
    // The realisation is requested from the device that owns this surface.
    grey.target = bm.Obj();
    auto* rb = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(&grey));
    ASSERT_NE(rb, nullptr);
    // The driver stored the iHatch it received, so the brush was realised with RB_DITHERCOLOR
    // combined with its RGB.
    EXPECT_EQ(*rb, RB_DITHERCOLOR | RGB(128, 128, 128));
    // The second call returns the cached pointer without calling the driver again, as realizeCalls
    // shows.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&grey), rb);
    EXPECT_EQ(grey.realizeCalls, 1);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(&grey), RGB(128, 128, 128));

    // A hatch the driver refuses leaves the brush without a realisation.
    BrushObject hatch(0xFFFFFFFF, 0);
    hatch.target = bm.Obj();
    hatch.iHatch = HS_CROSS;
    // HS_CROSS lacks RB_DITHERCOLOR, so RealizeForTest returns FALSE and the answer is null.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&hatch), nullptr);
    // Unregistering keeps this fake handle from staying visible to later tests.
    UnregisterDevice(hdev);
}

// ---------------------------------------------------------------------------
// Bitmaps.

TEST(Bitmaps, RowsAreAlignedAndBottomUpBitmapsStartAtTheLastRow) {
    // The first bitmap is 10 pixels wide, one-bit and top-down. The second is 3 pixels wide,
    // 24-bit and bottom-up.
    HSURF top = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{10, 3}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    HSURF bottom = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{3, 3}, 0, BMF_24BPP, 0, nullptr));
    ASSERT_TRUE(top && bottom);
    SURFOBJ* t = EngLockSurface(top);
    SURFOBJ* b = EngLockSurface(bottom);
    // Ten bits need 2 bytes, and rows are aligned to 4 bytes. Three rows then make 12 bytes.
    EXPECT_EQ(t->lDelta, 4);
    EXPECT_EQ(t->pvScan0, t->pvBits);
    EXPECT_EQ(t->cjBits, 12u);
    // Nine bytes of pixels are padded to 12. A negative stride walks upward through memory.
    EXPECT_EQ(b->lDelta, -12);
    // Row 0 starts at the last row in memory: 2 rows of 12 bytes = 24.
    EXPECT_EQ(static_cast<uint8_t*>(b->pvScan0), static_cast<uint8_t*>(b->pvBits) + 24);
    PutPixel(b, 0, 0, 0x123456);
    // Pixels are stored low byte first, so 0x56 comes first.
    EXPECT_EQ(static_cast<uint8_t*>(b->pvBits)[24], 0x56);  // first row drawn is last in memory
    EXPECT_TRUE(EngDeleteSurface(top));
    EXPECT_TRUE(EngDeleteSurface(bottom));
    // The handle has already been deleted, so a second delete fails.
    EXPECT_FALSE(EngDeleteSurface(top));
}

TEST(Bitmaps, EraseAndBadRequests) {
    Bitmap bm(4, 2, BMF_1BPP);
    // The rectangle runs past the 4-pixel width and is clipped to columns 1 to 3 of row 0.
    RECTL r = Rect(1, 0, 9, 1);
    ASSERT_TRUE(EngEraseSurface(bm.Obj(), &r, 1));
    EXPECT_EQ(bm.Picture(), "0111\n0000");
    SetLastError(0);
    // A compressed format cannot back a raster surface.
    EXPECT_EQ(EngCreateBitmap(SIZEL{4, 4}, 0, BMF_JPEG, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A width of zero is refused.
    EXPECT_EQ(EngCreateBitmap(SIZEL{0, 4}, 0, BMF_1BPP, 0, nullptr), nullptr);
    // No device is registered under this handle, so association fails.
    EXPECT_FALSE(EngAssociateSurface(bm.Handle(), reinterpret_cast<HDEV>(0x77), 0));
    EXPECT_TRUE(EngMarkBandingSurface(bm.Handle()));
    EXPECT_TRUE(SurfaceIsBanding(bm.Handle()));
}

TEST(Palettes, CreateAndDelete) {
    ULONG colours[2] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    // The colours are read back as packed RGB values: 0 and 0xFFFFFF.
    HPALETTE pal = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0);
    ASSERT_NE(pal, nullptr);
    ASSERT_NE(LookupPalette(pal), nullptr);
    EXPECT_EQ(LookupPalette(pal)->colors, std::vector<ULONG>({0, 0xFFFFFF}));
    EXPECT_TRUE(EngDeletePalette(pal));
    // The palette has already been deleted, so deleting it again fails.
    EXPECT_FALSE(EngDeletePalette(pal));
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, colours, 0, 0, 0), nullptr);
    // A bitfield palette whose red mask is zero is refused.
    EXPECT_EQ(EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0, 0x3E0, 0x1F), nullptr);
}

TEST(CallLog, RecordsEachDrawingCallWithItsDecidingArguments) {
    Bitmap dst(4, 4, BMF_1BPP), src(4, 4, BMF_1BPP);
    // Only calls made between Start and Stop are recorded.
    CallLog::Start();
    RECTL r = Rect(0, 0, 2, 2);
    POINTL at{1, 1};
    ClipObject clip(Rect(0, 0, 1, 1));
    EngBitBlt(dst.Obj(), src.Obj(), nullptr, &clip, nullptr, &r, &at, nullptr, nullptr, nullptr, ROP4_SRCAND);
    EngCopyBits(dst.Obj(), src.Obj(), nullptr, nullptr, &r, &at);
    CallLog::Stop();
    // This call comes after Stop, so the log still holds two records.
    EngCopyBits(dst.Obj(), src.Obj(), nullptr, nullptr, &r, &at);
    auto records = CallLog::Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "EngBitBlt");
    // SRCAND's three-operand code, repeated in both bytes of the ROP4.
    EXPECT_NE(records[0].args.find("rop4=0x8888"), std::string::npos);
    EXPECT_NE(records[0].args.find("dst=(0,0,2,2)"), std::string::npos);
    EXPECT_NE(records[0].args.find("src=(1,1)"), std::string::npos);
    EXPECT_NE(records[0].args.find("clip=rect(0,0,1,1)"), std::string::npos);
    EXPECT_EQ(records[1].name, "EngCopyBits");
}

}  // namespace
