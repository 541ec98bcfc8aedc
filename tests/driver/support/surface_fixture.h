// A device block of the rendering driver built by hand for the band surface
// tests: page size, band parameters, halftone and switches as the per-device
// set-up leaves them, registered with the engine under a made-up device
// handle, with its band surface and buffers created.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/render/device/halftone.h"
#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"
#include "driver/render/page/docflow.h"
#include "platform/engine/engine.h"
#include "platform/sim/simsystem.h"

namespace surface_test {

struct PdevOptions {
    LONG width = 1220;       // printable area in dots
    LONG height = 1830;
    LONG dither = 2;
    bool colorText = true;
};

inline std::unique_ptr<PDEV> NewPdev(const PdevOptions& o = {}) {
    auto p = std::make_unique<PDEV>();
    p->Guard = PDEV_GUARD;
    p->Size = sizeof(PDEV);
    p->GuardEnd = PDEV_GUARD;
    p->ImagePtr = &p->Image;
    p->PageGeometry.PrintAreaWidthDots = o.width;
    p->PageGeometry.PrintAreaHeightDots = o.height;
    p->BandParams = BANDPARAMS{1, 1, 4, 8, 17, 0, 0, 2, 0, 0};
    HALFTONESTATE staged{};
    StageHalftone(&staged, o.dither, DefaultHTInfo, DefaultHTColorAdjust);
    ActivateHalftone(&p->Halftone, staged);
    p->OutputBufferSize = 61440;
    p->SurfaceKind = 1;
    p->DeviceFlags = o.colorText ? 0x5B : 0x5A;
    p->FontFlags = 3;
    p->CommandFlags = 0x70000;
    p->ExtraBufferSizes[0] = DWORD((o.width + 31) / 32 * o.height * 8);
    p->ExtraBufferSizes[1] = 65536;
    p->Output.PacketMode = 'P';
    p->MaxPrintWidth = 1248;
    return p;
}

// The block registered with the engine and its surface made and locked.
class SurfaceTest : public ::testing::Test {
protected:
    explicit SurfaceTest(PdevOptions o = {}) : options_(o) {}

    void SetUp() override {
        pdev = NewPdev(options_);
        ASSERT_TRUE(CreateDevicePalette(pdev.get()));
        qx::engine::DeviceInfo info;
        info.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());
        info.hooks = {DRVFN{INDEX_DrvRealizeBrush, ToPfn(&DrvRealizeBrush)}};
        info.palette = pdev->hPalette;
        qx::engine::RegisterDevice(hdev, info);
        pdev->hdev = hdev;
        ASSERT_TRUE(CreateSurfaceObjects(pdev.get()));
        surface = EngLockSurface(pdev->hSurface);
        ASSERT_NE(surface, nullptr);
        EraseBand(surface);
    }

    void TearDown() override {
        qx::engine::CallLog::Stop();
        if (surface) EngUnlockSurface(surface);
        DeleteSurfaceObjects(pdev.get());
        EngDeletePalette(pdev->hPalette);
        qx::engine::UnregisterDevice(hdev);
    }

    // Pixel of the band surface: 0 black, 1 white.
    ULONG Pixel(LONG x, LONG y) const { return qx::engine::GetPixel(surface, x, y); }

    // The pixel of grey g's cell at a page point (1 white).
    static ULONG CellPixel(const DITHERCELL& cell, LONG x, LONG y) {
        return (cell.Rows[y % 16][(x % 16) / 8] >> (7 - x % 8)) & 1;
    }

    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& r : qx::engine::CallLog::Records()) names.push_back(r.name);
        return names;
    }

    qx::sim::TempSimSystem sys;
    std::unique_ptr<PDEV> pdev;
    HDEV hdev = reinterpret_cast<HDEV>(uintptr_t{0x5F00});
    SURFOBJ* surface = nullptr;

private:
    PdevOptions options_;
};

}  // namespace surface_test
