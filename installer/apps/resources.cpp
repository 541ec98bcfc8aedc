// The application installer's strings, dialogs and version resource; all
// Japanese. The start dialog is the installers' shared template 132.
#include "installer/apps/resources.h"

#include <string>
#include <utility>
#include <vector>

#include "installer/apps/resource.h"
#include "installer/common/initdlg.h"
#include "platform/sim/version.h"
#include "platform/ui/uitest.h"

namespace qx::wendari {

namespace {

// Each pair is a string id and its text for the string table. 1609, 2955 and 2985 have no named
// constant and are registered by number.
std::vector<std::pair<UINT, std::u16string>> Strings() {
    return {
        {IDS_HELP_LINK, u"http://www.zepa.example/support/"},
        {IDS_PUBLISHER, u"ZEPA"},
        {IDS_CAPTION, u"ZEPAプリンタインストールツール"},
        {IDS_LICENCE, qx::installer::kLicenceJapanese},
        {IDS_COPY_FAILED, u"ファイル『"},
        {IDS_COPY_FAILED_END, u"』のコピーに失敗しました。"},
        {IDS_DELETE_FAILED, u"ファイル『"},
        {IDS_DELETE_FAILED_END, u"』の削除に失敗しました。"},
        {IDS_APP_DESCRIPTION, u".\\PLAXEN\\64DRV.INI"},
        {IDS_APP_DESCRIPTION_UNINSTALL, u".\\PLAXEN\\64DRV_1.INI"},
        {IDS_START_FILE, u".\\Denvik.ini"},
        {IDS_MAX_COUNT, u"MaxCount"},
        {1609, u"PLAXEN シリーズ インストール"},
        {IDS_LINK_EXTENSION, u".lnk"},
        {IDS_LINK_PATTERN, u"*.lnk"},
        {IDS_PRINTER_SECTION, u"Printer"},
        {2955, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN_APP"},
        {2985, u"ZEPA PLAXEN Printer Configuration Tool"},
        {IDS_HELP_CHOOSE, u"チェックボックスを設定し、OKを押下してください。"},
        {IDS_HELP_UNINSTALL, u"アンインストールを実行するにはOKを押下してください。"},
        {IDS_TITLE_INSTALL, u"PLAXEN シリーズ アプリケーション インストール"},
        {IDS_TITLE_UNINSTALL, u"PLAXEN シリーズ アプリケーション アンインストール"},
        {IDS_INSTALL_DONE, u"アプリケーションのインストールが完了しました。\n"
                           u"インストール環境を有効にするためには、Windows の再起動が必要です。\n"
                           u"Windows を再起動してからアプリケーションを使用するようにして下さい。"},
        {IDS_INSTALL_CAPTION, u"ＺＥＰＡ アプリケーション インストール ツール"},
        {IDS_UNINSTALL_DONE, u"アプリケーションのアンインストールが完了しました。\n"
                             u"環境を有効にするためには、Windows の再起動が必要です。"},
        {IDS_UNINSTALL_CAPTION, u"ＺＥＰＡ アプリケーション アンインストール ツール"},
    };
}

qx::ui::DialogTemplate MainDialogTemplate() {
    // Every control gets WS_CHILD and extended style 0 here, so each entry passes only its
    // visibility, tab and kind bits.
    auto control = [](int id, const char16_t* cls, const char16_t* text, DWORD style, RECT r) {
        return qx::ui::ControlTemplate{id, cls, text, WS_CHILD | style, r, 0};
    };
    const DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX;
    qx::ui::DialogTemplate t;
    t.id = IDD_WENDARI;
    t.title = u"Dialog";
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    // Each RECT reads as x, y, width and height in dialog units. OK at x 211 with width 89 ends at
    // 300, which leaves the same 7-unit margin in this 307-wide dialog as Cancel's x of 7.
    t.rect = RECT{0, 0, 307, 100};
    t.fontName = u"MS Shell Dlg";
    t.fontPoints = 8;
    // The status monitor's boxes are hidden and disabled as delivered.
    t.controls = {
        control(IDOK, u"Button", u"OK", WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{211, 79, 89, 14}),
        control(IDCANCEL, u"Button", u"キャンセル", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{7, 79, 92, 14}),
        control(IDC_INSTALL_MONITOR, u"Button", u"プリンタステータス監視モニタをインストール", WS_DISABLED | check,
                RECT{135, 85, 11, 8}),
        control(IDC_STARTUP_MONITOR, u"Button", u"プリンタステータス監視モニタをスタートアップに登録する",
                WS_DISABLED | check, RECT{117, 85, 12, 8}),
        control(IDC_SETTING_TOOL, u"Button", u"プリンタ設定ツールをインストール", WS_VISIBLE | check,
                RECT{21, 18, 214, 17}),
        control(-1, u"Button", u"ステータス監視モニタ", BS_GROUPBOX, RECT{147, 84, 8, 9}),
        control(-1, u"Button", u"プリンタ設定ツール", WS_VISIBLE | BS_GROUPBOX, RECT{7, 7, 293, 37}),
        control(IDC_HELP_TEXT, u"Static", u"スタティック", WS_VISIBLE | SS_LEFT, RECT{15, 58, 273, 11}),
        control(-1, u"Button", u"説明", WS_VISIBLE | BS_GROUPBOX, RECT{7, 48, 293, 23}),
    };
    return t;
}

}  // namespace

// Everything is registered under a null module, as the program's own resources. This must run
// before any string or dialog of these ids is loaded.
void RegisterWendariResources() {
    qx::ui::RegisterStrings(nullptr, Strings());
    qx::ui::RegisterDialogTemplate(nullptr, MainDialogTemplate());
    // Template 132 as the Japanese and the language-neutral resource: one
    // Japanese dialog whatever the interface language.
    qx::ui::RegisterDialogTemplate(nullptr, qx::installer::InitDialogTemplate(true));
    // The version the program reports about itself comes from kFileVersion: 11.0.0.60.
    qx::sim::SetProgramVersion(kFileVersion[0], kFileVersion[1], kFileVersion[2], kFileVersion[3]);
}

}  // namespace qx::wendari
