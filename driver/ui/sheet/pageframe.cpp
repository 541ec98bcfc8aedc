// The glue between the pages and the sheet, the conventions every page
// follows, and the procedures of the pages that only keep those conventions:
// each keeps the sheet context, takes its description table when it becomes
// active, and on OK reports the result and writes the printer data the sheet
// keeps outside the image.
#include "driver/common/os_code_driver_dll.h"
#include "driver/common/settings.h"
#include "driver/ui/sheet/fontdata.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"

namespace {

// What a page does on PSN_APPLY.
enum class Apply {
    ResultOnly,       // the version page
    ResultThenFonts,  // operation, paper, extended processing, utility
    FontsThenResult,  // create fonts
    TrueTypeTables,   // TrueType: the tables and the create fonts, no result
};

struct PageTraits {
    int TemplateId;
    int PermissionRow;  // the PermissionControlTable row applied on activation, 0 none
    Apply OnApply;
    bool KeepsPageRecord;  // keeps the PROPSHEETPAGEW instead of the context
};

SHEETCONTEXT* ContextOf(HWND page, const PageTraits& traits) {
    void* kept = GetDlgContext(page, 0);
    if (kept == nullptr) return nullptr;
    if (traits.KeepsPageRecord)
        return reinterpret_cast<SHEETCONTEXT*>(static_cast<PROPSHEETPAGEW*>(kept)->lParam);
    return static_cast<SHEETCONTEXT*>(kept);
}

INT_PTR Answer(HWND page, LRESULT value) { return SetPageAnswer(page, value); }

void ApplyPage(SHEETCONTEXT* context, HWND page, Apply how) {
    switch (how) {
        case Apply::ResultOnly: SetSheetResultOk(context, page); break;
        case Apply::ResultThenFonts:
            SetSheetResultOk(context, page);
            WriteSheetAgfaTable(context);
            WriteSheetCreateFonts(context);
            break;
        case Apply::FontsThenResult:
            WriteSheetCreateFonts(context);
            SetSheetResultOk(context, page);
            break;
        case Apply::TrueTypeTables:
            WriteSheetBarcodeTTTable(context);
            WriteSheetAgfaTable(context);
            WriteSheetCreateFonts(context);
            break;
    }
}

INT_PTR PageProc(const PageTraits& traits, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
            if (psp == nullptr) return TRUE;
            SetDlgContext(page, 0, traits.KeepsPageRecord ? static_cast<void*>(psp)
                                                          : reinterpret_cast<void*>(psp->lParam));
            return TRUE;
        }
        case WM_NOTIFY: {
            SHEETCONTEXT* context = ContextOf(page, traits);
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            if (!IsValidSheetContext(context) || nm == nullptr) return FALSE;
            switch (nm->code) {
                case PSN_SETACTIVE:
                    context->Dialogs.CurrentDescription = FindDescriptionTable(traits.TemplateId);
                    if (traits.PermissionRow) DisableWithoutPermission(page, context, traits.PermissionRow);
                    return Answer(page, 0);
                case PSN_KILLACTIVE:
                    RefreshPublicFields(context, page);
                    return Answer(page, FALSE);
                case PSN_APPLY:
                    ApplyPage(context, page, traits.OnApply);
                    return Answer(page, PSNRET_NOERROR);
                case PSN_RESET: return Answer(page, FALSE);
                default: return FALSE;
            }
        }
        case WM_COMMAND: {
            SHEETCONTEXT* context = ContextOf(page, traits);
            if (!IsValidSheetContext(context)) return FALSE;
            int control = LOWORD(wParam);
            WORD code = HIWORD(wParam);
            ShowControlDescription(page, context->Dialogs.CurrentDescription, control, IDC_DESCRIPTION_LINE, UNIT_PLAIN,
                                   context->Image->prn.HeadDensity);
            if (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE || code == LBN_SELCHANGE)
                MarkPageChanged(page);
            return TRUE;
        }
        default: return FALSE;
    }
}

constexpr PageTraits kEmpty{DLG_EMPTY_PAGE, 0, Apply::ResultOnly, false};

}  // namespace

SHEETCONTEXT* KeepPageContext(HWND page, LPARAM propSheetPage) {
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(propSheetPage);
    auto* context = psp ? reinterpret_cast<SHEETCONTEXT*>(psp->lParam) : nullptr;
    SetDlgContext(page, 0, context);
    return IsValidSheetContext(context) ? context : nullptr;
}

SHEETCONTEXT* PageContext(HWND page) {
    auto* context = static_cast<SHEETCONTEXT*>(GetDlgContext(page, 0));
    return IsValidSheetContext(context) ? context : nullptr;
}

INT_PTR SetPageAnswer(HWND page, LRESULT value) {
    SetWindowLongPtrW(page, DWLP_MSGRESULT, value);
    return TRUE;
}

void ApplyDocumentPage(SHEETCONTEXT* context, HWND page) { ApplyPage(context, page, Apply::ResultThenFonts); }

INT_PTR HandlePageNotify(HWND page, SHEETCONTEXT* context, const NMHDR* nm, PageFill fill, PageRead read) {
    switch (nm ? nm->code : 0) {
        case PSN_SETACTIVE: fill(page, context); return SetPageAnswer(page, 0);
        case PSN_KILLACTIVE: return SetPageAnswer(page, read(page, context) ? FALSE : TRUE);
        case PSN_APPLY: ApplyDocumentPage(context, page); return SetPageAnswer(page, PSNRET_NOERROR);
        case PSN_RESET: return SetPageAnswer(page, FALSE);
        default: return FALSE;
    }
}

SHEETCONTEXT* KeepDialogContext(HWND dialog, LPARAM parameter) {
    auto* context = reinterpret_cast<SHEETCONTEXT*>(parameter);
    SetDlgContext(dialog, 0, context);
    if (IsValidSheetContext(context)) return context;
    EndDialog(dialog, 2);
    return nullptr;
}

SHEETCONTEXT* DialogContext(HWND dialog) {
    auto* context = static_cast<SHEETCONTEXT*>(GetDlgContext(dialog, 0));
    return IsValidSheetContext(context) ? context : nullptr;
}

void StartDescriptionLine(HWND window, SHEETCONTEXT* context, int dialog, const WCHAR* text) {
    SetDlgItemTextW(window, IDC_DESCRIPTION_LINE, text);
    context->Dialogs.CurrentDescription = FindDescriptionTable(dialog);
}

void DescribeControl(HWND window, SHEETCONTEXT* context, int control) {
    ShowControlDescription(window, context->Dialogs.CurrentDescription, control, IDC_DESCRIPTION_LINE, UNIT_PLAIN,
                           context->Image->prn.HeadDensity);
}

void EnableDlgItem(HWND window, int control, BOOL enable) { EnableWindow(GetDlgItem(window, control), enable); }

void FillOptionCombo(HWND window, int control, const OPTIONENTRY* table) {
    SendDlgItemMessageW(window, control, CB_RESETCONTENT, 0, 0);
    for (int row = 0; table[row].Value != OPTION_END; ++row)
        SendDlgItemMessageW(window, control, CB_INSERTSTRING, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(table[row].Name));
}

BOOL SetSheetResultOk(SHEETCONTEXT* context, HWND /*page*/) {
    if (!IsValidSheetContext(context) || context->Pages.Count < 1 || context->Pages.Entry[0].Kind != PAGEKIND_DIALOG ||
        context->Host.pfnComPropSheet == nullptr)
        return FALSE;
    LONG_PTR r = context->Host.pfnComPropSheet(context->Host.hComPropSheet, CPSFUNC_SET_RESULT,
                                               reinterpret_cast<LPARAM>(context->Host.PageUI[0].hPage), CPSUI_OK);
    return r != 0 ? TRUE : FALSE;
}

BOOL MarkPageChanged(HWND page) {
    if (GetOsVersionCode() >= OSVER_2000) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return TRUE;
}

BOOL MarkSheetChanged(HWND dialog) {
    if (GetOsVersionCode() >= OSVER_2000) SendMessageW(GetParent(dialog), PSM_CHANGED, 0, 0);
    return TRUE;
}

BOOL RefreshPublicFields(SHEETCONTEXT* context, HWND /*window*/) {
    if (!IsValidSheetContext(context)) return FALSE;
    FillPublicDevmode(context->Image, context->Printer.Handle, context->Printer.Name);
    return TRUE;
}

void SetDlgContext(HWND window, int index, void* pointer) {
    SetWindowLongPtrW(window, DWLP_USER + index * static_cast<int>(sizeof(LONG_PTR)),
                      reinterpret_cast<LONG_PTR>(pointer));
}

void* GetDlgContext(HWND window, int index) {
    return reinterpret_cast<void*>(GetWindowLongPtrW(window, DWLP_USER + index * static_cast<int>(sizeof(LONG_PTR))));
}

INT_PTR RunDialogBox(HINSTANCE instance, HWND owner, int templateId, DLGPROC proc, LPARAM parameter) {
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, proc, parameter);
}

INT_PTR EmptyPageProc(HWND p, UINT m, WPARAM w, LPARAM l) { return PageProc(kEmpty, p, m, w, l); }
