// The extended-processing page: the cut settings (control-font cut,
// multi-label cut with its count, end cut) and the form overlays (print with
// a stored overlay, register the job as an overlay with key and comment).
#include <algorithm>
#include <cstring>
#include <string>

#include "driver/common/setting_ranges.h"
#include "driver/common/storedtext.h"
#include "driver/ui/device/devicelib.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/ui/commctrl.h"

namespace {

// Shows and reads the cut and form-overlay settings kept in the device's extra data (dev.ext), and
// works on the printer's overlay list (prn) through a device library. InitExtendedPage fills the
// controls from the image and also serves as the refill routine. OnCommand keeps the enabled
// states in step with the radio buttons and check boxes as they change. ReadExtendedPage checks
// the register key and comment, refuses to leave the page on bad input, and otherwise writes the
// controls back into dev.ext. The read and clear buttons call named library functions and then
// refill the call-key combo. Overlay mode 0 is normal, 1 prints with a stored overlay, and 2
// registers the job.
constexpr int kDialog = DLG_EXTENDED_PAGE;
constexpr int kControlCut = 1122, kCutOn = 1083, kCutOff = 1084, kCutLabel = 1118, kCutSpin = 1098;
constexpr int kCutNum = EDIT_CUT_NUM;
constexpr int kEndCut = 1117;
constexpr int kNormal = 1089, kOverlayPrint = 1085, kOverlayRegister = 1086;
constexpr int kCallLabel = 1119, kCallKey = 1112, kKeyLabel = 1120, kSaveKey = EDIT_SAVE_KEY, kSaveSpin = 1185;
constexpr int kCommentLabel = 1121, kComment = 1088;
constexpr int kDeleteOverlays = 1061, kReadOverlays = 1180;
constexpr int kCommentReadChars = 33;
constexpr int kCommentBytes = SAVECOMMENT_BYTES;  // the overlay comment's limit in code page 932
constexpr int MSG_CLEAR_QUESTION = 2424, MSG_CLEARED = 2412;
constexpr int MSG_NO_LIBRARY = 2408, MSG_NO_FUNCTION = 2409, MSG_READ_FAILED = 2407, MSG_CLEAR_FAILED = 2414;

// OverlayNum as stored, within what the record holds.
int OverlayCount(const PRINTEREXTRA& prn) { return std::clamp<int>(prn.OverlayNum, 0, MAX_OVERLAYS); }

// A stored comment of up to 16 characters, terminated.
void CommentText(const WCHAR (&comment)[SAVECOMMENT_CHARS], WCHAR (&text)[SAVECOMMENT_CHARS + 1]) {
    // The source array has no slot for a terminator, so the extra element receives the zero.
    std::memcpy(text, comment, sizeof comment);
    text[SAVECOMMENT_CHARS] = 0;
}

void EnableCutCount(HWND page, BOOL on) {
    for (int control : {kCutLabel, kCutNum, kCutSpin}) EnableDlgItem(page, control, on);
}

// Control-font cut disables the end-cut and cut on/off buttons; the count controls are enabled
// only when control cut is off and cutting is on.
void EnableCutControls(HWND page, bool controlCut, bool cutting) {
    for (int control : {kEndCut, kCutOn, kCutOff}) EnableDlgItem(page, control, !controlCut);
    EnableCutCount(page, !controlCut && cutting);
}

// The controls each overlay mode uses.
void EnableOverlayControls(HWND page, int mode, const PRINTEREXTRA& prn) {
    // Mode 1 enables the call-key combo; any mode other than 0 and 1 counts as register.
    bool print = mode == 1, regist = mode != 0 && mode != 1;
    EnableDlgItem(page, kCallLabel, print);
    EnableDlgItem(page, kCallKey, print);
    for (int control : {kKeyLabel, kCommentLabel, kComment}) EnableDlgItem(page, control, regist);
    // The key edit and its spin stay disabled when OverlayMax is below 2, leaving the key at the
    // value InitExtendedPage set.
    bool keys = regist && OverlayMax(prn) >= 2;
    EnableDlgItem(page, kSaveKey, keys);
    EnableDlgItem(page, kSaveSpin, keys);
}

int CheckedOverlayMode(HWND page) {
    // When neither normal nor print is checked, the mode is register.
    return IsButtonChecked(page, kNormal) ? 0 : IsButtonChecked(page, kOverlayPrint) ? 1 : 2;
}

// Refuses to leave the page: the message, then the focus on the control.
BOOL Refuse(HWND page, int message, UINT icon, int control) {
    ShowMessageById(page, message, MB_OK | icon);
    SetFocus(GetDlgItem(page, control));
    // Returning FALSE keeps the page open.
    return FALSE;
}

BOOL ReadExtendedPage(HWND page, SHEETCONTEXT* context) {
    DRVEXTRA& ext = context->Image->dev.ext;
    const PRINTEREXTRA& prn = context->Image->prn;
    // The key is read in every mode but used only for register.
    LONG key = GetEditValue(page, kDialog, kSaveKey, UNIT_PLAIN);
    WCHAR comment[kCommentReadChars + 1] = {};
    if (IsButtonChecked(page, kOverlayRegister)) {
        // The key must lie within 1..OverlayMax.
        if (key < 1 || key > OverlayMax(prn)) return Refuse(page, 2221, MB_ICONEXCLAMATION, kSaveKey);
        GetDlgItemTextW(page, kComment, comment, kCommentReadChars + 1);
        // CheckStoredText judges the comment as COMMENT_TEXT; a too-long comment and any other
        // fault each get their own message, and both leave the focus on the comment.
        const STOREDTEXTFAULT fault = CheckStoredText(comment, kCommentReadChars, COMMENT_TEXT).Fault;
        if (fault == STOREDTEXT_TOO_LONG) return Refuse(page, 2428, MB_ICONHAND, kComment);
        if (fault != STOREDTEXT_OK) return Refuse(page, 2429, MB_ICONHAND, kComment);
    }
    // Register-mode refusals happen above, before any field is written; the print-mode refusal
    // below comes after the cut fields are already stored.
    ext.ControlCut = IsButtonChecked(page, kControlCut) ? 1 : 0;
    ext.EndCut = IsButtonChecked(page, kEndCut) ? 1 : 0;
    ext.Cutting = IsButtonChecked(page, kCutOn) ? 1 : 0;
    // CutNum is taken from the spin position, not the edit text.
    ext.CutNum = SpinPosition(page, kCutSpin);
    if (IsButtonChecked(page, kNormal)) {
        ext.Overlay = 0;
    } else if (IsButtonChecked(page, kOverlayRegister)) {
        ext.Overlay = 2;
        // Zero-filled first, so the copy, clipped to the field's size in bytes, leaves the rest of
        // the field zero.
        std::memset(ext.SaveComment, 0, sizeof ext.SaveComment);
        std::memcpy(ext.SaveComment, comment,
                    std::min(sizeof ext.SaveComment, std::char_traits<char16_t>::length(comment) * sizeof(WCHAR)));
        ext.SaveKey = static_cast<SHORT>(key);
    } else if (IsButtonChecked(page, kOverlayPrint)) {
        // Print mode needs at least one overlay read from the printer.
        if (prn.OverlayNum <= 0) return Refuse(page, 2223, MB_ICONHAND, kOverlayPrint);
        ext.Overlay = 1;
        LRESULT row = SendDlgItemMessageW(page, kCallKey, CB_GETCURSEL, 0, 0);
        // Row i is taken as Overlays[i]; no selection, or a row at or past OverlayCount, keeps the
        // previous CallKey.
        if (row >= 0 && row < OverlayCount(prn)) ext.CallKey = prn.Overlays[row].Key;
    }
    // Reached only after all the checks have passed.
    RefreshPublicFields(context, page);
    return TRUE;
}

void ForgetOverlays(PRINTEREXTRA& prn) {
    prn.OverlayNum = 0;
    std::memset(prn.Overlays, 0, sizeof prn.Overlays);
}

// Shows a message and returns null when the library is not loaded or has no function with this
// name, so callers can simply stop.
template <class F>
F* FindOverlayFunction(HWND page, const DeviceLibrary& library, const char* name) {
    if (!library.Loaded()) {
        ShowMessageById(page, MSG_NO_LIBRARY, MB_OK | MB_ICONHAND);
        return nullptr;
    }
    F* function = library.Find<F>(name);
    if (function == nullptr) ShowMessageById(page, MSG_NO_FUNCTION, MB_OK | MB_ICONHAND);
    return function;
}

// The key of a reply slot: two decimal digits, else -1.
int SlotKey(const BYTE* slot) {
    // Example: bytes '0','7' give 7, and '4','2' give 42; a space or a zero byte in either place
    // gives -1.
    auto digit = [](BYTE c) { return c >= '0' && c <= '9' ? c - '0' : -1; };
    int high = digit(slot[0]), low = digit(slot[1]);
    return high < 0 || low < 0 ? -1 : high * 10 + low;
}

// Each entry reads as a two-digit key, a colon and the comment. The selection is the last row
// whose key equals CallKey, or row 0 if none matches.
void FillOverlayCombo(HWND page, const DEVMODEIMAGE* image) {
    const PRINTEREXTRA& prn = image->prn;
    SendDlgItemMessageW(page, kCallKey, CB_RESETCONTENT, 0, 0);
    int selected = 0;
    for (int i = 0; i < OverlayCount(prn); ++i) {
        WCHAR comment[SAVECOMMENT_CHARS + 1];
        CommentText(prn.Overlays[i].Comment, comment);
        WCHAR text[32];
        FormatTextW(text, 32, u"%02d:%s", prn.Overlays[i].Key, comment);
        SendDlgItemMessageW(page, kCallKey, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (prn.Overlays[i].Key == image->dev.ext.CallKey) selected = i;
    }
    SendDlgItemMessageW(page, kCallKey, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The buttons of the page: the overlays stored in the printer.
BOOL ReadPrinterOverlays(HWND page, SHEETCONTEXT* context, DEVMODEIMAGE* image) {
    DeviceLibrary library(context);
    auto* read = FindOverlayFunction<DeviceReadFn>(page, library, "RtlGetOverlayInfoComW");
    if (read == nullptr) return FALSE;
    // The stored list goes first: a failed read leaves none.
    PRINTEREXTRA& prn = image->prn;
    ForgetOverlays(prn);
    BYTE reply[OVERLAYREPLY_BYTES] = {};
    SetWaitCursor(TRUE);
    // reply starts zero-filled, so a slot the device leaves unwritten reads as key -1 and ends the
    // loop below.
    INT result = CallDeviceRead(read, context, reply, sizeof reply);
    SetWaitCursor(FALSE);
    if (result == 0) {
        ShowMessageById(page, MSG_READ_FAILED, MB_OK | MB_ICONHAND);
        return FALSE;
    }
    const int max = OverlayMax(prn);
    // Slots are fixed-size, with the key digits in their first two bytes and the comment from the
    // third byte on. Reading stops at the first key outside 1..max, so entries stay packed from
    // index 0 and OverlayNum counts them.
    for (int i = 0; i < max; ++i) {
        const BYTE* slot = reply + i * OVERLAYREPLY_SLOT_BYTES;
        int key = SlotKey(slot);
        if (key < 1 || key > max) break;
        OVERLAYINFO& entry = prn.Overlays[i];
        entry.Key = static_cast<SHORT>(key);
        // The comment is read within its 16 bytes; it need not be terminated.
        WCHAR comment[kCommentBytes + 1];
        CodePageToWide(reinterpret_cast<const char*>(slot + 2), kCommentBytes, comment, sizeof comment);
        // Only the first SAVECOMMENT_CHARS characters of the converted comment are kept.
        std::memcpy(entry.Comment, comment, sizeof entry.Comment);
        ++prn.OverlayNum;
    }
    FillOverlayCombo(page, image);
    return TRUE;
}

BOOL ClearPrinterOverlays(HWND page, SHEETCONTEXT* context, DEVMODEIMAGE* image) {
    DeviceLibrary library(context);
    // The printer is cleared first; the local list is forgotten only when the clear returns
    // nonzero.
    auto* clear = FindOverlayFunction<OverlayClearFn>(page, library, "RtlSetOverlayClearComW");
    if (clear == nullptr) return FALSE;
    SetWaitCursor(TRUE);
    INT result = clear(context->Printer.Name);
    SetWaitCursor(FALSE);
    if (result == 0) {
        ShowMessageById(page, MSG_CLEAR_FAILED, MB_OK | MB_ICONHAND);
        return FALSE;
    }
    ForgetOverlays(image->prn);
    FillOverlayCombo(page, image);
    return TRUE;
}

// `first` also pairs the edits with their up-downs (at WM_INITDIALOG).
void InitExtendedPage(HWND page, SHEETCONTEXT* context, BOOL first) {
    const DRVEXTRA& ext = context->Image->dev.ext;
    const PRINTEREXTRA& prn = context->Image->prn;
    StartDescriptionLine(page, context, kDialog, DESCRIPTION_START_TEXT);
    CheckDlgButton(page, kControlCut, ext.ControlCut == 1 ? BST_CHECKED : BST_UNCHECKED);
    EnableCutControls(page, ext.ControlCut == 1, ext.Cutting == 1);
    CheckDlgButton(page, kEndCut, ext.EndCut == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kCutOn, ext.Cutting == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kCutOff, ext.Cutting == 1 ? BST_UNCHECKED : BST_CHECKED);
    SHORT cutMaximum = 0, cutMinimum = 0;
    // The cut count's range comes from the setting ranges looked up by the edit's id.
    FindSpinRange(kCutNum, &cutMaximum, &cutMinimum);
    InitSpinEdit(page, kDialog, kCutSpin, cutMinimum, cutMaximum, ext.CutNum, UNIT_PLAIN, first);
    // The key spin runs from 1 to OverlayMax, and a SaveKey of 0 is shown as 1.
    InitSpinEdit(page, kDialog, kSaveSpin, 1, static_cast<SHORT>(OverlayMax(prn)),
                 ext.SaveKey == 0 ? 1 : ext.SaveKey, UNIT_PLAIN, first);
    WCHAR comment[SAVECOMMENT_CHARS + 1];
    CommentText(ext.SaveComment, comment);
    SetDlgItemTextW(page, kComment, comment);
    SendDlgItemMessageW(page, kComment, EM_LIMITTEXT, SAVECOMMENT_CHARS, 0);
    // Any stored Overlay value other than 0 or 1 is shown as register.
    int mode = ext.Overlay == 0 ? 0 : ext.Overlay == 1 ? 1 : 2;
    CheckDlgButton(page, kNormal, mode == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kOverlayPrint, mode == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kOverlayRegister, mode == 2 ? BST_CHECKED : BST_UNCHECKED);
    EnableOverlayControls(page, mode, prn);
    FillOverlayCombo(page, context->Image);
    // Reading and clearing printer overlays are disabled outside printing preferences.
    if (context->Access.SheetMode != SHEETMODE_PREFERENCES) {
        EnableDlgItem(page, kReadOverlays, FALSE);
        EnableDlgItem(page, kDeleteOverlays, FALSE);
    }
    DisableWithoutPermission(page, context, kDialog);
}

void OnCommand(HWND page, SHEETCONTEXT* context, int control, WORD code) {
    switch (control) {
        case kControlCut:
        case kCutOn:
        case kCutOff:
            if (code != BN_CLICKED) return;
            DescribeControl(page, context, control);
            MarkPageChanged(page);
            EnableCutControls(page, IsButtonChecked(page, kControlCut), IsButtonChecked(page, kCutOn));
            return;
        case kEndCut:
            if (code != BN_CLICKED) return;
            DescribeControl(page, context, control);
            MarkPageChanged(page);
            return;
        case kNormal:
        case kOverlayPrint:
        case kOverlayRegister:
            if (code != BN_CLICKED) return;
            DescribeControl(page, context, control);
            MarkPageChanged(page);
            EnableOverlayControls(page, CheckedOverlayMode(page), context->Image->prn);
            return;
        case kCutNum:
            if (code == EN_SETFOCUS) DescribeControl(page, context, control);
            // A value is stored only when the edit holds a valid integer, and not while
            // Initialising is set.
            if (code == EN_CHANGE && !context->Paper.Initialising && CheckIntegerEdit(page, kDialog, kCutNum))
                context->Image->dev.ext.CutNum = static_cast<SHORT>(GetEditValue(page, kDialog, kCutNum, UNIT_PLAIN));
            return;
        case kSaveKey:
            if (code == EN_SETFOCUS) DescribeControl(page, context, control);
            // The key is checked on each notification but not stored here; ReadExtendedPage reads
            // it when the page is left.
            CheckIntegerEdit(page, kDialog, kSaveKey);
            return;
        case kComment:
            if (code == EN_SETFOCUS) DescribeControl(page, context, control);
            return;
        case kCallKey:
            // A selection change only marks the page changed; CallKey is taken from the combo when
            // the page is read.
            if (code == CBN_SELCHANGE) MarkPageChanged(page);
            if (code == CBN_SETFOCUS) DescribeControl(page, context, control);
            return;
        case kReadOverlays:
            if (code != BN_CLICKED) return;
            DescribeControl(page, context, control);
            ReadPrinterOverlays(page, context, context->Image);
            return;
        case kDeleteOverlays:
            if (code != BN_CLICKED) return;
            DescribeControl(page, context, control);
            // The clear runs only after OK, and the cleared message appears only when the clear
            // succeeded.
            if (ShowMessageById(page, MSG_CLEAR_QUESTION, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK &&
                ClearPrinterOverlays(page, context, context->Image))
                ShowMessageById(page, MSG_CLEARED, MB_OK | MB_ICONINFORMATION);
            return;
        default: return;
    }
}

void RefillExtendedPage(HWND page, SHEETCONTEXT* context) { InitExtendedPage(page, context, FALSE); }

// The library's function `name`, or the message that says why there is none.


constexpr PAGEDESC kExtendedPage{
    [](HWND page, SHEETCONTEXT* context) {
        if (context == nullptr) return;
        // Initialising covers the first fill, so the cut-count edit's EN_CHANGE raised by setting
        // its text is not stored as a user edit.
        context->Paper.Initialising = TRUE;
        InitExtendedPage(page, context, TRUE);
        context->Paper.Initialising = FALSE;
    },
    [](HWND page, SHEETCONTEXT* context, int control, WORD code) -> BOOL {
        // Every command reaches OnCommand, which filters on the notification code itself.
        OnCommand(page, context, control, code);
        return TRUE;
    },
    nullptr,
    RefillExtendedPage,
    ReadExtendedPage,
    PageApply::ResultThenFonts,
    kCutSpin,
    kCutSpin,
    false,
};

}  // namespace

INT_PTR ExtendedPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Every message of the page goes through RunPage with the table above.
    return RunPage(kExtendedPage, page, msg, wParam, lParam);
}
