// What the drawing hooks do before the engine draws: grey fills with the
// driver's cells, halftone decisions, suppression and foreign blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/common/os_code_driver_dll.h"
#include "platform/core/error.h"
#include "platform/sim/osversion.h"
#include "tests/driver/support/surface_fixture.h"

namespace {

using qx::engine::BrushObject;
using qx::engine::CallLog;
using qx::engine::ClipObject;
using qx::engine::Palette;
using qx::engine::XlateObject;
using surface_test::SurfaceTest;

constexpr ULONG kGrey128 = 0x808080;  // (5 + 9 + 2) x 128 / 16 = 128

class DrawHooks : public SurfaceTest {
protected:
    // The solid colour is palette index 1 for white and 0 for anything else, matching the
    // two-colour palette that GetBrushGray expects.
    std::unique_ptr<BrushObject> SolidBrush(ULONG rgb) {
        auto brush = std::make_unique<BrushObject>(rgb == 0xFFFFFF ? 1u : 0u, rgb);
        brush->target = surface;
        return brush;
    }
    // Returns the driver's fill cell for a grey level from the WB_FILLCELLS work buffer. It is
    // returned by reference, so that cell must exist.
    const DITHERCELL& FillCell(ULONG grey) { return *GetDitherCell(pdev.get(), WB_FILLCELLS, grey); }

    // Pixels inside `r` (exclusive edges) carry grey g's cell; every other
    // pixel of the area looked at is white.
    void ExpectFilledOnly(const RECTL& r, ULONG grey, LONG width, LONG height) {
        // ASSERT stops at the first wrong pixel. A pixel value of 1 is white.
        const DITHERCELL& cell = FillCell(grey);
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                ASSERT_EQ(Pixel(x, y), inside ? CellPixel(cell, x, y) : 1u) << x << "," << y;
            }
    }
};

// ---------------------------------------------------------------------------
// Dithered colours and realised brushes.

TEST_F(DrawHooks, DitherColorGivesTheCellTwiceAcross) {
    // Weighting red, green and blue by 5, 9 and 2 out of 16, pure green gives 255 x 9 / 16 = 143,
    // so the pattern must come from the dither cell for grey 143. Each 16-bit cell row fills one
    // ULONG twice: bytes 0 and 1, then the same two bytes again as bytes 2 and 3.
    ULONG pattern[16];
    ASSERT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(pdev.get()), DM_DEFAULT, 0x00FF00, pattern), DCR_DRIVER);
    const DITHERCELL* cell = GetDitherCell(pdev.get(), WB_DITHERCELLS, 143);
    for (int r = 0; r < 16; ++r) {
        BYTE bytes[4];
        std::memcpy(bytes, &pattern[r], 4);
        EXPECT_EQ(bytes[0], cell->Rows[r][0]);
        EXPECT_EQ(bytes[1], cell->Rows[r][1]);
        EXPECT_EQ(bytes[2], cell->Rows[r][0]);
        EXPECT_EQ(bytes[3], cell->Rows[r][1]);
    }
    // Without the work memory the cell is built on the spot, the same.
    ULONG before[16];
    // A fresh device block is used for this call. Its 16 rows are compared byte for byte with the
    // pattern above.
    auto bare = surface_test::NewPdev();
    ASSERT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(bare.get()), DM_DEFAULT, 0x00FF00, before), DCR_DRIVER);
    EXPECT_EQ(std::memcmp(before, pattern, sizeof pattern), 0);
}

TEST_F(DrawHooks, DitherColorRefusesAForeignBlock) {
    ULONG pattern[16];
    // A zeroed guard makes the block foreign. The call falls back to DCR_SOLID and sets
    // ERROR_INVALID_PARAMETER, and the guard is restored afterwards.
    pdev->Guard = 0;
    SetLastError(0);
    EXPECT_EQ(DrvDitherColor(reinterpret_cast<DHPDEV>(pdev.get()), DM_DEFAULT, 0, pattern), DCR_SOLID);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    pdev->Guard = PDEV_GUARD;
}

TEST_F(DrawHooks, RealizeBrushOnlyForDitherColours) {
    auto brush = SolidBrush(0x0000FF);
    // The colour comes with RB_DITHERCOLOR set. The realised brush keeps that full value, is
    // marked valid, and gets grey 79, because 0x0000FF is red and 255 x 5 / 16 = 79.
    ASSERT_TRUE(DrvRealizeBrush(brush.get(), surface, nullptr, nullptr, nullptr, RB_DITHERCOLOR | 0x0000FF));
    REALBRUSH rb;
    std::memcpy(&rb, brush->pvRbrush, sizeof rb);
    EXPECT_EQ(rb.Color, RB_DITHERCOLOR | 0x0000FFu);
    EXPECT_EQ(rb.Grey, 79);
    EXPECT_EQ(rb.Valid, 1u);

    // A hatch is the engine's to draw; such a brush has no grey level.
    auto hatch = std::make_unique<BrushObject>(3, 3, std::vector<ULONG>(9, 0));
    hatch->target = surface;
    hatch->iHatch = HS_CROSS;
    SetLastError(0);
    // A hatch is refused with ERROR_INVALID_PARAMETER and gets no grey level. 0xFFFFFFFF is
    // refused too, even for the solid brush.
    EXPECT_FALSE(DrvRealizeBrush(hatch.get(), surface, nullptr, nullptr, nullptr, HS_CROSS));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    BYTE grey = 0;
    EXPECT_FALSE(GetBrushGray(pdev.get(), hatch.get(), &grey));
    EXPECT_FALSE(DrvRealizeBrush(brush.get(), surface, nullptr, nullptr, nullptr, 0xFFFFFFFF));
}

TEST_F(DrawHooks, SolidBrushGreyNeedsAPaletteIndex) {
    BYTE grey = 0;
    auto brush = SolidBrush(kGrey128);
    // A solid grey of 128 in each channel reads back as grey 128. A colour index outside the
    // palette, or a null brush, gives false.
    EXPECT_TRUE(GetBrushGray(pdev.get(), brush.get(), &grey));
    EXPECT_EQ(grey, 128);
    auto odd = SolidBrush(kGrey128);
    odd->iSolidColor = 7;  // not an index of the two-colour palette
    EXPECT_FALSE(GetBrushGray(pdev.get(), odd.get(), &grey));
    EXPECT_FALSE(GetBrushGray(pdev.get(), nullptr, &grey));
}

// ---------------------------------------------------------------------------
// Grey fills.

TEST_F(DrawHooks, PatCopyWithColourTextFillsWithTheDriversCell) {
    // With colour text on, the driver fills the rectangle itself, so no engine call is logged. The
    // 48 x 24 area checked covers the rectangle with a margin of white around it.
    auto brush = SolidBrush(kGrey128);
    ClipObject trivial;
    RECTL rect{3, 2, 37, 21};
    CallLog::Start();
    ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, &trivial, nullptr, &rect, nullptr, nullptr, brush.get(),
                          nullptr, ROP4_PATCOPY));
    EXPECT_TRUE(CallLog::Records().empty());
    ExpectFilledOnly(rect, 128, 48, 24);
}

TEST_F(DrawHooks, PatCopyWithoutColourTextGoesToTheEngine) {
    // Clearing DEVFLAG_COLORTEXT sends the same fill to EngBitBlt instead.
    pdev->DeviceFlags &= ~DEVFLAG_COLORTEXT;
    auto brush = SolidBrush(kGrey128);
    ClipObject trivial;
    RECTL rect{0, 0, 16, 16};
    CallLog::Start();
    ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, &trivial, nullptr, &rect, nullptr, nullptr, brush.get(),
                          nullptr, ROP4_PATCOPY));
    EXPECT_EQ(Names(), std::vector<std::string>{"EngBitBlt"});
}

// A clipped fill covers the destination within the clip, not the clip.
TEST_F(DrawHooks, ClippedPatCopyStaysInsideTheDestination) {
    auto brush = SolidBrush(kGrey128);
    ClipObject clip(RECTL{0, 0, 40, 40});
    RECTL rect{10, 12, 30, 20};
    CallLog::Start();
    ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, &clip, nullptr, &rect, nullptr, nullptr, brush.get(),
                          nullptr, ROP4_PATCOPY));
    EXPECT_TRUE(CallLog::Records().empty());
    ExpectFilledOnly(rect, 128, 48, 48);

    // The two clip rectangles leave out columns 15 to 24. The fill keeps the destination's rows 12
    // to 19 and covers columns 10 to 14 and 25 to 29. EraseBand first turns the earlier fill back
    // to white.
    ClipObject complex(std::vector<RECTL>{{0, 0, 15, 40}, {25, 0, 40, 40}});
    ASSERT_TRUE(EraseBand(surface));
    ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, &complex, nullptr, &rect, nullptr, nullptr, brush.get(),
                          nullptr, ROP4_PATCOPY));
    const DITHERCELL& cell = FillCell(128);
    for (LONG y = 0; y < 40; ++y)
        for (LONG x = 0; x < 40; ++x) {
            const bool inside = y >= 12 && y < 20 && ((x >= 10 && x < 15) || (x >= 25 && x < 30));
            ASSERT_EQ(Pixel(x, y), inside ? CellPixel(cell, x, y) : 1u) << x << "," << y;
        }
}

TEST_F(DrawHooks, PaintFillsTheClipRectangle) {
    auto brush = SolidBrush(kGrey128);
    ClipObject clip(RECTL{0, 0, 16, 16});
    // With mix 0x0D0D, DrvPaint fills the whole 16 x 16 clip rectangle with the driver's cell.
    ASSERT_TRUE(DrvPaint(surface, &clip, brush.get(), nullptr, 0x0D0D));
    ExpectFilledOnly(RECTL{0, 0, 16, 16}, 128, 32, 32);

    // Another mix is the engine's.
    CallLog::Start();
    ASSERT_TRUE(DrvPaint(surface, &clip, brush.get(), nullptr, 0x0707));
    EXPECT_EQ(Names(), std::vector<std::string>{"EngPaint"});
}

TEST_F(DrawHooks, FillStopsAtTheBandArea) {
    // The edges are inclusive, and the fill is clamped to the band area. The last black pixel is
    // (1219, 1829), so that area is 1220 x 1830 dots.
    RECTL rect{1200, 1800, 5000, 5000};  // inclusive edges, far past the page
    FillRectPattern(surface, &rect, 0);
    EXPECT_EQ(Pixel(1219, 1829), 0u);
    EXPECT_EQ(Pixel(1220, 1829), 1u);  // beyond the printable width, inside the bitmap
    EXPECT_EQ(Pixel(1219, 1830), 1u);
    // A right edge left of the left edge is empty, so nothing changes.
    RECTL empty{10, 10, 9, 20};
    FillRectPattern(surface, &empty, 0);
    EXPECT_EQ(Pixel(10, 10), 1u);
}

// ---------------------------------------------------------------------------
// Stretching and copying.

class StretchHooks : public DrawHooks {
protected:
    void SetUp() override {
        DrawHooks::SetUp();
        // Index 0 is black and index 1 is white. The translation objects below map sources onto
        // this palette.
        device = Palette::Indexed({0x000000, 0xFFFFFF});
    }
    Palette device;
};

// A source whose two colours are black and white keeps the caller's mode, in either palette order.
// Red and white is not black and white, so the engine gets HALFTONE. Each call makes exactly one
// EngStretchBlt, whose logged arguments begin with the mode.
TEST_F(StretchHooks, BlackAndWhiteSourceKeepsTheCallersMode) {
    qx::engine::Bitmap mono(4, 4, BMF_1BPP);
    RECTL dst{0, 0, 8, 8}, src{0, 0, 4, 4};
    struct { std::vector<ULONG> palette; ULONG mode; const char* logged; } cases[] = {
        {{0xFFFFFF, 0x000000}, BLACKONWHITE, "mode=BLACKONWHITE"},
        {{0x000000, 0xFFFFFF}, COLORONCOLOR, "mode=COLORONCOLOR"},
        {{0x0000FF, 0xFFFFFF}, BLACKONWHITE, "mode=HALFTONE"},  // red and white
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        XlateObject xlate(Palette::Indexed(c.palette), device);
        CallLog::Start();
        ASSERT_TRUE(DrvStretchBlt(surface, mono.Obj(), nullptr, nullptr, &xlate, nullptr, nullptr, &dst, &src,
                                  nullptr, c.mode));
        const auto records = CallLog::Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].name, "EngStretchBlt");
        EXPECT_EQ(records[0].args.rfind(c.logged, 0), 0u) << records[0].args;
    }
}

// On 6.0 a SRCCOPY goes straight to EngStretchBltROP. On 5.1, or with SRCAND on 10.0, an
// EngStretchBlt first stretches the 4 x 4 source to the 8 x 8 destination size. The ROP call then
// reads that full 8 x 8 intermediate, logged as srcfmt=1 (one bit per pixel).
TEST_F(StretchHooks, ColourSourceTakesTheMonoPrePassBeforeNewerSystems) {
    qx::engine::Bitmap colour(4, 4, BMF_24BPP);
    RECTL dst{0, 0, 8, 8}, src{0, 0, 4, 4};
    XlateObject xlate(Palette::DefaultFor(BMF_24BPP), device);
    struct { DWORD major, minor; DWORD rop; std::vector<std::string> calls; } cases[] = {
        {6, 0, ROP4_SRCCOPY, {"EngStretchBltROP"}},
        {5, 1, ROP4_SRCCOPY, {"EngStretchBlt", "EngStretchBltROP"}},
        {10, 0, ROP4_SRCAND, {"EngStretchBlt", "EngStretchBltROP"}},
    };
    for (const auto& c : cases) {
        qx::sim::OsVersion v;
        v.major = c.major;
        v.minor = c.minor;
        qx::sim::SetCurrentOsVersion(v);
        CallLog::Start();
        ASSERT_TRUE(DrvStretchBltROP(surface, colour.Obj(), nullptr, nullptr, &xlate, nullptr, nullptr, &dst, &src,
                                     nullptr, COLORONCOLOR, nullptr, c.rop));
        EXPECT_EQ(Names(), c.calls) << c.major << "." << c.minor;
        const auto records = CallLog::Records();
        if (records.size() == 2) {
            EXPECT_NE(records[0].args.find("dst=(0,0,8,8) src=(0,0,4,4)"), std::string::npos) << records[0].args;
            EXPECT_NE(records[1].args.find("dst=(0,0,8,8) src=(0,0,8,8) srcfmt=1"), std::string::npos)
                << records[1].args;
        }
    }
}

// The caller's colour adjustment is taken only while the device accepts
// it; otherwise the device's own halftone adjustment goes to the engine.
TEST_F(StretchHooks, ColourAdjustmentAndPlgBltMode) {
    qx::engine::Bitmap colour(4, 4, BMF_24BPP);
    XlateObject xlate(Palette::DefaultFor(BMF_24BPP), device);
    COLORADJUSTMENT mine = DefaultHTColorAdjust;
    mine.caContrast = 25;
    mine.caBrightness = -10;
    pdev->Halftone.HTColorAdjust.caBrightness = 7;
    RECTL dst{0, 0, 8, 8}, src{0, 0, 4, 4};
    // POINTFIX is 28.4 fixed point, so 128 is 8 pixels: the parallelogram (0,0), (8,0), (0,8).
    POINTFIX pts[3] = {{0, 0}, {128, 0}, {0, 128}};
    for (bool accepts : {true, false}) {
        // The two flag values differ only in bit 0x40. When it is set, the caller's contrast 25
        // and brightness -10 are passed. When it is clear, the device's own adjustment is passed,
        // with contrast 0 and brightness 7. Both blits go in HALFTONE mode.
        pdev->DeviceFlags = accepts ? 0x5B : 0x1B;
        const std::string ca = accepts ? "ca=(25,-10)" : "ca=(0,7)";
        CallLog::Start();
        ASSERT_TRUE(DrvStretchBlt(surface, colour.Obj(), nullptr, nullptr, &xlate, &mine, nullptr, &dst, &src,
                                  nullptr, COLORONCOLOR));
        ASSERT_TRUE(DrvPlgBlt(surface, colour.Obj(), nullptr, nullptr, &xlate, &mine, nullptr, pts, &src, nullptr,
                              COLORONCOLOR));
        const auto records = CallLog::Records();
        ASSERT_EQ(records.size(), 2u);
        for (const auto& r : records) {
            EXPECT_EQ(r.args.rfind("mode=HALFTONE", 0), 0u) << r.args;
            EXPECT_NE(r.args.find(ca), std::string::npos) << r.args;
        }
    }
}

TEST_F(StretchHooks, CopyBitsKeepsTheSourceRectangleInsideTheBitmap) {
    qx::engine::Bitmap grey(20, 20, BMF_8BPP);
    XlateObject xlate(Palette::DefaultFor(BMF_8BPP), device);
    RECTL dst{5, 5, 35, 15};
    POINTL at{0, 0};
    CallLog::Start();
    // The 30-dot-wide destination from (0,0) would read past the 20 x 20 source. The source is cut
    // to (0,0,20,10), and the destination shrinks to 20 x 10 at (5,5), keeping a 1:1 scale.
    ASSERT_TRUE(DrvCopyBits(surface, grey.Obj(), nullptr, &xlate, &dst, &at));
    auto records = CallLog::Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "EngStretchBlt");
    EXPECT_EQ(records[0].args.rfind("mode=HALFTONE dst=(5,5,25,15) src=(0,0,20,10)", 0), 0u) << records[0].args;

    // A black-and-white source is copied with the caller's own rectangle.
    qx::engine::Bitmap mono(20, 20, BMF_1BPP);
    XlateObject monoXlate(Palette::Indexed({0x000000, 0xFFFFFF}), device);
    CallLog::Start();
    ASSERT_TRUE(DrvCopyBits(surface, mono.Obj(), nullptr, &monoXlate, &dst, &at));
    records = CallLog::Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "EngCopyBits");
    EXPECT_EQ(records[0].args.rfind("dst=(5,5,35,15)", 0), 0u) << records[0].args;
}

// An all-black 8 x 8 colour source is halftoned into a temporary one-bit bitmap, then copied with
// a ROP. Black lands exactly on columns 16 to 23 and rows 8 to 15. The unchanged surface count
// shows the temporary bitmap was freed.
TEST_F(StretchHooks, ColourBitBltIsHalftonedThroughAMonoBitmap) {
    qx::engine::Bitmap colour(8, 8, BMF_24BPP);
    colour.Fill(0x000000);  // black everywhere
    XlateObject xlate(Palette::DefaultFor(BMF_24BPP), device);
    RECTL dst{16, 8, 24, 16};
    POINTL at{0, 0};
    const size_t surfaces = qx::engine::SurfaceCount();
    CallLog::Start();
    ASSERT_TRUE(DrvBitBlt(surface, colour.Obj(), nullptr, nullptr, &xlate, &dst, &at, nullptr, nullptr, nullptr,
                          ROP4_SRCCOPY));
    EXPECT_EQ(Names(), (std::vector<std::string>{"EngStretchBlt", "EngStretchBltROP"}));
    EXPECT_EQ(Pixel(16, 8), 0u);
    EXPECT_EQ(Pixel(23, 15), 0u);
    EXPECT_EQ(Pixel(24, 15), 1u);
    EXPECT_EQ(qx::engine::SurfaceCount(), surfaces);  // the temporary bitmap is gone
}

// ---------------------------------------------------------------------------
// Suppression and foreign blocks.

TEST_F(DrawHooks, NothingIsDrawnWhileTheBandTakesNoDrawing) {
    auto brush = SolidBrush(0x000000);
    ClipObject trivial;
    qx::engine::Bitmap mono(4, 4, BMF_1BPP);
    RECTL rect{0, 0, 4, 4};
    POINTL at{0, 0};
    // A final band without the raster flag, or a raster band marked as a repeat, takes no drawing.
    // Every hook reports success without calling the engine.
    for (ULONG flags : {BAND_FINAL, BAND_RASTER | BAND_REPEAT1, BAND_RASTER | BAND_REPEAT2}) {
        pdev->BandTable[0].Flags = flags;
        CallLog::Start();
        EXPECT_TRUE(DrvBitBlt(surface, nullptr, nullptr, &trivial, nullptr, &rect, nullptr, nullptr, brush.get(),
                              nullptr, ROP4_PATCOPY));
        EXPECT_TRUE(DrvCopyBits(surface, mono.Obj(), &trivial, nullptr, &rect, &at));
        EXPECT_TRUE(DrvStretchBlt(surface, mono.Obj(), nullptr, &trivial, nullptr, nullptr, nullptr, &rect, &rect,
                                  nullptr, COLORONCOLOR));
        EXPECT_TRUE(DrvPaint(surface, &trivial, brush.get(), nullptr, 0x0D0D));
        EXPECT_TRUE(DrvLineTo(surface, &trivial, brush.get(), 0, 0, 3, 0, nullptr, 0x0D0D));
        EXPECT_TRUE(DrvAlphaBlend(surface, mono.Obj(), &trivial, nullptr, &rect, &rect, nullptr));
        EXPECT_TRUE(DrvTransparentBlt(surface, mono.Obj(), &trivial, nullptr, &rect, &rect, 0, 0));
        EXPECT_TRUE(CallLog::Records().empty()) << flags;
    }
    // Back in a raster band, (0, 0) is still white, so none of the black calls above reached the
    // surface.
    pdev->BandTable[0].Flags = BAND_RASTER | BAND_FINAL;
    EXPECT_EQ(Pixel(0, 0), 1u);
}

TEST_F(DrawHooks, AForeignBlockLeavesTheDrawingToTheEngine) {
    auto brush = SolidBrush(kGrey128);
    ClipObject trivial;
    RECTL rect{0, 0, 16, 16};
    // Clearing only the closing guard makes the block foreign. Both hooks then hand the fill to
    // the engine and still return true.
    pdev->GuardEnd = 0;
    CallLog::Start();
    EXPECT_TRUE(DrvBitBlt(surface, nullptr, nullptr, &trivial, nullptr, &rect, nullptr, nullptr, brush.get(),
                          nullptr, ROP4_PATCOPY));
    EXPECT_TRUE(DrvPaint(surface, &trivial, brush.get(), nullptr, 0x0D0D));
    pdev->GuardEnd = PDEV_GUARD;
    EXPECT_EQ(Names(), (std::vector<std::string>{"EngBitBlt", "EngPaint"}));
}

// ---------------------------------------------------------------------------
// Black rectangles as rules.

class BoxConversion : public DrawHooks {
protected:
    std::string Output() const {
        // The output data starts OUTPUT_HEADROOM bytes into the WB_OUTPUT buffer, and
        // Output.Length of it is filled.
        const auto* data = static_cast<const char*>(pdev->WorkBuffers.Slots[WB_OUTPUT].Buffer) + OUTPUT_HEADROOM;
        return std::string(data, pdev->Output.Length);
    }
};

TEST_F(BoxConversion, BlackPatCopyBecomesOneRule) {
    pdev->Image.dev.ext.LineByCommand = 1;
    pdev->CurrentPaperDots.LabelWidth = 1220;
    pdev->CurrentPaperDots.LabelHeight = 1830;
    auto black = SolidBrush(0x000000);
    // The rectangle is 3 dots high, so it becomes a line of width 2 (RectToLine gives extent minus
    // one) through y 51, from x 0 to 99. The rule command carries these as V51, FW02 and H0099,
    // and nothing is drawn in its place.
    RECTL rect{0, 50, 100, 53};
    CallLog::Start();
    ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, black.get(), nullptr,
                          ROP4_PATCOPY));
    EXPECT_TRUE(CallLog::Records().empty());
    EXPECT_EQ(Output(), "\x1bH1\x1bV51\x1b" "FW02H0099");
    EXPECT_EQ(Pixel(0, 50), 1u);  // nothing drawn

    // One dot high, grey, with the switch off, or with a clip object (even a
    // trivial one): raster.
    const RECTL thin{0, 60, 100, 61};
    auto grey = SolidBrush(kGrey128);
    ClipObject trivial;
    // Each case keeps the black rule case but changes one thing: a one-dot height (width 0), a
    // grey brush, the switch off, or any clip object. Each of them leaves the output empty, which
    // means it was drawn as raster. Output.Length is reset before every call.
    struct { RECTL r; BrushObject* brush; SHORT lineByCommand; CLIPOBJ* clip; } raster[] = {
        {thin, black.get(), 1, nullptr}, {rect, grey.get(), 1, nullptr}, {rect, black.get(), 0, nullptr},
        {rect, black.get(), 1, &trivial}};
    for (auto& c : raster) {
        pdev->Image.dev.ext.LineByCommand = c.lineByCommand;
        pdev->Output.Length = 0;
        ASSERT_TRUE(DrvBitBlt(surface, nullptr, nullptr, c.clip, nullptr, &c.r, nullptr, nullptr, c.brush, nullptr,
                              ROP4_PATCOPY));
        EXPECT_EQ(Output(), "");
    }
}

TEST(LineGeometry, RectToLineAndTransform) {
    POINTL pts[2];
    RECTL tall{10, 0, 14, 50};
    // A 4-wide, 50-high rectangle gives width 3, returned, on the line x = 10 + 1, from y 0 to 49.
    EXPECT_EQ(RectToLine(&tall, pts), 3);
    EXPECT_EQ(pts[0].x, 11);
    EXPECT_EQ(pts[0].y, 0);
    EXPECT_EQ(pts[1].y, 49);

    auto pdev = surface_test::NewPdev();
    pdev->CurrentPaperDots.LabelWidth = 1200;
    pdev->CurrentPaperDots.LabelHeight = 800;
    pdev->CurrentPaperDots.PrintableLeft = 50;
    pdev->CurrentPaperDots.PrintableTop = 7;
    pdev->MaxPrintWidth = 1000;
    struct { SHORT mode; POINTL want; } cases[] = {
        {0, {10, 27}}, {1, {27, 800 - 10 - 1}}, {2, {1000 - 10 - 1, 800 - 27 - 1}}, {3, {1000 - 27 - 1, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.mode);
        // With PrintableTop 7, the point (10, 20) becomes (10, 27) unrotated. Rotation 1 swaps the
        // axes and flips against the label height: (27, 800 - 10 - 1). Rotation 2 flips both axes,
        // against MaxPrintWidth and the label height. Rotation 3 swaps the axes and flips against
        // MaxPrintWidth.
        pdev->RotationMode = c.mode;
        POINTL out{};
        POINTL p{10, 20};
        TransformLinePosition(pdev.get(), &p, &out);  // left offset 50 - 100 becomes 0
        EXPECT_EQ(out.x, c.want.x) << c.mode;
        EXPECT_EQ(out.y, c.want.y) << c.mode;
    }
}

}  // namespace
