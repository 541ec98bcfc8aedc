// The band surface of a device enabled the way the engine does it.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/render/draw/surface.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "tests/driver/support/render_fixture.h"

namespace {

using qxtest::RenderFixture;

// Checks that enabling a device and its surface yields a 1-bit, two-colour band surface sized to
// the printable area, that a surface enable failing for lack of memory leaves nothing behind, and
// that an engine-made brush fills with the driver's own dither cell. Each test enables the device
// first through the fixture's EnablePdev or EnableDevice, and only then the surface.
class SurfaceEnable : public RenderFixture {};

TEST_F(SurfaceEnable, SurfaceCoversThePrintableArea) {
    PDEV* pdev = EnablePdev();
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(gdi.cBitsPixel, 1u);
    EXPECT_EQ(gdi.ulNumColors, 2u);
    EXPECT_EQ(devinfo.flGraphicsCaps, 0x10A0853Fu);  // colour text is on by default
    EXPECT_EQ(devinfo.cxDither, 32);
    EXPECT_EQ(devinfo.cyDither, 16);
    SURFOBJ* so = EnableSurface(pdev);
    ASSERT_NE(so, nullptr);
    const LONG w = pdev->PageGeometry.PrintAreaWidthDots;
    const LONG h = pdev->PageGeometry.PrintAreaHeightDots;
    // Width rounds up to whole 32-dot words, and lDelta is that width in bytes: for w = 4961,
    // (4961 + 31) / 32 = 156 words, so cx is 4992 and lDelta is 156 * 4 = 624.
    EXPECT_EQ(so->sizlBitmap.cx, (w + 31) / 32 * 32);
    // Height rounds up to whole groups of 8 rows, so 3505 rows become 3512.
    EXPECT_EQ(so->sizlBitmap.cy, (h + 7) / 8 * 8);
    EXPECT_EQ(so->lDelta, (w + 31) / 32 * 4);
    EXPECT_EQ(pdev->BandTable[0].Flags, BAND_RASTER | BAND_FINAL);
    EXPECT_EQ(pdev->BandCount, 1);
    EXPECT_EQ(pdev->IsBanding, 0);
    EXPECT_EQ(GetScratchBufferSize(pdev), 65536u);
}

TEST_F(SurfaceEnable, FailureLeavesNothingAndALaterEnableStartsAfresh) {
    PDEV* pdev = EnablePdev();
    ASSERT_NE(pdev, nullptr);
    const size_t surfaces = qx::engine::SurfaceCount();
    const size_t blocks = qx::core::LiveBlockCount();
    // From here on every allocation fails, so the surface enable must fail and give back whatever
    // it took; failures are reset before anything else allocates.
    qx::core::FailAllocationAfter(0, qx::core::kFailForever);
    SetLastError(0);
    EXPECT_EQ(DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev)), nullptr);
    qx::core::ResetAllocationFailures();
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // Counts equal to those taken before the call show that no surface or memory block was left
    // behind.
    EXPECT_EQ(qx::engine::SurfaceCount(), surfaces);
    EXPECT_EQ(qx::core::LiveBlockCount(), blocks);
    EXPECT_EQ(pdev->hSurface, nullptr);
    // A second enable on the same device must succeed, so the failed attempt left no half-built
    // state.
    EXPECT_NE(EnableSurface(pdev), nullptr);
}

// Through the engine: a colour brush made from the driver's dither answer
// is realised by the driver as a grey level, and a PATCOPY fill with it
// lands as the driver's cell.
TEST_F(SurfaceEnable, EngineBrushFillsWithTheDriversCell) {
    auto device = EnableDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(device->EnableSurface(), nullptr);
    SURFOBJ* so = device->Surface();
    PDEV* pdev = reinterpret_cast<PDEV*>(device->Dhpdev());
    ASSERT_TRUE(EraseBand(so));
    auto brush = device->MakeBrush(0x0000FF);  // red: grey 79
    qx::engine::ClipObject trivial;
    // 32 by 16 dots matches the 32 x 16 dither size asserted above, so the fill covers exactly one
    // cell.
    RECTL rect{0, 0, 32, 16};
    auto blt = Host().HookOf<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    ASSERT_TRUE(blt(so, nullptr, nullptr, &trivial, nullptr, &rect, nullptr, nullptr, brush.get(), nullptr,
                    ROP4_PATCOPY));
    const DITHERCELL* cell = GetDitherCell(pdev, WB_FILLCELLS, 79);
    ASSERT_NE(cell, nullptr);
    const auto* bits = static_cast<const BYTE*>(so->pvScan0);
    // Bytes 0 and 1 of each row must match the cell, while byte 4, just right of the 32-dot fill,
    // and the row below the fill must still hold the erased value 0xFF.
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(bits[y * so->lDelta + 0], cell->Rows[y][0]) << y;
        EXPECT_EQ(bits[y * so->lDelta + 1], cell->Rows[y][1]) << y;
        EXPECT_EQ(bits[y * so->lDelta + 4], 0xFF) << y;
    }
    EXPECT_EQ(bits[16 * so->lDelta], 0xFF);
}

}  // namespace
