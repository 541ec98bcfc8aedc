// USB device cleanup at uninstall: the USB device instances Windows has
// recorded for the model's printers, then every driver's WDM files in the
// INF and drivers folders and the service named after each INF.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "installer/common/fileutility.h"
#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/system_utility.h"
#include "installer/driver/usb_enum_keys.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"

namespace {

CString Load(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Removes every instance recorded under one ENUM key. The subkey of a
// removed instance disappears, so the walk reads the same index again;
// an instance that cannot be removed stays and is stepped past, so the walk
// always ends.
void RemoveRecordedInstances(LPCSTR enumKey, LPCSTR hardwareId) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, enumKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    SystemUtility system;
    DWORD index = 0;
    for (;;) {
        char name[64] = {};
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        char instanceId[261] = {};
        std::snprintf(instanceId, sizeof instanceId, "%s\\%s", hardwareId, name);
        if (!system.RemoveUsbDevice(instanceId)) ++index;
    }
    RegCloseKey(key);
}

// Whether a service's image path names this .sys file (its last component,
// any case).
bool ServiceRunsFile(LPCSTR service, LPCSTR sysFile) {
    std::string key = std::string("SYSTEM\\CurrentControlSet\\Services\\") + service;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    char image[1024] = {};
    DWORD size = sizeof image - 1;
    LSTATUS read = RegQueryValueExA(handle, "ImagePath", nullptr, nullptr, reinterpret_cast<LPBYTE>(image), &size);
    RegCloseKey(handle);
    if (read != ERROR_SUCCESS) return false;
    const char* last = std::strrchr(image, '\\');
    return strcasecmp(last ? last + 1 : image, sysFile) == 0;
}

}  // namespace

int CDenvikDlg::CleanupUsbDevices() {
    const int model = DenvikApp()->m_nModelIndex;
    if (!qx::installer::IsModelIndex(model)) return 1;
    const qx::installer::UsbEnumKeys& keys = qx::installer::kUsbEnumKeys[static_cast<size_t>(model)];
    if (keys.count == 0) return 1;

    for (int pair = 0; pair < keys.count; ++pair) {
        const auto at = static_cast<size_t>(pair);
        RemoveRecordedInstances(Load(static_cast<UINT>(keys.enumKey[at])),
                                Load(static_cast<UINT>(keys.hardwareId[at])));
    }

    char windows[260] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    const CString infFolder = CString(windows) + Load(1900);
    const CString driversFolder = CString(windows) + Load(1901);
    FileUtility files;
    SystemUtility system;
    for (int i = 0; i < 20 && !m_strDriverSection[i].IsEmpty(); ++i) {
        ReadDriverSection(m_strDriverSection[i]);
        for (int j = 0; j < 10 && !m_strWdmSys[j].IsEmpty(); ++j) {
            const CString& inf = m_strWdmInf[j];
            const CString& sys = m_strWdmSys[j];
            // Names that would reach outside the two folders are passed over.
            if (!qx::installer::IsSafeFileName(inf) || !qx::installer::IsSafeFileName(sys)) continue;
            CString service = inf.GetLength() > 4 ? inf.Left(inf.GetLength() - 4) : CString();
            // Only the service that runs this entry's .sys file is the
            // package's own.
            if (!service.IsEmpty() && ServiceRunsFile(service, sys)) system.RemoveService(service);
            const CString infPath = infFolder + "\\" + inf;
            files.DeleteFileForced(infPath);
            files.DeleteFileForced(infPath.Left(infPath.GetLength() - 3) + Load(1902));
            files.DeleteFileForced(driversFolder + "\\" + sys);
        }
    }
    return 1;
}
