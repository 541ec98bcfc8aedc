// GProfile's paths and reads, and the OS codes of the driver installer.
#include <gtest/gtest.h>

#include <fstream>

#include "installer/common/gprofile.h"
#include "installer/common/os_code_installers.h"
#include "platform/core/module.h"
#include "platform/sim/osversion.h"
#include "platform/sim/simsystem.h"

using namespace qx::installer;

TEST(GProfileTest, PathFromNameAndFolder) {
    qx::sim::TempSimSystem machine;
    // The program path is set so that the default profile path and the module name come from it.
    qx::core::SetProgramPath(u"D:\\Setup\\Denvik.exe");
    CWinApp app;
    app.m_pszExeName = "Denvik";
    struct Case {
        const char* name;
        const char* folder;
        const char* path;
    };
    // A relative name such as ".\Denvik.ini" stays as written; the folder and the name are joined
    // by one backslash whether or not the folder ends in one; an empty folder leaves a leading
    // backslash; with no name and no folder the path is the program's folder plus the exe name
    // plus ".INI".
    const Case cases[] = {
        {".\\Denvik.ini", "\\Setup", "\\Setup\\.\\Denvik.ini"},
        {".\\Denvik.ini", "\\Setup\\", "\\Setup\\.\\Denvik.ini"},
        {"x.ini", "", "\\x.ini"},
        {nullptr, nullptr, "D:\\Setup\\Denvik.INI"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(GProfile(c.name, c.folder).m_strPath), c.path);
    EXPECT_EQ(std::string(GProfile::GetModuleName(FALSE)), "Denvik.exe");
    // The default folder keeps its final backslash.
    EXPECT_EQ(std::string(GProfile::GetDefaultFolder()), "D:\\Setup\\");
}

TEST(GProfileTest, ReadsWithDefaults) {
    qx::sim::TempSimSystem machine;
    std::ofstream(machine->HostPath(std::u16string_view(u"C:\\p.ini"))) << "[S]\r\nN=12abc\r\nT=text\r\n";
    // A folder without a final backslash, "C:", still finds C:\p.ini.
    GProfile profile("p.ini", "C:");
    profile.SetSection("S");
    EXPECT_EQ(std::string(profile.GetSectionString("T")), "text");
    EXPECT_EQ(std::string(profile.GetSectionString("missing")), "");
    EXPECT_EQ(std::string(profile.GetString("S", "missing", "d")), "d");
    // Only the leading digits count, so "12abc" reads as 12, and a missing key gives the default
    // 5.
    EXPECT_EQ(profile.GetSectionInt("N", 5), 12u);
    EXPECT_EQ(profile.GetSectionInt("missing", 5), 5u);
    EXPECT_TRUE(profile.WriteString("S", "W", "v"));
    EXPECT_EQ(std::string(profile.GetString("S", "W")), "v");
}

TEST(OsCodeTest, VersionsGiveTheirCodes) {
    qx::sim::TempSimSystem machine;
    struct Case {
        DWORD major, minor, platform;
        BYTE product;
        int code;
        bool refused;
    };
    constexpr BYTE kWs = VER_NT_WORKSTATION, kSrv = VER_NT_SERVER;
    constexpr DWORD kNt = VER_PLATFORM_WIN32_NT;
    // 4.0 answers -1, refused on both the 9x and NT platforms but not on Win32s; 5.2 gives 5 as a
    // workstation and 6 as a server; an unknown 5.3 gives 3 like 5.0; 6.2 as a domain controller
    // gives 12; 10.0 and 3.51 give -1 without refusal.
    const Case cases[] = {
        {4, 0, VER_PLATFORM_WIN32_WINDOWS, kWs, -1, true}, {4, 0, kNt, kWs, -1, true},
        {4, 0, VER_PLATFORM_WIN32s, kWs, -1, false},      {5, 0, kNt, kWs, 3, false},
        {5, 1, kNt, kWs, 5, false},                       {5, 2, kNt, kWs, 5, false},
        {5, 2, kNt, kSrv, 6, false},                      {5, 3, kNt, kWs, 3, false},
        {6, 0, kNt, kWs, 7, false},                       {6, 0, kNt, kSrv, 8, false},
        {6, 1, kNt, kWs, 9, false},                       {6, 1, kNt, kSrv, 10, false},
        {6, 2, kNt, kWs, 11, false},                      {6, 2, kNt, VER_NT_DOMAIN_CONTROLLER, 12, false},
        {6, 3, kNt, kWs, 13, false},                      {6, 4, kNt, kSrv, 14, false},
        {10, 0, kNt, kWs, -1, false},                     {3, 51, kNt, kWs, -1, false},
    };
    for (const Case& c : cases) {
        qx::sim::OsVersion v;
        v.major = c.major;
        v.minor = c.minor;
        v.platformId = c.platform;
        v.productType = c.product;
        qx::sim::SetCurrentOsVersion(v);
        // refused starts false, so a version that never sets it counts as not refused.
        bool refused = false;
        EXPECT_EQ(DetectOsCode(&refused), c.code) << c.major << "." << c.minor << " type " << int(c.product);
        EXPECT_EQ(refused, c.refused) << c.major << "." << c.minor;
    }
}
