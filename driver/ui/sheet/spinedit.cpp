// Numeric edits paired with up-down controls: the pairing table, ranges in
// the unit shown, initialisation, reading and checking.
#include <cstdlib>

#include "driver/common/devmode_values.h"
#include "driver/ui/sheet/sheetcontext.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"

namespace {

// Dialog whose pairing rows CheckDecimalEdit, HandleSizeEditNotify and SetEditFromSpin look up,
// whatever dialog their window belongs to.
constexpr int DIALOG_PAPER_REGISTRATION = 114;

// One edit and up-down pair with its range; Minimum and Maximum are stored in Unit, and
// GetSpinRange converts them unless Unit is UNIT_PLAIN.
struct SPINEDITENTRY {
    DWORD EditId;  // 0 ends a dialog's rows
    DWORD SpinId;
    SHORT Minimum;
    SHORT Maximum;
    WORD Unit;
};
struct SPINEDITTABLE {
    DWORD DialogId;  // 0 ends the table
    const SPINEDITENTRY* Rows;
};

// Each dialog's rows end with an all-zero row, because FindRow and GetEditOfSpin stop at the first
// EditId of 0. The same spin id appears in more than one dialog (1102 in 114 and 111), so every
// lookup is scoped by dialog.
constexpr SPINEDITENTRY kSpin114[] = {
    {1053, 1102, 250, 1180, UNIT_MM}, {1080, 1103, 150, 2060, UNIT_MM}, {1054, 1104, 0, 80, UNIT_MM},
    {1056, 1106, 0, 1180, UNIT_MM},   {1067, 1107, 0, 2060, UNIT_MM},
    {1070, 1108, 220, HEAD_WIDTH_TENTH_MM, UNIT_MM}, {1073, 1109, 120, PRINT_LENGTH_MAX_TENTH_MM, UNIT_MM},
    {0, 0, 0, 0, 0},
};
constexpr SPINEDITENTRY kSpin111[] = {
    {1099, 1101, -999, 999, UNIT_PLAIN}, {1100, 1102, -800, 800, UNIT_PLAIN}, {1194, 1103, -99, 99, UNIT_PLAIN},
    {1195, 1104, -99, 99, UNIT_PLAIN},   {1196, 1105, -99, 99, UNIT_PLAIN},   {1058, 1106, -99, 99, UNIT_PLAIN},
    {0, 0, 0, 0, 0},
};
constexpr SPINEDITENTRY kSpin125[] = {
    {1157, 1158, 0, 12, UNIT_PLAIN},      {1159, 1160, 0, 12, UNIT_PLAIN},   {1107, 1108, 27, 550, UNIT_DOT},
    {1109, 1110, 50, 999, UNIT_DOT},      {1149, 1150, 1, 9999, UNIT_PLAIN}, {1151, 1152, -9999, 9999, UNIT_PLAIN},
    {1153, 1154, 1, 99, UNIT_PLAIN},      {1155, 1156, 0, 99, UNIT_PLAIN},   {0, 0, 0, 0, 0},
};
constexpr SPINEDITENTRY kSpin127[] = {
    {1103, 1163, 1, 9999, UNIT_PLAIN}, {1105, 1164, -9999, 9999, UNIT_PLAIN}, {1111, 1112, 1, 99, UNIT_PLAIN},
    {1113, 1114, 0, 99, UNIT_PLAIN},   {0, 0, 0, 0, 0},
};
constexpr SPINEDITENTRY kSpin117[] = {
    {1082, 1098, 0, 9999, UNIT_PLAIN},
    {1087, 1185, 0, 99, UNIT_PLAIN},
    {0, 0, 0, 0, 0},
};

constexpr SPINEDITTABLE SpinEditTable[] = {
    {114, kSpin114}, {111, kSpin111}, {125, kSpin125}, {127, kSpin127}, {117, kSpin117}, {0, nullptr},
};

// Linear scan up to the DialogId 0 sentinel; nullptr for a dialog without rows, which GetSpinRange
// and GetEditValue turn into FALSE or 0.
const SPINEDITENTRY* FindSpinEditTable(int dialog) {
    for (const SPINEDITTABLE* t = SpinEditTable; t->DialogId != 0; ++t)
        if (static_cast<int>(t->DialogId) == dialog) return t->Rows;
    return nullptr;
}

// The 32-bit form of InitSpinEdit without the buddy step. The up-down position takes only the low
// 16 bits of value, read as signed and raised to minimum, while the edit shows the whole value in
// the unit's format. Nothing changes when spin has no row in dialog.
void InitSpinEditLong(HWND window, int dialog, int spin, SHORT minimum, SHORT maximum, LONG value, int unit) {
    int edit = GetEditOfSpin(dialog, spin);
    if (edit == 0) return;
    HWND spinWnd = GetDlgItem(window, spin);
    HWND editWnd = GetDlgItem(window, edit);
    SendMessageW(spinWnd, UDM_SETRANGE, 0, MAKELONG(maximum, minimum));
    SHORT pos = static_cast<SHORT>(static_cast<WORD>(value & 0xFFFF));
    if (pos < minimum) pos = minimum;
    SendMessageW(spinWnd, UDM_SETPOS, 0, MAKELONG(pos, 0));
    SendMessageW(editWnd, EM_LIMITTEXT, static_cast<WPARAM>(GetEditTextLimit(minimum, maximum, unit)), 0);
    WCHAR text[FIXED_TEXT_CHARS];
    SetWindowTextW(editWnd, FormatUnitLong(value, text, unit));
}

const SPINEDITENTRY* FindRow(int dialog, int edit) {
    const SPINEDITENTRY* rows = FindSpinEditTable(dialog);
    if (rows == nullptr) return nullptr;
    for (; rows->EditId != 0; ++rows)
        if (static_cast<int>(rows->EditId) == edit) return rows;
    return nullptr;
}

// Reads at most 32 characters and parses them with the unit's decimals, so "118.0" in UNIT_MM
// gives 1180; the pairing table is not consulted.
LONG EditValue(HWND window, int edit, int unit) {
    WCHAR text[33] = {};
    GetDlgItemTextW(window, edit, text, 33);
    return ParseFixedPoint(text, UnitDecimals(unit));
}

}  // namespace

// Edit paired with spin in dialog, or 0 when there is none; the scan ends at the EditId 0 row.
int GetEditOfSpin(int dialog, int spin) {
    const SPINEDITENTRY* rows = FindSpinEditTable(dialog);
    if (rows == nullptr) return 0;
    for (; rows->EditId != 0; ++rows)
        if (static_cast<int>(rows->SpinId) == spin) return static_cast<int>(rows->EditId);
    return 0;
}

int GetSpinOfEdit(int dialog, int edit) {
    const SPINEDITENTRY* row = FindRow(dialog, edit);
    return row ? static_cast<int>(row->SpinId) : 0;
}

// TRUE whenever the dialog has a table, with both bounds 0 if the edit has no row; FALSE leaves
// the outputs untouched. Either output pointer may be null.
BOOL GetSpinRange(int dialog, int edit, SHORT* minimum, SHORT* maximum, int unit, int dpi) {
    if (FindSpinEditTable(dialog) == nullptr) return FALSE;
    SHORT lo = 0, hi = 0;
    if (const SPINEDITENTRY* row = FindRow(dialog, edit)) {
        lo = row->Minimum;
        hi = row->Maximum;
        if (row->Unit != static_cast<WORD>(UNIT_PLAIN)) {
            SHORT clo = ConvertUnitValue(lo, row->Unit, unit, dpi);
            SHORT chi = ConvertUnitValue(hi, row->Unit, unit, dpi);
            // A bound that is not 0 never becomes 0.
            lo = lo != 0 && clo == 0 ? 1 : clo;
            hi = hi != 0 && chi == 0 ? 1 : chi;
        }
    }
    if (minimum) *minimum = lo;
    if (maximum) *maximum = hi;
    return TRUE;
}

// Width of the wider bound: digits of the larger magnitude, plus one for the point in UNIT_MM (at
// least 3) or UNIT_INCH (at least 5). For 0..1180 in UNIT_MM: 4 digits, limit 5, as in "118.0".
// For -999..999 plain: 3 digits, and the negative bound is at least as wide as the maximum, so one
// more for the minus sign, giving 4.
int GetEditTextLimit(LONG minimum, LONG maximum, int unit) {
    long long lo = std::llabs(static_cast<long long>(minimum));
    long long hi = std::llabs(static_cast<long long>(maximum));
    long long m = lo > hi ? lo : hi;
    int digits = 1;
    for (long long v = m; v >= 10; v /= 10) ++digits;
    int limit;
    if (unit == UNIT_MM) limit = digits < 2 ? 3 : digits + 1;
    else if (unit == UNIT_INCH) limit = digits < 4 ? 5 : digits + 1;
    else limit = digits;
    if (minimum < 0 && lo >= static_cast<long long>(maximum)) ++limit;
    return limit;
}

// Optionally makes the edit the decimal buddy, then sets the range and puts value, raised to
// minimum if below it, both as position and as edit text. A value above maximum is not lowered.
void InitSpinEdit(HWND window, int dialog, int spin, SHORT minimum, SHORT maximum, SHORT value, int unit,
                  BOOL setBuddy) {
    int edit = GetEditOfSpin(dialog, spin);
    if (edit == 0) return;
    HWND spinWnd = GetDlgItem(window, spin);
    HWND editWnd = GetDlgItem(window, edit);
    if (setBuddy) {
        SendMessageW(spinWnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(editWnd), 0);
        SendMessageW(spinWnd, UDM_SETBASE, 10, 0);
    }
    SendMessageW(spinWnd, UDM_SETRANGE, 0, MAKELONG(maximum, minimum));
    SHORT shown = value < minimum ? minimum : value;
    SendMessageW(spinWnd, UDM_SETPOS, 0, MAKELONG(shown, 0));
    SendMessageW(editWnd, EM_LIMITTEXT, static_cast<WPARAM>(GetEditTextLimit(minimum, maximum, unit)), 0);
    WCHAR text[FIXED_TEXT_CHARS];
    SetWindowTextW(editWnd, FormatUnitValue(shown, text, unit));
}

LONG GetEditValue(HWND window, int dialog, int edit, int unit) {
    if (FindSpinEditTable(dialog) == nullptr) return 0;
    return EditValue(window, edit, unit);
}

// Accepts any mix of digits and minus signs, and empty text. Otherwise it puts back the up-down
// position read before the text and answers FALSE.
BOOL CheckIntegerEdit(HWND window, int dialog, int edit) {
    HWND spinWnd = GetDlgItem(window, GetSpinOfEdit(dialog, edit));
    LRESULT pos = SendMessageW(spinWnd, UDM_GETPOS, 0, 0);
    WCHAR text[33] = {};
    GetDlgItemTextW(window, edit, text, 33);
    bool ok = true;
    for (const WCHAR* p = text; *p; ++p)
        if (!((*p >= u'0' && *p <= u'9') || *p == u'-')) ok = false;
    if (ok) return TRUE;
    SendMessageW(spinWnd, UDM_SETPOS, 0, MAKELONG(LOWORD(pos), 0));
    return FALSE;
}

// 0 within range, 1 below, 2 above. The range comes from the up-down control, not the table, so it
// follows the last InitSpinEdit or ChangeEditUnit.
int CheckEditRange(HWND window, int dialog, int edit, int unit) {
    LONG value = GetEditValue(window, dialog, edit, unit);
    LRESULT range = SendMessageW(GetDlgItem(window, GetSpinOfEdit(dialog, edit)), UDM_GETRANGE, 0, 0);
    // UDM_GETRANGE answers the maximum in the low word and the minimum in the high word.
    SHORT upper = static_cast<SHORT>(LOWORD(range));
    SHORT lower = static_cast<SHORT>(HIWORD(range));
    if (value < lower) return 1;
    if (value > upper) return 2;
    return 0;
}

// Allows blanks only before the first digit or point, plus digits and one point unless the unit is
// UNIT_DOT. " 12.5" passes; "12 " and "1.2.3" fail; "12.5" fails in UNIT_DOT. On failure the edit
// is rewritten from its up-down position.
BOOL CheckDecimalEdit(HWND window, int edit, int unit) {
    WCHAR text[161] = {};
    GetDlgItemTextW(window, edit, text, 161);
    bool ok = true, seenMark = false, seenPoint = false;
    for (const WCHAR* p = text; *p && ok; ++p) {
        if (*p == u' ') {
            if (seenMark) ok = false;  // a space after a digit or point
        } else if (*p >= u'0' && *p <= u'9') {
            seenMark = true;
        } else if (*p == u'.' && unit != UNIT_DOT && !seenPoint) {
            seenMark = seenPoint = true;
        } else {
            ok = false;
        }
    }
    if (ok) return TRUE;
    SetEditFromSpin(window, GetSpinOfEdit(DIALOG_PAPER_REGISTRATION, edit), unit);
    return FALSE;
}

// Handles only EN_UPDATE and EN_KILLFOCUS and always answers TRUE. Valid text moves the 32-bit
// up-down position to the parsed number; CheckDecimalEdit has already replaced invalid text.
// Losing focus also posts a repaint.
BOOL HandleSizeEditNotify(HWND window, WORD code, int edit, SHEETCONTEXT* /*context*/, int unit) {
    if (code != EN_UPDATE && code != EN_KILLFOCUS) return TRUE;
    if (!CheckDecimalEdit(window, edit, unit)) return TRUE;
    LONG value = EditValue(window, edit, unit);
    HWND spinWnd = GetDlgItem(window, GetSpinOfEdit(DIALOG_PAPER_REGISTRATION, edit));
    SendMessageW(spinWnd, UDM_SETPOS32, 0, value);
    if (code == EN_KILLFOCUS) PostMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

// Parses and reformats the edit's own text, so "5" in UNIT_MM becomes 50 and is shown as "5.0".
void RefreshEditText(HWND window, int edit, int unit) {
    WCHAR text[FIXED_TEXT_CHARS];
    SetDlgItemTextW(window, edit, FormatUnitLong(EditValue(window, edit, unit), text, unit));
}

void SetEditFromSpin(HWND window, int spin, int unit) {
    HWND spinWnd = GetDlgItem(window, spin);
    LONG pos = static_cast<LONG>(SendMessageW(spinWnd, UDM_GETPOS32, 0, 0));
    int edit = GetEditOfSpin(DIALOG_PAPER_REGISTRATION, spin);
    WCHAR text[FIXED_TEXT_CHARS];
    SetDlgItemTextW(window, edit, FormatUnitLong(pos, text, unit));
}

// The text is read in oldUnit before InitSpinEditLong rewrites it. The range and the value are
// both converted to newUnit, and then the pair is set up again.
void ChangeEditUnit(HWND window, int dialog, int edit, int oldUnit, int newUnit, int dpi) {
    if (FindSpinEditTable(dialog) == nullptr) return;
    SHORT lo = 0, hi = 0;
    GetSpinRange(dialog, edit, &lo, &hi, newUnit, dpi);
    LONG value = ConvertUnitValueLong(GetEditValue(window, dialog, edit, oldUnit), oldUnit, newUnit, dpi);
    InitSpinEditLong(window, dialog, GetSpinOfEdit(dialog, edit), lo, hi, value, newUnit);
}

SHORT SpinPosition(HWND window, int spin) {
    return static_cast<SHORT>(LOWORD(SendDlgItemMessageW(window, spin, UDM_GETPOS, 0, 0)));
}
