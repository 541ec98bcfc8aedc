// QXDRV1.so as the spooler loads it: by path, its entry point run, the
// sixteen entry points found by name and nothing else exported.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/ui/gdi.h"
#include "tests/driver/ui/support/drvui_fixture.h"

namespace {

using drvuitest::DrvUiTest;

constexpr const char* kExports[] = {
    "DrvSplDeviceCaps",      "DevQueryPrint",         "DevQueryPrintEx",
    "DllMain",               "DrvAdvancedDocumentProperties", "DrvConvertDevMode",
    "DrvDeviceCapabilities", "DrvDevicePropertySheets", "DrvDocumentEvent",
    "DrvDocumentProperties", "DrvDocumentPropertySheets", "DrvPrinterEvent",
    "DrvQueryColorProfile",  "DrvQueryJobAttributes", "DrvUpgradePrinter",
    "PrinterProperties",
};

TEST_F(DrvUiTest, ModuleLoadsByPathAndExportsItsEntryPointsOnly) {
    const std::u16string path = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV1.DLL";
    std::filesystem::path host = sys->HostPath(path);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(QXDRV1_MODULE_PATH, host);

    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    for (const char* name : kExports) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(module, "_Z21ProcessDevmodeRequestPvPK8DEVMODEWS_PKDsj"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "_Z17GetDriverInstancev"), nullptr);

    // The module's own templates are registered for its instance.
    EXPECT_NE(qx::ui::FindDialogTemplate(reinterpret_cast<HINSTANCE>(module), 145), nullptr);
    auto documentProperties = qx::core::ProcAs<decltype(DrvDocumentProperties)>(
        GetProcAddress(module, "DrvDocumentProperties"));
    std::u16string name = PrinterName();
    EXPECT_EQ(documentProperties(nullptr, printer, name.data(), nullptr, nullptr, 0), 508);
    EXPECT_TRUE(FreeLibrary(module));
}

// The module's resources are made when first asked for and go with the
// module: after FreeLibrary nothing of them is found under its old handle, and
// the module loaded again finds every kind again.
TEST_F(DrvUiTest, ModuleResourcesGoWithTheModuleAndComeBackWithIt) {
    const std::u16string path = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV1.DLL";
    std::filesystem::path host = sys->HostPath(path);
    std::filesystem::create_directories(host.parent_path());
    std::filesystem::copy_file(QXDRV1_MODULE_PATH, host);
    auto found = [](HMODULE module) {
        auto instance = reinterpret_cast<HINSTANCE>(module);
        WCHAR text[64] = {};
        HBITMAP picture = LoadBitmapW(instance, MAKEINTRESOURCEW(134));
        if (picture) DeleteObject(picture);
        return std::vector<bool>{qx::ui::FindDialogTemplate(instance, 145) != nullptr,
                                 LoadStringW(instance, 2354, text, 64) > 0, picture != nullptr};
    };
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        HMODULE module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        EXPECT_EQ(found(module), (std::vector<bool>{true, true, true}));
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(found(module), (std::vector<bool>{false, false, false}));
    }
}

}  // namespace
