// The USB device cleanup of an uninstall, the USB driver package of an
// install and the printers' Plug-and-Play devices.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/resources.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/setup/device_store.h"
#include "platform/setup/services.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "tests/installer/driver/denvik_fixture.h"

namespace {

constexpr const char* kHardwareId = "USB\\Vid_2F1A&Pid_0016";

class UsbTest : public DenvikFixture {
protected:
    void SetUp() override {
        DenvikFixture::SetUp();
        // The current drive is C: while the program's files sit on D:.
        machine_->currentDirectory = u"C:\\";
    }
    // Creates each parent folder from the top down, since CreateDirectoryA makes one level at a
    // time. For D:\Setup\PLAXEN\64DRV_1.INI it tries D:, D:\Setup, then D:\Setup\PLAXEN, and
    // failures on existing folders are ignored.
    void Write(const std::string& path, const std::string& bytes = "x") {
        std::string folder = path.substr(0, path.find_last_of('\\'));
        for (size_t at = folder.find('\\'); at != std::string::npos; at = folder.find('\\', at + 1))
            CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
        std::ofstream(machine_->HostPath(std::string_view(path)), std::ios::binary) << bytes;
    }
    bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // True when the key under HKEY_LOCAL_MACHINE opens for reading.
    bool KeyExists(const std::string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // Every description goes to 64DRV_1.INI, the file the uninstall-mode test reads.
    void Description(const std::string& text) { Write("D:\\Setup\\PLAXEN\\64DRV_1.INI", text); }
    // Registers a device with kHardwareId, the given setup class and whether it is plugged in.
    void Device(const std::string& instance, bool present, const char* setupClass = "USB") {
        ASSERT_TRUE(qx::setup::AddDevice({instance, setupClass, {kHardwareId}, present, ""}));
    }

};

}  // namespace

TEST_F(UsbTest, CleanupRemovesTheRecordedInstancesAndEachDriversWdmFiles) {
    app_.m_nMode = qx::installer::kModeUninstall;
    // Driver A's two WDM entries name the files and the service the cleanup must remove.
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
    // Read-only, so the check below shows it is removed anyway.
    SetFileAttributesA("C:\\Windows\\Inf\\QXUSB.INF", FILE_ATTRIBUTE_READONLY);

    CDenvikDlg dialog;
    ASSERT_EQ(dialog.ReadInstallDescription(), 1);
    // Both recorded instances go, plugged in or not, and so do the QXUSB service and the INF, PNF
    // and .sys of each of A's entries; the call still answers 1 though the stray key stays.
    EXPECT_EQ(dialog.CleanupUsbDevices(), 1);

    auto devices = qx::setup::ListDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].instanceId, "USB\\Vid_2F1A&Pid_0040\\9");
    EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2F1A&Pid_0016\\5&1"));
    EXPECT_TRUE(KeyExists("SYSTEM\\CurrentControlSet\\Enum\\USB\\Vid_2F1A&Pid_0016\\0STRAY"));
    EXPECT_FALSE(KeyExists("SYSTEM\\CurrentControlSet\\Services\\QXUSB"));
    // abc shares a package INF's name but points to another .sys, and stays.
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
    // For these indexes the cleanup answers 1 and removes no device, even with a section set and
    // no description read.
    for (int model : {18, 31, -1}) {
        app_.m_nModelIndex = model;
        CDenvikDlg dialog;
        dialog.m_strDriverSection[0] = "A";
        EXPECT_EQ(dialog.CleanupUsbDevices(), 1);
    }
    EXPECT_EQ(qx::setup::ListDevices().size(), 1u);
}

namespace {

// Builds the expected text from string resources 1024, 1040, 1039 and 1025 with the INF name
// placed twice between them, then re-encodes it from ANSI to UTF-8 for the session to compare.
std::string PackageMessage(const std::string& inf) {
    CString parts[4];
    for (auto [at, id] : {std::pair{0, 1024}, {1, 1040}, {2, 1039}, {3, 1025}}) parts[at].LoadString(id);
    std::string text = std::string(parts[0]) + std::string(parts[1]) + inf + std::string(parts[2]) + inf +
                       std::string(parts[3]);
    return qx::core::ToUtf8(qx::core::FromAnsi(text));
}

}  // namespace

TEST_F(UsbTest, PackageInstallStopsAtTheFirstMissingFileNamingItsInf) {
    app_.m_nMode = qx::installer::kModeInstall;
    // A's WDM2 lacks its INF, B's WDM1 lacks its .sys, C points its folder outside the package,
    // and E has no WDM entries.
    Write("D:\\Setup\\PLAXEN\\64DRV.INI",
          "[Driver]\r\nDriverName1=ZEPA PLAXEN 305dpi,A\r\n"
          "[A]\r\nWDM1=QXUSB.SYS,QXUSB.INF,USB,1\r\nWDM2=QX2.SYS,QX2.INF,USB2,1\r\n"
          "[B]\r\nWDM1=QX3.SYS,QX3.INF,USB3,1\r\n"
          "[C]\r\nWDM1=QXUSB.SYS,QXUSB.INF,..\\USB,1\r\n"
          "[E]\r\nCopyFiles=A.DLL\r\n");
    Write("D:\\Setup\\USB\\QXUSB.INF", "[Version]\r\n");
    Write("D:\\Setup\\USB\\QXUSB.SYS", "sys");
    Write("D:\\Setup\\USB2\\QX2.SYS", "sys2");
    Write("D:\\Setup\\USB3\\QX3.INF", "[Version] 3\r\n");
    CDenvikDlg dialog;
    dialog.ReadInstallDescription();

    dialog.ReadDriverSection("E");
    // With no WDM entries nothing is copied and the install answers 1.
    EXPECT_EQ(dialog.InstallUsbDriverPackage(), 1);

    struct Case {
        const char* section;
        const char* inf;  // named by the message
    };
    for (Case c : {Case{"A", "QX2.INF"}, Case{"B", "QX3.INF"}, Case{"C", "QXUSB.INF"}}) {
        // The session expects one message box with that text and answers IDOK; no unexpected call
        // and no pending step mean exactly that box was shown.
        qx::testkit::Session session;
        session.MessageBox(PackageMessage(c.inf), IDOK);
        dialog.ReadDriverSection(c.section);
        EXPECT_EQ(dialog.InstallUsbDriverPackage(), 0) << c.section;
        EXPECT_TRUE(session.Unexpected().empty()) << c.section;
        EXPECT_EQ(session.PendingSteps(), 0u) << c.section;
    }
    // WDM1 of A stays installed; B's INF was handed over before its .sys
    // file was found missing; C's folder leaves the package and copies
    // nothing.
    EXPECT_TRUE(Exists("C:\\Windows\\System32\\DRIVERS\\QXUSB.SYS"));
    // A's INF is copied byte for byte as oem0.inf and B's as oem1.inf.
    std::ifstream first(machine_->HostPath(std::string_view("C:\\Windows\\INF\\oem0.inf")), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "[Version]\r\n");
    EXPECT_TRUE(Exists("C:\\Windows\\INF\\oem1.inf"));
    EXPECT_FALSE(Exists("C:\\Windows\\INF\\oem2.inf"));
    EXPECT_FALSE(Exists("C:\\Windows\\System32\\DRIVERS\\QX2.SYS"));
}

TEST_F(UsbTest, PrinterPnpIdsFromTheRegistry) {
    // Writes a REG_SZ value whose size counts the terminating NUL.
    auto set = [](const std::string& key, const char* name, const std::string& value) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(h);
    };
    const std::string printers = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
    const std::string guid1 = "{2A7F5B3C-1D2E-4F60-8A9B-0C1D2E3F4A5B}";
    const std::string guid2 = "{0ECEF634-6EF0-472A-8085-5AD023ECBCCD}";
    set(printers + "Label\\PnPData", "DeviceInstanceId", "USBPRINT\\ZEPAPLAXEN\\7&1F2&0&USB001");
    set(printers + "Label", "DeviceInterfaceId", "\\\\?\\SWD#PRINTENUM#" + guid1 + "#" + guid2);
    set(printers + "Short\\PnPData", "DeviceInstanceId", "X");
    set(printers + "Short", "DeviceInterfaceId", std::string(56, 'a'));
    set(printers + "Huge\\PnPData", "DeviceInstanceId", std::string(1030, 'h'));

    CDenvikDlg dialog;
    // Each buffer holds 1024 chars, so the 1030-char instance id does not fit.
    char instance[1024] = {}, queue[1024] = {};
    ASSERT_EQ(dialog.ReadPrinterPnpIds("Label", instance, queue), 1);
    EXPECT_STREQ(instance, "USBPRINT\\ZEPAPLAXEN\\7&1F2&0&USB001");
    EXPECT_EQ(std::string(queue), "@SWD\\PRINTENUM\\" + guid1);
    // Too short to cut: the placeholder; too long for its buffer: missing.
    std::memset(queue, 0, sizeof queue);
    EXPECT_EQ(dialog.ReadPrinterPnpIds("Short", instance, queue), 1);
    EXPECT_STREQ(queue, "Dummy");
    std::memset(instance, 0, sizeof instance);
    std::memset(queue, 0, sizeof queue);
    EXPECT_EQ(dialog.ReadPrinterPnpIds("Huge", instance, queue), 1);
    EXPECT_STREQ(instance, "");
    EXPECT_STREQ(queue, "Dummy");
    // No PnPData key, or a name that does not fit the key path: nothing.
    std::strcpy(instance, "kept");
    EXPECT_EQ(dialog.ReadPrinterPnpIds("Local", instance, queue), 0);
    EXPECT_EQ(dialog.ReadPrinterPnpIds(std::string(250, 'n').c_str(), instance, queue), 0);
    EXPECT_STREQ(instance, "kept");
}

TEST_F(UsbTest, PnpRemovalPassesOverThePlaceholders) {
    Device("USBPRINT\\ZEPAPLAXEN\\7&1", true, "Printer");
    Device("Dummy", true, "Printer");
    CDenvikDlg dialog;
    // The lists pair by index; the first printer id and both queue ids are placeholders.
    dialog.m_strPrinterDeviceIds = {"Dummy", "USBPRINT\\ZEPAPLAXEN\\7&1"};
    dialog.m_strPrintQueueDeviceIds = {"Dummy", "Dummy"};
    // Placeholder entries are skipped, so only the printer's real instance is removed and the
    // device named Dummy stays.
    dialog.RemovePnpDevices();
    auto devices = qx::setup::ListDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].instanceId, "Dummy");
}
