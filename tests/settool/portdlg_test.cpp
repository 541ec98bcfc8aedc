// The PC-side port dialogs: accepted values reach the copy, rejected ones
// give their message with the dialog's caption and keep the dialog open.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "settool/app.h"
#include "settool/dialogs.h"
#include "settool/resource.h"

using qx::testkit::DialogDriver;

namespace {

TEST(LanAddress, DottedTextOfSevenToFifteenCharacters) {
    // Leading zeros are accepted. Three parts, a four-digit part, a letter, 256, an empty text and
    // a trailing space are all refused.
    const std::pair<const char*, bool> cases[] = {
        {"192.168.0.1", true},     {"192.168.000.001", true}, {"1.2.3", false},   {"1234.168.000.001", false},
        {"192.168.0.a", false},    {"192.168.0.256", false},  {"10.0.0.5", true}, {"", false},
        {"1.2.3.4 ", false}};
    for (auto [text, ok] : cases) {
        uint8_t a[4] = {};
        EXPECT_EQ(ParseDottedAddress(text, a), ok) << text;
    }
    uint8_t a[4] = {};
    // "000" and "001" parse to 0 and 1, stored in the order of the text.
    ASSERT_TRUE(ParseDottedAddress("192.168.000.001", a));
    EXPECT_EQ(a[0], 192);
    EXPECT_EQ(a[3], 1);
}

class PortDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::Reset();
        RegisterSettoolResources();
    }
    void TearDown() override { qx::ui::Reset(); }
    // Runs a dialog through its actions; answers its end.
    INT_PTR Run(CDialog& dlg, int id, std::vector<qx::testkit::DialogAction> actions) {
        qx::testkit::SessionOptions options;
        options.stallMs = 2000;
        qx::testkit::Session session(options);
        session.Dialog(id, std::move(actions));
        // Message boxes are answered as they come and kept with their caption.
        qx::ui::SetMessageBoxHandler([this](const qx::ui::MessageBoxRecord& r) {
            boxes.push_back(qx::core::ToUtf8(r.caption) + ": " + qx::core::ToUtf8(r.text));
            return IDOK;
        });
        INT_PTR r = dlg.DoModal();
        EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
        return r;
    }
    std::vector<std::string> boxes;
    qx::core::ScopedClock clock{std::make_shared<qx::core::ManualClock>()};
};

TEST_F(PortDialogs, ComTimeOutsAboveFiveSecondsAreRefused) {
    ComSettings block{3, 4, 1, 2, 1, 700};
    CpcComDlg dlg(nullptr, &block);
    // Clicking OK on 5001 raises one box and leaves the dialog open. The defaults button then
    // resets the copy, and a time-out of 0 is accepted.
    EXPECT_EQ(Run(dlg, IDD_PC_COM,
                  {[](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_COM_PORT), "COM4"); },
                   [](DialogDriver& d) { d.Replace(IDC_COM_TIMEOUT, "5001"); }, [](DialogDriver& d) { d.Click(IDOK); },
                   [](DialogDriver& d) { d.Click(IDC_COM_DEFAULTS); },
                   [](DialogDriver& d) { d.Replace(IDC_COM_TIMEOUT, "0"); }, [](DialogDriver& d) { d.Click(IDOK); }}),
              IDOK);
    EXPECT_EQ(boxes, std::vector<std::string>{"RS-232Cの設定: 設定されたタイムアウト値は範囲外です。"});
    // After the defaults button, the copy holds port 0, rate 1 and parity 0, not the values from
    // the block.
    EXPECT_EQ(dlg.m_Copy.Port, 0);
    EXPECT_EQ(dlg.m_Copy.BaudRate, 1);
    EXPECT_EQ(dlg.m_Copy.Parity, 0);
    EXPECT_EQ(dlg.m_Copy.Timeout, 0);
}

TEST_F(PortDialogs, LptTimeOutsBelowTheUpDownRangeAreRefused) {
    LptSettings block{2, 3000};
    CpcLptDlg dlg(nullptr, &block);
    // 1500 is refused, and 5000 is accepted and copied, while the port from the block is kept.
    EXPECT_EQ(Run(dlg, IDD_PC_LPT,
                  {[](DialogDriver& d) { d.Replace(IDC_LPT_TIMEOUT, "1500"); }, [](DialogDriver& d) { d.Click(IDOK); },
                   [](DialogDriver& d) { d.Replace(IDC_LPT_TIMEOUT, "5000"); }, [](DialogDriver& d) { d.Click(IDOK); }}),
              IDOK);
    EXPECT_EQ(boxes, std::vector<std::string>{"IEEE1284の設定: 設定されたタイムアウト値は範囲外です。"});
    EXPECT_EQ(dlg.m_Copy.Port, 2);
    EXPECT_EQ(dlg.m_Copy.Timeout, 5000);
}

TEST_F(PortDialogs, LanChecksAddressSearchTimeAndTimeOutInTurn) {
    LanSettings block = kLanDefaults;
    CpcLanDlg dlg(nullptr, &block);
    // Each refusal has its own box: the bad address raises one under its own caption, and search
    // time 31 raises another. A search time of 30 and a time-out of 0 then pass.
    EXPECT_EQ(Run(dlg, IDD_PC_LAN,
                  {[](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_LAN_ADDRESS), "192.168.0.1"); },
                   [](DialogDriver& d) { d.Replace(IDC_LAN_ADDRESS, "192.168.0.256"); },
                   [](DialogDriver& d) { d.Click(IDOK); },
                   [](DialogDriver& d) { d.Replace(IDC_LAN_ADDRESS, "127.000.000.002"); },
                   [](DialogDriver& d) { d.Replace(IDC_LAN_SEARCHTIME, "31"); }, [](DialogDriver& d) { d.Click(IDOK); },
                   [](DialogDriver& d) { d.Replace(IDC_LAN_SEARCHTIME, "30"); },
                   [](DialogDriver& d) { d.Click(IDC_LAN_STATUS3); },
                   [](DialogDriver& d) { EXPECT_EQ(d.Text(IDC_LAN_HELP), "通信プロトコルをステータス3に設定します。"); },
                   [](DialogDriver& d) { d.Replace(IDC_LAN_TIMEOUT, "0"); }, [](DialogDriver& d) { d.Click(IDOK); }}),
              IDOK);
    EXPECT_EQ(boxes, (std::vector<std::string>{"IPアドレスエラー: IPアドレスの値に誤りがあります。",
                                               "LANの設定: 検索時間の設定が不正です。"}));
    EXPECT_EQ(dlg.m_Copy.Address[0], 127);
    EXPECT_EQ(dlg.m_Copy.Address[3], 2);
    // Clicking the status-3 radio leaves protocol 0 in the copy.
    EXPECT_EQ(dlg.m_Copy.Protocol, 0);
    EXPECT_EQ(dlg.m_Copy.Timeout, 0);
    EXPECT_EQ(dlg.m_Copy.SearchTime, 30);
    EXPECT_EQ(dlg.m_Copy.SendPort, 1024);
}

}  // namespace
