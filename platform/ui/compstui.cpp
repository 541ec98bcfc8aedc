// The common property sheet UI (CommonPropertySheetUIW): it calls the
// caller's sheet function with INIT (pages come in through the
// pfnComPropSheet function), GET_INFO_HEADER, runs the sheet, and ends with
// DESTROY. CPSFUNC_SET_RESULT reaches the caller's function as SET_RESULT.
#include "platform/ui/compstui.h"

#include <map>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/uistate.h"

using namespace qx::ui::detail;

namespace {

// The state of one CommonPropertySheetUIW call, living on that call's stack. It is entered in
// Roots under its root handle so that ComPropSheet can find it from the handle the callback passes
// back. pages and pageHandles grow together: entry i of one belongs to entry i of the other.
struct ComSheet {
    PFNPROPSHEETUI pfn = nullptr;
    PROPSHEETUI_INFO* info = nullptr;
    LPARAM lParam = 0;
    std::vector<HPROPSHEETPAGE> pages;
    std::vector<HANDLE> pageHandles;  // what CPSFUNC_ADD_* answered, one per page
    int startPage = 0;
};

// A heap map reached through a function-local static: built on first use and not destroyed at
// exit. Every access in this file holds Locked().
std::map<HANDLE, ComSheet*>& Roots() {
    static auto* roots = new std::map<HANDLE, ComSheet*>();
    return *roots;
}
// Every handle, root or page, comes from this one counter in steps of 4 (0x5C004, then 0x5C008,
// and so on), so a page handle never equals a root handle.
uintptr_t g_nextHandle = 0x5C000;

// Looks up root handles first, then scans each sheet's page handles. The answer is null when
// neither matches.
ComSheet* RootOf(HANDLE h) {
    auto lock = Locked();
    auto it = Roots().find(h);
    if (it != Roots().end()) return it->second;
    // A page handle leads to its sheet too.
    for (auto& [root, sheet] : Roots())
        for (HANDLE p : sheet->pageHandles)
            if (p == h) return sheet;
    return nullptr;
}

HANDLE NewHandle() {
    auto lock = Locked();
    g_nextHandle += 4;
    return reinterpret_cast<HANDLE>(g_nextHandle);
}

// An unknown handle answers 0 for every function.
LONG_PTR ComPropSheet(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
    ComSheet* sheet = RootOf(hComPropSheet);
    if (!sheet) return 0;
    switch (function) {
        // A null page answers 0 and adds nothing. Otherwise the page is kept and a fresh handle
        // for it is returned.
        case CPSFUNC_ADD_HPROPSHEETPAGE: {
            auto page = reinterpret_cast<HPROPSHEETPAGE>(lParam1);
            if (!page) return 0;
            sheet->pages.push_back(page);
            HANDLE h = NewHandle();
            sheet->pageHandles.push_back(h);
            return reinterpret_cast<LONG_PTR>(h);
        }
        // The page is built from the caller's PROPSHEETPAGEW. If building fails, it answers 0 with
        // no entry added.
        case CPSFUNC_ADD_PROPSHEETPAGEW: {
            HPROPSHEETPAGE page = CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1));
            if (!page) return 0;
            sheet->pages.push_back(page);
            HANDLE h = NewHandle();
            sheet->pageHandles.push_back(h);
            return reinterpret_cast<LONG_PTR>(h);
        }
        case CPSFUNC_GET_PAGECOUNT: return static_cast<LONG_PTR>(sheet->pages.size());
        // The start page becomes the index of the matching handle. An unknown handle leaves it
        // unchanged but still answers 1.
        case CPSFUNC_SET_HSTARTPAGE: {
            for (size_t i = 0; i < sheet->pageHandles.size(); ++i)
                if (sheet->pageHandles[i] == reinterpret_cast<HANDLE>(lParam1)) sheet->startPage = static_cast<int>(i);
            return 1;
        }
        // Re-enters the caller's sheet function with lParam pointing at sr. Reason stays
        // SET_RESULT until CommonPropertySheetUIW sets its next reason. Zero or negative answers
        // become 0.
        case CPSFUNC_SET_RESULT: {
            SETRESULT_INFO sr{};
            sr.cbSize = sizeof sr;
            sr.hSetResult = reinterpret_cast<HANDLE>(lParam1);
            sr.Result = lParam2;
            sheet->info->Reason = PROPSHEETUI_REASON_SET_RESULT;
            LONG r = sheet->pfn(sheet->info, reinterpret_cast<LPARAM>(&sr));
            return r > 0 ? r : 0;
        }
        default:
            // Item-based pages of old systems are not offered.
            SetLastError(ERROR_NOT_SUPPORTED);
            return 0;
    }
}

}  // namespace

// A null sheet function fails at once with ERR_CPSUI_INVALID_PDATA.
LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI pfn, LPARAM lParam, LPDWORD pResult) {
    if (!pfn) return ERR_CPSUI_INVALID_PDATA;
    ComSheet sheet;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = PROPSHEETUI_INFO_VERSION;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.pfnComPropSheet = &ComPropSheet;
    info.lParamInit = lParam;
    sheet.pfn = pfn;
    sheet.info = &info;
    sheet.lParam = lParam;
    // The root is registered before INIT so that pfnComPropSheet calls made during INIT resolve to
    // this sheet.
    HANDLE root = NewHandle();
    info.hComPropSheet = root;
    {
        auto lock = Locked();
        Roots()[root] = &sheet;
    }
    auto forget = [&] {
        auto lock = Locked();
        Roots().erase(root);
    };
    // If INIT answers zero or less, the pages it added so far are destroyed, and the caller learns
    // of it through ERR_CPSUI_GETLASTERROR.
    if (pfn(&info, lParam) <= 0) {
        forget();
        for (HPROPSHEETPAGE p : sheet.pages) DestroyPropertySheetPage(p);
        return ERR_CPSUI_GETLASTERROR;
    }
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = owner;
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    // The header call's answer is ignored; only the fields it filled are read.
    pfn(&info, reinterpret_cast<LPARAM>(&header));

    // Stays ERR_CPSUI_GETLASTERROR when INIT added no pages, so no sheet is shown.
    LONG answer = ERR_CPSUI_GETLASTERROR;
    if (!sheet.pages.empty()) {
        SheetOptions o;
        o.owner = owner;
        // A title given as an integer resource is not used.
        if (header.pTitle && !IS_INTRESOURCE(header.pTitle)) o.title = header.pTitle;
        o.pages = sheet.pages;
        o.startPage = sheet.startPage;
        o.noApply = (header.Flags & PSUIHDRF_NOAPPLYNOW) != 0;
        INT_PTR r = RunPropertySheet(o);
        // For example, r of -1 gives ERR_CPSUI_GETLASTERROR, 0 gives CPSUI_CANCEL, and 2 gives
        // CPSUI_OK.
        answer = r < 0 ? ERR_CPSUI_GETLASTERROR : r > 0 ? CPSUI_OK : CPSUI_CANCEL;
    }
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    pfn(&info, answer == CPSUI_OK ? 1 : 0);
    // The root is forgotten before the pages go, so late pfnComPropSheet calls answer 0.
    forget();
    for (HPROPSHEETPAGE p : sheet.pages) DestroyPropertySheetPage(p);
    // Result is truncated to DWORD.
    if (pResult) *pResult = static_cast<DWORD>(info.Result);
    return answer;
}

namespace qx::ui {

void RegisterCommonPropertySheetModule() {
    core::RegisterModule(u"compstui.dll", {{"CommonPropertySheetUIW", core::ToProc(&CommonPropertySheetUIW)}});
}

namespace {
// Runs the registration during static initialisation of this file.
const bool g_registered = (RegisterCommonPropertySheetModule(), true);
}  // namespace

}  // namespace qx::ui
