// Templates and strings of the device-settings dialog (122), the download-font
// list (154) and the test print (155).
#include "driver/ui/device/devicelib.h"
#include "driver/ui/sheet/dlgtemplates.h"

namespace drvui {
namespace {

// Static text gets id -1, the usual Win32 id for a control the dialog never addresses, so labels
// need no ids of their own.
ControlTemplate Label(const char16_t* text, RECT r) { return Text(-1, text, r); }
// Every dialog here places its closing push button with id 1209 in a 55 by 14 rectangle.
// FontInfoDlgProc and TestPrintDlgProc both end the dialog on that id (kClose).
ControlTemplate CloseButton(int x, int y) { return Push(1209, u"閉じる", RECT{x, y, 55, 14}); }

}  // namespace

// Builds the three modal templates in the order 122, 154, 155. Each call returns a new vector,
// which the caller then owns.
std::vector<DialogTemplate> DeviceDialogTemplates() {
    std::vector<DialogTemplate> all;
    // The two empty Text controls 1186 and 1184 start blank and have no label text of their own.
    // Push 1180 and 1181 are the two buttons that read from the printer.
    all.push_back(Modal(DLG_DEVICE, u"デバイスの設定", RECT{0, 0, 250, 160},
                        {
                            Label(u"プリンタ設定:", RECT{7, 9, 60, 10}),
                            DropList(1035, RECT{70, 7, 100, 80}),
                            Label(u"ヘッド密度:", RECT{7, 27, 60, 10}),
                            Edit(1050, RECT{70, 25, 100, 12}),
                            Push(1180, u"情報を取得", RECT{178, 7, 65, 14}),
                            Label(u"ファームウェア", RECT{7, 49, 60, 10}),
                            Text(1186, u"", RECT{70, 49, 120, 10}),
                            Label(u"フォント", RECT{7, 63, 60, 10}),
                            Text(1184, u"", RECT{70, 63, 120, 10}),
                            Push(1181, u"ﾊｰﾄﾞｳｪｱﾊﾞｰｼﾞｮﾝを取得", RECT{7, 79, 120, 14}),
                            Line(u"", RECT{7, 100, 236, 24}),
                            CloseButton(188, 139),
                        }));
    // The list ids 1184 and 1186 are kDownloadList and kLogoList in fontinfodlg.cpp, which fills
    // them with LB_ADDSTRING. They can repeat ids used in dialog 122 because each dialog has its
    // own id space.
    all.push_back(Modal(DLG_FONT_INFO, u"ダウンロードフォント・ロゴフォント情報", RECT{0, 0, 250, 190},
                        {
                            Label(u"ダウンロードフォント一覧", RECT{7, 7, 110, 10}),
                            List(1184, RECT{7, 19, 115, 100}),
                            Label(u"ロゴフォント一覧", RECT{128, 7, 110, 10}),
                            List(1186, RECT{128, 19, 115, 100}),
                            Line(u"", RECT{7, 126, 236, 24}),
                            CloseButton(188, 169),
                        }));
    // The radio ids 1189, 1192 and 1193 and the list 1190 must match kPatterns and kLines in
    // testprintdlg.cpp. Only 1189 starts checked, which agrees with the checks TestPrintDlgProc
    // makes on WM_INITDIALOG. The group box is a plain Button with BS_GROUPBOX and id -1.
    all.push_back(Modal(DLG_TEST_PRINT, u"テスト印字", RECT{0, 0, 250, 190},
                        {
                            Ctl(-1, u"Button", u"ファイルパターン選択", kVisible | BS_GROUPBOX, RECT{7, 7, 90, 56}),
                            Radio(1189, u"内蔵フォント", true, RECT{14, 19, 78, 10}),
                            Radio(1192, u"バーコード", false, RECT{14, 33, 78, 10}),
                            Radio(1193, u"グラフィック", false, RECT{14, 47, 78, 10}),
                            Label(u"ファイル情報", RECT{104, 7, 80, 10}),
                            List(1190, RECT{104, 19, 139, 90}),
                            Push(1180, u"実行", RECT{7, 70, 55, 14}),
                            Line(u"", RECT{7, 126, 236, 24}),
                            CloseButton(188, 169),
                        }));
    return all;
}

// The table is a function-local static, built once on the first call. The returned reference stays
// valid for the rest of the program.
const std::vector<std::pair<UINT, std::u16string>>& DeviceDialogStrings() {
    // Ids 2446 to 2469 form three blocks of eight that start at the FirstLine values of kPatterns
    // (2446, 2454, 2462). The test print loads FirstLine to FirstLine + 7 for the chosen pattern,
    // so each block must keep exactly eight ids, blank ones included.
    static const std::vector<std::pair<UINT, std::u16string>> strings = {
        // device settings
        {2475, u"動作モードを設定します。"},
        {2477, u"ハードウェア情報を取得します。"},
        {2478, u"ハードウェアバージョンを取得します。"},
        {2472, u"プリンタから情報を取得できませんでした。"},
        // the printer's overlays
        {2407, u"オーバーレイ登録情報をプリンタから取得することができませんでした。"},
        {2408, u"QX4Lib.dllのﾛｰﾄﾞに失敗しました。"},
        {2409, u"関数のﾛｰﾄﾞに失敗しました。"},
        {2414, u"プリンタにアクセスできませんでした。"},
        // download fonts
        {2423, u"ダウンロードされているフォントを一覧表示します。"},
        {2437, u"ダウンロードされているロゴフォントの一覧を表示します。"},
        // test print
        {2442, u"テスト印字のファイルパターンを内蔵フォントに設定します。"},
        {2443, u"テスト印字のファイルパターンをバーコードに設定します。"},
        {2444, u"テスト印字のファイルパターンをグラフィックに設定します。"},
        {2445, u"テスト印字を実行します。"},
        {2446, u"プリンタ内蔵フォントをテスト印字することが"},
        {2447, u"できます。"},
        {2448, u"ラベルサイズは、「P178 x W107 mm」を使用"},
        {2449, u"して下さい。"},
        {2450, u""},
        {2451, u""},
        {2452, u""},
        {2453, u""},
        {2454, u"バーコードをテスト印字することができます。"},
        {2455, u"ラベルサイズは、「P178 x W107 mm」を使用"},
        {2456, u"して下さい。"},
        {2457, u"  "},
        {2458, u""},
        {2459, u""},
        {2460, u""},
        {2461, u""},
        {2462, u"グラフィックをテスト印字することができます。"},
        {2463, u"ラベルサイズは、「P178 x W107 mm」を使用"},
        {2464, u"して下さい。"},
        {2465, u" "},
        {2466, u""},
        {2467, u""},
        {2468, u""},
        {2469, u""},
    };
    return strings;
}

}  // namespace drvui
