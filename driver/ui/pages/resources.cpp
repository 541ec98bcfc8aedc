// The module's dialog templates, string table and pictures, registered with
// the window system for the module's instance, one kind at a time when the
// first of that kind is asked for: a merge of settings that shows nothing
// makes none of them.
#include <utility>
#include <vector>

#include "driver/ui/device/devicelib.h"
#include "driver/ui/fonts/fonts.h"
#include "driver/ui/pages/pages.h"
#include "driver/ui/paper/paperregister.h"
#include "driver/ui/paper/preview.h"
#include "driver/ui/settings/settingsfile.h"
#include "driver/ui/sheet/dlgtemplates.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uitest.h"

namespace {

using namespace drvui;

// Start text for the description line of the pages whose templates use Line(kStartText).
constexpr char16_t kStartText[] = u"ここにマウスカーソル位置についての説明が表示されます。";

// Builds every template the module registers, as a new vector on each call. The pages and this
// module's modal dialogs come first, then those of the font, backup and device modules.
// MakeDriverResources moves each one out when it registers them.
std::vector<DialogTemplate> Templates() {
    std::vector<DialogTemplate> all;
    // The owner-drawn 1059 and the empty text fields are left for the version page to paint or
    // fill. The left-hand labels name the monitors whose versions are shown beside them.
    all.push_back(Page(DLG_VERSION_PAGE, u"バージョン情報",
                       {
                           OwnerDraw(1059, RECT{7, 7, 60, 40}),
                           Text(1191, u"", RECT{75, 7, 168, 24}),
                           Text(1193, u"", RECT{75, 34, 168, 24}),
                           Text(1226, u"Language monitor : ", RECT{7, 70, 90, 10}),
                           Text(1225, u"", RECT{100, 70, 80, 10}),
                           Text(1228, u"User interface : ", RECT{7, 82, 90, 10}),
                           Text(1223, u"", RECT{100, 82, 80, 10}),
                           Text(1229, u"COM Port monitor : ", RECT{7, 94, 90, 10}),
                           Text(1222, u"", RECT{100, 94, 80, 10}),
                           Text(1230, u"LPT Port monitor : ", RECT{7, 106, 90, 10}),
                           Text(1224, u"", RECT{100, 106, 80, 10}),
                           Text(1231, u"LAN Port monitor : ", RECT{7, 118, 90, 10}),
                           Text(1221, u"", RECT{100, 118, 80, 10}),
                           Text(1216, u"USB Port monitor : ", RECT{7, 130, 90, 10}),
                           Text(1227, u"", RECT{100, 130, 80, 10}),
                           Push(1069, u"ZEPA WEB SHOP", RECT{7, 150, 100, 14}),
                       }));
    // The ids match the constants in paperpage.cpp: list 1005, the register, edit, delete and
    // free-size buttons, the reference and compatibility checks, and up-downs 1101 to 1106 beside
    // the six offset edits. Button 1061 has no text until InitPaperPageOnce sets it. Text 1188
    // receives the paper count. 1060, 1062 and the preview are owner-drawn. Only this page gives
    // its own size.
    all.push_back(Page(DLG_PAPER_PAGE, u"用紙",
                       {
                           Text(1189, u"用紙名:", RECT{7, 9, 40, 10}),
                           DropList(1005, RECT{50, 7, 150, 120}),
                           Push(1046, u"用紙登録", RECT{7, 24, 60, 14}),
                           Push(1049, u"用紙編集", RECT{70, 24, 60, 14}),
                           Push(1047, u"用紙削除", RECT{133, 24, 60, 14}),
                           Push(1051, u"ﾌﾘｰｻｲｽﾞ編集", RECT{196, 24, 70, 14}),
                           Check(1177, u"ﾃﾞｰﾀ参照", RECT{270, 26, 55, 10}),
                           Radio(1000, u"縦", true, RECT{7, 44, 30, 10}),
                           Radio(1001, u"横", false, RECT{40, 44, 30, 10}),
                           Check(1048, u"180度回転", RECT{75, 44, 60, 10}),
                           OwnerDraw(1060, RECT{140, 42, 20, 14}),
                           Text(1190, u"縦基点", RECT{7, 62, 50, 10}),
                           Edit(1099, RECT{60, 60, 30, 12}),
                           Spin(1101, RECT{90, 60, 10, 12}),
                           Text(1191, u"横基点", RECT{7, 76, 50, 10}),
                           Edit(1100, RECT{60, 74, 30, 12}),
                           Spin(1102, RECT{90, 74, 10, 12}),
                           Text(1192, u"ｶｯﾀｵﾌｾｯﾄ", RECT{7, 90, 50, 10}),
                           Edit(1194, RECT{60, 88, 30, 12}),
                           Spin(1103, RECT{90, 88, 10, 12}),
                           Text(1193, u"ﾊｸﾘｵﾌｾｯﾄ", RECT{7, 104, 50, 10}),
                           Edit(1195, RECT{60, 102, 30, 12}),
                           Spin(1104, RECT{90, 102, 10, 12}),
                           Text(1197, u"ﾃｨｱｵﾌｵﾌｾｯﾄ", RECT{7, 118, 50, 10}),
                           Edit(1196, RECT{60, 116, 30, 12}),
                           Spin(1105, RECT{90, 116, 10, 12}),
                           Text(1198, u"用紙ﾋﾟｯﾁｵﾌｾｯﾄ", RECT{7, 132, 50, 10}),
                           Edit(1058, RECT{60, 130, 30, 12}),
                           Spin(1106, RECT{90, 130, 10, 12}),
                           Check(1178, u"用紙設定の互換", RECT{7, 148, 100, 10}),
                           Push(1061, u"", RECT{7, 162, 80, 14}),
                           OwnerDraw(1062, RECT{150, 44, 12, 120}),
                           OwnerDraw(IDC_PAGE_PREVIEW, RECT{165, 44, 160, 120}),
                           Text(1188, u"", RECT{165, 168, 160, 10}),
                           Line(u"", RECT{7, 182, 318, 24}),
                       },
                       RECT{0, 0, 332, 212}));
    // The dither radios appear in value order None, Coarse, Fine (1003), line art (1002), matching
    // kDitherRadios, and monochrome is the default text radio. The issue-mode combo 1036, the
    // line-by-command check 1207 and the colour button 1180 are created hidden, and
    // InitOperationPage shows none of them.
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
    // Ids such as 1061 and 1180 appear again here with other meanings; a control id needs to be
    // unique only within its own template.
    all.push_back(Page(DLG_EXTENDED_PAGE, u"拡張処理設定",
                       {
                           Check(1122, u"コントロールフォント機能を使用する", RECT{14, 10, 200, 10}),
                           Radio(1083, u"あり", true, RECT{14, 24, 40, 10}),
                           Radio(1084, u"なし", false, RECT{60, 24, 40, 10}),
                           Edit(1082, RECT{150, 22, 40, 12}),
                           NumberSpin(1098, RECT{190, 22, 10, 12}),
                           Check(1117, u"印刷の終了時に用紙をカットする", RECT{14, 40, 200, 10}),
                           Radio(1089, u"通常印刷", true, RECT{14, 60, 80, 10}),
                           Radio(1085, u"オーバーレイ印刷", false, RECT{14, 72, 80, 10}),
                           Radio(1086, u"オーバーレイ登録", false, RECT{14, 84, 80, 10}),
                           DropList(1112, RECT{110, 70, 100, 80}),
                           Edit(1087, RECT{110, 86, 30, 12}),
                           Spin(1185, RECT{140, 86, 10, 12}),
                           Edit(1088, RECT{110, 102, 100, 12}),
                           Text(1118, u"ｶｯﾄ枚数:", RECT{110, 24, 38, 10}),
                           Text(1119, u"呼出ｷｰ:", RECT{100, 60, 40, 10}),
                           Text(1120, u"登録ｷｰ:", RECT{100, 76, 40, 10}),
                           Text(1121, u"ｺﾒﾝﾄ:", RECT{100, 92, 40, 10}),
                           Push(1061, u"オーバーレイ削除", RECT{14, 120, 90, 14}),
                           Push(1180, u"ﾌﾟﾘﾝﾀからｵｰﾊﾞｰﾚｲ情報を取得", RECT{110, 120, 130, 14}),
                           Line(kStartText),
                       }));
    // Two groups of list and buttons share one layout: the upper list with 1133, 1047, 1048 and
    // reference check 1179, and the lower list with 1049, 1050, 1051 and check 1178. Static 1186
    // sits below them, above the description line.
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
    // A page of four large buttons and no description line.
    all.push_back(Page(DLG_UTILITY_PAGE, u"ユーティリティ",
                       {
                           Push(1184, u"デバイスの設定", RECT{30, 20, 180, 20}),
                           Push(1183, u"テスト印字", RECT{30, 50, 180, 20}),
                           Push(1180, u"設定情報の読み込み・保存", RECT{30, 80, 180, 20}),
                           Push(1181, u"ﾀﾞｳﾝﾛｰﾄﾞﾌｫﾝﾄ・ﾛｺﾞﾌｫﾝﾄ情報", RECT{30, 110, 180, 20}),
                       }));
    // The paper registration dialog that OpenModalDialog runs for DLG_PAPER_REGISTER. Each size
    // edit sits beside a SizeSpin, and the mm and inch radios choose the unit.
    // IDC_REGISTER_PREVIEW and 1182 are owner-drawn. OK is the default button, and Cancel ends the
    // dialog with IDCANCEL.
    all.push_back(Modal(DLG_PAPER_REGISTER, u"用紙登録", RECT{0, 0, 330, 250},
                        {
                            Text(1190, u"用紙名:", RECT{7, 9, 40, 10}),
                            Edit(1115, RECT{50, 7, 140, 12}),
                            Text(1191, u"印字濃度指定", RECT{7, 25, 60, 10}),
                            DropList(1116, RECT{70, 23, 90, 100}),
                            Text(1192, u"印字濃度レベル", RECT{7, 41, 60, 10}),
                            DropList(1117, RECT{70, 39, 90, 100}),
                            Radio(1057, u"mm", true, RECT{7, 57, 40, 10}),
                            Radio(1058, u"inch", false, RECT{50, 57, 40, 10}),
                            Text(1193, u"幅:", RECT{7, 73, 60, 10}),
                            Edit(1053, RECT{70, 71, 40, 12}),
                            SizeSpin(1102, RECT{110, 71, 10, 12}),
                            Text(1194, u"長さ:", RECT{7, 87, 60, 10}),
                            Edit(1080, RECT{70, 85, 40, 12}),
                            SizeSpin(1103, RECT{110, 85, 10, 12}),
                            Text(1195, u"ﾗﾍﾞﾙ間ｷﾞｬｯﾌﾟ:", RECT{7, 101, 60, 10}),
                            Edit(1054, RECT{70, 99, 40, 12}),
                            SizeSpin(1104, RECT{110, 99, 10, 12}),
                            Text(1196, u"ﾗﾍﾞﾙ左端:", RECT{7, 115, 60, 10}),
                            Edit(1056, RECT{70, 113, 40, 12}),
                            SizeSpin(1106, RECT{110, 113, 10, 12}),
                            Text(1197, u"ﾗﾍﾞﾙ上端:", RECT{7, 129, 60, 10}),
                            Edit(1067, RECT{70, 127, 40, 12}),
                            SizeSpin(1107, RECT{110, 127, 10, 12}),
                            Text(1198, u"ﾗﾍﾞﾙ幅:", RECT{7, 143, 60, 10}),
                            Edit(1070, RECT{70, 141, 40, 12}),
                            SizeSpin(1108, RECT{110, 141, 10, 12}),
                            Text(1199, u"ﾗﾍﾞﾙ高さ:", RECT{7, 157, 60, 10}),
                            Edit(1073, RECT{70, 155, 40, 12}),
                            SizeSpin(1109, RECT{110, 155, 10, 12}),
                            Check(2502, u"ラベル停止位置を縦ラベルサイズで指定する", RECT{7, 173, 190, 10}),
                            Push(3, u"データ参照", RECT{130, 71, 60, 14}),
                            Push(1060, u"全体図表示", RECT{130, 89, 60, 14}),
                            OwnerDraw(IDC_REGISTER_PREVIEW, RECT{200, 7, 120, 120}),
                            OwnerDraw(1182, RECT{200, 130, 12, 40}),
                            Text(1183, u"搬送方向", RECT{215, 140, 40, 10}),
                            Line(u"", RECT{7, 190, 316, 24}),
                            Ctl(IDOK, u"Button", u"OK", kVisible | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{200, 228, 55, 14}),
                            Push(IDCANCEL, u"キャンセル", RECT{265, 228, 55, 14}),
                        }));
    // A single list with OK and Cancel, run as the modal DLG_REFERENCE_PAPER.
    all.push_back(Modal(DLG_REFERENCE_PAPER, u"参照用紙選択", RECT{0, 0, 200, 140},
                        {
                            List(1113, RECT{7, 7, 186, 100}),
                            Ctl(IDOK, u"Button", u"OK", kVisible | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{70, 115, 55, 14}),
                            Push(IDCANCEL, u"キャンセル", RECT{135, 115, 55, 14}),
                        }));
    // Two font lists, each with a details button. The first is framed by group box 1201, and the
    // description line starts empty.
    all.push_back(Page(DLG_TRUETYPE_PAGE, u"TrueTypeフォント",
                       {
                           Ctl(1201, u"Button", u"", kVisible | BS_GROUPBOX, RECT{7, 7, 236, 80}),
                           List(1197, RECT{14, 18, 150, 60}),
                           Push(1196, u"詳細設定", RECT{170, 18, 60, 14}),
                           List(1198, RECT{14, 100, 150, 60}),
                           Push(1199, u"詳細設定", RECT{170, 100, 60, 14}),
                           Line(u""),
                       }));
    // A page template with no controls.
    all.push_back(Page(DLG_EMPTY_PAGE, u"", {}));
    // Each returned vector lives until its loop ends, so its elements can be moved into the list.
    for (DialogTemplate& t : FontDialogTemplates()) all.push_back(std::move(t));
    all.push_back(BackupDialogTemplate());
    for (DialogTemplate& t : DeviceDialogTemplates()) all.push_back(std::move(t));
    return all;
}

// Built once, on the first call, as a function-local static, and returned by reference, so every
// registration sees the same table. The ids the pages load are here, such as 2435 with a %d for
// the slot count, 2200 and 2201 for refusals, and 2102 and 2103 for the delete confirmation. The
// %s slots take formatted range values.
const std::vector<std::pair<UINT, std::u16string>>& Strings() {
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
        {2473, u""},
        {2474, u""},
        // version page
        {2521, u"PLAXEN Printer Driver Version %d.%d.%d.%d\nFor Windows (x64)"},
        {2487, u"ラベルプリンタ用のドライバです。お問い合わせはお買い上げの販売店までお願いします。"},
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
        {2221, u"オーバーレィ登録キーは、1から99の範囲にして下さい。"},
        {2223, u"オーバーレイは登録されていません。"},
        {2428, u"文字数が多すぎます。"},
        {2429, u"不正な文字が使用されています。"},
        {2424, u"プリンタに登録されているオーバーレイデータをすべて削除します。\nよろしいですか？"},
        // paper page
        {2354, u"登録されている用紙名を選択します。"},
        {2355, u"印刷方向を縦に設定します。"},
        {2356, u"印刷方向を横に設定します。"},
        {2357, u"印刷方向を180度回転します。"},
        {2358, u"印刷位置を決める原点の縦基点補正を補正します。（範囲は、%sﾄﾞｯﾄから%sﾄﾞｯﾄです。）ｱｲﾏｰｸｾﾝｻ使用時はｱｲﾏｰｸの下端位置が基準となります。"},
        {2359, u"印刷位置を決める原点の横基点補正を設定します。（範囲は、%sﾄﾞｯﾄから%sﾄﾞｯﾄです。）通常は「0」となります。"},
        {2360, u"ｶｯﾀｵﾌｾｯﾄ（ｶｯﾄ搬送停止位置）を設定します。（範囲は、%sﾄﾞｯﾄから%sﾄﾞｯﾄです。）通常は「0」となります。"},
        {2361, u"ﾊｸﾘｵﾌｾｯﾄ（ﾊｸﾘ搬送停止位置）を設定します。（範囲は、%sﾄﾞｯﾄから%sﾄﾞｯﾄです。）通常は「0」となります。"},
        {2362, u"ﾃｨｱｵﾌｵﾌｾｯﾄ（ﾗﾍﾞﾙとﾗﾍﾞﾙの間の搬送停止位置）を設定します。（範囲は、%sﾄﾞｯﾄから%sﾄﾞｯﾄです。）通常は「0」となります。"},
        {2363, u"用紙ﾋﾟｯﾁｵﾌｾｯﾄ（ﾗﾍﾞﾙ搬送停止位置）を設定します。（範囲は、%sﾄﾞｯﾄから%sﾄﾞｯﾄです。）通常は「0」となります。"},
        {2364, u"用紙登録画面を表示します。"},
        {2365, u"用紙編集画面を表示します。"},
        {2366, u"用紙を削除します。"},
        {2367, u"フリーサイズ編集画面を表示します。"},
        {2369, u"用紙の新規登録時、登録済みの用紙のデータを参照します。"},
        {2382, u"ラベル全体図を表示します。"},
        {2011, u"用紙設定の項目と印字位置をVer9以前のプリンタドライバと同等にします。チェックボックスOFF時には、センサ種による印字値補正処理とセンタ合わせに適した余白の自動設定処理を行います。"},
        {2435, u"用紙は最大 %d 個登録できます。"},
        {2200, u"用紙登録数が既定値を超えます。\n用紙の削除を行ってから、新しい用紙の登録を行って下さい。"},
        {2201, u"この用紙は、ドライバ固定の用紙です。\n削除することは、できません。"},
        {2102, u" を削除します。\nよろしいですか？"},
        {2103, u"用紙削除の確認"},
        // paper registration
        {2100, u"フリーサイズ用紙編集"},
        {2101, u"用紙編集"},
        {2522, u"ここにマウスカーソルのある 入力項目についての説明が表示されます。"},
        {2370, u"登録する用紙名を入力します。"},
        {2371, u"印字濃度を設定します。通常は A を指定してください。"},
        {2372, u"印字濃度レベルを設定します。通常は濃度 3 となります。"},
        {2394, u"作成する用紙の単位をミリメートル（mm）に設定します。"},
        {2395, u"作成する用紙の単位をインチ（inch）に設定します。"},
        {2373, u"用紙幅サイズを設定します。（指定範囲%s%sから%s%sです。）"},
        {2374, u"用紙長さサイズを設定します。（指定範囲%s%sから%s%sです。）"},
        {2375, u"ﾗﾍﾞﾙとﾗﾍﾞﾙの間のｻｲｽﾞ（ｷﾞｬｯﾌﾟｻｲｽﾞ）を設定します。（範囲は、%s%sから%s%sです。通常は%s%sです）"},
        {2377, u"ﾗﾍﾞﾙ左端からの印字禁止領域を設定します。（通常は %s%s です。）"},
        {2378, u"ﾗﾍﾞﾙ上端からの印字禁止領域を設定します。（通常は %s%s です。）"},
        {2379, u"実際に印字する領域の幅を指定します。 "},
        {2380, u"実際に印字する領域の高さを指定します。"},
        {2501, u"縦ラベルサイズ指定値にて搬送停止します。"},
        {2381, u"データ参照画面を表示します。"},
        {2204, u"ラベルサイズの幅は、 %s ㎜ 以上にして下さい。"},
        {2208, u"ラベルサイズの幅は、 %s inch 以上にして下さい。"},
        {2206, u"ラベルサイズの幅は、 %s ㎜ 以下にして下さい。"},
        {2210, u"ラベルサイズの幅は、 %s inch 以下にして下さい。"},
        {2205, u"ラベルサイズの長さは、 %s ㎜ 以上にして下さい。"},
        {2209, u"ラベルサイズの長さは、 %s inch 以上にして下さい。"},
        {2207, u"ラベルサイズの長さは、 %s ㎜ 以下にして下さい。"},
        {2211, u"ラベルサイズの長さは、 %s inch 以下にして下さい。"},
        {2217, u"ギャップのサイズは、 %s ㎜ 以下にして下さい。"},
        {2218, u"ギャップのサイズは、 %s inch 以下にして下さい。"},
        {2219, u"ギャップのサイズは、 %s ㎜ 以上にして下さい。"},
        {2220, u"ギャップのサイズは、 %s inch 以上にして下さい。"},
        {2212, u"既に同一の用紙名が登録されています。\n別の用紙名に変更して下さい。"},
        {2222, u"用紙名を入力してください。"},
        {2225, u"印字可能領域\nラベル左端の値が正しくありません。"},
        {2227, u"印字可能領域\nラベル上端の値が正しくありません。"},
        {2228, u"印字可能領域\nラベル幅の値が正しくありません。"},
        {2226, u"印字可能領域\nラベル高さの値が正しくありません。"},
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
        {2524, u"登録されているクリエイトフォントの一部を読み込めませんでした。\n"
               u"クリエイトフォントの登録・変更・削除はできません。登録されているデータはそのまま残ります。"},
        // TrueType page
        {2490, u"フォントを選択してください。"},
        {2497, u"Truetypeフォント詳細情報設定画面を表示します。"},
        {2498, u"Truetypeﾌｫﾝﾄを一覧表示します。"},
    };
    // The other modules' strings are not in this table; MakeDriverResources registers them
    // separately.
    return strings;
}

// The module's pictures: small flat-coloured bitmaps, each with a dark frame
// and a mark whose place tells them apart.
struct PictureSpec {
    // Resource id that OrientationBitmap, the flip picture and the guide pictures ask for; 155 to
    // 158 are the label orientations, 159 the flip mark and 164 the pitch guide without a sensor.
    int Id;
    int Width;
    int Height;
    // Fill colour of the whole picture before the frame and mark are drawn.
    COLORREF Colour;
};
// Sizes differ by use: 32 by 32 for the four orientation pictures, 16 by 16 for the flip mark, 64
// by 40 for 149, and 48 by 48 for the rest.
constexpr PictureSpec kPictures[] = {
    {134, 48, 48, RGB(0xC8, 0xE6, 0xFF)}, {135, 48, 48, RGB(0xC8, 0xFF, 0xD2)}, {136, 48, 48, RGB(0xFF, 0xE6, 0xC8)},
    {137, 48, 48, RGB(0xFF, 0xC8, 0xE6)}, {138, 48, 48, RGB(0xE6, 0xC8, 0xFF)}, {139, 48, 48, RGB(0xFF, 0xFF, 0xC8)},
    {140, 48, 48, RGB(0xC8, 0xFF, 0xFF)}, {149, 64, 40, RGB(0x30, 0x60, 0xB0)}, {155, 32, 32, RGB(0xA0, 0xD0, 0xA0)},
    {156, 32, 32, RGB(0xA0, 0xA0, 0xD0)}, {157, 32, 32, RGB(0xD0, 0xA0, 0xA0)}, {158, 32, 32, RGB(0xD0, 0xD0, 0xA0)},
    {159, 16, 16, RGB(0x40, 0x40, 0x40)}, {160, 48, 48, RGB(0xF0, 0xF0, 0xF0)}, {162, 48, 48, RGB(0xE0, 0xF0, 0xE0)},
    {163, 48, 48, RGB(0xF0, 0xE0, 0xE0)}, {164, 48, 48, RGB(0xE0, 0xE0, 0xF0)}, {165, 48, 48, RGB(0xF0, 0xF0, 0xE0)},
};

std::vector<COLORREF> Picture(const PictureSpec& p) {
    // Row-major pixels, all set to the fill colour first; pixel (x, y) is at y * Width + x.
    std::vector<COLORREF> pixels(static_cast<size_t>(p.Width * p.Height), p.Colour);
    const COLORREF dark = RGB(0x20, 0x20, 0x20);
    // The mark is a square of side Width / 4. Its corner is taken modulo the room left, so it
    // always fits inside the picture. For example, id 155 at 32 by 32 gives a side of 8, mx = 1085
    // % 24 = 5 and my = 775 % 24 = 7, so the mark covers x 5 to 12 and y 7 to 14.
    int mark = p.Width / 4, mx = (p.Id * 7) % (p.Width - mark), my = (p.Id * 5) % (p.Height - mark);
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            // The frame is the outermost row and column on each side.
            bool frame = x == 0 || y == 0 || x == p.Width - 1 || y == p.Height - 1;
            bool inMark = x >= mx && x < mx + mark && y >= my && y < my + mark;
            if (frame || inMark) pixels[static_cast<size_t>(y * p.Width + x)] = dark;
        }
    return pixels;
}

}  // namespace

// Registers one kind of resource for the instance, as asked. Dialogs builds every template and
// moves each into the window system. Strings registers this module's table first, then those of
// the font, backup and device modules. Bitmaps builds each picture from its spec. A kind with no
// case registers nothing.
void MakeDriverResources(HINSTANCE instance, qx::ui::ResourceKind kind) {
    switch (kind) {
    case qx::ui::ResourceKind::Dialogs:
        // Templates() makes a new vector each time, so asking for the dialogs twice would build
        // and register them all again.
        for (DialogTemplate& t : Templates()) qx::ui::RegisterDialogTemplate(instance, std::move(t));
        break;
    case qx::ui::ResourceKind::Strings:
        qx::ui::RegisterStrings(instance, Strings());
        qx::ui::RegisterStrings(instance, FontDialogStrings());
        qx::ui::RegisterStrings(instance, BackupDialogStrings());
        qx::ui::RegisterStrings(instance, DeviceDialogStrings());
        break;
    case qx::ui::ResourceKind::Bitmaps:
        // Each bitmap is built only when registered, with the width and height from its spec.
        for (const PictureSpec& p : kPictures) qx::ui::RegisterBitmap(instance, p.Id, p.Width, p.Height, Picture(p));
        break;
    }
}
