// The main dialog's install and uninstall flows on a Windows 7 machine,
// driven as a person would: the files, shortcuts, library and Uninstall
// entry they leave, and what they say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "installer/apps/app.h"
#include "installer/apps/main_dialog.h"
#include "installer/apps/resources.h"
#include "installer/common/fileutility.h"
#include "platform/core/module.h"
#include "platform/setup/com.h"
#include "platform/setup/shlobj.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/paths.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/sim/version.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"

using qx::testkit::DialogDriver;
using qx::testkit::Session;

namespace {

const std::string kPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
const std::string kStartup = kPrograms + "\\Startup";
const std::string kFolder = "C:\\Program files\\PLAXEN";
const std::string kEntry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN_APP";
const std::string kShown = "\x95\x5C\x8E\xA6";  // a group name whose first character has 0x5C as trail byte

// The setting tool in a nested group whose inner name holds a 0x5C trail
// byte; a status monitor with shortcuts (flag 2) and one without (flag 0);
// an entry of another kind.
const std::string kDescription =
    "[Driver]\r\nSourceFilePath=PLAXEN\\APP\r\n"
    "[Application]\r\nAppInsDir=PLAXEN\r\nAppFile1=1,0,TOOL.EXE,TOOL\r\nAppFile2=0,2,MON.EXE,MON\r\n"
    "AppFile3=0,0,MON0.EXE,MON0\r\nAppFile4=7,2,OTHER.EXE,MON\r\n"
    "[TOOL]\r\nAppGroup=ZEPA\\" + kShown + "\r\nAppName=Tool\r\nStartUp=TRUE\r\n"
    "[MON]\r\nAppGroup=ZEPA\\Mon\r\nAppName=Monitor\r\nStartUp=true\r\n"
    "[MON0]\r\nAppGroup=ZEPA\\Mon\r\nAppName=Monitor0\r\nStartUp=FALSE\r\n";

// Fixture for driving the main dialog. Each test gets a fresh simulated machine and an app object
// whose m_nMode picks install (0) or uninstall (1) and whose m_nOsCode the tests set to 9 for a
// supported system and -1 or 3 for an unsupported one. machine_ is declared before app_, so it is
// built first and destroyed last.
class WendariFlowTest : public ::testing::Test {
protected:
    // Resources are registered before any dialog opens. The program path set here comes back
    // quoted as the entry's UninstallString. Each source under D:\Setup\PLAXEN\APP holds "new
    // NAME", so a copied file can be told apart from an older one.
    void SetUp() override {
        qx::ui::Reset();
        qx::wendari::RegisterWendariResources();
        qx::setup::ResetShellNotifications();
        FileUtility::UseRules(FileRules::ApplicationInstaller);
        qx::core::SetProgramPath(u"D:\\Setup\\Wendari.exe");
        app_.m_pszHelpFilePath = "D:\\Setup\\Wendari.HLP";
        app_.m_nOsCode = 9;
        app_.m_nMode = 0;
        machine_->currentDirectory = u"D:\\";
        Description(kDescription);
        for (const char* name : {"TOOL.EXE", "MON.EXE", "MON0.EXE", "OTHER.EXE", "KPXAPI32.DLL"})
            Put(std::string("D:\\Setup\\PLAXEN\\APP\\") + name, std::string("new ") + name);
    }
    // UseRules is a static setting that outlives the test, so the driver installer's rules are put
    // back here.
    void TearDown() override {
        FileUtility::UseRules(FileRules::DriverInstaller);
        qx::ui::Reset();
    }

    // Writes on the host side of the simulated root, creating parent folders first. Binary mode
    // keeps the text byte for byte.
    void Put(const std::string& path, const std::string& text) {
        auto host = machine_->HostPath(std::string_view(path));
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary) << text;
    }
    // The same description goes into both 64DRV.INI and 64DRV_1.INI.
    void Description(const std::string& text) {
        Put("D:\\Setup\\PLAXEN\\64DRV.INI", text);
        Put("D:\\Setup\\PLAXEN\\64DRV_1.INI", text);
    }
    // A missing file reads as an empty string, because the stream fails to open and yields
    // nothing.
    std::string Read(const std::string& path) {
        std::ifstream in(machine_->HostPath(std::string_view(path)), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // Goes through the simulated Win32 call rather than the host file system, so it is also true
    // for folders.
    bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    // The link's target, or "" when there is no link.
    std::string Link(const std::string& path) {
        std::string target;
        int show = 0;
        // Anything ReadShellLinkText cannot parse, including a missing file read as "", counts as
        // no link.
        if (!qx::setup::ReadShellLinkText(Read(path), &target, &show)) return "";
        // Every shortcut the installer makes is expected to open normally.
        EXPECT_EQ(show, SW_SHOWNORMAL) << path;
        return target;
    }
    std::string EntryValue(const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntry.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
        char data[300] = {};
        DWORD size = sizeof data, type = 0;
        LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::string(data) : "<missing>";
    }
    // Runs the dialog in the current mode; answers its result.
    int Run(Session& session) {
        // DoModal returns only after the session's scripted steps have run inside it. Afterwards
        // no unexpected window may have appeared, and every queued step must have been used.
        WendariDlg dialog;
        int result = static_cast<int>(dialog.DoModal());
        EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
        EXPECT_EQ(session.PendingSteps(), 0u);
        return result;
    }
    // Install with the status monitor's boxes made reachable and ticked.
    void InstallEverything() {
        // In the delivered dialog both monitor boxes are hidden and disabled, so the first step
        // shows and enables them. Only the start-up box is clicked; the monitor test relies on
        // that also ticking the install box.
        Session session;
        session.Dialog(155, {[](DialogDriver& d) {
                                 for (int id : {IDC_INSTALL_MONITOR, IDC_STARTUP_MONITOR}) {
                                     ShowWindow(d.Item(id), SW_SHOW);
                                     EnableWindow(d.Item(id), TRUE);
                                 }
                             },
                             [](DialogDriver& d) { d.Click(IDC_STARTUP_MONITOR); },
                             [](DialogDriver& d) { d.Click(IDOK); }});
        session.MessageBox("インストールが完了", IDOK);
        ASSERT_EQ(Run(session), IDOK);
    }
    // Dialog 155 opens with no actions. The first queued box is the confirmation, which is
    // answered with boxes[0].second, so boxes[0].first is never used. The remaining boxes follow
    // in order, and an empty list just confirms. The dialog's result is expected to be IDOK even
    // when the confirmation is declined.
    void Uninstall(const std::vector<std::pair<std::string, int>>& boxes) {
        app_.m_nMode = 1;
        Session session;
        session.Dialog(155, std::vector<qx::testkit::DialogAction>{});
        session.MessageBox("アンインストールを実行するにはOKを押下してください。", boxes.empty() ? IDOK : boxes[0].second);
        for (size_t i = 1; i < boxes.size(); ++i) session.MessageBox(boxes[i].first, boxes[i].second);
        EXPECT_EQ(Run(session), IDOK);
    }

    qx::sim::TempSimSystem machine_;
    CDenvikApp app_;
};

}  // namespace

// Read-only older copies of the program and the library must be overwritten.
TEST_F(WendariFlowTest, DeliveredDialogInstallsTheSettingToolWithItsShortcut) {
    // Older copies, read-only, are replaced.
    Put(kFolder + "\\TOOL.EXE", "old");
    SetFileAttributesA((kFolder + "\\TOOL.EXE").c_str(), FILE_ATTRIBUTE_READONLY);
    Put("C:\\Windows\\System32\\KPXAPI32.DLL", "old");
    SetFileAttributesA("C:\\Windows\\System32\\KPXAPI32.DLL", FILE_ATTRIBUTE_READONLY);
    Session session;
    session.Dialog(155, {[](DialogDriver& d) {
                             EXPECT_EQ(d.Title(), "PLAXEN シリーズ アプリケーション インストール");
                             EXPECT_EQ(d.Text(IDC_HELP_TEXT), "チェックボックスを設定し、OKを押下してください。");
                             EXPECT_EQ(d.Check(IDC_SETTING_TOOL), BST_CHECKED);
                             EXPECT_TRUE(d.Enabled(IDOK));
                             for (int id : {IDC_INSTALL_MONITOR, IDC_STARTUP_MONITOR}) {
                                 EXPECT_FALSE(d.Visible(id) || d.Enabled(id)) << id;
                                 EXPECT_EQ(d.Check(id), BST_UNCHECKED) << id;
                             }
                             // OK follows the setting tool's box.
                             d.Click(IDC_SETTING_TOOL);
                             // Unticking the setting tool disables OK, and ticking it again
                             // enables it.
                             EXPECT_FALSE(d.Enabled(IDOK));
                             d.Click(IDC_SETTING_TOOL);
                             EXPECT_TRUE(d.Enabled(IDOK));
                         },
                         [](DialogDriver& d) { d.Click(IDOK); }});
    // Only this completion box is queued, so any other box would be reported as unexpected.
    session.MessageBox("アプリケーションのインストールが完了しました。\nインストール環境を有効にするためには", IDOK);
    EXPECT_EQ(Run(session), IDOK);

    EXPECT_EQ(Read(kFolder + "\\TOOL.EXE"), "new TOOL.EXE");
    // The replaced copy no longer carries the read-only attribute.
    EXPECT_EQ(GetFileAttributesA((kFolder + "\\TOOL.EXE").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    // The group name whose character has 0x5C as its trail byte gives one folder. The next line
    // checks that no folder was cut at the lead byte.
    EXPECT_EQ(Link(kPrograms + "\\ZEPA\\" + kShown + "\\Tool.lnk"), "C:\\Program files\\PLAXEN\\TOOL.EXE");
    EXPECT_FALSE(Exists(kPrograms + "\\ZEPA\\\x95"));  // the group is one folder
    EXPECT_FALSE(Exists(kStartup + "\\Tool.lnk"));      // never a start-up shortcut for the setting tool
    // MON.EXE is left out because the monitor boxes stayed unticked. OTHER.EXE, of kind 7, is
    // never copied.
    EXPECT_FALSE(Exists(kFolder + "\\MON.EXE"));
    EXPECT_FALSE(Exists(kFolder + "\\OTHER.EXE"));
    EXPECT_EQ(Read("C:\\Windows\\System32\\KPXAPI32.DLL"), "new KPXAPI32.DLL");

    EXPECT_EQ(EntryValue("DisplayName"), "ZEPA PLAXEN Printer Configuration Tool");
    EXPECT_EQ(EntryValue("UninstallString"), "\"D:\\Setup\\Wendari.exe\"");
    // DisplayVersion is the program's file version in dotted form; the entry test sets another
    // version to show this.
    EXPECT_EQ(EntryValue("DisplayVersion"), "11.0.0.60");
    EXPECT_EQ(EntryValue("Publisher"), "ZEPA");
    // Exactly one shell notification is sent: associations changed, with no items.
    const auto notes = qx::setup::ShellNotifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].eventId, SHCNE_ASSOCCHANGED);
    EXPECT_FALSE(notes[0].hasItems);
}

TEST_F(WendariFlowTest, MonitorBoxesGoTogetherAndDecideItsShortcuts) {
    InstallEverything();
    // 1055 ticked alone ticked 1054: the monitor with flag 2 gets both
    // shortcuts, the one with flag 0 none, the other kind nothing.
    EXPECT_EQ(Read(kFolder + "\\MON.EXE"), "new MON.EXE");
    EXPECT_EQ(Link(kPrograms + "\\ZEPA\\Mon\\Monitor.lnk"), "C:\\Program files\\PLAXEN\\MON.EXE");
    EXPECT_EQ(Link(kStartup + "\\Monitor.lnk"), "C:\\Program files\\PLAXEN\\MON.EXE");
    EXPECT_TRUE(Exists(kFolder + "\\MON0.EXE"));
    EXPECT_FALSE(Exists(kPrograms + "\\ZEPA\\Mon\\Monitor0.lnk"));
    EXPECT_FALSE(Exists(kStartup + "\\Monitor0.lnk"));
    EXPECT_FALSE(Exists(kFolder + "\\OTHER.EXE"));

    // Unticking 1054 unticks 1055.
    Session session;
    // The slots start at -1, so a step that never ran fails the check instead of passing as
    // unchecked.
    int checks[2] = {-1, -1};
    session.Dialog(155, [&](DialogDriver& d) {
        for (int id : {IDC_INSTALL_MONITOR, IDC_STARTUP_MONITOR}) {
            ShowWindow(d.Item(id), SW_SHOW);
            EnableWindow(d.Item(id), TRUE);
        }
        // Ticking start-up first ticks both boxes, so the click on the install box then clears
        // both.
        d.Click(IDC_STARTUP_MONITOR);
        d.Click(IDC_INSTALL_MONITOR);
        checks[0] = d.Check(IDC_INSTALL_MONITOR);
        checks[1] = d.Check(IDC_STARTUP_MONITOR);
        d.Cancel();
    });
    EXPECT_EQ(Run(session), IDCANCEL);
    EXPECT_EQ(checks[0], BST_UNCHECKED);
    EXPECT_EQ(checks[1], BST_UNCHECKED);
}

TEST_F(WendariFlowTest, CancelInstallsNothing) {
    Session session;
    session.Dialog(155, [](DialogDriver& d) { d.Cancel(); });
    EXPECT_EQ(Run(session), IDCANCEL);
    EXPECT_FALSE(Exists(kFolder));
    EXPECT_FALSE(Exists("C:\\Windows\\System32\\KPXAPI32.DLL"));
    EXPECT_EQ(EntryValue("DisplayName"), "<none>");
}

TEST_F(WendariFlowTest, FailedCopyEndsTheLoopAndStillRegisters) {
    // A missing source, and description values that could name a place
    // outside the program folder or the Programs folder: the entry's copy
    // fails with its message, later entries are not copied, and no
    // completion is reported.
    struct Case {
        const char* appInsDir;
        const char* file;
        const char* group;
        const char* name;
    };
    // Each case either names a missing source or has a directory, group or shortcut name that
    // would reach outside the program folder or the Programs folder.
    const Case cases[] = {
        {"PLAXEN", "GONE.EXE", "ZEPA", "Tool"},     {"..\\Windows", "TOOL.EXE", "ZEPA", "Tool"},
        {"C:\\Evil", "TOOL.EXE", "ZEPA", "Tool"},   {"\\Evil", "TOOL.EXE", "ZEPA", "Tool"},
        {"PLAXEN", "TOOL.EXE", "..\\..\\x", "Tool"}, {"PLAXEN", "TOOL.EXE", "ZEPA", "..\\Tool"},
        {"PLAXEN", "TOOL.EXE", "ZEPA", "a:b"},
    };
    for (const Case& c : cases) {
        // Clears the program folder and the entry so each case starts from nothing.
        std::filesystem::remove_all(machine_->HostPath(std::string_view("C:\\Program Files")));
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntry.c_str());
        // AppFile2 is a valid monitor entry with flag 1. Finding it uncopied proves the loop
        // stopped at the failing first entry.
        Description(std::string("[Driver]\r\nSourceFilePath=PLAXEN\\APP\r\n[Application]\r\nAppInsDir=") + c.appInsDir +
                    "\r\nAppFile1=1,0," + c.file + ",ONE\r\nAppFile2=1,0,MON.EXE\r\n[ONE]\r\nAppGroup=" + c.group +
                    "\r\nAppName=" + c.name + "\r\n");
        Session session;
        session.Dialog(155, [](DialogDriver& d) { d.Click(IDOK); });
        session.MessageBox(std::string("ファイル『") + c.file + "』のコピーに失敗しました。", IDOK);
        EXPECT_EQ(Run(session), IDOK) << c.appInsDir << " " << c.file << " " << c.group << " " << c.name;
        // No completion box appears after the failure.
        EXPECT_FALSE(session.TakeMessageBox("完了"));
        EXPECT_FALSE(Exists(kFolder + "\\MON.EXE")) << c.appInsDir;
        // "..\\Windows" would have resolved to this folder.
        EXPECT_FALSE(Exists("C:\\Program files\\Windows")) << c.appInsDir;
        EXPECT_FALSE(Exists(kPrograms + "\\ZEPA")) << c.group;
        // The partial installation can be removed: library and entry follow.
        EXPECT_TRUE(Exists("C:\\Windows\\System32\\KPXAPI32.DLL"));
        EXPECT_EQ(EntryValue("DisplayVersion"), "11.0.0.60");
    }
}

TEST_F(WendariFlowTest, UnsupportedSystemChangesNothing) {
    // Mode is reset each pass because the unsupported check must be hit on the install path.
    for (int os : {-1, 3}) {
        app_.m_nOsCode = os;
        app_.m_nMode = 0;
        Session session;
        session.Dialog(155, [](DialogDriver& d) { d.Click(IDOK); });
        session.MessageBox("対応していないOSです", IDOK);
        EXPECT_EQ(Run(session), IDOK) << os;
        EXPECT_FALSE(Exists(kFolder)) << os;
        EXPECT_FALSE(Exists("C:\\Windows\\System32\\KPXAPI32.DLL")) << os;
        EXPECT_EQ(EntryValue("DisplayName"), "<none>") << os;
    }
    // Uninstall there keeps what an earlier installation left.
    app_.m_nOsCode = 9;
    InstallEverything();
    // Installed on a supported system, then uninstalled on an unsupported one: after the
    // confirmation, the only box is the unsupported-system message, and nothing is removed.
    app_.m_nOsCode = 3;
    Uninstall({{"", IDOK}, {"対応していないOSです", IDOK}});
    EXPECT_TRUE(Exists(kFolder + "\\TOOL.EXE"));
    EXPECT_TRUE(Exists(kPrograms + "\\ZEPA\\Mon\\Monitor.lnk"));
    EXPECT_EQ(EntryValue("DisplayVersion"), "11.0.0.60");
}

TEST_F(WendariFlowTest, UninstallRemovesFilesShortcutsAndEmptyFolders) {
    InstallEverything();
    // Another program's link keeps its group; a start-up link of a section
    // without StartUp TRUE stays.
    Put(kPrograms + "\\ZEPA\\" + kShown + "\\Other.lnk", "Target=x\r\nShowCmd=1\r\n");
    // MON0 has StartUp=FALSE, so a start-up link with its name is not the installer's to remove.
    Put(kStartup + "\\Monitor0.lnk", "Target=y\r\nShowCmd=1\r\n");
    Uninstall({{"", IDOK}, {"アプリケーションのアンインストールが完了しました。", IDOK}});
    for (const char* file : {"TOOL.EXE", "MON.EXE", "MON0.EXE"}) EXPECT_FALSE(Exists(kFolder + "\\" + file)) << file;
    EXPECT_FALSE(Exists(kFolder));
    // Removing the empty program folder stops at its parent.
    EXPECT_TRUE(Exists("C:\\Program files"));
    EXPECT_FALSE(Exists(kPrograms + "\\ZEPA\\" + kShown + "\\Tool.lnk"));
    EXPECT_TRUE(Exists(kPrograms + "\\ZEPA\\" + kShown + "\\Other.lnk"));
    EXPECT_FALSE(Exists(kPrograms + "\\ZEPA\\Mon"));  // only the inner level goes
    // ZEPA survives because its other subfolder still holds Other.lnk.
    EXPECT_TRUE(Exists(kPrograms + "\\ZEPA"));
    EXPECT_FALSE(Exists(kStartup + "\\Monitor.lnk"));
    EXPECT_TRUE(Exists(kStartup + "\\Monitor0.lnk"));
    EXPECT_TRUE(Exists(kStartup));
    EXPECT_TRUE(Exists("C:\\Windows\\System32\\KPXAPI32.DLL"));  // never removed
    EXPECT_EQ(EntryValue("DisplayName"), "<none>");

    // Again, without an entry and without files: still complete.
    Uninstall({{"", IDOK}, {"アンインストールが完了しました", IDOK}});
}

TEST_F(WendariFlowTest, FileThatStaysIsReportedAndKeepsTheEntry) {
    InstallEverything();
    // Another process holds MON.EXE open: it cannot be deleted. The machine
    // reads its held files when a program starts on it.
    const std::u16string held = qx::sim::FullWindowsPath(*machine_, u"C:\\Program files\\PLAXEN\\MON.EXE");
    qx::sim::UpdateMachineInfo([&](qx::sim::MachineInfo& m) { m.heldFiles.push_back(held); });
    // The held list is read only when a program starts, so a second SimSystem on the same root is
    // made current for the uninstall.
    qx::sim::SimSystem again(machine_->Root());
    again.currentDirectory = u"D:\\";
    again.MakeCurrent();
    Uninstall({{"", IDOK}, {"ファイル『MON.EXE』の削除に失敗しました。", IDOK}});
    EXPECT_TRUE(Exists(kFolder + "\\MON.EXE"));
    EXPECT_FALSE(Exists(kFolder + "\\TOOL.EXE"));
    EXPECT_FALSE(Exists(kFolder + "\\MON0.EXE"));  // the pass went on
    EXPECT_EQ(EntryValue("DisplayVersion"), "11.0.0.60");
    // The fixture's machine is made current again before teardown.
    machine_->MakeCurrent();
}

TEST_F(WendariFlowTest, DeclinedUninstallRemovesNothing) {
    InstallEverything();
    Uninstall({{"", IDCANCEL}});
    EXPECT_TRUE(Exists(kFolder + "\\TOOL.EXE"));
    EXPECT_TRUE(Exists(kStartup + "\\Monitor.lnk"));
    EXPECT_EQ(EntryValue("DisplayVersion"), "11.0.0.60");
}

TEST_F(WendariFlowTest, SkippedEntryStopsEveryLoop) {
    // AppFile2 has too few fields. The test expects it to end both the install loop and the
    // uninstall loop.
    Description("[Driver]\r\nSourceFilePath=PLAXEN\\APP\r\n[Application]\r\nAppInsDir=PLAXEN\r\n"
                "AppFile1=1,0,TOOL.EXE\r\nAppFile2=1,B.EXE\r\nAppFile3=1,0,MON.EXE\r\n");
    Session session;
    session.Dialog(155, [](DialogDriver& d) { d.Click(IDOK); });
    session.MessageBox("インストールが完了", IDOK);
    Run(session);
    EXPECT_TRUE(Exists(kFolder + "\\TOOL.EXE"));
    EXPECT_FALSE(Exists(kFolder + "\\MON.EXE"));
    // MON.EXE is placed by hand; its surviving the uninstall shows that the uninstall loop also
    // stopped at the short entry.
    Put(kFolder + "\\MON.EXE", "placed");
    Uninstall({{"", IDOK}, {"アンインストールが完了", IDOK}});
    EXPECT_FALSE(Exists(kFolder + "\\TOOL.EXE"));
    EXPECT_TRUE(Exists(kFolder + "\\MON.EXE"));
}

TEST_F(WendariFlowTest, EntryIsWrittenOnceWithTheProgramFilesVersion) {
    WendariDlg dialog;
    // Another file version, in the same dotted form.
    qx::sim::SetProgramVersion(1, 2, 30, 400);
    EXPECT_EQ(dialog.WriteUninstallEntry(), ERROR_SUCCESS);
    EXPECT_EQ(EntryValue("DisplayVersion"), "1.2.30.400");
    qx::sim::SetProgramVersion(11, 0, 0, 60);
    // A second installation leaves the entry as it is.
    Session session;
    session.Dialog(155, [](DialogDriver& d) { d.Click(IDOK); });
    session.MessageBox("インストールが完了", IDOK);
    // An installation that finds the entry already present leaves its version unchanged.
    Run(session);
    EXPECT_EQ(EntryValue("DisplayVersion"), "1.2.30.400");
    // The driver installer's entry beside it is not touched by either.
    HKEY key = nullptr;
    // Creates the driver installer's key beside this application's entry, which deleting the entry
    // must not touch.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN", 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(dialog.DeleteUninstallEntry(), ERROR_SUCCESS);
    // After deletion the presence check returns 0.
    EXPECT_EQ(dialog.IsUninstallEntryPresent(), 0);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(WendariFlowTest, ShortcutsNeedTheShellAllocator) {
    WendariDlg dialog;
    // With the shell allocator withheld, creating and removing a shortcut both return 0, and no
    // group folder is left behind.
    qx::setup::WithholdShellMalloc(true);
    EXPECT_EQ(dialog.CreateShortcut(0, "TOOL.EXE", "ZEPA", "Tool"), 0);
    EXPECT_EQ(dialog.RemoveShortcut(0, "ZEPA", "Tool"), 0);
    qx::setup::WithholdShellMalloc(false);
    EXPECT_FALSE(Exists(kPrograms + "\\ZEPA"));
}
