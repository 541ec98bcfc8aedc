// The decorated-font dialog: a resident font with its cell and expansion,
// unit, pitch, rotation, effects and serial numbering, and a preview of two
// sample characters. It edits the sheet context's EditFont and ends with 1
// (accepted) or 2.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "driver/ui/fonts/fonts.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/gdi.h"

namespace {

// The two faces of the preview: the fixed-pitch face and its proportional
// variant.
constexpr WCHAR PREVIEW_FIXED_FACE[] = u"QX Gothic";
constexpr WCHAR PREVIEW_PROPORTIONAL_FACE[] = u"QX PGothic";

// Control IDs of the DLG_DECOFONT resource that the code uses by name; the tables below also use
// some IDs as bare numbers.
constexpr int IDC_NAME = 1144;
constexpr int IDC_RESIDENT = 1135;
constexpr int IDC_DECORATE_ON = 1002;
constexpr int IDC_DECORATE_OFF = 1003;
constexpr int IDC_EXPAND_X = 1157;
constexpr int IDC_EXPAND_X_SPIN = 1158;
constexpr int IDC_EXPAND_Y = 1159;
constexpr int IDC_EXPAND_Y_SPIN = 1160;
constexpr int IDC_SIZE = 1139;
constexpr int IDC_SIZE_X = 1107;
constexpr int IDC_SIZE_Y = 1109;
constexpr int IDC_UNIT_MM = 1141;
constexpr int IDC_UNIT_INCH = 1142;
constexpr int IDC_UNIT_DOT = 1143;
constexpr int IDC_PREVIEW = IDC_FONT_PREVIEW;
constexpr int IDC_PITCH_FIXED = 1136;
constexpr int IDC_PITCH_PROPORTIONAL = 1137;
constexpr int IDC_REVERSE_ON = 1013;
constexpr int IDC_REVERSE_OFF = 1014;
constexpr int IDC_SMOOTH_ON = 1015;
constexpr int IDC_SMOOTH_OFF = 1016;
constexpr int IDC_BOLD_ON = 1017;
constexpr int IDC_BOLD_OFF = 1018;
constexpr int IDC_RANGE_ON = 1147;
constexpr int IDC_RANGE_OFF = 1148;
constexpr int IDC_MODE_HEX = 1145;
constexpr int IDC_MODE_DECIMAL = 1146;
constexpr int IDC_PRINT_NUM = 1149;
constexpr int IDC_INCREMENT = 1151;
constexpr int IDC_ACTIVE_DIGITS = 1153;
constexpr int IDC_NEGATIVE_DIGITS = 1155;

// Each row pairs a rotation radio with its angle in degrees. ShowRecord checks the row whose angle
// equals Rotate, and ReadDialog and Command store the angle of the checked or clicked row.
constexpr int kRotations[][2] = {{1011, 0}, {1009, 90}, {1010, 180}, {1012, 270}};
// Outline buttons by OutlineStyle 0 to 9.
constexpr int kOutlines[] = {1019, 1025, 1026, 1020, 1027, 1028, 1022, 1023, 1024, 1021};
// Indexed by unit value, since ShowRecord checks kUnits[i] when d.Unit == i. The order must
// therefore match the values CheckedUnit returns for each radio.
constexpr int kUnits[] = {IDC_UNIT_MM, IDC_UNIT_INCH, IDC_UNIT_DOT};
// The numbering spins with their ranges.
struct NumberingSpin {
    int Spin;
    SHORT Minimum;
    SHORT Maximum;
    // Member pointer to the DECOFONT field the spin edits, so one loop in InitDialog and one in
    // ReadDialog cover all four numbering spins.
    SHORT DECOFONT::*Field;
};
// InitDialog shows each field within its range, and ReadDialog copies each spin position back into
// the same field.
constexpr NumberingSpin kNumbering[] = {
    {1150, 1, 9999, &DECOFONT::PrintNum},
    {1152, -9999, 9999, &DECOFONT::Incriment},
    {1154, 1, 99, &DECOFONT::ActivateData},
    {1156, 0, 99, &DECOFONT::NegativeData},
};
// Everything EnableNumbering switches together with Range: the mode radios plus the four numbering
// edits and their spins.
constexpr int kNumberingControls[] = {IDC_MODE_HEX, IDC_MODE_DECIMAL, 1149, 1150, 1151, 1152, 1153, 1154, 1155, 1156};
// ShowRecord disables all of these first and re-enables some while decoration is on. IDC_SIZE_X,
// 1108, IDC_SIZE_Y and 1110 are never re-enabled, so the sizes stay display-only.
constexpr int kDecorationControls[] = {IDC_SIZE,           IDC_UNIT_MM,       IDC_UNIT_INCH,   IDC_UNIT_DOT,
                                       IDC_PITCH_FIXED,    IDC_PITCH_PROPORTIONAL, 1011,      1009,
                                       1010,               1012,              IDC_REVERSE_ON,  IDC_REVERSE_OFF,
                                       IDC_SMOOTH_ON,      IDC_SMOOTH_OFF,    IDC_BOLD_ON,     IDC_BOLD_OFF,
                                       IDC_EXPAND_X,       IDC_EXPAND_X_SPIN, IDC_EXPAND_Y,    IDC_EXPAND_Y_SPIN,
                                       IDC_SIZE_X,         1108,              IDC_SIZE_Y,      1110};
// The preview's background and text colors; the background is painted only by the first
// ExtTextOutW in DrawCharPreview.
constexpr COLORREF kPreviewBackground = 0x141414;
constexpr COLORREF kPreviewText = 0x00FFFF;

// Handlers write this record as the user acts, not only on OK; ReadDialog fills in the remaining
// fields on OK.
DECOFONT& Record(SHEETCONTEXT* context) { return context->Fonts.EditFont.Deco; }
// The print head density, used as the dots-per-inch of every unit conversion in this dialog.
int Dpi(const SHEETCONTEXT* context) { return context->Image->prn.HeadDensity; }

void Enable(HWND dialog, int id, bool on) { EnableDlgItem(dialog, id, on ? TRUE : FALSE); }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
// The unit of the checked unit radio.
SHORT CheckedUnit(HWND dialog) {
    // Falls back to UNIT_DOT whenever neither the mm nor the inch radio is checked.
    return IsButtonChecked(dialog, IDC_UNIT_MM) ? UNIT_MM : IsButtonChecked(dialog, IDC_UNIT_INCH) ? UNIT_INCH : UNIT_DOT;
}
// CB_GETCURSEL gives -1 when nothing is selected. TemplateRow raises that to 0, and RecomputeSize
// clamps it.
int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)); }

// The row chosen in the resident-font list; row 0 when none is.
int TemplateRow(HWND dialog) { return std::max(Selection(dialog, IDC_RESIDENT), 0); }
// Builds a fresh copy on every call, so the result always follows the current resident-list
// selection rather than the record.
DECOFONT Template(HWND dialog) {
    DECOFONT templ;
    CopyResidentFont(TemplateRow(dialog), &templ);
    return templ;
}

// The list gets one entry per code from GetSizeCodes, at most five. A code without a SIZECODE
// still gets an empty entry, so entry i always stands for codes[i].
void FillSizeList(HWND dialog, SHORT templateSize) {
    SendDlgItemMessageW(dialog, IDC_SIZE, CB_RESETCONTENT, 0, 0);
    SHORT codes[5];
    int n = GetSizeCodes(templateSize, codes);
    for (int i = 0; i < n; ++i) {
        const SIZECODE* cell = FindSizeCode(codes[i]);
        SendDlgItemMessageW(dialog, IDC_SIZE, CB_INSERTSTRING, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(cell != nullptr ? cell->Text : u""));
    }
}

// The entry of the size list that shows the record's own cell.
int SizeEntryOf(SHORT templateSize, SHORT recordSize) {
    // A single code means entry 0 without comparing. A record size missing from the codes also
    // falls back to entry 0.
    SHORT codes[5];
    int n = GetSizeCodes(templateSize, codes);
    if (n == 1) return 0;
    for (int i = 0; i < n; ++i)
        if (codes[i] == recordSize) return i;
    return 0;
}

// The Size code of the chosen entry, and the size from the expansions in the
// record's unit.
void RecomputeSize(HWND dialog, SHEETCONTEXT* context, int entry) {
    DECOFONT& d = Record(context);
    SHORT codes[5];
    int n = GetSizeCodes(Template(dialog).Size, codes);
    // Clamping maps an unselected list (-1) to the first code and an index past the end to the
    // last.
    const SIZECODE* cell = FindSizeCode(codes[std::clamp(entry, 0, n - 1)]);
    // A code with no SIZECODE leaves Size, SizeX and SizeY untouched.
    if (cell == nullptr) return;
    d.Size = cell->Code;
    // The dot size is the expansion times the cell's dot size, then converted into the record's
    // unit. For example, ExpandX 3 on a 16-dot-wide cell gives 48 dots, converted at the head
    // density.
    d.SizeX = ConvertFontSizeUnit(static_cast<SHORT>(d.ExpandX * cell->Width), UNIT_DOT, d.Unit, Dpi(context));
    d.SizeY = ConvertFontSizeUnit(static_cast<SHORT>(d.ExpandY * cell->Height), UNIT_DOT, d.Unit, Dpi(context));
}

// The defaults of the resident font of `row`; numbering values only for a
// new font. The name fields stay.
void ApplyTemplateDefaults(HWND dialog, SHEETCONTEXT* context, int row, bool newFont) {
    DECOFONT templ;
    CopyResidentFont(row, &templ);
    DECOFONT& d = Record(context);
    // Only the resident name is copied; DecoFontName and the CREATEFONT name keep what the user
    // typed.
    std::memcpy(d.ResiFontName, templ.ResiFontName, sizeof d.ResiFontName);
    // Resets decoration to on, fixed pitch, no reverse, smoothing, bold or outline, and dots as
    // unit. The template's SizeX and SizeY are therefore taken as dot values.
    d.Decorate = 1;
    d.Pitch = 1;
    d.ColorRevolution = d.Smoothing = d.Bold = d.OutlineStyle = 0;
    d.Unit = UNIT_DOT;
    d.SizeX = templ.SizeX;
    d.SizeY = templ.SizeY;
    d.ExpandX = templ.ExpandX;
    d.ExpandY = templ.ExpandY;
    d.Rotate = templ.Rotate;
    // When the resident row changes in an open dialog, newFont is false, so numbering values the
    // user already set survive.
    if (newFont) {
        d.Mode = templ.Mode;
        d.PrintNum = templ.PrintNum;
        d.Incriment = templ.Incriment;
        d.ActivateData = templ.ActivateData;
        d.NegativeData = templ.NegativeData;
    }
    // Selects the row, refills the size list from the template, and picks entry 0. RecomputeSize
    // then replaces SizeX and SizeY above whenever that cell's code is known.
    SendDlgItemMessageW(dialog, IDC_RESIDENT, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    FillSizeList(dialog, templ.Size);
    SendDlgItemMessageW(dialog, IDC_SIZE, CB_SETCURSEL, 0, 0);
    RecomputeSize(dialog, context, 0);
}

// An up-down and its edit; the edit is rewritten only when it shows another
// number, so that typing into it is never disturbed.
void ShowSpin(HWND dialog, int spin, SHORT minimum, SHORT maximum, SHORT value) {
    int edit = GetEditOfSpin(DLG_DECOFONT, spin);
    WCHAR text[FIXED_TEXT_CHARS] = {};
    GetDlgItemTextW(dialog, edit, text, FIXED_TEXT_CHARS);
    // If the edit already shows this number, only the range is refreshed. UDM_SETRANGE takes the
    // maximum in the low word and the minimum in the high word. An empty edit is always rewritten.
    if (text[0] != 0 && ParseDecimalW(text) == value) {
        SendDlgItemMessageW(dialog, spin, UDM_SETRANGE, 0, MAKELONG(maximum, minimum));
        return;
    }
    InitSpinEdit(dialog, DLG_DECOFONT, spin, minimum, maximum, value, UNIT_PLAIN, FALSE);
}

void ShowSizes(HWND dialog, SHEETCONTEXT* context) {
    const DECOFONT& d = Record(context);
    WCHAR text[FIXED_TEXT_CHARS];
    // One buffer serves both sizes, since each SetDlgItemTextW is done with the text before the
    // next format.
    SetDlgItemTextW(dialog, IDC_SIZE_X, FormatUnitValue(d.SizeX, text, d.Unit));
    SetDlgItemTextW(dialog, IDC_SIZE_Y, FormatUnitValue(d.SizeY, text, d.Unit));
}

void ShowRecord(HWND dialog, SHEETCONTEXT* context) {
    // Raised so that the notifications these writes cause are ignored by Command. It is a counter,
    // so nested raises from Refresh and Switch balance out.
    ++context->Fonts.DecoDlgBusy;
    const DECOFONT& d = Record(context);
    const DECOFONT templ = Template(dialog);
    WCHAR name[FONTNAME_CHARS] = {};
    // Copied and terminated locally, so a name that fills all FONTNAME_CHARS still shows as a
    // terminated string.
    std::memcpy(name, d.DecoFontName, sizeof name);
    name[FONTNAME_CHARS - 1] = 0;
    SetDlgItemTextW(dialog, IDC_NAME, name);
    Check(dialog, IDC_DECORATE_ON, d.Decorate == 1);
    Check(dialog, IDC_DECORATE_OFF, d.Decorate != 1);
    for (int i = 0; i < 3; ++i) Check(dialog, kUnits[i], d.Unit == i);
    Check(dialog, IDC_PITCH_FIXED, d.Pitch == 1);
    Check(dialog, IDC_PITCH_PROPORTIONAL, d.Pitch == 2);
    for (const auto& r : kRotations) Check(dialog, r[0], d.Rotate == r[1]);
    Check(dialog, IDC_REVERSE_ON, d.ColorRevolution == 1);
    Check(dialog, IDC_REVERSE_OFF, d.ColorRevolution != 1);
    Check(dialog, IDC_SMOOTH_ON, d.Smoothing == 1);
    Check(dialog, IDC_SMOOTH_OFF, d.Smoothing != 1);
    Check(dialog, IDC_BOLD_ON, d.Bold == 1);
    Check(dialog, IDC_BOLD_OFF, d.Bold != 1);
    for (int i = 0; i < 10; ++i) Check(dialog, kOutlines[i], d.OutlineStyle == i);
    Check(dialog, IDC_RANGE_ON, d.Range == 1);
    Check(dialog, IDC_RANGE_OFF, d.Range != 1);
    Check(dialog, IDC_MODE_HEX, d.Mode == 1);
    Check(dialog, IDC_MODE_DECIMAL, d.Mode != 1);
    ShowSpin(dialog, IDC_EXPAND_X_SPIN, 1, 12, d.ExpandX);
    ShowSpin(dialog, IDC_EXPAND_Y_SPIN, 1, 12, d.ExpandY);
    // A decorated font always keeps decoration, numbering or both.
    Enable(dialog, IDC_DECORATE_OFF, d.Range == 1);
    Enable(dialog, IDC_RANGE_OFF, d.Decorate == 1);

    // Disables every decoration and outline control before deciding what to re-enable. The outline
    // radios are never re-enabled; the template only adds a checked one.
    for (int id : kDecorationControls) Enable(dialog, id, false);
    for (int id : kOutlines) Enable(dialog, id, false);
    if (d.Decorate == 1) {
        for (int id : {IDC_SIZE, IDC_UNIT_MM, IDC_UNIT_INCH, IDC_UNIT_DOT}) Enable(dialog, id, true);
        for (const auto& r : kRotations) Enable(dialog, r[0], true);
        // For a template whose OutlineStyle is 65535, the expansions become editable and the first
        // outline radio is checked as well as the one picked from d.OutlineStyle.
        if (templ.OutlineStyle == static_cast<SHORT>(65535)) {
            // The size comes from the cell and the expansions only.
            for (int id : {IDC_EXPAND_X, IDC_EXPAND_X_SPIN, IDC_EXPAND_Y, IDC_EXPAND_Y_SPIN}) Enable(dialog, id, true);
            Check(dialog, kOutlines[0], true);
        }
        // A template Pitch of 0 forces the fixed radio on and leaves both pitch radios disabled.
        if (templ.Pitch == 0) {
            Check(dialog, IDC_PITCH_FIXED, true);
            Check(dialog, IDC_PITCH_PROPORTIONAL, false);
        } else {
            Enable(dialog, IDC_PITCH_FIXED, true);
            Enable(dialog, IDC_PITCH_PROPORTIONAL, true);
        }
        bool reverse = templ.ColorRevolution != 0;
        // Bold needs template Bold 5 and both expansions at most 5. Smoothing needs template
        // Smoothing 1, or 3 with both expansions at least 3; for example, Smoothing 3 with ExpandX
        // 2 disables it. Only enabling changes here, never the stored values.
        bool bold = templ.Bold == 5 && d.ExpandX <= 5 && d.ExpandY <= 5;
        bool smooth = templ.Smoothing == 1 || (templ.Smoothing == 3 && d.ExpandX >= 3 && d.ExpandY >= 3);
        for (int id : {IDC_REVERSE_ON, IDC_REVERSE_OFF}) Enable(dialog, id, reverse);
        for (int id : {IDC_BOLD_ON, IDC_BOLD_OFF}) Enable(dialog, id, bold);
        for (int id : {IDC_SMOOTH_ON, IDC_SMOOTH_OFF}) Enable(dialog, id, smooth);
    }
    --context->Fonts.DecoDlgBusy;
}

void EnableNumbering(HWND dialog, bool on) {
    for (int id : kNumberingControls) Enable(dialog, id, on);
}

// The height is positive, so it asks for the cell height. Under MM_TEXT both sizes are in pixels.
HFONT PreviewFont(const WCHAR* face, int height, int width, int weight, BYTE pitch) {
    return CreateFontW(height, width, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, pitch, face);
}

int TextWidthOf(HDC dc, const WCHAR* text, int chars) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, chars, &size);
    return size.cx;
}

// Reads the sizes from the edits in the checked unit, not from the record, so the preview matches
// what the dialog shows even mid-edit.
void DrawCharPreview(HWND dialog, SHEETCONTEXT* context) {
    HWND control = GetDlgItem(dialog, IDC_PREVIEW);
    if (control == nullptr || context == nullptr) return;
    int unit = CheckedUnit(dialog);
    int dpi = Dpi(context);
    auto toDots = [&](int edit) {
        return static_cast<int>(ConvertUnitValue(static_cast<SHORT>(GetEditValue(dialog, DLG_DECOFONT, edit, unit)),
                                                 unit, UNIT_DOT, dpi));
    };
    int width = toDots(IDC_SIZE_X);
    int height = toDots(IDC_SIZE_Y);

    HDC dc = GetDC(control);
    int oldMapMode = SetMapMode(dc, MM_TEXT);
    // A probe at the wanted height yields the face's natural average width.
    HFONT probe = PreviewFont(PREVIEW_FIXED_FACE, height, 0, FW_NORMAL, FIXED_PITCH);
    HGDIOBJ oldFont = SelectObject(dc, probe);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // Scaling the natural width by width/height gives the cell's aspect. For example,
    // tmAveCharWidth 12, width 48 and height 24 give w 24. A zero result is raised to 1, because
    // width 0 would ask for the default aspect.
    int w = height != 0 ? tm.tmAveCharWidth * width / height : 1;
    if (w == 0) w = 1;
    HFONT fixed = PreviewFont(PREVIEW_FIXED_FACE, height, w, FW_NORMAL, FIXED_PITCH);
    SelectObject(dc, fixed);
    // The probe is deleted only after another font replaces it in the DC.
    DeleteObject(probe);

    RECT client{};
    GetClientRect(control, &client);
    SIZE text{};
    GetTextExtentPoint32W(dc, u"ij", 2, &text);
    // x is the horizontal center, widened to the text when the "ij" pair is wider than the
    // control. y centers the text vertically, or uses 0 when the text is taller than the control.
    int x = std::max<int>(client.right, text.cx) / 2;
    int y = text.cy < client.bottom ? (client.bottom - text.cy) / 2 : 0;
    SetBkColor(dc, kPreviewBackground);
    SetTextColor(dc, kPreviewText);

    int wi = TextWidthOf(dc, u"i", 1);
    int wj = TextWidthOf(dc, u"j", 1);
    // Fixed pitch: "i" ends exactly at the center and "j" starts there.
    int xi = x - wi, xj = x;
    // Proportional: each glyph is offset so that its proportional width would sit centered in its
    // fixed cell. For example, wi 20 and pi 8 give xi = x + 10 - 4 - 20 = x - 14. The fixed font
    // is reselected before the proportional one is deleted.
    if (IsButtonChecked(dialog, IDC_PITCH_PROPORTIONAL)) {
        HFONT proportional = PreviewFont(PREVIEW_PROPORTIONAL_FACE, height, w, FW_NORMAL, VARIABLE_PITCH);
        SelectObject(dc, proportional);
        int pi = TextWidthOf(dc, u"i", 1);
        int pj = TextWidthOf(dc, u"j", 1);
        SelectObject(dc, fixed);
        DeleteObject(proportional);
        xi = x + wi / 2 - pi / 2 - wi;
        xj = x + pj / 2 - wj / 2;
    }
    // ETO_OPAQUE with the client rect fills the whole control with the background, erasing the
    // previous preview.
    ExtTextOutW(dc, xi, y, ETO_OPAQUE | ETO_CLIPPED, &client, u"i", 1, nullptr);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    // Drawn transparently so "j" does not erase "i" where their cells overlap.
    ExtTextOutW(dc, xj, y, ETO_CLIPPED, &client, u"j", 1, nullptr);
    SetBkMode(dc, oldMode);
    // Restores the DC's font and map mode before deleting the font it created.
    SelectObject(dc, oldFont);
    DeleteObject(fixed);
    SetMapMode(dc, oldMapMode);
    ReleaseDC(control, dc);
}

void RedrawPreview(HWND dialog, SHEETCONTEXT* context) { DrawCharPreview(dialog, context); }

// After a change of the resident font, the cell or an expansion.
void Refresh(HWND dialog, SHEETCONTEXT* context) {
    // ShowRecord raises the busy count itself; ShowSizes is wrapped here so its text writes are
    // also ignored by Command.
    ShowRecord(dialog, context);
    ++context->Fonts.DecoDlgBusy;
    ShowSizes(dialog, context);
    --context->Fonts.DecoDlgBusy;
    RedrawPreview(dialog, context);
}

void InitDialog(HWND dialog, SHEETCONTEXT* context) {
    // Set to 1 rather than incremented, and reset to 0 at the end, so every notification raised
    // during setup is ignored.
    context->Fonts.DecoDlgBusy = 1;
    context->Dialogs.CurrentDescription = FindDescriptionTable(DLG_DECOFONT);
    for (int i = 0; i < GetResidentFontCount(); ++i) {
        WCHAR name[FONTNAME_CHARS];
        GetResidentFontName(i, name);
        SendDlgItemMessageW(dialog, IDC_RESIDENT, CB_INSERTSTRING, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(name));
    }
    // One character short of the buffer, leaving room for the terminator that ShowRecord and
    // ReadDialog rely on.
    SendDlgItemMessageW(dialog, IDC_NAME, EM_LIMITTEXT, FONTNAME_CHARS - 1, 0);
    // Buddies each expansion spin with its edit and sets base 10, so the spin writes decimal
    // numbers into it.
    for (int spin : {IDC_EXPAND_X_SPIN, IDC_EXPAND_Y_SPIN}) {
        SendDlgItemMessageW(dialog, spin, UDM_SETBUDDY,
                            reinterpret_cast<WPARAM>(GetDlgItem(dialog, GetEditOfSpin(DLG_DECOFONT, spin))), 0);
        SendDlgItemMessageW(dialog, spin, UDM_SETBASE, 10, 0);
    }
    DECOFONT& d = Record(context);
    bool change = context->Fonts.FontDialogMode == FONTDIALOG_CHANGE;
    if (change || context->Fonts.EditFontCopied) {
        // A record whose resident font has no row takes row 0 as template.
        int row = std::max(GetResidentFontIndex(&context->Fonts.EditFont), 0);
        SendDlgItemMessageW(dialog, IDC_RESIDENT, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
        SHORT templSize = Template(dialog).Size;
        FillSizeList(dialog, templSize);
        int entry = SizeEntryOf(templSize, d.Size);
        SendDlgItemMessageW(dialog, IDC_SIZE, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        // A copied font outside change mode starts with both names empty, so the copy does not
        // carry over its source's names.
        if (!change) {
            std::memset(context->Fonts.EditFont.FontName, 0, sizeof context->Fonts.EditFont.FontName);
            std::memset(d.DecoFontName, 0, sizeof d.DecoFontName);
        }
        // SizeX and SizeY are rebuilt from the record's expansions and the chosen cell rather than
        // kept from the copy.
        RecomputeSize(dialog, context, entry);
    } else {
        // A new, uncopied font takes row 0's defaults, including its numbering values, and starts
        // with numbering off.
        ApplyTemplateDefaults(dialog, context, 0, true);
        d.Range = 0;
    }
    SetWindowTextW(dialog, change ? u"装飾フォントの変更" : u"装飾フォントの登録");
    ShowRecord(dialog, context);
    // Runs after ShowRecord and the size setup; the numbering values come straight from the record
    // fields.
    for (const NumberingSpin& n : kNumbering)
        InitSpinEdit(dialog, DLG_DECOFONT, n.Spin, n.Minimum, n.Maximum, d.*n.Field, UNIT_PLAIN, TRUE);
    EnableNumbering(dialog, d.Range == 1);
    ShowSizes(dialog, context);
    context->Fonts.DecoDlgBusy = 0;
}

void ReadDialog(HWND dialog, SHEETCONTEXT* context) {
    CREATEFONT& f = context->Fonts.EditFont;
    DECOFONT& d = f.Deco;
    WCHAR name[FONTNAME_CHARS] = {};
    GetDlgItemTextW(dialog, IDC_NAME, name, FONTNAME_CHARS);
    // The typed name becomes both the font's name and the decorated name.
    std::memcpy(f.FontName, name, sizeof name);
    std::memcpy(d.DecoFontName, name, sizeof name);
    f.FontKind = CREATEFONT_KIND_DECORATED;
    // The resident name comes from the list row, so a record whose font had no row is saved with
    // row 0's name.
    GetResidentFontName(TemplateRow(dialog), d.ResiFontName);
    d.Decorate = IsButtonChecked(dialog, IDC_DECORATE_ON) ? 1 : 0;
    d.Unit = CheckedUnit(dialog);
    d.Pitch = IsButtonChecked(dialog, IDC_PITCH_FIXED) ? 1 : 2;
    // 270 is kept when no rotation radio is checked.
    d.Rotate = 270;
    for (const auto& r : kRotations)
        if (IsButtonChecked(dialog, r[0])) {
            d.Rotate = static_cast<SHORT>(r[1]);
            break;
        }
    d.ColorRevolution = IsButtonChecked(dialog, IDC_REVERSE_ON) ? 1 : 0;
    d.Smoothing = IsButtonChecked(dialog, IDC_SMOOTH_ON) ? 1 : 0;
    d.Bold = IsButtonChecked(dialog, IDC_BOLD_ON) ? 1 : 0;
    d.Range = IsButtonChecked(dialog, IDC_RANGE_ON) ? 1 : 0;
    d.Mode = IsButtonChecked(dialog, IDC_MODE_DECIMAL) ? 0 : 1;
    // 9 is kept when no outline radio is checked.
    d.OutlineStyle = 9;
    for (int i = 0; i < 10; ++i)
        if (IsButtonChecked(dialog, kOutlines[i])) {
            d.OutlineStyle = static_cast<SHORT>(i);
            break;
        }
    // A factor typed outside 1 to 12 is stored as the spin's last position;
    // the size then follows the stored factors.
    SHORT expandX = SpinPosition(dialog, IDC_EXPAND_X_SPIN);
    SHORT expandY = SpinPosition(dialog, IDC_EXPAND_Y_SPIN);
    // The size is recomputed only when a factor differs from the stored one, using the current
    // size entry.
    if (expandX != d.ExpandX || expandY != d.ExpandY) {
        d.ExpandX = expandX;
        d.ExpandY = expandY;
        RecomputeSize(dialog, context, Selection(dialog, IDC_SIZE));
    }
    // Each numbering value is the spin's position, not the edit's text.
    for (const NumberingSpin& n : kNumbering) d.*n.Field = SpinPosition(dialog, n.Spin);
}

void Ok(HWND dialog, SHEETCONTEXT* context) {
    // The name is validated only for new and changed fonts, passing -1 for a new one and EditIndex
    // when changing. A rejected name moves focus to the name edit and keeps the dialog open.
    if (context->Fonts.FontDialogMode == FONTDIALOG_NEW || context->Fonts.FontDialogMode == FONTDIALOG_CHANGE) {
        WCHAR name[FONTNAME_CHARS] = {};
        GetDlgItemTextW(dialog, IDC_NAME, name, FONTNAME_CHARS);
        LONG index = context->Fonts.FontDialogMode == FONTDIALOG_NEW ? -1 : context->Fonts.EditIndex;
        if (!CheckCreateFontName(dialog, context, name, index, FALSE)) {
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_NAME)), TRUE);
            return;
        }
    }
    ReadDialog(dialog, context);
    EndDialog(dialog, 1);
}

// The decoration and numbering switches: one may be turned off only while
// the other is on.
void Switch(HWND dialog, SHEETCONTEXT* context, int control) {
    DECOFONT& d = Record(context);
    switch (control) {
        case IDC_DECORATE_ON: d.Decorate = 1; break;
        // Turning one switch off is refused while the other is off. ShowRecord then re-checks the
        // radio that still matches the record.
        case IDC_DECORATE_OFF: if (d.Range == 1) d.Decorate = 0; break;
        case IDC_RANGE_ON: d.Range = 1; break;
        case IDC_RANGE_OFF: if (d.Decorate == 1) d.Range = 0; break;
        default: break;
    }
    ShowRecord(dialog, context);
    // The numbering controls follow only the numbering switch.
    if (control == IDC_RANGE_ON || control == IDC_RANGE_OFF) EnableNumbering(dialog, d.Range == 1);
}

void Command(HWND dialog, SHEETCONTEXT* context, int control, WORD code) {
    DECOFONT& d = Record(context);
    // The control description is shown only outside programmatic updates, and only for click,
    // focus, dropdown and selection notifications.
    if (!context->Fonts.DecoDlgBusy &&
        (code == BN_CLICKED || code == EN_SETFOCUS || code == CBN_DROPDOWN || code == CBN_SELCHANGE)) {
        DescribeControl(dialog, context, control);
    }
    switch (control) {
        case IDOK: if (code == BN_CLICKED) Ok(dialog, context); return;
        // Cancel ends with 2 for any notification code, without reading the controls.
        case IDCANCEL: EndDialog(dialog, 2); return;
        case IDC_RESIDENT:
            if (code != CBN_SELCHANGE) return;
            // Held raised for the template reset, then Refresh redisplays the whole record.
            ++context->Fonts.DecoDlgBusy;
            ApplyTemplateDefaults(dialog, context, TemplateRow(dialog), false);
            --context->Fonts.DecoDlgBusy;
            Refresh(dialog, context);
            return;
        case IDC_SIZE:
            if (code != CBN_SELCHANGE) return;
            RecomputeSize(dialog, context, Selection(dialog, IDC_SIZE));
            Refresh(dialog, context);
            return;
        case IDC_EXPAND_X:
        case IDC_EXPAND_Y: {
            // Ignores edits made by the dialog itself, such as ShowSpin rewriting the text.
            if (code != EN_CHANGE || context->Fonts.DecoDlgBusy) return;
            WCHAR text[FIXED_TEXT_CHARS] = {};
            GetDlgItemTextW(dialog, control, text, FIXED_TEXT_CHARS);
            // Clamped to -99 to 99 before narrowing, so a long number cannot wrap around in SHORT.
            // The value is stored at once and the size follows it.
            SHORT value = static_cast<SHORT>(std::clamp<LONG>(ParseDecimalW(text), -99, 99));
            (control == IDC_EXPAND_X ? d.ExpandX : d.ExpandY) = value;
            RecomputeSize(dialog, context, Selection(dialog, IDC_SIZE));
            Refresh(dialog, context);
            return;
        }
        case IDC_NAME:
            // Keeps DecoFontName in step with the edit. The field is zeroed first so the tail past
            // the typed text is all zeros.
            if (code == EN_CHANGE && !context->Fonts.DecoDlgBusy) {
                std::memset(d.DecoFontName, 0, sizeof d.DecoFontName);
                GetDlgItemTextW(dialog, IDC_NAME, d.DecoFontName, FONTNAME_CHARS);
            }
            return;
        case IDC_PRINT_NUM:
        case IDC_INCREMENT:
        case IDC_ACTIVE_DIGITS:
        case IDC_NEGATIVE_DIGITS:
            // The numbering edits are only checked here; their values are read from the spins on
            // OK.
            if (code == EN_CHANGE && !context->Fonts.DecoDlgBusy) CheckIntegerEdit(dialog, DLG_DECOFONT, control);
            return;
        default: break;
    }
    // Every remaining control reacts to clicks only.
    if (code != BN_CLICKED) return;
    switch (control) {
        case IDC_UNIT_MM:
        case IDC_UNIT_INCH:
        case IDC_UNIT_DOT: {
            SHORT unit = static_cast<SHORT>(control == IDC_UNIT_MM ? UNIT_MM : control == IDC_UNIT_INCH ? UNIT_INCH
                                                                                                         : UNIT_DOT);
            // Converts both sizes from the old unit into the new one before switching, so the same
            // physical size is shown. Clicking the current unit changes nothing.
            if (unit == d.Unit) return;
            d.SizeX = ConvertFontSizeUnit(d.SizeX, d.Unit, unit, Dpi(context));
            d.SizeY = ConvertFontSizeUnit(d.SizeY, d.Unit, unit, Dpi(context));
            d.Unit = unit;
            ++context->Fonts.DecoDlgBusy;
            ShowSizes(dialog, context);
            --context->Fonts.DecoDlgBusy;
            return;
        }
        case IDC_PITCH_FIXED:
        case IDC_PITCH_PROPORTIONAL:
            // A pitch change only needs a redraw, since the preview measures its glyphs from the
            // checked radio.
            d.Pitch = control == IDC_PITCH_FIXED ? 1 : 2;
            RedrawPreview(dialog, context);
            return;
        case IDC_DECORATE_ON:
        case IDC_DECORATE_OFF:
        case IDC_RANGE_ON:
        case IDC_RANGE_OFF: Switch(dialog, context, control); return;
        case IDC_REVERSE_ON:
        case IDC_REVERSE_OFF: d.ColorRevolution = control == IDC_REVERSE_ON ? 1 : 0; return;
        case IDC_SMOOTH_ON:
        case IDC_SMOOTH_OFF: d.Smoothing = control == IDC_SMOOTH_ON ? 1 : 0; return;
        case IDC_BOLD_ON:
        case IDC_BOLD_OFF: d.Bold = control == IDC_BOLD_ON ? 1 : 0; return;
        case IDC_MODE_HEX:
        case IDC_MODE_DECIMAL: d.Mode = control == IDC_MODE_HEX ? 1 : 0; return;
        default: break;
    }
    // Rotation and outline radios are found by table lookup, storing the angle or the style index
    // respectively.
    for (const auto& r : kRotations)
        if (r[0] == control) d.Rotate = static_cast<SHORT>(r[1]);
    for (int i = 0; i < 10; ++i)
        if (kOutlines[i] == control) d.OutlineStyle = static_cast<SHORT>(i);
}

}  // namespace

// Dispatches every message through HandleFontDialogMessage, giving it the setup, command and
// preview-drawing handlers.
INT_PTR DecoFontDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    static constexpr FONTDIALOGHANDLERS kHandlers{InitDialog, Command, DrawCharPreview};
    return HandleFontDialogMessage(kHandlers, dialog, msg, wParam, lParam);
}
