// Create fonts in the driver user interface: the decorated-font dialog (125),
// the barcode-font dialog (127) with the barcode-parameter library, their
// tables and the name rules both dialogs apply. The create-font page (129)
// and the TrueType page (157) open them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver/common/createfont.h"
#include "driver/ui/sheet/sheetcontext.h"
#include "platform/ui/uitest.h"

// Dialogs opened by the create-font and TrueType pages.
inline constexpr int DLG_DECOFONT = 125;
inline constexpr int DLG_BARFONT = 127;

// What the description line of the font pages and dialogs says at first.
inline constexpr WCHAR FONT_START_TEXT[] = u"ここにﾏｳｽｶｰｿﾙのある 入力項目についての説明が表示されます。";

// FontDialogMode values.
inline constexpr LONG FONTDIALOG_NEW = 0;
inline constexpr LONG FONTDIALOG_CHANGE = 1;
inline constexpr LONG FONTDIALOG_TRUETYPE = 3;
// EditIndex while a new font is made.
inline constexpr LONG EDITINDEX_NEW = 65535;

// ---------------------------------------------------------------- resident fonts and sizes
// One character cell of a size code, in dots, and its text.
struct SIZECODE {
    SHORT Code;
    SHORT Width;
    SHORT Height;
    const WCHAR* Text;
};

int GetResidentFontCount();
// The row's name, at most 31 characters, into `name` (32 characters).
void GetResidentFontName(int index, WCHAR* name);
// The row whose name equals the record's ResiFontName; -1 when none does.
int GetResidentFontIndex(const CREATEFONT* record);
// The row as a DECOFONT template.
void CopyResidentFont(int index, DECOFONT* templ);
// The size codes offered for a template's Size: the kanji set's five codes, or
// the code itself. Answers how many were written (at most 5).
int GetSizeCodes(SHORT templateSize, SHORT* codes);
const SIZECODE* FindSizeCode(SHORT code);

// Conversion of a decorated font's SizeX / SizeY between its units (UNIT_MM
// 0.1 mm, UNIT_INCH 0.001 inch, UNIT_DOT dots of `dpi`).
SHORT ConvertFontSizeUnit(SHORT value, int from, int to, int dpi);

// ---------------------------------------------------------------- barcode kinds
struct BARDLLENTRY {
    const char* Suffix;  // of GetBarName, Init and ShowDlg; empty ends the table
    WORD Kind;
    DWORD OneDimensional;
};
inline constexpr int BAR_DLL_ROWS = 23;
extern const BARDLLENTRY BarDllTable[BAR_DLL_ROWS + 1];
int FindBarDllRow(int kind);  // -1 for a kind without a row

// ---------------------------------------------------------------- names
// The name rules of a new or changed create-font name. `index` is the list
// index of the font being changed (skipped in its own list) or a value outside
// the lists for a new one; `fromBarDialog` says which list that is. Shows the
// failing rule's message; answers whether the name is accepted.
BOOL CheckCreateFontName(HWND dialog, SHEETCONTEXT* context, const WCHAR* name, LONG index, BOOL fromBarDialog);

// ---------------------------------------------------------------- dialogs
// The messages both font dialogs handle alike: the context kept at
// WM_INITDIALOG, commands, the owner-drawn preview, closing with 2.
struct FONTDIALOGHANDLERS {
    void (*Init)(HWND dialog, SHEETCONTEXT* context);
    void (*Command)(HWND dialog, SHEETCONTEXT* context, int control, WORD code);
    void (*Draw)(HWND dialog, SHEETCONTEXT* context);  // WM_DRAWITEM of IDC_FONT_PREVIEW; may be null
};
inline constexpr int IDC_FONT_PREVIEW = 1180;
INT_PTR HandleFontDialogMessage(const FONTDIALOGHANDLERS& handlers, HWND dialog, UINT msg, WPARAM wParam,
                                LPARAM lParam);

INT_PTR DecoFontDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

INT_PTR BarFontDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

namespace drvui {
// The font dialogs' templates (125 and 127) and strings.
std::vector<qx::ui::DialogTemplate> FontDialogTemplates();
const std::vector<std::pair<UINT, std::u16string>>& FontDialogStrings();
}  // namespace drvui
