// The USB channel on the simulated machine: device names from the registry,
// the open and its failures, writes in pieces, reads that time out, and the
// PC-side USB dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/core/clock.h"
#include "platform/core/handles.h"
#include "platform/core/text.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "settool/app.h"
#include "settool/dialogs.h"
#include "settool/resource.h"

namespace fs = std::filesystem;
using qx::testkit::DialogDriver;

namespace {

const char* const kPrintClass = "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}";

// Each test gets its own temporary simulated system, a manual clock that is installed while the
// fixture lives, and a fresh channel.
class Usb : public ::testing::Test {
protected:
    // The UI and the settings globals outlive a test, so they are reset here before anything runs;
    // the USB settings return to their defaults and the interface is set to USB.
    void SetUp() override {
        qx::ui::Reset();
        RegisterSettoolResources();
        *g_pUsbSettings = UsbDefaults();
        g_nInterface = kInterfaceUsb;
    }
    // Puts the interface and the UI back so that a later test starts from the same state.
    void TearDown() override {
        g_nInterface = 0;
        qx::ui::Reset();
    }
    // A printer interface "\\?\usb#<vidpid>#<instance>#{class}" whose pipes
    // are files of a host folder, and its Enum\USB key.
    std::string AddPrinter(const std::string& vidpid, const std::string& instance, const std::u16string& desc,
                           const std::u16string& location = u"") {
        std::string path = "\\\\?\\usb#" + vidpid + "#" + instance + "#" + kPrintClass;
        // Each instance gets its own pipes folder, so two printers never share PIPE00 or PIPE01;
        // the tests create those files themselves.
        fs::path pipes = sys->Root() / ("pipes-" + instance);
        fs::create_directories(pipes);
        table["usb"].push_back({{"path", path}, {"interface", kPrintClass}, {"pipes", pipes.string()}});
        // The whole table is rewritten on every call, so earlier printers stay listed in the order
        // they were added, and that order gives their rows.
        std::ofstream(sys->Root() / "devices.json") << table.dump();
        HKEY key = nullptr;
        std::string name = "SYSTEM\\CurrentControlSet\\Enum\\USB\\" + vidpid + "\\" + instance;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The text is converted to ANSI and stored with its terminating NUL, which is why the
        // length is one more than the string.
        auto set = [&](const char* value, const std::u16string& text) {
            std::string a = qx::core::ToAnsi(text);
            RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(a.c_str()), static_cast<DWORD>(a.size() + 1));
        };
        set("DeviceDesc", desc);
        // An empty location leaves LocationInformation absent, and the NOLOC device relies on
        // that.
        if (!location.empty()) set("LocationInformation", location);
        RegCloseKey(key);
        return pipes.string();
    }
    // Chooses the device of a row for the next exchange.
    void Choose(int row, const char* name, int timeout = 100) {
        // snprintf cuts the name to the field's size and always terminates it.
        std::snprintf(g_pUsbSettings->DeviceName, sizeof g_pUsbSettings->DeviceName, "%s", name);
        g_pUsbSettings->DeviceIndex = row;
        g_pUsbSettings->Timeout = timeout;
    }
    static std::string FileText(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    qx::sim::TempSimSystem sys;
    std::shared_ptr<qx::core::ManualClock> manual = std::make_shared<qx::core::ManualClock>();
    // It is declared after manual so it is built after it and destroyed before it; channel,
    // declared last, is destroyed first.
    qx::core::ScopedClock clock{manual};
    nlohmann::json table = {{"usb", nlohmann::json::array()}};
    CCommunication channel;
};

// The expected names are the text after ';' of an "@…;" description plus the instance, or a plain
// description plus LocationInformation.
TEST_F(Usb, DevicesAreNamedFromTheirRegistryKeys) {
    AddPrinter("vid_1234&pid_5678", "ABC123", u"@usbprint.inf,%usbprint.devicedesc%;USB Printing Support");
    AddPrinter("vid_1234&pid_9999", "X1", u"Label Printer", u"Port_#0001.Hub_#0003");
    AddPrinter("vid_0001&pid_0002", "JP7", u"@usbprint.inf,%usbprint.devicedesc%;USB 印刷サポート");
    CUSB usb;
    ASSERT_EQ(usb.Enumerate(), 1);
    ASSERT_EQ(usb.m_nDeviceCount, 3);
    EXPECT_STREQ(usb.m_Devices[0].Name, "USB Printing SupportABC123");
    EXPECT_STREQ(usb.m_Devices[1].Name, "Label PrinterPort_#0001.Hub_#0003");
    EXPECT_EQ(std::string(usb.m_Devices[2].Name), qx::core::ToAnsi(u"USB 印刷サポートJP7"));
    EXPECT_EQ(std::string(usb.m_Devices[0].Path),
              std::string("\\\\?\\usb#vid_1234&pid_5678#ABC123#") + kPrintClass);

    // A device whose other value is missing spoils the whole pass.
    AddPrinter("vid_4444&pid_0001", "NOLOC", u"Other Printer");
    // One device with a plain description and no location makes the whole pass fail, and the count
    // drops to 0 even for the devices listed before.
    EXPECT_EQ(usb.Enumerate(), 0);
    EXPECT_EQ(usb.m_nDeviceCount, 0);
}

TEST_F(Usb, AnOpenNeedsTheSameDeviceAtItsRowAndBothPipes) {
    std::string pipes = AddPrinter("vid_1234&pid_5678", "ABC123", u"Label Printer", u"Port_#0001");
    std::ofstream(pipes + "/PIPE00");
    // The baseline is taken after setup, so any handle the opens below leave behind shows up as a
    // difference.
    const size_t handles = qx::core::OpenHandleCount();
    // Without PIPE01 the write pipe cannot open; nothing stays open.
    Choose(0, "Label PrinterPort_#0001");
    // PIPE00 exists but PIPE01 does not, so the open fails, and whatever it had taken must be
    // released.
    EXPECT_EQ(channel.Open(), 0);
    EXPECT_EQ(qx::core::OpenHandleCount(), handles);
    std::ofstream(pipes + "/PIPE01");
    struct Case {
        int row;
        const char* name;
        int opened;
    };
    // The name must match the device at the row. Rows -1 and 50 lie outside any table, and row 1
    // is not filled with only one device.
    const Case cases[] = {{0, "Label PrinterPort_#0001", 1},
                          {0, "Label PrinterPort_#0002", 0},  // another device at the row now
                          {1, "Label PrinterPort_#0001", 0},  // a row the table does not fill
                          {-1, "", 0},
                          {50, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Choose(c.row, c.name);
        EXPECT_EQ(channel.Open(), c.opened);
        if (c.opened) {
            EXPECT_EQ(channel.Close(), 1);
        }
        // This is checked after every case, including the failed opens, which must close what they
        // opened.
        EXPECT_EQ(qx::core::OpenHandleCount(), handles);
    }
}

TEST_F(Usb, WritesGoInPiecesOf4096WithAPauseEach) {
    std::string pipes = AddPrinter("vid_1234&pid_5678", "ABC123", u"Label Printer", u"Port_#0001");
    std::ofstream(pipes + "/PIPE00");
    std::ofstream(pipes + "/PIPE01");
    Choose(0, "Label PrinterPort_#0001");
    // 4096 bytes is expected to go with no pause, and 4097 (4096 plus 1) with 60 ms slept. The
    // sleep is read from the manual clock, so no real time passes.
    for (DWORD n : {4096u, 4097u}) {
        SCOPED_TRACE(n);
        std::string data(n, 'x');
        // A different last byte makes a lost or repeated final piece show in the file comparison.
        data.back() = 'y';
        ASSERT_EQ(channel.Open(), 1);
        uint64_t slept = manual->SleptMs();
        EXPECT_EQ(channel.Send(reinterpret_cast<const BYTE*>(data.data()), n), 1);
        EXPECT_EQ(manual->SleptMs() - slept, n > 4096 ? 60u : 0u);
        EXPECT_EQ(channel.Close(), 1);
        EXPECT_EQ(FileText(pipes + "/PIPE01"), data);
        // The pipe is emptied so the next size's comparison sees only its own bytes.
        fs::resize_file(pipes + "/PIPE01", 0);
    }
}

TEST_F(Usb, AReadThatTimesOutIsCancelledAndFails) {
    std::string pipes = AddPrinter("vid_1234&pid_5678", "ABC123", u"Label Printer", u"Port_#0001");
    // A FIFO with no writer blocks a reader, so Receive can only return by giving up.
    ASSERT_EQ(::mkfifo((pipes + "/PIPE00").c_str(), 0600), 0);  // a printer that never answers
    std::ofstream(pipes + "/PIPE01");
    Choose(0, "Label PrinterPort_#0001", 50);
    const size_t handles = qx::core::OpenHandleCount();
    ASSERT_EQ(channel.Open(), 1);
    BYTE reply[64] = {};
    // The count starts nonzero to prove that a failed Receive writes 0 into it.
    DWORD count = 99;
    EXPECT_EQ(channel.Receive(reply, sizeof reply, 10, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(channel.Close(), 1);
    EXPECT_EQ(qx::core::OpenHandleCount(), handles);

    // What a printer wrote is read, one transfer of at most 256 bytes.
    fs::remove(pipes + "/PIPE00");
    // 300 bytes are waiting and 400 bytes of room are given, but one Receive is expected to return
    // only 256.
    std::ofstream(pipes + "/PIPE00", std::ios::binary) << std::string(300, 'r');
    ASSERT_EQ(channel.Open(), 1);
    BYTE big[400] = {};
    EXPECT_EQ(channel.Receive(big, sizeof big, 300, &count), 1);
    EXPECT_EQ(count, 256u);
    EXPECT_EQ(channel.Close(), 1);
}

TEST_F(Usb, TheDialogListsTheDevicesAndKeepsTheChosenOne) {
    const std::string name = "Label PrinterPort_#0001";
    std::vector<std::string> boxes;
    // Each run scripts a session for the USB dialog and records every message box as "caption:
    // text", answering IDOK. It returns DoModal's end code and copies the dialog's m_Copy into
    // out.
    auto run = [&](const UsbSettings& block, std::vector<qx::testkit::DialogAction> actions, UsbSettings& out) {
        qx::testkit::Session session;
        session.Dialog(IDD_PC_USB, std::move(actions));
        qx::ui::SetMessageBoxHandler([&](const qx::ui::MessageBoxRecord& r) {
            boxes.push_back(qx::core::ToUtf8(r.caption) + ": " + qx::core::ToUtf8(r.text));
            return IDOK;
        });
        CpcUsbDlg dlg(nullptr, &block);
        INT_PTR end = dlg.DoModal();
        EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
        out = dlg.m_Copy;
        return end;
    };
    UsbSettings block = UsbDefaults(), out{};
    // No device: the message, and the set button stays disabled.
    bool setEnabled = true;
    // With no device listed, a search shows the message and the set button stays disabled.
    EXPECT_EQ(run(block, {[&](DialogDriver& d) {
                              d.Click(IDC_USB_SEARCH);
                              setEnabled = d.Enabled(IDC_USB_SET);
                              d.Click(IDCANCEL);
                          }},
                  out),
              IDCANCEL);
    EXPECT_FALSE(setEnabled);
    EXPECT_EQ(boxes, std::vector<std::string>{"USBの設定: USBプリンタが接続されていません。"});
    boxes.clear();

    AddPrinter("vid_1234&pid_5678", "ABC123", u"Label Printer", u"Port_#0001");
    std::vector<std::string> items;
    EXPECT_EQ(run(block, {[&](DialogDriver& d) {
                              d.Click(IDC_USB_SEARCH);
                              items = {d.Text(IDC_USB_DEVICE)};
                              // A timeout of 5001 is refused with the range message and the dialog
                              // stays open. The following 0 is accepted, so 0 lies inside the
                              // range and the dialog ends with IDOK.
                              d.Replace(IDC_USB_TIMEOUT, "5001");
                              d.Click(IDC_USB_SET);
                              d.Replace(IDC_USB_TIMEOUT, "0");
                              d.Click(IDC_USB_SET);
                          }},
                  out),
              IDOK);
    EXPECT_EQ(items, std::vector<std::string>{name});
    EXPECT_EQ(boxes, std::vector<std::string>{"USBの設定: 設定されたタイムアウト値は範囲外です。"});
    EXPECT_EQ(std::string(out.DeviceName), name);
    EXPECT_EQ(out.DeviceIndex, 0);
    EXPECT_EQ(out.Timeout, 0);

    // Set without a new search keeps the saved name, at row 0.
    block = out;
    // Row 7 is given without a new search; set is still enabled, and the saved name is kept but
    // stored at row 0.
    block.DeviceIndex = 7;
    EXPECT_EQ(run(block, {[&](DialogDriver& d) {
                              EXPECT_TRUE(d.Enabled(IDC_USB_SET));
                              d.Click(IDC_USB_SET);
                          }},
                  out),
              IDOK);
    EXPECT_EQ(std::string(out.DeviceName), name);
    EXPECT_EQ(out.DeviceIndex, 0);
}

}  // namespace
