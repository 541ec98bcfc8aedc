// The paper page: the label a job prints on, its orientation and turn, the
// base-point and stop-offset corrections in dots, the paper-position
// compatibility switch, and the list of papers (register, edit, delete, free
// size) with a preview of the selected one.
#include <algorithm>
#include <cstring>

#include "driver/common/papers.h"
#include "driver/common/setting_ranges.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/paper/paperregister.h"
#include "driver/ui/paper/preview.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"

namespace {

constexpr int kDialog = DLG_PAPER_PAGE;
constexpr int kPaperList = 1005, kPortrait = 1000, kLandscape = 1001, kFlip = 1048;
constexpr int kRegister = 1046, kEdit = 1049, kDelete = 1047, kFreeSize = 1051, kReference = 1177;
constexpr int kPosition = 1178, kWholeView = 1061, kFlipPicture = 1060, kFeedCaption = 1062, kPaperCount = 1188;
// The six offset edits use shared EDIT_* ids, because FindSpinRange and the description and guide
// lookups are keyed on the edit id.
constexpr int kVerticalBase = EDIT_VERTICAL_BASE, kHorizonBase = EDIT_HORIZON_BASE, kCutOffset = EDIT_CUT_OFFSET;
constexpr int kPeelOffset = EDIT_PEEL_OFFSET, kTearOffset = EDIT_TEAR_OFFSET, kPitchOffset = EDIT_PITCH_OFFSET;
// The up-down ids are contiguous and match the SpinId column of kOffsetEdits; the page descriptor
// hands the range to RunPage.
constexpr int kFirstSpin = 1101, kLastSpin = 1106;
constexpr int kFlipBitmap = 159;
constexpr int kPitchGuideNoSensor = 164;
constexpr WCHAR kStartText[] = u"ここにマウスカーソルのある 入力項目についての説明が表示されます。";
// Names are cut to 63 characters for the list, with a terminator added in FillPaperCombo.
constexpr int kNameChars = 63;  // a paper name as the lists show it

// One offset edit, its up-down and its DRVEXTRA field. The member pointer lets one loop fill,
// check and read back all six offsets.
struct OffsetEdit {
    int EditId;
    int SpinId;
    SHORT DRVEXTRA::*Field;
};
constexpr OffsetEdit kOffsetEdits[] = {
    {kVerticalBase, 1101, &DRVEXTRA::VerticalBase}, {kHorizonBase, 1102, &DRVEXTRA::HorizonBase},
    {kCutOffset, 1103, &DRVEXTRA::CutOffset},       {kPeelOffset, 1104, &DRVEXTRA::PeelOffset},
    {kTearOffset, 1105, &DRVEXTRA::TearOffset},     {kPitchOffset, 1106, &DRVEXTRA::PitchOffset},
};

// The stop offset each mechanism uses: continuous none, tear-off, cutter,
// peel, non-separate.
constexpr int kMechaOffset[MECHA_COUNT] = {0, kTearOffset, kCutOffset, kPeelOffset, kCutOffset};

// Returns null for any control that is not an offset edit; OnCommand relies on that to go on to
// the list and the buttons.
const OffsetEdit* FindOffsetEdit(int control) {
    for (const OffsetEdit& e : kOffsetEdits)
        if (e.EditId == control) return &e;
    return nullptr;
}

// No selection (CB_ERR) is read as row 0.
int Selection(HWND page) {
    LRESULT sel = SendDlgItemMessageW(page, kPaperList, CB_GETCURSEL, 0, 0);
    return sel < 0 ? 0 : static_cast<int>(sel);
}

// Orient 1 is portrait and any other value is landscape. For example, Orient 2 with Flip set gives
// picture 158, and Orient 1 without Flip gives 155.
int OrientationBitmap(const DRVEXTRA& ext) {
    bool portrait = ext.Orient == 1;
    return ext.Flip ? (portrait ? 157 : 158) : (portrait ? 155 : 156);
}

// Erasing the background makes the next paint redraw the whole preview.
void Redraw(HWND page) { InvalidateRect(GetDlgItem(page, IDC_PAGE_PREVIEW), nullptr, TRUE); }

void DefaultDescription(HWND page) { SetDlgItemTextW(page, IDC_DESCRIPTION_LINE, kStartText); }

void CopySelectedPaper(SHEETCONTEXT* context, int index) {
    // EditPaper is the paper that the preview and the registration dialog work on; it is a byte
    // copy of the chosen slot.
    std::memcpy(&context->Paper.EditPaper, PaperAt(context->Image, index), sizeof(PAPERINFO));
}

// The registered papers the list shows: PaperNum, within the 20 slots.
int ListedPapers(const DEVMODEIMAGE* image) { return std::clamp<int>(image->prn.PaperNum, 0, MAX_PAPERS); }

// Rebuilds the list: the registered names in slot order, then the free-size row last. The
// free-size row's index therefore equals the number of listed papers.
void FillPaperCombo(HWND page, const DEVMODEIMAGE* image) {
    SendDlgItemMessageW(page, kPaperList, CB_RESETCONTENT, 0, 0);
    int listed = ListedPapers(image);
    for (int i = 0; i < listed; ++i) {
        // The buffer is one character longer and zeroed, so the copy of kNameChars characters
        // always ends in a terminator, even when a stored name fills its field.
        WCHAR name[kNameChars + 1] = {};
        std::memcpy(name, image->prn.Papers[i].PaperName, kNameChars * sizeof(WCHAR));
        SendDlgItemMessageW(page, kPaperList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessageW(page, kPaperList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FreePaperName));
    // A PaperID that names no listed paper selects the free size.
    int index = GetPaperIndex(image, image->dev.ext.PaperID);
    // Example: with 5 listed papers, a PaperID that GetPaperIndex cannot find (-1), or one whose
    // slot lies past the list, selects row 5, the free size.
    if (index < 0 || index >= listed) index = listed;
    SendDlgItemMessageW(page, kPaperList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// `first` also pairs the edits with their up-downs (at WM_INITDIALOG).
void InitPaperPage(HWND page, SHEETCONTEXT* context, BOOL first) {
    DRVEXTRA& ext = context->Image->dev.ext;
    ClearPreviewState(context);
    context->Paper.LastSizeEdit = 0;
    StartDescriptionLine(page, context, kDialog, kStartText);
    FillPaperCombo(page, context->Image);
    // PaperIndex mirrors the list's selection, so later handlers can copy or edit that slot.
    context->Paper.PaperIndex = static_cast<SHORT>(Selection(page));
    CheckDlgButton(page, kPortrait, ext.Orient == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kLandscape, ext.Orient == 1 ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(page, kFlip, ext.Flip ? BST_CHECKED : BST_UNCHECKED);
    // Each edit gets its range from FindSpinRange and its value from its DRVEXTRA field. The
    // up-downs are paired with the edits only when first is TRUE.
    for (const OffsetEdit& e : kOffsetEdits) {
        SHORT maximum = 0, minimum = 0;
        FindSpinRange(e.EditId, &maximum, &minimum);
        InitSpinEdit(page, kDialog, e.SpinId, minimum, maximum, ext.*(e.Field), UNIT_PLAIN, first);
    }
    CheckDlgButton(page, kPosition, ext.Position ? BST_CHECKED : BST_UNCHECKED);
    int mecha = context->Image->prn.Mecha;
    int stop = mecha >= 0 && mecha < MECHA_COUNT ? kMechaOffset[mecha] : 0;
    // Exactly one or none of cut, peel and tear is enabled. For example, mechanism 3 enables the
    // peel offset and disables the other two.
    for (int control : {kCutOffset, kPeelOffset, kTearOffset}) EnableDlgItem(page, control, control == stop);
    // In the document and advanced modes the list cannot be changed: register, edit, delete and
    // the compatibility switch are disabled. Free-size editing stays available.
    if (context->Access.SheetMode == SHEETMODE_DOCUMENT || context->Access.SheetMode == SHEETMODE_ADVANCED)
        for (int control : {kRegister, kEdit, kDelete, kPosition}) EnableDlgItem(page, control, FALSE);
    context->Preview.LabelBitmap = static_cast<WORD>(OrientationBitmap(ext));
    CopySelectedPaper(context, context->Paper.PaperIndex);
    Redraw(page);
    WCHAR format[64] = {}, text[64] = {};
    // String 2435 carries a %d that takes the slot count, so the line states how many papers can
    // be registered.
    LoadStringW(GetDriverInstance(), 2435, format, 64);
    FormatTextW(text, 64, format, MAX_PAPERS);
    SetDlgItemTextW(page, kPaperCount, text);
    // Runs last, so permission checks can disable controls that the steps above enabled.
    DisableWithoutPermission(page, context, kDialog);
}

// The working image has the paper list; after a dialog or a deletion the page
// shows it again and previews the paper now selected.
void ShowPaperAgain(HWND page, SHEETCONTEXT* context) {
    FillPaperCombo(page, context->Image);
    context->Paper.PaperIndex = static_cast<SHORT>(Selection(page));
    CopySelectedPaper(context, context->Paper.PaperIndex);
}

INT_PTR OpenRegistration(HWND page, SHEETCONTEXT* context, SHORT mode) {
    // The mode is stored in the context before the dialog opens, because the dialog gets only the
    // context as its parameter. Callers treat 1 (IDOK) as accepted.
    context->Paper.PaperEditMode = mode;
    return OpenModalDialog(page, DLG_PAPER_REGISTER, context);
}

// Zeroing LastSizeEdit clears the record of a focused offset edit, since focus went to the dialog.
// The page is marked changed here; OnEdit calls this whatever the dialog answered.
void AfterRegistration(HWND page, SHEETCONTEXT* context) {
    context->Paper.LastSizeEdit = 0;
    Redraw(page);
    MarkPageChanged(page);
}

void OnRegister(HWND page, SHEETCONTEXT* context) {
    // A full list is refused with message 2200 before the dialog opens.
    if (context->Image->prn.PaperNum >= MAX_PAPERS) {
        ShowMessageById(page, 2200, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ClearPreviewState(context);
    if (OpenRegistration(page, context, PAPEREDIT_NEW) == 1) {
        // A new paper can change the list, so it is rebuilt and the preview follows the row now
        // selected.
        ShowPaperAgain(page, context);
        ClearPreviewState(context);
        AfterRegistration(page, context);
    }
    // The description line goes back to its start text whether the dialog was accepted or not.
    DefaultDescription(page);
}

void OnEdit(HWND page, SHEETCONTEXT* context) {
    context->Paper.PaperIndex = static_cast<SHORT>(Selection(page));
    ClearPreviewState(context);
    // A registered row is copied into EditPaper and edited in registered mode. The free-size row
    // opens in free mode instead, and on acceptance EditPaper is reloaded from the image's
    // FreePaper, so the preview shows the new free size.
    if (IsRegisteredPaperIndex(context->Image, context->Paper.PaperIndex)) {
        CopySelectedPaper(context, context->Paper.PaperIndex);
        if (OpenRegistration(page, context, PAPEREDIT_REGISTERED) == 1) ShowPaperAgain(page, context);
    } else if (OpenRegistration(page, context, PAPEREDIT_FREE) == 1) {
        std::memcpy(&context->Paper.EditPaper, &context->Image->dev.ext.FreePaper, sizeof(PAPERINFO));
    }
    AfterRegistration(page, context);
    DefaultDescription(page);
}

// Always opens in free mode, whatever row is selected. On acceptance EditPaper is copied again
// from the selected slot.
void OnFreeSize(HWND page, SHEETCONTEXT* context) {
    context->Paper.PaperIndex = static_cast<SHORT>(Selection(page));
    ClearPreviewState(context);
    if (OpenRegistration(page, context, PAPEREDIT_FREE) == 1) {
        CopySelectedPaper(context, context->Paper.PaperIndex);
        ClearPreviewState(context);
        AfterRegistration(page, context);
    }
    DefaultDescription(page);
}

void OnDelete(HWND page, SHEETCONTEXT* context) {
    DEVMODEIMAGE* image = context->Image;
    int index = Selection(page);
    // Refused with message 2201 for the free-size row or any index that is not registered, for a
    // paper with UserDef 0, or when only one paper is left.
    if (!IsRegisteredPaperIndex(image, index) || image->prn.Papers[index].UserDef == 0 || image->prn.PaperNum <= 1) {
        ShowMessageById(page, 2201, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    WCHAR caption[64] = {}, tail[128] = {}, text[256] = {};
    LoadStringW(GetDriverInstance(), 2103, caption, 64);
    LoadStringW(GetDriverInstance(), 2102, tail, 128);
    WCHAR name[PAPERNAME_CHARS + 1] = {};
    std::memcpy(name, image->prn.Papers[index].PaperName, sizeof image->prn.Papers[index].PaperName);
    // The confirmation reads as the paper's name followed by string 2102, under the caption 2103.
    // Anything but OK leaves the list as it was.
    FormatTextW(text, 256, u"%s%s", name, tail);
    if (MessageBoxW(page, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
    // DeletePaper shifts the later slots down. The list is then rebuilt from the image, so the
    // selection is taken from the new list.
    DeletePaper(image, index);
    SendDlgItemMessageW(page, kPaperList, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    FillPaperCombo(page, image);
    context->Paper.PaperIndex = static_cast<SHORT>(Selection(page));
    // Copies the slot at the deleted index, which now holds the paper that followed it.
    CopySelectedPaper(context, index);
    Redraw(page);
    context->Paper.LastSizeEdit = 0;
    MarkPageChanged(page);
}

void OnWholeView(HWND page, SHEETCONTEXT* context) {
    // Draws the whole preview of EditPaper, then the base lines over it.
    DrawPaperPreview(page, context, &context->Paper.EditPaper, &context->Preview.Geometry, IDC_PAGE_PREVIEW, TRUE);
    for (int control : {kHorizonBase, kVerticalBase, kPitchOffset})
        DrawBaseLine(page, context, &context->Preview.Geometry, control);
    int mecha = context->Image->prn.Mecha;
    // The stop line follows the mechanism: 2 draws the cut offset, 3 the peel offset, and any
    // other value the tear offset.
    int stop = mecha == 2 ? kCutOffset : mecha == 3 ? kPeelOffset : kTearOffset;
    DrawBaseLine(page, context, &context->Preview.Geometry, stop);
}

void HandleOffsetEdit(HWND page, SHEETCONTEXT* context, int control, WORD code, SHORT stored) {
    // Ignored while InitPaperPageOnce fills the edits, so setting their text does not mark the
    // page changed.
    if (context->Paper.Initialising) return;
    switch (code) {
        case EN_SETFOCUS: {
            context->Paper.LastSizeEdit = control;
            int picture = FindGuideBitmap(page, kDialog, control);
            // The pitch offset has its own guide picture when SensorKind is 0.
            if (control == kPitchOffset && context->Image->dev.ext.SensorKind == 0) picture = kPitchGuideNoSensor;
            context->Preview.GuideBitmap = static_cast<WORD>(picture);
            DrawGuideBitmap(page, picture, IDC_PAGE_PREVIEW);
            DescribeControl(page, context, control);
            return;
        }
        // Losing focus clears the record of the focused offset edit.
        case EN_KILLFOCUS: context->Paper.LastSizeEdit = 0; return;
        case EN_UPDATE: {
            // Text that is not an integer is left as typed and changes nothing.
            if (!CheckIntegerEdit(page, kDialog, control)) return;
            LONG value = GetEditValue(page, kDialog, control, UNIT_PLAIN);
            // stored is the DRVEXTRA field, which changes only in ReadPaperPage, so text equal to
            // the last read value marks nothing.
            if (value == stored) return;
            SHORT maximum = 0, minimum = 0;
            FindSpinRange(control, &maximum, &minimum);
            // A value inside the FindSpinRange bounds marks the page changed. One outside them
            // replaces the text with the stored value; for example, typing 500 when the maximum is
            // lower restores the field's value.
            if (value >= minimum && value <= maximum) {
                MarkPageChanged(page);
            } else {
                WCHAR text[FIXED_TEXT_CHARS];
                SetDlgItemTextW(page, control, FormatUnitValue(stored, text, UNIT_PLAIN));
            }
            return;
        }
        default: return;
    }
}

void OnCommand(HWND page, SHEETCONTEXT* context, int control, WORD code) {
    DRVEXTRA& ext = context->Image->dev.ext;
    // Offset edits are matched first and get their stored field value. The paper list comes next,
    // and only then the buttons.
    if (const OffsetEdit* e = FindOffsetEdit(control)) {
        HandleOffsetEdit(page, context, control, code, ext.*(e->Field));
        return;
    }
    if (control == kPaperList) {
        if (code == CBN_SETFOCUS) DescribeControl(page, context, control);
        if (code != CBN_SELCHANGE) return;
        int index = Selection(page);
        // A new row changes PaperID at once, not only when the page is read, and the preview
        // follows the row.
        ext.PaperID = PaperIndexToId(context->Image, index);
        context->Paper.PaperIndex = static_cast<SHORT>(index);
        CopySelectedPaper(context, index);
        Redraw(page);
        MarkPageChanged(page);
        return;
    }
    // Every remaining control is a button or checkbox and acts only on clicks, each of which first
    // shows its description.
    if (code != BN_CLICKED) return;
    DescribeControl(page, context, control);
    switch (control) {
        case kPortrait:
        case kLandscape:
        case kFlip:
            // Flip follows the checkbox state. Orient becomes 1 for portrait and 2 for landscape.
            // Either change picks a new label picture.
            if (control == kFlip) ext.Flip = IsButtonChecked(page, kFlip) ? 1 : 0;
            else ext.Orient = control == kPortrait ? 1 : 2;
            context->Preview.LabelBitmap = static_cast<WORD>(OrientationBitmap(ext));
            Redraw(page);
            MarkPageChanged(page);
            return;
        case kRegister: OnRegister(page, context); return;
        case kEdit: OnEdit(page, context); return;
        case kFreeSize: OnFreeSize(page, context); return;
        case kDelete: OnDelete(page, context); return;
        // The reference flag lives in the context, not in the image, so toggling it does not mark
        // the page changed.
        case kReference: context->Paper.ReferenceFlag = IsButtonChecked(page, kReference) ? TRUE : FALSE; return;
        case kPosition: MarkPageChanged(page); return;
        case kWholeView: OnWholeView(page, context); return;
        default: return;
    }
}

BOOL ReadPaperPage(HWND page, SHEETCONTEXT* context) {
    DRVEXTRA& ext = context->Image->dev.ext;
    // The free-size row, or any row, is turned back into an id with PaperIndexToId.
    ext.PaperID = PaperIndexToId(context->Image, Selection(page));
    ext.Orient = IsButtonChecked(page, kPortrait) ? 1 : 2;
    ext.Flip = IsButtonChecked(page, kFlip) ? 1 : 0;
    for (const OffsetEdit& e : kOffsetEdits)
        ext.*(e.Field) = SpinPosition(page, e.SpinId);
    ext.Position = IsButtonChecked(page, kPosition) ? 1 : 0;
    RefreshPublicFields(context, page);
    return TRUE;
}

// Paints the three owner-drawn controls of the page: the flip picture, the feed-direction caption
// and the paper preview.
void OnDrawItem(HWND page, SHEETCONTEXT* context, const DRAWITEMSTRUCT* item) {
    switch (item->CtlID) {
        case kFlipPicture: DrawBitmapResource(item->hDC, kFlipBitmap, &item->rcItem); return;
        case kFeedCaption: DrawFeedDirection(item); return;
        case IDC_PAGE_PREVIEW:
            DrawPaperPreview(page, context, &context->Paper.EditPaper, &context->Preview.Geometry, IDC_PAGE_PREVIEW,
                             TRUE);
            return;
        default: return;
    }
}

// Refilling passes FALSE, so the edits are not paired with their up-downs a second time.
void RefillPaperPage(HWND page, SHEETCONTEXT* context) { InitPaperPage(page, context, FALSE); }

}  // namespace

// An index that is not registered is ignored. Otherwise the slots after index move down one, the
// last slot is zeroed and PaperNum drops by one. With the 20 slots, deleting index 3 moves the 16
// papers in slots 4 to 19.
void DeletePaper(DEVMODEIMAGE* image, int index) {
    if (!IsRegisteredPaperIndex(image, index)) return;
    PRINTEREXTRA& prn = image->prn;
    std::memmove(&prn.Papers[index], &prn.Papers[index + 1],
                 static_cast<size_t>(MAX_PAPERS - 1 - index) * sizeof(PAPERINFO));
    std::memset(&prn.Papers[MAX_PAPERS - 1], 0, sizeof(PAPERINFO));
    --prn.PaperNum;
}

namespace {

// The first init on WM_INITDIALOG. A null context is ignored. The Initialising flag is raised only
// around InitPaperPage, so the edit notifications that filling causes are ignored.
void InitPaperPageOnce(HWND page, SHEETCONTEXT* context) {
    if (context == nullptr) return;
    std::memset(&context->Paper.EditPaper, 0, sizeof context->Paper.EditPaper);
    context->Paper.Initialising = TRUE;
    context->Paper.ReferenceFlag = FALSE;
    context->Preview.WholeView = FALSE;
    // The preview control is disabled, so it takes no input or focus; it is only painted through
    // OnDrawItem.
    EnableDlgItem(page, IDC_PAGE_PREVIEW, FALSE);
    SetDlgItemTextW(page, kWholeView, u"全体図表示");
    InitPaperPage(page, context, TRUE);
    context->Paper.Initialising = FALSE;
}

// Like the operation page, but with an owner-draw handler for the preview and pictures, a refill
// that skips the up-down pairing, and the up-down id range kFirstSpin..kLastSpin.
constexpr PAGEDESC kPaperPage{
    InitPaperPageOnce,
    [](HWND page, SHEETCONTEXT* context, int control, WORD code) -> BOOL {
        OnCommand(page, context, control, code);
        return TRUE;
    },
    [](HWND page, SHEETCONTEXT* context, const DRAWITEMSTRUCT* item) -> BOOL {
        OnDrawItem(page, context, item);
        return TRUE;
    },
    RefillPaperPage,
    ReadPaperPage,
    PageApply::ResultThenFonts,
    kFirstSpin,
    kLastSpin,
    false,
};

}  // namespace

INT_PTR PaperPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kPaperPage, page, msg, wParam, lParam);
}
