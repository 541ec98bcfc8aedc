// The paper registration dialog (a new paper, a registered one or the free
// size), its checks of the name and of every size against limits that follow
// the head density and the unit, and the reference-paper dialog.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "driver/common/devmode_values.h"
#include "driver/common/paper_limits.h"
#include "driver/common/papers.h"
#include "driver/common/storedtext.h"
#include "driver/common/units.h"
#include "driver/ui/paper/paperregister.h"
#include "driver/ui/paper/preview.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/gdi.h"

namespace {

constexpr int kDialog = DLG_PAPER_REGISTER;
constexpr int kName = 1115, kDensity = 1116, kLevel = 1117, kMM = 1057, kInch = 1058, kYoshi = 2502;
constexpr int kReferenceButton = 3, kWholeView = 1060, kFlipPicture = 1182, kFeedCaption = 1183;
constexpr int kWidth = 1053, kLength = 1080, kGap = 1054, kLeft = 1056, kTop = 1067, kPrintWidth = 1070,
              kPrintHeight = 1073;
constexpr int kReferenceList = 1113;
constexpr int kFlipBitmap = 159;
constexpr int kNameChars = 63;

// Ties an edit and its spin control to a PAPERINFO field through a member pointer. MinimumIndex is
// the position of the field's minimum in a limits array; the maximum sits at the next index.
struct SizeEdit {
    int EditId;
    int SpinId;
    SHORT PAPERINFO::*Field;
    int MinimumIndex;
};
// The spin ids here (1102–1104 and 1106–1109) are exactly the ones IsSizeSpin accepts.
constexpr SizeEdit kSizeEdits[] = {
    {kWidth, 1102, &PAPERINFO::LabelWidth, WIDTH_MIN},
    {kLength, 1103, &PAPERINFO::LabelHeight, LENGTH_MIN},
    {kGap, 1104, &PAPERINFO::GapSize, GAP_MIN},
    {kLeft, 1106, &PAPERINFO::PrintableLeft, LEFT_MIN},
    {kTop, 1107, &PAPERINFO::PrintableTop, TOP_MIN},
    {kPrintWidth, 1108, &PAPERINFO::PrintableWidth, PWIDTH_MIN},
    {kPrintHeight, 1109, &PAPERINFO::PrintableHeight, PHEIGHT_MIN},
};

// Returns null for any control that is not one of the seven size edits; OnCommand uses this to
// route edit notifications.
const SizeEdit* FindSizeEdit(int control) {
    for (const SizeEdit& e : kSizeEdits)
        if (e.EditId == control) return &e;
    return nullptr;
}

int SelectedRow(HWND dialog, int control) {
    LRESULT row = SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0);
    // A negative result (no selection) is read as row 0.
    return row < 0 ? 0 : static_cast<int>(row);
}

// Shows a message of the dialog (exclamation, the dialog's title) and puts
// the focus on the control the check is about.
bool Fail(HWND dialog, int message, int control) {
    ShowMessageById(dialog, message, MB_OK | MB_ICONEXCLAMATION);
    // A zero control leaves the focus where it is, which is how CheckPrintableArea calls it.
    if (control) SetFocus(GetDlgItem(dialog, control));
    return false;
}

// A limit message: its %s holds the limit in the record's unit.
bool FailLimit(HWND dialog, int message, WORD limit, int unit, int control) {
    WCHAR format[MESSAGE_TEXT_CHARS + 1] = {}, value[FIXED_TEXT_CHARS], text[MESSAGE_TEXT_CHARS + 1] = {};
    LoadMessageText(format, message, MESSAGE_TEXT_CHARS + 1);
    // The limit goes through FormatUnitValue in the record's unit before it is placed in the
    // message text.
    FormatTextW(text, MESSAGE_TEXT_CHARS + 1, format, FormatUnitValue(static_cast<SHORT>(limit), value, unit));
    WCHAR caption[81] = {};
    GetWindowTextW(dialog, caption, 81);
    MessageBoxW(dialog, text, caption, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, control));
    return false;
}

// A control that is not in kSizeEdits gets 0 for both bounds.
void GetPaperLimit(int control, const WORD* limits, SHORT* maximum, SHORT* minimum) {
    const SizeEdit* e = FindSizeEdit(control);
    *minimum = e ? static_cast<SHORT>(limits[e->MinimumIndex]) : 0;
    *maximum = e ? static_cast<SHORT>(limits[e->MinimumIndex + 1]) : 0;
}

// The seven sizes of a paper in a unit other than 0.1 mm and 0.001 inch are
// taken as dots and brought to 0.1 mm.
void OpenInKnownUnit(PAPERINFO* paper, const DEVMODEIMAGE* image) {
    if (paper->Unit == UNIT_MM || paper->Unit == UNIT_INCH) return;
    int dpi = PaperDotDensity(image);
    // Each of the seven sizes is converted from dots to 0.1 mm at the density PaperDotDensity
    // reads from the image.
    for (const SizeEdit& e : kSizeEdits) paper->*(e.Field) = static_cast<SHORT>(LengthToMM(paper->*(e.Field), UNIT_DOT, dpi));
    paper->Unit = UNIT_MM;
}

// Sizes are in 0.1 mm, since Unit is UNIT_MM. For example, a width of 1070 with a printable width
// of 1040 leaves 30, that is 3.0 mm, to split between the sides. The printable height equals the
// label height of 2000.
void SetNewPaperDefaults(PAPERINFO* paper) {
    paper->PaperKind = 0;
    paper->Thickness = 3;
    paper->LabelWidth = 1070;
    paper->LabelHeight = 2000;
    paper->GapSize = 30;
    paper->PrintableLeft = 0;
    paper->PrintableTop = 0;
    paper->PrintableWidth = 1040;
    paper->PrintableHeight = 2000;
    paper->Unit = UNIT_MM;
    paper->Yoshi = 0;
}

// With fill TRUE (first open) it also sets the name and fills both combos. With fill FALSE (after
// a reference paper) it only resets the selections, spins and checks from EditPaper.
void InitPaperRegisterDlg(SHEETCONTEXT* context, HWND dialog, BOOL fill) {
    const PAPERINFO& paper = context->Paper.EditPaper;
    if (fill) {
        WCHAR name[PAPERNAME_CHARS + 1] = {};
        std::memcpy(name, paper.PaperName, sizeof paper.PaperName);
        SetDlgItemTextW(dialog, kName, name);
        FillOptionCombo(dialog, kDensity, DensityLetterTable);
    }
    SendDlgItemMessageW(dialog, kDensity, CB_SETCURSEL, FindOptionIndex(DensityLetterTable, paper.PaperKind), 0);
    if (fill) FillOptionCombo(dialog, kLevel, DensityLevelTable);
    SendDlgItemMessageW(dialog, kLevel, CB_SETCURSEL, FindOptionIndex(DensityLevelTable, paper.Thickness), 0);
    for (const SizeEdit& e : kSizeEdits) {
        SHORT maximum = 0, minimum = 0;
        GetPaperLimit(e.EditId, context->Paper.PaperLimits, &maximum, &minimum);
        InitSpinEdit(dialog, kDialog, e.SpinId, minimum, maximum, paper.*(e.Field), paper.Unit, fill);
    }
    // The level combo is disabled while the density follows the printer.
    EnableDlgItem(dialog, kLevel, paper.PaperKind != SETTING_FOLLOW_PRINTER);
    CheckDlgButton(dialog, kMM, paper.Unit == UNIT_MM ? BST_CHECKED : BST_UNCHECKED);
    // Any unit other than UNIT_MM shows as inch.
    CheckDlgButton(dialog, kInch, paper.Unit == UNIT_MM ? BST_UNCHECKED : BST_CHECKED);
    // Left, top and printable height are editable only at POSITION_LABEL; otherwise
    // GetPaperFieldsDerived computes them.
    BOOL compatible = context->Image->dev.ext.Position == POSITION_LABEL;
    for (int control : {kPrintHeight, kTop, kLeft}) EnableDlgItem(dialog, control, compatible);
    CheckDlgButton(dialog, kYoshi, paper.Yoshi == 1 ? BST_CHECKED : BST_UNCHECKED);
}

// Used when Position is 1. All seven edits are read in the paper's current unit, and only then is
// Unit taken from the radio buttons.
void GetPaperFields(HWND dialog, PAPERINFO* paper) {
    paper->PaperKind = GetOptionValue(DensityLetterTable, SelectedRow(dialog, kDensity));
    paper->Thickness = GetOptionValue(DensityLevelTable, SelectedRow(dialog, kLevel));
    for (const SizeEdit& e : kSizeEdits)
        paper->*(e.Field) = static_cast<SHORT>(GetEditValue(dialog, kDialog, e.EditId, paper->Unit));
    paper->Unit = IsButtonChecked(dialog, kMM) ? UNIT_MM : UNIT_INCH;
    paper->Yoshi = IsButtonChecked(dialog, kYoshi) ? 1 : 0;
}

// Reads only width, length, gap and printable width, and derives the rest. For example, width 1070
// and printable width 1040 give left (1070-1040)/2 = 15. A printable width wider than the label
// gives a negative left, which is clamped to 0.
void GetPaperFieldsDerived(HWND dialog, PAPERINFO* paper) {
    int unit = paper->Unit;
    paper->PaperKind = GetOptionValue(DensityLetterTable, SelectedRow(dialog, kDensity));
    paper->Thickness = GetOptionValue(DensityLevelTable, SelectedRow(dialog, kLevel));
    for (int control : {kWidth, kLength, kGap, kPrintWidth})
        paper->*(FindSizeEdit(control)->Field) = static_cast<SHORT>(GetEditValue(dialog, kDialog, control, unit));
    int left = (paper->LabelWidth - paper->PrintableWidth) / 2;
    paper->PrintableLeft = static_cast<SHORT>(left < 0 ? 0 : left);
    paper->PrintableTop = 0;
    bool mm = IsButtonChecked(dialog, kMM);
    // The printable height is the label height minus the gap: 2000 - 30 = 1970, capped at the
    // limit for the checked unit.
    SHORT height = static_cast<SHORT>(paper->LabelHeight - paper->GapSize);
    // The longest label the head is given, in the unit shown (7874: the same in 0.001 inch).
    SHORT highest = mm ? PRINT_LENGTH_MAX_TENTH_MM : 7874;
    paper->PrintableHeight = height > highest ? highest : height;
    paper->Unit = mm ? UNIT_MM : UNIT_INCH;
    paper->Yoshi = IsButtonChecked(dialog, kYoshi) ? 1 : 0;
}

// Rewrites each edit's text from the old unit to the new one, with dpi used for the conversion.
void ChangePaperUnit(HWND dialog, int oldUnit, int newUnit, int dpi) {
    for (const SizeEdit& e : kSizeEdits) ChangeEditUnit(dialog, kDialog, e.EditId, oldUnit, newUnit, dpi);
}

// The checks of the registration dialog; each shows its own message.
bool CheckPaperName(HWND dialog, const DEVMODEIMAGE* image, WCHAR* name, int skip) {
    // Reads at most kNameChars characters, matching the EM_LIMITTEXT set at start.
    GetDlgItemTextW(dialog, kName, name, kNameChars + 1);
    if (!HasVisibleText(name)) return Fail(dialog, 2222, kName);
    std::u16string_view typed(name);
    // The free-size paper's name cannot be given to a registered paper.
    if (typed == FreePaperName) return Fail(dialog, 2212, kName);
    // PaperNum is clamped to 0..MAX_PAPERS so a bad count cannot index past Papers. skip excludes
    // the paper being edited, so keeping its own name passes.
    for (int i = 0; i < std::clamp<int>(image->prn.PaperNum, 0, MAX_PAPERS); ++i) {
        const WCHAR* stored = image->prn.Papers[i].PaperName;
        // A stored name may fill all PAPERNAME_CHARS without a terminator, so the view stops at
        // the first null or at the buffer end.
        std::u16string_view other(stored, std::find(stored, stored + PAPERNAME_CHARS, u'\0') - stored);
        if (i != skip && other == typed) return Fail(dialog, 2212, kName);
    }
    // The stored-text check reports a name that is too long with one message and any other fault
    // with another.
    const STOREDTEXTFAULT fault = CheckStoredText(name, typed.size(), PAPERNAME_TEXT).Fault;
    if (fault == STOREDTEXT_TOO_LONG) return Fail(dialog, 2428, kName);
    if (fault != STOREDTEXT_OK) return Fail(dialog, 2429, kName);
    return true;
}

// Checks the printable-area edits first, each with a fixed message. It then checks width, length
// and gap, whose messages depend on the unit and quote the limit. The first failure stops the
// check and focuses that edit.
bool CheckPaperLimits(HWND dialog, const WORD* limits, int unit, int compatibility) {
    const bool mm = unit == UNIT_MM;
    struct Area {
        int Control;
        int Message;
    };
    for (Area a : {Area{kLeft, 2225}, Area{kTop, 2227}, Area{kPrintWidth, 2228}, Area{kPrintHeight, 2226}}) {
        // Top is range-checked only when compatibility is 1.
        if (a.Control == kTop && compatibility != 1) continue;
        if (CheckEditRange(dialog, kDialog, a.Control, unit) != 0) return Fail(dialog, a.Message, a.Control);
    }
    struct Size {
        int Control;
        int Below;
        int Above;
        int MinimumIndex;
    };
    for (Size s : {Size{kWidth, mm ? 2204 : 2208, mm ? 2206 : 2210, WIDTH_MIN},
                   Size{kLength, mm ? 2205 : 2209, mm ? 2207 : 2211, LENGTH_MIN},
                   Size{kGap, mm ? 2219 : 2220, mm ? 2217 : 2218, GAP_MIN}}) {
        // A result of 1 means below the minimum and 2 means above the maximum; any other result
        // passes this loop.
        int r = CheckEditRange(dialog, kDialog, s.Control, unit);
        if (r == 1) return FailLimit(dialog, s.Below, limits[s.MinimumIndex], unit, s.Control);
        if (r == 2) return FailLimit(dialog, s.Above, limits[s.MinimumIndex + 1], unit, s.Control);
    }
    return true;
}

bool CheckPrintableArea(HWND dialog, const DEVMODEIMAGE* /*image*/, const PAPERINFO* paper) {
    // The width's message, then the length's: a side of PrintableSides each.
    constexpr int kMessages[] = {2202, 2203};
    static_assert(std::size(kMessages) == std::size(PrintableSides));
    // Sides are checked in the order of PrintableSides, and the static_assert keeps kMessages
    // aligned with them.
    for (size_t i = 0; i < std::size(PrintableSides); ++i)
        if (!PrintableSideFits(*paper, PrintableSides[i])) return Fail(dialog, kMessages[i], 0);
    return true;
}

}  // namespace

// Direction 0 converts each of the PAPER_LIMIT_COUNT limits in place from 0.1 mm to 0.001 inch;
// any other direction converts back. Each result is stored as a WORD.
void ConvertPaperLimits(WORD* limits, int direction) {
    for (int i = 0; i < PAPER_LIMIT_COUNT; ++i) {
        DWORD v = limits[i];
        limits[i] = static_cast<WORD>(direction == 0 ? TenthMmToThousandthInch(v) : ThousandthInchToTenthMm(v));
    }
}

namespace {

void ReadFields(HWND dialog, SHEETCONTEXT* context) {
    // Position 1 reads all seven edits; any other position derives left, top and printable height.
    if (context->Image->dev.ext.Position == 1)
        GetPaperFields(dialog, &context->Paper.EditPaper);
    else
        GetPaperFieldsDerived(dialog, &context->Paper.EditPaper);
}

// Order: range-check the edit text, then read it into EditPaper, then check the printable area on
// the values read. The comma expression runs ReadFields only when the limits pass. If the
// printable-area check then fails, EditPaper still holds the typed values.
bool CheckAndRead(HWND dialog, SHEETCONTEXT* context) {
    return CheckPaperLimits(dialog, context->Paper.PaperLimits, context->Paper.EditPaper.Unit,
                            context->Image->dev.ext.Position) &&
           (ReadFields(dialog, context), true) && CheckPrintableArea(dialog, context->Image, &context->Paper.EditPaper);
}

void StartRegistration(HWND dialog, SHEETCONTEXT* context) {
    DEVMODEIMAGE* image = context->Image;
    context->Preview.WholeView = FALSE;
    // Initialising stays TRUE until the end so OnSizeEdit ignores the notifications the edits
    // raise while they are filled.
    context->Paper.Initialising = TRUE;
    WCHAR text[MESSAGE_TEXT_CHARS + 1] = {};
    LoadStringW(GetDriverInstance(), 2522, text, MESSAGE_TEXT_CHARS + 1);
    StartDescriptionLine(dialog, context, kDialog, text);
    SendDlgItemMessageW(dialog, kName, EM_LIMITTEXT, kNameChars, 0);
    PAPERINFO& paper = context->Paper.EditPaper;
    // A new paper starts as a copy of the paper at PaperIndex with its name cleared when
    // ReferenceFlag is set, and from defaults otherwise. A registered paper is a copy of its
    // stored record. Any other mode is the free size: the name edit is disabled and the name is
    // FreePaperName.
    switch (context->Paper.PaperEditMode) {
        case PAPEREDIT_NEW:
            if (context->Paper.ReferenceFlag) {
                std::memcpy(&paper, PaperAt(image, context->Paper.PaperIndex), sizeof paper);
                std::memset(paper.PaperName, 0, sizeof paper.PaperName);
            } else {
                std::memset(&paper, 0, sizeof paper);
                SetNewPaperDefaults(&paper);
            }
            HideDialogControl(dialog, kReferenceButton);
            break;
        case PAPEREDIT_REGISTERED:
            LoadStringW(GetDriverInstance(), 2101, text, MESSAGE_TEXT_CHARS + 1);
            SetWindowTextW(dialog, text);
            std::memcpy(&paper, PaperAt(image, context->Paper.PaperIndex), sizeof paper);
            HideDialogControl(dialog, kReferenceButton);
            break;
        default:
            LoadStringW(GetDriverInstance(), 2100, text, MESSAGE_TEXT_CHARS + 1);
            SetWindowTextW(dialog, text);
            EnableDlgItem(dialog, kName, FALSE);
            std::memcpy(&paper, &image->dev.ext.FreePaper, sizeof paper);
            std::memset(paper.PaperName, 0, sizeof paper.PaperName);
            // Copies FreePaperName without its terminator; the zeroed buffer supplies one.
            std::memcpy(paper.PaperName, FreePaperName, std::char_traits<char16_t>::length(FreePaperName) * sizeof(WCHAR));
            break;
    }
    // The unit is normalised before the limits are computed, so the limits are converted to inch
    // only when the paper is in inch.
    OpenInKnownUnit(&paper, image);
    ComputePaperLimits(context->Paper.PaperLimits, image);
    if (paper.Unit == UNIT_INCH) ConvertPaperLimits(context->Paper.PaperLimits, 0);
    InitPaperRegisterDlg(context, dialog, TRUE);
    // Clears the spin and edit bookkeeping so the first WM_PAINT changes no edit.
    context->Paper.PendingSpinClick = FALSE;
    context->Paper.PendingSpinId = 0;
    context->Paper.LastSizeEdit = 0;
    context->Preview.GuideBitmap = BITMAP_PREVIEW_BACKGROUND;
    DrawRegisterGuide(GetDlgItem(dialog, IDC_REGISTER_PREVIEW));
    context->Paper.Initialising = FALSE;
}

// Returns false when a new paper finds no free slot or a registered index is invalid; OnOk then
// ends the dialog with 2.
bool Store(SHEETCONTEXT* context) {
    PRINTEREXTRA& prn = context->Image->prn;
    switch (context->Paper.PaperEditMode) {
        case PAPEREDIT_NEW: {
            // A negative PaperNum counts as 0. The new paper is appended as user-defined and the
            // count is raised by one.
            int index = std::max<int>(prn.PaperNum, 0);
            if (index >= MAX_PAPERS) return false;
            context->Paper.EditPaper.UserDef = 1;
            std::memcpy(&prn.Papers[index], &context->Paper.EditPaper, sizeof(PAPERINFO));
            prn.PaperNum = static_cast<SHORT>(index + 1);
            return true;
        }
        case PAPEREDIT_REGISTERED:
            if (!IsRegisteredPaperIndex(context->Image, context->Paper.PaperIndex)) return false;
            std::memcpy(&prn.Papers[context->Paper.PaperIndex], &context->Paper.EditPaper, sizeof(PAPERINFO));
            return true;
        default:
            std::memcpy(&context->Image->dev.ext.FreePaper, &context->Paper.EditPaper, sizeof(PAPERINFO));
            return true;
    }
}

void OnOk(HWND dialog, SHEETCONTEXT* context) {
    WCHAR name[kNameChars + 1] = {};
    // The free size skips the name checks and keeps FreePaperName.
    if (context->Paper.PaperEditMode != PAPEREDIT_FREE) {
        // -1 matches no stored index, so a new paper is compared against every registered name.
        int skip = context->Paper.PaperEditMode == PAPEREDIT_REGISTERED ? context->Paper.PaperIndex : -1;
        if (!CheckPaperName(dialog, context->Image, name, skip)) return;
        std::memset(context->Paper.EditPaper.PaperName, 0, sizeof context->Paper.EditPaper.PaperName);
        std::memcpy(context->Paper.EditPaper.PaperName, name, sizeof name);
    }
    if (!CheckAndRead(dialog, context)) return;
    EndDialog(dialog, Store(context) ? 1 : 2);
}

void OnUnit(HWND dialog, SHEETCONTEXT* context) {
    // The paper, the limits and the edits are all converted from the old unit before Unit is set,
    // since ChangePaperUnit still needs the old unit.
    SHORT unit = IsButtonChecked(dialog, kMM) ? UNIT_MM : UNIT_INCH;
    PAPERINFO& paper = context->Paper.EditPaper;
    SHORT old = paper.Unit;
    if (unit == old) return;
    ConvertPaperUnit(&paper, context->Image, unit);
    // Direction 1 (to 0.1 mm) is used when switching to mm, and 0 (to 0.001 inch) otherwise.
    ConvertPaperLimits(context->Paper.PaperLimits, unit == UNIT_MM ? 1 : 0);
    context->Paper.PendingSpinClick = FALSE;
    // Clears LastSizeEdit so the next WM_PAINT refreshes no edit.
    context->Paper.LastSizeEdit = 0;
    ChangePaperUnit(dialog, old, unit, PaperDotDensity(context->Image));
    paper.Unit = unit;
}

void OnReference(HWND dialog, SHEETCONTEXT* context) {
    RunDialogBox(GetDriverInstance(), dialog, DLG_REFERENCE_PAPER, ReferencePaperDlgProc, reinterpret_cast<LPARAM>(context));
    // The reference dialog leaves ReferenceIndex at -1 when cancelled or closed, so this check
    // also covers those cases.
    if (!IsRegisteredPaperIndex(context->Image, context->Paper.ReferenceIndex)) return;
    SHORT unit = context->Paper.EditPaper.Unit;
    // The whole record is copied, name included. The name edit is not refilled because the refill
    // below runs with fill FALSE.
    std::memcpy(&context->Paper.EditPaper, &context->Image->prn.Papers[context->Paper.ReferenceIndex],
                sizeof(PAPERINFO));
    OpenInKnownUnit(&context->Paper.EditPaper, context->Image);
    // The limits follow the unit of the paper taken over.
    if (context->Paper.EditPaper.Unit != unit) {
        ComputePaperLimits(context->Paper.PaperLimits, context->Image);
        if (context->Paper.EditPaper.Unit == UNIT_INCH) ConvertPaperLimits(context->Paper.PaperLimits, 0);
    }
    // Mutes the edit notifications while the controls are reset.
    context->Paper.Initialising = TRUE;
    InitPaperRegisterDlg(context, dialog, FALSE);
    context->Paper.Initialising = FALSE;
}

void Describe(HWND dialog, SHEETCONTEXT* context, int control, bool size) {
    ShowControlDescription(dialog, context->Dialogs.CurrentDescription, control, IDC_DESCRIPTION_LINE,
                           size ? context->Paper.EditPaper.Unit : UNIT_PLAIN, PaperDotDensity(context->Image));
}

void OnSizeEdit(HWND dialog, SHEETCONTEXT* context, int control, WORD code) {
    if (context->Paper.Initialising) return;
    switch (code) {
        case EN_SETFOCUS:
            Describe(dialog, context, control, true);
            context->Preview.WholeView = FALSE;
            // Each size edit shows its own guide picture while it has the focus.
            context->Preview.GuideBitmap = static_cast<WORD>(FindGuideBitmap(dialog, kDialog, control));
            DrawGuideBitmap(dialog, context->Preview.GuideBitmap, IDC_REGISTER_PREVIEW);
            return;
        case EN_KILLFOCUS:
            // Leaving an edit puts the general guide back in the preview, then records the edit
            // just as EN_UPDATE does.
            DrawRegisterGuide(GetDlgItem(dialog, IDC_REGISTER_PREVIEW));
            [[fallthrough]];
        case EN_UPDATE:
            // Remembered so a later WM_PAINT can refresh this edit's text.
            context->Paper.LastSizeEdit = control;
            HandleSizeEditNotify(dialog, code, control, context, context->Paper.EditPaper.Unit);
            return;
        default: return;
    }
}

void OnCommand(HWND dialog, SHEETCONTEXT* context, int control, WORD code) {
    if (FindSizeEdit(control)) {
        OnSizeEdit(dialog, context, control, code);
        return;
    }
    if (control == kDensity) {
        if (code == CBN_SETFOCUS) Describe(dialog, context, control, false);
        // The level combo is re-enabled or disabled on every density notification, not only on
        // selection changes.
        EnableDlgItem(dialog, kLevel, GetOptionValue(DensityLetterTable, SelectedRow(dialog, kDensity)) != SETTING_FOLLOW_PRINTER);
        return;
    }
    if (control == kName || control == kLevel) {
        if (code == EN_SETFOCUS || code == CBN_SETFOCUS) Describe(dialog, context, control, false);
        return;
    }
    if (code != BN_CLICKED) return;
    // Clicks on any button other than OK or Cancel also show that button's description.
    if (control != IDOK && control != IDCANCEL) Describe(dialog, context, control, false);
    switch (control) {
        case kMM:
        case kInch: OnUnit(dialog, context); return;
        case kYoshi: context->Paper.EditPaper.Yoshi = IsButtonChecked(dialog, kYoshi) ? 1 : 0; return;
        case kReferenceButton: OnReference(dialog, context); return;
        case kWholeView:
            // The whole-view preview is drawn only after the same checks as OK have passed and the
            // fields have been read.
            if (!CheckAndRead(dialog, context)) return;
            context->Preview.GuideBitmap = BITMAP_PREVIEW_BACKGROUND;
            context->Preview.WholeView = TRUE;
            DrawPaperPreview(dialog, context, &context->Paper.EditPaper, &context->Preview.Geometry,
                             IDC_REGISTER_PREVIEW, TRUE);
            return;
        case IDOK: OnOk(dialog, context); return;
        case IDCANCEL: EndDialog(dialog, 2); return;
        default: return;
    }
}

void OnDrawItem(HWND dialog, SHEETCONTEXT* context, const DRAWITEMSTRUCT* item) {
    if (!(item->itemAction & ODA_DRAWENTIRE)) return;
    if (item->CtlID == IDC_REGISTER_PREVIEW) {
        // A GuideBitmap of zero falls back to the background picture.
        DrawGuideBitmap(dialog, context->Preview.GuideBitmap ? context->Preview.GuideBitmap : BITMAP_PREVIEW_BACKGROUND,
                        IDC_REGISTER_PREVIEW);
        if (context->Preview.WholeView)
            DrawPaperPreview(dialog, context, &context->Paper.EditPaper, &context->Preview.Geometry,
                             IDC_REGISTER_PREVIEW, TRUE);
    }
    // The flip picture is redrawn on its own draw and on every redraw of the preview.
    if (item->CtlID == IDC_REGISTER_PREVIEW || item->CtlID == static_cast<UINT>(kFlipPicture))
        DrawGuideBitmap(dialog, kFlipBitmap, kFlipPicture);
}

bool IsSizeSpin(UINT_PTR id) { return (id >= 1102 && id <= 1104) || (id >= 1106 && id <= 1109); }

}  // namespace

INT_PTR PaperRegisterDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        if (SHEETCONTEXT* context = KeepDialogContext(dialog, lParam)) StartRegistration(dialog, context);
        return TRUE;
    }
    SHEETCONTEXT* context = DialogContext(dialog);
    if (context == nullptr) return FALSE;
    switch (msg) {
        case WM_COMMAND: OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
        case WM_NOTIFY: {
            auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            // UDN_DELTAPOS arrives before the spin's position changes, so the edit update is
            // deferred to a posted WM_PAINT.
            if (nm && nm->code == UDN_DELTAPOS && IsSizeSpin(nm->idFrom)) {
                context->Paper.PendingSpinClick = TRUE;
                context->Paper.PendingSpinId = static_cast<LONG>(nm->idFrom);
                PostMessageW(dialog, WM_PAINT, 0, 0);
            }
            // Returning FALSE leaves the notification to default handling, so the spin change goes
            // ahead.
            return FALSE;
        }
        case WM_PAINT:
            // A pending spin click takes precedence over refreshing the last size edit. FALSE lets
            // normal painting go on.
            if (context->Paper.PendingSpinClick) {
                SetEditFromSpin(dialog, context->Paper.PendingSpinId, context->Paper.EditPaper.Unit);
                context->Paper.PendingSpinClick = FALSE;
            } else if (context->Paper.LastSizeEdit) {
                RefreshEditText(dialog, context->Paper.LastSizeEdit, context->Paper.EditPaper.Unit);
            }
            return FALSE;
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item == nullptr) return FALSE;
            OnDrawItem(dialog, context, item);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            // Only the feed caption gets a white background.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) != kFeedCaption) return FALSE;
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        default: return FALSE;
    }
}

INT_PTR ReferencePaperDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SHEETCONTEXT* context = KeepDialogContext(dialog, lParam);
        if (context == nullptr) return TRUE;
        // Starts at -1 so OnReference finds no paper unless OK sets a row. The list is filled in
        // stored order, so a row equals its Papers index.
        context->Paper.ReferenceIndex = -1;
        const PRINTEREXTRA& prn = context->Image->prn;
        for (int i = 0; i < std::clamp<int>(prn.PaperNum, 0, MAX_PAPERS); ++i) {
            WCHAR name[kNameChars + 1] = {};
            // Copies kNameChars characters; the last character of name stays zero.
            std::memcpy(name, prn.Papers[i].PaperName, kNameChars * sizeof(WCHAR));
            SendDlgItemMessageW(dialog, kReferenceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        SendDlgItemMessageW(dialog, kReferenceList, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    SHEETCONTEXT* context = DialogContext(dialog);
    if (context == nullptr) return FALSE;
    switch (msg) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                // Stores the selected row; it is negative only when the list is empty, since row 0
                // was selected at start.
                context->Paper.ReferenceIndex =
                    static_cast<SHORT>(SendDlgItemMessageW(dialog, kReferenceList, LB_GETCURSEL, 0, 0));
                EndDialog(dialog, 1);
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 2);
            }
            return TRUE;
        case WM_CLOSE:
            // Closing keeps the index at -1 but ends with 1; OnReference goes by the index, not by
            // the result.
            context->Paper.ReferenceIndex = -1;
            EndDialog(dialog, 1);
            return TRUE;
        default: return FALSE;
    }
}
