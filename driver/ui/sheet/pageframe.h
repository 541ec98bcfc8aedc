// What every page and modal dialog of the sheets does alike: the context kept
// in the window, the answer of a notification, the sheet's result and its
// "changed" mark, the description line, and the page skeleton of the pages
// that only keep these conventions.
#pragma once

#include "driver/common/options.h"
#include "driver/ui/sheet/sheetcontext.h"
#include "platform/ui/commctrl.h"

// ---------------------------------------------------------------- page glue
BOOL MarkPageChanged(HWND page);
BOOL MarkSheetChanged(HWND dialog);
BOOL RefreshPublicFields(SHEETCONTEXT* context, HWND window);
INT_PTR RunDialogBox(HINSTANCE instance, HWND owner, int templateId, DLGPROC proc, LPARAM parameter);

// ---------------------------------------------------------------- page conventions
// The sheet context a page kept at WM_INITDIALOG (the PROPSHEETPAGEW's
// parameter); null when the page has none or it is damaged.
SHEETCONTEXT* PageContext(HWND page);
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

// ---------------------------------------------------------------- the page skeleton
// What a page writes on PSN_APPLY, in order.
enum class PageApply {
    ResultOnly,       // the sheet's result (version page, empty page)
    ResultThenFonts,  // the result, then the font tables (operation, paper, extended processing, utility)
    FontsThenResult,  // the create fonts, then the result (create fonts)
    TrueTypeTables,   // the TrueType tables and the create fonts, no result (TrueType)
};
using PageFill = void (*)(HWND page, SHEETCONTEXT* context);
using PageRead = BOOL (*)(HWND page, SHEETCONTEXT* context);

// One page for the skeleton: what it does besides keeping the conventions.
// Every handler but Init gets a valid context, unless WithoutContext.
struct PAGEDESC {
    // WM_INITDIALOG, after the context is kept; null when it is missing or damaged.
    void (*Init)(HWND page, SHEETCONTEXT* context);
    // WM_COMMAND and WM_DRAWITEM, answered as the handler answers; null: FALSE.
    BOOL (*Command)(HWND page, SHEETCONTEXT* context, int control, WORD code);
    BOOL (*DrawItem)(HWND page, SHEETCONTEXT* context, const DRAWITEMSTRUCT* item);
    // PSN_SETACTIVE and PSN_KILLACTIVE (FALSE refuses to leave the page); PSN_RESET
    // is answered FALSE. A page without Fill answers PSN_APPLY alone.
    PageFill Fill;
    PageRead Read;
    PageApply OnApply;
    // The up-downs whose UDN_DELTAPOS marks the page changed; 0 none.
    int FirstSpin;
    int LastSpin;
    // Commands and drawing reach the page without a valid context (it is null).
    bool WithoutContext;
};
// The window procedure of every page: the context kept at WM_INITDIALOG and
// read back for each later message, which goes to the page's handler.
INT_PTR RunPage(const PAGEDESC& page, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The Read of a page that keeps nothing of its own: the public devmode fields
// refreshed from the image.
BOOL ReadPublicFields(HWND page, SHEETCONTEXT* context);

// The page of a sheet without pages.
INT_PTR EmptyPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
