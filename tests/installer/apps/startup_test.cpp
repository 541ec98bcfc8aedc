// The application installer's OS codes and its install description reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "installer/apps/app.h"
#include "installer/apps/main_dialog.h"
#include "installer/apps/os_code_app_installer.h"
#include "installer/apps/resources.h"
#include "platform/core/module.h"
#include "platform/sim/simsystem.h"
#include "platform/ui/uitest.h"

using qx::wendari::OsCodeOf;

// Each row gives a version, workstation flag and platform, then the code and refusal OsCodeOf must
// yield: 5.2 gives 5 as workstation and 6 otherwise, 6.3 reuses 6.0's 7 and 8, and 4.0 is refused
// on platforms 1 and 2 but only coded -1 on platform 0.
TEST(WendariOsCodeTest, VersionTable) {
    struct Case {
        unsigned major, minor;
        bool workstation;
        unsigned platform;
        int code;
        bool refused;
    };
    const Case cases[] = {
        {4, 0, true, 1, -1, true},   {4, 10, true, 2, -1, true},  {4, 0, true, 0, -1, false},
        {5, 0, true, 2, 3, false},   {5, 1, false, 2, 5, false},  {5, 2, true, 2, 5, false},
        {5, 2, false, 2, 6, false},  {5, 3, true, 2, 3, false},   {6, 0, true, 2, 7, false},
        {6, 0, false, 2, 8, false},  {6, 1, true, 2, 9, false},   {6, 1, false, 2, 10, false},
        {6, 2, true, 2, 11, false},  {6, 2, false, 2, 12, false}, {6, 3, true, 2, 7, false},
        {6, 3, false, 2, 8, false},  {6, 4, true, 2, 7, false},   {10, 0, true, 2, -1, false},
        {3, 51, true, 2, -1, false},
    };
    for (const Case& c : cases) {
        // Starting at the opposite of the expected refusal makes the check fail if OsCodeOf never
        // writes its out-parameter.
        bool refused = !c.refused;
        EXPECT_EQ(OsCodeOf(c.major, c.minor, c.workstation, c.platform, &refused), c.code)
            << c.major << "." << c.minor << " workstation " << c.workstation;
        EXPECT_EQ(refused, c.refused) << c.major << "." << c.minor << " platform " << c.platform;
    }
}

namespace {

// Each test gets a fresh simulated machine whose program is D:\Setup\Wendari.exe, with an empty
// D:\Setup\PLAXEN folder ready for descriptions.
class WendariDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::Reset();
        qx::wendari::RegisterWendariResources();
        qx::core::SetProgramPath(u"D:\\Setup\\Wendari.exe");
        app_.m_pszHelpFilePath = "D:\\Setup\\Wendari.HLP";
        // The folder is made first because Description's ofstream creates no folders.
        std::filesystem::create_directories(machine_->HostPath(std::u16string_view(u"D:\\Setup\\PLAXEN")));
        // The reader takes the program's folder without drive: the current
        // drive is the program's.
        machine_->currentDirectory = u"D:\\";
    }
    // Writes text as D:\Setup\PLAXEN\<name> in binary, so its CRLF line ends reach the reader
    // unchanged; the default name is the file mode 0 reads.
    void Description(const std::string& text, const char* name = "64DRV.INI") {
        std::ofstream(machine_->HostPath(std::string_view(std::string("D:\\Setup\\PLAXEN\\") + name)), std::ios::binary)
            << text;
    }
    qx::sim::TempSimSystem machine_;
    CDenvikApp app_;
};

// Converting to std::string lets EXPECT_EQ print readable text on a mismatch.
std::string S(const CString& s) { return std::string(s); }

}  // namespace

TEST_F(WendariDescriptionTest, EntriesLandInTheirSlots) {
    // AppFileN fills kind and flag at index N but the string slots at N-1, so
    // AppFile2=0,2,B.EXE,MON gives kind[2]=0, flag[2]=2, file[1]=B.EXE and section[1]=MON, where
    // MON's group, name and start-up then land too.
    Description("[Driver]\r\nDriverName1=Label A,SecA\r\nSourceFilePath=PLAXEN\\APP\r\nProvider=ZEPA\r\n"
                "OriginalInf=QX.INF\r\n"
                "[Application]\r\nAppInsDir=ZEPA\\Tools\r\nAppFile1=1,0,A.EXE\r\nAppFile2=0,2,B.EXE,MON\r\n"
                "CopySysFiles=FROM.APP\r\n"
                "[MON]\r\nAppGroup=ZEPA\\Mon\r\nAppName=Monitor\r\nStartUp=true\r\nCopySysFiles=A.DLL,, B.DLL\r\n");
    // Only mode 1 reads this second description, as the second pass shows.
    Description("[Driver]\r\nSourceFilePath=X\r\n[Application]\r\nAppInsDir=Gone\r\n", "64DRV_1.INI");
    app_.m_nMode = 0;
    WendariDlg dialog;
    ASSERT_EQ(dialog.ReadInstallDescription(), 1);
    EXPECT_EQ(S(dialog.m_strDescriptionPath), ".\\PLAXEN\\64DRV.INI");
    EXPECT_EQ(dialog.m_nDriverCount, 1);
    EXPECT_EQ(S(dialog.m_strDriverName[0]), "Label A");
    EXPECT_EQ(S(dialog.m_strProvider), "ZEPA");
    EXPECT_EQ(S(dialog.m_strOriginalInf), "QX.INF");
    // The source folder is the program's folder without drive, \Setup\, followed by
    // SourceFilePath.
    EXPECT_EQ(S(dialog.m_strSourceFolder), "\\Setup\\PLAXEN\\APP");
    EXPECT_EQ(S(dialog.m_strAppInsDir), "ZEPA\\Tools");
    EXPECT_EQ(dialog.m_nAppKind[1], 1);
    EXPECT_EQ(dialog.m_nAppFlag[1], 0);
    EXPECT_EQ(S(dialog.m_strAppFile[0]), "A.EXE");
    EXPECT_EQ(S(dialog.m_strAppSection[0]), "");
    EXPECT_EQ(S(dialog.m_strAppGroup[0]), "");
    EXPECT_EQ(dialog.m_nAppStartUp[0], 0);
    EXPECT_EQ(dialog.m_nAppKind[2], 0);
    EXPECT_EQ(dialog.m_nAppFlag[2], 2);
    EXPECT_EQ(S(dialog.m_strAppFile[1]), "B.EXE");
    EXPECT_EQ(S(dialog.m_strAppSection[1]), "MON");
    EXPECT_EQ(S(dialog.m_strAppGroup[1]), "ZEPA\\Mon");
    EXPECT_EQ(S(dialog.m_strAppName[1]), "Monitor");
    EXPECT_EQ(dialog.m_nAppStartUp[1], 1);
    // CopySysFiles of the last entry's section, cut at every comma, untrimmed.
    EXPECT_EQ(S(dialog.m_strCopySysFiles[0]), "A.DLL");
    EXPECT_EQ(S(dialog.m_strCopySysFiles[1]), "");
    EXPECT_EQ(S(dialog.m_strCopySysFiles[2]), " B.DLL");
    // Three pieces leave slot 3 empty, and the [Application] list FROM.APP goes unused.
    EXPECT_EQ(S(dialog.m_strCopySysFiles[3]), "");

    // Rereading with the same dialog shows mode 1 picks 64DRV_1.INI and clears the slots the
    // earlier read filled.
    app_.m_nMode = 1;
    ASSERT_EQ(dialog.ReadInstallDescription(), 1);
    EXPECT_EQ(S(dialog.m_strDescriptionPath), ".\\PLAXEN\\64DRV_1.INI");
    EXPECT_EQ(S(dialog.m_strAppInsDir), "Gone");
    EXPECT_EQ(S(dialog.m_strAppFile[0]), "");
    EXPECT_EQ(dialog.m_nDriverCount, 0);
}

TEST_F(WendariDescriptionTest, SkippedEntryKeepsLaterSlotsAndSectionChoice) {
    // AppFile2 has only two fields, so it is skipped: its slot stays empty while AppFile3 still
    // lands in slot 2.
    Description("[Application]\r\nAppFile1=1,0,A.EXE,S1\r\nAppFile2=1,A.EXE\r\nAppFile3=1,0,C.EXE,S3\r\n"
                "CopySysFiles=APP.DLL\r\n[S1]\r\nCopySysFiles=S1.DLL\r\n[S3]\r\nAppName=Three\r\n"
                "CopySysFiles=S3.DLL\r\n");
    app_.m_nMode = 0;
    WendariDlg dialog;
    ASSERT_EQ(dialog.ReadInstallDescription(), 1);
    EXPECT_EQ(S(dialog.m_strAppFile[1]), "");
    EXPECT_EQ(S(dialog.m_strAppFile[2]), "C.EXE");
    // The section pass stops at the empty slot: S3 is never visited.
    EXPECT_EQ(S(dialog.m_strAppName[2]), "");
    // S1, the last section visited, replaces the [Application] CopySysFiles list.
    EXPECT_EQ(S(dialog.m_strCopySysFiles[0]), "S1.DLL");
}

TEST_F(WendariDescriptionTest, MissingDescriptionAndRowWithout) {
    // No description is written, yet the read still succeeds with empty entries.
    app_.m_nMode = 0;
    WendariDlg dialog;
    ASSERT_EQ(dialog.ReadInstallDescription(), 1);
    // With no SourceFilePath, the source folder is the program's folder alone.
    EXPECT_EQ(S(dialog.m_strSourceFolder), "\\Setup\\");
    EXPECT_EQ(S(dialog.m_strAppInsDir), "");
    EXPECT_EQ(S(dialog.m_strAppFile[0]), "");

    dialog.m_strAppInsDir = "Kept";
    // Model index 11 makes the read return 0 and leave fields already set untouched.
    app_.m_nModelIndex = 11;
    EXPECT_EQ(dialog.ReadInstallDescription(), 0);
    EXPECT_EQ(S(dialog.m_strAppInsDir), "Kept");
}
