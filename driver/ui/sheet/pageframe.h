// What every page and modal dialog of the sheets does alike: the context kept
// in the window, the answer of a notification, the sheet's result and its
// "changed" mark, the description line, and the page skeleton of the pages
// that only keep these conventions.
#pragma once

#include "driver/common/options.h"
#include "driver/ui/sheet/sheetcontext.h"
#include "platform/ui/commctrl.h"

// ---------------------------------------------------------------- page glue
BOOL SetSheetResultOk(SHEETCONTEXT* context, HWND page);
BOOL MarkPageChanged(HWND page);
BOOL MarkSheetChanged(HWND dialog);
BOOL RefreshPublicFields(SHEETCONTEXT* context, HWND window);
void SetDlgContext(HWND window, int index, void* pointer);
void* GetDlgContext(HWND window, int index);
INT_PTR RunDialogBox(HINSTANCE instance, HWND owner, int templateId, DLGPROC proc, LPARAM parameter);

// ---------------------------------------------------------------- page conventions
// Keeps the sheet context of a page (the PROPSHEETPAGEW's parameter) at
// WM_INITDIALOG and answers it; PageContext answers it later, null when the
// page has none or it is damaged.
SHEETCONTEXT* KeepPageContext(HWND page, LPARAM propSheetPage);
SHEETCONTEXT* PageContext(HWND page);
// Sets the page's message result and answers TRUE.
INT_PTR SetPageAnswer(HWND page, LRESULT value);
// PSN_APPLY of the operation, paper, extended-processing and utility pages:
// the sheet's result, then the font tables.
void ApplyDocumentPage(SHEETCONTEXT* context, HWND page);
// The page notifications of the operation, paper, extended-processing and
// utility pages: `fill` at PSN_SETACTIVE, `read` at PSN_KILLACTIVE (false
// refuses to leave the page), the common apply, nothing on reset. Answers
// FALSE for any other notification.
using PageFill = void (*)(HWND page, SHEETCONTEXT* context);
using PageRead = BOOL (*)(HWND page, SHEETCONTEXT* context);
INT_PTR HandlePageNotify(HWND page, SHEETCONTEXT* context, const NMHDR* nm, PageFill fill, PageRead read);
// Keeps the sheet context a modal dialog was opened with; a missing or damaged
// one ends the dialog with 2 and answers null.
SHEETCONTEXT* KeepDialogContext(HWND dialog, LPARAM parameter);
// The sheet context KeepDialogContext kept; null when it is missing or damaged.
SHEETCONTEXT* DialogContext(HWND dialog);
// Writes `text` into the description line and selects the dialog's table.
void StartDescriptionLine(HWND window, SHEETCONTEXT* context, int dialog, const WCHAR* text);
// Shows a control's description from the selected table, ranges as plain integers.
void DescribeControl(HWND window, SHEETCONTEXT* context, int control);
void EnableDlgItem(HWND window, int control, BOOL enable);
// Empties a combo box and lists the display names of an option table.
void FillOptionCombo(HWND window, int control, const OPTIONENTRY* table);

// The page of a sheet without pages.
INT_PTR EmptyPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
