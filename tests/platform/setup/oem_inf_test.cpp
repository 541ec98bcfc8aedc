// OEM INF copies, driver files and driver updates of devices.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/error.h"
#include "platform/setup/device_store.h"
#include "platform/sim/files.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace {

// Each test gets a fresh simulated machine from TempSimSystem; Write and Read reach its files
// through HostPath, so the checks see exactly the bytes the setup calls left on the simulated
// disk.
class OemInfTest : public ::testing::Test {
protected:
    // CreateDirectoryA makes one level at a time, so every parent folder is created first. For
    // C:\Windows\INF\oem0.inf the folder is C:\Windows\INF: the loop creates C: and C:\Windows,
    // and the next line creates the folder itself. Results are not checked, so folders that
    // already exist do no harm.
    void Write(const std::string& path, const std::string& bytes) {
        std::string folder = path.substr(0, path.find_last_of('\\'));
        for (size_t at = folder.find('\\'); at != std::string::npos; at = folder.find('\\', at + 1))
            CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
        CreateDirectoryA(folder.c_str(), nullptr);
        // Binary mode keeps "\r\n" as written, which the byte-for-byte comparisons of copies rely
        // on.
        std::ofstream(machine_->HostPath(std::string_view(path)), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& path) {
        std::ifstream in(machine_->HostPath(std::string_view(path)), std::ios::binary);
        // "<missing>" tells an absent file apart from an empty one; for a .PNF companion, "" means
        // it exists but is empty.
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
    }
    qx::sim::TempSimSystem machine_;
};

}  // namespace

// oem0 and oem2 are taken, so the lowest free number is 1, and copying the same bytes again must
// reuse that copy rather than claim 3.
TEST_F(OemInfTest, CopiesTakeTheLowestFreeNumberOnce) {
    Write("C:\\Windows\\INF\\oem0.inf", "other");
    Write("C:\\Windows\\INF\\oem2.inf", "another");
    Write("D:\\PLAXEN\\WDM\\qxusb.inf", "[Version]\r\n");
    char name[MAX_PATH] = {};
    DWORD required = 0;
    PSTR component = nullptr;
    // Without a buffer the copy is made and its size answered.
    EXPECT_TRUE(SetupCopyOEMInfA("D:\\PLAXEN\\WDM\\qxusb.inf", nullptr, SPOST_PATH, 0, nullptr, 0, &required, nullptr));
    // 24 is the length of C:\Windows\INF\oem1.inf, 23 characters, plus the terminator.
    EXPECT_EQ(required, 24u);
    // This call meets the copy made just above, and its 10-character buffer is shorter than the 24
    // needed.
    EXPECT_FALSE(SetupCopyOEMInfA("D:\\PLAXEN\\WDM\\qxusb.inf", nullptr, SPOST_PATH, 0, name, 10, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(SetupCopyOEMInfA("D:\\PLAXEN\\WDM\\qxusb.inf", nullptr, SPOST_PATH, 0, name, sizeof name, &required,
                                 &component));
    EXPECT_STREQ(name, "C:\\Windows\\INF\\oem1.inf");
    EXPECT_STREQ(component, "oem1.inf");
    EXPECT_EQ(Read("C:\\Windows\\INF\\oem1.inf"), "[Version]\r\n");
    EXPECT_EQ(Read("C:\\Windows\\INF\\oem1.PNF"), "");
    // The same bytes again: the copy that is there answers.
    ASSERT_TRUE(SetupCopyOEMInfA("D:\\PLAXEN\\WDM\\qxusb.inf", nullptr, SPOST_PATH, 0, name, sizeof name, nullptr, nullptr));
    EXPECT_STREQ(name, "C:\\Windows\\INF\\oem1.inf");
    // No oem3.inf shows that the second call answered the existing oem1.
    EXPECT_EQ(Read("C:\\Windows\\INF\\oem3.inf"), "<missing>");

    EXPECT_FALSE(SetupCopyOEMInfA("D:\\PLAXEN\\WDM\\none.inf", nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The copy's companion is stored whole; when it cannot be, nothing of the
// copy stays and the disk's error is answered.
TEST_F(OemInfTest, ACopyWhoseCompanionCannotBeStoredKeepsNothing) {
    Write("D:\\PLAXEN\\WDM\\qxusb.inf", "[Version]\r\n");
    qx::sim::FailWritesAfter(1);  // the INF's copy is one write, its companion the next
    EXPECT_FALSE(SetupCopyOEMInfA("D:\\PLAXEN\\WDM\\qxusb.inf", nullptr, SPOST_PATH, 0, nullptr, 0, nullptr, nullptr));
    // The lines below show that the INF copy already written was removed again; with no oem files
    // present, it had taken number 0.
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    qx::sim::ResetWriteFailures();
    EXPECT_EQ(Read("C:\\Windows\\INF\\oem0.inf"), "<missing>");
    EXPECT_EQ(Read("C:\\Windows\\INF\\oem0.PNF"), "<missing>");

    // A companion that stands by the time its own store fails (another run
    // found the copy and completed it, and may have answered it): the copy
    // stays and answers.
    Write("C:\\Windows\\INF\\oem0.PNF", "");
    // Only the companion's store fails here, and oem0.PNF already stands, so the call still
    // succeeds and answers oem0.
    qx::sim::FailWritesAfter(1);
    char name[MAX_PATH] = {};
    EXPECT_TRUE(SetupCopyOEMInfA("D:\\PLAXEN\\WDM\\qxusb.inf", nullptr, SPOST_PATH, 0, name, sizeof name, nullptr, nullptr));
    qx::sim::ResetWriteFailures();
    EXPECT_STREQ(name, "C:\\Windows\\INF\\oem0.inf");
    EXPECT_EQ(Read("C:\\Windows\\INF\\oem0.inf"), "[Version]\r\n");
}

// A copy of the same bytes found without its companion (a run killed
// between the two) gets the companion stored whole before it answers; when
// that cannot be stored, the call fails with the disk's error.
TEST_F(OemInfTest, ACopyFoundWithoutItsCompanionGetsItBeforeItAnswers) {
    // The fixture is shared by both passes, so each pass rewrites its files and removes the
    // oem1.PNF the first pass leaves behind.
    for (const bool diskFull : {false, true}) {
        SCOPED_TRACE(diskFull ? "full disk" : "room");
        // oem0 holds other bytes and is complete, so only oem1 matches the source, and it is found
        // without its companion.
        Write("C:\\Windows\\INF\\oem0.inf", "other");
        Write("C:\\Windows\\INF\\oem0.PNF", "");
        Write("C:\\Windows\\INF\\oem1.inf", "[Version]\r\n");
        std::filesystem::remove(machine_->HostPath(std::string_view("C:\\Windows\\INF\\oem1.PNF")));
        Write("D:\\PLAXEN\\WDM\\qxusb.inf", "[Version]\r\n");
        // With zero writes allowed, the first write, which is the companion's store, fails.
        if (diskFull) qx::sim::FailWritesAfter(0);
        char name[MAX_PATH] = {};
        const BOOL answered =
            SetupCopyOEMInfA("D:\\PLAXEN\\WDM\\qxusb.inf", nullptr, SPOST_PATH, 0, name, sizeof name, nullptr, nullptr);
        // The error is read straight after the call, before any other call runs.
        const DWORD error = GetLastError();
        qx::sim::ResetWriteFailures();
        EXPECT_EQ(answered, !diskFull);
        EXPECT_EQ(error, diskFull ? ERROR_DISK_FULL : NO_ERROR);
        EXPECT_STREQ(name, diskFull ? "" : "C:\\Windows\\INF\\oem1.inf");
        EXPECT_EQ(Read("C:\\Windows\\INF\\oem1.PNF"), diskFull ? "<missing>" : "");
        EXPECT_EQ(Read("C:\\Windows\\INF\\oem1.inf"), "[Version]\r\n");
        // No oem2 shows that the matching oem1 was reused in both passes, even when it could not
        // be completed.
        EXPECT_EQ(Read("C:\\Windows\\INF\\oem2.inf"), "<missing>");
    }
}

// SetupDecompressOrCopyFileA answers a Win32 error code rather than a BOOL.
TEST_F(OemInfTest, DriverFilesAreCopiedWithAnErrorCode) {
    Write("D:\\PLAXEN\\WDM\\qxusb.sys", "sys");
    // The empty keep.sys only makes Write create the DRIVERS folder the copy goes into.
    Write("C:\\Windows\\System32\\DRIVERS\\keep.sys", "");
    EXPECT_EQ(SetupDecompressOrCopyFileA("D:\\PLAXEN\\WDM\\qxusb.sys", "C:\\Windows\\System32\\DRIVERS\\qxusb.sys", nullptr),
              NO_ERROR);
    EXPECT_EQ(Read("C:\\Windows\\System32\\DRIVERS\\qxusb.sys"), "sys");
    EXPECT_EQ(SetupDecompressOrCopyFileA("D:\\PLAXEN\\WDM\\none.sys", "C:\\Windows\\System32\\DRIVERS\\none.sys", nullptr),
              ERROR_FILE_NOT_FOUND);
}

// Only A1 gets bound. A2 was added with false in its fourth field, and B1 has another id. The
// lowercase id passed below shows the match ignores case.
TEST_F(OemInfTest, ADriverUpdateBindsThePresentDevicesWithTheId) {
    Write("C:\\Windows\\INF\\oem1.inf", "[Version]\r\n");
    ASSERT_TRUE(qx::setup::AddDevice({"USB\\VID_2F1A&PID_0016\\A1", "USB", {"USB\\VID_2F1A&PID_0016"}, true, ""}));
    ASSERT_TRUE(qx::setup::AddDevice({"USB\\VID_2F1A&PID_0016\\A2", "USB", {"USB\\VID_2F1A&PID_0016"}, false, ""}));
    ASSERT_TRUE(qx::setup::AddDevice({"USB\\VID_2F1A&PID_0040\\B1", "USB", {"USB\\VID_2F1A&PID_0040"}, true, ""}));
    // reboot starts TRUE so the check below proves the call wrote FALSE.
    BOOL reboot = TRUE;
    EXPECT_TRUE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "usb\\vid_2f1a&pid_0016", "C:\\Windows\\INF\\oem1.inf", 0,
                                                   &reboot));
    EXPECT_FALSE(reboot);
    auto devices = qx::setup::ListDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].driverInf, "C:\\Windows\\INF\\oem1.inf");
    EXPECT_EQ(devices[1].driverInf, "");
    EXPECT_EQ(devices[2].driverInf, "");
    // An id with no device fails with ERROR_NO_SUCH_DEVINST; a matching id with a missing INF
    // fails with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "USB\\VID_2F1A&PID_0099", "C:\\Windows\\INF\\oem1.inf", 0,
                                                    nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    EXPECT_FALSE(UpdateDriverForPlugAndPlayDevicesA(nullptr, "USB\\VID_2F1A&PID_0016", "C:\\Windows\\INF\\oem9.inf", 0,
                                                    nullptr));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
