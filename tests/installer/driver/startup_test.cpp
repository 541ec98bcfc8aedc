// Start-up pieces of the driver installer: the command line and the
// description reading of the main dialog.
#include <gtest/gtest.h>

#include <fstream>

#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/resources.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/setup/security.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/ui/uitest.h"
#include "tests/installer/driver/denvik_fixture.h"

using qx::installer::ParseCommandLine;

// Checks the installer's start-up pieces. ParseCommandLine turns a command line into a letter and
// a model index. CDenvikDlg reads the install description INI, then one driver section with its
// monitors, files and barcode fonts, and it writes, finds and deletes the model's uninstall
// registry entry. DescriptionTest writes the INI files into the simulated machine under
// D:\Setup\PLAXEN while the current drive is C:. The results depend on app_.m_nMode, which picks
// 64DRV.INI (0) or 64DRV_1.INI (1), and on app_.m_nModelIndex, so tests set both before a read.
TEST(CommandLineTest, LetterAndModelIndex) {
    // One row: the command line, the MaxCount passed in, and the letter and model index expected
    // back.
    struct Case {
        const char* line;
        int maxCount;
        char letter;
        int model;
    };
    // A clean number below both MaxCount and 31 is taken, a bare letter gives 0, and a space
    // before the digits is allowed. Anything else gives 9: 12 with MaxCount 10, 0 with MaxCount 0,
    // trailing text, a sign or an overflowing number. An empty line gives letter 0.
    const Case cases[] = {
        {"U12", 31, 'U', 12}, {"U12", 10, 'U', 9}, {"I", 31, 'I', 0},   {"I", 0, 'I', 9},  {"I 5", 31, 'I', 5},
        {"I5x", 31, 'I', 9},  {"I-1", 31, 'I', 9}, {"X7", 31, 'X', 7},  {"", 31, 0, 9},    {"N", 31, 'N', 0},
        {"I30", 31, 'I', 30}, {"I31", 40, 'I', 9},  // above the table: refused even when MaxCount allows it
        {"I99999999999999999999", 40, 'I', 9},
    };
    for (const Case& c : cases) {
        auto parsed = ParseCommandLine(c.line, c.maxCount);
        EXPECT_EQ(parsed.letter, c.letter) << c.line;
        EXPECT_EQ(parsed.modelIndex, c.model) << c.line << " MaxCount " << c.maxCount;
    }
}

namespace {

class DescriptionTest : public DenvikFixture {
protected:
    void SetUp() override {
        DenvikFixture::SetUp();
        // Creates the host folder behind D:\Setup\PLAXEN so the std::ofstream in Description can
        // create files in it.
        std::filesystem::create_directories(machine_->HostPath(std::u16string_view(u"D:\\Setup\\PLAXEN")));
        // The current drive is C:, so only a reader that takes the program's
        // drive finds the files.
        machine_->currentDirectory = u"C:\\";
    }
    // Writes text verbatim in binary mode, keeping the \r\n line ends; name defaults to 64DRV.INI,
    // the mode 0 file.
    void Description(const std::string& text, const char* name = "64DRV.INI") {
        std::ofstream(machine_->HostPath(std::string_view(std::string("D:\\Setup\\PLAXEN\\") + name)), std::ios::binary)
            << text;
    }
};

std::string S(const CString& s) { return std::string(s); }

}  // namespace

TEST_F(DescriptionTest, DriversOfTheModelsFileOnTheProgramsDrive) {
    // DriverName3 is absent, so the list stops at two and DriverName4 is never read. The name is
    // the text before the comma with its trailing space kept, and the section is the text after
    // it, empty when there is no comma. SourceFilePath is joined to \Setup, the program's folder
    // without its drive.
    Description("[Driver]\r\nDriverName1=Label A ,SecA\r\nDriverName2=Label B\r\nDriverName4=Never,S\r\n"
                "SourceFilePath=PLAXEN\\DRIVER\r\n");
    Description("[Driver]\r\nDriverName1=Remove,R\r\n", "64DRV_1.INI");
    app_.m_nMode = 0;
    CDenvikDlg dialog;
    ASSERT_EQ(dialog.ReadInstallDescription(), 1);
    EXPECT_EQ(S(dialog.m_strDescriptionPath), ".\\PLAXEN\\64DRV.INI");
    EXPECT_EQ(dialog.m_nDriverCount, 2);
    EXPECT_EQ(S(dialog.m_strDriverName[0]), "Label A ");
    EXPECT_EQ(S(dialog.m_strDriverSection[0]), "SecA");
    EXPECT_EQ(S(dialog.m_strDriverSection[1]), "");
    EXPECT_EQ(S(dialog.m_strSourceFolder), "\\Setup\\PLAXEN\\DRIVER");

    app_.m_nMode = 1;
    ASSERT_EQ(dialog.ReadInstallDescription(), 1);
    EXPECT_EQ(S(dialog.m_strDriverName[0]), "Remove");

    // Model index 31 makes the read answer 0 and leaves the driver count at 0.
    app_.m_nModelIndex = 31;
    EXPECT_EQ(dialog.ReadInstallDescription(), 0);
    EXPECT_EQ(dialog.m_nDriverCount, 0);
}

TEST_F(DescriptionTest, DriverSectionAndFonts) {
    Description(
        "[A]\r\nDriverFile=QXDRV.DLL\r\nLanguageMonitor=\"ZEPA QX LM\", QXLMNT.DLL\r\n"
        "PortMonitor1=ZEPA QX LAN,QXPM.LAN.DLL, LAN\r\nPortMonitor2=ZEPA QX COM,QXPMCOM.DLL,COM\r\n"
        "PortMonitor4=ZEPA QX USB,QXPMUSB.DLL,USB\r\nCopyFiles=A.DLL,B.DLL\r\nOldFiles=OLD.DLL\r\n"
        "WDM1=QXUSB.SYS,QXUSB.INF,USB Pkg,1\r\n"
        "[B]\r\nCopyFiles=C.DLL\r\n"
        "[BARTTF_SEC]\r\nBarTTFInst=1\r\nBarTTFInfo1=5100,T2.TTF\r\nBarTTFInfo2=\r\nBarTTFInfo3=5000,CG.TTF\r\n"
        "BarTTFInfo4=5200, MIN.TTF\r\nBarTTFInfo5=6000,A.TTF\r\nBarTTFInfo6=X.TTF\r\nBarTTFInfo16=5300,G.TTF\r\n");
    app_.m_nMode = 0;
    CDenvikDlg dialog;
    dialog.ReadInstallDescription();
    // The language monitor loses its quotes and its DLL the leading space. The port monitor base
    // is cut at the first dot of QXPM.LAN.DLL, and each interface name is trimmed.
    ASSERT_EQ(dialog.ReadDriverSection("A"), 1);
    EXPECT_EQ(S(dialog.m_strLanguageMonitor), "ZEPA QX LM");
    EXPECT_EQ(S(dialog.m_strLanguageMonitorDll), "QXLMNT.DLL");
    EXPECT_EQ(S(dialog.m_strPortMonitorBase[0]), "QXPM");
    EXPECT_EQ(S(app_.m_strInterfaces[0]), "LAN");
    EXPECT_EQ(S(app_.m_strInterfaces[1]), "COM");
    EXPECT_EQ(S(app_.m_strInterfaces[2]), "");  // PortMonitor3 missing ends the list
    // The WDM folder USB Pkg loses its space and is placed under \Setup.
    EXPECT_EQ(S(dialog.m_strWdmFolder[0]), "\\Setup\\USBPkg");
    // Fonts in key order; 6000 and the entry without comma find no face.
    EXPECT_EQ(dialog.m_bNoBarcodeFonts, 0);
    // Neither the empty BarTTFInfo2 nor the missing keys 7 to 15 end the list, so BarTTFInfo16 is
    // still reached for this model; the file part keeps its leading space.
    ASSERT_EQ(dialog.m_nBarcodeFontCount, 4);
    EXPECT_STREQ(dialog.m_BarcodeFonts[0].szFace, "CG Triumvirate");
    EXPECT_STREQ(dialog.m_BarcodeFonts[1].szFile, "CG.TTF");
    EXPECT_STREQ(dialog.m_BarcodeFonts[2].szFile, " MIN.TTF");
    // ToAnsi turns the expected face into ANSI bytes so it compares with the char array szFace.
    EXPECT_EQ(std::string(dialog.m_BarcodeFonts[2].szFace), qx::core::ToAnsi(u"HG明朝L"));
    EXPECT_EQ(std::string(dialog.m_BarcodeFonts[3].szFace), qx::core::ToAnsi(u"HGゴシックB"));

    // Another model reads 14 keys and searches only the first two faces.
    app_.m_nModelIndex = 0;
    dialog.ReadDriverSection("B");
    // Reading section B leaves nothing from section A in the file and monitor lists.
    EXPECT_EQ(S(dialog.m_strCopyFiles[0]), "C.DLL");
    EXPECT_EQ(S(dialog.m_strCopyFiles[1]), "");
    EXPECT_EQ(S(dialog.m_strOldFiles[0]), "");
    EXPECT_EQ(S(dialog.m_strPortMonitor[0]), "");
    EXPECT_EQ(dialog.m_nBarcodeFontCount, 2);
}

TEST_F(DescriptionTest, NoFontSectionMeansNoFonts) {
    Description("[A]\r\nDriverFile=X\r\n");
    CDenvikDlg dialog;
    dialog.ReadInstallDescription();
    dialog.ReadDriverSection("A");
    EXPECT_EQ(dialog.m_bNoBarcodeFonts, 1);
    EXPECT_EQ(dialog.m_nBarcodeFontCount, 0);
}

TEST_F(DescriptionTest, UninstallEntryOfTheModelRow) {
    // WriteUninstallEntry answers 0 both when it writes the PLAXEN key and, below, when row 3
    // writes nothing.
    CDenvikDlg dialog;
    EXPECT_EQ(dialog.IsUninstallEntryPresent(), 0);
    EXPECT_EQ(dialog.WriteUninstallEntry(), 0);
    ASSERT_EQ(dialog.IsUninstallEntryPresent(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    char text[300] = {};
    DWORD size = sizeof text;
    RegQueryValueExA(key, "UninstallString", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
    EXPECT_STREQ(text, "\"D:\\Setup\\Denvik.exe\"");
    // RegQueryValueExA overwrites size with the value's length, so it is reset before the next
    // query.
    size = sizeof text;
    RegQueryValueExA(key, "DisplayName", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
    EXPECT_STREQ(text, "ZEPA PLAXEN Printer Driver");
    RegCloseKey(key);
    EXPECT_EQ(dialog.DeleteUninstallEntry(), 0);
    EXPECT_EQ(dialog.IsUninstallEntryPresent(), 0);

    // Rows without an entry write, find and delete nothing.
    app_.m_nModelIndex = 3;
    EXPECT_EQ(dialog.WriteUninstallEntry(), 0);
    EXPECT_EQ(dialog.IsUninstallEntryPresent(), 0);
    EXPECT_EQ(dialog.DeleteUninstallEntry(), 0);
    HKEY uninstall = nullptr;
    // The Uninstall key has no subkeys left: the delete removed the PLAXEN key and row 3 added
    // none.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, KEY_READ,
                            &uninstall),
              ERROR_SUCCESS);
    char name[256];
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(uninstall, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(uninstall);

    EXPECT_FALSE(qx::setup::PrivilegeEnabled("SeShutdownPrivilege"));
    dialog.EnablePrivilege("SeShutdownPrivilege");
    EXPECT_TRUE(qx::setup::PrivilegeEnabled("SeShutdownPrivilege"));
}
