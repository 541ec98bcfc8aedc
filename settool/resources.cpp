// The tool's dialog templates and string table.
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"
#include "settool/app.h"
#include "settool/ifpages.h"
#include "settool/resource.h"
#include "settool/settingsfile.h"

namespace {

using qx::ui::ControlTemplate;
using qx::ui::DialogTemplate;

// Every visible child control gets these two styles; a control built from bare WS_CHILD, such as
// static 1060 or the progress window's hidden button, starts invisible.
constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;

// Single point where a control template is assembled; every helper below only chooses the class
// and style, and each control built here gets 0 as its last field.
ControlTemplate Ctl(int id, const char16_t* cls, const char16_t* text, DWORD style, RECT r) {
    return ControlTemplate{id, cls, text, style, r, 0};
}
// Statics default to id -1, the usual id of text no code looks up; labels given a real id are the
// ones dialog code can reach.
ControlTemplate Label(const char16_t* text, RECT r, int id = -1) { return Ctl(id, u"Static", text, kShown | SS_LEFT, r); }
// Group boxes are drawn frames only; the controls inside them follow as separate entries.
ControlTemplate Group(const char16_t* text, RECT r, int id = -1) {
    return Ctl(id, u"Button", text, kShown | BS_GROUPBOX, r);
}
// extra adds BS_DEFPUSHBUTTON or WS_GROUP; the first button of each row carries WS_GROUP, which
// closes the group of the controls before it for arrow-key moves.
ControlTemplate Push(int id, const char16_t* text, RECT r, DWORD extra = 0) {
    return Ctl(id, u"Button", text, kShown | WS_TABSTOP | extra, r);
}
// Only the first radio of a group gets WS_GROUP; the radios after it, up to the next WS_GROUP
// control, form one auto-radio group, so vector order decides membership, e.g. the main dialog's
// four radios end at the Setup button.
ControlTemplate Radio(int id, const char16_t* text, RECT r, bool first, DWORD extra = 0) {
    return Ctl(id, u"Button", text, kShown | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0) | extra, r);
}
// The rect height is the height of the opened list, not of the closed box, which is why it is 60
// to 120 units where edits are 12.
ControlTemplate DropList(int id, RECT r) {
    return Ctl(id, u"ComboBox", u"", kShown | WS_TABSTOP | WS_VSCROLL | WS_GROUP | CBS_DROPDOWNLIST, r);
}
// Every edit starts its own group; ES_RIGHT, ES_NUMBER or ES_READONLY come in through extra.
ControlTemplate Edit(int id, RECT r, DWORD extra = 0) {
    return Ctl(id, u"Edit", u"", kShown | WS_TABSTOP | WS_BORDER | WS_GROUP | ES_AUTOHSCROLL | extra, r);
}
// An up-down on the edit made just before it.
ControlTemplate Spin(int id, RECT r, bool setsBuddy) {
    // UDS_AUTOBUDDY takes the control created just before as buddy, so each Spin must follow its
    // Edit directly; with setsBuddy the up-down writes its position into that edit, without it the
    // edit text is left to the dialog's code.
    return Ctl(id, UPDOWN_CLASSW, u"",
               kShown | UDS_ARROWKEYS | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS |
                   (setsBuddy ? UDS_SETBUDDYINT : 0),
               r);
}

// The default style makes a modal popup; passing a style replaces it whole, as kPage does for the
// child pages and the main dialog does to gain a minimize box.
DialogTemplate Dialog(int id, const char16_t* title, RECT r, std::vector<ControlTemplate> controls,
                      DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) {
    DialogTemplate t;
    t.id = id;
    t.title = title;
    // DS_SETFONT is added to every style, marking the template as carrying the font set two lines
    // below.
    t.style = style | DS_SETFONT;
    t.rect = r;
    // All dialogs share one face at 9 points, so their unit sizes match.
    t.fontName = u"MS UI Gothic";
    t.fontPoints = 9;
    t.controls = std::move(controls);
    return t;
}

// The printer-side interface pages: child pages without a title.
std::vector<DialogTemplate> InterfacePages() {
    // The pages are child controls with DS_CONTROL and no caption, to sit inside the main dialog's
    // tab; lacking WS_VISIBLE, each starts hidden.
    constexpr DWORD kPage = WS_CHILD | DS_CONTROL;
    // Both pages share this button row at y 176; only the id of the defaults button differs,
    // passed in as defaults, and IDOK is the default button.
    auto buttons = [](int defaults) {
        return std::vector<ControlTemplate>{Push(IDC_PRT_GETINFO, u"情報取得", RECT{95, 176, 70, 16}, WS_GROUP),
                                            Push(IDOK, u"設定実行", RECT{170, 176, 70, 16}, BS_DEFPUSHBUTTON),
                                            Push(defaults, u"初期値に戻す", RECT{245, 176, 70, 16}),
                                            Push(IDCANCEL, u"終了", RECT{320, 176, 70, 16})};
    };
    std::vector<ControlTemplate> com;
    // Each pair gives a combo id and the text of its label; label ids count up from 1132, so the
    // five labels get 1132 to 1136.
    const std::pair<int, const char16_t*> rows[] = {{IDC_PRTCOM_BAUD, u"ボーレート"},
                                                    {IDC_PRTCOM_DATABITS, u"データビット"},
                                                    {IDC_PRTCOM_PARITY, u"パリティ"},
                                                    {IDC_PRTCOM_STOPBITS, u"ストップビット"},
                                                    {IDC_PRTCOM_FLOW, u"フロー制御"}};
    int label = 1132, y = 10;
    // Rows are 18 units apart, putting the combos at y 10, 28, 46, 64 and 82, each label 2 units
    // lower to line up with the combo text.
    for (const auto& [combo, text] : rows) {
        com.push_back(Label(text, RECT{14, y + 2, 70, 10}, label++));
        com.push_back(DropList(combo, RECT{90, y, 130, 80}));
        y += 18;
    }
    // The help group sits at y 112 on both pages, below the last row of either.
    com.push_back(Group(u"説明", RECT{7, 112, 391, 56}));
    com.push_back(Label(u"ここにマウスカーソルのある入力項目についての説明が表示されます。", RECT{14, 122, 378, 42},
                        IDC_PRTCOM_HELP));
    // The buttons are appended after the help text, so they come last in tab order.
    for (ControlTemplate& b : buttons(IDC_PRTCOM_DEFAULTS)) com.push_back(b);
    // The ACK width up-down follows its edit directly and sets its buddy, so it writes the width
    // number itself.
    std::vector<ControlTemplate> lpt = {
        Label(u"受信モード", RECT{14, 12, 70, 10}, IDC_PRTLPT_MODE_LABEL),
        DropList(IDC_PRTLPT_MODE, RECT{90, 10, 100, 60}),
        Label(u"ACK幅", RECT{14, 30, 70, 10}, IDC_PRTLPT_WIDTH_LABEL),
        Edit(IDC_PRTLPT_WIDTH, RECT{90, 28, 50, 12}, ES_RIGHT),
        Spin(IDC_PRTLPT_WIDTH_SPIN, RECT{140, 28, 10, 12}, true),
        Label(u"ns", RECT{154, 30, 20, 10}),
        Group(u"説明", RECT{7, 112, 391, 56}),
        Label(u"ここにマウスカーソルのある入力項目についての説明が表示されます。", RECT{14, 122, 378, 42},
              IDC_PRTLPT_HELP)};
    for (ControlTemplate& b : buttons(IDC_PRTLPT_DEFAULTS)) lpt.push_back(b);
    // Both pages are 405 by 196 units, returned with the RS-232C page first and the IEEE1284 page
    // second.
    return {Dialog(IDD_PRT_COM, u"", RECT{0, 0, 405, 196}, std::move(com), kPage),
            Dialog(IDD_PRT_IEEE1284, u"", RECT{0, 0, 405, 196}, std::move(lpt), kPage)};
}

// Error and help texts of the two printer-side pages, in a table of their own that is registered
// after those pages.
const std::vector<std::pair<UINT, std::u16string>>& InterfacePageStrings() {
    // The static is built on the first call and lives until the program ends, so the returned
    // reference stays valid.
    static const std::vector<std::pair<UINT, std::u16string>> strings = {
        {231, u"ACK幅の設定が不正です。"},
        {232, u"ACK幅は50ns単位で設定してください。"},
        {255, u"受信モードの設定が不正です。"},
        {256, u"ボーレートの設定が不正です。"},
        {257, u"データビットの設定が不正です。"},
        {258, u"パリティの設定が不正です。"},
        {259, u"ストップビットの設定が不正です。"},
        {260, u"フロー制御の設定が不正です。"},
        {307, u"取得したシリアル設定のデータに問題があります。\nもう一度情報取得を行ってください。"},
        {308, u"取得したIEEE1284設定のデータに問題があります。\nもう一度情報取得を行ってください。"},
        {532, u"通信速度（ボーレート）を選択します。RS-232CボードにDSWがある場合、「設定実行」を行っても設定が反映されません。"},
        {533, u"データビット長を選択します。RS-232CボードにDSWがある場合、「設定実行」を行っても設定が反映されません。"},
        {534, u"パリティを選択します。RS-232CボードにDSWがある場合、「設定実行」を行っても設定が反映されません。"},
        {535, u"ストップビットを選択します。RS-232CボードにDSWがある場合、「設定実行」を行っても設定が反映されません。"},
        {536, u"フロー制御の選択をします。RS-232CボードにDSWがある場合、「ER制御（1アイテム受信）」、「ER制御（マルチ受信）」のみ有効になります。"},
        {537, u"IEEE1284の受信モードを選択します。"},
        {538, u"IEEE1284のACK幅を設定します。\n設定は50ns毎に設定してください。"},
    };
    return strings;
}

// Builds the main window: interface choice, the tab with the 25 settings, the help area and the
// button row.
DialogTemplate MainDialog() {
    // The tab control is listed before the settings controls, which are separate dialog children
    // placed over it rather than on a tab page.
    std::vector<ControlTemplate> c = {
        Group(u"設定ツールとプリンタとの接続インタフェース", RECT{7, 4, 413, 44}),
        // The radio group runs 1077, 1079, 1078, 1080: values 0 to 3.
        Radio(IDC_RADIO_RS232C, u"RS-232C", RECT{150, 16, 60, 10}, true),
        Radio(IDC_RADIO_IEEE1284, u"IEEE1284", RECT{220, 16, 60, 10}, false),
        Radio(IDC_RADIO_LAN, u"LAN", RECT{80, 16, 60, 10}, false),
        Radio(IDC_RADIO_USB, u"USB", RECT{14, 16, 60, 10}, false, WS_DISABLED),
        Push(IDC_SETUP, u"設定", RECT{360, 14, 50, 14}, WS_GROUP),
        Label(u"", RECT{14, 32, 400, 10}, IDC_INTERFACE_CAPTION),
        Ctl(IDC_TAB, u"SysTabControl32", u"", kShown | WS_TABSTOP, RECT{7, 52, 413, 220}),
    };
    // The 25 numbered settings: labels and combos 1 to 15 in the left half.
    struct Row {
        int label;
        const char16_t* text;
        int combo;
    };
    // Each Row gives a label id, its text and the id of the combo beside it; the ids are not in
    // order, so array order alone sets layout and tab order.
    const Row left[] = {{1086, u"1. 発行動作", 1008},      {1082, u"2. 印字方式", 1083},
                        {1085, u"3. 印字速度", 1007},      {1072, u"4. ハクリ枚数指定", 1108},
                        {1073, u"5. 都度発行指定", 1109},  {1074, u"6. ｶﾚﾝﾀﾞﾘｱﾙﾀｲﾑ発行指定", 1110},
                        {1087, u"7. ハクリ･カッタ動作", 1009}, {1090, u"8. 印字濃度", 1012},
                        {1091, u"9. 印字濃度レベル", 1013}, {1092, u"10. センサ種", 1014},
                        {1093, u"11. ゼロスラッシュ", 1015}, {1094, u"12. 漢字コード", 1016},
                        {1107, u"13. ｵﾝﾗｲﾝﾌｨｰﾄﾞ", 1111},   {1095, u"14. 初期フィード", 1018},
                        {1096, u"15. プロポーショナルピッチ", 1019}};
    // The left column starts at y 70 with 13 units per row: row 15 lands at 70 + 14 × 13 = 252,
    // its label at 254, inside the tab ending at 52 + 220 = 272.
    int y = 70;
    for (const Row& r : left) {
        c.push_back(Label(r.text, RECT{14, y + 2, 90, 10}, r.label));
        c.push_back(DropList(r.combo, RECT{106, y, 100, 80}));
        y += 13;
    }
    // Settings 16 to 19 are edits with up-downs in two groups on the right: paper size in mm, then
    // base offset correction in dots.
    c.push_back(Group(u"用紙サイズ", RECT{214, 66, 200, 40}, 1031));
    c.push_back(Label(u"16. 縦", RECT{220, 78, 40, 10}, 1098));
    c.push_back(Edit(IDC_LABELV_EDIT, RECT{262, 76, 40, 12}, ES_RIGHT));
    // This up-down does not write its own position into the edit, unlike the base-offset ones
    // below.
    c.push_back(Spin(IDC_LABELV_SPIN, RECT{302, 76, 10, 12}, false));
    c.push_back(Label(u"(mm)", RECT{316, 78, 24, 10}, 1052));
    c.push_back(Label(u"17. 横", RECT{220, 92, 40, 10}, 1101));
    c.push_back(Edit(IDC_LABELH_EDIT, RECT{262, 90, 40, 12}, ES_RIGHT));
    c.push_back(Spin(IDC_LABELH_SPIN, RECT{302, 90, 10, 12}, false));
    c.push_back(Label(u"(mm)", RECT{316, 92, 24, 10}, 1053));
    c.push_back(Group(u"印字基点補正", RECT{214, 110, 200, 40}, 1032));
    c.push_back(Label(u"18. 縦", RECT{220, 122, 40, 10}, 1103));
    c.push_back(Edit(IDC_BASEV_EDIT, RECT{262, 120, 40, 12}, ES_RIGHT));
    // Base-offset up-downs set their buddy, so the edit shows the up-down's position directly.
    c.push_back(Spin(IDC_BASEV_SPIN, RECT{302, 120, 10, 12}, true));
    c.push_back(Label(u"(dot)", RECT{316, 122, 24, 10}, 1054));
    c.push_back(Label(u"19. 横", RECT{220, 136, 40, 10}, 1105));
    c.push_back(Edit(IDC_BASEH_EDIT, RECT{262, 134, 40, 12}, ES_RIGHT));
    c.push_back(Spin(IDC_BASEH_SPIN, RECT{302, 134, 10, 12}, true));
    c.push_back(Label(u"(dot)", RECT{316, 136, 24, 10}, 1055));
    // Static 1060 lacks WS_VISIBLE and so starts hidden, 24 units right of the horizontal offset's
    // unit label.
    c.push_back(Ctl(1060, u"Static", u"(dot)", WS_CHILD | SS_LEFT, RECT{340, 136, 24, 10}));
    // Settings 20 to 25 fill the right column below the two groups.
    const Row right[] = {{1075, u"20. 外部信号", 1112},     {1076, u"21. 外部信号再発行", 1113},
                         {1081, u"22. 再発行指定", 1114},   {1089, u"23. 2色印字指定", 1117},
                         {1116, u"24. ブザー音", 1025},     {1097, u"25. ﾋﾟｯﾁｻｲｽﾞﾁｪｯｸ", 1118}};
    // The right column starts at 156, under the offset group ending at 110 + 40 = 150; six rows
    // run to y 156 + 5 × 13 = 221.
    y = 156;
    for (const Row& r : right) {
        c.push_back(Label(r.text, RECT{220, y + 2, 90, 10}, r.label));
        c.push_back(DropList(r.combo, RECT{310, y, 100, 80}));
        y += 13;
    }
    // The help group starts at 276, just under the tab ending at 272.
    c.push_back(Group(u"説明", RECT{7, 276, 413, 40}, 1061));
    c.push_back(Label(u"ここにマウスカーソルのある入力項目についての説明が表示されます。", RECT{14, 286, 400, 28},
                      IDC_HELP_AREA));
    // The button row sits at y 322; the test print button carries WS_GROUP, starting the row's
    // group.
    c.push_back(Push(IDC_TESTPRINT, u"オンラインテスト印字", RECT{7, 322, 90, 16}, WS_GROUP));
    c.push_back(Push(IDC_GETINFO, u"情報取得", RECT{190, 322, 70, 16}));
    c.push_back(Push(IDC_EXECUTE, u"設定実行", RECT{270, 322, 70, 16}, BS_DEFPUSHBUTTON));
    c.push_back(Push(IDCANCEL, u"終了", RECT{350, 322, 70, 16}));
    // The style given here replaces the default, so the main window has no modal frame but has a
    // minimize box.
    DialogTemplate t = Dialog(IDD_MAIN, u"PLAXENプリンタ設定ツール", RECT{0, 0, 427, 345}, std::move(c),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    // Links the IDR_MENU template that MainMenu() builds.
    t.menu = IDR_MENU;
    return t;
}

// The main dialog's menu bar.
qx::ui::MenuTemplate MainMenu() {
    using Item = qx::ui::MenuItemTemplate;
    // A leaf item carrying a command id and an empty list; the popups below have id 0 and a filled
    // list instead.
    auto command = [](const char16_t* text, int id) { return Item{text, static_cast<UINT>(id), 0, {}}; };
    // Three popups, for the file, firmware and version commands; the & marks each item's access
    // letter.
    return qx::ui::MenuTemplate{
        IDR_MENU,
        {Item{u"ファイル(&F)", 0, 0,
              {command(u"開く(&O)", ID_FILE_OPEN), command(u"上書き保存(&S)", ID_FILE_SAVE),
               command(u"名前をつけて保存(&A)", ID_FILE_SAVEAS)}},
         Item{u"その他(&O)", 0, 0,
              {command(u"ファームダウンロード受信間隔設定(&T)", ID_FIRMWARE_INTERVAL),
               command(u"ファームダウンロード(&D)", ID_FIRMWARE_DOWNLOAD)}},
         Item{u"バージョン(&V)", 0, 0,
              {command(u"プリンタ情報(&H)", ID_PRINTER_INFO), command(u"アプリケーション情報(&A)", ID_APP_ABOUT)}}}};
}

// Collects every dialog of the tool except the two printer-side pages, the main dialog first.
std::vector<DialogTemplate> Templates() {
    std::vector<DialogTemplate> all;
    all.push_back(MainDialog());
    all.push_back(Dialog(IDD_ABOUTBOX, u"アプリケーション情報", RECT{0, 0, 198, 62},
                         {Ctl(-1, u"Static", u"", kShown | SS_ICON, RECT{10, 10, 20, 20}),
                          Label(u"PLAXENプリンタ設定ツール Version 11.0.0.60", RECT{40, 10, 150, 10}),
                          Label(u"ラベルプリンタの動作設定を行います。", RECT{40, 24, 150, 10}),
                          Push(IDOK, u"OK", RECT{140, 42, 50, 14}, BS_DEFPUSHBUTTON | WS_GROUP)}));
    // Connection settings for RS-232C: five drop lists and a timeout edit at 16-unit steps, then
    // help and the button row.
    all.push_back(Dialog(IDD_PC_COM, u"接続設定（RS-232C）", RECT{0, 0, 220, 190},
                         {Label(u"COMポート選択", RECT{10, 10, 70, 10}),
                          DropList(IDC_COM_PORT, RECT{90, 8, 80, 120}),
                          Label(u"ボーレート", RECT{10, 26, 70, 10}),
                          DropList(IDC_COM_BAUD, RECT{90, 24, 80, 80}),
                          Label(u"データビット", RECT{10, 42, 70, 10}),
                          DropList(IDC_COM_DATABITS, RECT{90, 40, 80, 60}),
                          Label(u"パリティ", RECT{10, 58, 70, 10}),
                          DropList(IDC_COM_PARITY, RECT{90, 56, 80, 60}),
                          Label(u"ストップビット", RECT{10, 74, 70, 10}),
                          DropList(IDC_COM_STOPBITS, RECT{90, 72, 80, 60}),
                          Label(u"タイムアウト", RECT{10, 90, 70, 10}),
                          Edit(IDC_COM_TIMEOUT, RECT{90, 88, 40, 12}, ES_NUMBER),
                          Spin(IDC_COM_TIMEOUT_SPIN, RECT{130, 88, 10, 12}, true),
                          Label(u"ms", RECT{144, 90, 20, 10}),
                          Group(u"説明", RECT{7, 106, 206, 50}),
                          Label(u"", RECT{12, 116, 196, 36}, IDC_COM_HELP),
                          Push(IDOK, u"設定", RECT{7, 166, 60, 16}, BS_DEFPUSHBUTTON | WS_GROUP),
                          Push(IDC_COM_DEFAULTS, u"初期値に戻す", RECT{80, 166, 60, 16}),
                          Push(IDCANCEL, u"キャンセル", RECT{153, 166, 60, 16})}));
    // Connection settings for IEEE1284: port and timeout only, so the dialog is 130 units high.
    all.push_back(Dialog(IDD_PC_LPT, u"接続設定（IEEE1284）", RECT{0, 0, 220, 130},
                         {Label(u"LPTポート選択", RECT{10, 10, 70, 10}),
                          DropList(IDC_LPT_PORT, RECT{90, 8, 80, 60}),
                          Label(u"タイムアウト", RECT{10, 26, 70, 10}),
                          Edit(IDC_LPT_TIMEOUT, RECT{90, 24, 40, 12}, ES_NUMBER),
                          Spin(IDC_LPT_TIMEOUT_SPIN, RECT{130, 24, 10, 12}, true),
                          Label(u"ms", RECT{144, 26, 20, 10}),
                          Group(u"説明", RECT{7, 44, 206, 50}),
                          Label(u"", RECT{12, 54, 196, 36}, IDC_LPT_HELP),
                          Push(IDOK, u"設定", RECT{7, 106, 60, 16}, BS_DEFPUSHBUTTON | WS_GROUP),
                          Push(IDC_LPT_DEFAULTS, u"初期値に戻す", RECT{80, 106, 60, 16}),
                          Push(IDCANCEL, u"キャンセル", RECT{153, 106, 60, 16})}));
    // Connection settings for LAN: the address combo can also be typed into (CBS_DROPDOWN), beside
    // the server search with its search time.
    all.push_back(Dialog(IDD_PC_LAN, u"接続設定（LAN）", RECT{0, 0, 240, 190},
                         {Group(u"IPアドレス", RECT{7, 4, 226, 44}),
                          Ctl(IDC_LAN_ADDRESS, u"ComboBox", u"",
                              kShown | WS_TABSTOP | WS_VSCROLL | WS_GROUP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                              RECT{14, 16, 100, 80}),
                          Push(IDC_LAN_SEARCH, u"サーバ検索", RECT{170, 14, 56, 14}),
                          Label(u"検索時間", RECT{14, 32, 40, 10}, 1070),
                          Edit(IDC_LAN_SEARCHTIME, RECT{60, 30, 30, 12}, ES_NUMBER),
                          Spin(IDC_LAN_SEARCHTIME_SPIN, RECT{90, 30, 10, 12}, true),
                          Label(u"秒", RECT{104, 32, 16, 10}, 1069),
                          Label(u"タイムアウト", RECT{14, 56, 50, 10}),
                          Edit(IDC_LAN_TIMEOUT, RECT{70, 54, 40, 12}, ES_NUMBER),
                          Spin(IDC_LAN_TIMEOUT_SPIN, RECT{110, 54, 10, 12}, true),
                          Label(u"ms", RECT{124, 56, 20, 10}),
                          Group(u"接続形態", RECT{7, 72, 226, 40}),
                          Radio(IDC_LAN_STATUS3, u"ステータス3", RECT{14, 84, 200, 10}, true),
                          Radio(IDC_LAN_STATUS4, u"ステータス4（ドライバ専用プロトコル）", RECT{14, 96, 200, 10}, false),
                          Group(u"説明", RECT{7, 116, 226, 44}),
                          Label(u"", RECT{12, 126, 216, 30}, IDC_LAN_HELP),
                          Push(IDOK, u"設定", RECT{100, 168, 60, 16}, BS_DEFPUSHBUTTON | WS_GROUP),
                          Push(IDCANCEL, u"キャンセル", RECT{172, 168, 60, 16})}));
    // Connection settings for USB: a device list filled by the search button, and a timeout.
    all.push_back(Dialog(IDD_PC_USB, u"接続設定（USB）", RECT{0, 0, 220, 130},
                         {Label(u"デバイス名称", RECT{10, 10, 70, 10}),
                          DropList(IDC_USB_DEVICE, RECT{80, 8, 130, 80}),
                          Label(u"タイムアウト", RECT{10, 26, 70, 10}),
                          Edit(IDC_USB_TIMEOUT, RECT{80, 24, 40, 12}, ES_NUMBER),
                          Spin(IDC_USB_TIMEOUT_SPIN, RECT{120, 24, 10, 12}, true),
                          Label(u"ms", RECT{134, 26, 20, 10}),
                          Group(u"説明", RECT{7, 44, 206, 50}),
                          Label(u"", RECT{12, 54, 196, 36}, IDC_USB_HELP),
                          Push(IDC_USB_SEARCH, u"USB検索", RECT{7, 106, 60, 16}, WS_GROUP),
                          Push(IDC_USB_SET, u"設定", RECT{80, 106, 60, 16}, BS_DEFPUSHBUTTON),
                          Push(IDCANCEL, u"キャンセル", RECT{153, 106, 60, 16})}));
    // Shows the firmware and font versions in read-only edits.
    all.push_back(Dialog(IDD_VERSION, u"プリンタ情報", RECT{0, 0, 203, 71},
                         {Label(u"ファームウェア", RECT{10, 10, 50, 10}),
                          Edit(IDC_VERSION_FIRMWARE, RECT{64, 8, 130, 12}, ES_READONLY),
                          Label(u"フォント", RECT{10, 26, 50, 10}),
                          Edit(IDC_VERSION_FONT, RECT{64, 24, 130, 12}, ES_READONLY),
                          Push(IDC_VERSION_GET, u"情報取得", RECT{64, 48, 60, 16}, BS_DEFPUSHBUTTON | WS_GROUP),
                          Push(IDCANCEL, u"キャンセル", RECT{134, 48, 60, 16})}));
    // The progress window lacks DS_MODALFRAME; its Cancel is disabled and IDC_PROGRESS_HIDDEN
    // lacks WS_VISIBLE, so it starts hidden.
    all.push_back(Dialog(IDD_PROGRESS, u"通信中", RECT{0, 0, 153, 86},
                         {Ctl(IDC_PROGRESS_TEXT, u"Static", u"情報取得中", kShown | SS_CENTER, RECT{7, 10, 139, 10}),
                          Ctl(IDC_PROGRESS_BAR, u"msctls_progress32", u"", kShown, RECT{7, 26, 139, 12}),
                          Label(u"", RECT{7, 44, 139, 10}, IDC_PROGRESS_DETAIL),
                          Push(IDCANCEL, u"キャンセル", RECT{7, 62, 60, 16}, WS_DISABLED),
                          Ctl(IDC_PROGRESS_HIDDEN, u"Button", u"", WS_CHILD | WS_TABSTOP, RECT{86, 62, 60, 16})},
                         WS_POPUP | WS_CAPTION | WS_SYSMENU));
    // Sets the firmware download's acknowledgement wait in seconds through one edit and its
    // up-down.
    all.push_back(Dialog(IDD_DOWNTIME, u"ファームダウンロード受信間隔設定", RECT{0, 0, 220, 100},
                         {Edit(IDC_DOWNTIME_EDIT, RECT{10, 10, 40, 12}, ES_NUMBER),
                          Spin(IDC_DOWNTIME_SPIN, RECT{50, 10, 10, 12}, true),
                          Label(u"秒", RECT{64, 12, 16, 10}),
                          Group(u"説明", RECT{7, 30, 206, 40}),
                          Label(u"", RECT{12, 40, 196, 26}, IDC_DOWNTIME_TEXT),
                          Push(IDOK, u"設定", RECT{90, 78, 60, 16}, BS_DEFPUSHBUTTON | WS_GROUP),
                          Push(IDCANCEL, u"キャンセル", RECT{153, 78, 60, 16})}));
    // The Cancel button of the progress window starts invisible.
    all.back().controls[3].style = WS_CHILD | WS_TABSTOP;
    // Returns the nine templates collected above.
    return all;
}

// Id-to-text table of the tool; 230 uses %1, 500, 510 and 511 one %s, 518 and 519 two %s, 520, 521
// and 614 two %d, and callers must pass matching arguments.
const std::vector<std::pair<UINT, std::u16string>>& Strings() {
    static const std::vector<std::pair<UINT, std::u16string>> strings = {
        {104, u"LAN検索エラー"},
        {105, u"IPアドレスエラー"},
        {106, u"RS-232Cの設定"},
        {107, u"LANの設定"},
        {108, u"IEEE1284の設定"},
        {109, u"USBの設定"},
        {110, u"プリンタ設定ツール"},
        {118, u"プリンタ情報"},
        {209, u"オープンに失敗しました。\n通信設定の確認を行ってから再度、設定をしてください。\nRS-232C、IEEE1284の場合、ポートが専有されている可能性があります。"},
        {210, u"データの送信に失敗しました。\n通信設定の確認を行ってから再度、設定をしてください。"},
        {211, u"グローズに失敗しました。\n通信設定の確認を行ってください。"},
        {212, u"USBプリンタが接続されていません。"},
        {213, u"データの受信に失敗しました。\n通信設定の確認を行ってから再度、情報取得をしてください。"},
        {217, u"LAN接続のプリンタが1台もありません"},
        {218, u"IPアドレスの値に誤りがあります。"},
        {219, u"設定されたタイムアウト値は範囲外です。"},
        {220, u"縦ラベルサイズの設定が不正です。"},
        {221, u"横ラベルサイズの設定が不正です。"},
        {222, u"縦印字基点補正値の設定が不正です。"},
        {223, u"横印字基点補正値の設定が不正です。"},
        {230, u"範囲外のデータがありました。\n初期値に戻します。\n[%1]"},
        {263, u"印字方式の設定が不正です。"},
        {265, u"印字速度の設定が不正です。"},
        {266, u"発行動作の設定が不正です。"},
        {267, u"カッタ動作の設定が不正です。"},
        {270, u"印字濃度の設定が不正です。"},
        {271, u"印字濃度レベルの設定が不正です。"},
        {272, u"センサ種の設定が不正です。"},
        {273, u"ゼロスラッシュの設定が不正です。"},
        {274, u"漢字コードの設定が不正です。"},
        {276, u"初期フィードの設定が不正です。"},
        {277, u"プロポーショナルピッチの設定が不正です。"},
        {278, u"ブザー音の設定が不正です。"},
        {299, u"プリンタからダウンロード開始許可を認識できません。"},
        {300, u"プリンタプログラムファイルを読込むことが出来ませんでした。"},
        {301, u"プリンタプログラムファイルのダウンロードでエラーが発生しました。\nプリンタの状態等、再度ご確認下さい。"},
        {303, u"取得したプリンタ動作設定のデータに問題があります。\nもう一度情報取得を行ってください。"},
        {310, u"取得したバージョンのデータに問題があります。\nもう一度情報取得を行ってください。"},
        {312, u"検索時間の設定が不正です。"},
        {313, u"ファームダウンロード受信間隔の設定が不正です。"},
        {500, u"設定ツールとプリンタとの接続インタフェースを選択します。現在「%s」が選択されています。"},
        {501, u"ここにマウスカーソルのある入力項目についての説明が表示されます。"},
        {502, u"印字方式を選択します。"},
        {504, u"印字速度を選択します。９０度反転のバーコードを印字させる場合や、使用用紙種を変更する場合などに、印字速度・濃度の調整が必要になります。"},
        {505, u"\nプリンタドライバを使用するお客様は、プリンタドライバ側で指定した内容が有効になります。"},
        {506, u"動作モードを選択します。"},
        {507, u"ラベルカット、ラベルハクリ後のラベル停止位置を選択します。通常は、「動作1（ヘッド位置）」となります。"},
        {510, u"印字濃度を選択します。通常は、「%s」となります。"},
        {511, u"印字濃度指定に対しての印字濃度レベルを選択します。通常は、「%s」となります。"},
        {512, u"「反射センサタイプ」、「透過センサタイプ」、「センサ無視タイプ」の選択をします。通常は、「反射センサタイプ」となります。"},
        {513, u"0を印字する際、”0”（0にスラッシュをつける）の印字の有無を選択します。"},
        {514, u"漢字を印字する際のコードを「JISコード」、「シフト-JISコード」から選択します。"},
        {516, u"プリンタ起動時に用紙印字位置を合わせる初期フィードの有無を選択します。通常は、「無効」となります。"},
        {517, u"プリンタ内部フォントのプロポーショナル指定の有無を選択します。通常は、「固定ピッチ指定」となります。"},
        {518, u"のり付ラベルの場合はラベルサイズで設定します。\n用紙長さサイズを設定します。指定範囲は、「%s」mmから「%s」mmです。"},
        {519, u"のり付ラベルの場合はラベルサイズで設定します。\n用紙幅サイズを設定します。指定範囲は、「%s」mmから「%s」mmです。"},
        {520, u"各プリンタの機差により発生する印字誤差が調整できます。\n印字位置を決める原点の縦基点補正を設定します。範囲は、「%d」dotから「%d」dotです。通常は、「0」dotとなります。"},
        {521, u"各プリンタの機差により発生する印字誤差が調整できます。\n印字位置を決める原点の横基点補正を設定します。範囲は、「%d」dotから「%d」dotです。通常は、「0」dotとなります。"},
        {527, u"プリンタ動作において、エラーが発生したときのアラーム音を鳴らす設定の有無を選択します。\n通常は、「音量3」となります。"},
        {556, u"IPアドレス検索中"},
        {557, u"IPアドレス検索終了"},
        {567, u"ここにマウスカーソルのある入力項目についての説明が表示されます。\n「設定」をクリックすると設定を確定します。"},
        {568, u"ポートを選択します。"},
        {569, u"ボーレートを選択します。"},
        {570, u"データビットを選択します。"},
        {571, u"パリティを選択します。"},
        {572, u"ストップビットを選択します。"},
        {573, u"タイムアウト値を設定します。"},
        {574, u"IPアドレスを選択、設定します。"},
        {575, u"IPアドレス検索の時間を設定します。"},
        {576, u"タイムアウト値を設定します。"},
        {577, u"通信プロトコルをステータス3に設定します。"},
        {578, u"通信プロトコルをステータス4（ドライバ専用プロトコル）に設定します。"},
        {579, u"ポートを選択します。"},
        {580, u"タイムアウト値を設定します。"},
        {581, u"USBデバイス名を選択します。"},
        {582, u"タイムアウト値を設定します。"},
        {583, u"情報取得中です。"},
        {584, u"ファームダウンロード中です。"},
        {585, u"設定実行中です。"},
        {586, u"テスト印字実行中です。"},
        {587, u"ハクリ動作時のラベル発行する場合、ラベル発行枚数を入力するモード、無限発行するモードを選択します。"},
        {588, u"ラベル発行を行うときに、ラベル枚数を入力してラベル発行するか、データ入力後ラベル１枚のみを発行するための設定になります。初期値は、ラベル枚数入力ありの指定です。"},
        {589, u"ラベル１枚毎にカレンダを更新してラベル発行するモードと、ラベル１枚目のみカレンダを更新してラベル発行するモードを指定します。"},
        {590, u"プリンタにてエラーが発生し、エラーを回避したあとに、オンライン状態にすると、ラベルフィードを行う設定です。"},
        {591, u"外部信号を指定します。"},
        {592, u"外部出力信号を設定した場合の再発行有効、無効の指定を行います。"},
        {593, u"再発行指定の有効、無効を指定します。"},
        {594, u"2色サーマル紙を使用する場合に指定します。"},
        {595, u"縦ラベルサイズのチェックを行います。指定したラベルサイズより大きい場合はエラーを検知するモードの設定になります。"},
        {603, u"プリンタへの設定が完了しました。\n設定を有効にするためにプリンタの電源をOFFにし、再度電源をONにしてください。"},
        {604, u"プリンタからの情報取得が完了しました。"},
        {610, u"テスト印字用のデータ送信が完了しました。"},
        {611, u"プリンタファームのダウンロードが完了しました。\nDSW2-6をOFFにし、プリンタの電源をONにしてください。"},
        {612, u"次のプリンタファームのダウンロードを行います。\nプリンタの状態を確認してダウンロード状態にした後、「OK」をクリックしてください。"},
        {613, u"プリンタをダウンロードモードへ移行する手順\n\n①プリンタの電源をOFFにしてください。\n②DSW2-6をONにしてください。\n③プリンタの電源をONにしてください。\n④プリンタがダウンロード待機状態（Ready to receive data from hostと表示）であることを確認してください。"},
        {614, u"ファームデータ送信後のACK受信までの間隔を設定します。範囲は%d～%d秒です。"},
        {615, u"ファームダウンロード中です。\nダウンロードが終了してから操作してください。"},
    };
    // Returns the static table, built once on the first call.
    return strings;
}

}  // namespace

// Registers the nine dialogs, the menu, both string tables and the settings-file strings; each
// template is moved out of the temporary vector Templates() returns.
void RegisterSettoolResources() {
    for (DialogTemplate& t : Templates()) qx::ui::RegisterDialogTemplate(nullptr, std::move(t));
    qx::ui::RegisterMenuTemplate(nullptr, MainMenu());
    // The ids of this table and those of InterfacePageStrings() do not overlap, so both tables can
    // be registered.
    qx::ui::RegisterStrings(nullptr, Strings());
    RegisterSettingsFileStrings();
    // The printer-side pages are registered after the main templates, followed by their own string
    // table.
    for (DialogTemplate& t : InterfacePages()) qx::ui::RegisterDialogTemplate(nullptr, std::move(t));
    qx::ui::RegisterStrings(nullptr, InterfacePageStrings());
}
