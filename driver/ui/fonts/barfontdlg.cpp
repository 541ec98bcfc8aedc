// The barcode-font dialog: a barcode create font (new or change) with its
// kind, parameters and serial numbering, or the detail of one TrueType
// substitute. Barcode kinds, their names, defaults and parameter dialogs come
// from the barcode-parameter library, loaded for each use and freed after it.
#include <cstring>
#include <initializer_list>
#include <string>

#include "driver/common/printerquery.h"
#include "driver/ui/fonts/fonts.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/core/module.h"
#include "platform/ui/commctrl.h"

namespace {

constexpr int IDC_NAME = 1049;
constexpr int IDC_STRING_FONT = 1007;
constexpr int IDC_FILE_FONT = 1008;
constexpr int IDC_CATEGORY_GROUP = 1215;
constexpr int IDC_KIND = 1165;
constexpr int IDC_KIND_LABEL = 1198;
constexpr int IDC_DETAIL = 1059;
constexpr int IDC_RANGE_GROUP = 1139;
constexpr int IDC_RANGE_ON = 1029;
constexpr int IDC_RANGE_OFF = 1030;
constexpr int IDC_MODE_GROUP = 1209;
constexpr int IDC_MODE_HEX = 1031;
constexpr int IDC_MODE_DECIMAL = 1032;
// Value stored in BARFONT::FontCategory when the string-font radio is checked; CATEGORY_FILE is
// stored for the file-font radio.
constexpr SHORT CATEGORY_STRING = 8200;
constexpr SHORT CATEGORY_FILE = 16392;
// Size of the byte buffer passed to each library GetBarName; the name is converted from the code
// page afterwards.
constexpr int kNameBufferBytes = 96;
// Description-text ids shown when the two category radios are clicked in TrueType mode, where they
// are relabelled.
constexpr int MSG_RESIDENT_COMMAND = 2499;
constexpr int MSG_IMAGE_COMMAND = 2500;
// Upper bound on the BarDllTable rows that FillBarcodeKindCombo scans, in addition to the stop at
// an empty suffix.
constexpr int kMaxKindRows = 32;

// The numbering edits with their spins, ranges and range messages.
struct NumberingField {
    // Edit that the user types into; its spin is made its buddy in InitDialog.
    int Edit;
    int Spin;
    // Inclusive range, passed both to InitSpinEdit and to ShowRangeError.
    SHORT Minimum;
    SHORT Maximum;
    // Message ids shown when the value is below or above the range.
    int Below;
    int Above;
};
// The row order must match Numbering::Values: PrintNum, Incriment, the significant digits, the low
// digits. Only the second row allows negative values, down to -9999.
constexpr NumberingField kNumbering[] = {
    {1103, 1163, 1, 9999, 2254, 2255},
    {1105, 1164, -9999, 9999, 2256, 2257},
    {1111, 1112, 1, 99, 2258, 2259},
    {1113, 1114, 0, 99, 2260, 2261},
};
// Every control enabled or disabled together by the range radios: both mode radios and the four
// edit and spin pairs.
constexpr int kNumberingControls[] = {IDC_MODE_HEX, IDC_MODE_DECIMAL, 1103, 1163, 1105, 1164, 1111, 1112, 1113, 1114};

// The library's functions.
using GetBarNameFn = INT(LPSTR name);
using InitFn = INT(BYTE* param, WORD* resolution, HWND window);
using ShowDlgFn = INT(BYTE* param, WORD* resolution, HWND window);

void Enable(HWND dialog, int id, bool on) { EnableDlgItem(dialog, id, on ? TRUE : FALSE); }
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void LibraryMessage(HWND dialog, const WCHAR* text, const WCHAR* caption) { MessageBoxW(dialog, text, caption, MB_OK); }

// The barcode-parameter library's path: the driver directory, "\3\QXBAR.DLL".
const WCHAR* GetBarcodeLibPath(SHEETCONTEXT* context) {
    WCHAR directory[MAX_PATH] = {};
    GetPrinterInfo(context->Printer.Handle, context->Printer.Name, directory, sizeof directory, PRNINFO_DRIVERDIR3);
    FormatTextW(context->Fonts.BarcodeLibPath, MAX_PATH, u"%s\\QXBAR.DLL", directory);
    return context->Fonts.BarcodeLibPath;
}

// The library, loaded for one operation and freed when it ends.
class BarLibrary {
public:
    // With LOAD_WITH_ALTERED_SEARCH_PATH and a full path, the library's own dependencies are
    // searched for first in its folder. A failed load shows the error at once under the given
    // caption, and callers then check Loaded.
    BarLibrary(HWND dialog, SHEETCONTEXT* context, const WCHAR* caption) : dialog_(dialog), caption_(caption) {
        module_ = LoadLibraryExW(GetBarcodeLibPath(context), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (module_ == nullptr) LibraryMessage(dialog_, u"LoadLibrary Error!!", caption_);
    }
    ~BarLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // Copying is deleted so that only one object owns the module and FreeLibrary runs once.
    BarLibrary(const BarLibrary&) = delete;
    BarLibrary& operator=(const BarLibrary&) = delete;
    bool Loaded() const { return module_ != nullptr; }

    // The function `prefix` + the row's suffix; shows the error when missing.
    template <class F>
    F* Find(const char* prefix, int row) {
        // The exported name is the prefix followed by the row's suffix, for example "Init" plus
        // BarDllTable[row].Suffix. Callers pass only rows from FindBarDllRow that are not
        // negative, or rows from a bounded scan.
        std::string name = std::string(prefix) + BarDllTable[row].Suffix;
        // Callers reach this only after checking Loaded, so module_ is not null here.
        FARPROC proc = GetProcAddress(module_, name.c_str());
        if (proc == nullptr) LibraryMessage(dialog_, u"GetProcAddress Error!!", caption_);
        return proc != nullptr ? qx::core::ProcAs<F>(proc) : nullptr;
    }

private:
    HWND dialog_;
    const WCHAR* caption_;
    HMODULE module_ = nullptr;
};

// Fills a four-WORD block: both horizontal and vertical resolution are the head density, and the
// last two words are 0.
void Resolution(const SHEETCONTEXT* context, WORD* block) {
    block[0] = block[1] = static_cast<WORD>(context->Image->prn.HeadDensity);
    block[2] = block[3] = 0;
}

// The starting values of a new barcode font; its parameters come from CallBarcodeInit for the same
// kind, 100, in InitDialog.
void SetBarFontDefaults(CREATEFONT* record) {
    BARFONT& b = record->Bar;
    b.FontCategory = CATEGORY_STRING;
    b.BarcodeKind = 100;
    b.Range = 0;
    b.Mode = 0;
    b.PrintNum = 1;
    b.Incriment = 1;
    b.ActiveData = 1;
    b.NegativeData = 0;
}

// Returns nothing. A missing library, a kind with no table row or a missing Init leaves param
// unchanged; the library or function errors are reported by BarLibrary.
void CallBarcodeInit(HWND dialog, BYTE* param, int kind, SHEETCONTEXT* context) {
    WORD resolution[4];
    Resolution(context, resolution);
    BarLibrary library(dialog, context, u"BARDLL default");
    int row = FindBarDllRow(kind);
    if (!library.Loaded() || row < 0) return;
    if (auto* init = library.Find<InitFn>("Init", row)) init(param, resolution, dialog);
}

// Every failure returns 2, so Detail treats failures like a refused dialog: only a result of 1
// commits the parameters.
int ShowBarcodeDetailDlg(HWND dialog, BYTE* param, int kind, SHEETCONTEXT* context, BOOL callInit) {
    WORD resolution[4];
    Resolution(context, resolution);
    BarLibrary library(dialog, context, u"PLAXEN ShowDlg");
    int row = FindBarDllRow(kind);
    if (!library.Loaded() || row < 0) return 2;
    // Init runs first when the kind differs from the stored one, so the parameter dialog opens on
    // that kind's defaults instead of on zeroed bytes.
    if (callInit) {
        auto* init = library.Find<InitFn>("Init", row);
        if (init == nullptr) return 2;
        init(param, resolution, dialog);
    }
    // Without its parameter dialog nothing is accepted.
    auto* show = library.Find<ShowDlgFn>("ShowDlg", row);
    return show != nullptr ? show(param, resolution, dialog) : 2;
}

// Rebuilds the list with one name per table row, up to the first empty suffix or kMaxKindRows. The
// combo index therefore equals the table row, which SelectedKind and the IDC_KIND handler rely on.
// A missing GetBarName stops the fill and keeps the earlier rows.
void FillBarcodeKindCombo(HWND dialog, SHEETCONTEXT* context) {
    SendDlgItemMessageW(dialog, IDC_KIND, CB_RESETCONTENT, 0, 0);
    BarLibrary library(dialog, context, u"BARDLL");
    if (!library.Loaded()) return;
    for (int row = 0; row < kMaxKindRows && BarDllTable[row].Suffix[0] != 0; ++row) {
        auto* getName = library.Find<GetBarNameFn>("GetBarName", row);
        if (getName == nullptr) return;
        char bytes[kNameBufferBytes] = {};
        getName(bytes);
        WCHAR name[FONTNAME_CHARS] = {};
        CodePageToWide(bytes, kNameBufferBytes, name, sizeof name);
        SendDlgItemMessageW(dialog, IDC_KIND, CB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(name));
    }
}

// The kind of the row chosen in the kind list; -1 when the list is empty.
int SelectedKind(HWND dialog) {
    // CB_GETCURSEL returns CB_ERR (-1) when nothing is selected. The bounds check also rejects any
    // row beyond BAR_DLL_ROWS.
    LRESULT row = SendDlgItemMessageW(dialog, IDC_KIND, CB_GETCURSEL, 0, 0);
    return row >= 0 && row < BAR_DLL_ROWS ? BarDllTable[row].Kind : -1;
}

void EnableNumberingControls(HWND dialog, bool on) {
    for (int id : kNumberingControls) Enable(dialog, id, on);
}

// The numbering fields of a barcode font or a TrueType substitute.
struct Numbering {
    SHORT* Range;
    SHORT* Mode;
    SHORT* Values[4];  // PrintNum, Incriment, the significant and the low digits
};
Numbering NumberingOf(BARFONT& b) {
    return {&b.Range, &b.Mode, {&b.PrintNum, &b.Incriment, &b.ActiveData, &b.NegativeData}};
}
Numbering NumberingOf(DECOFONT& d) {
    return {&d.Range, &d.Mode, {&d.PrintNum, &d.Incriment, &d.ActivateData, &d.NegativeData}};
}

// Only a value of 1 shows range on or mode hex; any other value shows the opposite radio. The
// numbering controls are enabled only when the range is on.
void ShowNumbering(HWND dialog, const Numbering& n) {
    Check(dialog, IDC_RANGE_ON, *n.Range == 1);
    Check(dialog, IDC_RANGE_OFF, *n.Range != 1);
    Check(dialog, IDC_MODE_HEX, *n.Mode == 1);
    Check(dialog, IDC_MODE_DECIMAL, *n.Mode != 1);
    for (int i = 0; i < 4; ++i)
        InitSpinEdit(dialog, DLG_BARFONT, kNumbering[i].Spin, kNumbering[i].Minimum, kNumbering[i].Maximum,
                     *n.Values[i], UNIT_PLAIN, FALSE);
    EnableNumberingControls(dialog, *n.Range == 1);
}

// Reads the spin positions, not the edit text. In barcode mode, Ok first validates the edit text
// with CheckNumberingFields.
void ReadNumbering(HWND dialog, const Numbering& n) {
    *n.Range = IsButtonChecked(dialog, IDC_RANGE_ON) ? 1 : 0;
    *n.Mode = IsButtonChecked(dialog, IDC_MODE_HEX) ? 1 : 0;
    for (int i = 0; i < 4; ++i) *n.Values[i] = SpinPosition(dialog, kNumbering[i].Spin);
}

// Copies at most FONTNAME_CHARS - 1 characters and zero-fills the rest, so dest is terminated even
// when the source fills its whole field.
void CopyName(WCHAR* dest, const WCHAR* from) {
    std::memset(dest, 0, FONTNAME_CHARS * sizeof(WCHAR));
    for (int i = 0; i < FONTNAME_CHARS - 1 && from[i] != 0; ++i) dest[i] = from[i];
}

void SetNameText(HWND dialog, const WCHAR* stored) {
    WCHAR name[FONTNAME_CHARS];
    CopyName(name, stored);
    SetDlgItemTextW(dialog, IDC_NAME, name);
}

// A stored kind that is not in the table selects row 0 of the kind list.
void InitBarFontDlg(HWND dialog, SHEETCONTEXT* context) {
    BARFONT& b = context->Fonts.EditFont.Bar;
    SetNameText(dialog, b.BarFontName);
    Check(dialog, IDC_FILE_FONT, b.FontCategory == CATEGORY_FILE);
    Check(dialog, IDC_STRING_FONT, b.FontCategory != CATEGORY_FILE);
    int row = FindBarDllRow(b.BarcodeKind);
    SendDlgItemMessageW(dialog, IDC_KIND, CB_SETCURSEL, static_cast<WPARAM>(row < 0 ? 0 : row), 0);
    ShowNumbering(dialog, NumberingOf(b));
}

// Decorate becomes 0 when the resident-command radio (IDC_STRING_FONT) is checked and 1 otherwise.
// The name is copied into FontName so the record carries it under both fields.
void GetTrueTypeDetailFields(HWND dialog, SHEETCONTEXT* context) {
    CREATEFONT& f = context->Fonts.EditFont;
    DECOFONT& d = f.Deco;
    f.FontKind = CREATEFONT_KIND_TRUETYPE;
    d.Decorate = IsButtonChecked(dialog, IDC_STRING_FONT) ? 0 : 1;
    ReadNumbering(dialog, NumberingOf(d));
    CopyName(f.FontName, d.DecoFontName);
}

void InitTrueTypeDetailDlg(HWND dialog, SHEETCONTEXT* context) {
    DECOFONT& d = context->Fonts.EditFont.Deco;
    SetNameText(dialog, d.DecoFontName);
    Check(dialog, IDC_FILE_FONT, d.Decorate == 1);
    Check(dialog, IDC_STRING_FONT, d.Decorate != 1);
    ShowNumbering(dialog, NumberingOf(d));
    // These two faces always print as a bit image. The record is read back
    // once the numbering shows its own values, so they survive.
    WCHAR name[FONTNAME_CHARS];
    CopyName(name, d.DecoFontName);
    if (std::u16string_view(name) == u"HG明朝L" || std::u16string_view(name) == u"HGゴシックB") {
        Check(dialog, IDC_FILE_FONT, true);
        Check(dialog, IDC_STRING_FONT, false);
        for (int id : {IDC_STRING_FONT, IDC_FILE_FONT, IDC_CATEGORY_GROUP}) Enable(dialog, id, false);
        GetTrueTypeDetailFields(dialog, context);
    }
}

// Marks the record as a barcode font and takes its category, kind, numbering and name from the
// controls.
void GetBarFontFields(HWND dialog, SHEETCONTEXT* context) {
    CREATEFONT& f = context->Fonts.EditFont;
    BARFONT& b = f.Bar;
    f.FontKind = CREATEFONT_KIND_BARCODE;
    b.FontCategory = IsButtonChecked(dialog, IDC_STRING_FONT) ? CATEGORY_STRING : CATEGORY_FILE;
    int kind = SelectedKind(dialog);
    // A kind changed without its parameter dialog starts from its defaults.
    if (kind >= 0 && kind != b.BarcodeKind) {
        b.BarcodeKind = static_cast<SHORT>(kind);
        // Overwrites the parameters with the new kind's defaults. After Detail has accepted a
        // kind, BarcodeKind already equals it, so those edited parameters survive here.
        CallBarcodeInit(dialog, b.BarcodeParam, kind, context);
    }
    ReadNumbering(dialog, NumberingOf(b));
    CopyName(f.FontName, b.BarFontName);
}

// Checks the four edits in table order. The first one out of range shows its message and returns
// ShowRangeError's result, so later edits are not checked.
BOOL CheckNumberingFields(HWND dialog) {
    for (const NumberingField& n : kNumbering) {
        int which = CheckEditRange(dialog, DLG_BARFONT, n.Edit, UNIT_PLAIN);
        if (which != 0) return ShowRangeError(dialog, which, n.Edit, n.Below, n.Above, n.Minimum, n.Maximum);
    }
    return TRUE;
}

// Sets up the description line and the name limit, then makes the mode-specific changes. After
// that it fills the kind list, buddies each spin to its edit in base 10, shows the record, and
// finally disables the numbering for a file font.
void InitDialog(HWND dialog, SHEETCONTEXT* context) {
    StartDescriptionLine(dialog, context, DLG_BARFONT, FONT_START_TEXT);
    SendDlgItemMessageW(dialog, IDC_NAME, EM_LIMITTEXT, FONTNAME_CHARS - 1, 0);
    switch (context->Fonts.FontDialogMode) {
        case FONTDIALOG_NEW:
            // A new font copied from another keeps every field except its two names, which are
            // cleared so the user enters a new one.
            if (context->Fonts.EditFontCopied) {
                std::memset(context->Fonts.EditFont.FontName, 0, sizeof context->Fonts.EditFont.FontName);
                std::memset(context->Fonts.EditFont.Bar.BarFontName, 0, sizeof context->Fonts.EditFont.Bar.BarFontName);
            } else {
                // A new blank font is zeroed, given the defaults, and given the library parameters
                // for kind 100.
                std::memset(&context->Fonts.EditFont, 0, sizeof context->Fonts.EditFont);
                SetBarFontDefaults(&context->Fonts.EditFont);
                CallBarcodeInit(dialog, context->Fonts.EditFont.Bar.BarcodeParam, 100, context);
            }
            SetWindowTextW(dialog, u"バーコードフォントの登録");
            break;
        case FONTDIALOG_CHANGE: SetWindowTextW(dialog, u"バーコードフォントの変更"); break;
        // The TrueType detail disables and hides the name, kind and numbering controls. Only the
        // two category radios remain, and they are relabelled.
        case FONTDIALOG_TRUETYPE:
            SetWindowTextW(dialog, u"TrueTypeﾌｫﾝﾄ詳細設定");
            for (int id : {IDC_NAME, IDC_KIND, IDC_DETAIL, IDC_RANGE_GROUP, IDC_RANGE_ON, IDC_RANGE_OFF, IDC_MODE_GROUP,
                           IDC_MODE_HEX, IDC_MODE_DECIMAL, 1210, 1211, 1212, 1213, 1103, 1105, 1111, 1113, 1163, 1164,
                           1112, 1114})
                Enable(dialog, id, false);
            for (int id : {IDC_RANGE_GROUP, IDC_RANGE_ON, IDC_RANGE_OFF, IDC_MODE_GROUP, IDC_MODE_HEX, IDC_MODE_DECIMAL,
                           1210, 1211, 1212, 1213, 1103, 1105, 1111, 1113})
                ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
            for (int id : {IDC_KIND_LABEL, IDC_KIND, IDC_DETAIL}) HideDialogControl(dialog, id);
            SetDlgItemTextW(dialog, IDC_STRING_FONT, u"レジデントフォントコマンド");
            SetDlgItemTextW(dialog, IDC_FILE_FONT, u"ビットイメージコマンド");
            break;
        default: break;
    }
    // The kind list is filled in every mode, so TrueType mode also loads the library and can show
    // its errors even though the list is hidden.
    FillBarcodeKindCombo(dialog, context);
    for (const NumberingField& n : kNumbering) {
        SendDlgItemMessageW(dialog, n.Spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, n.Edit)), 0);
        SendDlgItemMessageW(dialog, n.Spin, UDM_SETBASE, 10, 0);
    }
    // The spins are hidden only after InitTrueTypeDetailDlg has set their positions, which
    // ReadNumbering later reads back.
    if (context->Fonts.FontDialogMode == FONTDIALOG_TRUETYPE) {
        InitTrueTypeDetailDlg(dialog, context);
        for (const NumberingField& n : kNumbering) HideDialogControl(dialog, n.Spin);
    } else {
        InitBarFontDlg(dialog, context);
    }
    // A file font disables the range and mode radios and every edit and spin, whatever the stored
    // range value is.
    if (IsButtonChecked(dialog, IDC_FILE_FONT)) {
        for (int id : {IDC_RANGE_ON, IDC_RANGE_OFF, IDC_MODE_HEX, IDC_MODE_DECIMAL}) Enable(dialog, id, false);
        for (const NumberingField& n : kNumbering) {
            Enable(dialog, n.Edit, false);
            Enable(dialog, n.Spin, false);
        }
    }
}

// For the stored kind, the dialog starts from the stored parameters. For another kind, it starts
// from zeroed bytes and lets Init fill them. The record changes only when the library dialog
// returns 1.
void Detail(HWND dialog, SHEETCONTEXT* context) {
    int kind = SelectedKind(dialog);
    if (kind < 0) return;
    BARFONT& b = context->Fonts.EditFont.Bar;
    BYTE work[BARCODEPARAM_BYTES] = {};
    bool sameKind = kind == b.BarcodeKind;
    if (sameKind) std::memcpy(work, b.BarcodeParam, sizeof work);
    if (ShowBarcodeDetailDlg(dialog, work, kind, context, sameKind ? FALSE : TRUE) == 1) {
        std::memcpy(b.BarcodeParam, work, sizeof work);
        b.BarcodeKind = static_cast<SHORT>(kind);
    }
}

// The name is read straight into the record's name field before it is checked, so a rejected name
// stays in EditFont. Rejection moves the focus to the name edit and keeps the dialog open.
void Ok(HWND dialog, SHEETCONTEXT* context) {
    bool trueType = context->Fonts.FontDialogMode == FONTDIALOG_TRUETYPE;
    CREATEFONT& f = context->Fonts.EditFont;
    WCHAR* nameField = trueType ? f.Deco.DecoFontName : f.Bar.BarFontName;
    std::memset(nameField, 0, FONTNAME_CHARS * sizeof(WCHAR));
    GetDlgItemTextW(dialog, IDC_NAME, nameField, FONTNAME_CHARS);
    if (context->Fonts.FontDialogMode == FONTDIALOG_NEW || context->Fonts.FontDialogMode == FONTDIALOG_CHANGE) {
        // A new font is checked with EDITINDEX_NEW, a changed font with its own EditIndex. The
        // TrueType detail skips the name check.
        LONG index = context->Fonts.FontDialogMode == FONTDIALOG_NEW ? EDITINDEX_NEW : context->Fonts.EditIndex;
        if (!CheckCreateFontName(dialog, context, nameField, index, TRUE)) {
            SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_NAME)), TRUE);
            return;
        }
    }
    // The TrueType detail hides its numbering: the spins' positions keep the
    // values within their ranges there, and nothing hidden is refused.
    if (!trueType && !CheckNumberingFields(dialog)) return;
    if (trueType) GetTrueTypeDetailFields(dialog, context);
    else GetBarFontFields(dialog, context);
    EndDialog(dialog, 1);
}

// Updates the description line first, then dispatches. Only the numbering edits reach the
// EN_CHANGE check at the end.
void Command(HWND dialog, SHEETCONTEXT* context, int control, WORD code) {
    bool trueType = context->Fonts.FontDialogMode == FONTDIALOG_TRUETYPE;
    if (trueType && code == BN_CLICKED && (control == IDC_STRING_FONT || control == IDC_FILE_FONT)) {
        // Relabelled in the TrueType detail: how the face is printed.
        WCHAR text[MESSAGE_TEXT_CHARS + 1] = {};
        LoadMessageText(text, control == IDC_STRING_FONT ? MSG_RESIDENT_COMMAND : MSG_IMAGE_COMMAND,
                        MESSAGE_TEXT_CHARS + 1);
        SetDlgItemTextW(dialog, IDC_DESCRIPTION_LINE, text);
    } else if (code == BN_CLICKED || code == EN_SETFOCUS || code == CBN_DROPDOWN) {
        DescribeControl(dialog, context, control);
    }
    switch (control) {
        case IDOK: if (code == BN_CLICKED) Ok(dialog, context); return;
        // Cancel ends the dialog with 2 for any notification code.
        case IDCANCEL: EndDialog(dialog, 2); return;
        case IDC_STRING_FONT:
        case IDC_FILE_FONT:
            if (trueType && code == BN_CLICKED) {
                bool resident = IsButtonChecked(dialog, IDC_STRING_FONT);
                Enable(dialog, IDC_RANGE_ON, resident);
                Enable(dialog, IDC_RANGE_OFF, resident);
                EnableNumberingControls(dialog, resident && IsButtonChecked(dialog, IDC_RANGE_ON));
            }
            return;
        case IDC_RANGE_ON:
        case IDC_RANGE_OFF:
            if (code == BN_CLICKED) EnableNumberingControls(dialog, control == IDC_RANGE_ON);
            return;
        // Any notification from the kind list enables the range radios only for a one-dimensional
        // kind; the numbering controls are left as they are.
        case IDC_KIND: {
            LRESULT row = SendDlgItemMessageW(dialog, IDC_KIND, CB_GETCURSEL, 0, 0);
            bool oneDimensional = row >= 0 && row < BAR_DLL_ROWS && BarDllTable[row].OneDimensional == 1;
            Enable(dialog, IDC_RANGE_ON, oneDimensional);
            Enable(dialog, IDC_RANGE_OFF, oneDimensional);
            return;
        }
        case IDC_DETAIL: if (code == BN_CLICKED) Detail(dialog, context); return;
        default: break;
    }
    // Each change in a numbering edit goes to CheckIntegerEdit.
    for (const NumberingField& n : kNumbering)
        if (n.Edit == control && code == EN_CHANGE) CheckIntegerEdit(dialog, DLG_BARFONT, control);
}

}  // namespace

INT_PTR BarFontDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // HandleFontDialogMessage routes init and command messages to InitDialog and Command; the
    // third handler is unset.
    static constexpr FONTDIALOGHANDLERS kHandlers{InitDialog, Command, nullptr};
    return HandleFontDialogMessage(kHandlers, dialog, msg, wParam, lParam);
}
