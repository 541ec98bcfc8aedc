// FileUtility on a machine: the program folder, forced deletion, copies into
// the system and printer-driver directories, restart deletions.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "installer/common/fileutility.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"
#include "platform/sim/restart_list.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"

namespace {

// Each test gets a fresh simulated machine, an app whose help file lies under D:\Disk1\Setup, from
// which the module folder is found, and an empty Drv source folder there.
class FileUtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_.m_pszHelpFilePath = "D:\\Disk1\\Setup\\Denvik.HLP";
        std::filesystem::create_directories(machine_->HostPath(std::string_view("D:\\Disk1\\Setup\\Drv")));
    }
    void Write(const char* path, const std::string& text) {
        // Binary mode writes the text byte for byte, with no newline translation.
        std::ofstream(machine_->HostPath(std::string_view(path)), std::ios::binary) << text;
    }
    std::string Read(const char* path) {
        std::ifstream in(machine_->HostPath(std::string_view(path)), std::ios::binary);
        // A missing file reads as an empty string, because the stream then yields nothing.
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    void SetTime(const char* path, time_t t) {
        // Access time and modification time are both set to t seconds on the host file, so a
        // source and a staged copy can be given equal times.
        struct timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, machine_->HostPath(std::string_view(path)).c_str(), times, 0);
    }
    // Existence is checked through the simulated GetFileAttributesA, so it takes Windows paths and
    // not host paths.
    bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

    // Members are built in the order they are declared, so the machine exists before app_ and
    // files_ and outlives them.
    qx::sim::TempSimSystem machine_;
    CWinApp app_;
    FileUtility files_;
};

}  // namespace

TEST_F(FileUtilityTest, ModuleFolderHasNoDriveNorFinalBackslash) {
    char folder[257];
    files_.GetModuleFolder(&app_, folder);
    // The folder is the help file's directory without its drive and without a final backslash:
    // "D:\Disk1\Setup\Denvik.HLP" gives "\Disk1\Setup" and the drive "D:".
    EXPECT_STREQ(folder, "\\Disk1\\Setup");
    EXPECT_EQ(std::string(FileUtility::GetModuleDrive(&app_)), "D:");
    app_.m_pszHelpFilePath = "D:\\Denvik.HLP";
    // With the help file at the drive root the folder is the empty string, not "\".
    files_.GetModuleFolder(&app_, folder);
    EXPECT_STREQ(folder, "");
}

TEST_F(FileUtilityTest, ForcedDeletion) {
    Write("C:\\ro.dll", "x");
    SetFileAttributesA("C:\\ro.dll", FILE_ATTRIBUTE_READONLY);
    // The read-only attribute does not stop the deletion, and a file that is already absent also
    // answers 1.
    EXPECT_EQ(files_.DeleteFileForced("C:\\ro.dll"), 1);
    EXPECT_FALSE(Exists("C:\\ro.dll"));
    EXPECT_EQ(files_.DeleteFileForced("C:\\never.dll"), 1);
    EXPECT_EQ(files_.DeleteSystemFile("absent.dll"), 1);

    // Held open without delete sharing: refused with the sharing violation.
    Write("C:\\held.dll", "x");
    // A share mode of 0 allows no delete sharing, so the handle blocks the deletion until it is
    // closed.
    HANDLE h = CreateFileA("C:\\held.dll", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(files_.DeleteFileForced("C:\\held.dll"), 0);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(h);
    EXPECT_TRUE(Exists("C:\\held.dll"));
}

TEST_F(FileUtilityTest, SystemCopyNeverReplaces) {
    Write("D:\\Disk1\\Setup\\Drv\\A.DLL", "new");
    Write("C:\\Windows\\System32\\A.DLL", "old");
    // An existing system file is kept, and the call still answers 1.
    EXPECT_EQ(files_.CopyToSystemFolder("A.DLL", "\\Disk1\\Setup\\Drv"), 1);
    EXPECT_EQ(Read("C:\\Windows\\System32\\A.DLL"), "old");
    // A read-only source gives a writable copy.
    Write("D:\\Disk1\\Setup\\Drv\\B.DLL", "b");
    SetFileAttributesA("D:\\Disk1\\Setup\\Drv\\B.DLL", FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(files_.CopyToSystemFolder("B.DLL", "\\Disk1\\Setup\\Drv"), 1);
    // The copy has its read-only bit cleared even though the source is read-only.
    EXPECT_EQ(GetFileAttributesA("C:\\Windows\\System32\\B.DLL") & FILE_ATTRIBUTE_READONLY, 0u);
    // Starting at 7 shows that the call writes 0 through the pointer when the source is missing.
    int unused = 7;
    EXPECT_EQ(files_.CopyFileClearReadOnly("MISSING.DLL", "MISSING.DLL", "D:\\Disk1", "C:\\Windows", &unused), 0);
    EXPECT_EQ(unused, 0);
    // A description name with a folder never reaches a path.
    EXPECT_EQ(files_.CopyToSystemFolder("..\\..\\Windows\\win.ini", "\\Disk1\\Setup\\Drv"), 0);
}

TEST_F(FileUtilityTest, DriverCopyReplacesAndStagesAfresh) {
    const char* target = "C:\\Windows\\System32\\spool\\drivers\\x64\\QXDRV.DLL";
    Write("D:\\Disk1\\Setup\\Drv\\QXDRV.DLL", "fresh");
    SetTime("D:\\Disk1\\Setup\\Drv\\QXDRV.DLL", 1400000000);
    Write(target, "old");
    // The target is read-only and is replaced all the same.
    SetFileAttributesA(target, FILE_ATTRIBUTE_READONLY);
    // A leftover staged copy of another run, even with the source's time.
    Write("C:\\Windows\\Temp\\QXDRV.DLL", "stale");
    SetTime("C:\\Windows\\Temp\\QXDRV.DLL", 1400000000);
    int unused = 0;
    // The result holds the source's content, not the stale staged copy with the same time, and the
    // staging path is empty afterwards.
    EXPECT_EQ(files_.CopyToDriverFolder("QXDRV.DLL", "\\Disk1\\Setup\\Drv", &unused), 1);
    EXPECT_EQ(Read(target), "fresh");
    EXPECT_FALSE(Exists("C:\\Windows\\Temp\\QXDRV.DLL"));
    // A missing source answers 0.
    EXPECT_EQ(files_.CopyToDriverFolder("NONE.DLL", "\\Disk1\\Setup\\Drv", &unused), 0);
}

TEST_F(FileUtilityTest, RestartDeletionsRegisterOnlyExistingFiles) {
    Write("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV.DLL", "x");
    // An existing file is queued for deletion at restart, while an absent one answers 1 and queues
    // nothing, so exactly one deletion is pending.
    EXPECT_EQ(files_.DeleteDriverFileV3AtReboot("QXDRV.DLL"), 1);
    EXPECT_EQ(files_.DeleteSystemFileAtReboot("absent.dll"), 1);
    auto pending = qx::sim::PendingDeletions();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0], u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV.DLL");
    // CarryOutPendingDeletions plays the restart and removes the queued file.
    EXPECT_EQ(qx::sim::CarryOutPendingDeletions().deleted, 1u);
    EXPECT_FALSE(Exists("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV.DLL"));
}

// A copy takes back the deletions at the next restart of the file it places,
// named in any case, and leaves renames and other files' deletions; a list
// left empty goes.
TEST_F(FileUtilityTest, ACopyTakesBackOnlyTheRestartDeletionsOfWhatItPlaces) {
    const char16_t* session = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    // PendingFileRenameOperations is a REG_MULTI_SZ of source and target pairs, and an empty
    // target marks a deletion; its size is given in bytes, two per char16_t.
    auto setList = [&](const std::u16string& list) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, session, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                                 reinterpret_cast<const BYTE*>(list.data()), static_cast<DWORD>(list.size() * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    };
    auto list = [&]() {
        HKEY key = nullptr;
        std::u16string value;
        DWORD size = 0;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, session, 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
        if (RegQueryValueExW(key, u"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            // The reported size counts bytes, including the terminating nulls, so half of it is
            // the number of characters to read.
            value.resize(size / 2);
            RegQueryValueExW(key, u"PendingFileRenameOperations", nullptr, nullptr,
                             reinterpret_cast<LPBYTE>(value.data()), &size);
        }
        RegCloseKey(key);
        return value;
    };
    using namespace std::string_literals;
    // This is a rename pair, which a copy must leave in place.
    const std::u16string rename = u"\\??\\C:\\Windows\\System32\\A.DLL\0\\??\\C:\\Windows\\System32\\B.DLL\0"s;
    const std::u16string other = u"\\??\\C:\\Windows\\System32\\other.dll\0\0"s;
    // The a.dll deletion names the copied file in another case and must be removed; the deletion
    // of other.dll stays, and the final null ends the multi-string.
    setList(rename + u"\\??\\c:\\WINDOWS\\system32\\a.dll\0\0"s + other + u"\0"s);
    Write("D:\\Disk1\\Setup\\Drv\\A.DLL", "a");
    EXPECT_EQ(files_.CopyToSystemFolder("A.DLL", "\\Disk1\\Setup\\Drv"), 1);
    EXPECT_EQ(list(), rename + other + u"\0"s);

    // The only entry deletes the driver file; once it is taken back the list is empty, and list()
    // gives "" when the value is gone or empty.
    setList(u"\\??\\C:\\Windows\\System32\\spool\\drivers\\x64\\QXDRV.DLL\0\0\0"s);
    Write("D:\\Disk1\\Setup\\Drv\\QXDRV.DLL", "fresh");
    int unused = 0;
    EXPECT_EQ(files_.CopyToDriverFolder("QXDRV.DLL", "\\Disk1\\Setup\\Drv", &unused), 1);
    EXPECT_EQ(list(), u"");

}

// A driver's or the system's file that an installed driver names among its
// files (in any case), or an installed monitor as its DLL, is in use: its
// deletion, at once or at the next restart, answers 0 with access denied
// and leaves it as it is. With the driver and the monitor gone, it goes.
TEST_F(FileUtilityTest, AFileAnInstalledDriverOrMonitorNamesIsInUse) {
    const char* v3 = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    std::filesystem::create_directories(machine_->HostPath(std::string_view(v3)));
    for (const char* name : {"QXDRV.DLL", "QXDRV.HLP"}) Write((std::string(v3) + name).c_str(), "d");
    Write("C:\\Windows\\System32\\QXPM.DLL", "m");
    // The dependent file is registered in lower case, so the in-use check has to compare names in
    // any case.
    qx::spooler::DriverSetup driver;
    driver.name = u"ZEPA QX";
    driver.driverPath = u"QXDRV.DLL";
    driver.dependentFiles = {u"qxdrv.hlp"};
    ASSERT_TRUE(qx::spooler::AddTestDriver(driver));
    ASSERT_TRUE(qx::spooler::AddTestMonitor({u"ZEPA QX Port", u"QXPM.DLL"}));
    struct Case {
        const char* what;
        // Each case pairs a deletion call with the file it touches and whether that deletion waits
        // for a restart.
        std::function<int()> deletion;
        std::string path;
        bool atRestart;
    };
    const Case cases[] = {
        {"a driver's file", [&] { return files_.DeleteDriverFileV3("QXDRV.DLL"); }, std::string(v3) + "QXDRV.DLL",
         false},
        {"a driver's file at the restart", [&] { return files_.DeleteDriverFileV3AtReboot("QXDRV.HLP"); },
         std::string(v3) + "QXDRV.HLP", true},
        {"a monitor's DLL at the restart", [&] { return files_.DeleteSystemFileAtReboot("QXPM.DLL"); },
         "C:\\Windows\\System32\\QXPM.DLL", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the last error first makes sure that the access-denied code comes from the
        // deletion itself.
        SetLastError(0);
        EXPECT_EQ(c.deletion(), 0);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_TRUE(Exists(c.path.c_str()));
        // A refused restart deletion queues nothing.
        EXPECT_TRUE(qx::sim::PendingDeletions().empty());
    }
    // Once the driver and monitor are removed through the spooler calls, the same deletions are
    // allowed.
    ASSERT_TRUE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("ZEPA QX")));
    ASSERT_TRUE(DeleteMonitorA(nullptr, nullptr, const_cast<LPSTR>("ZEPA QX Port")));
    std::vector<std::u16string> pending;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.deletion(), 1);
        // An immediate deletion removes the file, while a restart deletion leaves it on disk and
        // queues it.
        EXPECT_EQ(Exists(c.path.c_str()), c.atRestart);
        if (c.atRestart) pending.push_back(qx::core::FromAnsi(c.path));
    }
    // Deletions are queued in the order of the cases, with paths converted back to UTF-16 for the
    // comparison.
    EXPECT_EQ(qx::sim::PendingDeletions(), pending);
}
