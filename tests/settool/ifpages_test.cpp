// The printer-side interface pages: their bytes, the tabs that show them in
// the main dialog, reading their controls, and taking the printer's replies.
#include <cctype>
#include <cstring>

#include "settool/ifpages.h"
#include "tests/settool/main_dialog_fixture.h"

using qx::testkit::DialogDriver;

namespace {

// Upper-cases the hex so the expectations can be written in capitals.
std::string Hex(const BYTE* data, size_t n) {
    std::string hex = qx::core::ToHex(data, n);
    for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

TEST(InterfaceBytes, SettingsBlocksCarryDigits) {
    BYTE serial[kSerialSettingsLength];
    // Each field becomes one ASCII digit between the fixed header and trailer. For example, {1, 0,
    // 0, 0, 3} gives 31 30 30 30 33. The serial block is 5 + 5 + 2 = 12 bytes.
    BuildSerialSettingsCommand({1, 0, 0, 0, 3}, serial);  // 19200, 8 bits, none, 1 stop, driver protocol
    EXPECT_EQ(Hex(serial, sizeof serial), "1B411B4932" "3130303033" "1B5A");
    BuildSerialSettingsCommand({4, 1, 2, 1, 4}, serial);
    EXPECT_EQ(Hex(serial, sizeof serial), "1B411B4932" "3431323134" "1B5A");
    BYTE parallel[kParallelSettingsLength];
    // The mode is one digit and the width three digits: 50 becomes "050" (30 35 30) and 200
    // becomes "200". The parallel block is 5 + 1 + 3 + 2 = 11 bytes.
    BuildParallelSettingsCommand({1, 50}, parallel);  // single item, 2500 ns
    EXPECT_EQ(Hex(parallel, sizeof parallel), "1B411B4931" "31" "303530" "1B5A");
    BuildParallelSettingsCommand({0, 200}, parallel);
    EXPECT_EQ(Hex(parallel, sizeof parallel), "1B411B4931" "30" "323030" "1B5A");
}

TEST(InterfaceBytes, RepliesAreTakenOnlyWhenFramed) {
    SerialPageSettings s = kSerialPageDefaults;
    const BYTE good[7] = {0x02, 0x05, 0x00, 0x00, 0x00, 0x03, 0x03};
    // A serial reply is 7 bytes, with 0x02 first and 0x03 at byte 6. Byte 1 is the baud index (5)
    // and byte 5 the flow control (3).
    ASSERT_TRUE(DecodeSerialReply(good, s));
    EXPECT_EQ(s.BaudRate, 5);
    EXPECT_EQ(s.FlowControl, 3);
    const BYTE noEtx[7] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Without the trailing 0x03 the reply is refused and the earlier values are left untouched.
    EXPECT_FALSE(DecodeSerialReply(noEtx, s));
    EXPECT_EQ(s.BaudRate, 5);
    ParallelPageSettings p = kParallelPageDefaults;
    const BYTE parallel[4] = {0x02, 0x01, 0xC8, 0x03};
    // A parallel reply is 4 bytes. Byte 2 is the width in 50 ns steps: 0xC8 is 200.
    ASSERT_TRUE(DecodeParallelReply(parallel, p));
    EXPECT_EQ(p.ReceiveMode, 1);
    EXPECT_EQ(p.AckWidth, 200);
    const BYTE noStx[4] = {0x06, 0x01, 0x0A, 0x03};
    EXPECT_FALSE(DecodeParallelReply(noStx, p));
    EXPECT_EQ(p.AckWidth, 200);
}

// Turns the printer pages on for each test. TearDown clears the switch again because theApp is
// shared.
class InterfacePages : public MainDialog {
protected:
    void SetUp() override {
        MainDialog::SetUp();
        theApp.m_bPrinterPages = 1;
    }
    void TearDown() override {
        theApp.m_bPrinterPages = 0;
        MainDialog::TearDown();
    }
    // What the page's receive timer does once the worker has ended well.
    static void ReplyArrives(CprtInterfacePage& page, std::initializer_list<BYTE> reply) {
        // Zeroes the slot first, so bytes past a short reply read as 0 rather than as leftovers
        // from an earlier call.
        std::memset(theApp.m_ReplyList[0].Data, 0, sizeof theApp.m_ReplyList[0].Data);
        std::copy(reply.begin(), reply.end(), theApp.m_ReplyList[0].Data);
        theApp.m_nReceiveResult = 1;
        // Calls the timer handler directly with a successful result, with no worker involved.
        page.OnTimer(ID_TIMER_RECEIVE);
    }
};

TEST_F(InterfacePages, WithoutTheSwitchTheDialogHasOneTab) {
    theApp.m_bPrinterPages = 0;
    Run([&](CMorcleDlg& dlg, DialogDriver&) {
        EXPECT_EQ(dlg.m_Tab.GetItemCount(), 1);
        EXPECT_EQ(dlg.m_pageCom.m_hWnd, nullptr);
    });
}

// The pages are created on first selection and parented to the main dialog. They take the place of
// the settings controls, which come back on tab 0.
TEST_F(InterfacePages, TabsShowEachPageInPlaceOfTheSettings) {
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        ASSERT_EQ(dlg.m_Tab.GetItemCount(), 3);
        d.Select(IDC_TAB, 1);
        HWND com = dlg.m_pageCom.m_hWnd;
        ASSERT_NE(com, nullptr);
        EXPECT_TRUE(IsWindowVisible(com));
        EXPECT_EQ(GetParent(com), dlg.m_hWnd);
        EXPECT_FALSE(d.Visible(1008));
        EXPECT_FALSE(d.Visible(IDC_LABELV_EDIT));
        EXPECT_FALSE(d.Visible(IDC_EXECUTE));
        EXPECT_FALSE(d.Visible(IDC_HELP_AREA));
        EXPECT_TRUE(d.Visible(IDC_RADIO_LAN));  // above the tab
        // The page starts at the defaults: 19200 baud, driver protocol.
        DialogDriver page(com);
        EXPECT_EQ(page.Text(IDC_PRTCOM_BAUD), "19200");
        EXPECT_EQ(page.Text(IDC_PRTCOM_FLOW), "ドライバ専用プロトコル");
        EXPECT_EQ(qx::ui::Items(GetDlgItem(com, IDC_PRTCOM_BAUD)).size(), 5u);
        page.Focus(IDC_PRTCOM_PARITY);
        EXPECT_EQ(page.Text(IDC_PRTCOM_HELP), "パリティを選択します。RS-232CボードにDSWがある場合、「設定実行」を行っても設定が反映されません。");

        d.Select(IDC_TAB, 2);
        HWND lpt = dlg.m_pageIeee1284.m_hWnd;
        ASSERT_NE(lpt, nullptr);
        EXPECT_FALSE(IsWindowVisible(com));
        EXPECT_TRUE(IsWindowVisible(lpt));
        EXPECT_EQ(DialogDriver(lpt).Text(IDC_PRTLPT_WIDTH), "500");
        EXPECT_EQ(DialogDriver(lpt).Text(IDC_PRTLPT_MODE), "マルチ受信");

        d.Select(IDC_TAB, 0);
        EXPECT_FALSE(IsWindowVisible(lpt));
        EXPECT_TRUE(d.Visible(1008));
        EXPECT_TRUE(d.Visible(IDC_LABELV_EDIT));
        EXPECT_TRUE(d.Visible(IDC_EXECUTE));
        EXPECT_FALSE(d.Visible(1060));  // hidden from the start, it stays so
        d.Select(IDC_TAB, 1);
        // Selecting the tab again reuses the window created the first time.
        EXPECT_EQ(dlg.m_pageCom.m_hWnd, com);  // made once
        EXPECT_TRUE(Boxes().empty());
        // The page's exit ends the main dialog.
        DialogDriver(com).Click(IDCANCEL);
    });
}

// The width is kept in units of 50 ns. The default 10 shows as "500", 2500 becomes 50 and 10000
// becomes 200. 525 is not a multiple of 50, and 450 and 10050 are refused as invalid.
TEST_F(InterfacePages, TheAckWidthIsCheckedInFiftyNanosecondSteps) {
    struct Case {
        const char* text;
        std::string message;  // none: accepted
        // The stored width follows the edit's changes as they are made. For "10050", the 20 is
        // 1000 / 50, from a text met on the way.
        int width;  // as the edit's last change left it
    };
    const Case cases[] = {
        {"2500", "", 50},
        {"10000", "", 200},
        {"525", "ACK幅は50ns単位で設定してください。", 10},
        {"450", "ACK幅の設定が不正です。", 10},
        {"10050", "ACK幅の設定が不正です。", 20},  // 1005 on the way
        {"x", "ACK幅の設定が不正です。", 10},
    };
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        d.Select(IDC_TAB, 2);
        CprtIeee1284Dlg& page = dlg.m_pageIeee1284;
        DialogDriver p(page.m_hWnd);
        for (const Case& c : cases) {
            page.m_Settings = kParallelPageDefaults;
            page.UpdateControls();
            p.Replace(IDC_PRTLPT_WIDTH, c.text);
            // ReadControls returns 1 when everything is accepted. Otherwise it returns 0 after one
            // box, with focus moved to the bad edit.
            EXPECT_EQ(page.ReadControls(), c.message.empty() ? 1 : 0) << c.text;
            std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
            qx::ui::ClearMessageBoxLog();
            if (c.message.empty()) {
                EXPECT_TRUE(boxes.empty()) << c.text;
            } else {
                ASSERT_EQ(boxes.size(), 1u) << c.text;
                EXPECT_EQ(U8(boxes[0].text), c.message);
                EXPECT_EQ(U8(boxes[0].caption), "IEEE1284の設定");
                EXPECT_EQ(GetFocus(), GetDlgItem(page.m_hWnd, IDC_PRTLPT_WIDTH));
            }
            EXPECT_EQ(page.m_Settings.AckWidth, c.width) << c.text;
        }
        // The arrows step by 50 ns.
        p.Replace(IDC_PRTLPT_WIDTH, "500");
        p.Spin(IDC_PRTLPT_WIDTH_SPIN, 1);
        EXPECT_EQ(p.Text(IDC_PRTLPT_WIDTH), "550");
        // One arrow step from 500 gives 550, which is 11 steps of 50 ns.
        EXPECT_EQ(page.m_Settings.AckWidth, 11);
        d.Select(IDC_TAB, 0);
    });
}

TEST_F(InterfacePages, AComboWithoutSelectionIsNamed) {
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        d.Select(IDC_TAB, 1);
        CprtComDlg& page = dlg.m_pageCom;
        page.SendDlgItemMessage(IDC_PRTCOM_STOPBITS, CB_SETCURSEL, static_cast<WPARAM>(-1));
        page.SendDlgItemMessage(IDC_PRTCOM_PARITY, CB_SETCURSEL, static_cast<WPARAM>(-1));
        // Both combos are cleared, but only parity is named: one box, so parity is checked before
        // stop bits.
        EXPECT_EQ(page.ReadControls(), 0);
        std::vector<qx::ui::MessageBoxRecord> boxes = qx::ui::MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(U8(boxes[0].text), "パリティの設定が不正です。");
        EXPECT_EQ(U8(boxes[0].caption), "RS-232Cの設定");
        EXPECT_EQ(boxes[0].Icon(), UINT(MB_ICONHAND));
        EXPECT_EQ(GetFocus(), GetDlgItem(page.m_hWnd, IDC_PRTCOM_PARITY));
        d.Select(IDC_TAB, 0);
    });
}

TEST_F(InterfacePages, RepliesAreShownAfterTheirRangeCheck) {
    const std::string done = "プリンタからの情報取得が完了しました。";
    const std::string replaced = "範囲外のデータがありました。\n初期値に戻します。\n";
    Run([&](CMorcleDlg& dlg, DialogDriver& d) {
        d.Select(IDC_TAB, 1);
        CprtComDlg& com = dlg.m_pageCom;
        DialogDriver c(com.m_hWnd);
        // Baud 5 and parity 9 are out of range. They are replaced by their defaults and listed in
        // brackets after the message, while the in-range fields are shown as received.
        ReplyArrives(com, {0x02, 0x05, 0x01, 0x09, 0x01, 0x02, 0x03});
        EXPECT_EQ(Boxes(), (std::vector<std::string>{done, replaced + "[ボーレート,パリティ ]"}));
        EXPECT_EQ(c.Text(IDC_PRTCOM_BAUD), "19200");
        EXPECT_EQ(c.Text(IDC_PRTCOM_DATABITS), "7ビット");
        EXPECT_EQ(c.Text(IDC_PRTCOM_PARITY), "パリティなし");
        EXPECT_EQ(c.Text(IDC_PRTCOM_FLOW), "Xon-Xoff制御");
        ReplyArrives(com, {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x03});
        EXPECT_EQ(Boxes(), std::vector<std::string>{done});
        EXPECT_EQ(c.Text(IDC_PRTCOM_BAUD), "115200");
        // The reply lacks ETX, so the whole reply is rejected and the baud index 4 from the
        // earlier reply stays.
        ReplyArrives(com, {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
        EXPECT_EQ(Boxes(), (std::vector<std::string>{
                               done, "取得したシリアル設定のデータに問題があります。\nもう一度情報取得を行ってください。"}));
        EXPECT_EQ(com.m_Settings.BaudRate, 4);  // kept

        d.Select(IDC_TAB, 2);
        CprtIeee1284Dlg& lpt = dlg.m_pageIeee1284;
        // Mode 2 and width 0xC9 (201) are both replaced by their defaults, which brings the width
        // back to 500.
        ReplyArrives(lpt, {0x02, 0x02, 0xC9, 0x03});
        EXPECT_EQ(Boxes(), (std::vector<std::string>{done, replaced + "[受信モード,ACK幅]"}));
        EXPECT_EQ(DialogDriver(lpt.m_hWnd).Text(IDC_PRTLPT_WIDTH), "500");
        // 0x64 is 100 steps, which is 5000 ns.
        ReplyArrives(lpt, {0x02, 0x01, 0x64, 0x03});
        EXPECT_EQ(Boxes(), std::vector<std::string>{done});
        EXPECT_EQ(DialogDriver(lpt.m_hWnd).Text(IDC_PRTLPT_WIDTH), "5000");
        // Defaults bring the table's values back.
        DialogDriver(lpt.m_hWnd).Click(IDC_PRTLPT_DEFAULTS);
        EXPECT_EQ(lpt.m_Settings.ReceiveMode, 0);
        EXPECT_EQ(lpt.m_Settings.AckWidth, 10);
        EXPECT_TRUE(dlg.IsWindowEnabled());
        d.Select(IDC_TAB, 0);
    });
}

}  // namespace
