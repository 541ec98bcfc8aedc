// Install descriptions come on the installation media: any bytes must read
// safely through the description readers of the driver installer and the
// Application section rule of both installers.
#include <cstdint>

#include "installer/common/gprofile.h"
#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/resources.h"
#include "platform/core/module.h"
#include "platform/sim/files.h"
#include "platform/sim/simsystem.h"

namespace {

struct Setup {
    qx::sim::TempSimSystem system;
    CDenvikApp app;
    Setup() {
        qx::installer::RegisterDenvikResources(0x411);
        qx::core::SetProgramPath(u"D:\\Setup\\Denvik.exe");
        app.m_pszHelpFilePath = "D:\\Setup\\Denvik.HLP";
        app.m_nMode = 0;
        CreateDirectoryA("D:", nullptr);
        CreateDirectoryA("D:\\Setup", nullptr);
        CreateDirectoryA("D:\\Setup\\PLAXEN", nullptr);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    HANDLE h = CreateFileA("D:\\Setup\\PLAXEN\\64DRV.INI", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(h);

    // Model 9 reads 16 font keys and all four faces; model 0 the others.
    for (int model : {9, 0}) {
        setup.app.m_nModelIndex = model;
        CDenvikDlg dialog;
        dialog.ReadInstallDescription();
        for (int i = 0; i < dialog.m_nDriverCount; ++i) dialog.ReadDriverSection(dialog.m_strDriverSection[i]);
    }
    GProfile profile("64DRV.INI", "D:\\Setup\\PLAXEN");
    CString dir;
    qx::installer::AppFileEntry entries[10];
    qx::installer::ReadApplicationSection(profile, dir, entries);
    return 0;
}
