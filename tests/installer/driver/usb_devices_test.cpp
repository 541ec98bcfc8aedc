// The USB device cleanup of an uninstall, the USB driver package of an
// install and the printers' Plug-and-Play devices.
#include <gtest/gtest.h>

#include <fstream>

#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/resources.h"
#include "platform/core/module.h"
#include "platform/setup/device_store.h"
#include "platform/setup/services.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"

namespace {

constexpr const char* kHardwareId = "USB\\Vid_2F1A&Pid_0016";

class UsbTest : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::Reset();
        qx::installer::RegisterDenvikResources(0x411);
        qx::core::SetProgramPath(u"D:\\Setup\\Denvik.exe");
        app_.m_pszHelpFilePath = "D:\\Setup\\Denvik.HLP";
        machine_->currentDirectory = u"C:\\";
    }
    void TearDown() override { qx::ui::Reset(); }
    void Write(const std::string& path, const std::string& bytes = "x") {
        std::string folder = path.substr(0, path.find_last_of('\\'));
        for (size_t at = folder.find('\\'); at != std::string::npos; at = folder.find('\\', at + 1))
            CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
        std::ofstream(machine_->HostPath(std::string_view(path)), std::ios::binary) << bytes;
    }
    bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    bool KeyExists(const std::string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    void Description(const std::string& text) { Write("D:\\Setup\\PLAXEN\\64DRV_1.INI", text); }
    void Device(const std::string& instance, bool present, const char* setupClass = "USB") {
        ASSERT_TRUE(qx::setup::AddDevice({instance, setupClass, {kHardwareId}, present, ""}));
    }

    qx::sim::TempSimSystem machine_;
    CDenvikApp app_;
};

}  // namespace

TEST_F(UsbTest, CleanupRemovesTheRecordedInstancesAndEachDriversWdmFiles) {
    app_.m_nMode = qx::installer::kModeUninstall;
    Description(
        "[Driver]\r\nDriverName1=ZEPA PLAXEN 305dpi,A\r\nDriverName2=ZEPA PLAXEN 203dpi,B\r\nDriverName4=D,D\r\n"
        "[A]\r\nWDM1=QXUSB.SYS,QXUSB.INF,USB,1\r\nWDM2=QXUSB2.SYS,abc.inf,USB,1\r\n"
        "[B]\r\nWDM1=,LOST.INF,USB,1\r\nWDM2=LOST.SYS,LOST.INF,USB,1\r\n"
        "[D]\r\nWDM1=LATE.SYS,LATE.INF,USB,1\r\n");
    // Two recorded instances (one unplugged) and a key left behind that no
    // device answers to: it cannot be removed and must not stall the walk.
    Device("USB\\Vid_2F1A&Pid_0016\\5&1", true);
    Device("USB\\Vid_2F1A&Pid_0016\\5&2", false);
    HKEY stray = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2F1A&Pid_0016\\0STRAY", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &stray, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(stray);
    Device("USB\\Vid_2F1A&Pid_0040\\9", false);  // another model's printer
    ASSERT_TRUE(qx::setup::AddService("QXUSB", "\\SystemRoot\\System32\\DRIVERS\\QXUSB.SYS"));
    ASSERT_TRUE(qx::setup::AddService("abc", "\\SystemRoot\\System32\\DRIVERS\\other.sys"));  // not the package's
    for (const char* f : {"C:\\Windows\\Inf\\QXUSB.INF", "C:\\Windows\\Inf\\QXUSB.PNF", "C:\\Windows\\Inf\\abc.inf",
                          "C:\\Windows\\Inf\\abc.PNF", "C:\\Windows\\System32\\DRIVERS\\QXUSB.SYS",
                          "C:\\Windows\\System32\\DRIVERS\\QXUSB2.SYS", "C:\\Windows\\Inf\\LOST.INF",
                          "C:\\Windows\\System32\\DRIVERS\\LATE.SYS"})
        Write(f);
    SetFileAttributesA("C:\\Windows\\Inf\\QXUSB.INF", FILE_ATTRIBUTE_READONLY);

    CDenvikDlg dialog;
    ASSERT_EQ(dialog.ReadInstallDescription(), 1);
    EXPECT_EQ(dialog.CleanupUsbDevices(), 1);

    auto devices = qx::setup::ListDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].instanceId, "USB\\Vid_2F1A&Pid_0040\\9");
    EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2F1A&Pid_0016\\5&1"));
    EXPECT_TRUE(KeyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2F1A&Pid_0016\\0STRAY"));
    EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\QXUSB"));
    EXPECT_TRUE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\abc"));
    for (const char* gone : {"C:\\Windows\\Inf\\QXUSB.INF", "C:\\Windows\\Inf\\QXUSB.PNF", "C:\\Windows\\Inf\\abc.inf",
                             "C:\\Windows\\Inf\\abc.PNF", "C:\\Windows\\System32\\DRIVERS\\QXUSB.SYS",
                             "C:\\Windows\\System32\\DRIVERS\\QXUSB2.SYS"})
        EXPECT_FALSE(Exists(gone)) << gone;
    // Driver B's list ends at its empty WDM1; driver D comes after an empty
    // name in the driver list.
    EXPECT_TRUE(Exists("C:\\Windows\\Inf\\LOST.INF"));
    EXPECT_TRUE(Exists("C:\\Windows\\System32\\DRIVERS\\LATE.SYS"));
}

TEST_F(UsbTest, CleanupOfAModelWithoutUsbDevicesTouchesNothing) {
    Device("USB\\Vid_2F1A&Pid_0016\\5&1", false);
    for (int model : {18, 31, -1}) {
        app_.m_nModelIndex = model;
        CDenvikDlg dialog;
        dialog.m_strDriverSection[0] = "A";
        EXPECT_EQ(dialog.CleanupUsbDevices(), 1);
    }
    EXPECT_EQ(qx::setup::ListDevices().size(), 1u);
}
