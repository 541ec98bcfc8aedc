// The per-device block: enabling with the engine's records, the page
// geometry, the paper state, reset with an open page, disabling, and the
// failure paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/common/devmode.h"
#include "driver/render/device/hooks.h"
#include "driver/render/stream/output.h"
#include "driver/render/device/pdev.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/engine/engine.h"
#include "tests/driver/support/render_fixture.h"

namespace {

using qxtest::JobDevmode;
using qxtest::RenderFixture;

// PdevTest adds no members of its own, so each test below runs with whatever RenderFixture sets up
// and tears down.
class PdevTest : public RenderFixture {};

// The default paper is the first built-in label: 630 x 580 (0.1 mm) with a
// printable area of 600 x 550 at its top-left corner; 305 dpi both ways.
TEST_F(PdevTest, DefaultSettingsDescribeTheFirstLabel) {
    // EnablePdev with no devmode enables with the default settings and fills gdi, devinfo and
    // patterns. These are the records the assertions below read.
    PDEV* pdev = EnablePdev();
    ASSERT_NE(pdev, nullptr);
    EXPECT_TRUE(IsValidPdev(pdev));
    // ImagePtr must point at the block's own Image, not at the caller's devmode, so the settings
    // stay readable after the caller's copy is gone.
    EXPECT_EQ(pdev->ImagePtr, &pdev->Image);

    EXPECT_EQ(gdi.ulVersion, 0x400u);
    EXPECT_EQ(gdi.ulTechnology, 2u);
    // Sizes are in whole millimetres. The printable area of 600 x 550 in 0.1 mm gives 60 x 55.
    EXPECT_EQ(gdi.ulHorzSize, 60u);
    EXPECT_EQ(gdi.ulVertSize, 55u);
    // Resolution truncates. 600 * 305 = 183000, and 183000 / 254 = 720.47, which becomes 720. 550
    // * 305 / 254 = 660.43, which becomes 660.
    EXPECT_EQ(gdi.ulHorzRes, 720u);  // 600 * 305 / 254
    EXPECT_EQ(gdi.ulVertRes, 660u);  // 550 * 305 / 254
    EXPECT_EQ(gdi.cPlanes, 1u);
    EXPECT_EQ(gdi.ulLogPixelsX, 305u);
    EXPECT_EQ(gdi.ulLogPixelsY, 305u);
    EXPECT_EQ(gdi.ulAspectX, 305u);
    EXPECT_EQ(gdi.ulAspectY, 305u);
    // The expected 432 sits just above the diagonal step of 305 * √2 ≈ 431.3.
    EXPECT_EQ(gdi.ulAspectXY, 432u);
    EXPECT_EQ(gdi.xStyleStep, 1);
    EXPECT_EQ(gdi.yStyleStep, 1);
    EXPECT_EQ(gdi.denStyleStep, 6);
    EXPECT_EQ(gdi.ptlPhysOffset.x, 0);
    EXPECT_EQ(gdi.ptlPhysOffset.y, 0);
    // The physical size truncates the same way: 192150 / 254 = 756.5 gives 756, and 176900 / 254 =
    // 696.4 gives 696.
    EXPECT_EQ(gdi.szlPhysSize.cx, 756);  // 630 * 305 / 254
    EXPECT_EQ(gdi.szlPhysSize.cy, 696);  // 580 * 305 / 254
    EXPECT_EQ(gdi.flHTFlags, 2u);
    // The halftone fields are checked against the block's own halftone state rather than
    // constants, so they follow whatever StageHalftone chose.
    EXPECT_EQ(gdi.ulDevicePelsDPI, pdev->Halftone.HTInfo.DevPelsDPI);
    EXPECT_EQ(gdi.ulHTPatternSize, pdev->Halftone.HTInfo.HTPatternSize);
    EXPECT_EQ(std::memcmp(&gdi.ciDevice, &pdev->Halftone.HTInfo.ColorInfo, sizeof gdi.ciDevice), 0);
    EXPECT_EQ(gdi.cBitsPixel, 1u);

    // The font count and default palette must be the very values the block holds. The palette is
    // the one the allocation-failure test later counts.
    EXPECT_EQ(devinfo.cFonts, pdev->FontCount);
    EXPECT_NE(devinfo.hpalDefault, nullptr);
    EXPECT_EQ(devinfo.hpalDefault, pdev->hPalette);
    // No hatch-pattern surfaces are created; every handle the engine passed in comes back null.
    for (HSURF h : patterns) EXPECT_EQ(h, nullptr);
}

TEST_F(PdevTest, DefaultFontsAreTenPointFacesOfThreeFamilies) {
    PDEV* pdev = EnablePdev();
    ASSERT_NE(pdev, nullptr);
    const LOGFONTW* fonts[] = {&devinfo.lfDefaultFont, &devinfo.lfAnsiVarFont, &devinfo.lfAnsiFixFont};
    const struct {
        BYTE charset;
        BYTE pitch;
        std::u16string face;
    } expected[] = {{128, 0x11, u"\uFF2D\uFF33 \u660E\u671D"}, {0, 0x22, u"Helvetica"}, {0, 0x31, u"Courier"}};
    for (int i = 0; i < 3; ++i) {
        // A negative height asks for the character height rather than the cell height. All three
        // faces share the same size and weight.
        EXPECT_EQ(fonts[i]->lfHeight, -43) << i;
        EXPECT_EQ(fonts[i]->lfWidth, 0);
        EXPECT_EQ(fonts[i]->lfWeight, 400);
        EXPECT_EQ(fonts[i]->lfItalic, 0);
        // Charset 128 is the Shift-JIS set and 0 the ANSI set. Pitch 0x11 is roman and fixed, 0x22
        // swiss and variable, 0x31 modern and fixed.
        EXPECT_EQ(fonts[i]->lfCharSet, expected[i].charset) << i;
        EXPECT_EQ(fonts[i]->lfOutPrecision, 2);
        EXPECT_EQ(fonts[i]->lfClipPrecision, 1);
        EXPECT_EQ(fonts[i]->lfPitchAndFamily, expected[i].pitch) << i;
        EXPECT_EQ(std::u16string(fonts[i]->lfFaceName), expected[i].face) << i;
    }
}

TEST_F(PdevTest, StagedSettingsAndFixedBandParameters) {
    JobDevmode d = Defaults();
    // The devmode's Copies value reaches CopyCount. With ColorText 0, bit zero of DeviceFlags
    // stays clear, giving 0x5A.
    d.ext().Copies = 4;
    d.ext().ColorText = 0;
    PDEV* pdev = EnablePdev(d.dm());
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(pdev->Orientation, 1);
    EXPECT_EQ(pdev->CopyCount, 4u);
    EXPECT_EQ(pdev->OutputBufferSize, 61440u);
    EXPECT_EQ(pdev->SurfaceKind, 1u);
    EXPECT_EQ(pdev->ColorMode, 0u);
    EXPECT_EQ(pdev->ColorMode1Bit, 1u);
    EXPECT_EQ(pdev->ColorMode8Bit, 0u);
    EXPECT_EQ(pdev->DeviceFlags, 0x5Au);
    EXPECT_EQ(pdev->FontFlags, 3u);
    EXPECT_EQ(pdev->CommandFlags, 0x70000u);
    EXPECT_EQ(pdev->DeviceFonts, 1u);
    // ((720 + 31) / 32) * 660 * 8, then the raster scratch.
    EXPECT_EQ(pdev->ExtraBufferSizes[0], 23u * 660u * 8u);
    // The second extra buffer is a fixed 64 KiB whatever the page size. The third is unused.
    EXPECT_EQ(pdev->ExtraBufferSizes[1], 65536u);
    EXPECT_EQ(pdev->ExtraBufferSizes[2], 0u);

    const BANDPARAMS& b = pdev->BandParams;
    // The page is rendered as a single band: both the band limits are 1.
    EXPECT_EQ(b.MinBands, 1);
    EXPECT_EQ(b.MaxBands, 1);
    EXPECT_EQ(b.BandUnitX, 4);
    EXPECT_EQ(b.BandUnitY, 8);
    EXPECT_EQ(b.BandDirection, 17);
    EXPECT_EQ(b.BandOptions, 2);
    EXPECT_EQ(b.BandPassFlags | b.PassCount | b.RepeatLimit | b.SecondRepeatLimit, 0);

    // Enabling leaves the packet mode at 'P'. UpdatePaperState below shows which events restore
    // it.
    EXPECT_EQ(pdev->Output.PacketMode, 'P');
    EXPECT_EQ(pdev->MaxPrintWidth, 1248);
    EXPECT_EQ(pdev->MaxPrintLength, 2401);
    EXPECT_EQ(std::u16string(pdev->PrinterName), qxtest::kRenderPrinter);
}

TEST_F(PdevTest, ColorTextSetsBitZeroOfTheDeviceFlags) {
    JobDevmode d = Defaults();
    d.ext().ColorText = 1;
    PDEV* pdev = EnablePdev(d.dm());
    ASSERT_NE(pdev, nullptr);
    // Colour text sets only bit zero: 0x5A | 1 = 0x5B.
    EXPECT_EQ(pdev->DeviceFlags, 0x5Bu);
}

TEST_F(PdevTest, LandscapeSwapsTheAxesAndMovesTheOffset) {
    JobDevmode d = Defaults();
    d.ext().Orient = 2;
    PDEV* pdev = EnablePdev(d.dm());
    ASSERT_NE(pdev, nullptr);
    // In landscape each pair of horizontal and vertical values trades places.
    EXPECT_EQ(gdi.ulHorzSize, 55u);
    EXPECT_EQ(gdi.ulVertSize, 60u);
    EXPECT_EQ(gdi.ulHorzRes, 660u);
    EXPECT_EQ(gdi.ulVertRes, 720u);
    EXPECT_EQ(gdi.szlPhysSize.cx, 696);  // the label height is the width
    EXPECT_EQ(gdi.szlPhysSize.cy, 756);
    EXPECT_EQ(gdi.ptlPhysOffset.x, 36);  // (580 - 0 - 550) * 305 / 254
    EXPECT_EQ(gdi.ptlPhysOffset.y, 0);
    EXPECT_EQ(gdi.ulLogPixelsX, 305u);
    EXPECT_EQ(gdi.ulLogPixelsY, 305u);
    // Landscape without flip gives rotation mode 1. The rotation table further down covers the
    // other combinations.
    EXPECT_EQ(pdev->RotationMode, 1);
}

TEST_F(PdevTest, FreePaperGeometry) {
    JobDevmode d = Defaults();
    d.ext().PaperID = PAPERID_FREE;
    PAPERINFO& p = d.ext().FreePaper;
    // With UNIT_MM the lengths are still in 0.1 mm. A width of 1000 gives 100 mm, and 1000 * 305 /
    // 254 = 1200.8 is truncated to 1200.
    p.Unit = UNIT_MM;
    p.LabelWidth = 1000;
    p.LabelHeight = 500;
    p.PrintableLeft = 0;
    p.PrintableTop = 0;
    p.PrintableWidth = 1000;
    p.PrintableHeight = 500;
    PDEV* pdev = EnablePdev(d.dm());
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi.ulHorzSize, 100u);
    EXPECT_EQ(gdi.ulVertSize, 50u);
    EXPECT_EQ(gdi.ulHorzRes, 1200u);
    EXPECT_EQ(gdi.ulVertRes, 600u);
}

TEST_F(PdevTest, PageGeometryNeverWrapsNegativeValues) {
    JobDevmode d = Defaults();
    d.ext().PaperID = PAPERID_FREE;
    PAPERINFO& p = d.ext().FreePaper;
    p.Unit = UNIT_MM;
    p.LabelWidth = 500;
    p.LabelHeight = 400;
    // A negative left edge, and a top plus a height that overrun the label, must clamp the offsets
    // to 0 instead of wrapping to large unsigned values.
    p.PrintableLeft = -20;
    p.PrintableTop = 300;
    p.PrintableWidth = 500;
    p.PrintableHeight = 300;  // 400 - 300 - 300 < 0 in landscape
    d.ext().Orient = 2;
    // The orientation comes from the argument, not from Orient. Here 2 takes the landscape offset
    // x from 400 - 300 - 300 = -200, which is clamped to 0.
    const PAGEGEOMETRY g = GetPageGeometry(&d.image, 2);
    EXPECT_EQ(g.OffsetXDots, 0);
    EXPECT_EQ(g.OffsetYDots, 0);
    // In landscape the page width is the label height: 122000 / 254 = 480.3, truncated to 480.
    EXPECT_EQ(g.PageWidthDots, 480);  // 400 * 305 / 254
    // The same image asked for portrait gives the clamped left edge at x. At y it gives the top of
    // 300, since 91500 / 254 = 360.2.
    const PAGEGEOMETRY portrait = GetPageGeometry(&d.image, 1);
    EXPECT_EQ(portrait.OffsetXDots, 0);
    EXPECT_EQ(portrait.OffsetYDots, 360);  // 300 * 305 / 254
}

// A paper in dots is counted in dots of the head: at 305 dpi the page has
// its counts, at another density count * 305 / density rounded; its sizes in
// 0.1 mm are count * 254 / density rounded.
TEST_F(PdevTest, APaperInDotsHasThePageOfItsDots) {
    struct Case {
        SHORT density;
        LONG orientation;
        PAPERINFO paper;  // LabelWidth, LabelHeight, GapSize, Unit, left, top, printable width, height
        LONG expected[10];  // the ten fields of the geometry in their order
    } const cases[] = {
        {305, DMORIENT_PORTRAIT, {u"", 0, 3, 756, 696, 36, UNIT_DOT, 18, 12, 720, 660, 0, {0, 0, 0}, 0},
         {630, 580, 600, 550, 756, 696, 720, 660, 18, 12}},
        // Landscape on a 203 dpi head: the page 300 x 406 dots of the head,
        // 451 x 610 (91601 / 203, 123931 / 203); the area 250 x 380, 376 x
        // 571; offset x 300 - 20 - 250 = 30 (45), y 10 (15); in 0.1 mm 375 x
        // 508 and 313 x 475 ((v * 254 + 101) / 203).
        {203, DMORIENT_LANDSCAPE, {u"", 0, 3, 406, 300, 0, UNIT_DOT, 10, 20, 380, 250, 0, {0, 0, 0}, 0},
         {375, 508, 313, 475, 451, 610, 376, 571, 45, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.density);
        JobDevmode d = Defaults();
        // HeadDensity on the image's printer part is the density the dot counts are taken in. Here
        // it replaces the 305 used elsewhere.
        d.image.prn.HeadDensity = c.density;
        d.ext().PaperID = PAPERID_FREE;
        d.ext().FreePaper = c.paper;
        const PAGEGEOMETRY g = GetPageGeometry(&d.image, c.orientation);
        const LONG got[10] = {g.PageWidth,     g.PageHeight,     g.PrintAreaWidth,      g.PrintAreaHeight,
                              g.PageWidthDots, g.PageHeightDots, g.PrintAreaWidthDots, g.PrintAreaHeightDots,
                              g.OffsetXDots,   g.OffsetYDots};
        // Comparing as vectors reports all ten fields together when any one differs.
        EXPECT_EQ(std::vector<LONG>(got, got + 10), std::vector<LONG>(c.expected, c.expected + 10));
    }
}

TEST_F(PdevTest, RotationAndOverlayFollowTheDevmode) {
    const struct {
        SHORT orient, flip, overlay;
        SHORT rotation;
        DWORD reg, call;
    } cases[] = {
        {1, 0, 0, 0, 0, 0}, {1, 1, 1, 2, 0, 1}, {2, 0, 2, 1, 1, 0}, {2, 1, 0, 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orient " << c.orient << ", flip " << c.flip << ", overlay " << c.overlay);
        JobDevmode d = Defaults();
        d.ext().Orient = c.orient;
        d.ext().Flip = c.flip;
        d.ext().Overlay = c.overlay;
        PDEV* pdev = EnablePdev(d.dm());
        ASSERT_NE(pdev, nullptr);
        EXPECT_EQ(pdev->RotationMode, c.rotation) << c.orient << "/" << c.flip;
        EXPECT_EQ(pdev->OverlayRegister, c.reg);
        EXPECT_EQ(pdev->OverlayCall, c.call);
        // Each case's block is disabled before the next one is enabled, so every iteration starts
        // from the same fixture state.
        DisablePdev(pdev);
    }
}

TEST_F(PdevTest, PaperStateEventsResetThePacketModeOnlyAtEnableAndEndOfDocument) {
    PDEV* pdev = EnablePdev();
    ASSERT_NE(pdev, nullptr);
    const struct {
        PdevEvent event;
        char mode;
    } cases[] = {{PDEVEVENT_DISABLE_PDEV, '0'}, {PDEVEVENT_START_PAGE, '0'}, {PDEVEVENT_ENABLE_SURFACE, '0'},
                 {PDEVEVENT_DISABLE_SURFACE, '0'}, {PDEVEVENT_ENABLE_PDEV, 'P'}, {PDEVEVENT_END_DOC, 'P'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << int(c.event));
        // Both fields are set before every event so each case starts the same. Only enabling and
        // end of document put back 'P' and clear MarkerSkip; the other events leave both
        // untouched.
        pdev->Output.PacketMode = '0';
        pdev->MarkerSkip = 1;
        UpdatePaperState(pdev, pdev->ImagePtr, c.event);
        EXPECT_EQ(pdev->Output.PacketMode, c.mode) << c.event;
        EXPECT_EQ(pdev->MarkerSkip, c.mode == 'P' ? 0u : 1u) << c.event;
    }
}

// ---------------------------------------------------------------------------
// The engine's buffers.

TEST_F(PdevTest, ShortEngineBuffersReceiveTheirFirstBytesOnly) {
    // The buffers are longer than the records and filled with 0xCD, so any byte the driver does
    // not write still reads 0xCD.
    BYTE gdiBytes[sizeof(GDIINFO) + 32];
    BYTE devBytes[sizeof(DEVINFO) + 32];
    std::memset(gdiBytes, 0xCD, sizeof gdiBytes);
    std::memset(devBytes, 0xCD, sizeof devBytes);
    std::u16string name = qxtest::kRenderPrinter;
    HSURF pats[HS_DDI_MAX + 2];
    // The 0x55 marker shows which pattern slots the driver overwrote.
    for (HSURF& h : pats) h = reinterpret_cast<HSURF>(uintptr_t(0x55));
    // The engine offers only 12 bytes of GDIINFO, 8 of DEVINFO and 2 pattern slots.
    DHPDEV dh = DrvEnablePDEV(nullptr, nullptr, 2, pats, 12, reinterpret_cast<ULONG*>(gdiBytes), 8,
                              reinterpret_cast<DEVINFO*>(devBytes), nullptr, name.data(), printer);
    ASSERT_NE(dh, nullptr);
    ULONG version, technology, horzSize;
    std::memcpy(&version, gdiBytes, 4);
    std::memcpy(&technology, gdiBytes + 4, 4);
    std::memcpy(&horzSize, gdiBytes + 8, 4);
    EXPECT_EQ(version, 0x400u);
    EXPECT_EQ(technology, 2u);
    // Exactly three ULONGs of GDIINFO are written: the version, the technology and the horizontal
    // size. The 13th byte keeps its fill.
    EXPECT_EQ(horzSize, 60u);
    EXPECT_EQ(gdiBytes[12], 0xCD);
    ULONG caps;
    std::memcpy(&caps, devBytes, 4);
    // The first field of DEVINFO, its capability flags, is written and is nonzero. Nothing past 8
    // bytes is touched.
    EXPECT_NE(caps, 0u);
    EXPECT_EQ(devBytes[8], 0xCD);
    // Only as many pattern handles as the engine gave.
    EXPECT_EQ(pats[0], nullptr);
    EXPECT_EQ(pats[1], nullptr);
    EXPECT_EQ(pats[2], reinterpret_cast<HSURF>(uintptr_t(0x55)));
    DrvDisablePDEV(dh);
}

TEST_F(PdevTest, LongEngineBuffersAreZeroBeyondTheRecords) {
    BYTE gdiBytes[sizeof(GDIINFO) + 32];
    BYTE devBytes[sizeof(DEVINFO) + 32];
    std::memset(gdiBytes, 0xCD, sizeof gdiBytes);
    std::memset(devBytes, 0xCD, sizeof devBytes);
    std::u16string name = qxtest::kRenderPrinter;
    // A pattern count of 0 with a null array is accepted. Record sizes beyond the structures make
    // the driver zero the whole length it was given.
    DHPDEV dh = DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gdiBytes, reinterpret_cast<ULONG*>(gdiBytes),
                              sizeof devBytes, reinterpret_cast<DEVINFO*>(devBytes), nullptr, name.data(),
                              printer);
    ASSERT_NE(dh, nullptr);
    for (size_t i = sizeof(GDIINFO); i < sizeof gdiBytes; ++i) EXPECT_EQ(gdiBytes[i], 0) << i;
    for (size_t i = sizeof(DEVINFO); i < sizeof devBytes; ++i) EXPECT_EQ(devBytes[i], 0) << i;
    GDIINFO g;
    std::memcpy(&g, gdiBytes, sizeof g);
    EXPECT_EQ(g.ulHorzRes, 720u);
    DrvDisablePDEV(dh);
}

TEST_F(PdevTest, MissingEngineRecordsAreBadArguments) {
    std::u16string name = qxtest::kRenderPrinter;
    SetLastError(0);
    // A null GDIINFO with a nonzero size fails with error 87, the invalid-parameter code.
    EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(GDIINFO), nullptr, sizeof(DEVINFO), &devinfo,
                            nullptr, name.data(), printer),
              nullptr);
    EXPECT_EQ(GetLastError(), 87u);
    SetLastError(0);
    // The second call has null records, zero sizes and a nonzero pattern count with no array. It
    // fails the same way.
    EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, HS_DDI_MAX, nullptr, 0, nullptr, 0, nullptr, nullptr, name.data(),
                            printer),
              nullptr);
    EXPECT_EQ(GetLastError(), 87u);
}

// ---------------------------------------------------------------------------
// Failures.

TEST_F(PdevTest, NoPrinterNameNoDevice) {
    std::u16string name = qxtest::kRenderPrinter;
    // Every engine record is valid here, but with a null printer handle no block is made.
    EXPECT_EQ(DrvEnablePDEV(nullptr, nullptr, HS_DDI_MAX, patterns, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                            sizeof devinfo, &devinfo, nullptr, name.data(), nullptr),
              nullptr);
}

TEST_F(PdevTest, AnAllocationFailureAnywhereLeavesNothingBehind) {
    // Find how many allocations a successful enable makes, then fail each.
    const size_t blocksBefore = qx::core::LiveBlockCount();
    const size_t palettesBefore = qx::engine::PaletteCount();
    qx::core::ResetAllocationFailures();
    PDEV* pdev = EnablePdev();
    ASSERT_NE(pdev, nullptr);
    // The allocation count of one clean enable gives the range of failure points to try.
    const size_t allocations = qx::core::AllocationCount();
    DisablePdev(pdev);
    ASSERT_EQ(qx::core::LiveBlockCount(), blocksBefore);
    ASSERT_GT(allocations, 0u);

    for (size_t n = 0; n < allocations; ++n) {
        qx::core::ResetAllocationFailures();
        // Each pass injects a failure at a different point, from the first allocation to the last.
        qx::core::FailAllocationAfter(n);
        SetLastError(0);
        PDEV* failed = EnablePdev();
        qx::core::ResetAllocationFailures();
        if (failed) {
            DisablePdev(failed);  // the failure hit something optional
        } else if (n == 0) {
            // Only the failure of the first allocation is required to report 8, the
            // not-enough-memory code. Later failures are checked for leaks alone.
            EXPECT_EQ(GetLastError(), 8u);
        }
        // Whether the enable failed or succeeded and was disabled, no memory block or palette may
        // be left behind.
        EXPECT_EQ(qx::core::LiveBlockCount(), blocksBefore) << "failing allocation " << n;
        EXPECT_EQ(qx::engine::PaletteCount(), palettesBefore) << "failing allocation " << n;
    }
}

TEST_F(PdevTest, ForeignBlocksAreRefusedByTheLifeCycleHooks) {
    PDEV* pdev = EnablePdev();
    ASSERT_NE(pdev, nullptr);
    // The copy has the same contents as a valid block except for Guard. Guard alone is what makes
    // the hooks refuse it.
    auto foreign = std::make_unique<PDEV>(*pdev);
    foreign->Guard = 0;
    DHPDEV good = reinterpret_cast<DHPDEV>(pdev);
    DHPDEV bad = reinterpret_cast<DHPDEV>(foreign.get());

    SetLastError(0);
    DrvCompletePDEV(bad, reinterpret_cast<HDEV>(uintptr_t(0x42)));
    EXPECT_EQ(GetLastError(), 87u);
    // A refused completion must not store the engine's handle in the block.
    EXPECT_NE(foreign->hdev, reinterpret_cast<HDEV>(uintptr_t(0x42)));

    SetLastError(0);
    DrvDisablePDEV(bad);
    EXPECT_EQ(GetLastError(), 87u);

    const struct {
        DHPDEV oldPdev, newPdev;
    } resets[] = {{bad, good}, {good, bad}, {nullptr, good}, {good, nullptr}};
    for (const auto& r : resets) {
        SetLastError(0);
        EXPECT_FALSE(DrvResetPDEV(r.oldPdev, r.newPdev));
        EXPECT_EQ(GetLastError(), 87u);
    }
    // GetBuffer also returns null for a foreign block. Index 11 gives null even on the valid one.
    EXPECT_EQ(GetBuffer(foreign.get(), 10), nullptr);
    EXPECT_EQ(GetBuffer(pdev, 11), nullptr);
}

// ---------------------------------------------------------------------------
// Reset in the middle of a job, through the engine's host.

TEST_F(PdevTest, ResetClosesTheOpenPageAndCarriesTheJobOver) {
    auto device = EnableDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->EnableSurface(), nullptr);
    ASSERT_TRUE(device->StartDoc(u"Shipping labels", 7));
    // One page is sent and a second is started, so the reset happens with a page open.
    ASSERT_TRUE(device->StartPage());
    ASSERT_TRUE(device->SendPage());
    ASSERT_TRUE(device->StartPage());
    // Output before this mark belongs to the first block. The checks look for the trailer after
    // it.
    const size_t beforeReset = Output().size();

    JobDevmode d = Defaults();
    d.ext().Copies = 2;
    ASSERT_TRUE(device->Reset(d.dm()));
    // The open page was closed with its trailer: the block end ESC Z went out.
    const std::string afterReset = OutputText();
    ASSERT_GT(afterReset.size(), beforeReset);
    // The page-count marker for the closed page follows the mark.
    EXPECT_NE(afterReset.find("\x1bQ1", beforeReset), std::string::npos);
    EXPECT_NE(afterReset.rfind("\x1bZ"), std::string::npos);
    EXPECT_GT(afterReset.rfind("\x1bZ"), beforeReset);

    PDEV* fresh = reinterpret_cast<PDEV*>(device->Dhpdev());
    ASSERT_TRUE(IsValidPdev(fresh));
    // The closed open page counts toward the job, giving 2. The document count and output state
    // start over. The job id, document name and new copy count carry across.
    EXPECT_EQ(fresh->JobPageCount, 2u);
    EXPECT_EQ(fresh->DocPageCount, 0u);
    EXPECT_EQ(fresh->OutputState, 0u);
    EXPECT_EQ(fresh->JobId, 7u);
    EXPECT_EQ(std::u16string(fresh->DocumentName), u"Shipping labels");
    EXPECT_EQ(fresh->CopyCount, 2u);

    // The next page of the new block begins with a job header again.
    const size_t mark = Output().size();
    // The surface may survive the reset or need enabling again; either way is accepted.
    ASSERT_TRUE(device->SurfaceHandle() != nullptr || device->EnableSurface() != nullptr);
    ASSERT_TRUE(device->StartPage());
    ASSERT_TRUE(device->SendPage());
    EXPECT_EQ(fresh->JobPageCount, 3u);
    // Sending the first page after the reset sets the job-header state. The job page count goes on
    // to 3, and the output after the mark carries the next page marker.
    EXPECT_TRUE(fresh->OutputState & OUTSTATE_JOB_HEADER);
    const std::string tail = OutputText().substr(mark);
    EXPECT_NE(tail.find("\x1bQ2"), std::string::npos);
    ASSERT_TRUE(device->EndDoc());
}

}  // namespace
