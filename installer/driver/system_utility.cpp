/*
 * Wraps the spooler, the system tools and the OEM INF copies in the Windows folder for the driver
 * installer. Most SystemUtility methods fill a spooler structure or build a path, make one system
 * call, and turn its result into 1 or 0. The enumeration helpers hand out blocks from LocalAlloc
 * that callers release through FreeEnumBuffer. The INF methods scan the numbered copies oemN.inf
 * and pick the model's copies through InfBelongsToModel. PrinterList keeps one locked GlobalAlloc
 * buffer of local printer records from Load until Free, and filters it on each lookup.
 */
#include "installer/driver/system_utility.h"

#include <cstring>

#include "installer/common/fileutility.h"
#include "installer/common/models.h"
#include "installer/driver/port_utility.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/mbstring.h"
#include "platform/core/memory.h"
#include "platform/mfc/afxfile.h"
#include "platform/setup/setupapi.h"
#include "platform/setup/shell.h"
#include "platform/sim/profile.h"

namespace {

constexpr DWORD kToolWaitMs = 60000;  // the longest a system tool is waited for
constexpr const char* kMakerName = "ZEPA";

// Shows an exclamation box captioned with the application's executable name, or with an empty
// caption when there is no application object or name.
void ToolBox(const CString& text) {
    CWinApp* app = AfxGetApp();
    MessageBoxA(nullptr, text, app && app->m_pszExeName ? app->m_pszExeName : "", MB_OK | MB_ICONEXCLAMATION);
}

// Runs a system tool from the system folder with its parameters, hidden,
// and waits for it (bounded). False when it could not be started.
bool RunSystemTool(const char* tool, const CString& parameters) {
    // Builds a quoted full path such as "C:\Windows\System32\net.exe" stop spooler, so the tool is
    // taken from the system folder and not found through the search path.
    char system[260] = {};
    GetSystemDirectoryA(system, sizeof system);
    CString path = CString(system) + "\\" + tool;
    CString commandLine = CString("\"") + path + "\" " + parameters;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    // GetBuffer hands CreateProcessA a writable command line, which it is allowed to modify. A
    // hidden window plus CREATE_NO_WINDOW keeps a console tool from showing anything.
    if (!CreateProcessA(path, commandLine.GetBuffer(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return false;
    // A tool still running after the wait still counts as started. Its exit code is not read, so
    // true means only that the process was created.
    WaitForSingleObject(process.hProcess, kToolWaitMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Two-call pattern: the first call with no buffer only reports the size needed. A zero size means
// either no local printers or a failure, and both give null with count 0. The caller frees the
// block with FreeEnumBuffer, which calls LocalFree.
template <class Record>
Record* EnumPrintersInto(DWORD level, DWORD* count) {
    *count = 0;
    DWORD needed = 0, returned = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &returned);
    if (needed == 0) return nullptr;
    HLOCAL block = LocalAlloc(LMEM_ZEROINIT, needed);
    if (!block) return nullptr;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, level, static_cast<LPBYTE>(block), needed, &needed, &returned)) {
        // The error is saved and restored around LocalFree so the caller still sees the
        // enumeration's failure code.
        DWORD error = GetLastError();
        LocalFree(block);
        SetLastError(error);
        return nullptr;
    }
    *count = returned;
    return static_cast<Record*>(block);
}

// For example, n = 3 with the Windows folder C:\Windows gives C:\Windows\inf\oem3.inf.
CString InfPath(int n) {
    char windows[260] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    CString path;
    path.Format("%s\\inf\\oem%d.inf", windows, n);
    return path;
}

// A missing file, section or key reads as an empty string. Values longer than 79 characters are
// cut off.
CString ReadInf(LPCSTR path, LPCSTR section, LPCSTR key) {
    char value[80] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value, path);
    return CString(value);
}

// Only a read-only file has its attribute cleared, so that DeleteFileA, which refuses read-only
// files, can remove it. A failed attribute change is swallowed, and the delete that follows then
// fails.
void ClearReadOnly(LPCSTR path) {
    CFileStatus status;
    if (!CFile::GetStatus(path, status) || !(status.m_attribute & CFile::readOnly)) return;
    status.m_attribute &= static_cast<BYTE>(~CFile::readOnly);
    try {
        CFile::SetStatus(path, status);
    } catch (CFileException* e) {
        e->Delete();
    }
}

}  // namespace

// ---------------------------------------------------------------- spooler service
int SystemUtility::StopSpooler() {
    // When the tool cannot be started, the pause is skipped and the caller gets 0 with the last
    // error from CreateProcessA.
    if (!RunSystemTool("net.exe", "stop spooler")) return 0;
    Sleep(kSpoolerSettleMs);
    return 1;
}

int SystemUtility::StartSpooler() {
    if (!RunSystemTool("net.exe", "start spooler")) {
        CString text;
        // The dialog shows the error code from the failed start, and the last error is restored
        // afterwards for the caller.
        text.Format("Start hRtc = %d", static_cast<int>(GetLastError()));
        DWORD error = GetLastError();
        ToolBox(text);
        SetLastError(error);
        return 0;
    }
    Sleep(kSpoolerSettleMs);
    return 1;
}

// ---------------------------------------------------------------- printers and drivers
HANDLE SystemUtility::CreatePrinter(LPCSTR printerName, LPCSTR driverName, LPCSTR portName, LPCSTR dataType) {
    // Writable local arrays because PRINTER_INFO_2A has non-const string fields.
    char empty[] = "";
    char processor[] = "WinPrint";
    PRINTER_INFO_2A info{};
    info.pServerName = empty;
    info.pPrinterName = const_cast<LPSTR>(printerName);
    info.pShareName = empty;
    info.pPortName = const_cast<LPSTR>(portName);
    info.pDriverName = const_cast<LPSTR>(driverName);
    info.pComment = empty;
    info.pLocation = empty;
    info.pSepFile = empty;
    info.pPrintProcessor = processor;
    info.pDatatype = const_cast<LPSTR>(dataType);
    info.pParameters = empty;
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST | PRINTER_ATTRIBUTE_ENABLE_BIDI |
                      PRINTER_ATTRIBUTE_RAW_ONLY;
    info.Priority = 1;
    // Keeps the combined attribute bits fixed at the value the installer has always passed to the
    // spooler.
    static_assert((PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST | PRINTER_ATTRIBUTE_ENABLE_BIDI |
                   PRINTER_ATTRIBUTE_RAW_ONLY) == 0x1A40);
    return AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

int SystemUtility::InstallPrinterDriver(LPCSTR driverName, LPCSTR driverFile, LPCSTR configFile, LPCSTR helpFile,
                                        LPCSTR monitorName, LPCSTR dataType, LPCSTR dependentFiles) {
    DRIVER_INFO_3A info{};
    // Version 3 driver record. A null environment lets the spooler use the local machine's own
    // environment. The driver file is given as the data file too, and APD_COPY_ALL_FILES makes the
    // spooler copy the named files.
    info.cVersion = 3;
    info.pName = const_cast<LPSTR>(driverName);
    info.pEnvironment = nullptr;
    info.pDriverPath = const_cast<LPSTR>(driverFile);
    info.pDataFile = const_cast<LPSTR>(driverFile);
    info.pConfigFile = const_cast<LPSTR>(configFile);
    info.pHelpFile = const_cast<LPSTR>(helpFile);
    info.pDependentFiles = const_cast<LPSTR>(dependentFiles);
    info.pMonitorName = const_cast<LPSTR>(monitorName);
    info.pDefaultDataType = const_cast<LPSTR>(dataType);
    return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES) ? 1 : 0;
}

int SystemUtility::OpenPrinterAllAccess(LPCSTR printerName, HANDLE* printer) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    return OpenPrinterA(const_cast<LPSTR>(printerName), printer, &defaults) ? 1 : 0;
}

int SystemUtility::ClosePrinterHandle(HANDLE printer) { return ClosePrinter(printer) ? 1 : 0; }

int SystemUtility::RemovePrinter(HANDLE printer) { return DeletePrinter(printer) ? 1 : 0; }

int SystemUtility::RemoveMonitor(LPCSTR monitorName) {
    // The environment string comes from PortUtility. It stays empty if that call does not fill it.
    Sleep(kSpoolerSettleMs);
    char environment[32] = {};
    PortUtility::GetEnvironment(environment);
    return DeleteMonitorA(nullptr, environment, const_cast<LPSTR>(monitorName)) ? 1 : 0;
}

int SystemUtility::InstallMonitor(LPCSTR monitorName, LPCSTR dllName) {
    char environment[32] = {};
    // Without an environment string neither the monitor nor the driver calls are attempted, and 0
    // is returned.
    if (!PortUtility::GetEnvironment(environment)) return 0;
    MONITOR_INFO_2A info{const_cast<LPSTR>(monitorName), environment, const_cast<LPSTR>(dllName)};
    return AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)) ? 1 : 0;
}

int SystemUtility::RemovePrinterDriver(LPCSTR driverName) {
    char environment[32] = {};
    if (!PortUtility::GetEnvironment(environment)) return 0;
    return DeletePrinterDriverA(nullptr, environment, const_cast<LPSTR>(driverName)) ? 1 : 0;
}

int SystemUtility::PrinterExists(LPCSTR printerName) {
    void* buffer = nullptr;
    // Only the pointer is tested. The buffer is freed at once and the record is never read.
    PRINTER_INFO_2A* found = FindPrinter(printerName, &buffer);
    FreeEnumBuffer(buffer);
    return found ? 1 : 0;
}

int SystemUtility::CountPrintersOfDriver(LPCSTR driverName) {
    DWORD count = 0;
    auto* printers = EnumPrintersInto<PRINTER_INFO_2A>(2, &count);
    int matching = 0;
    for (DWORD i = 0; i < count; ++i)
        if (printers[i].pDriverName && std::strcmp(printers[i].pDriverName, driverName) == 0) ++matching;
    FreeEnumBuffer(printers);
    return matching;
}

int SystemUtility::GetPrinterOfDriver(LPCSTR driverName, CString& printerName, int index) {
    printerName.Empty();
    DWORD count = 0;
    auto* printers = EnumPrintersInto<PRINTER_INFO_2A>(2, &count);
    int seen = 0, found = 0;
    for (DWORD i = 0; i < count && !found; ++i) {
        if (!printers[i].pDriverName || std::strcmp(printers[i].pDriverName, driverName) != 0) continue;
        // index is zero-based among matching printers only. For printers A (driver X), B (Y) and C
        // (X), index 1 gives C. An index past the last match leaves printerName empty and returns
        // 0.
        if (seen++ == index) {
            printerName = printers[i].pPrinterName;
            found = 1;
        }
    }
    FreeEnumBuffer(printers);
    return found;
}

PRINTER_INFO_2A* SystemUtility::FindPrinter(LPCSTR printerName, void** buffer) {
    *buffer = nullptr;
    DWORD count = 0;
    auto* printers = EnumPrintersInto<PRINTER_INFO_2A>(2, &count);
    for (DWORD i = 0; i < count; ++i)
        if (printers[i].pPrinterName && std::strcmp(printers[i].pPrinterName, printerName) == 0) {
            *buffer = printers;
            return &printers[i];
        }
    FreeEnumBuffer(printers);
    return nullptr;
}

PRINTER_INFO_1A* SystemUtility::EnumLocalPrinters(DWORD* count) { return EnumPrintersInto<PRINTER_INFO_1A>(1, count); }

void SystemUtility::FreeEnumBuffer(void* buffer) {
    if (buffer) LocalFree(buffer);
}

// ---------------------------------------------------------------- OEM INF copies
bool SystemUtility::InfBelongsToModel(LPCSTR path, int modelIndex) {
    // An out-of-range model answers false before the per-model key table is indexed.
    if (!qx::installer::IsModelIndex(modelIndex)) return false;
    CString identity = ReadInf(path, "Strings", "MfgName");
    CString presence =
        ReadInf(path, "Strings", qx::installer::kOemInfPresenceKey[static_cast<size_t>(modelIndex)]);
    // Both conditions are required: the maker name must equal MfgName exactly, and the model's own
    // key must have a non-empty value. A missing file reads as empty and so never belongs.
    return std::strcmp(identity, kMakerName) == 0 && !presence.IsEmpty();
}

CString SystemUtility::CompanionPnf(LPCSTR infPath) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME];
    // For example, C:\Windows\inf\oem3.inf gives C:\Windows\inf\oem3.PNF.
    _splitpath(infPath, drive, dir, name, nullptr);
    return CString(drive) + dir + name + ".PNF";
}

int SystemUtility::IsOtherVersionInstalled(int modelIndex, CString version) {
    for (int n = 0; n < 100; ++n) {
        CString path = InfPath(n);
        if (!InfBelongsToModel(path, modelIndex)) continue;
        CString installed = ReadInf(path, "Strings", "VerNo");
        // Returns at the first copy of the model whose version differs or is missing. Copies with
        // the same version are passed over.
        if (installed.IsEmpty() || std::strcmp(installed, version) != 0) return 1;
    }
    return 0;
}

int SystemUtility::DeleteOemInfFiles(int modelIndex) {
    for (int n = 0; n < 1000; ++n) {
        CString path = InfPath(n);
        if (!InfBelongsToModel(path, modelIndex)) continue;
        CString companion = CompanionPnf(path);
        ClearReadOnly(path);
        // Results of the deletes are not checked, so the method answers 1 even when nothing was
        // found or removed.
        DeleteFileA(path);
        DeleteFileA(companion);
    }
    return 1;
}

int SystemUtility::UninstallOemInfs(int modelIndex) {
    for (int n = 0; n < 1000; ++n) {
        CString path = InfPath(n);
        if (!InfBelongsToModel(path, modelIndex)) continue;
        ClearReadOnly(path);
        // The PNF is removed before pnputil runs, so it goes even if the later steps fail.
        DeleteFileA(CompanionPnf(path));
        CString parameters;
        parameters.Format("-f -d oem%d.inf", n);
        // If pnputil cannot be started, the scan stops with 0 and higher-numbered copies are left
        // untouched.
        if (!RunSystemTool("pnputil.exe", parameters)) {
            ToolBox("NULL");
            return 0;
        }
        // The setup functions take the copy's file name in the INF folder.
        CString name;
        name.Format("oem%d.inf", n);
        // The setup call's result is ignored, so a copy pnputil already removed does not stop the
        // scan.
        SetupUninstallOEMInfA(name, SUOI_FORCEDELETE, nullptr);
    }
    return 1;
}

int SystemUtility::RenameDriverDatabase() {
    char windows[260] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    CString folder = CString(windows) + "\\inf";
    FileUtility files;
    int result = 0;
    for (const char* base : {"DRVDATA", "DRVIDX"}) {
        CString from, to;
        from.Format("%s\\%s.BIN", static_cast<LPCSTR>(folder), base);
        to.Format("%s\\%s.XXX", static_cast<LPCSTR>(folder), base);
        // FALSE overwrites an existing .XXX file. The .BIN original is deleted only after its copy
        // succeeded, so a failed copy never loses the file.
        result = CopyFileA(from, to, FALSE) ? 1 : 0;
        if (result) files.DeleteFileForced(from);
    }
    return result;
}

// ---------------------------------------------------------------- PrinterList
int PrinterList::Load() {
    // Counts are reset first, so a failed Load reports zero printers.
    m_nPrinters = m_nMatching = 0;
    DWORD needed = 0, returned = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return 0;
    // The movable block stays locked through m_pPrinters until Free, since the records hold
    // pointers into it.
    m_hBuffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, needed);
    if (!m_hBuffer) return 0;
    m_pPrinters = static_cast<PRINTER_INFO_2A*>(GlobalLock(m_hBuffer));
    if (!m_pPrinters ||
        !EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(m_pPrinters), needed, &needed, &returned)) {
        Free();
        return 0;
    }
    // The count is stored as a WORD, and m_nMatching is the number of records that pass the filter
    // at load time.
    m_nPrinters = static_cast<WORD>(returned);
    for (WORD i = 0; i < m_nPrinters; ++i)
        if (Passes(m_pPrinters[i])) ++m_nMatching;
    return 1;
}

bool PrinterList::Passes(const PRINTER_INFO_2A& record) {
    if (!record.pDriverName || !record.pPrinterName) return false;
    // Compares only the first four bytes of the driver name with the maker name,
    // case-insensitively and multibyte-aware.
    if (_mbsnbicmp(reinterpret_cast<const unsigned char*>(record.pDriverName),
                   reinterpret_cast<const unsigned char*>(kMakerName), 4) != 0)
        return false;
    if (record.Attributes & PRINTER_ATTRIBUTE_NETWORK) return false;
    if (!IsLocalName(record.pPrinterName)) return false;
    // Each check reopens the printer to read its live attributes, so every call of Passes costs a
    // spooler round trip.
    return (GetAttributes(record.pPrinterName) & PRINTER_ATTRIBUTE_NETWORK) == 0;
}

const PRINTER_INFO_2A* PrinterList::Matching(unsigned index) {
    // There can be no more matches than records, so an index at or past m_nPrinters cannot
    // succeed.
    if (!m_pPrinters || index >= m_nPrinters) return nullptr;
    unsigned seen = 0;
    for (WORD i = 0; i < m_nPrinters; ++i)
        if (Passes(m_pPrinters[i]) && seen++ == index) return &m_pPrinters[i];
    return nullptr;
}

CString PrinterList::GetPrinterName(unsigned index) {
    const PRINTER_INFO_2A* p = Matching(index);
    return p ? CString(p->pPrinterName) : CString();
}

CString PrinterList::GetDriverName(unsigned index) {
    const PRINTER_INFO_2A* p = Matching(index);
    return p ? CString(p->pDriverName) : CString();
}

DWORD PrinterList::GetAttributes(LPCSTR printerName) {
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<LPSTR>(printerName), &printer, &defaults)) return 0;
    DWORD attributes = 0, needed = 0;
    // First call only obtains the size. The record is copied out of the byte buffer so it is read
    // from aligned storage.
    GetPrinterA(printer, 4, nullptr, 0, &needed);
    if (needed) {
        std::vector<BYTE> buffer(needed);
        if (GetPrinterA(printer, 4, buffer.data(), needed, &needed)) {
            PRINTER_INFO_4A info;
            std::memcpy(&info, buffer.data(), sizeof info);
            attributes = info.Attributes;
        }
    }
    ClosePrinter(printer);
    // 0 when the printer cannot be opened or read, which Passes treats as not networked.
    return attributes;
}

int PrinterList::IsLocalName(LPCSTR printerName) {
    if (!printerName || !*printerName) return 1;
    // A backslash anywhere marks a server-qualified name such as \\server\queue. The multibyte
    // search keeps a double-byte trail byte from being taken for one.
    return _mbschr(reinterpret_cast<const unsigned char*>(printerName), '\\') ? 0 : 1;
}

void PrinterList::Free() {
    if (!m_hBuffer) return;
    GlobalUnlock(m_hBuffer);
    GlobalFree(m_hBuffer);
    // Clearing both members makes a second Free return at once, and makes Matching answer null.
    m_hBuffer = nullptr;
    m_pPrinters = nullptr;
}
