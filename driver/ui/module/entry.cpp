// Module start and the entry points that open sheets or answer simple
// spooler queries.
#include <cstring>
#include <string>

#include "driver/common/devmode.h"
#include "driver/common/printerquery.h"
#include "driver/common/textconv.h"
#include "driver/ui/module/devmodesvc.h"
#include "driver/ui/module/sheets.h"
#include "driver/ui/pages/pages.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/module.h"
#include "platform/core/sync.h"
#include "platform/sim/registry.h"
#include "platform/spooler/winspool.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"

namespace {

// Initialised on process attach and deleted on detach.
CRITICAL_SECTION g_lock;

inline constexpr WCHAR kPermissionValue[] = u"Permission";

// Loads the sheet host library on each call and frees it before returning; answers -1 when the
// library or its export cannot be found, and otherwise the host's own answer.
LONG CallCommonPropertySheetUI(HWND window, PFNPROPSHEETUI callback, LPARAM lParam, DWORD* result) {
    HMODULE library = LoadLibraryW(u"compstui.dll");
    if (library == nullptr) return -1;
    FARPROC proc = GetProcAddress(library, "CommonPropertySheetUIW");
    LONG answer = -1;
    if (proc) answer = qx::core::ProcAs<decltype(CommonPropertySheetUIW)>(proc)(window, callback, lParam, result);
    FreeLibrary(library);
    return answer;
}

// fMode 0 is a size query and DM_PROMPT shows the sheet; any other mode is handled without UI.
LONG DocumentPropertiesCommon(HWND window, HANDLE hPrinter, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                              DWORD fMode) {
    if (fMode == 0) return static_cast<LONG>(DRVDEVMODE_SIZE);
    // Each buffer the mode names must be present: DM_COPY needs an output and DM_IN_BUFFER an
    // input.
    if (((fMode & DM_COPY) && output == nullptr) || ((fMode & DM_IN_BUFFER) && input == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof(DOCUMENTPROPERTYHEADER);
    header.hPrinter = hPrinter;
    header.pszPrinterName = deviceName;
    header.pdmIn = input;
    header.pdmOut = output;
    // Zero here is part of what IsShellPreferencesRequest checks to recognise the shell's request.
    header.cbOut = 0;
    header.fMode = fMode;
    if (fMode & DM_PROMPT) {
        DWORD result = 0;
        // Without the sheet host the answer is below 1, as for a failure.
        return CallCommonPropertySheetUI(window, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header),
                                         &result);
    }
    return DocumentPropertiesNoUI(&header);
}

}  // namespace

BOOL DllMain(HINSTANCE hinstDLL, DWORD fdwReason, LPVOID /*lpvReserved*/) {
    switch (fdwReason) {
        case DLL_PROCESS_ATTACH: {
            KeepDriverInstance(hinstDLL);
            InitializeCriticalSection(&g_lock);
            // The resources are made when first asked for.
            qx::ui::SetResourceMaker(hinstDLL, MakeDriverResources);
            // Both the legacy and the extended initialisation run, the latter for the standard
            // control classes.
            InitCommonControls();
            INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
            InitCommonControlsEx(&icc);
            return TRUE;
        }
        case DLL_PROCESS_DETACH:
            DeleteCriticalSection(&g_lock);
            // The resources go with the module (and its maker's code).
            qx::ui::SetResourceMaker(hinstDLL, nullptr);
            return TRUE;
        // Thread attach and detach need no work.
        default: return TRUE;
    }
}

// The handle is cleared before any check, so a failed call never leaves a stale value. Level 1
// opens with PRINTER_ALL_ACCESS, higher levels open with default access, and levels below 1 fail.
BOOL OpenPrinterHandle(const WCHAR* printerName, int access, HANDLE* handle) {
    if (handle == nullptr) return FALSE;
    *handle = nullptr;
    if (printerName == nullptr || access < 1) return FALSE;
    WCHAR name[PRINTER_NAME_CHARS] = {};
    // The name is copied into a zero-filled local buffer, so a longer name is cut to
    // PRINTER_NAME_CHARS - 1 characters.
    CopyBounded(name, PRINTER_NAME_CHARS - 1, printerName, PRINTER_NAME_CHARS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    return OpenPrinterW(name, handle, access == 1 ? &defaults : nullptr);
}

// A null handle answers FALSE without a call.
BOOL ClosePrinterHandle(HANDLE handle) { return handle ? ClosePrinter(handle) : FALSE; }

// Returns the devmode size for a size query or when there is no output. Returns 1 when the mode
// asks for neither update nor copy. Otherwise it returns 1 or 0 from merging pdmIn, which may be
// null, and copying the result out.
LONG DocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header) {
    if (header == nullptr) return -1;
    // cbOut reports the size even on the size-query paths.
    header->cbOut = DRVDEVMODE_SIZE;
    if (header->fMode == 0 || header->pdmOut == nullptr) return static_cast<LONG>(DRVDEVMODE_SIZE);
    if (!(header->fMode & (DM_UPDATE | DM_COPY))) return 1;
    // DM_UPDATE writes nothing on this path: the merged devmode goes out only.
    BOOL ok = ProcessDevmodeRequest(header->pdmOut, header->pdmIn, header->hPrinter, header->pszPrinterName,
                                    DM_IN_BUFFER | DM_COPY);
    return ok ? 1 : 0;
}

LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput, DEVMODEW* pdmInput,
                           DWORD fMode) {
    return DocumentPropertiesCommon(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
}

LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                   DEVMODEW* pdmInput) {
    // The advanced request always prompts and copies, whatever the caller asked for.
    return DocumentPropertiesCommon(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput,
                                    DM_COPY | DM_PROMPT | DM_ADVANCED);
}

BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof(DEVICEPROPERTYHEADER);
    header.Flags = 0;
    header.hPrinter = hPrinter;
    // A null name makes the sheet context look up the name from the handle.
    header.pszPrinterName = nullptr;
    // Writing a value tells whether this user may change the printer.
    DWORD one = 1;
    std::u16string value = kPermissionValue;
    if (SetPrinterDataW(hPrinter, value.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&one), sizeof one) !=
        ERROR_SUCCESS)
        header.Flags |= DPS_NOPERMISSION;
    DWORD result = 0;
    CallCommonPropertySheetUI(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    // The result comes from the host through `result`; the call's own return value is not used.
    return result != 0 ? TRUE : FALSE;
}

INT DrvDocumentEvent(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID) { return DOCUMENTEVENT_UNSUPPORTED; }

BOOL DevQueryPrint(HANDLE, DEVMODEW*, DWORD* pResID) {
    // A resource id of 0 with TRUE lets every job print.
    if (pResID) *pResID = 0;
    return TRUE;
}

BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO) { return TRUE; }

BOOL DrvQueryColorProfile(HANDLE, DEVMODEW*, ULONG, void*, ULONG*, ULONG*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

BOOL DrvQueryJobAttributes(HANDLE hPrinter, DEVMODEW* pDevMode, DWORD /*dwLevel*/, LPBYTE /*lpAttributeInfo*/) {
    WCHAR name[PRINTER_NAME_CHARS] = {};
    // The size of the name buffer is passed in bytes.
    if (!GetPrinterInfo(hPrinter, nullptr, name, sizeof name, PRNINFO_PRINTERNAME)) return FALSE;
    HGLOBAL mem = GlobalAlloc(GPTR, sizeof(DEVMODEIMAGE));
    if (mem == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Merges pDevMode, when present, into a whole image in the block.
    ProcessDevmodeRequest(mem, pDevMode, hPrinter, name, REQUEST_IMAGE | REQUEST_MERGE);
    GlobalFree(mem);
    return FALSE;
}

BOOL DrvUpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) {
    // Levels 1 and 2 with info present are accepted without any upgrade work.
    if ((dwLevel == 1 || dwLevel == 2) && pDriverUpgradeInfo != nullptr) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
