// The band table, the band surface and the memory made with it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "tests/driver/support/surface_fixture.h"

namespace {

using surface_test::NewPdev;
using surface_test::SurfaceTest;

// Compares the eight fields one at a time so that a failure names the field that differs; the
// braced entries the tests pass in are built in BANDENTRY's own member order.
void ExpectEntry(const BANDENTRY& e, const BANDENTRY& want) {
    EXPECT_EQ(e.X, want.X);
    EXPECT_EQ(e.Y, want.Y);
    EXPECT_EQ(e.SurfaceWidth, want.SurfaceWidth);
    EXPECT_EQ(e.SurfaceHeight, want.SurfaceHeight);
    EXPECT_EQ(e.AreaWidth, want.AreaWidth);
    EXPECT_EQ(e.AreaHeight, want.AreaHeight);
    EXPECT_EQ(e.RowBytes, want.RowBytes);
    EXPECT_EQ(e.Flags, want.Flags);
}

// The fixed parameters: one band over the whole printable area.
TEST_F(SurfaceTest, OneBandCoversThePage) {
    EXPECT_EQ(pdev->BandCount, 1);
    // The surface is wider and taller than the printable area because each side is rounded up. The
    // width 1220 becomes 39 x 32 = 1248 pixels, which is 156 bytes per row at 1 bit per pixel. The
    // height 1830 becomes 229 x 8 = 1832 rows.
    ExpectEntry(pdev->BandTable[0], {0, 0, 1248, 1832, 1220, 1830, 156, BAND_RASTER | BAND_FINAL});
    // The slot after the single band must stay all zero.
    ExpectEntry(pdev->BandTable[1], {0, 0, 0, 0, 0, 0, 0, 0});
    // With only one band, the device flag and the engine's own view of the surface both report no
    // banding.
    EXPECT_EQ(pdev->IsBanding, 0);
    EXPECT_FALSE(qx::engine::SurfaceIsBanding(pdev->hSurface));
    EXPECT_EQ(qx::engine::SurfaceHooks(pdev->hSurface), 0x3A5FFu);
    EXPECT_EQ(surface->sizlBitmap.cx, 1248);
    EXPECT_EQ(surface->sizlBitmap.cy, 1832);
    EXPECT_EQ(surface->lDelta, 156);
    EXPECT_EQ(surface->iBitmapFormat, BMF_1BPP);
    // The surface carries the pdev itself as its dhpdev.
    EXPECT_EQ(surface->dhpdev, reinterpret_cast<DHPDEV>(pdev.get()));
    const BANDBITMAP& bb = pdev->BandBitmap;
    EXPECT_EQ(bb.Format, 0);
    // The band bitmap records no bits pointer of its own, even though the surface has pvScan0,
    // which the erase test writes through.
    EXPECT_EQ(bb.Bits, nullptr);
    EXPECT_EQ(bb.BitmapWidth, 1248u);
    EXPECT_EQ(bb.BitmapHeight, 1832u);
    EXPECT_EQ(bb.RowBytes, 156u);
    EXPECT_EQ(bb.Rows, 1832u);
    const BANDLAYOUT& lay = pdev->BandLayout;
    // The erase limits and the rounded page size take the surface's rounded 1248 x 1832, while
    // PageWidth and PageHeight keep the printable 1220 x 1830.
    EXPECT_EQ(lay.EraseRight, 1248u);
    EXPECT_EQ(lay.EraseBottom, 1832u);
    EXPECT_EQ(lay.RoundedPageWidth, 1248u);
    EXPECT_EQ(lay.RoundedPageHeight, 1832u);
    EXPECT_EQ(lay.PageWidth, 1220u);
    EXPECT_EQ(lay.PageHeight, 1830u);
}

TEST_F(SurfaceTest, EraseMakesTheWholeBitmapWhite) {
    const auto* bits = static_cast<const BYTE*>(surface->pvScan0);
    // The bitmap is cleared to 0 first, so that every 0xFF byte afterwards must have been written
    // by EraseBand. The erase covers 156 x 1832 = 285792 bytes, all rounded rows, not only the
    // 1830 printable ones.
    std::memset(surface->pvScan0, 0, size_t(surface->lDelta) * 1832);
    ASSERT_TRUE(EraseBand(surface));
    for (size_t i = 0; i < size_t(surface->lDelta) * 1832; ++i) ASSERT_EQ(bits[i], 0xFF) << i;
}

TEST_F(SurfaceTest, MemoryCarvedFromOneBlock) {
    const WORKBUFFERS& wb = pdev->WorkBuffers;
    const ULONG sizes[4] = {65536, 65536, 262144, 65536};
    // Slots 7 to 10 lie end to end in one block, at offsets 0, 65536, 131072 and 393216, for
    // 458752 bytes in all. Slots 0 to 6 get nothing.
    const BYTE* at = static_cast<const BYTE*>(wb.Block);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wb.Slots[7 + i].Buffer, at) << i;
        EXPECT_EQ(wb.Slots[7 + i].Size, sizes[i]) << i;
        at += sizes[i];
    }
    for (int i = 0; i < 7; ++i) EXPECT_EQ(wb.Slots[i].Buffer, nullptr);
    EXPECT_EQ(pdev->Output.Capacity, 61440u);
    EXPECT_EQ(pdev->Output.Length, 0u);
    EXPECT_EQ(GetScratchBufferSize(pdev.get()), 65536u);
    EXPECT_NE(GetScratchBuffer(pdev.get()), nullptr);
    // 39 x 1830 x 8 = 570960 bytes, where 39 is the rounded width 1248 divided by 32 and 1830 is
    // the printable height.
    EXPECT_EQ(pdev->ExtraBuffers.Slots[0].Size, 39u * 1830u * 8u);
    EXPECT_EQ(pdev->ExtraBuffers.Slots[2].Buffer, nullptr);
    // Both cell tables hold the active pattern's cells.
    DITHERCELL want;
    // The reference cell is built from the active halftone pattern for index 100. Both cell tables
    // must then match it byte for byte.
    BuildDitherCell(&want, 100, pdev->Halftone.Pattern.PatternData, pdev->Halftone.Pattern.PatternType);
    EXPECT_EQ(std::memcmp(GetDitherCell(pdev.get(), WB_DITHERCELLS, 100), &want, sizeof want), 0);
    EXPECT_EQ(std::memcmp(GetDitherCell(pdev.get(), WB_FILLCELLS, 100), &want, sizeof want), 0);
}

TEST_F(SurfaceTest, DeleteLeavesNothingAndIsHarmlessTwice) {
    const size_t surfaces = qx::engine::SurfaceCount();
    // The lock on the surface is released and the pointer dropped before deletion. Afterwards the
    // engine holds one surface fewer, and the handle, the block, its slots and the output buffer
    // are all cleared.
    EngUnlockSurface(surface);
    surface = nullptr;
    DeleteSurfaceObjects(pdev.get());
    EXPECT_EQ(qx::engine::SurfaceCount(), surfaces - 1);
    EXPECT_EQ(pdev->hSurface, nullptr);
    EXPECT_EQ(pdev->WorkBuffers.Block, nullptr);
    EXPECT_EQ(pdev->WorkBuffers.Slots[10].Buffer, nullptr);
    EXPECT_EQ(pdev->Output.Capacity, 0u);
    EXPECT_EQ(pdev->ExtraBuffers.Slots[1].Buffer, nullptr);
    EXPECT_EQ(GetScratchBuffer(pdev.get()), nullptr);
    // A second delete finds everything already null and still reports success.
    EXPECT_TRUE(DeleteSurfaceObjects(pdev.get()));
}

// Four bands requested: strips of CeilToMultiple(1830, 4, 8) = 464 rows,
// the last one shorter, then the whole-page entry.
TEST_F(SurfaceTest, FourBandsAndTheWholePageEntry) {
    // The default one-band surface is removed first, so that CreateBandSurface builds a new one
    // under the new band limits.
    EngUnlockSurface(surface);
    surface = nullptr;
    DeleteSurfaceObjects(pdev.get());
    // Setting both limits to 4 forces exactly four strips. 1830 / 4 = 457.5, which rounds up to
    // 458 and then up to a multiple of 8, giving 464. The last strip keeps 1830 - 3 x 464 = 438
    // rows.
    pdev->BandParams.MinBands = 4;
    pdev->BandParams.MaxBands = 4;
    ASSERT_TRUE(CreateBandSurface(pdev.get()));
    // BandCount includes the whole-page entry, so four strips give 5.
    EXPECT_EQ(pdev->BandCount, 5);
    const ULONG ys[4] = {0, 464, 928, 1392};
    const ULONG heights[4] = {464, 464, 464, 438};
    for (int i = 0; i < 4; ++i)
        ExpectEntry(pdev->BandTable[i], {0, ys[i], 1248, 464, 1220, heights[i], 156, BAND_RASTER});
    ExpectEntry(pdev->BandTable[4], {0, 0, 1248, 1832, 1220, 1830, 156, BAND_FINAL});
    EXPECT_EQ(pdev->IsBanding, 1);
    EXPECT_TRUE(qx::engine::SurfaceIsBanding(pdev->hSurface));
    // The band bitmap now holds a single strip, 464 rows.
    EXPECT_EQ(pdev->BandBitmap.BitmapHeight, 464u);

    // Bottom strip first: the last entry is the top strip.
    SIZEL size{};
    ULONG rowBytes = 0;
    // ComputeBandSize rebuilds the table in place without a new surface. Direction 19 reverses the
    // strip order, but the strip size and row bytes it reports stay the same.
    pdev->BandParams.BandDirection = 19;
    ComputeBandSize(pdev.get(), 4, &size, &rowBytes);
    EXPECT_EQ(pdev->BandTable[3].Y, 0u);
    EXPECT_EQ(pdev->BandTable[0].Y, 1392u);
    EXPECT_EQ(pdev->BandTable[0].AreaHeight, 438u);
    EXPECT_EQ(size.cy, 464);
    EXPECT_EQ(rowBytes, 156u);
}

TEST_F(SurfaceTest, RepeatPassMarksTheBands) {
    // With the repeat pass flag set, two bands mark both strips BAND_REPEAT1. The whole-page entry
    // at index 2 keeps only BAND_FINAL. Null size and rowBytes pointers are accepted.
    pdev->BandParams.BandPassFlags = 4;
    ComputeBandSize(pdev.get(), 1, nullptr, nullptr);
    // One band without the banding option: the repeat mark is not given.
    EXPECT_EQ(pdev->BandTable[0].Flags, BAND_RASTER | BAND_FINAL);
    ComputeBandSize(pdev.get(), 2, nullptr, nullptr);
    EXPECT_EQ(pdev->BandTable[0].Flags, BAND_RASTER | BAND_REPEAT1);
    EXPECT_EQ(pdev->BandTable[1].Flags, BAND_RASTER | BAND_REPEAT1);
    EXPECT_EQ(pdev->BandTable[2].Flags, BAND_FINAL);
}

TEST_F(SurfaceTest, AnEmptyPrintableAreaNeverDividesByZero) {
    // A zero width and a negative height fall to the smallest unit on each axis: 32 pixels wide,
    // which is 4 row bytes, and 8 rows high.
    pdev->PageGeometry.PrintAreaWidthDots = 0;
    pdev->PageGeometry.PrintAreaHeightDots = -5;
    SIZEL size{};
    ULONG rowBytes = 0;
    ComputeBandSize(pdev.get(), 1, &size, &rowBytes);
    EXPECT_EQ(pdev->BandCount, 1);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 8);
    EXPECT_EQ(rowBytes, 4u);
}

// Every failure to allocate leaves no surface, no block and error 8.
TEST(SurfaceObjects, AllocationFailuresLeaveNothing) {
    qx::sim::TempSimSystem sys;
    // For each count, that many allocations succeed and the next one fails, so each allocation
    // step of CreateSurfaceObjects fails in turn. The surface and block counts taken before the
    // attempt must come back unchanged.
    for (size_t succeed : {0, 1, 2}) {
        auto pdev = NewPdev();
        ASSERT_TRUE(CreateDevicePalette(pdev.get()));
        const HDEV hdev = reinterpret_cast<HDEV>(uintptr_t{0x5F10});
        qx::engine::DeviceInfo info;
        info.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
        info.palette = pdev->hPalette;
        // The device is registered with the engine under its handle before any surface is made.
        // The next test shows that an unregistered handle is refused.
        qx::engine::RegisterDevice(hdev, info);
        pdev->hdev = hdev;
        const size_t surfaces = qx::engine::SurfaceCount();
        const size_t blocks = qx::core::LiveBlockCount();
        qx::core::FailAllocationAfter(succeed);
        // The error is cleared first, so ERROR_NOT_ENOUGH_MEMORY must come from this call. The
        // failure injection is lifted before the checks and the retry.
        SetLastError(0);
        EXPECT_FALSE(CreateSurfaceObjects(pdev.get())) << succeed;
        qx::core::ResetAllocationFailures();
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << succeed;
        EXPECT_EQ(qx::engine::SurfaceCount(), surfaces) << succeed;
        EXPECT_EQ(qx::core::LiveBlockCount(), blocks) << succeed;
        EXPECT_EQ(pdev->hSurface, nullptr);
        EXPECT_EQ(pdev->ExtraBuffers.Slots[0].Buffer, nullptr);
        // A later attempt starts afresh.
        EXPECT_TRUE(CreateSurfaceObjects(pdev.get()));
        // Cleanup runs in reverse order of setup: surface objects, then the palette, then the
        // registration.
        DeleteSurfaceObjects(pdev.get());
        EngDeletePalette(pdev->hPalette);
        qx::engine::UnregisterDevice(hdev);
    }
}

TEST(SurfaceObjects, AnUnknownDeviceIsRefusedWithError87) {
    qx::sim::TempSimSystem sys;
    auto pdev = NewPdev();
    pdev->hdev = reinterpret_cast<HDEV>(uintptr_t{0x5F20});  // never registered
    const size_t surfaces = qx::engine::SurfaceCount();
    SetLastError(0);
    EXPECT_FALSE(CreateBandSurface(pdev.get()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(qx::engine::SurfaceCount(), surfaces);
    EXPECT_EQ(pdev->hSurface, nullptr);
}

TEST(SurfaceHooks, ForeignBlockIsRefused) {
    qx::sim::TempSimSystem sys;
    auto pdev = NewPdev();
    // Zeroing GuardEnd makes the pdev fail its guard check. Enabling the surface then returns null
    // with ERROR_INVALID_PARAMETER, a null pdev to disable does the same, and the scratch getters
    // return null and 0.
    pdev->GuardEnd = 0;
    SetLastError(0);
    EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev.get())), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    DrvDisableSurface(nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetScratchBuffer(pdev.get()), nullptr);
    EXPECT_EQ(GetScratchBufferSize(pdev.get()), 0u);
}

TEST(EngineDescription, CapsAndDither) {
    auto pdev = NewPdev();
    // Two palette entries give a 1-bit device with two colours and two palette registers. The
    // dither cell is 32 x 16.
    pdev->PaletteInfo.EntryCount = 2;
    DEVINFO di{};
    AdjustDevInfo(&di, pdev.get());
    EXPECT_EQ(di.flGraphicsCaps, 0x10A0853Fu);  // colour text on
    EXPECT_EQ(di.iDitherFormat, BMF_1BPP);
    EXPECT_EQ(di.cxDither, 32);
    EXPECT_EQ(di.cyDither, 16);
    // A nonzero DeviceFlags value changes the caps AdjustDevInfo reports, as the two expected
    // values show.
    pdev->DeviceFlags = 0x5A;
    AdjustDevInfo(&di, pdev.get());
    EXPECT_EQ(di.flGraphicsCaps, 0x00A0053Fu);
    GDIINFO gi{};
    AdjustGdiInfo(&gi, pdev.get());
    EXPECT_EQ(gi.cBitsPixel, 1u);
    EXPECT_EQ(gi.ulNumColors, 2u);
    EXPECT_EQ(gi.ulNumPalReg, 2u);
    EXPECT_EQ(gi.ulHTOutputFormat, HT_FORMAT_1BPP);
}

}  // namespace
