// The driver installer's string tables (Japanese and English) and dialog
// templates. The table of the machine's interface language is registered;
// ids that only the Japanese table holds serve both languages, and the
// start dialog's resources come with them.
#include "installer/driver/resources.h"

#include <string>
#include <utility>
#include <vector>

#include "installer/common/initdlg.h"
#include "installer/common/models.h"
#include "installer/driver/resource.h"
#include "installer/driver/step_strings.h"
#include "installer/driver/usb_enum_keys.h"
#include "platform/core/format.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"

namespace {

using qx::ui::ControlTemplate;
using qx::ui::DialogTemplate;
using Strings = std::vector<std::pair<UINT, std::u16string>>;

// Ctl adds both of these styles to every control.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// DS_SETFONT makes each template's fontName and fontPoints apply to its dialog.
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;

// ---------------------------------------------------------------- strings
// The note of the interface dialog without USB install (two ids, one text).
constexpr const char16_t* kUsbNote =
    u"コンピュータとプリンタをUSBケーブルで接続した後、プリンタの電源を入れてから「終了」ボタンを押してください。\n"
    u"「新しいハードウェアの検出ウィザード」が表示された場合は指示に従ってインストールを行ってください。";

// Builds the whole Japanese table. The fixed pairs come first, then the OS titles, the model rows
// and the USB keys; the text lambda below looks ids up among the entries already pushed.
Strings JapaneseStrings() {
    Strings s = {
        {101, u"ﾊﾞｰｼﾞｮﾝ情報(Denvik) (&A)..."},
        {103, u"既に違うバージョンのドライバがインストールされています。\nアンインストール後に再度、インストール処理を実施してください"},
        {104, u"起動エラー"},
        {105, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s\\PnPData"},
        {106, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s"},
        {107, u"http://www.zepa.example/support/"},
        {108, u"ZEPA"},
        {109, u"同一名称で既に登録済みです。\n他の名前で登録して下さい。"},
        {110, u"インストール中にエラーが発生しました。(%d)"},
        {111, u"削除中にエラーが発生しました。(%d)"},
        {116, u"プリンタが選択されていません。"},
        {126, u"プリンタの名称が長すぎます。\n３１文字以下にして下さい。"},
        {128, u"スプーラに印刷Ｊｏｂが残っています。\n印刷Ｊｏｂを空にしてから再実行して下さい。"},
        {130, u"ＺＥＰＡプリンタインストールツール"},
        {133, u"以下より削除対象のプリンタを選択してください（非選択は全削除となります）"},
        {256, u"ここにマウスカーソルのある入力項目についての説明が表示されます。"},
        {257, u"インストールするプリンタのモデルを選択します。"},
        {260, u"プリンタに名前を付けられます。または、この名前を使用して下さい。"},
        {390, u"バーコードTruetypeフォントのインストールに失敗しました。"},
        {393, u"ドライバ設定情報を保存しましたか？"},
        {394, u"注意"},
        {395, u"ドライバ設定情報を保存してからアンインストールしてください。"},
        {IDS_LICENCE, qx::installer::kLicenceJapanese},
        {529, u"プリンタ情報取得中です"},
        {530, u"セットアップファイルを読み込み中です。"},
        {531, u"OSによりドライバのインストールが中断されました"},
        {532, u"ポートモニタをインストール中です"},
        {533, u"USBのデバイスドライバをインストール中です"},
        {535, u"フォントをインストール中です"},
        {536, u"インストールが完了しました"},
        {537, u"プリンタドライバを削除中です"},
        {538, u"ポートモニタを削除中です"},
        {539, u"言語モニタを削除中です"},
        {540, u"プリンタ設定ツールを削除中です"},
        {541, u"デバイス情報を削除中です"},
        {542, u"アンインストールを完了しました"},
        {550, u"COM"},
        {551, u"LPT"},
        {552, u"LAN"},
        {553, u"USB"},
        {1024, u"インストール中にエラーが発生しました。以下の点をご確認ください。\n"},
        {1025, u"』が存在することをご確認ください。\n　3.セキュリティ権限が制限されている可能性があります。Administrator権限で実行してください。\n　4.ターミナルサービスが起動している可能性があります。ターミナルサービスをインストールモードにしてください。"},
        {1026, u"インストール"},
        {1039, u"』が存在しない可能性があります。\n　　フォルダ『Driver/DriverWDM』または『Driver64』内にファイル『"},
        {1040, u"　1.古いバージョンのファイルが存在する可能性があります。一度アンインストールを行ってから再度インストールしてください。\n　2.フォルダ『Driver/DriverWDM』または『Driver64』内にファイル『"},
        {1124, u"USB\\Vid_2F1A&Pid_0016"},
        {1500, u".\\Denvik.ini"},
        {1502, u"MaxCount"},
        {1609, u"PLAXEN インストール"},
        {1900, u"\\Inf"},
        {1901, u"\\System32\\DRIVERS"},
        {1902, u"PNF"},
        {1980, u"\\inf"},
        {2000, u"Driver"},
        {2001, u"Provider"},
        {2002, u"OriginalInf"},
        {2003, u"SourceFilePath"},
        {2004, u"Application"},
        {2005, u"AppGroup"},
        {2006, u"AppName"},
        {2007, u"StartUp"},
        {2008, u"TRUE"},
        {2009, u"DriverFile"},
        {2010, u"ConfigFile"},
        {2011, u"HelpFile"},
        {2012, u"DefaultDataType"},
        {2013, u"UserModeDriver"},
        {2014, u"LanguageMonitor"},
        {2015, u"CopyFiles"},
        {2016, u"OldFiles"},
        {2019, u"CopySysFiles"},
        {2020, u"BARTTF_SEC"},
        {2021, u"BarTTFInst"},
        {2025, u"BarTTF"},
        {2050, u"Printer"},
        {2051, u"AppInsDir"},
        {2100, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s\\PrinterDriverData"},
        {2211, u"SyncPrint"},
        {2800, u"ｲﾝｽﾄｰﾙ ｶｳﾝﾀ ｵｰﾊﾞｰ"},
        {2801, u"ｲﾝｽﾄｰﾙできるﾌﾟﾘﾝﾀ数は1～%dです"},
        {2900, u"LAN/無線LANインタフェース"},
        {2901, u"LANインタフェース"},
        {2910, kUsbNote},
        {2911, kUsbNote},
        {3000, u"11.0.0.60"},
    };
    // The titles of the main dialog by OS code: install and uninstall.
    struct Title {
        // Two string ids for each OS: the install title and the uninstall title.
        UINT install, uninstall;
        const char16_t* system;
    };
    // Eleven OS names give 22 strings.
    constexpr Title kTitles[] = {{398, 399, u"Windows2000"},       {402, 404, u"WindowsXP"},
                                 {405, 406, u"WindowsServer2003"}, {410, 411, u"WindowsVista"},
                                 {420, 421, u"WindowsServer2008"}, {425, 426, u"Windows7"},
                                 {422, 423, u"WindowsServer2008R2"}, {428, 429, u"Windows8"},
                                 {431, 432, u"WindowsServer2012"}, {434, 435, u"Windows8.1"},
                                 {437, 438, u"WindowsServer2012R2"}};
    for (const Title& t : kTitles) {
        // For example, id 425 gets "Windows7" followed by the install sentence, and id 426 gets
        // the same name followed by the removal sentence.
        s.push_back({t.install, std::u16string(t.system) + u"用プリンタドライバのインストールを行います。"});
        s.push_back({t.uninstall, std::u16string(t.system) + u"用プリンタドライバの削除を行います。"});
    }
    // The model rows: this product's texts, and the like texts of the others.
    using qx::installer::kModelCount;
    // One pass per model index. Index 9 uses fixed model and folder texts, and this loop gives it
    // no start title and no USB hardware-id text.
    for (int i = 0; i < kModelCount; ++i) {
        auto row = static_cast<size_t>(i);
        // Index 3 gives the model "QXMODEL03" and the folder "MODEL03".
        std::u16string model = i == 9 ? u"PLAXEN" : qx::core::FormatW(u"QXMODEL%02d", i);
        std::u16string folder = i == 9 ? u"PLAXEN" : qx::core::FormatW(u"MODEL%02d", i);
        if (i != 9) s.push_back({static_cast<UINT>(qx::installer::kStartTitle[row]), model + u" インストール"});
        s.push_back({static_cast<UINT>(qx::installer::kAboutText[row]), model + u" インストールツール Version 11.0.0.60"});
        // For index 3 this gives ".\MODEL03\64DRV.INI" for install and ".\MODEL03\64DRV_1.INI" for
        // uninstall, both relative to the current folder.
        s.push_back({static_cast<UINT>(qx::installer::kDescriptionPath[row].install), u".\\" + folder + u"\\64DRV.INI"});
        s.push_back(
            {static_cast<UINT>(qx::installer::kDescriptionPath[row].uninstall), u".\\" + folder + u"\\64DRV_1.INI"});
        // The id is read for every row, but only rows other than 9 get the text. The product part
        // is 0x40 plus the index in four hex digits, so index 3 gives a text ending in "Pid_0043".
        if (int hw = qx::installer::kUsbHardwareIds[row][0]; i != 9)
            s.push_back({static_cast<UINT>(hw), qx::core::FormatW(u"USB\\Vid_2F1A&Pid_%04X", 0x40 + i)});
        // Rows whose key is zero get neither the uninstall key path nor its display name.
        if (auto u = qx::installer::kUninstallEntry[row]; u.key) {
            s.push_back({static_cast<UINT>(u.key), u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + model});
            s.push_back({static_cast<UINT>(u.displayName), u"ZEPA " + model + u" Printer Driver"});
        }
    }
    // The keys of the models' recorded USB devices: each the ENUM key of
    // its hardware id (the same text in both tables).
    auto text = [&](int id) {
        for (const auto& [have, t] : s)
            if (have == static_cast<UINT>(id)) return t;
        return std::u16string();
    };
    for (int i = 0; i < kModelCount; ++i) {
        const auto& keys = qx::installer::kUsbEnumKeys[static_cast<size_t>(i)];
        // keys.count says how many of the row's hardware-id and key pairs are used.
        for (int pair = 0; pair < keys.count; ++pair) {
            int hw = keys.hardwareId[static_cast<size_t>(pair)];
            // A hardware id without a text yet, such as any of row 9's, gets the same computed
            // text as in the model loop before its key is built.
            if (text(hw).empty())
                s.push_back({static_cast<UINT>(hw), qx::core::FormatW(u"USB\\Vid_2F1A&Pid_%04X", 0x40 + i)});
            // For example, a hardware text ending in "Pid_0043" gives a key of
            // "SYSTEM\CurrentControlSet\ENUM\" followed by that whole text. An id that already had
            // a text keeps it and uses it here.
            s.push_back({static_cast<UINT>(keys.enumKey[static_cast<size_t>(pair)]),
                         u"SYSTEM\\CurrentControlSet\\ENUM\\" + text(hw)});
        }
    }
    return s;
}

// The English table: only the ids it holds.
Strings EnglishStrings() {
    // Holds only English texts. It has no model rows, no USB keys and few registry or file names;
    // those ids keep the Japanese table's entries.
    Strings s = {
        {101, u"Version infomation(Denvik) (&A)..."},
        {103, u"The driver of a different version is installed. Please execute the installation processing again "
              u"after it uninstalls it. "},
        {104, u"Error"},
        {109, u"The name you entered already exists. Please enter a different name."},
        {110, u"An error occurred during installation.(%d)"},
        {111, u"An error occurred during the delete operation.(%d)"},
        {116, u"Printer is not selected."},
        {126, u"Enter printer name less than 31 characters."},
        {128, u"Print job remains in the spooler. Clear print job and retry."},
        {130, u"ZEPA printer installation tool"},
        {133, u"The below-mentioned all printer is deleted."},
        {256, u"Displays the description of entry field which is selected."},
        {257, u"Select printer model to install."},
        {260, u"Can be named to the printer , or please use this name."},
        {390, u"Failed to install Truetype font."},
        {393, u"Is driver setting information saved?"},
        {394, u"Caution"},
        {395, u"After retaining the information of driver setting, please un install"},
        {409, u"[Software licence agreement]\r\n"
              u"By installing this software you accept the terms of this agreement. Where a separate written "
              u"agreement covers this software, that agreement takes precedence.\r\n\r\n"
              u"[Conditions of use]\r\n"
              u"This software may be used only with printers made by ZEPA. It may not be copied, changed or "
              u"distributed in whole or in part.\r\n\r\n"
              u"If you accept this agreement, click \"To next\". If you do not, click \"Cancel\" to end."},
        {529, u"Printer information is being acquired."},
        {530, u"The WDM driver is being installed. "},
        {531, u"The driver's installation was interrupted with OS. "},
        {532, u"The port monitor is being installed. "},
        {533, u"The device driver of USB is being installed. "},
        {535, u"The font is being installed. "},
        {536, u"The installation was completed. "},
        {537, u"The printer driver is being deleted. "},
        {538, u"The port monitor is being deleted. "},
        {539, u"The language monitor is being deleted. "},
        {540, u"The status watch monitor is being deleted. "},
        {541, u"The WDM driver is being deleted. "},
        {542, u"Uninstallation was completed. "},
        {1024, u"File ["},
        {1025, u"] was failed to copy. The old version of the file exists and reinstall uninstallation, please after it goes of one degree. "},
        {1026, u"Install"},
        {1039, u"] is not exist.\n?@?@Folder [Driver/DriverWDM] or [WIN2K/WIN2KWDM]"},
        {1040, u"1.Old version is exist. "},
        {1609, u"PLAXEN Install"},
        {2600, u".Default\\Software\\ZEPA"},
        {2800, u"Installation counter exaggerated"},
        {2801, u"Up to 1~%d printers can be installed."},
        {2900, u"LAN/Wireless LAN Interface"},
        {2901, u"LAN Interface"},
        {2910, u"USB Install is not support.\nPlease use PnP Install."},
        {2911, u"USB Install is not support.\nPlease use PnP Install."},
        {489, u"PLAXEN Install Tool Version 11.0.0.60"},
    };
    struct Title {
        UINT install, uninstall;
        const char16_t* system;
    };
    // Only the first five OS names of the Japanese list get English titles; the later title ids
    // keep their Japanese sentences.
    constexpr Title kTitles[] = {{398, 399, u"Windows2000"},       {402, 404, u"WindowsXP"},
                                 {405, 406, u"WindowsServer2003"}, {410, 411, u"WindowsVista"},
                                 {420, 421, u"WindowsServer2008"}};
    for (const Title& t : kTitles) {
        // For example, id 402 becomes "Printer driver installation for WindowsXP.".
        s.push_back({t.install, u"Printer driver installation for " + std::u16string(t.system) + u"."});
        s.push_back({t.uninstall, u"Printer driver removal for " + std::u16string(t.system) + u"."});
    }
    return s;
}

// ---------------------------------------------------------------- dialogs
ControlTemplate Ctl(int id, const char16_t* cls, const char16_t* text, DWORD style, RECT r) {
    // The extended style is always 0, and style is added to the child-and-visible base.
    return ControlTemplate{id, cls, text, kChild | style, r, 0};
}

// A dialog template with the common modal style plus extraStyle, set in the language's font.
DialogTemplate Dialog(int id, const char16_t* title, RECT size, bool japanese, std::vector<ControlTemplate> controls,
                      DWORD extraStyle = 0) {
    DialogTemplate t;
    t.id = id;
    t.title = title;
    t.style = kDialogStyle | extraStyle;
    t.rect = size;
    // The Japanese font is used at 9 points and the English one at 8. Dialog units follow the
    // font, so the same RECT comes out in a different pixel size in each language.
    t.fontName = japanese ? u"ＭＳ Ｐゴシック" : u"MS Sans Serif";
    t.fontPoints = japanese ? 9 : 8;
    t.controls = std::move(controls);
    return t;
}

// Texts of a dialog in the two languages.
struct Text2 {
    const char16_t* ja;
    const char16_t* en;
    // Picks the text by language; for example, Text2{u"次へ", u"To next"}(false) gives "To next".
    const char16_t* operator()(bool japanese) const { return japanese ? ja : en; }
};

// Builds every dialog of the installer in one language. The about box is built only when ja is
// true.
std::vector<DialogTemplate> Templates(bool ja) {
    std::vector<DialogTemplate> t;
    // Shared control styles; an auto radio button checks itself when clicked and unchecks the
    // others of its group.
    const DWORD radio = WS_TABSTOP | BS_AUTORADIOBUTTON;
    const DWORD push = WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD def = WS_TABSTOP | BS_DEFPUSHBUTTON;
    const DWORD line = SS_ETCHEDHORZ;
    // The main dialog is 16 units taller in English, and the explanation box and its text grow
    // with it: 32 and 18 units high in Japanese, 48 and 34 in English.
    const int mainHeight = ja ? 244 : 260;
    // The main dialog holds a driver list with extended selection, whose selected items drive
    // partial uninstall, plus a status line, a progress bar, the printer-name edit and the
    // special-setting button.
    t.push_back(Dialog(
        IDD_DENVIK, Text2{u"ＺＥＰＡプリンタインストールツール", u"ZEPA printer installation tool"}(ja),
        RECT{0, 0, ja ? 253 : 255, mainHeight}, ja,
        {Ctl(IDC_LIST_LABEL, u"Static", Text2{u"プリンタの選択", u"Selection of printer"}(ja), SS_LEFT, RECT{7, 7, 200, 9}),
         Ctl(IDC_DRIVER_LIST, u"ListBox", u"",
             WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_DISABLENOSCROLL,
             RECT{7, 18, 239, 80}),
         Ctl(IDC_STATUS, u"Static", u"", SS_LEFT, RECT{7, 101, 239, 9}),
         Ctl(-1, u"Static", u"0%", SS_LEFT, RECT{7, 114, 14, 9}),
         Ctl(IDC_PROGRESS, PROGRESS_CLASSW, u"", WS_BORDER, RECT{22, 113, 200, 10}),
         Ctl(-1, u"Static", u"100%", SS_LEFT, RECT{224, 114, 22, 9}),
         Ctl(IDCANCEL, u"Button", Text2{u"ｷｬﾝｾﾙ", u"Cancel"}(ja), push, RECT{7, 130, 60, 16}),
         Ctl(IDOK, u"Button", Text2{u"次へ", u"To next"}(ja), def, RECT{186, 130, 60, 16}),
         Ctl(IDC_LINE_INSTALL, u"Static", u"", line, RECT{0, 152, ja ? 253 : 255, 1}),
         Ctl(-1, u"Static", Text2{u"プリンタの名称", u"Name of printer"}(ja), SS_LEFT, RECT{7, 160, 80, 9}),
         Ctl(IDC_PRINTER_NAME, u"Edit", u"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, RECT{7, 171, 239, 12}),
         Ctl(IDC_SPECIAL, u"Button", Text2{u"特殊設定", u"Special setting"}(ja), push, RECT{186, 192, 60, 14}),
         Ctl(IDC_LINE_SPECIAL, u"Static", u"", line, RECT{0, 188, ja ? 253 : 255, 1}),
         Ctl(-1, u"Button", Text2{u"説明", u"Explanation"}(ja), BS_GROUPBOX, RECT{7, 208, 239, mainHeight - 212}),
         Ctl(IDC_HELP_LINE, u"Static",
             Text2{u"ここにマウスカーソルのある入力項目についての説明が表示されます。",
                   u"Explanation concerning the input item which has mouse cursor here is indicated."}(ja),
             SS_LEFT, RECT{13, 218, 227, mainHeight - 226})},
        DS_SETFOREGROUND | WS_MINIMIZEBOX));
    // The English build has no about box; RegisterDenvikResources takes it from the Japanese build
    // instead.
    if (ja)
        t.push_back(Dialog(IDD_ABOUTBOX, u"アプリケーション　バージョン情報", RECT{0, 0, 237, 55}, true,
                           {Ctl(IDC_ABOUT_ICON, u"Static", u"", SS_ICON, RECT{11, 17, 20, 20}),
                            Ctl(IDC_ABOUT_TEXT, u"Static", u"Printer_Name", SS_LEFT, RECT{40, 10, 140, 8}),
                            Ctl(-1, u"Static", u"Copyright (C) ZEPA", SS_LEFT, RECT{40, 25, 140, 8}),
                            Ctl(IDOK, u"Button", u"OK", def | WS_GROUP, RECT{180, 7, 50, 14})}));
    // The start dialog comes from the common installer code, in the same language.
    t.push_back(qx::installer::InitDialogTemplate(ja));
    // Texts shared by both interface dialogs.
    const Text2 ifCaption{u"接続先ポート指定", u"Destination port speciffication"};
    const Text2 ifPrompt{u"プリンタに接続されているインタフェースを選択してください。",
                         u"Please choose interface connected to a printer"};
    const Text2 serial{u"シリアル(RS-232C)インタフェース", u"RS-232C"};
    const Text2 parallel{u"パラレル(IEEE1284)インタフェース", u"IEEE1284"};
    const Text2 lan{u"LAN/無線LANインタフェース", u"LAN/Wireless LAN"};
    // WS_GROUP on the serial radio starts the group within which the four auto radio buttons
    // exclude one another. Next is a plain push button, not the default one.
    t.push_back(Dialog(IDD_INTERFACE, ifCaption(ja), RECT{0, 0, 198, 135}, ja,
                       {Ctl(-1, u"Static", ifPrompt(ja), SS_LEFT, RECT{7, 7, 184, 18}),
                        Ctl(IDC_IF_SERIAL, u"Button", serial(ja), radio | WS_GROUP, RECT{20, 30, 160, 10}),
                        Ctl(IDC_IF_PARALLEL, u"Button", parallel(ja), radio, RECT{20, 45, 160, 10}),
                        Ctl(IDC_IF_LAN, u"Button", lan(ja), radio, RECT{20, 60, 160, 10}),
                        Ctl(IDC_IF_USB, u"Button", Text2{u"USBインタフェース", u"USB"}(ja), radio,
                            RECT{20, 75, 160, 10}),
                        Ctl(IDCANCEL, u"Button", Text2{u"戻る", u"Go back"}(ja), push, RECT{30, 110, 60, 16}),
                        Ctl(IDC_IF_NEXT, u"Button", Text2{u"次へ", u"To next"}(ja), push, RECT{110, 110, 60, 16})}));
    // The same radios without USB. The control with IDC_IF_USB is here the End push button, Next
    // is the default button, and the note's static starts with empty text.
    t.push_back(Dialog(IDD_INTERFACE_NO_USB, ifCaption(ja), RECT{0, 0, 240, 161}, ja,
                       {Ctl(-1, u"Static", Text2{ifPrompt.ja, u"Please choose interface connected to a printe"}(ja),
                            SS_LEFT, RECT{7, 7, 226, 18}),
                        Ctl(IDC_IF_SERIAL, u"Button", serial(ja), radio | WS_GROUP, RECT{20, 30, 160, 10}),
                        Ctl(IDC_IF_PARALLEL, u"Button", parallel(ja), radio, RECT{20, 45, 160, 10}),
                        Ctl(IDC_IF_LAN, u"Button", lan(ja), radio, RECT{20, 60, 160, 10}),
                        Ctl(-1, u"Button", Text2{u"USBインタフェースをご利用の場合", u"USB"}(ja), BS_GROUPBOX,
                            RECT{7, 76, 226, 52}),
                        Ctl(IDC_IF_USB_NOTE, u"Static", u"", SS_LEFT, RECT{13, 86, 214, 38}),
                        Ctl(IDC_IF_NEXT, u"Button", Text2{u"次へ", u"Next"}(ja), def, RECT{96, 138, 60, 16}),
                        Ctl(IDCANCEL, u"Button", Text2{u"戻る", u"Back"}(ja), push, RECT{30, 138, 60, 16}),
                        Ctl(IDC_IF_USB, u"Button", Text2{u"終了", u"End"}(ja), push, RECT{162, 138, 60, 16})}));
    // The serial and parallel dialogs share one layout: a group box with the maker and normal
    // radios, then OK and Cancel. Only the ids, caption and size differ.
    struct PortDialog {
        int id, maker, normal;
        Text2 caption;
        RECT jaSize, enSize;
    };
    // The English sizes are wider: 168 instead of 143 for serial, and 195 by 96 instead of 149 by
    // 93 for parallel.
    const PortDialog kPorts[] = {
        {IDD_SERIAL_PORT, IDC_COM_MAKER, IDC_COM_NORMAL, {u"シリアルポート選択", u"Serial port selection"},
         RECT{0, 0, 143, 93}, RECT{0, 0, 168, 93}},
        {IDD_PARALLEL_PORT, IDC_LPT_MAKER, IDC_LPT_NORMAL, {u"パラレルポート選択", u"Parallel port selection"},
         RECT{0, 0, 149, 93}, RECT{0, 0, 195, 96}}};
    for (const PortDialog& p : kPorts)
        t.push_back(Dialog(p.id, p.caption(ja), ja ? p.jaSize : p.enSize, ja,
                           {Ctl(-1, u"Button", Text2{u"ポート選択", u"Port Selection"}(ja), BS_GROUPBOX,
                                RECT{7, 7, 129, 50}),
                            Ctl(p.maker, u"Button",
                                Text2{u"ＺＥＰＡポート（推奨）", u"ZEPA Port(Recommendation Value)"}(ja),
                                radio | WS_GROUP, RECT{15, 20, 115, 10}),
                            Ctl(p.normal, u"Button", Text2{u"標準ポート", u"Normal Port"}(ja), radio,
                                RECT{15, 36, 115, 10}),
                            Ctl(IDOK, u"Button", u"OK", def, RECT{15, 68, 50, 14}),
                            Ctl(IDCANCEL, u"Button", Text2{u"ｷｬﾝｾﾙ", u"Cancel"}(ja), push, RECT{80, 68, 50, 14})}));
    // The special-settings dialog. Its count edit takes digits only (ES_NUMBER). The checkbox id
    // has the same value as IDC_STATUS, and the two sit in different dialogs.
    t.push_back(Dialog(
        IDD_SPECIAL, Text2{u"特殊設定", u"Special setting"}(ja), ja ? RECT{0, 0, 239, 147} : RECT{0, 0, 291, 122}, ja,
        {Ctl(-1, u"Static",
             Text2{u"インストールするプリンタ数", u"Number of the printer which driver is to be installed"}(ja),
             SS_LEFT, RECT{7, 10, 150, 9}),
         Ctl(IDC_PRINTER_COUNT, u"Edit", u"", WS_TABSTOP | WS_BORDER | ES_NUMBER, RECT{170, 8, 40, 12}),
         Ctl(IDC_NO_LANGUAGE_MONITOR, u"Button",
             Text2{u"言語モニタをインストールしない", u"Not install Language Monitor"}(ja),
             WS_TABSTOP | BS_AUTOCHECKBOX, RECT{7, 28, 200, 10}),
         Ctl(-1, u"Button", Text2{u"説明", u"Description"}(ja), BS_GROUPBOX, RECT{7, 44, 225, 50}),
         Ctl(-1, u"Static",
             Text2{u"通常は、言語モニタをインストールします。\n双方向を使用しない環境のみチェックボックスをONにしてください。",
                   u"Normally the language monitor is installed.\nTick the box only where bidirectional\n"
                   u"communication support is not used."}(ja),
             SS_LEFT, RECT{13, 54, 213, 36}),
         Ctl(IDOK, u"Button", u"OK", def, RECT{60, 100, 50, 14}),
         Ctl(IDCANCEL, u"Button", Text2{u"ｷｬﾝｾﾙ", u"Cancel"}(ja), push, RECT{130, 100, 50, 14})}));
    return t;
}

}  // namespace

namespace qx::installer {

// Any language other than 0x409 (US English) counts as Japanese.
void RegisterDenvikResources(LANGID language) {
    const bool japanese = language != 0x409;
    // The Japanese string tables are always registered; for English, the English tables are
    // registered after them.
    qx::ui::RegisterStrings(nullptr, JapaneseStrings());
    qx::ui::RegisterStrings(nullptr, StepStringsJapanese());
    if (!japanese) qx::ui::RegisterStrings(nullptr, EnglishStrings());
    if (!japanese) qx::ui::RegisterStrings(nullptr, StepStringsEnglish());
    // The about box exists in Japanese only.
    if (!japanese)
        for (DialogTemplate& d : Templates(true))
            if (d.id == IDD_ABOUTBOX) qx::ui::RegisterDialogTemplate(nullptr, std::move(d));
    for (DialogTemplate& d : Templates(japanese)) qx::ui::RegisterDialogTemplate(nullptr, std::move(d));
}

// Loads the string with the given id from the registered tables and returns it as a new CString on
// each call.
CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace qx::installer
