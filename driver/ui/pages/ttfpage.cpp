// The TrueType page: the four TrueType faces the printer substitutes with its
// own fonts, and the detail dialog of each. On apply it writes the TrueType
// tables and the create fonts the sheet loaded.
#include <cstring>
#include <initializer_list>

#include "driver/ui/fonts/fonts.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/sheet/fontdata.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"

namespace {

// Control and message ids of the page's dialog resource; the three barcode controls share the
// dialog but are hidden on this page.
constexpr int IDC_BARCODE_GROUP = 1201;
constexpr int IDC_BARCODE_LIST = 1197;
constexpr int IDC_BARCODE_DETAIL = 1196;
constexpr int IDC_FACES = 1198;
constexpr int IDC_DETAIL = 1199;
constexpr int MSG_SELECT_FONT = 2490;

// Lists the sheet's own font table only when every one of its AGFA_FONT_COUNT entries has a name.
// If any entry is blank, the list shows the defaults that SetAgfaFontDefaults writes into a zeroed
// local array instead, and the sheet's table is left unchanged.
void InitTrueTypePage(HWND page, SHEETCONTEXT* context) {
    StartDescriptionLine(page, context, DLG_TRUETYPE_PAGE, FONT_START_TEXT);
    for (int id : {IDC_BARCODE_LIST, IDC_BARCODE_DETAIL, IDC_BARCODE_GROUP}) HideDialogControl(page, id);
    CREATEFONT defaults[AGFA_FONT_COUNT];
    std::memset(defaults, 0, sizeof defaults);
    SetAgfaFontDefaults(defaults);
    bool named = true;
    // A single empty name is enough to switch the whole list to the defaults.
    for (const CREATEFONT& f : context->TrueType.AgfaFontTable) named = named && f.Deco.DecoFontName[0] != 0;
    const CREATEFONT* shown = named ? context->TrueType.AgfaFontTable : defaults;
    HWND list = GetDlgItem(page, IDC_FACES);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < AGFA_FONT_COUNT; ++i) {
        WCHAR name[FONTNAME_CHARS] = {};
        // The name is copied into a fixed buffer and its last character forced to zero, so the
        // list always gets a terminated string even when the stored name fills the buffer.
        std::memcpy(name, shown[i].Deco.DecoFontName, sizeof name);
        name[FONTNAME_CHARS - 1] = 0;
        SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    }
    EnableWindow(list, TRUE);
    // Starts with no selection (index -1), so Detail refuses until the user picks a face.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void Detail(HWND page, SHEETCONTEXT* context) {
    // LB_GETCURSEL returns a negative value when nothing is selected. The range check also keeps
    // sel a valid index into AgfaFontTable.
    LRESULT sel = SendDlgItemMessageW(page, IDC_FACES, LB_GETCURSEL, 0, 0);
    if (sel < 0 || sel >= AGFA_FONT_COUNT) {
        ShowMessageById(page, MSG_SELECT_FONT, MB_ICONEXCLAMATION);
        return;
    }
    context->Fonts.FontDialogMode = FONTDIALOG_TRUETYPE;
    // The font dialog works on the copy in EditFont. The table entry is overwritten only when
    // OpenFontDialog returns 1; any other result leaves the face unchanged.
    std::memcpy(&context->Fonts.EditFont, &context->TrueType.AgfaFontTable[sel], sizeof(CREATEFONT));
    if (OpenFontDialog(page, DLG_BARFONT, context) == 1) {
        std::memcpy(&context->TrueType.AgfaFontTable[sel], &context->Fonts.EditFont, sizeof(CREATEFONT));
        MarkPageChanged(page);
    }
    // Puts this page's description table back after the font dialog has run.
    context->Dialogs.CurrentDescription = FindDescriptionTable(DLG_TRUETYPE_PAGE);
}

constexpr PAGEDESC kTrueTypePage{
    [](HWND page, SHEETCONTEXT* context) {
        if (context == nullptr) return;
        // Detail stays usable only in preferences mode; the permission rows may disable further
        // controls.
        if (context->Access.SheetMode != SHEETMODE_PREFERENCES) EnableDlgItem(page, IDC_DETAIL, FALSE);
        DisableWithoutPermission(page, context, DLG_TRUETYPE_PAGE);
    },
    [](HWND page, SHEETCONTEXT* context, int control, WORD code) -> BOOL {
        if (code == BN_CLICKED || code == LBN_SELCHANGE)
            DescribeControl(page, context, control);
        // Every command is reported as handled, whether or not it was acted on.
        if (control == IDC_DETAIL && code == BN_CLICKED) Detail(page, context);
        return TRUE;
    },
    nullptr,
    InitTrueTypePage,
    ReadPublicFields,
    PageApply::TrueTypeTables,
    0,
    0,
    false,
};

}  // namespace

INT_PTR TrueTypePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RunPage(kTrueTypePage, page, msg, wParam, lParam);
}
