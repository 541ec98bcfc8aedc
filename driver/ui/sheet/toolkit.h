// The dialog toolkit shared by every page and dialog of the driver user
// interface: fixed-point text for lengths, unit conversion, numeric edits
// paired with up-down controls, the description line, permission-guarded
// controls, message texts and boxes, and small dialog and bitmap helpers.
#pragma once

#include <cstddef>

#include "driver/common/devmode.h"
#include "driver/common/options.h"
#include "driver/common/textconv.h"  // HasVisibleText, IsCodePageText
#include "platform/core/wintypes.h"
#include "platform/ui/winuser.h"

struct SHEETCONTEXT;

// Characters a FormatFixedPoint / FormatUnitValue destination must hold.
inline constexpr int FIXED_TEXT_CHARS = 24;
// The description line of every page and dialog.
inline constexpr int IDC_DESCRIPTION_LINE = 1167;
// What the description line shows before a control is described.
inline constexpr WCHAR DESCRIPTION_START_TEXT[] = u"ここにマウスカーソル位置についての説明が表示されます。";

// ---------------------------------------------------------------- text and numbers
// wvsprintf-style formatting into `buffer` of `chars` characters; output that
// does not fit is cut and the buffer is always terminated. Answers the length.
int FormatTextW(WCHAR* buffer, size_t chars, const WCHAR* format, ...);

// 1 for 0, 10^n for n from 1 to 5, 0 otherwise.
LONG PowerOfTen(int n);

// Digits behind the point of a length shown in `unit`: one for UNIT_MM,
// three for UNIT_INCH, none otherwise.
constexpr int UnitDecimals(int unit) { return unit == UNIT_MM ? 1 : unit == UNIT_INCH ? 3 : 0; }

// One decimal for UNIT_MM, three for UNIT_INCH, a plain integer otherwise.
WCHAR* FormatUnitValue(SHORT value, WCHAR* buffer, int unit);
WCHAR* FormatUnitLong(LONG value, WCHAR* buffer, int unit);

// Leading blanks, an optional sign, then digits; saturates at the 32-bit
// limits instead of wrapping. A null text gives 0.
LONG ParseDecimalW(const WCHAR* text);
// Fixed-point text to an integer with `decimals` implied digits; digits past
// them are cut without rounding. Computed in 64 bits, saturated to 32.
LONG ParseFixedPoint(const WCHAR* text, int decimals);

SHORT GetOptionValue(const OPTIONENTRY* table, int row);

// Unit conversion of one length (formulas of the unit table); UNIT_PLAIN on
// either side leaves the value as it is. Negative values convert by their
// magnitude and keep their sign.
SHORT ConvertUnitValue(SHORT value, int from, int to, int dpi);
// The same for a 32-bit value; a converted result is cut to 16 bits
// (sign-extended), an unchanged one keeps its 32 bits.
LONG ConvertUnitValueLong(LONG value, int from, int to, int dpi);

// Code page 932 conversions. The output is zero-filled and always
// terminated; text that does not fit is cut at a character boundary.
int WideToCodePage(const WCHAR* text, int chars, char* output, int outputBytes);
int CodePageToWide(const char* text, int bytes, WCHAR* output, int outputBytes);

LONG RoundToInt(float x);

// ---------------------------------------------------------------- edit and up-down pairs
int GetEditOfSpin(int dialog, int spin);
int GetSpinOfEdit(int dialog, int edit);
BOOL GetSpinRange(int dialog, int edit, SHORT* minimum, SHORT* maximum, int unit, int dpi);
int GetEditTextLimit(LONG minimum, LONG maximum, int unit);
void InitSpinEdit(HWND window, int dialog, int spin, SHORT minimum, SHORT maximum, SHORT value, int unit,
                  BOOL setBuddy);
LONG GetEditValue(HWND window, int dialog, int edit, int unit);
BOOL CheckIntegerEdit(HWND window, int dialog, int edit);
int CheckEditRange(HWND window, int dialog, int edit, int unit);
// Paper registration dialog (114) only.
BOOL CheckDecimalEdit(HWND window, int edit, int unit);
BOOL HandleSizeEditNotify(HWND window, WORD code, int edit, SHEETCONTEXT* context, int unit);
void RefreshEditText(HWND window, int edit, int unit);
void SetEditFromSpin(HWND window, int spin, int unit);
void ChangeEditUnit(HWND window, int dialog, int edit, int oldUnit, int newUnit, int dpi);
// The position of the up-down control `spin`.
SHORT SpinPosition(HWND window, int spin);

// ---------------------------------------------------------------- description line
struct DESCRIPTIONENTRY {
    DWORD ControlId;  // 0 ends a dialog's rows
    WORD HelpId;
    WORD Kind;
    SHORT Minimum;
    SHORT Maximum;
};
const DESCRIPTIONENTRY* FindDescriptionTable(int dialog);
BOOL ShowControlDescription(HWND window, const DESCRIPTIONENTRY* table, int control, int lineControl, int unit,
                            int dpi);

// ---------------------------------------------------------------- permission
BOOL DisableWithoutPermission(HWND window, const SHEETCONTEXT* context, int dialog);

// ---------------------------------------------------------------- messages
inline constexpr int MESSAGE_TEXT_CHARS = 510;
void LoadMessageText(WCHAR* buffer, int number, int bufferChars);
int ShowMessageById(HWND window, int number, UINT flags);
BOOL ShowRangeError(HWND window, int which, int control, int belowMessage, int aboveMessage, LONG minimum,
                    LONG maximum);

// ---------------------------------------------------------------- dialog and bitmap helpers
// True when the check box or radio button `control` of `window` is checked.
inline bool IsButtonChecked(HWND window, int control) { return IsDlgButtonChecked(window, control) == BST_CHECKED; }
void HideDialogControl(HWND window, int control);
void SetWaitCursor(BOOL on);
BOOL DrawGuideBitmap(HWND window, int bitmapId, int control);
BOOL DrawBitmapResource(HDC dc, int bitmapId, const RECT* rect);
