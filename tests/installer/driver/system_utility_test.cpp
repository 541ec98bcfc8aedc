// The spooler layer, the maker's printer list, the spooler service and the
// OEM INF copies of the model.
#include <gtest/gtest.h>

#include <fstream>

#include "installer/driver/system_utility.h"
#include "platform/core/error.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"

namespace {

// Exercises SystemUtility and PrinterList against a simulated machine. Printers are added to the
// simulated spooler, and OEM INF files with their PNF companions are written under C:\Windows\INF.
// The tests check the printer queries, the spooler stop and start, the version check, the INF
// cleanup and the driver database rename. Members are built in declaration order, so machine_
// exists before app_ and system_ and outlives them.
class SystemUtilityTest : public ::testing::Test {
protected:
    // Adds a local printer on LPT1: to the simulated spooler; attributes lets a test add a network
    // printer.
    void Printer(const char16_t* name, const char16_t* driver, DWORD attributes = PRINTER_ATTRIBUTE_LOCAL) {
        qx::spooler::PrinterSetup p;
        p.name = name;
        p.driverName = driver;
        p.port = u"LPT1:";
        p.attributes = attributes;
        ASSERT_TRUE(qx::spooler::AddTestPrinter(p));
    }
    // Writes oem<n>.inf with a [Strings] section and a one-byte PNF companion; dropping the last
    // four characters turns oem7.inf into oem7 before .PNF is added.
    void Inf(int n, const std::string& strings) {
        std::string path = "C:\\Windows\\INF\\oem" + std::to_string(n) + ".inf";
        std::ofstream(machine_->HostPath(std::string_view(path)), std::ios::binary) << "[Strings]\r\n" << strings;
        std::ofstream(machine_->HostPath(std::string_view(path.substr(0, path.size() - 4) + ".PNF"))) << "p";
    }
    bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    qx::sim::TempSimSystem machine_;
    CWinApp app_;
    SystemUtility system_;
};

}  // namespace

TEST_F(SystemUtilityTest, PrinterQueries) {
    EXPECT_EQ(system_.PrinterExists("Label"), 0);
    PrinterList empty;
    empty.Load();
    EXPECT_EQ(empty.GetCount(), 0u);
    empty.Free();

    Printer(u"Label", u"ZEPA PLAXEN");
    Printer(u"Label 2", u"zepa PLAXEN");
    Printer(u"Other", u"ZEP Laser");
    Printer(u"Shared", u"ZEPA PLAXEN", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK);
    EXPECT_EQ(system_.PrinterExists("Label"), 1);
    // Printer names match only in exact case.
    EXPECT_EQ(system_.PrinterExists("LABEL"), 0);
    // Only exact-case driver names count, network printers included: Label and Shared, not Label
    // 2.
    EXPECT_EQ(system_.CountPrintersOfDriver("ZEPA PLAXEN"), 2);
    CString name;
    // The index is zero-based over the matching printers; one past the last answers 0 and empties
    // the name.
    EXPECT_EQ(system_.GetPrinterOfDriver("ZEPA PLAXEN", name, 1), 1);
    EXPECT_EQ(std::string(name), "Shared");
    EXPECT_EQ(system_.GetPrinterOfDriver("ZEPA PLAXEN", name, 2), 0);
    EXPECT_TRUE(name.IsEmpty());

    PrinterList list;
    ASSERT_EQ(list.Load(), 1);
    ASSERT_EQ(list.GetCount(), 2u);  // maker's drivers in any case, no network printer
    EXPECT_EQ(std::string(list.GetPrinterName(0)), "Label");
    EXPECT_EQ(std::string(list.GetDriverName(1)), "zepa PLAXEN");
    // An index past the end answers an empty name.
    EXPECT_EQ(std::string(list.GetPrinterName(2)), "");
    list.Free();
    // A UNC name is not local; an empty name is.
    EXPECT_EQ(PrinterList::IsLocalName("\\\\server\\queue"), 0);
    EXPECT_EQ(PrinterList::IsLocalName(""), 1);
}

TEST_F(SystemUtilityTest, SpoolerStopsAndStartsThroughNet) {
    // StopSpooler and StartSpooler each launch one command. While stopped, the simulated spooler
    // fails EnumPrintersA with RPC_S_SERVER_UNAVAILABLE.
    EXPECT_EQ(system_.StopSpooler(), 1);
    EXPECT_FALSE(qx::sim::CurrentMachineInfo().spoolerRunning);
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(system_.StartSpooler(), 1);
    auto info = qx::sim::CurrentMachineInfo();
    EXPECT_TRUE(info.spoolerRunning);
    ASSERT_EQ(info.launches.size(), 2u);
    EXPECT_EQ(info.launches[0].resolved, "C:\\Windows\\System32\\net.exe");
    EXPECT_EQ(info.launches[0].parameters, "stop spooler");
    EXPECT_EQ(info.launches[1].parameters, "start spooler");
}

TEST_F(SystemUtilityTest, VersionCheckLooksAtTheModelsInfs) {
    struct Case {
        const char* name;
        std::string strings;
        int answer;
    };
    // For model 9 an INF counts only when MfgName is exactly the maker's name and QXMDL.SvcDesc is
    // present and not empty. It then answers 1 unless VerNo equals the version passed in.
    const Case cases[] = {
        {"same version", "MfgName=ZEPA\r\nQXMDL.SvcDesc=x\r\nVerNo=11.0.0.60\r\n", 0},
        {"other version", "MfgName=ZEPA\r\nQXMDL.SvcDesc=x\r\nVerNo=10.0.0.1\r\n", 1},
        {"no version", "MfgName=ZEPA\r\nQXMDL.SvcDesc=x\r\n", 1},
        {"maker in other case", "MfgName=Zepa\r\nQXMDL.SvcDesc=x\r\n", 0},
        {"maker with more text", "MfgName=ZEPA Inc\r\nQXMDL.SvcDesc=x\r\n", 0},
        {"other model", "MfgName=ZEPA\r\nQXM05.SvcDesc=x\r\n", 0},
        {"empty presence", "MfgName=ZEPA\r\nQXMDL.SvcDesc=\r\n", 0},
    };
    for (const Case& c : cases) {
        // Each case rewrites oem7.inf, so only one INF is in play at a time.
        Inf(7, c.strings);
        EXPECT_EQ(system_.IsOtherVersionInstalled(9, "11.0.0.60"), c.answer) << c.name;
    }
    Inf(7, "MfgName=ZEPA\r\n");
    Inf(150, "MfgName=ZEPA\r\nQXMDL.SvcDesc=x\r\n");  // beyond oem99: not looked at
    EXPECT_EQ(system_.IsOtherVersionInstalled(9, "11.0.0.60"), 0);
    EXPECT_EQ(system_.IsOtherVersionInstalled(31, "11.0.0.60"), 0);
}

TEST_F(SystemUtilityTest, OemInfCleanupTakesTheModelsCopiesWithTheirPnf) {
    Inf(3, "MfgName=ZEPA\r\nQXMDL.SvcDesc=x\r\n");
    Inf(150, "MfgName=ZEPA\r\nQXMDL.SvcDesc=x\r\n");
    Inf(4, "MfgName=Other\r\n");
    SetFileAttributesA("C:\\Windows\\INF\\oem3.inf", FILE_ATTRIBUTE_READONLY);
    // The model's INF goes even when read-only, together with its PNF, and unlike the version
    // check oem150 is taken too; the other maker's oem4 stays.
    EXPECT_EQ(system_.DeleteOemInfFiles(9), 1);
    EXPECT_FALSE(Exists("C:\\Windows\\INF\\oem3.inf"));
    EXPECT_FALSE(Exists("C:\\Windows\\INF\\oem3.PNF"));
    EXPECT_FALSE(Exists("C:\\Windows\\INF\\oem150.inf"));
    EXPECT_TRUE(Exists("C:\\Windows\\INF\\oem4.inf"));

    Inf(12, "MfgName=ZEPA\r\nQXMDL.SvcDesc=x\r\n");
    // Only oem12 is left for the model, so pnputil is launched once, for oem12.inf.
    EXPECT_EQ(system_.UninstallOemInfs(9), 1);
    EXPECT_FALSE(Exists("C:\\Windows\\INF\\oem12.inf"));
    EXPECT_FALSE(Exists("C:\\Windows\\INF\\oem12.PNF"));
    auto launches = qx::sim::CurrentMachineInfo().launches;
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].resolved, "C:\\Windows\\System32\\pnputil.exe");
    EXPECT_EQ(launches[0].parameters, "-f -d oem12.inf");
    // Only the extension after the last dot is replaced, so a dot in a folder name is left alone.
    EXPECT_EQ(SystemUtility::CompanionPnf("C:\\Win.dows\\INF\\oem3.inf"), CString("C:\\Win.dows\\INF\\oem3.PNF"));
}

TEST_F(SystemUtilityTest, DriverDatabaseMovedAside) {
    std::ofstream(machine_->HostPath(std::string_view("C:\\Windows\\INF\\DRVIDX.BIN"))) << "i";
    // DRVIDX.BIN becomes DRVIDX.XXX; the simulated paths ignore case.
    EXPECT_EQ(system_.RenameDriverDatabase(), 1);
    EXPECT_TRUE(Exists("C:\\Windows\\inf\\DRVIDX.XXX"));
    EXPECT_FALSE(Exists("C:\\Windows\\inf\\DRVIDX.BIN"));
    std::ofstream(machine_->HostPath(std::string_view("C:\\Windows\\INF\\DRVDATA.BIN"))) << "d";
    // DRVDATA.BIN is still renamed, but the answer follows DRVIDX.BIN alone.
    EXPECT_EQ(system_.RenameDriverDatabase(), 0);  // DRVIDX.BIN is gone now
    EXPECT_TRUE(Exists("C:\\Windows\\inf\\DRVDATA.XXX"));
}
