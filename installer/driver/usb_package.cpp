// The USB device-driver package at install, and the printers' Plug-and-Play
// devices at uninstall.
#include <cstdio>
#include <cstring>

#include "installer/common/fileutility.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/system_utility.h"
#include "platform/setup/setupapi.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"

namespace {

constexpr DWORD kIdBuffer = 1024;

CString Load(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// A value of the key into a zeroed buffer of kIdBuffer bytes; a value that
// does not fit (with its terminator) reads as missing.
void QueryId(HKEY key, LPCSTR name, char* buffer) {
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size >= kIdBuffer) return;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
        std::memset(buffer, 0, kIdBuffer);
}

// Opens a printer's key from a format string with the printer name; false
// when the formatted path does not fit 255 characters or the key is missing.
bool OpenPrinterKey(UINT format, LPCSTR printerName, HKEY* key) {
    char path[256] = {};
    int n = std::snprintf(path, sizeof path, Load(format), printerName);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return false;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, key) == ERROR_SUCCESS;
}

}  // namespace

int CDenvikDlg::InstallUsbDriverPackage() {
    const CString drive = FileUtility::GetModuleDrive(AfxGetApp());
    char programFolder[257] = {};
    FileUtility files;
    files.GetModuleFolder(AfxGetApp(), programFolder);
    char windows[260] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    for (int j = 0; j < 10 && !m_strWdmSys[j].IsEmpty(); ++j) {
        const CString& inf = m_strWdmInf[j];
        const CString& sys = m_strWdmSys[j];
        const CString& folder = m_strWdmFolder[j];
        // The entry's names and sub-folder stay inside the package and the
        // drivers folder.
        const int prefix = static_cast<int>(std::strlen(programFolder)) + 1;
        bool safe = qx::installer::IsSafeFileName(inf) && qx::installer::IsSafeFileName(sys) &&
                    folder.GetLength() > prefix && qx::installer::IsSafeRelativeFolder(folder.Mid(prefix));
        bool copied = safe && SetupCopyOEMInfA(drive + folder + "\\" + inf, nullptr, SPOST_PATH, 0, nullptr, 0,
                                               nullptr, nullptr);
        if (copied) {
            const CString target = CString(windows) + Load(1901) + "\\" + sys;
            copied = SetupDecompressOrCopyFileA(drive + folder + "\\" + sys, target, nullptr) == NO_ERROR;
        }
        if (!copied) {
            ShowMessageBox(1024, Load(1024) + Load(1040) + inf + Load(1039) + inf + Load(1025));
            return 0;
        }
    }
    return 1;
}

int CDenvikDlg::ReadPrinterPnpIds(LPCSTR printerName, char* instanceId, char* queueId) {
    HKEY key = nullptr;
    if (!OpenPrinterKey(105, printerName, &key)) return 0;
    QueryId(key, "DeviceInstanceId", instanceId);
    RegCloseKey(key);

    char interfaceId[kIdBuffer] = {};
    if (OpenPrinterKey(106, printerName, &key)) {
        QueryId(key, "DeviceInterfaceId", interfaceId);
        RegCloseKey(key);
    }
    // "@", then the interface text less its 4-character prefix and its
    // closing "#{GUID}", with the two "#" of the device word turned into
    // "\". A text too short to hold them gives the placeholder.
    const size_t length = std::strlen(interfaceId);
    if (length < 57) {
        std::strcpy(queueId, "Dummy");
        return 1;
    }
    queueId[0] = '@';
    std::memcpy(queueId + 1, interfaceId + 4, length - 43);
    queueId[4] = '\\';
    queueId[14] = '\\';
    return 1;
}

void CDenvikDlg::RemovePnpDevices() {
    SystemUtility system;
    for (const CString& id : m_strPrinterDeviceIds)
        if (id.GetLength() > 5) system.RemovePrinterDevice(id);
    for (const CString& id : m_strPrintQueueDeviceIds)
        if (id.GetLength() > 5) system.RemovePrintQueueDevice(id);
}
