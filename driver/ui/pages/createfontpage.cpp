// The create-font page: the decorated-font and barcode-font lists with their
// new, change and delete buttons. The lists live in the sheet context; they
// reach printer data when the sheet is applied.
#include <cstring>
#include <initializer_list>

#include "driver/ui/fonts/fonts.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/sheet/fontdata.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"

namespace {

// Keeps two lists of user-created fonts, decorated and barcode, whose combined count is capped at
// MAX_CREATE_FONTS, and shows each in a list box with its new, change, delete and reference
// controls. FontList bundles one list's control and dialog ids, so the fill, new, change and
// delete routines serve both lists through Records, Count and OtherCount. Edits go through a modal
// font dialog that works on the context's EditFont, EditIndex and FontDialogMode. Only a dialog
// result of 1 writes EditFont back into the records. Each edit ends by refilling the list or the
// whole page, so the button states follow the counts.
constexpr int IDC_DECO_LIST = 1131;
constexpr int IDC_BAR_LIST = 1132;
constexpr int IDC_DECO_NEW = 1133;
constexpr int IDC_DECO_CHANGE = 1047;
constexpr int IDC_DECO_DELETE = 1048;
constexpr int IDC_BAR_NEW = 1049;
constexpr int IDC_BAR_CHANGE = 1050;
constexpr int IDC_BAR_DELETE = 1051;
constexpr int IDC_BAR_REFERENCE = 1178;
constexpr int IDC_DECO_REFERENCE = 1179;
constexpr int IDC_LIMIT_TEXT = 1186;
constexpr int MSG_LIMIT = 2410, MSG_FONTS_UNREADABLE = 2524;
constexpr int MSG_DELETE = 2102;

// One of the two lists and the controls and dialog that go with it.
struct FontList {
    int ListId;
    int NewId;
    int ChangeId;
    int DeleteId;
    int ReferenceId;
    int DialogId;
    // Selects the barcode array, count and name field; it is the only field Records, Count and
    // OtherCount read.
    bool Barcode;
};
constexpr FontList kDecoList{IDC_DECO_LIST, IDC_DECO_NEW, IDC_DECO_CHANGE, IDC_DECO_DELETE, IDC_DECO_REFERENCE,
                             DLG_DECOFONT, false};
constexpr FontList kBarList{IDC_BAR_LIST, IDC_BAR_NEW, IDC_BAR_CHANGE, IDC_BAR_DELETE, IDC_BAR_REFERENCE,
                            DLG_BARFONT, true};

// May return null; every caller checks before indexing.
CREATEFONT* Records(SHEETCONTEXT* context, const FontList& list) {
    return list.Barcode ? context->Fonts.BarFonts : context->Fonts.DecoFonts;
}
// Returned by reference so FillList, NewFont and DeleteFont can change the stored count in place.
LONG& Count(SHEETCONTEXT* context, const FontList& list) {
    return list.Barcode ? context->Fonts.BarFontCount : context->Fonts.DecoFontCount;
}
// The other list's count is used for the shared cap: a list may grow only while its count plus
// this one stays below MAX_CREATE_FONTS.
LONG OtherCount(const SHEETCONTEXT* context, const FontList& list) {
    return list.Barcode ? context->Fonts.DecoFontCount : context->Fonts.BarFontCount;
}

void FillList(HWND page, SHEETCONTEXT* context, const FontList& list) {
    HWND box = GetDlgItem(page, list.ListId);
    SendMessageW(box, LB_RESETCONTENT, 0, 0);
    CREATEFONT* records = Records(context, list);
    LONG& count = Count(context, list);
    LONG taken = 0;
    if (records != nullptr) {
        // Stops at the stored count or when both lists together would reach the cap. InitPage
        // fills the decorated list first, so if the cap were 32 with 30 decorated and 5 barcode
        // fonts, the decorated loop stops at 27 (27 + 5 = 32), and then all 5 barcode fonts fit.
        while (taken < count && taken + OtherCount(context, list) < MAX_CREATE_FONTS) {
            WCHAR name[FONTNAME_CHARS] = {};
            // Copies the whole fixed-size name field and then forces its last character to zero,
            // so a name stored without a terminator still ends inside the buffer.
            std::memcpy(name, list.Barcode ? records[taken].Bar.BarFontName : records[taken].FontName, sizeof name);
            name[FONTNAME_CHARS - 1] = 0;
            SendMessageW(box, LB_INSERTSTRING, static_cast<WPARAM>(taken), reinterpret_cast<LPARAM>(name));
            ++taken;
        }
    }
    // Writes the shown count back, so records past the cap are dropped from the context, not just
    // hidden.
    count = taken;
    // The first entry is selected so change and delete have a target; with no entries those
    // buttons are disabled below.
    if (taken > 0) SendMessageW(box, LB_SETCURSEL, 0, 0);
    BOOL any = taken > 0 ? TRUE : FALSE;
    EnableDlgItem(page, list.ReferenceId, any);
    EnableDlgItem(page, list.ChangeId, any);
    EnableDlgItem(page, list.DeleteId, any);
}

// New is offered for both lists only while the combined count is below the cap.
void EnableNewFontButtons(HWND page, const SHEETCONTEXT* context) {
    BOOL room = context->Fonts.DecoFontCount + context->Fonts.BarFontCount < MAX_CREATE_FONTS ? TRUE : FALSE;
    EnableDlgItem(page, IDC_DECO_NEW, room);
    EnableDlgItem(page, IDC_BAR_NEW, room);
}

void FillDecoFontList(HWND page, SHEETCONTEXT* context) { FillList(page, context, kDecoList); }

void FillBarFontList(HWND page, SHEETCONTEXT* context) { FillList(page, context, kBarList); }

// Rebuilds the whole page from the context; it is also the page's refill routine and runs after
// every new or change dialog.
void InitPage(HWND page, SHEETCONTEXT* context) {
    context->Dialogs.CurrentDescription = FindDescriptionTable(DLG_CREATEFONT_PAGE);
    WCHAR format[MESSAGE_TEXT_CHARS + 1] = {};
    LoadMessageText(format, MSG_LIMIT, MESSAGE_TEXT_CHARS + 1);
    WCHAR text[MESSAGE_TEXT_CHARS + 1] = {};
    // The limit text is a loaded message format filled in with MAX_CREATE_FONTS.
    FormatTextW(text, MESSAGE_TEXT_CHARS + 1, format, MAX_CREATE_FONTS);
    SetDlgItemTextW(page, IDC_LIMIT_TEXT, text);
    EnableNewFontButtons(page, context);
    FillDecoFontList(page, context);
    FillBarFontList(page, context);
    // Changes are not offered where they could not be stored: outside
    // printing preferences, and when the stored fonts could not all be read.
    if (context->Access.SheetMode != SHEETMODE_PREFERENCES || !context->Fonts.CreateFontsLoaded) {
        for (int id : {IDC_DECO_NEW, IDC_DECO_CHANGE, IDC_DECO_DELETE, IDC_BAR_NEW, IDC_BAR_CHANGE, IDC_BAR_DELETE})
            EnableDlgItem(page, id, FALSE);
    }
    // Runs last, so permission limits override any enabling done above.
    DisableWithoutPermission(page, context, DLG_CREATEFONT_PAGE);
}

int SelectedIndex(HWND page, const FontList& list, LONG count) {
    LRESULT sel = SendDlgItemMessageW(page, list.ListId, LB_GETCURSEL, 0, 0);
    // A negative LB_GETCURSEL result (no selection) or an out-of-range row falls back to row 0, so
    // for a positive count the index is always below count.
    return sel >= 0 && sel < count ? static_cast<int>(sel) : 0;
}

void NewFont(HWND page, SHEETCONTEXT* context, const FontList& list) {
    CREATEFONT* records = Records(context, list);
    LONG& count = Count(context, list);
    // Without a records array nothing can be added, and the dialog is not opened.
    if (records == nullptr) return;
    context->Fonts.FontDialogMode = FONTDIALOG_NEW;
    // The barcode dialog sets its own defaults for a font that is not a copy.
    if (!list.Barcode) std::memset(&context->Fonts.EditFont, 0, sizeof context->Fonts.EditFont);
    // EDITINDEX_NEW marks the edit as having no existing record.
    context->Fonts.EditIndex = EDITINDEX_NEW;
    context->Fonts.EditFontCopied = FALSE;
    BOOL reference = list.Barcode ? context->Fonts.BarReference : context->Fonts.DecoReference;
    // With reference on, the selected record becomes the template: it is copied whole and only its
    // name is cleared, and EditFontCopied tells the dialog that EditFont holds a copy.
    if (reference && count > 0) {
        std::memcpy(&context->Fonts.EditFont, &records[SelectedIndex(page, list, count)], sizeof(CREATEFONT));
        std::memset(context->Fonts.EditFont.FontName, 0, sizeof context->Fonts.EditFont.FontName);
        context->Fonts.EditFontCopied = TRUE;
    }
    // The cap is checked again after the dialog, so a result of 1 adds nothing when the lists are
    // already full.
    if (OpenFontDialog(page, list.DialogId, context) == 1 && count + OtherCount(context, list) < MAX_CREATE_FONTS) {
        // Appends at the end and raises the stored count through the reference.
        std::memcpy(&records[count++], &context->Fonts.EditFont, sizeof(CREATEFONT));
        FillList(page, context, list);
        EnableNewFontButtons(page, context);
        MarkPageChanged(page);
    }
    // Cleared after the dialog so the next dialog does not see a leftover copy flag.
    context->Fonts.EditFontCopied = FALSE;
    // The whole page is rebuilt whatever the dialog returned.
    InitPage(page, context);
}

void ChangeFont(HWND page, SHEETCONTEXT* context, const FontList& list) {
    CREATEFONT* records = Records(context, list);
    // A copy of the count, because changing a record never alters it.
    LONG count = Count(context, list);
    if (records == nullptr || count <= 0) return;
    int index = SelectedIndex(page, list, count);
    context->Fonts.FontDialogMode = FONTDIALOG_CHANGE;
    context->Fonts.EditIndex = index;
    // The dialog edits a copy; the record is overwritten only on result 1, so a cancel leaves it
    // as it was.
    std::memcpy(&context->Fonts.EditFont, &records[index], sizeof(CREATEFONT));
    if (OpenFontDialog(page, list.DialogId, context) == 1) {
        std::memcpy(&records[index], &context->Fonts.EditFont, sizeof(CREATEFONT));
        FillList(page, context, list);
        MarkPageChanged(page);
    }
    InitPage(page, context);
}

void DeleteFont(HWND page, SHEETCONTEXT* context, const FontList& list) {
    CREATEFONT* records = Records(context, list);
    LONG& count = Count(context, list);
    if (records == nullptr || count <= 0) return;
    int index = SelectedIndex(page, list, count);
    WCHAR caption[80] = {};
    // The page's own title is used as the message box caption.
    GetWindowTextW(page, caption, 80);
    WCHAR name[FONTNAME_CHARS] = {};
    std::memcpy(name, records[index].FontName, sizeof name);
    name[FONTNAME_CHARS - 1] = 0;
    WCHAR question[MESSAGE_TEXT_CHARS + 1] = {};
    LoadMessageText(question, MSG_DELETE, MESSAGE_TEXT_CHARS + 1);
    WCHAR text[MESSAGE_TEXT_CHARS + FONTNAME_CHARS + 1] = {};
    // The prompt is the font name followed by the loaded question; text is sized to hold both.
    FormatTextW(text, sizeof text / sizeof text[0], u"%s%s", name, question);
    if (MessageBoxW(page, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK) {
        // Shifts the later records down one place: with count 5 and index 1, records 2 to 4 move
        // to 1 to 3, and record 4 is then zeroed.
        std::memmove(&records[index], &records[index + 1], sizeof(CREATEFONT) * static_cast<size_t>(count - index - 1));
        std::memset(&records[count - 1], 0, sizeof(CREATEFONT));
        --count;
        EnableNewFontButtons(page, context);
        MarkPageChanged(page);
    }
    // Refilled on cancel as well, which also resets the selection to the first entry.
    FillList(page, context, list);
}

// Each command first updates the description line and then dispatches on the control id; the
// reference check boxes only record their state for the next NewFont.
void Command(HWND page, SHEETCONTEXT* context, int control) {
    DescribeControl(page, context, control);
    switch (control) {
        case IDC_DECO_NEW: NewFont(page, context, kDecoList); break;
        case IDC_BAR_NEW: NewFont(page, context, kBarList); break;
        case IDC_DECO_CHANGE: ChangeFont(page, context, kDecoList); break;
        case IDC_BAR_CHANGE: ChangeFont(page, context, kBarList); break;
        case IDC_DECO_DELETE: DeleteFont(page, context, kDecoList); break;
        case IDC_BAR_DELETE: DeleteFont(page, context, kBarList); break;
        case IDC_DECO_REFERENCE:
            context->Fonts.DecoReference = IsButtonChecked(page, IDC_DECO_REFERENCE);
            break;
        case IDC_BAR_REFERENCE:
            context->Fonts.BarReference = IsButtonChecked(page, IDC_BAR_REFERENCE);
            break;
        default: break;
    }
}

}  // namespace

// Picks the dialog procedure from the dialog id. An unknown id returns 2 without showing a dialog,
// and callers act only on 1. The context is passed to the dialog as its creation parameter.
INT_PTR OpenFontDialog(HWND page, int dialogId, SHEETCONTEXT* context) {
    DLGPROC proc = dialogId == DLG_DECOFONT ? DecoFontDlgProc : dialogId == DLG_BARFONT ? BarFontDlgProc : nullptr;
    if (proc == nullptr) return 2;
    return RunDialogBox(GetDriverInstance(), page, dialogId, proc, reinterpret_cast<LPARAM>(context));
}

namespace {

constexpr PAGEDESC kCreateFontPage{
    [](HWND page, SHEETCONTEXT* context) {
        // Without a context the page is left as it is.
        if (context == nullptr) return;
        SetDlgItemTextW(page, IDC_DESCRIPTION_LINE, FONT_START_TEXT);
        // Each opening starts with an empty edit font and both reference flags off.
        std::memset(&context->Fonts.EditFont, 0, sizeof context->Fonts.EditFont);
        context->Fonts.DecoReference = context->Fonts.BarReference = FALSE;
        InitPage(page, context);
        // The warning comes after the page is filled, so the page is already populated behind the
        // message.
        if (context->Fonts.CreateFontsUnreadable) ShowMessageById(page, MSG_FONTS_UNREADABLE, MB_ICONEXCLAMATION);
    },
    [](HWND page, SHEETCONTEXT* context, int control, WORD code) -> BOOL {
        // Only clicks and list selection changes are handled; a selection change goes through
        // Command too, which only describes the list control. TRUE is returned for every command.
        if (code == BN_CLICKED || code == LBN_SELCHANGE) Command(page, context, control);
        return TRUE;
    },
    nullptr,
    InitPage,
    ReadPublicFields,
    PageApply::FontsThenResult,
    0,
    0,
    false,
};

}  // namespace

INT_PTR CreateFontPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Every message of the page goes through RunPage with the table above.
    return RunPage(kCreateFontPage, page, msg, wParam, lParam);
}
