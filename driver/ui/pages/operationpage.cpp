// The operation-mode page: print speed, sensor, issue mode, dithering, colour
// text, the one-page-at-a-time switch (also kept in the registry value
// SyncPrint, written whenever the page is left) and the driver-settings
// precedence; the halftone and colour adjustment dialogs.
#include "driver/common/settings.h"
#include "driver/ui/device/htui.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/settings/syncprint.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/sim/registry.h"
#include "platform/sim/security.h"
#include "platform/ui/commctrl.h"

namespace {

constexpr int kDialog = DLG_OPERATION_PAGE;
// Combo boxes whose rows map through option tables to DRVEXTRA values, with the same tables in
// InitOperationPage and ReadOperationPage.
constexpr int kSpeed = 1032, kSensor = 1035, kMoveMode = 1036;
// The dither radio ids are not in value order: Fine is 1003 and line art is 1002. kDitherRadios
// and the chain in ReadOperationPage restore the value order 0 to 3.
constexpr int kDitherNone = 1000, kDitherCoarse = 1001, kDitherLineArt = 1002, kDitherFine = 1003;
constexpr int kColorText = 1024, kMonochromeText = 1028;
// kLineByCommand is only checked from the image at init; ReadOperationPage never reads it back.
constexpr int kSyncPrint = 1195, kCompulsory = 1196, kLineByCommand = 1207;
constexpr int kHalftone = 1192, kColorAdjust = 1180;

// The radio of each Dither value, in value order.
constexpr int kDitherRadios[] = {kDitherNone, kDitherCoarse, kDitherFine, kDitherLineArt};
// The description of the issue-mode list, by mechanism.
constexpr int kMoveModeDescription[] = {2485, 2488, 2480, 2481, 2479};

// Maps a mechanism to the description id shown when the issue-mode combo takes focus. A mechanism
// outside 0..MECHA_COUNT-1 falls back to the first entry rather than indexing past the table.
int MoveModeDescription(int mecha) {
    return mecha >= 0 && mecha < MECHA_COUNT ? kMoveModeDescription[mecha] : kMoveModeDescription[0];
}

SHORT SelectedValue(HWND page, int control, const OPTIONENTRY* table) {
    // CB_GETCURSEL answers a negative value (CB_ERR) when no row is selected; row 0 is read then,
    // so the first value of the table is stored.
    LRESULT row = SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0);
    return GetOptionValue(table, row < 0 ? 0 : static_cast<int>(row));
}

void SelectValue(HWND page, int control, const OPTIONENTRY* table, int value) {
    SendDlgItemMessageW(page, control, CB_SETCURSEL, static_cast<WPARAM>(FindOptionIndex(table, value)), 0);
}

// Copies the page's controls into the working image's DRVEXTRA when the page is left. The dither
// chain tests None, Coarse and Fine, and anything else counts as line art (3). ColorText follows
// only the colour radio, since the monochrome radio is its pair.
BOOL ReadOperationPage(HWND page, SHEETCONTEXT* context) {
    DRVEXTRA& ext = context->Image->dev.ext;
    const PRINTEREXTRA& prn = context->Image->prn;
    // The speed table depends on the head density, as at init, so the selected row maps back to
    // the value it was filled from.
    ext.PrintSpeed = SelectedValue(page, kSpeed, GetSpeedTable(prn.HeadDensity));
    ext.CompulsorySet = IsButtonChecked(page, kCompulsory) ? 1 : 0;
    ext.SensorKind = SelectedValue(page, kSensor, SensorTable);
    ext.MoveMode = SelectedValue(page, kMoveMode, GetMoveModeTable(prn.Mecha));
    ext.Dither = IsButtonChecked(page, kDitherNone)     ? 0
                 : IsButtonChecked(page, kDitherCoarse) ? 1
                 : IsButtonChecked(page, kDitherFine)   ? 2
                                                      : 3;
    ext.ColorText = IsButtonChecked(page, kColorText) ? 1 : 0;
    ext.SyncPrint = IsButtonChecked(page, kSyncPrint) ? 1 : 0;
    // SyncPrint is kept in two places: in the image, and outside it through WriteSyncPrint. It is
    // written on every read, changed or not.
    WriteSyncPrint(context, ext.SyncPrint);
    RefreshPublicFields(context, page);
    return TRUE;
}

// The halftone library works on copies; the image takes them only when the
// dialog's answer accepts them (1 or more).
void RunHalftone(HWND page, SHEETCONTEXT* context) {
    // The defaults are a local copy of DefaultDevHTInfo, so the dialog can offer them without
    // touching the shared value.
    DEVHTINFO defaults = DefaultDevHTInfo;
    DEVHTINFO adjusted = context->Image->prn.HTInfo;
    DEVHTADJDATA data{0, RESOLUTION_X, RESOLUTION_Y, &defaults, &adjusted};
    // An answer below 1 (cancelled or failed) leaves the image's halftone data and the page's
    // changed state as they were.
    if (RunHalftoneDialog(context, &data, context->Access.Permission) < 1) return;
    context->Image->prn.HTInfo = adjusted;
    MarkPageChanged(page);
}

void RunColorAdjustment(HWND page, SHEETCONTEXT* context) {
    // Same pattern as RunHalftone: the dialog edits a copy, and the image's ColorAdjust is
    // replaced only when the answer is 1 or more.
    COLORADJUSTMENT adjusted = context->Image->dev.ext.ColorAdjust;
    if (RunColorAdjustmentDialog(context, &adjusted, context->Access.Permission) < 1) return;
    context->Image->dev.ext.ColorAdjust = adjusted;
    MarkPageChanged(page);
}

// Buttons count only on BN_CLICKED. The combos mark the page changed on CBN_SELCHANGE and describe
// themselves on CBN_SETFOCUS. The halftone and colour buttons mark the page only through their
// dialogs, and only when those are accepted.
void OnCommand(HWND page, SHEETCONTEXT* context, int control, WORD code) {
    switch (control) {
        case kDitherNone:
        case kDitherCoarse:
        case kDitherFine:
        case kDitherLineArt:
        case kColorText:
        case kMonochromeText:
        case kSyncPrint:
        case kCompulsory:
            if (code != BN_CLICKED) return;
            MarkPageChanged(page);
            DescribeControl(page, context, control);
            return;
        case kSpeed:
        case kSensor:
        case kMoveMode:
            if (code == CBN_SELCHANGE) MarkPageChanged(page);
            if (code == CBN_SETFOCUS)
                DescribeControl(page, context, control == kMoveMode ? MoveModeDescription(context->Image->prn.Mecha) : control);
            return;
        case kHalftone:
            if (code != BN_CLICKED) return;
            DescribeControl(page, context, control);
            RunHalftone(page, context);
            return;
        case kColorAdjust:
            if (code != BN_CLICKED) return;
            DescribeControl(page, context, control);
            RunColorAdjustment(page, context);
            return;
        default: return;
    }
}

BOOL IsUserAdministrator() {
    // Builds the well-known built-in Administrators SID: the NT authority with the built-in domain
    // and admins alias sub-authorities.
    SID_IDENTIFIER_AUTHORITY nt{{0, 0, 0, 0, 0, SECURITY_NT_AUTHORITY_VALUE}};
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &administrators))
        return FALSE;
    BOOL member = FALSE;
    // A null token makes CheckTokenMembership test the caller's own token. A failed call is taken
    // as "not a member", as is a failed SID allocation above.
    if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
    FreeSid(administrators);
    return member;
}

// Fills and sets every control from the working image. It serves both the first init (through the
// lambda in kOperationPage) and the refill slot.
void InitOperationPage(HWND page, SHEETCONTEXT* context) {
    DRVEXTRA& ext = context->Image->dev.ext;
    const PRINTEREXTRA& prn = context->Image->prn;
    StartDescriptionLine(page, context, kDialog, DESCRIPTION_START_TEXT);
    const OPTIONENTRY* speeds = GetSpeedTable(prn.HeadDensity);
    FillOptionCombo(page, kSpeed, speeds);
    SelectValue(page, kSpeed, speeds, ext.PrintSpeed);
    FillOptionCombo(page, kSensor, SensorTable);
    SelectValue(page, kSensor, SensorTable, ext.SensorKind);
    const OPTIONENTRY* moveModes = GetMoveModeTable(prn.Mecha);
    FillOptionCombo(page, kMoveMode, moveModes);
    SelectValue(page, kMoveMode, moveModes, ext.MoveMode);
    // Only the radio at index ext.Dither is checked. A Dither outside 0..3 leaves all four
    // unchecked.
    for (int value = 0; value < 4; ++value)
        CheckDlgButton(page, kDitherRadios[value], ext.Dither == value ? BST_CHECKED : BST_UNCHECKED);
    // The halftone button is shown only in the preferences sheet mode.
    if (context->Access.SheetMode != SHEETMODE_PREFERENCES) ShowWindow(GetDlgItem(page, kHalftone), SW_HIDE);
    CheckDlgButton(page, kColorText, ext.ColorText ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kMonochromeText, ext.ColorText ? BST_UNCHECKED : BST_CHECKED);
    // The image's SyncPrint is replaced by the stored value before the checkbox is set, so the
    // page shows what WriteSyncPrint last wrote.
    ext.SyncPrint = ReadSyncPrint(context);
    CheckDlgButton(page, kSyncPrint, ext.SyncPrint ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kLineByCommand, ext.LineByCommand ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kCompulsory, ext.CompulsorySet ? BST_CHECKED : BST_UNCHECKED);
    // Only administrators may change SyncPrint. The document and advanced modes below then disable
    // it, and the compulsory switch, for everyone.
    EnableDlgItem(page, kSyncPrint, IsUserAdministrator());
    if (context->Access.SheetMode == SHEETMODE_DOCUMENT || context->Access.SheetMode == SHEETMODE_ADVANCED) {
        EnableDlgItem(page, kSyncPrint, FALSE);
        EnableDlgItem(page, kCompulsory, FALSE);
    }
    // Runs last, so a permission check can disable controls that the steps above enabled.
    DisableWithoutPermission(page, context, kDialog);
}


// The first-init slot ignores a null context. The owner-draw slot is empty because this page draws
// nothing itself. The two zeros stand where the paper page gives its first and last up-down ids.
constexpr PAGEDESC kOperationPage{
    [](HWND page, SHEETCONTEXT* context) {
        if (context != nullptr) InitOperationPage(page, context);
    },
    [](HWND page, SHEETCONTEXT* context, int control, WORD code) -> BOOL {
        // Every WM_COMMAND is reported handled, whatever OnCommand did with it.
        OnCommand(page, context, control, code);
        return TRUE;
    },
    nullptr,
    InitOperationPage,
    ReadOperationPage,
    PageApply::ResultThenFonts,
    0,
    0,
    false,
};

}  // namespace

INT_PTR OperationPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kOperationPage, page, msg, wParam, lParam);
}
