// Templates and strings of the decorated-font dialog (125) and the
// barcode-font dialog (127).
#include "driver/ui/fonts/fonts.h"
#include "driver/ui/sheet/dlgtemplates.h"

namespace drvui {
namespace {

// This static text carries WS_GROUP, so it ends any radio group listed before it. Labels that are
// not addressed pass -1 as their id.
ControlTemplate Label(int id, const char16_t* text, RECT r) { return Text(id, text, r, kVisible | WS_GROUP); }
// The group box carries WS_GROUP as well. It only frames the area; the radios after it are
// separate controls.
ControlTemplate Group(int id, const char16_t* text, RECT r) {
    return Ctl(id, u"Button", text, kVisible | WS_GROUP | BS_GROUPBOX, r);
}
// Edits and lists that start a new tab group, so that a radio group before
// them ends.
ControlTemplate GroupEdit(int id, RECT r) {
    ControlTemplate c = Edit(id, r);
    // WS_GROUP is added to whatever style Edit already gives.
    c.style |= WS_GROUP;
    return c;
}
ControlTemplate GroupDropList(int id, RECT r) {
    ControlTemplate c = DropList(id, r);
    c.style |= WS_GROUP;
    return c;
}
// The default push button is 50 by 14, like Cancel, and it starts its own group with a tab stop.
ControlTemplate OkButton(int x, int y) {
    return Ctl(IDOK, u"Button", u"OK", kVisible | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{x, y, 50, 14});
}
// Push sets the style, so only the id, the label and the shared 50 by 14 size are chosen here.
ControlTemplate CancelButton(int x, int y) { return Push(IDCANCEL, u"ｷｬﾝｾﾙ", RECT{x, y, 50, 14}); }
// This static has the id IDC_DESCRIPTION_LINE, is 20 high and starts empty in the template. Its
// width is the frame width less two 7-unit margins: 326 = 340 - 14 for the decorated dialog and
// 266 = 280 - 14 for the barcode dialog.
ControlTemplate DialogLine(int y, int width) {
    return Ctl(IDC_DESCRIPTION_LINE, u"Static", u"", kVisible | WS_GROUP | SS_LEFT, RECT{7, y, width, 20});
}

// Rotation and outline radio ids do not rise in screen order. Rotation runs 1011, 1009, 1010, 1012
// for 0, 90, 180 and 270 degrees, and the outline rows start 1019, 1025, 1026, 1020. So a radio's
// place in this list does not give its id.
DialogTemplate DecoFontTemplate() {
    // The 340 by 300 frame is laid out in rows. Name edit 1144 and resident list 1135 sit at 7 and
    // 23 beside the on/off radios, the expansion edits at 43, and size list 1139 with the width
    // and height edits at 61. Below come boxes for unit, pitch, rotation, three on/off pairs, ten
    // outline shapes in two rows of five, serial numbering from 200, the description line at 254
    // and the buttons at 278. The owner-drawn 1180 is IDC_FONT_PREVIEW, the id
    // HandleFontDialogMessage checks in WM_DRAWITEM. Cancel ends at 283 + 50 = 333, keeping the
    // left column's 7-unit margin.
    return Modal(DLG_DECOFONT, u"装飾フォントの登録", RECT{0, 0, 340, 300},
                  {
                      Label(-1, u"登録フォント名", RECT{7, 9, 60, 10}),
                      GroupEdit(1144, RECT{70, 7, 120, 12}),
                      Label(-1, u"ﾚｼﾞﾃﾞﾝﾄﾌｫﾝﾄ名", RECT{7, 25, 60, 10}),
                      GroupDropList(1135, RECT{70, 23, 120, 120}),
                      Group(-1, u"装飾情報設定", RECT{200, 5, 133, 30}),
                      Radio(1002, u"有効", true, RECT{207, 17, 50, 10}),
                      Radio(1003, u"無効", false, RECT{262, 17, 50, 10}),
                      Label(-1, u"幅倍率", RECT{7, 45, 40, 10}),
                      GroupEdit(1157, RECT{50, 43, 24, 12}),
                      NumberSpin(1158, RECT{74, 43, 10, 12}),
                      Label(-1, u"高さ倍率", RECT{92, 45, 40, 10}),
                      GroupEdit(1159, RECT{135, 43, 24, 12}),
                      NumberSpin(1160, RECT{159, 43, 10, 12}),
                      Label(-1, u"ｻｲｽﾞ", RECT{7, 63, 40, 10}),
                      GroupDropList(1139, RECT{50, 61, 60, 100}),
                      Label(-1, u"幅", RECT{118, 63, 12, 10}),
                      GroupEdit(1107, RECT{132, 61, 36, 12}),
                      Spin(1108, RECT{168, 61, 10, 12}),
                      Label(-1, u"高さ", RECT{182, 63, 20, 10}),
                      GroupEdit(1109, RECT{204, 61, 36, 12}),
                      Spin(1110, RECT{240, 61, 10, 12}),
                      Group(-1, u"単位", RECT{7, 78, 160, 24}),
                      Radio(1141, u"mm", true, RECT{14, 89, 40, 10}),
                      Radio(1142, u"inch", false, RECT{60, 89, 40, 10}),
                      Radio(1143, u"dot", false, RECT{106, 89, 40, 10}),
                      Group(-1, u"文字ﾌﾟﾚﾋﾞｭｰ", RECT{255, 40, 78, 62}),
                      OwnerDraw(IDC_FONT_PREVIEW, RECT{262, 52, 64, 44}),
                      Group(-1, u"文字ピッチ", RECT{7, 105, 160, 24}),
                      Radio(1136, u"固定ピッチ", true, RECT{14, 116, 60, 10}),
                      Radio(1137, u"プロポーショナルピッチ", false, RECT{76, 116, 88, 10}),
                      Group(-1, u"回転", RECT{173, 105, 160, 24}),
                      Radio(1011, u"0度", true, RECT{180, 116, 36, 10}),
                      Radio(1009, u"90度", false, RECT{217, 116, 36, 10}),
                      Radio(1010, u"180度", false, RECT{254, 116, 36, 10}),
                      Radio(1012, u"270度", false, RECT{291, 116, 36, 10}),
                      Group(-1, u"白黒反転", RECT{7, 132, 100, 24}),
                      Radio(1013, u"有り", true, RECT{14, 143, 40, 10}),
                      Radio(1014, u"無し", false, RECT{58, 143, 40, 10}),
                      Group(-1, u"スムージング", RECT{113, 132, 100, 24}),
                      Radio(1015, u"有り", true, RECT{120, 143, 40, 10}),
                      Radio(1016, u"無し", false, RECT{164, 143, 40, 10}),
                      Group(-1, u"強調", RECT{219, 132, 114, 24}),
                      Radio(1017, u"有り", true, RECT{226, 143, 40, 10}),
                      Radio(1018, u"無し", false, RECT{270, 143, 40, 10}),
                      Group(-1, u"アウトライン形状指定", RECT{7, 159, 326, 38}),
                      Radio(1019, u"標準", true, RECT{14, 170, 60, 10}),
                      Radio(1025, u"白抜き", false, RECT{78, 170, 60, 10}),
                      Radio(1026, u"灰色１", false, RECT{142, 170, 60, 10}),
                      Radio(1020, u"灰色２", false, RECT{206, 170, 60, 10}),
                      Radio(1027, u"灰色３", false, RECT{270, 170, 60, 10}),
                      Radio(1028, u"影付き", false, RECT{14, 182, 60, 10}),
                      Radio(1022, u"白抜き影付き", false, RECT{78, 182, 60, 10}),
                      Radio(1023, u"鏡反転", false, RECT{142, 182, 60, 10}),
                      Radio(1024, u"標準斜体", false, RECT{206, 182, 60, 10}),
                      Radio(1021, u"白抜き影付き斜体", false, RECT{270, 182, 60, 10}),
                      Group(-1, u"連番設定", RECT{7, 200, 326, 50}),
                      Radio(1147, u"有効", true, RECT{14, 211, 40, 10}),
                      Radio(1148, u"無効", false, RECT{58, 211, 40, 10}),
                      Group(-1, u"モード", RECT{110, 206, 150, 18}),
                      Radio(1145, u"１６進モード", true, RECT{116, 211, 64, 10}),
                      Radio(1146, u"１０進モード", false, RECT{184, 211, 64, 10}),
                      Label(-1, u"同一発行枚数", RECT{14, 229, 50, 10}),
                      GroupEdit(1149, RECT{66, 227, 28, 12}),
                      NumberSpin(1150, RECT{94, 227, 10, 12}),
                      Label(-1, u"増減値", RECT{108, 229, 30, 10}),
                      GroupEdit(1151, RECT{140, 227, 30, 12}),
                      NumberSpin(1152, RECT{170, 227, 10, 12}),
                      Label(-1, u"連番有効桁数", RECT{184, 229, 50, 10}),
                      GroupEdit(1153, RECT{236, 227, 20, 12}),
                      NumberSpin(1154, RECT{256, 227, 10, 12}),
                      Label(-1, u"下位無効桁数", RECT{14, 239, 50, 10}),
                      GroupEdit(1155, RECT{66, 237, 20, 12}),
                      NumberSpin(1156, RECT{86, 237, 10, 12}),
                      DialogLine(254, 326),
                      OkButton(222, 278),
                      CancelButton(283, 278),
                  });
}

DialogTemplate BarFontTemplate() {
    // The 280 by 220 frame holds name edit 1049, font kind radios 1007 and 1008, barcode kind list
    // 1165 with detail button 1059, and the serial-number box. Unlike the decorated dialog, most
    // labels and group boxes here carry ids (1198, 1209 to 1213, 1215, 1139). 1139 is a group box
    // here but the size list in the decorated dialog, because ids only have to differ within one
    // dialog. No control here has IDC_FONT_PREVIEW. Cancel ends at 223 + 50 = 273, 7 units inside
    // the 280 width.
    return Modal(DLG_BARFONT, u"バーコードフォントの登録", RECT{0, 0, 280, 220},
                  {
                      Label(-1, u"登録フォント名", RECT{7, 9, 60, 10}),
                      GroupEdit(1049, RECT{70, 7, 120, 12}),
                      Group(1215, u"フォント種別", RECT{7, 24, 266, 24}),
                      Radio(1007, u"バーコードストリングフォント", true, RECT{14, 35, 120, 10}),
                      Radio(1008, u"バーコードファイルフォント", false, RECT{140, 35, 120, 10}),
                      Label(1198, u"バーコード種", RECT{7, 55, 50, 10}),
                      GroupDropList(1165, RECT{60, 53, 120, 120}),
                      Push(1059, u"詳細設定", RECT{190, 52, 60, 14}),
                      Group(1139, u"連番設定", RECT{7, 72, 266, 90}),
                      Radio(1029, u"有効", true, RECT{14, 84, 40, 10}),
                      Radio(1030, u"無効", false, RECT{58, 84, 40, 10}),
                      Group(1209, u"モード", RECT{110, 78, 150, 18}),
                      Radio(1031, u"16進モード", true, RECT{116, 84, 64, 10}),
                      Radio(1032, u"10進モード", false, RECT{184, 84, 64, 10}),
                      Label(1210, u"同一発行枚数", RECT{14, 104, 60, 10}),
                      GroupEdit(1103, RECT{80, 102, 30, 12}),
                      NumberSpin(1163, RECT{110, 102, 10, 12}),
                      Label(1211, u"増減値", RECT{130, 104, 50, 10}),
                      GroupEdit(1105, RECT{190, 102, 30, 12}),
                      NumberSpin(1164, RECT{220, 102, 10, 12}),
                      Label(1212, u"連番有効桁数", RECT{14, 124, 60, 10}),
                      GroupEdit(1111, RECT{80, 122, 20, 12}),
                      NumberSpin(1112, RECT{100, 122, 10, 12}),
                      Label(1213, u"下位無効桁数", RECT{130, 124, 50, 10}),
                      GroupEdit(1113, RECT{190, 122, 20, 12}),
                      NumberSpin(1114, RECT{210, 122, 10, 12}),
                      DialogLine(168, 266),
                      OkButton(162, 198),
                      CancelButton(223, 198),
                  });
}

}  // namespace

// The templates are built fresh on every call, the decorated dialog first and the barcode dialog
// second.
std::vector<DialogTemplate> FontDialogTemplates() { return {DecoFontTemplate(), BarFontTemplate()}; }

// The list is a function-local static, built on the first call and kept for the rest of the
// program, so the returned reference stays valid.
const std::vector<std::pair<UINT, std::u16string>>& FontDialogStrings() {
    // Each entry pairs a string id with its text. 2230 to 2429 at the top are the MSG_NAME_
    // messages of CheckCreateFontName. Range strings carry two %s, for the lower and upper bound;
    // the limit messages 2254 to 2261 carry one. The two dialogs keep separate ids even for the
    // same text, as 2274 and 2421 show, and the order follows the dialogs rather than the ids.
    static const std::vector<std::pair<UINT, std::u16string>> strings = {
        // name rules and deleting
        {2230, u"登録フォント名を入力して下さい。"},
        {2231, u"このフォント名は、使用できません\n。別のフォント名を入力して下さい。"},
        {2233, u"既に同一のフォント名が登録されています。\n別のフォント名に変更して下さい。"},
        {2428, u"文字数が多すぎます。"},
        {2429, u"不正な文字が使用されています。"},
        {2102, u" を削除します。\nよろしいですか？"},
        // barcode-font dialog
        {2269, u"登録するフォント名を入力します。"},
        {2270, u"フォント種別をバーコードストリングフォントに設定します。"},
        {2271, u"フォント種別をバーコードファイルフォントに設定します。"},
        {2272, u"バーコード種を選択します。"},
        {2273, u"バーコード種別詳細画面を表示します。"},
        {2274, u"連番を有効にします。"},
        {2275, u"連番を無効にします。"},
        {2276, u"連番の増減値範囲を16進ﾓｰﾄﾞに設定します。"},
        {2277, u"連番の増減値範囲を10進ﾓｰﾄﾞに設定します。"},
        {2278, u"同一発行枚数を設定します。(範囲は、%sから%sです。）"},
        {2279, u"増減値を設定します。(範囲は、%sから%sです。）"},
        {2280, u"連番時に有効な桁数を設定します。(範囲は、%sから%sです。）"},
        {2281, u"連番時無効にする下位の桁数を設定します。(範囲は、%sから%sです)"},
        {2254, u"連番設定\n同一発行枚数は %s 枚以上にして下さい。"},
        {2255, u"連番設定\n同一発行枚数は %s 枚以下にして下さい。"},
        {2256, u"連番設定\n増減値は %s 以上にして下さい。"},
        {2257, u"連番設定\n増減値は %s 以下にして下さい。"},
        {2258, u"連番設定\n連番有効桁数は %s 枚以上にして下さい。"},
        {2259, u"連番設定\n連番有効桁数は %s 枚以下にして下さい。"},
        {2260, u"連番設定\n下位無効桁数は %s 枚以上にして下さい。"},
        {2261, u"連番設定\n下位無効桁数は %s 枚以下にして下さい。"},
        {2499, u"レジデントフォントコマンドで印刷します。"},
        {2500, u"ビットイメージコマンドで印刷します。"},
        // decorated-font dialog
        {2290, u"登録する装飾フォント名を入力します。"},
        {2291, u"レジデントフォントを選択します。"},
        {2292, u"装飾情報を有効にします。"},
        {2293, u"装飾情報無効にします。"},
        {2294, u"文字幅の倍率を設定します。(範囲は、%sから%sです。）"},
        {2295, u"文字の高さの倍率を設定します。(範囲は、%sから%sです。）"},
        {2298, u"フォントサイズを設定します。"},
        {2299, u"単位をミリメートル（mm）に設定します。"},
        {2300, u"単位をインチ（inch）に設定します。"},
        {2301, u"単位をドット(dot）に設定します。"},
        {2302, u"固定ピッチに設定します。"},
        {2303, u"プロポーショナルピッチに設定します。"},
        {2304, u"フォントの印刷方向を0度に設定します。"},
        {2305, u"フォントの印刷方向を90度に設定します。"},
        {2306, u"フォントの印刷方向を180度に設定します。"},
        {2307, u"フォントの印刷方向を270度に設定します。"},
        {2308, u"白黒反転ありに設定します。"},
        {2309, u"白黒反転なしに設定します。"},
        {2310, u"スムージングありに設定します。"},
        {2311, u"スムージングなしに設定します。"},
        {2312, u"強調ありに設定します。"},
        {2313, u"強調なしに設定します。"},
        {2314, u"ｱｳﾄﾗｲﾝ形状を標準に設定します。"},
        {2315, u"ｱｳﾄﾗｲﾝ形状を白抜きに設定します。"},
        {2316, u"ｱｳﾄﾗｲﾝ形状を灰色1に設定します。"},
        {2317, u"ｱｳﾄﾗｲﾝ形状を灰色２に設定します。"},
        {2318, u"ｱｳﾄﾗｲﾝ形状を灰色３に設定します。"},
        {2319, u"ｱｳﾄﾗｲﾝ形状を影付きに設定します。"},
        {2320, u"ｱｳﾄﾗｲﾝ形状を白抜き影付きに設定します。"},
        {2321, u"ｱｳﾄﾗｲﾝ形状を鏡反転に設定します。"},
        {2322, u"ｱｳﾄﾗｲﾝ形状を標準斜体に設定します。"},
        {2323, u"ｱｳﾄﾗｲﾝ形状を白抜き影付き斜体に設定します。"},
        {2421, u"連番を有効にします。"},
        {2422, u"連番を無効にします。"},
        {2324, u"連番の増減値範囲を16進ﾓｰﾄﾞに設定します。"},
        {2325, u"連番の増減値範囲を10進ﾓｰﾄﾞに設定します。"},
        {2326, u"同一発行枚数を設定します。（範囲は、%sから%sです。）"},
        {2327, u"増減値を設定します。（範囲は、%sから%sです。）"},
        {2328, u"連番時に有効な桁数を設定します。（範囲は、%sから%sです。）"},
        {2329, u"連番時無効にする桁数を設定します。（範囲は、%sから%sです。）"},
    };
    // Every call gets the same object.
    return strings;
}

}  // namespace drvui
