// The print host driving a small driver module through its life, and the
// engine services the driver calls on the way (modules, resources, palettes,
// surface association).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/engine/host.h"
#include "platform/sim/simsystem.h"
#include "tests/platform/engine/fake_driver/fake_driver.h"

using namespace qx::engine;

namespace {

const std::u16string kDriverPath = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXFAKEDRV.so";

// Each test starts from a fresh simulated system with the driver module installed and loaded by a
// PrintHost. It keeps a pointer to the FakeDriverState the driver exports, so the tests check what
// the driver itself recorded rather than what the host reports.
class PrintHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Install has to come first: Load finds the module only by kDriverPath, so this step makes
        // the built driver file available under that Windows-style path inside the simulated
        // system.
        ASSERT_TRUE(PrintHost::InstallModule(QX_FAKE_DRIVER_FILE, kDriverPath));
        ASSERT_TRUE(host.Load(kDriverPath)) << GetLastError();
        // The state is looked up by name in the loaded module, so it belongs to the driver's copy
        // of the code that the host is driving.
        auto get = qx::core::ProcAs<FakeDriverState*()>(GetProcAddress(host.Module(), "FakeDriverStateGet"));
        ASSERT_NE(get, nullptr);
        state = get();
    }

    // Returns the hooks recorded from index from to the end. Tests save calls.size() just before
    // an action and pass it here, so only that action's calls are compared. from must not exceed
    // calls.size().
    std::vector<std::string> CallsSince(size_t from) const {
        return std::vector<std::string>(state->calls.begin() + long(from), state->calls.end());
    }

    // Members are built in declaration order and destroyed in reverse, so the simulated system
    // exists before the host loads anything and outlives the host's teardown.
    qx::sim::TempSimSystem sys;
    PrintHost host;
    FakeDriverState* state = nullptr;
    // An arbitrary non-null value; the tests only check that the driver receives the same value
    // unchanged.
    HANDLE printer = reinterpret_cast<HANDLE>(0x4242);
};

TEST_F(PrintHostTest, LoadingAttachesQueriesAndEnablesTheDriver) {
    // Load alone runs exactly these three hooks, in this order; no device hook runs until
    // PrintDevice::Enable.
    EXPECT_EQ(state->calls, std::vector<std::string>({"DllMain(attach)", "DrvQueryDriverInfo", "DrvEnableDriver"}));
    EXPECT_EQ(state->engineVersion, 0x30101u);
    EXPECT_EQ(state->enableDataSize, 16u);
    EXPECT_EQ(host.EnableData().iDriverVersion, 0x30101u);
    // The hook table has one entry per function the driver listed in its enable data. A hook it
    // did not list, such as DrvBitBlt, looks up as null.
    EXPECT_EQ(host.Hooks().size(), host.EnableData().c);
    EXPECT_NE(host.Hook(INDEX_DrvEnablePDEV), nullptr);
    EXPECT_EQ(host.Hook(INDEX_DrvBitBlt), nullptr);
    EXPECT_EQ(state->module, reinterpret_cast<HINSTANCE>(host.Module()));
}

TEST_F(PrintHostTest, DeviceLifeCycleRunsTheHooksInOrder) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    // The calls from Load are already recorded; mark lets the final comparison start at
    // DrvEnablePDEV.
    size_t mark = state->calls.size();
    auto device = PrintDevice::Enable(host, printer, u"Label printer", &dm);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(state->printer, printer);
    EXPECT_EQ(state->deviceName, u"Label printer");
    EXPECT_TRUE(state->devmodeGiven);
    EXPECT_EQ(state->devmodeOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(state->patternCount, HS_DDI_MAX);
    // The engine makes the device handle before DrvEnablePDEV runs, and DrvCompletePDEV receives
    // that same handle.
    EXPECT_EQ(state->enableHdev, device->Hdev());
    EXPECT_EQ(state->completeHdev, device->Hdev());
    EXPECT_EQ(device->GdiInfo().ulHorzRes, 64u);
    EXPECT_EQ(device->DevInfo().cFonts, 2u);

    // The surface is tied to the driver's block and takes the device palette.
    ASSERT_NE(device->EnableSurface(), nullptr);
    SURFOBJ* so = device->Surface();
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->dhpdev, device->Dhpdev());
    EXPECT_EQ(so->hdev, device->Hdev());
    // The hook flags the surface was associated with, compared as one number against what the
    // driver asked for.
    EXPECT_EQ(SurfaceHooks(device->SurfaceHandle()), 0x3A5FFu);
    // The device palette has two entries, black at index 0 and white at index 1. Brush matching
    // later depends on this order.
    EXPECT_EQ(SurfacePalette(so).colors, std::vector<ULONG>({0x000000, 0xFFFFFF}));

    EXPECT_TRUE(device->StartDoc(u"Shipping labels", 7));
    EXPECT_TRUE(device->StartPage());
    EXPECT_TRUE(device->SendPage());
    EXPECT_TRUE(device->EndDoc());
    EXPECT_EQ(state->documentName, u"Shipping labels");
    EXPECT_EQ(state->jobId, 7u);
    // The counts are taken just before Disable, so the checks show that it releases exactly one
    // surface and one palette.
    size_t surfaces = SurfaceCount(), palettes = PaletteCount();
    device->Disable();
    EXPECT_EQ(SurfaceCount(), surfaces - 1);
    EXPECT_EQ(PaletteCount(), palettes - 1);
    EXPECT_EQ(CallsSince(mark),
              std::vector<std::string>({"DrvEnablePDEV", "DrvCompletePDEV", "DrvEnableSurface", "DrvStartDoc",
                                        "DrvStartPage", "DrvSendPage", "DrvEndDoc", "DrvDisableSurface",
                                        "DrvDisablePDEV"}));
    device.reset();  // already disabled: nothing more is called
    EXPECT_EQ(state->calls.back(), "DrvDisablePDEV");
}

TEST_F(PrintHostTest, EnableWithoutDevmodePassesNull) {
    auto device = PrintDevice::Enable(host, printer, u"P", nullptr);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(state->devmodeGiven);
}

TEST_F(PrintHostTest, ResetHandsTheDriverTheOldAndTheNewBlock) {
    auto device = PrintDevice::Enable(host, printer, u"P", nullptr);
    ASSERT_NE(device, nullptr);
    device->EnableSurface();
    DHPDEV old = device->Dhpdev();
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    size_t mark = state->calls.size();
    // Reset enables a new block with the new devmode and hands both blocks to DrvResetPDEV. It
    // then drops the old surface, completes the new block, disables the old one and enables a
    // surface again, in the order checked below.
    ASSERT_TRUE(device->Reset(&dm));
    EXPECT_EQ(state->resetOld, static_cast<void*>(old));
    EXPECT_EQ(state->resetNew, static_cast<void*>(device->Dhpdev()));
    EXPECT_NE(device->Dhpdev(), old);
    // The re-enabled surface is tied to the new block, not the old one.
    EXPECT_EQ(device->Surface()->dhpdev, device->Dhpdev());
    EXPECT_EQ(CallsSince(mark),
              std::vector<std::string>({"DrvEnablePDEV", "DrvResetPDEV", "DrvDisableSurface", "DrvCompletePDEV",
                                        "DrvDisablePDEV", "DrvEnableSurface"}));
}

TEST_F(PrintHostTest, FontsAndTheGlyphSetResourceComeFromTheDriver) {
    auto device = PrintDevice::Enable(host, printer, u"P", nullptr);
    ASSERT_NE(device, nullptr);
    // The driver found its own file by its Windows path and opened it.
    EXPECT_EQ(state->ownPath, kDriverPath);
    // The driver reports two faces, a regular one (weight 400) and a bold one (weight 700).
    std::vector<IFIMETRICS*> faces = device->QueryFonts();
    ASSERT_EQ(faces.size(), 2u);
    ASSERT_TRUE(faces[0] && faces[1]);
    EXPECT_EQ(faces[0]->usWinWeight, 400);
    EXPECT_EQ(faces[1]->usWinWeight, 700);
    // The glyph set comes back as a pointer to the resource data. The test text is NUL-terminated,
    // so it compares as a C string.
    auto* glyphs = reinterpret_cast<const char*>(device->QueryGlyphSet(1));
    ASSERT_NE(glyphs, nullptr);
    EXPECT_STREQ(glyphs, kFakeGlyphSetText);

    // Face numbers count from 1: face 2 realizes faces[1]. A transform with only equal diagonal
    // scaling, 0.5 here, is classed GX_SCALE.
    auto font = device->RealizeFont(2, XFORML{0.5f, 0, 0, 0.5f, 0, 0});
    EXPECT_EQ(FONTOBJ_pifi(font.get()), faces[1]);
    EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font.get()), nullptr), GX_SCALE);
}

TEST_F(PrintHostTest, BrushesAreMadeThroughTheDriversDither) {
    auto device = PrintDevice::Enable(host, printer, u"P", nullptr);
    ASSERT_NE(device, nullptr);
    device->EnableSurface();
    auto grey = device->MakeBrush(RGB(128, 128, 128));
    // An iSolidColor of 0xFFFFFFFF marks a patterned brush. Grey gets a 32 x 16 dither pattern,
    // and At also answers for x = 32, past the pattern's width.
    EXPECT_EQ(grey->iSolidColor, 0xFFFFFFFFu);
    ASSERT_EQ(grey->patternWidth, 32);
    ASSERT_EQ(grey->patternHeight, 16);
    EXPECT_EQ(grey->At(0, 5, nullptr), 1u);
    EXPECT_EQ(grey->At(1, 5, nullptr), 0u);
    EXPECT_EQ(grey->At(32, 0, nullptr), 1u);
    auto white = device->MakeBrush(RGB(255, 255, 255));
    // White matches palette entry 1 exactly, so the brush is solid.
    EXPECT_EQ(white->iSolidColor, 1u);  // nearest entry of the device palette
    auto other = device->MakeBrush(RGB(10, 20, 30));
    EXPECT_EQ(other->iSolidColor, 0xFFFFFFFFu);
    EXPECT_TRUE(other->pattern.empty());  // left to the engine's halftone
    EXPECT_EQ(other->target, device->Surface());
}

TEST_F(PrintHostTest, ResourcesOfAModule) {
    std::u16string path = kDriverPath;
    HANDLE module = EngLoadModule(path.data());
    ASSERT_NE(module, nullptr);
    ULONG size = 0;
    // The arguments run module, id, type. Id 6 of type 260 exists; id 7 does not, and the failed
    // lookup also sets the size to 0.
    void* data = EngFindResource(module, 6, 260, &size);
    ASSERT_NE(data, nullptr);
    // sizeof counts the array's terminating NUL, so the resource holds the text with its NUL.
    EXPECT_EQ(size, sizeof kFakeGlyphSetText);
    EXPECT_EQ(EngFindResource(module, 7, 260, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EngFreeModule(module);
    std::u16string missing = u"C:\\nowhere\\none.so";
    // Clearing the error first means the code checked next can only come from this failed load.
    SetLastError(0);
    EXPECT_EQ(EngLoadModule(missing.data()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(PrintHostTest, UnloadDisablesTheDriverAndFreesTheModule) {
    // An extra reference keeps the module (and its record) alive to look at.
    HMODULE extra = LoadLibraryW(kDriverPath.c_str());
    ASSERT_NE(extra, nullptr);
    // Unload calls DrvDisableDriver as the driver's last hook, so the test reads it from state,
    // which stays valid through the extra reference.
    host.Unload();
    EXPECT_FALSE(host.Loaded());
    EXPECT_EQ(state->calls.back(), "DrvDisableDriver");
    FreeLibrary(extra);
    // Once the extra reference is freed, nothing holds the module: Unload released the host's own
    // reference.
    EXPECT_EQ(qx::core::ModuleRefCount(u"QXFAKEDRV.so"), 0u);
}

TEST(PrintHost, ADriverThatRefusesTheEngineDoesNotLoad) {
    qx::sim::TempSimSystem sys;
    ASSERT_TRUE(PrintHost::InstallModule(QX_FAKE_DRIVER_FILE, kDriverPath));
    // Set before Load and cleared right after it, ahead of any check, so that a failing assertion
    // cannot leave the variable set for later tests.
    setenv("QX_FAKE_DRIVER_REFUSE", "1", 1);
    PrintHost host;
    SetLastError(0);
    bool loaded = host.Load(kDriverPath);
    unsetenv("QX_FAKE_DRIVER_REFUSE");
    EXPECT_FALSE(loaded);
    EXPECT_EQ(GetLastError(), 119u);
    EXPECT_FALSE(host.Loaded());
    // The refused load also releases the module reference that Load took.
    EXPECT_EQ(qx::core::ModuleRefCount(u"QXFAKEDRV.so"), 0u);
}

}  // namespace
