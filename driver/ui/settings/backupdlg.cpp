// The settings-file dialog (153): names the file to save the sheet's settings
// to or load them from, checks the name, asks before a file of another head
// density or mechanism replaces the sheet's, and remembers the names used.
#include <cstring>
#include <string>
#include <string_view>

#include "driver/common/printerdata.h"
#include "driver/ui/settings/settingsfile.h"
#include "driver/ui/sheet/dlgtemplates.h"
#include "driver/ui/sheet/pageframe.h"
#include "driver/ui/sheet/toolkit.h"
#include "platform/core/codepage.h"
#include "platform/sim/files.h"
#include "platform/ui/commdlg.h"

namespace {

constexpr int SETTINGS_SAVE = 1;
constexpr int SETTINGS_LOAD = 0;

constexpr int kWriteName = 1176, kWriteBrowse = 1175, kSave = 1060;
constexpr int kReadName = 1178, kReadBrowse = 1177, kLoad = 1061;
constexpr int kClose = 1209;

constexpr int MSG_NO_NAME = 2398, MSG_SAVE_FAILED = 2401, MSG_SAVED = 2402, MSG_NOT_SETTINGS = 2403,
              MSG_LOADED = 2404, MSG_LOAD_FAILED = 2405, MSG_BAD_VERSION = 2413, MSG_CHECK_DENSITY = 2431,
              MSG_ASK_LOAD = 2432, MSG_CHECK_MECHA = 2434, MSG_OTHER_MECHA = 2439, MSG_FONT_NAMES = 2440,
              MSG_BAD_NAME = 2441, MSG_OTHER_DENSITY = 2511, MSG_UNUSABLE_DEVICE = 2523,
              MSG_NOT_OFFERED = 2525;
constexpr int STRING_FILTER = 2262;

constexpr int kTitleChars = 64;     // the file part the name checks accept
constexpr int kNameChars = 260;     // a name typed or chosen
constexpr DWORD kStoredNameBytes = BACKUP_NAME_CHARS * sizeof(WCHAR);

WCHAR* RememberedName(SHEETCONTEXT* context, int direction) {
    return direction == SETTINGS_SAVE ? context->Backup.WriteName : context->Backup.ReadName;
}

// Keeps `name` as the sheet's remembered name, cut to its buffer.
void Remember(WCHAR* remembered, const WCHAR* name) {
    std::memset(remembered, 0, kStoredNameBytes);
    for (int i = 0; i < BACKUP_NAME_CHARS - 1 && name[i] != 0; ++i) remembered[i] = name[i];
}

// The question of the device check: `message` followed by "load the file?".
bool AskToLoad(HWND dialog, int message) {
    WCHAR text[MESSAGE_TEXT_CHARS * 2 + 2] = {};
    WCHAR question[MESSAGE_TEXT_CHARS + 1] = {};
    LoadMessageText(text, message, MESSAGE_TEXT_CHARS + 1);
    LoadMessageText(question, MSG_ASK_LOAD, MESSAGE_TEXT_CHARS + 1);
    std::memcpy(text + std::char_traits<WCHAR>::length(text), question,
                (std::char_traits<WCHAR>::length(question) + 1) * sizeof(WCHAR));
    WCHAR caption[MESSAGE_TEXT_CHARS + 1] = {};
    GetWindowTextW(dialog, caption, MESSAGE_TEXT_CHARS + 1);
    return MessageBoxW(dialog, text, caption, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// A stop box under the dialog's caption.
void ShowStop(HWND dialog, const std::u16string& message) {
    WCHAR caption[MESSAGE_TEXT_CHARS + 1] = {};
    GetWindowTextW(dialog, caption, MESSAGE_TEXT_CHARS + 1);
    MessageBoxW(dialog, message.c_str(), caption, MB_OK | MB_ICONSTOP);
}

// The box that names what of the file the driver cannot take (its section
// and key: a value it does not offer, a create-font count the file's records
// do not meet) after message 2525.
void ShowRefusal(HWND dialog, const std::u16string& refusal) {
    WCHAR text[MESSAGE_TEXT_CHARS + 1] = {};
    LoadMessageText(text, MSG_NOT_OFFERED, MESSAGE_TEXT_CHARS + 1);
    ShowStop(dialog, std::u16string(text) + u"\n" + refusal);
}

// The path of a name in code page 932: the name itself when it holds a
// backslash, else the name in the system directory. A name or path that does
// not fit whole is refused rather than cut, so no other file is touched.
bool SettingsFilePath(const WCHAR* name, char* path, int pathBytes) {
    int nameBytes = WideCharToMultiByte(932, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (nameBytes <= 0 || nameBytes > MAX_PATH) return false;
    char converted[MAX_PATH] = {};
    WideCharToMultiByte(932, 0, name, -1, converted, MAX_PATH, nullptr, nullptr);
    if (std::u16string_view(name).find(u'\\') != std::u16string_view::npos) {
        std::memcpy(path, converted, static_cast<size_t>(nameBytes));
        return true;
    }
    char folder[MAX_PATH] = {};
    UINT folderBytes = GetSystemDirectoryA(folder, MAX_PATH);
    if (folderBytes == 0 || folderBytes >= MAX_PATH) return false;
    const bool separator = folder[folderBytes - 1] != '\\';
    if (static_cast<int>(folderBytes) + (separator ? 1 : 0) + nameBytes > pathBytes) return false;
    std::memcpy(path, folder, folderBytes);
    if (separator) path[folderBytes++] = '\\';
    std::memcpy(path + folderBytes, converted, static_cast<size_t>(nameBytes));
    return true;
}

void Describe(HWND dialog, SHEETCONTEXT* context, int control) {
    ShowControlDescription(dialog, context->Dialogs.CurrentDescription, control, IDC_DESCRIPTION_LINE, UNIT_PLAIN, 0);
}

// TRUE when the file-title function accepts `name` with `length` characters.
BOOL CheckFileTitle(HWND /*dialog*/, const WCHAR* name, WCHAR* buffer, int length) {
    return GetFileTitleW(name, buffer, static_cast<WORD>(length)) == 0 ? TRUE : FALSE;
}

// Asks before a file of another head density or mechanism is loaded; OK takes
// the file's head density into the working image. FALSE when the user declined.
BOOL CheckDeviceSection(HWND dialog, SHEETCONTEXT* context, const char* path) {
    SHORT density = -1, mecha = -1;
    std::u16string refusal;
    ReadDeviceValues(path, &density, &mecha, &refusal);
    // A head density or mechanism the driver cannot work with (also one the
    // file lacks) would make the stored settings unusable: such a file is
    // refused before anything is asked, one beyond 16 bits named.
    if (!refusal.empty()) {
        ShowRefusal(dialog, refusal);
        return FALSE;
    }
    if (!IsUsableDeviceValues(density, mecha)) {
        ShowMessageById(dialog, MSG_UNUSABLE_DEVICE, MB_ICONSTOP);
        return FALSE;
    }
    PRINTEREXTRA& prn = context->WorkImage.prn;
    if (density != prn.HeadDensity) {
        if (!AskToLoad(dialog, MSG_OTHER_DENSITY)) return FALSE;
        prn.HeadDensity = density;
        ShowMessageById(dialog, MSG_CHECK_DENSITY, MB_ICONEXCLAMATION);
    }
    if (mecha != prn.Mecha) {
        if (!AskToLoad(dialog, MSG_OTHER_MECHA)) return FALSE;
        ShowMessageById(dialog, MSG_CHECK_MECHA, MB_ICONEXCLAMATION);
    }
    return TRUE;
}

// The whole transfer of the named file (a bare name lives in the system
// directory), with the load's checks and questions.
BOOL TransferSettingsFile(HWND dialog, const WCHAR* name, SHEETCONTEXT* context, int direction) {
    char path[MAX_PATH] = {};
    if (!SettingsFilePath(name, path, MAX_PATH)) return FALSE;
    if (direction == SETTINGS_SAVE) {
        // A text the file cannot carry as it is: named in a box of its own.
        std::u16string refusal;
        if (SaveSettingsFile(context, path, &refusal)) return TRUE;
        if (!refusal.empty()) ShowStop(dialog, refusal);
        return FALSE;
    }
    if (!IsSettingsFile(path)) {
        ShowMessageById(dialog, MSG_NOT_SETTINGS, MB_ICONSTOP);
        return FALSE;
    }
    if (!CheckFileVersion(path)) {
        ShowMessageById(dialog, MSG_BAD_VERSION, MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!CheckDeviceSection(dialog, context, path)) return FALSE;
    std::u16string refusal;
    if (LoadSettingsFile(context, path, &refusal) != SETTINGSFILE_OK) {
        // A fault the load names: in a box of its own.
        if (!refusal.empty()) ShowRefusal(dialog, refusal);
        return FALSE;
    }
    if (context->Fonts.DecoFontCount > 0 || context->Fonts.BarFontCount > 0)
        ShowMessageById(dialog, MSG_FONT_NAMES, MB_ICONEXCLAMATION);
    return TRUE;
}

// Checks `name`, saves (SETTINGS_SAVE) or loads the file and, on success,
// remembers the name in the printer's data. Every refusal shows its message;
// a failed load leaves the working image as it was.
BOOL RunSettingsFile(HWND dialog, const WCHAR* name, SHEETCONTEXT* context, int direction) {
    DEVMODEIMAGE before;
    if (direction == SETTINGS_LOAD) before = context->WorkImage;
    if (!HasVisibleText(name)) {
        ShowMessageById(dialog, MSG_NO_NAME, MB_ICONEXCLAMATION);
        return FALSE;
    }
    WCHAR title[kTitleChars] = {};
    if (!CheckFileTitle(dialog, name, title, kTitleChars)) return FALSE;
    // The name must end in ".ini" or ".INI"; a shorter name, or one that code
    // page 932 cannot carry, is refused the same way.
    const std::u16string_view text(name);
    const std::u16string_view tail = text.size() >= 4 ? text.substr(text.size() - 4) : std::u16string_view();
    if ((tail != u".ini" && tail != u".INI") || !IsCodePageText(name, static_cast<int>(text.size()))) {
        ShowMessageById(dialog, MSG_BAD_NAME, MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetWaitCursor(TRUE);
    if (!TransferSettingsFile(dialog, name, context, direction)) {
        if (direction == SETTINGS_LOAD) context->WorkImage = before;
        SetWaitCursor(FALSE);
        return FALSE;
    }
    // The first 260 bytes of the name are remembered for the next sheet.
    WCHAR stored[BACKUP_NAME_CHARS] = {};
    for (size_t i = 0; i < text.size() && i < BACKUP_NAME_CHARS; ++i) stored[i] = text[i];
    const WCHAR* value = direction == SETTINGS_SAVE ? BACKUP_WRITE_NAME_VALUE : BACKUP_READ_NAME_VALUE;
    SetPrinterDataValue(context->Printer.Handle, value, stored, kStoredNameBytes);
    SetWaitCursor(FALSE);
    return TRUE;
}

// The save or open dialog, starting from the remembered name. When a file is
// chosen its path becomes the remembered name (cut to its buffer) and, whole,
// `chosen` (260 characters, may be null); answers whether one was chosen.
BOOL BrowseSettingsFile(HWND dialog, SHEETCONTEXT* context, int direction, WCHAR* chosen) {
    WCHAR* name = RememberedName(context, direction);
    WCHAR file[kNameChars] = {};
    WCHAR folder[kNameChars] = {};
    const WCHAR* initialFolder = nullptr;
    if (HasVisibleText(name)) {
        // The file part starts the dialog; the characters in front of it, or
        // else the system directory, are its folder.
        WCHAR title[kTitleChars] = {};
        if (GetFileTitleW(name, title, kTitleChars) != 0) title[0] = 0;
        std::memcpy(file, title, sizeof title);
        const size_t prefix = std::char_traits<WCHAR>::length(name) - std::char_traits<WCHAR>::length(title);
        if (prefix > 0) std::memcpy(folder, name, prefix * sizeof(WCHAR));
        else GetSystemDirectoryW(folder, kNameChars);
        initialFolder = folder;
    }
    // The filter string's last character separates its parts.
    WCHAR filter[MESSAGE_TEXT_CHARS + 2] = {};
    int length = LoadStringW(GetDriverInstance(), STRING_FILTER, filter, MESSAGE_TEXT_CHARS + 1);
    if (length > 0) {
        const WCHAR separator = filter[length - 1];
        for (int i = 0; i < length; ++i)
            if (filter[i] == separator) filter[i] = 0;
    }
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kNameChars;
    ofn.lpstrInitialDir = initialFolder;
    ofn.lpstrDefExt = u"ini";
    BOOL picked;
    if (direction == SETTINGS_SAVE) {
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_LONGNAMES;
        picked = GetSaveFileNameW(&ofn);
    } else {
        ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_LONGNAMES;
        picked = GetOpenFileNameW(&ofn);
    }
    if (!picked) return FALSE;
    Remember(name, file);
    if (chosen != nullptr) std::memcpy(chosen, file, sizeof file);
    return TRUE;
}

void OnSaveOrLoad(HWND dialog, SHEETCONTEXT* context, int direction) {
    const int edit = direction == SETTINGS_SAVE ? kWriteName : kReadName;
    WCHAR name[kNameChars + 1] = {};
    GetDlgItemTextW(dialog, edit, name, kNameChars + 1);
    Remember(RememberedName(context, direction), name);
    const BOOL done = RunSettingsFile(dialog, name, context, direction);
    if (direction == SETTINGS_SAVE) {
        ShowMessageById(dialog, done ? MSG_SAVED : MSG_SAVE_FAILED, done ? MB_ICONINFORMATION : MB_ICONSTOP);
        return;
    }
    if (!done) {
        ShowMessageById(dialog, MSG_LOAD_FAILED, MB_ICONSTOP);
        return;
    }
    ShowMessageById(dialog, MSG_LOADED, MB_ICONINFORMATION);
    MarkSheetChanged(dialog);
    context->WorkImage.dev.ext.Signature = DRVEXTRA_SIGNATURE;
}

void OnBrowse(HWND dialog, SHEETCONTEXT* context, int direction) {
    const int edit = direction == SETTINGS_SAVE ? kWriteName : kReadName;
    WCHAR name[kNameChars + 1] = {};
    GetDlgItemTextW(dialog, edit, name, kNameChars + 1);
    Remember(RememberedName(context, direction), name);
    WCHAR chosen[kNameChars] = {};
    if (BrowseSettingsFile(dialog, context, direction, chosen)) SetDlgItemTextW(dialog, edit, chosen);
}

void OnCommand(HWND dialog, SHEETCONTEXT* context, int control, WORD code) {
    if (control == kWriteName || control == kReadName) {
        if (code == EN_SETFOCUS) Describe(dialog, context, control);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (control) {
        case kSave:
        case kLoad:
            Describe(dialog, context, control);
            OnSaveOrLoad(dialog, context, control == kSave ? SETTINGS_SAVE : SETTINGS_LOAD);
            return;
        case kWriteBrowse:
        case kReadBrowse:
            Describe(dialog, context, control);
            OnBrowse(dialog, context, control == kWriteBrowse ? SETTINGS_SAVE : SETTINGS_LOAD);
            return;
        case kClose: EndDialog(dialog, 1); return;
        default: return;
    }
}

}  // namespace

INT_PTR BackupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SHEETCONTEXT* context = KeepDialogContext(dialog, lParam);
        if (context == nullptr) return TRUE;
        StartDescriptionLine(dialog, context, DLG_BACKUP, DESCRIPTION_START_TEXT);
        if (context->Access.SheetMode != SHEETMODE_PREFERENCES) EnableDlgItem(dialog, kLoad, FALSE);
        SetDlgItemTextW(dialog, kReadName, context->Backup.ReadName);
        SetDlgItemTextW(dialog, kWriteName, context->Backup.WriteName);
        DisableWithoutPermission(dialog, context, DLG_BACKUP);
        return TRUE;
    }
    SHEETCONTEXT* context = DialogContext(dialog);
    if (context == nullptr) return FALSE;
    switch (msg) {
        case WM_COMMAND: OnCommand(dialog, context, LOWORD(wParam), HIWORD(wParam)); return TRUE;
        case WM_CLOSE: EndDialog(dialog, 2); return TRUE;
        default: return FALSE;
    }
}

namespace drvui {

DialogTemplate BackupDialogTemplate() {
    return Modal(DLG_BACKUP, u"設定情報の読み込み・保存", RECT{0, 0, 260, 150},
                 {
                     Text(-1, u"設定情報の保存 ファイル名", RECT{7, 7, 180, 10}),
                     Edit(kWriteName, RECT{7, 19, 180, 12}),
                     Push(kWriteBrowse, u"参照...", RECT{192, 18, 60, 14}),
                     Push(kSave, u"保存", RECT{192, 36, 60, 14}),
                     Text(-1, u"設定情報の読み込み ファイル名", RECT{7, 58, 180, 10}),
                     Edit(kReadName, RECT{7, 70, 180, 12}),
                     Push(kReadBrowse, u"参照...", RECT{192, 69, 60, 14}),
                     Push(kLoad, u"読み込み", RECT{192, 87, 60, 14}),
                     Push(kClose, u"閉じる", RECT{192, 128, 60, 14}),
                     Line(u"", RECT{7, 108, 180, 34}),
                 });
}

const std::vector<std::pair<UINT, std::u16string>>& BackupDialogStrings() {
    static const std::vector<std::pair<UINT, std::u16string>> strings = {
        {STRING_FILTER, u"初期化ファイル(*.ini)\n*.ini\n"},
        {2263, u"設定情報を保存するファイル名を指定します。"},
        {2264, u"設定情報を読み込むファイル名を指定します。"},
        {2265, u"設定情報を指定されたファイル名で保存します。"},
        {2266, u"設定情報を指定されたファイル名で読み込みます。"},
        {2267, u"設定情報を保存するファイル名を指定するためのダイアログを表示します。"},
        {2268, u"設定情報を読み込むファイル名を指定するためのダイアログを表示します。"},
        {MSG_NO_NAME, u"ファイル名を入力してください。"},
        {MSG_SAVE_FAILED, u"データを保存できませんでした。"},
        {MSG_SAVED, u"データを保存しました。"},
        {MSG_NOT_SETTINGS,
         u"このﾌｧｲﾙはこのプリンタのデータファイルではありません。                  \nもう一度ファイルを確かめてください。"},
        {MSG_LOADED, u"データを読込みました。"},
        {MSG_LOAD_FAILED, u"データを読み込む事ができませんでした。"},
        {MSG_BAD_VERSION,
         u"ファイルのバージョンが正しくありません。\nデータの正当性を確認できる場合のみデータを\n"
         u"修正して、もう一度読み込みを実行してください。"},
        {MSG_BAD_NAME,
         u"不正なファイル名です。\n以下のことを確認してください。\n\t・ファイル名にピリオド( . )が使われていないか\n"
         u"\t・拡張子が\"ini\"になっているか"},
        {MSG_OTHER_DENSITY, u"このファイルはヘッド密度の[印字解像度]が異なるデータです。\n現在の情報が更新されます。"},
        {MSG_UNUSABLE_DEVICE,
         u"このファイルのヘッド密度[印字解像度]または機構の設定は、このプリンタでは使用できません。\n"
         u"ファイルのデータは読み込みません。"},
        {MSG_NOT_OFFERED, u"このファイルには、ドライバが扱えない設定値があります。ファイルのデータは読み込みません。"},
    };
    return strings;
}

}  // namespace drvui
