// The glue between the pages and the sheet, the conventions every page
// follows, and the page skeleton every page runs on: it keeps the sheet
// context, hands each message to the page's own handlers, and on OK reports
// the result and writes the printer data the sheet keeps outside the image.
#include "driver/common/os_code_driver_dll.h"
#include "driver/common/settings.h"
#include "driver/ui/sheet/fontdata.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"

namespace {

// The dialog's extra bytes from DWLP_USER hold one LONG_PTR per index. Index 0 holds the sheet
// context.
void SetDlgContext(HWND window, int index, void* pointer) {
    SetWindowLongPtrW(window, DWLP_USER + index * static_cast<int>(sizeof(LONG_PTR)),
                      reinterpret_cast<LONG_PTR>(pointer));
}

void* GetDlgContext(HWND window, int index) {
    return reinterpret_cast<void*>(GetWindowLongPtrW(window, DWLP_USER + index * static_cast<int>(sizeof(LONG_PTR))));
}

// Keeps the sheet context of a page (the PROPSHEETPAGEW's parameter) at
// WM_INITDIALOG and answers it, null when it is missing or damaged.
SHEETCONTEXT* KeepPageContext(HWND page, LPARAM propSheetPage) {
    // At WM_INITDIALOG a page's lParam points to its PROPSHEETPAGEW, whose own lParam carries the
    // sheet context.
    auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(propSheetPage);
    auto* context = psp ? reinterpret_cast<SHEETCONTEXT*>(psp->lParam) : nullptr;
    // The pointer is stored even when it is null or fails the guard. PageContext checks the guard
    // again for every later message.
    SetDlgContext(page, 0, context);
    return IsValidSheetContext(context) ? context : nullptr;
}

// Sets the page's message result and answers TRUE.
INT_PTR SetPageAnswer(HWND page, LRESULT value) {
    // A dialog procedure returns its answer to a notification through DWLP_MSGRESULT. The TRUE
    // returned here makes the dialog manager use that value.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, value);
    return TRUE;
}

BOOL SetSheetResultOk(SHEETCONTEXT* context, HWND /*page*/) {
    // The result is reported only when page entry 0 is a dialog page and the host gave its
    // callback. Otherwise the function answers FALSE without calling the host.
    if (!IsValidSheetContext(context) || context->Pages.Count < 1 || context->Pages.Entry[0].Kind != PAGEKIND_DIALOG ||
        context->Host.pfnComPropSheet == nullptr)
        return FALSE;
    // The result is reported against page 0's host handle, whichever page was applied.
    LONG_PTR r = context->Host.pfnComPropSheet(context->Host.hComPropSheet, CPSFUNC_SET_RESULT,
                                               reinterpret_cast<LPARAM>(context->Host.PageUI[0].hPage), CPSUI_OK);
    return r != 0 ? TRUE : FALSE;
}

}  // namespace

SHEETCONTEXT* PageContext(HWND page) {
    auto* context = static_cast<SHEETCONTEXT*>(GetDlgContext(page, 0));
    return IsValidSheetContext(context) ? context : nullptr;
}

SHEETCONTEXT* KeepDialogContext(HWND dialog, LPARAM parameter) {
    auto* context = reinterpret_cast<SHEETCONTEXT*>(parameter);
    SetDlgContext(dialog, 0, context);
    if (IsValidSheetContext(context)) return context;
    // A context that fails the guard ends the modal dialog at once with 2, so its handlers never
    // run with it.
    EndDialog(dialog, 2);
    return nullptr;
}

SHEETCONTEXT* DialogContext(HWND dialog) {
    auto* context = static_cast<SHEETCONTEXT*>(GetDlgContext(dialog, 0));
    return IsValidSheetContext(context) ? context : nullptr;
}

void StartDescriptionLine(HWND window, SHEETCONTEXT* context, int dialog, const WCHAR* text) {
    SetDlgItemTextW(window, IDC_DESCRIPTION_LINE, text);
    // The selected table is what DescribeControl reads later, so this must run before any control
    // is described.
    context->Dialogs.CurrentDescription = FindDescriptionTable(dialog);
}

void DescribeControl(HWND window, SHEETCONTEXT* context, int control) {
    // Ranges are shown as plain integers, and the image's head density is passed along.
    ShowControlDescription(window, context->Dialogs.CurrentDescription, control, IDC_DESCRIPTION_LINE, UNIT_PLAIN,
                           context->Image->prn.HeadDensity);
}

void EnableDlgItem(HWND window, int control, BOOL enable) { EnableWindow(GetDlgItem(window, control), enable); }

void FillOptionCombo(HWND window, int control, const OPTIONENTRY* table) {
    SendDlgItemMessageW(window, control, CB_RESETCONTENT, 0, 0);
    // The table ends at the row whose Value is OPTION_END. Each name is inserted at its row
    // number, so combo index equals table row; a table of three rows fills indexes 0 to 2.
    for (int row = 0; table[row].Value != OPTION_END; ++row)
        SendDlgItemMessageW(window, control, CB_INSERTSTRING, static_cast<WPARAM>(row),
                            reinterpret_cast<LPARAM>(table[row].Name));
}

BOOL MarkPageChanged(HWND page) {
    // PSM_CHANGED is sent only when the OS code is OSVER_2000 or later. The function answers TRUE
    // either way.
    if (GetOsVersionCode() >= OSVER_2000) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return TRUE;
}

BOOL MarkSheetChanged(HWND dialog) {
    // Unlike MarkPageChanged, this passes 0 instead of a page handle.
    if (GetOsVersionCode() >= OSVER_2000) SendMessageW(GetParent(dialog), PSM_CHANGED, 0, 0);
    return TRUE;
}

BOOL RefreshPublicFields(SHEETCONTEXT* context, HWND /*window*/) {
    if (!IsValidSheetContext(context)) return FALSE;
    FillPublicDevmode(context->Image, context->Printer.Handle, context->Printer.Name);
    return TRUE;
}

INT_PTR RunDialogBox(HINSTANCE instance, HWND owner, int templateId, DLGPROC proc, LPARAM parameter) {
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), owner, proc, parameter);
}

// PageNotify calls Read only with a context that passed the guard, so this answers TRUE there and
// the page may always be left.
BOOL ReadPublicFields(HWND page, SHEETCONTEXT* context) { return RefreshPublicFields(context, page); }

namespace {

// Each Write call checks its own loaded flag, so a table the sheet never read is skipped.
// TrueTypeTables reports no result.
void ApplyPage(SHEETCONTEXT* context, HWND page, PageApply how) {
    switch (how) {
        case PageApply::ResultOnly: SetSheetResultOk(context, page); break;
        case PageApply::ResultThenFonts:
            SetSheetResultOk(context, page);
            WriteSheetAgfaTable(context);
            WriteSheetCreateFonts(context);
            break;
        case PageApply::FontsThenResult:
            WriteSheetCreateFonts(context);
            SetSheetResultOk(context, page);
            break;
        case PageApply::TrueTypeTables:
            // Only the tables the sheet read are written back.
            WriteSheetBarcodeTTTable(context);
            WriteSheetAgfaTable(context);
            WriteSheetCreateFonts(context);
            break;
    }
}

INT_PTR PageNotify(const PAGEDESC& desc, HWND page, SHEETCONTEXT* context, const NMHDR* nm) {
    // Up-down notifications are checked before anything else, on every page. FALSE lets the
    // up-down apply its step. With FirstSpin 1020 and LastSpin 1025, id 1022 marks the page
    // changed; a FirstSpin of 0 turns this off.
    if (nm->code == UDN_DELTAPOS) {
        if (desc.FirstSpin != 0 && nm->idFrom >= static_cast<UINT_PTR>(desc.FirstSpin) &&
            nm->idFrom <= static_cast<UINT_PTR>(desc.LastSpin))
            MarkPageChanged(page);
        return FALSE;
    }
    // A page without Fill answers only PSN_APPLY and leaves every other notification to the
    // default.
    if (desc.Fill == nullptr) {
        if (nm->code != PSN_APPLY) return FALSE;
        ApplyPage(context, page, desc.OnApply);
        return SetPageAnswer(page, PSNRET_NOERROR);
    }
    switch (nm->code) {
        case PSN_SETACTIVE: desc.Fill(page, context); return SetPageAnswer(page, 0);
        // Read answering TRUE becomes FALSE here, which lets the page be left. FALSE becomes TRUE,
        // which keeps the page active.
        case PSN_KILLACTIVE: return SetPageAnswer(page, desc.Read(page, context) ? FALSE : TRUE);
        case PSN_APPLY: ApplyPage(context, page, desc.OnApply); return SetPageAnswer(page, PSNRET_NOERROR);
        case PSN_RESET: return SetPageAnswer(page, FALSE);
        default: return FALSE;
    }
}

// The page of a sheet without pages: its description table, the context's
// public fields when it is left, the sheet's result on OK.
void FillEmptyPage(HWND, SHEETCONTEXT* context) {
    context->Dialogs.CurrentDescription = FindDescriptionTable(DLG_EMPTY_PAGE);
}

BOOL EmptyPageCommand(HWND page, SHEETCONTEXT* context, int control, WORD code) {
    // Every command updates the description line. Only button clicks, edit changes and list
    // selections also mark the page changed.
    DescribeControl(page, context, control);
    if (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE || code == LBN_SELCHANGE)
        MarkPageChanged(page);
    return TRUE;
}

// The empty page has no Init and no DrawItem, no up-downs, and needs a valid context. On apply it
// only reports the result.
constexpr PAGEDESC kEmptyPage{
    nullptr, EmptyPageCommand, nullptr, FillEmptyPage, ReadPublicFields, PageApply::ResultOnly, 0, 0, false};

}  // namespace

INT_PTR RunPage(const PAGEDESC& desc, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // The context is kept before Init runs, so Init gets null when the context is missing or
        // damaged.
        SHEETCONTEXT* context = KeepPageContext(page, lParam);
        if (desc.Init != nullptr) desc.Init(page, context);
        return TRUE;
    }
    SHEETCONTEXT* context = PageContext(page);
    // After WM_INITDIALOG, a page without a valid context answers FALSE to everything unless it
    // set WithoutContext.
    if (context == nullptr && !desc.WithoutContext) return FALSE;
    switch (msg) {
        case WM_COMMAND:
            // The control id is in the low word of wParam and the notification code in the high
            // word.
            return desc.Command != nullptr ? desc.Command(page, context, LOWORD(wParam), HIWORD(wParam)) : FALSE;
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (desc.DrawItem == nullptr || item == nullptr) return FALSE;
            return desc.DrawItem(page, context, item);
        }
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            // Notifications always need a valid context, even on a page with WithoutContext set.
            if (nm == nullptr || context == nullptr) return FALSE;
            return PageNotify(desc, page, context, nm);
        }
        default: return FALSE;
    }
}

INT_PTR EmptyPageProc(HWND p, UINT m, WPARAM w, LPARAM l) { return RunPage(kEmptyPage, p, m, w, l); }
