// The module's dialog templates and string table, registered with the
// window system for the module's instance when it is loaded.
#include <utility>
#include <vector>

#include "driver/ui/sheet.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"

namespace {

using qx::ui::ControlTemplate;
using qx::ui::DialogTemplate;

// Style of every page template: a captioned child, DS_CONTROL so it can nest in the sheet, and
// DS_SETFONT so the template's font name and size apply.
constexpr DWORD kPageStyle = WS_CHILD | WS_CAPTION | DS_CONTROL | DS_SETFONT;
// Controls with this style are shown when the dialog is created.
constexpr DWORD kVisible = WS_CHILD | WS_VISIBLE;
// Has no WS_VISIBLE and adds WS_DISABLED, so these controls start invisible and unusable until
// code shows and enables them.
constexpr DWORD kHidden = WS_CHILD | WS_DISABLED;

// Every control row gets 0 as its last field. Rects are given as x, y, width, height; DropList's
// {60, 80, 100, 80} would be empty if read as left, top, right, bottom.
ControlTemplate Ctl(int id, const char16_t* cls, const char16_t* text, DWORD style, RECT r) {
    return ControlTemplate{id, cls, text, style, r, 0};
}
ControlTemplate Radio(int id, const char16_t* text, bool first, RECT r) {
    // first adds WS_GROUP, which starts a new radio group that the following radios join. On the
    // operation page, 1000 to 1002 form one group and 1028 with 1024 form another.
    return Ctl(id, u"Button", text, kVisible | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? WS_GROUP : 0), r);
}
ControlTemplate Check(int id, const char16_t* text, RECT r, DWORD show = kVisible) {
    // Check, Push and DropList take a show style that defaults to kVisible; passing kHidden
    // creates the control hidden and disabled.
    return Ctl(id, u"Button", text, show | WS_TABSTOP | BS_AUTOCHECKBOX, r);
}
ControlTemplate Push(int id, const char16_t* text, RECT r, DWORD show = kVisible) {
    return Ctl(id, u"Button", text, show | WS_TABSTOP | BS_PUSHBUTTON, r);
}
ControlTemplate DropList(int id, RECT r, DWORD show = kVisible) {
    // A drop-down list accepts no typed text, and the height given includes its dropped-down list.
    return Ctl(id, u"ComboBox", u"", show | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, r);
}
ControlTemplate List(int id, RECT r) {
    // LBS_NOTIFY makes the list box send selection and double-click notifications to its page.
    return Ctl(id, u"ListBox", u"", kVisible | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | WS_BORDER, r);
}
ControlTemplate Edit(int id, RECT r) {
    return Ctl(id, u"Edit", u"", kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, r);
}
ControlTemplate Spin(int id, RECT r) {
    // UDS_SETBUDDYINT writes the spin position as an integer into its buddy window. Each spin
    // directly follows its edit, both in order and in position (1082/1098, 1087/1185).
    return Ctl(id, UPDOWN_CLASSW, u"", kVisible | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT, r);
}
ControlTemplate Line(const char16_t* text) {
    // Every page that has a description line places it at the same spot with the same id,
    // IDC_DESCRIPTION_LINE, below the other controls.
    return Ctl(IDC_DESCRIPTION_LINE, u"Static", text, kVisible | SS_LEFT, RECT{7, 190, 236, 24});
}

// Every page is 250 by 220 and uses the same font; the control list is moved in, not copied.
DialogTemplate Page(int id, const char16_t* title, std::vector<ControlTemplate> controls) {
    DialogTemplate t;
    t.id = id;
    t.title = title;
    t.style = kPageStyle;
    t.rect = RECT{0, 0, 250, 220};
    t.fontName = u"MS UI Gothic";
    t.fontPoints = 9;
    t.controls = std::move(controls);
    return t;
}

// Starting description text shared by the operation and extended pages.
constexpr char16_t kStartText[] = u"ここにマウスカーソル位置についての説明が表示されます。";

// Builds a fresh list on each call, and templates are registered in this order.
std::vector<DialogTemplate> Templates() {
    std::vector<DialogTemplate> all;
    all.push_back(Page(DLG_VERSION_PAGE, u"バージョン情報", {Ctl(1226, u"Static", u"", kVisible, RECT{7, 7, 236, 12})}));
    // The paper page, like the utility page, holds only an empty description line.
    all.push_back(Page(DLG_PAPER_PAGE, u"用紙", {Line(u"")}));
    // Ids are only unique within one template, so 1180, 1195 and 1196 also appear on other pages
    // as different controls.
    all.push_back(Page(DLG_OPERATION_PAGE, u"動作モード",
                       {
                           Radio(1000, u"なし", true, RECT{14, 18, 50, 10}),
                           Radio(1001, u"粗", false, RECT{14, 30, 50, 10}),
                           Radio(1003, u"密", false, RECT{14, 42, 50, 10}),
                           Radio(1002, u"ラインアート", false, RECT{14, 54, 50, 10}),
                           Radio(1028, u"白黒印字", true, RECT{130, 18, 80, 10}),
                           Radio(1024, u"階調印字", false, RECT{130, 30, 80, 10}),
                           DropList(1032, RECT{60, 80, 100, 80}),
                           DropList(1035, RECT{60, 98, 100, 80}),
                           DropList(1036, RECT{60, 116, 100, 80}, kHidden),
                           Check(1195, u"1ページずつ確認して発行する", RECT{14, 136, 200, 10}),
                           Check(1196, u"ドライバ有効設定", RECT{14, 150, 200, 10}),
                           Check(1207, u"罫線・枠をコマンドで描画", RECT{14, 164, 200, 10}, kHidden),
                           Push(1192, u"ﾊｰﾌﾄｰﾝ調整", RECT{170, 80, 70, 14}),
                           Push(1180, u"ｶﾗｰ調整", RECT{170, 98, 70, 14}, kHidden),
                           Line(kStartText),
                       }));
    // A radio pair (1083/1084) comes with a count edit and spin, and the three print-mode radios
    // (1089, 1085, 1086) form one group.
    all.push_back(Page(DLG_EXTENDED_PAGE, u"拡張処理設定",
                       {
                           Check(1122, u"コントロールフォント機能を使用する", RECT{14, 10, 200, 10}),
                           Radio(1083, u"あり", true, RECT{14, 24, 40, 10}),
                           Radio(1084, u"なし", false, RECT{60, 24, 40, 10}),
                           Edit(1082, RECT{150, 22, 40, 12}),
                           Spin(1098, RECT{190, 22, 10, 12}),
                           Check(1117, u"印刷の終了時に用紙をカットする", RECT{14, 40, 200, 10}),
                           Radio(1089, u"通常印刷", true, RECT{14, 60, 80, 10}),
                           Radio(1085, u"オーバーレイ印刷", false, RECT{14, 72, 80, 10}),
                           Radio(1086, u"オーバーレイ登録", false, RECT{14, 84, 80, 10}),
                           DropList(1112, RECT{110, 70, 100, 80}),
                           Edit(1087, RECT{110, 86, 30, 12}),
                           Spin(1185, RECT{140, 86, 10, 12}),
                           Edit(1088, RECT{110, 102, 100, 12}),
                           Push(1061, u"オーバーレイ削除", RECT{14, 120, 90, 14}),
                           Push(1180, u"ﾌﾟﾘﾝﾀからｵｰﾊﾞｰﾚｲ情報を取得", RECT{110, 120, 130, 14}),
                           Line(kStartText),
                       }));
    // Two identical sections follow, each with a list, new, change and delete buttons, and a
    // data-reference check.
    all.push_back(Page(DLG_CREATEFONT_PAGE, u"クリエイトフォント",
                       {
                           List(1131, RECT{7, 10, 150, 60}),
                           Push(1133, u"新規登録", RECT{165, 10, 70, 14}),
                           Push(1047, u"変更", RECT{165, 28, 70, 14}),
                           Push(1048, u"削除", RECT{165, 46, 70, 14}),
                           Check(1179, u"ﾃﾞｰﾀ参照", RECT{165, 64, 70, 10}),
                           List(1132, RECT{7, 80, 150, 60}),
                           Push(1049, u"新規登録", RECT{165, 80, 70, 14}),
                           Push(1050, u"変更", RECT{165, 98, 70, 14}),
                           Push(1051, u"削除", RECT{165, 116, 70, 14}),
                           Check(1178, u"ﾃﾞｰﾀ参照", RECT{165, 134, 70, 10}),
                           Ctl(1186, u"Static", u"", kVisible, RECT{7, 150, 236, 12}),
                           Line(u"ここにﾏｳｽｶｰｿﾙのある 入力項目についての説明が表示されます。"),
                       }));
    all.push_back(Page(DLG_UTILITY_PAGE, u"ユーティリティ", {Line(u"")}));
    // The group box 1201 encloses the first list and its button.
    all.push_back(Page(DLG_TRUETYPE_PAGE, u"TrueTypeフォント",
                       {
                           Ctl(1201, u"Button", u"", kVisible | BS_GROUPBOX, RECT{7, 7, 236, 80}),
                           List(1197, RECT{14, 18, 150, 60}),
                           Push(1196, u"詳細設定", RECT{170, 18, 60, 14}),
                           List(1198, RECT{14, 100, 150, 60}),
                           Push(1199, u"詳細設定", RECT{170, 100, 60, 14}),
                           Line(u""),
                       }));
    // A page with no title and no controls.
    all.push_back(Page(DLG_EMPTY_PAGE, u"", {}));
    return all;
}

const std::vector<std::pair<UINT, std::u16string>>& Strings() {
    // Built once on first use and returned by reference as pairs of string id and text. Texts with
    // %s or %d need their values formatted in by the code that shows them.
    static const std::vector<std::pair<UINT, std::u16string>> strings = {
        // operation-mode page
        {2332, u"文章中の文字列は指定された色情報に関係なく黒色印字を行ないます。"},
        {2333, u"文章中の文字列に指定された色情報を反映して濃淡印字を行ないます。（ﾌﾟﾘﾝﾀﾌｫﾝﾄには反映されません。）"},
        {2334, u"濃淡印字を行ないません。"},
        {2335, u"写真等を印字する場合に指定します。ﾍｯﾄﾞ密度 203dpi に適しています。"},
        {2336, u"写真等を印字する場合に指定します。ﾍｯﾄﾞ密度 305dpi に適しています。"},
        {2337, u"濃淡の境界がはっきりしたｲﾗｽﾄ等を印字する場合に指定します。"},
        {2340, u"印字速度・濃度を調整することで印字状態を調整することができます。用紙種を変更する場合やバーコードを90度回転"
               u"する場合には印字速度・濃度を再設定してください。"},
        {2341, u"反射ｾﾝｻ（ｱｲﾏｰｸ）、透過ｾﾝｻ（ｷﾞｬｯﾌﾟ）、ｾﾝｻ無視の選択をします。通常は反射ｾﾝｻとなります。"},
        {2486, u"指定枚数印字後の動作を選択します。連続を選択します。"},
        {2489, u"指定枚数印字後の動作を選択します。ティアオフを選択します。"},
        {2483, u"ﾗﾍﾞﾙｶｯﾄ後のﾗﾍﾞﾙ停止位置を選択します。通常はｶｯﾀ（ﾍｯﾄﾞ位置）となります。"},
        {2484, u"ﾗﾍﾞﾙﾊｸﾘ後のﾗﾍﾞﾙ停止位置を選択します。通常はﾊｸﾘ（ﾍｯﾄﾞ位置）となります。"},
        {2482, u"印字開始動作を選択します。通常は、ﾉﾝｾﾊﾟ（ｶｯﾀ位置）となります。"},
        {2513, u"ラベルの印字完了を1枚（1アイテム）毎確認しながら出力します。"},
        {2003, u"プリンタドライバの設定を有効にするモードです。アプリケーションからのドライバ設定は反映されなくなります。"},
        // extended-processing page
        {2004, u"コントロールフォント機能を使用してカッタコマンドを出力する場合には、有効にしてください。"},
        {2345, u"指定枚数カットを指定します。"},
        {2346, u"指定枚数カットを指定しません。"},
        {2347, u"カット枚数を設定します。（範囲は、%sから%sです。）"},
        {2348, u"印刷の終了時に用紙をカットします。"},
        {2349, u"通常印刷を行ないます。"},
        {2350, u"印刷時呼び出しキーで指定されたオーバーレイデータと合成して印刷を行います。"},
        {2351, u"プリンタのオーバーレイ領域に印字データを書き込みます。実際に印字は行われません。プリンタにオーバーレイ情報"
               u"が格納されている場合は上書きされます。"},
        {2352, u"印刷するフォームオーバーレイデータを選択します。"},
        {2353, u"フォームオーバーレイ登録キーを入力します。（範囲は、%sから%sです。）"},
        {2406, u"登録するフォームオーバーレイの説明を入力します。(半角16文字、全角8文字まで入力できます。)"},
        {2419, u"オーバーレイデータをプリンタから削除します。"},
        {2420, u"オーバーレイデータをプリンタから取得します。"},
        // create-font page
        {2282, u"登録された装飾フォントのリストを表示します。"},
        {2283, u"装飾フォントの新規登録画面を表示します。"},
        {2284, u"装飾フォントの変更画面を表示します。"},
        {2285, u"装飾フォントを削除します。"},
        {2286, u"登録されたバーコードフォントのリストを表示します。"},
        {2287, u"バーコードフォントの新規登録画面を表示します。"},
        {2288, u"バーコードフォントの変更画面を表示します。"},
        {2289, u"バーコードフォントを削除します。"},
        {2396, u"バーコードフォントの新規登録時、登録済みのバーコードフォントのデータを参照します。"},
        {2397, u"装飾フォントの新規登録時、登録済みの装飾フォントのデータを参照します。"},
        {2410, u"装飾フォントとバーコードフォントは、合計 %d 個まで登録できます。"},
        // TrueType page
        {2490, u"フォントを選択してください。"},
        {2497, u"Truetypeフォント詳細情報設定画面を表示します。"},
        {2498, u"Truetypeﾌｫﾝﾄを一覧表示します。"},
    };
    return strings;
}

}  // namespace

void RegisterDriverResources(HINSTANCE instance) {
    // Templates() returns a temporary that lives through the loop, so moving its elements out is
    // harmless. The strings are registered once, after all templates.
    for (DialogTemplate& t : Templates()) qx::ui::RegisterDialogTemplate(instance, std::move(t));
    qx::ui::RegisterStrings(instance, Strings());
}
