// A fresh machine with a printer of the rendering driver, for tests of the
// driver's static library and of QXDRV.so through the engine's print host.
//
// The driver module is installed into the machine (the glyph-set resource is
// read from it), a driver and a printer of the first model are added, and a
// printer handle is opened with full access. EnablePdev calls the static
// library's DrvEnablePDEV/DrvCompletePDEV directly and registers the device
// with the engine (so the band surface can be associated with it); the host
// helpers load the installed module through the engine instead.
//
// A test executable using this header needs QXDRV.so built next to it:
//   add_dependencies(<test> QXDRV)
// (or the compile definition QXDRV_FILE naming the module).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/devmode.h"
#include "platform/core/error.h"
#include "driver/common/options.h"
#include "driver/common/settings.h"
#include "driver/render/entry/entry.h"
#include "driver/render/device/pdev.h"
#include "platform/core/module.h"
#include "platform/engine/engine.h"
#include "platform/engine/host.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"

namespace qxtest {

inline constexpr const char16_t* kRenderPrinter = u"PLAXEN";
inline constexpr const char16_t* kRenderDriverFolder = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr const char16_t* kRenderDriverFile = u"QXDRV.so";

// The built driver module on the host.
inline std::filesystem::path DriverModuleFile() {
#ifdef QXDRV_FILE
    return QXDRV_FILE;
#else
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::current_path() : self.parent_path()) / "QXDRV.so";
#endif
}

// The driver's devmode with the printer's defaults, ready to change and hand
// to DrvEnablePDEV (signature set). The orientation, paper and copies travel
// in the public fields, so dm() copies them there from the private ones.
struct JobDevmode {
    DEVMODEIMAGE image{};
    DEVMODEW* dm() {
        DEVMODEW& pub = image.dev.dm;
        pub.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
        pub.dmOrientation = image.dev.ext.Orient;
        pub.dmPaperSize = image.dev.ext.PaperID;
        pub.dmCopies = image.dev.ext.Copies;
        return &pub;
    }
    DRVEXTRA& ext() { return image.dev.ext; }
};

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const std::u16string path = DriverPath();
        ASSERT_TRUE(std::filesystem::is_regular_file(DriverModuleFile())) << DriverModuleFile();
        ASSERT_TRUE(qx::engine::PrintHost::InstallModule(DriverModuleFile(), path));
        qx::spooler::DriverSetup driver;
        driver.name = ModelTable[0].ModelName;
        driver.driverPath = kRenderDriverFile;
        ASSERT_TRUE(qx::spooler::AddTestDriver(driver));
        qx::spooler::PrinterSetup setup;
        setup.name = kRenderPrinter;
        setup.driverName = driver.name;
        ASSERT_TRUE(qx::spooler::AddTestPrinter(setup));
        std::u16string name = kRenderPrinter;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));

        // The static library finds its own file (for the glyph set) through
        // the module handle its DllMain keeps.
        module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr);
        DllMain(module, DLL_PROCESS_ATTACH, nullptr);
    }

    void TearDown() override {
        while (!enabled.empty()) DisablePdev(enabled.back());
        host.reset();
        if (module) {
            DllMain(module, DLL_PROCESS_DETACH, nullptr);
            FreeLibrary(module);
        }
        if (printer) ClosePrinter(printer);
        qx::spooler::ResetFaults();
    }

    static std::u16string DriverPath() {
        return std::u16string(kRenderDriverFolder) + u"\\" + kRenderDriverFile;
    }

    // The printer's defaults as a job devmode.
    JobDevmode Defaults() {
        JobDevmode d;
        std::u16string name = kRenderPrinter;
        ReadDevmode(&d.image, printer, name.c_str());
        d.image.dev.ext.Signature = DRVEXTRA_SIGNATURE;
        return d;
    }

    // Enables a device from the static library (null when DrvEnablePDEV
    // refuses); the engine's records land in gdi, devinfo and patterns.
    PDEV* EnablePdev(DEVMODEW* dm = nullptr) {
        std::u16string name = kRenderPrinter;
        std::memset(&gdi, 0, sizeof gdi);
        std::memset(&devinfo, 0, sizeof devinfo);
        DHPDEV dh = DrvEnablePDEV(dm, nullptr, HS_DDI_MAX, patterns, sizeof gdi,
                                  reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo, nullptr,
                                  name.data(), printer);
        if (!dh) return nullptr;
        HDEV hdev = NextHdev();
        qx::engine::DeviceInfo info;
        info.dhpdev = dh;
        info.hooks.assign(g_DriverHooks, g_DriverHooks + DRIVER_HOOK_COUNT);
        info.palette = devinfo.hpalDefault;
        qx::engine::RegisterDevice(hdev, info);
        DrvCompletePDEV(dh, hdev);
        PDEV* pdev = reinterpret_cast<PDEV*>(dh);
        enabled.push_back(pdev);
        return pdev;
    }

    // Enables the band surface of a device and locks it for the document
    // hooks; null when DrvEnableSurface refuses.
    SURFOBJ* EnableSurface(PDEV* pdev) {
        HSURF hsurf = DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev));
        if (!hsurf) return nullptr;
        SURFOBJ* so = EngLockSurface(hsurf);
        surfaces.push_back({pdev, so});
        return so;
    }

    void DisablePdev(PDEV* pdev) {
        for (auto it = surfaces.begin(); it != surfaces.end();) {
            if (it->pdev == pdev) {
                EngUnlockSurface(it->so);
                DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));
                it = surfaces.erase(it);
            } else {
                ++it;
            }
        }
        HDEV hdev = pdev->hdev;
        DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
        if (hdev) qx::engine::UnregisterDevice(hdev);
        std::erase(enabled, pdev);
    }

    // The engine's print host with the installed module loaded.
    qx::engine::PrintHost& Host() {
        if (!host) {
            host = std::make_unique<qx::engine::PrintHost>();
            EXPECT_TRUE(host->Load(DriverPath())) << GetLastError();
        }
        return *host;
    }

    std::unique_ptr<qx::engine::PrintDevice> EnableDevice(const DEVMODEW* dm = nullptr) {
        return qx::engine::PrintDevice::Enable(Host(), printer, kRenderPrinter, dm);
    }

    // Everything WritePrinter received for the printer in this run.
    std::vector<BYTE> Output() const { return qx::spooler::PrinterOutput(kRenderPrinter).bytes; }
    std::string OutputText() const {
        auto b = Output();
        return std::string(b.begin(), b.end());
    }

    static HDEV NextHdev() {
        static std::atomic<uintptr_t> next{0x7000};
        return reinterpret_cast<HDEV>(next.fetch_add(0x10));
    }

    struct LockedSurface {
        PDEV* pdev;
        SURFOBJ* so;
    };

    qx::sim::TempSimSystem sys;
    HANDLE printer = nullptr;
    HMODULE module = nullptr;
    GDIINFO gdi{};
    DEVINFO devinfo{};
    HSURF patterns[HS_DDI_MAX] = {};
    std::vector<PDEV*> enabled;
    std::vector<LockedSurface> surfaces;
    std::unique_ptr<qx::engine::PrintHost> host;
};

}  // namespace qxtest
