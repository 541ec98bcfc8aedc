// The per-sheet context, the page table and the two sheet callbacks the
// common property sheet UI calls: INIT, GET_INFO_HEADER, SET_RESULT and
// DESTROY.
#include <cstring>
#include <string>

#include "driver/common/os_code_driver_dll.h"
#include "driver/common/printerquery.h"
#include "driver/common/settings.h"
#include "driver/common/textconv.h"
#include "driver/ui/module/devmodesvc.h"
#include "driver/ui/module/sheets.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/sheet/fontdata.h"
#include "driver/ui/sheet/pageframe.h"
#include "platform/core/memory.h"
#include "platform/core/module.h"
#include "platform/sim/files.h"
#include "platform/spooler/winspool.h"
#include "platform/ui/commctrl.h"

namespace {

constexpr WORD ICON_ID_PRINTER = 64062;  // a standard icon of the sheet host
// Title resource shown for the printer sheet; the document sheet uses the empty title.
constexpr WORD STRING_ID_DEVICE_TITLE = 64717;
// Name resource of the single option item made for each page.
constexpr WORD STRING_ID_OPTION_NAME = 64734;

// A page's dialog template and the procedure that runs it.
struct PageRow {
    DWORD TemplateId;
    DLGPROC Proc;
};
// The printer sheet takes only the first row, the version page; document sheets take all seven
// rows, in this order.
constexpr PageRow kPageTable[] = {
    {DLG_VERSION_PAGE, VersionPageProc},   {DLG_PAPER_PAGE, PaperPageProc},
    {DLG_OPERATION_PAGE, OperationPageProc}, {DLG_EXTENDED_PAGE, ExtendedPageProc},
    {DLG_CREATEFONT_PAGE, CreateFontPageProc}, {DLG_UTILITY_PAGE, UtilityPageProc},
    {DLG_TRUETYPE_PAGE, TrueTypePageProc},
};
constexpr int kDocumentPages = sizeof kPageTable / sizeof kPageTable[0];
constexpr int kDevicePages = 1;
// Header flags for both sheet kinds: no Apply Now button, and the title is treated as a property
// title.
constexpr WORD kSheetHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
constexpr DWORD kPageRecordSize = 96;  // the third version of PROPSHEETPAGEW
// Milliseconds the devmode-change broadcast waits on each window; SMTO_ABORTIFHUNG skips hung
// windows.
constexpr WORD kTimeout = 300;

// A writable empty text, shared as the caller name, the option-item name and the document sheet
// title.
WCHAR g_emptyTitle[1] = {0};

// Compares case-insensitively for ASCII letters only, by raising a to z by 32; other characters
// must match exactly, so C:\WINNT\Explorer.exe matches c:\winnt\EXPLORER.EXE.
bool SameTextNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The shell asking for printing preferences on Windows 2000 passes a plain
// document request; it is recognised by the calling program and the request.
bool IsShellPreferencesRequest(const DOCUMENTPROPERTYHEADER* header) {
    // Any system version other than Windows 2000 never takes this path.
    if (GetOsVersionCode() != OSVER_2000) return false;
    // The shell's request uses the same buffer as input and output and still has cbOut at zero.
    if (header->pdmIn != header->pdmOut || header->cbOut != 0) return false;
    WCHAR program[MAX_PATH] = {};
    WCHAR windows[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::u16string expected = windows;
    // A directory that already ends in a backslash, such as a drive root, gets no second one;
    // C:\WINNT becomes C:\WINNT\explorer.exe.
    if (!expected.empty() && expected.back() != u'\\') expected += u'\\';
    expected += u"explorer.exe";
    // GetModuleFileNameW with a null module gives the path of the running program.
    return SameTextNoCase(program, expected);
}

// The printer's name from its handle (level-1 information).
void NameFromHandle(HANDLE printer, WCHAR* name) {
    // The first call only asks for the size needed; zero means there is no information, and the
    // name is left as it was.
    DWORD needed = 0;
    GetPrinterW(printer, 1, nullptr, 0, &needed);
    if (needed == 0) return;
    HGLOBAL mem = GlobalAlloc(GPTR, needed);
    if (mem == nullptr) return;
    if (GetPrinterW(printer, 1, static_cast<LPBYTE>(mem), needed, &needed)) {
        const auto* info = static_cast<const PRINTER_INFO_1W*>(mem);
        if (info->pName) CopyBounded(name, PRINTER_NAME_CHARS - 1, info->pName, PRINTER_NAME_CHARS);
    }
    GlobalFree(mem);
}

// An explicit name wins. Without one, the name is looked up from the handle. With neither, the
// name stays as it was, which is empty in a fresh context.
void SetPrinter(SHEETCONTEXT* context, HANDLE printer, const WCHAR* name) {
    context->Printer.Handle = printer;
    // At most 259 characters, so that the terminator always has its place.
    if (name != nullptr)
        CopyBounded(context->Printer.Name, PRINTER_NAME_CHARS - 1, name, PRINTER_NAME_CHARS);
    else if (printer != nullptr)
        NameFromHandle(printer, context->Printer.Name);
}

// Fills one option item plus the page's dialog and common-sheet records. Each call takes the next
// row of Items.Table, so it must run once per page and no more than Items.Capacity times. The
// records point at each other and at the context, so they live as long as the context's heaps.
void BuildPageRecords(SHEETCONTEXT* context, int index) {
    HINSTANCE instance = GetDriverInstance();
    const PAGEENTRY& page = context->Pages.Entry[index];
    OPTITEM& item = context->Items.Table[context->Items.Count++];
    context->Items.FirstOfPage = context->Items.Count - 1;
    item.cbSize = sizeof(OPTITEM);
    item.Level = 1;
    item.DlgPageIdx = 0;
    item.Flags = OPTIF_CALLBACK;
    item.UserData = 0;
    item.pName = MAKEINTRESOURCEW(STRING_ID_OPTION_NAME);
    item.Sel = 64000;
    item.HelpIndex = 0;
    // Page 2, for instance, gets 102.
    item.DMPubID = static_cast<BYTE>(100 + index);

    PAGEUI& ui = context->Host.PageUI[index];
    ui.DlgPage.cbSize = sizeof(DLGPAGE);
    ui.DlgPage.Flags = 0;
    ui.DlgPage.DlgProc = page.Proc;
    ui.DlgPage.pTabName = nullptr;
    ui.DlgPage.IconID = 0;
    ui.DlgPage.DlgTemplateID = static_cast<WORD>(page.TemplateId);

    COMPROPSHEETUI& cps = ui.ComPropSheetUI;
    cps.cbSize = sizeof(COMPROPSHEETUI);
    // Pages may change settings only when the context has permission.
    cps.Flags = context->Access.Permission ? CPSUIF_UPDATE_PERMISSION : 0;
    cps.hInstCaller = instance;
    cps.pCallerName = g_emptyTitle;
    cps.UserData = reinterpret_cast<ULONG_PTR>(context);
    cps.pHelpFile = context->Printer.HelpFile;
    cps.pfnCallBack = nullptr;
    cps.pOptItem = &item;
    cps.cOptItem = 1;
    cps.pDlgPage = &ui.DlgPage;
    cps.cDlgPage = 1;
    cps.IconID = 0;
    cps.pOptItemName = g_emptyTitle;
    cps.CallerVersion = DRIVER_VERSION;
    cps.OptItemVersion = 0;
}

// Adds every page of the table to the sheet; false when the host refuses one.
bool AddPages(SHEETCONTEXT* context) {
    // From XP on, each page is created as a real property sheet page whose lParam is the context;
    // on older systems the common-sheet record from BuildPageRecords is handed over instead.
    bool modern = GetOsVersionCode() >= OSVER_XP;
    for (int i = 0; i < context->Pages.Count; ++i) {
        LONG_PTR handle = 0;
        if (modern) {
            PROPSHEETPAGEW psp{};
            psp.dwSize = kPageRecordSize;
            psp.dwFlags = 0;
            psp.hInstance = GetDriverInstance();
            psp.pszTemplate = MAKEINTRESOURCEW(context->Pages.Entry[i].TemplateId);
            psp.pfnDlgProc = context->Pages.Entry[i].Proc;
            psp.lParam = reinterpret_cast<LPARAM>(context);
            HPROPSHEETPAGE page = CreatePropertySheetPageW(&psp);
            if (page != nullptr) {
                handle = context->Host.pfnComPropSheet(context->Host.hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                       reinterpret_cast<LPARAM>(page), 0);
                // A page the host refused is destroyed here, since nothing else holds it.
                if (handle == 0) DestroyPropertySheetPage(page);
            }
        } else {
            handle =
                context->Host.pfnComPropSheet(context->Host.hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                              reinterpret_cast<LPARAM>(&context->Host.PageUI[i].ComPropSheetUI), 0);
        }
        // The host's handle is kept per page, and is zero for the page that failed; pages added
        // before a failure stay with the host.
        context->Host.PageUI[i].hPage = reinterpret_cast<HANDLE>(handle);
        if (handle == 0) return false;
    }
    return true;
}

void BroadcastDevmodeChange(const WCHAR* printerName) {
    DWORD_PTR answer = 0;
    // The per-window answer and the timeout result are ignored.
    SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(printerName), SMTO_ABORTIFHUNG,
                        kTimeout, &answer);
}

const WCHAR* HeaderName(const SHEETCONTEXT* context, const WCHAR* headerName) {
    // The name from the request header is preferred over the one held in the context.
    return headerName != nullptr ? headerName : context->Printer.Name;
}

// What both sheet callbacks do alike; `setResult` handles SET_RESULT.
template <class SetResult>
LONG SheetCallback(PPROPSHEETUI_INFO info, LPARAM lParam, SHEETCONTEXT* created, bool device, SetResult setResult) {
    // INIT uses the freshly created context; every later reason finds it through UserData, which
    // INIT sets. A failed creation gives null, and the callback then answers -1.
    SHEETCONTEXT* context =
        info->Reason == PROPSHEETUI_REASON_INIT ? created : reinterpret_cast<SHEETCONTEXT*>(info->UserData);
    if (!IsValidSheetContext(context)) return -1;
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT:
            context->Host.pfnComPropSheet = info->pfnComPropSheet;
            context->Host.hComPropSheet = info->hComPropSheet;
            if (!AddPages(context)) {
                // The context is freed here and UserData stays unset, so no later reason can reach
                // it.
                FreeSheetContext(context);
                return -1;
            }
            info->UserData = reinterpret_cast<ULONG_PTR>(context);
            info->Result = 0;
            return 1;
        case PROPSHEETUI_REASON_GET_INFO_HEADER: {
            auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
            if (header == nullptr) return -1;
            header->Flags = kSheetHeaderFlags;
            header->pTitle = device ? MAKEINTRESOURCEW(STRING_ID_DEVICE_TITLE) : g_emptyTitle;
            header->hInst = GetDriverInstance();
            header->IconID = ICON_ID_PRINTER;
            return 1;
        }
        case PROPSHEETUI_REASON_DESTROY:
            // UserData is cleared after freeing, so later reasons do not find the freed context.
            FreeSheetContext(context);
            info->UserData = 0;
            return 1;
        case PROPSHEETUI_REASON_SET_RESULT: {
            auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
            if (result == nullptr) return -1;
            setResult(context, result);
            // The host's result is passed back after the handling for the sheet kind.
            info->Result = static_cast<ULONG_PTR>(result->Result);
            return 1;
        }
        default: return -1;
    }
}

// At least one page and at most MAX_PAGES.
void BuildPageTable(SHEETCONTEXT* context, LONG mode) {
    // Printer sheets get 1 page and document sheets 7, before the clamp to MAX_PAGES.
    int count = mode == SHEETMODE_PRINTER ? kDevicePages : kDocumentPages;
    if (count > MAX_PAGES) count = MAX_PAGES;
    for (int i = 0; i < count; ++i) {
        context->Pages.Entry[i].Kind = PAGEKIND_DIALOG;
        context->Pages.Entry[i].Proc = kPageTable[i].Proc;
        context->Pages.Entry[i].TemplateId = kPageTable[i].TemplateId;
    }
    // If the clamp left no pages, an empty page stands in, so the sheet always has one.
    if (count == 0) {
        context->Pages.Entry[0] = PAGEENTRY{PAGEKIND_DIALOG, EmptyPageProc, DLG_EMPTY_PAGE};
        count = 1;
    }
    context->Pages.Count = count;
}

}  // namespace

// DM_ADVANCED wins over DM_USER_DEFAULT, which wins over the shell test, so an fMode with both
// flags gives the advanced mode.
LONG DocumentSheetMode(const DOCUMENTPROPERTYHEADER* header) {
    if (header->fMode & DM_ADVANCED) return SHEETMODE_ADVANCED;
    if (header->fMode & DM_USER_DEFAULT) return SHEETMODE_PREFERENCES;
    return IsShellPreferencesRequest(header) ? SHEETMODE_PREFERENCES : SHEETMODE_DOCUMENT;
}

SHEETCONTEXT* CreateSheetContext(const DOCUMENTPROPERTYHEADER* document, const DEVICEPROPERTYHEADER* device) {
    if (document == nullptr && device == nullptr) return nullptr;
    // The context lives in a private heap of its own, sized for it at the start, so destroying
    // that heap frees the context too.
    HANDLE heap = HeapCreate(0, sizeof(SHEETCONTEXT), 0);
    if (heap == nullptr) return nullptr;
    auto* context = static_cast<SHEETCONTEXT*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(SHEETCONTEXT)));
    if (context == nullptr) {
        HeapDestroy(heap);
        return nullptr;
    }
    // Self, Size and SelfEnd are filled before anything can fail, because FreeSheetContext checks
    // the context on each failure path below.
    context->Self = context;
    context->Size = sizeof(SHEETCONTEXT);
    context->SelfEnd = context;
    context->Heaps.Own = heap;

    const DEVMODEW* input = nullptr;
    // A document header takes precedence when both headers are passed.
    if (document != nullptr) {
        SetPrinter(context, document->hPrinter, document->pszPrinterName);
        context->Access.SheetMode = DocumentSheetMode(document);
        context->Access.Permission = (document->fMode & DM_NOPERMISSION) ? 0 : 1;
        input = document->pdmIn;
    } else {
        SetPrinter(context, device->hPrinter, device->pszPrinterName);
        context->Access.SheetMode = SHEETMODE_PRINTER;
        context->Access.Permission = (device->Flags & DPS_NOPERMISSION) ? 0 : 1;
    }

    // The image points at storage inside the context, so it needs no separate release.
    context->Image = &context->WorkImage;
    // The input is merged only when the document request carries one; printer sheets use the
    // stored devmode as read.
    DWORD request = REQUEST_IMAGE | (input != nullptr ? REQUEST_MERGE : 0);
    if (!ProcessDevmodeRequest(context->Image, input, context->Printer.Handle, context->Printer.Name, request)) {
        FreeSheetContext(context);
        return nullptr;
    }

    // The page count set here sizes the item table below.
    BuildPageTable(context, context->Access.SheetMode);

    // A separate growable heap holds the item table, one OPTITEM per page; if either the heap or
    // the table cannot be had, the context is freed.
    context->Heaps.Items = HeapCreate(0, 0, 0);
    if (context->Heaps.Items != nullptr)
        context->Items.Table = static_cast<OPTITEM*>(HeapAlloc(
            context->Heaps.Items, HEAP_ZERO_MEMORY, sizeof(OPTITEM) * static_cast<size_t>(context->Pages.Count)));
    if (context->Items.Table == nullptr) {
        FreeSheetContext(context);
        return nullptr;
    }
    context->Items.Capacity = context->Pages.Count;

    LoadSheetFontData(context);
    GetPrinterInfo(context->Printer.Handle, context->Printer.Name, context->Printer.HelpFile,
                   sizeof context->Printer.HelpFile, PRNINFO_HELPFILE);
    // The records are built last, once the table, permission and help file are in place, since
    // they copy these.
    for (int i = 0; i < context->Pages.Count; ++i) BuildPageRecords(context, i);
    return context;
}

// Frees in reverse order: the font data, then the item heap, then the context's own heap, which
// takes the context with it.
void FreeSheetContext(SHEETCONTEXT* context) {
    if (!IsValidSheetContext(context)) return;
    FreeSheetFontData(context);
    if (context->Heaps.Items != nullptr) HeapDestroy(context->Heaps.Items);
    // The heap handle is read before the guards are cleared and the heap is destroyed, since the
    // context's memory is gone after that.
    HANDLE heap = context->Heaps.Own;
    // The guards go first, so that a stale pointer is never taken for a context.
    context->Self = nullptr;
    context->SelfEnd = nullptr;
    HeapDestroy(heap);
}

LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    // Without an info block, the call is treated as a no-UI document request carried in lParam.
    if (pPSUIInfo == nullptr) return DocumentPropertiesNoUI(reinterpret_cast<DOCUMENTPROPERTYHEADER*>(lParam));
    // lParamInit is the header that DocumentPropertiesCommon passed to the host.
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(pPSUIInfo->lParamInit);
    if (header == nullptr) return -1;
    // The context is created only at INIT; other reasons pass null and use the stored context.
    SHEETCONTEXT* created =
        pPSUIInfo->Reason == PROPSHEETUI_REASON_INIT ? CreateSheetContext(header, nullptr) : nullptr;
    return SheetCallback(pPSUIInfo, lParam, created, false, [header](SHEETCONTEXT* context, SETRESULT_INFO* result) {
        // Nothing is copied unless there is an output, the user pressed OK and the mode asks to
        // update or copy.
        if (header->pdmOut == nullptr || result->Result != CPSUI_OK || !(header->fMode & (DM_UPDATE | DM_COPY)))
            return;
        const WCHAR* name = HeaderName(context, header->pszPrinterName);
        // The public fields are filled before the copy, so the caller gets a complete DRVDEVMODE.
        FillPublicDevmode(context->Image, context->Printer.Handle, name);
        std::memcpy(header->pdmOut, &context->Image->dev, sizeof(DRVDEVMODE));
        // Only a preferences sheet with permission stores its settings for the printer and tells
        // other windows about the change.
        if (context->Access.SheetMode == SHEETMODE_PREFERENCES && context->Access.Permission) {
            WritePrinterExtra(context->Image, header->hPrinter, name);
            BroadcastDevmodeChange(name);
        }
    });
}

LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
    if (pPSUIInfo == nullptr) return -1;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(pPSUIInfo->lParamInit);
    if (header == nullptr) return -1;
    SHEETCONTEXT* created =
        pPSUIInfo->Reason == PROPSHEETUI_REASON_INIT ? CreateSheetContext(nullptr, header) : nullptr;
    return SheetCallback(pPSUIInfo, lParam, created, true, [header](SHEETCONTEXT* context, SETRESULT_INFO* result) {
        // Printer sheets store the printer part and broadcast the change on every OK.
        if (result->Result != CPSUI_OK) return;
        const WCHAR* name = HeaderName(context, header->pszPrinterName);
        FillPublicDevmode(context->Image, context->Printer.Handle, name);
        // The write goes through the header's handle, while the name may come from the context.
        WritePrinterExtra(context->Image, header->hPrinter, name);
        BroadcastDevmodeChange(name);
    });
}
