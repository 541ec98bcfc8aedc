// The main dialog driven as a person would: its start, help texts, label
// sizes and base points, reading and checking the controls, and showing a
// record from outside with the list of replaced fields.
#include <cstring>

#include "tests/settool/main_dialog_fixture.h"

using qx::testkit::DialogDriver;

namespace {

// The USB radio is disabled, so clicking it leaves the interface on LAN.
TEST_F(MainDialog, StartsOnLanWithTheDefaults) {
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        EXPECT_EQ(d.Check(IDC_RADIO_LAN), BST_CHECKED);
        EXPECT_EQ(d.Text(IDC_INTERFACE_CAPTION), "IP：192,168,0,1  プロトコル：ステータス4（ドライバ専用） タイムアウト：100");
        EXPECT_FALSE(d.Enabled(IDC_RADIO_USB));
        d.Click(IDC_RADIO_USB);
        EXPECT_EQ(dlg.m_nInterface, kInterfaceLan);
        EXPECT_EQ(d.Text(IDC_LABELV_EDIT), "200.0");
        EXPECT_EQ(d.Text(IDC_LABELH_EDIT), "104.0");
        EXPECT_EQ(d.Text(IDC_BASEV_EDIT), "0");
        EXPECT_EQ(d.Text(1013), "濃度3　普通");
        EXPECT_EQ(d.Text(1025), "音量3");
        // The commands built from the dialog's record and from the defaults are compared, not the
        // structures, so only the bytes actually sent must match.
        BYTE wire[kExecuteLength], defaults[kExecuteLength];
        BuildExecuteCommand(dlg.m_Settings, wire);
        BuildExecuteCommand(PrinterSettingsDefaults, defaults);
        EXPECT_EQ(0, std::memcmp(wire, defaults, kExecuteLength));
        // Each interface radio rewrites both the caption and the help area with that interface's
        // own settings.
        d.Click(IDC_RADIO_RS232C);
        EXPECT_EQ(d.Text(IDC_INTERFACE_CAPTION),
                  "ポート：COM1  ボーレート：19200  パリティ：NONE  データビット：8  ストップビット：1  タイムアウト：500");
        EXPECT_EQ(d.Text(IDC_HELP_AREA), "設定ツールとプリンタとの接続インタフェースを選択します。現在「RS-232C」が選択されています。");
        d.Click(IDC_RADIO_IEEE1284);
        EXPECT_EQ(d.Text(IDC_INTERFACE_CAPTION), "ポート：LPT1  タイムアウト：2000");
    });
}

TEST_F(MainDialog, FocusShowsTheHelpOfTheControl) {
    // Density-related and label-size help texts end with this note. The help texts for 1083 and
    // the test-print button do not.
    const std::string note = "\nプリンタドライバを使用するお客様は、プリンタドライバ側で指定した内容が有効になります。";
    Run([&](CMorcleDlg&, DialogDriver& d) {
        d.Focus(1012);
        EXPECT_EQ(d.Text(IDC_HELP_AREA), "印字濃度を選択します。通常は、「A」となります。" + note);
        d.Focus(1013);
        EXPECT_EQ(d.Text(IDC_HELP_AREA), "印字濃度指定に対しての印字濃度レベルを選択します。通常は、「濃度3　普通」となります。" + note);
        d.Focus(1083);
        EXPECT_EQ(d.Text(IDC_HELP_AREA), "印字方式を選択します。");
        d.Focus(IDC_LABELV_EDIT);
        EXPECT_EQ(d.Text(IDC_HELP_AREA), "のり付ラベルの場合はラベルサイズで設定します。\n用紙長さサイズを設定します。指定範囲は、「0.1」mmから「200.0」mmです。" + note);
        d.Focus(IDC_BASEH_EDIT);
        EXPECT_EQ(d.Text(IDC_HELP_AREA).find("範囲は、「-792」dotから「792」dotです。") != std::string::npos, true);
        // A control with no help of its own, here the test-print button, shows the general help
        // text.
        d.Focus(IDC_TESTPRINT);
        EXPECT_EQ(d.Text(IDC_HELP_AREA), "ここにマウスカーソルのある入力項目についての説明が表示されます。");
    });
}

TEST_F(MainDialog, LabelSizesAndBasePointsFollowTheEdits) {
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        // 83.3 mm is 833 tenths, which converts to 1000 dots.
        d.Replace(IDC_LABELV_EDIT, "83.3");
        EXPECT_EQ(dlg.m_Settings.LabelV, 1000);
        d.Replace(IDC_LABELV_EDIT, "0");
        EXPECT_EQ(dlg.m_Settings.LabelV, 1000);  // outside the range: kept
        // A letter rewrites the text from the up-down at once.
        d.Replace(IDC_LABELH_EDIT, "1a");
        // The text is rewritten to one decimal place, so "1a" shows as "1.0".
        EXPECT_EQ(d.Text(IDC_LABELH_EDIT), "1.0");
        // At the upper end the up arrow changes nothing.
        d.Replace(IDC_LABELH_EDIT, "104.0");
        d.Spin(IDC_LABELH_SPIN, 1);
        EXPECT_EQ(d.Text(IDC_LABELH_EDIT), "104.0");
        d.Spin(IDC_LABELH_SPIN, -1);
        EXPECT_EQ(d.Text(IDC_LABELH_EDIT), "103.9");
        // 103.9 mm is stored through the tenths conversion, not as a raw number.
        EXPECT_EQ(dlg.m_Settings.LabelH, DotsFromTenths(1039));
        // Base points: a sign only into an empty edit.
        d.Replace(IDC_BASEV_EDIT, "12");
        // Typing into "12" accepts neither the sign nor the letter, so both the text and the field
        // are unchanged.
        d.Type(IDC_BASEV_EDIT, "-x");
        EXPECT_EQ(d.Text(IDC_BASEV_EDIT), "12");
        EXPECT_EQ(dlg.m_Settings.BaseV, 12);
        // Enter empties the edit first, so the sign is accepted and the field becomes -5.
        Enter(d, IDC_BASEV_EDIT, "-5");
        EXPECT_EQ(dlg.m_Settings.BaseV, -5);
    });
}

TEST_F(MainDialog, ReadingTheControlsStopsAtTheFirstInvalidOne) {
    struct Case {
        int edit;
        const char* text;
        int ok;
    };
    // The vertical base point accepts -792 and 792 but not 793, a lone sign or an empty edit. The
    // vertical label size accepts 200.0 but not 200.1, 0 or 5458.
    const Case cases[] = {
        {IDC_BASEV_EDIT, "-792", 1}, {IDC_BASEV_EDIT, "792", 1}, {IDC_BASEV_EDIT, "793", 0},
        {IDC_BASEV_EDIT, "-", 0},    {IDC_BASEV_EDIT, "", 0},    {IDC_LABELV_EDIT, "200.0", 1},
        {IDC_LABELV_EDIT, "200.1", 0}, {IDC_LABELV_EDIT, "0", 0}, {IDC_LABELV_EDIT, "5458", 0},
    };
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        for (const Case& c : cases) {
            // Both edits are reset to valid values on each pass, so only this case's edit can be
            // the invalid one. Otherwise a previous case's bad text could be the one reported.
            d.Replace(IDC_LABELV_EDIT, "100.0");
            d.Replace(IDC_BASEV_EDIT, "0");
            Enter(d, c.edit, c.text);
            // Any boxes raised while editing are discarded here, so only the boxes raised by the
            // read are counted.
            Boxes();
            EXPECT_EQ(dlg.ReadSettingsControls(), c.ok) << c.text;
            std::vector<std::string> boxes = Boxes();
            if (c.ok) {
                EXPECT_TRUE(boxes.empty()) << c.text;
            } else {
                ASSERT_EQ(boxes.size(), 1u) << c.text;
                EXPECT_EQ(boxes[0], c.edit == IDC_BASEV_EDIT ? "縦印字基点補正値の設定が不正です。"
                                                             : "縦ラベルサイズの設定が不正です。")
                    << c.text;
                // On refusal, focus is moved to the edit that failed.
                EXPECT_EQ(GetFocus(), ::GetDlgItem(dlg.m_hWnd, c.edit)) << c.text;
            }
        }
        // 12.34 mm is read as 12.3 mm: 148 dots.
        d.Replace(IDC_LABELV_EDIT, "12.34");
        d.Replace(IDC_BASEV_EDIT, "0");
        // Reserved is set to 9 to show that a successful read resets it to 0.
        dlg.m_Settings.Reserved = 9;
        ASSERT_EQ(dlg.ReadSettingsControls(), 1);
        EXPECT_EQ(dlg.m_Settings.LabelV, 148);
        EXPECT_EQ(dlg.m_Settings.Reserved, 0);
        // A combo of the second group without a selection is named by its item.
        dlg.SendDlgItemMessage(1110, CB_SETCURSEL, static_cast<WPARAM>(-1));
        EXPECT_EQ(dlg.ReadSettingsControls(), 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{"カレンダリアルタイム発行指定の設定が不正です。"});
    });
}

TEST_F(MainDialog, ARecordFromOutsideIsShownWithItsReplacedFieldsListed) {
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        // PrintType, SpeedIndex and Buzzer are out of range. Density 'C', LabelV 2400, LabelH
        // 0x04E0 (1248) and BaseH -20 are in range, so they are shown as they are and are not
        // listed.
        dlg.m_Settings.PrintType = 7;
        dlg.m_Settings.SpeedIndex = 9;
        dlg.m_Settings.Buzzer = 200;
        dlg.m_Settings.Density = 'C';
        dlg.m_Settings.LabelV = 2400;
        dlg.m_Settings.LabelH = 0x04E0;
        dlg.m_Settings.BaseH = -20;
        dlg.CheckSettingsRanges();
        EXPECT_EQ(Boxes(), std::vector<std::string>{"範囲外のデータがありました。\n初期値に戻します。\n[印字方式,印字速度,ブザー音設定]"});
        EXPECT_EQ(d.Text(1012), "C");
        EXPECT_EQ(d.Text(IDC_LABELV_EDIT), "200.0");
        EXPECT_EQ(d.Text(IDC_LABELH_EDIT), "104.0");
        EXPECT_EQ(d.Text(IDC_BASEH_EDIT), "-20");
        EXPECT_EQ(dlg.m_Settings.BaseH, -20);
        // A zero vertical size is replaced by its default of 2400 and listed on its own.
        dlg.m_Settings.LabelV = 0;
        dlg.CheckSettingsRanges();
        EXPECT_EQ(Boxes(), std::vector<std::string>{"範囲外のデータがありました。\n初期値に戻します。\n[縦サイズ]"});
        EXPECT_EQ(dlg.m_Settings.LabelV, 2400);
        // 3 dots show as 0.3 mm and come back as 4.
        dlg.m_Settings.LabelV = 3;
        dlg.CheckSettingsRanges();
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(d.Text(IDC_LABELV_EDIT), "0.3");
        EXPECT_EQ(dlg.m_Settings.LabelV, 4);
    });
}

}  // namespace

TEST_F(MainDialog, HasItsMenuBarAndPaintsItsIconWhenMinimised) {
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        HMENU bar = GetMenu(d.hwnd());
        ASSERT_NE(bar, nullptr);
        struct Popup {
            const char16_t* text;
            std::vector<std::pair<UINT, std::u16string>> items;
        };
        const Popup expected[] = {
            {u"ファイル(&F)", {{32771, u"開く(&O)"}, {32772, u"上書き保存(&S)"}, {32773, u"名前をつけて保存(&A)"}}},
            {u"その他(&O)", {{32793, u"ファームダウンロード受信間隔設定(&T)"}, {32791, u"ファームダウンロード(&D)"}}},
            {u"バージョン(&V)", {{32779, u"プリンタ情報(&H)"}, {32780, u"アプリケーション情報(&A)"}}}};
        // Exactly three top-level popups are expected. Each popup's item count, ids and texts are
        // then compared in order.
        ASSERT_EQ(GetMenuItemCount(bar), 3);
        char16_t text[64];
        for (int i = 0; i < 3; ++i) {
            // The popups are addressed by position; their items are addressed by command id.
            ASSERT_GT(GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION), 0);
            EXPECT_EQ(std::u16string(text), expected[i].text);
            HMENU popup = GetSubMenu(bar, i);
            ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(expected[i].items.size()));
            for (int k = 0; k < GetMenuItemCount(popup); ++k) {
                EXPECT_EQ(GetMenuItemID(popup, k), expected[i].items[static_cast<size_t>(k)].first);
                GetMenuStringW(popup, GetMenuItemID(popup, k), text, 64, MF_BYCOMMAND);
                EXPECT_EQ(std::u16string(text), expected[i].items[static_cast<size_t>(k)].second);
            }
        }
        // A command is found below its popup; a grayed one stays grayed.
        EXPECT_EQ(EnableMenuItem(bar, 32779, MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
        EXPECT_EQ(GetMenuState(bar, 32779, MF_BYCOMMAND), MF_GRAYED);
        EnableMenuItem(bar, 32779, MF_ENABLED);

        // Shown normally, the dialog paints no icon; minimised, the icon
        // background is erased over the client area, then the icon is drawn centred.
        qx::ui::ClearDrawLog(d.hwnd());
        dlg.SendMessage(WM_PAINT);
        // When the dialog is not minimised, painting must not draw the icon.
        for (const auto& call : qx::ui::DrawLog(d.hwnd())) EXPECT_NE(call.name, "DrawIcon");
        dlg.ShowWindow(SW_MINIMIZE);
        qx::ui::ClearDrawLog(d.hwnd());
        dlg.SendMessage(WM_PAINT);
        RECT client{};
        GetClientRect(d.hwnd(), &client);
        const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
        auto log = qx::ui::DrawLog(d.hwnd());
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].name, "FillRect");
        EXPECT_EQ(log[0].args, (std::vector<long long>{0, 0, client.right, client.bottom}));
        EXPECT_EQ(log[1].name, "DrawIcon");
        // The icon is centred with rounding up. For example, a 100-pixel-wide client and a
        // 32-pixel icon give (100 - 32 + 1) / 2 = 34.
        EXPECT_EQ(log[1].args, (std::vector<long long>{(client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2}));
        // Dragging the minimised dialog uses the same icon handle that is painted.
        EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dlg.m_hIcon));
        dlg.ShowWindow(SW_RESTORE);
    });
}
