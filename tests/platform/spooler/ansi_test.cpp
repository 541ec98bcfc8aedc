// The spooler's ANSI calls for installers: the two-call protocol, printers,
// drivers, monitors and ports with their refusals, and a stopped spooler.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/sim/files.h"
#include "platform/sim/machine.h"
#include "platform/sim/registry.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"

namespace {

namespace fs = std::filesystem;

// Reads the raw bytes of a host file, so that a stored file can be compared byte for byte. A file
// that cannot be opened reads as empty.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each test gets a fresh temporary machine. The member is built before SetUp runs, so the driver
// that SetUp adds goes into this test's own machine, and Add uses that driver by default.
class SpoolerAnsiTest : public ::testing::Test {
protected:
    void SetUp() override {
        qx::spooler::DriverSetup d;
        d.name = u"ZEPA PLAXEN";
        d.driverPath = u"QXDRV.DLL";
        ASSERT_TRUE(qx::spooler::AddTestDriver(d));
    }
    // Writes text to a machine path through its host path. The helper creates no folders, so the
    // folder must already exist on the machine.
    void File(const char* path, const char* text) {
        std::ofstream(machine_->HostPath(std::string_view(path))) << text;
    }
    // Adds a printer from a level-2 record with every other field zeroed. It returns the new
    // handle, which the caller must close, or null with the spooler's error left as the last
    // error.
    HANDLE Add(const char* name, const char* driver = "ZEPA PLAXEN", const char* port = "LPT1:") {
        PRINTER_INFO_2A info{};
        info.pPrinterName = const_cast<LPSTR>(name);
        info.pDriverName = const_cast<LPSTR>(driver);
        info.pPortName = const_cast<LPSTR>(port);
        char processor[] = "WinPrint", raw[] = "RAW";
        info.pPrintProcessor = processor;
        info.pDatatype = raw;
        // An arbitrary attribute mask that the enumeration must hand back unchanged.
        info.Attributes = 0x1A40;
        return AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    qx::sim::TempSimSystem machine_;
};

}  // namespace

TEST_F(SpoolerAnsiTest, EnumerationsUseTheTwoCallProtocol) {
    // The printers are created in the opposite order to the one the enumeration must report.
    HANDLE a = Add("b-printer"), b = Add("A-printer");
    ASSERT_TRUE(a && b);
    ClosePrinter(a);
    ClosePrinter(b);
    DWORD needed = 0, returned = 7;
    // The sizing call fails and fills in needed. It also overwrites the preset 7 in returned with
    // 0, which shows that the count is written even on failure.
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    // The size covers two fixed records plus their strings, so it must exceed two bare records.
    ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_2A));
    std::vector<BYTE> buffer(needed);
    // A buffer one byte short of the reported size still fails with the same error.
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed - 1, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 2u);
    auto* printers = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    EXPECT_STREQ(printers[0].pPrinterName, "A-printer");  // folded-name order
    EXPECT_STREQ(printers[1].pPrinterName, "b-printer");
    EXPECT_EQ(printers[0].Attributes, 0x1A40u);
    EXPECT_STREQ(printers[0].pPortName, "LPT1:");
}

TEST_F(SpoolerAnsiTest, AddPrinterRefusals) {
    HANDLE h = Add("Label");
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
    struct Case {
        const char* name;
        const char* driver;
        const char* port;
        DWORD error;
    };
    // Each case is refused with the code listed beside it: a backslash or comma in the name, a
    // name differing only in case from "Label", a driver that is not installed, and a port that
    // does not exist.
    const Case cases[] = {{"a\\b", "ZEPA PLAXEN", "LPT1:", 1801}, {"a,b", "ZEPA PLAXEN", "LPT1:", 1801},
                          {"LABEL", "ZEPA PLAXEN", "LPT1:", 1802}, {"New", "Nobody", "LPT1:", 1797},
                          {"New", "ZEPA PLAXEN", "NUL9:", 1796}};
    for (const Case& c : cases) {
        EXPECT_EQ(Add(c.name, c.driver, c.port), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // A key the spooler did not make is no printer.
    HKEY key = nullptr;
    // This key is written straight into the registry, bypassing AddPrinter, so the spooler's list
    // must not count it.
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Ghost", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    EXPECT_EQ(qx::spooler::ListPrinters().size(), 1u);
    // A printer of its name takes it over; then the name is taken.
    HANDLE ghost = Add("Ghost");
    ASSERT_NE(ghost, nullptr);
    ClosePrinter(ghost);
    EXPECT_EQ(qx::spooler::ListPrinters().size(), 2u);
    EXPECT_EQ(Add("ghost"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);
}

TEST_F(SpoolerAnsiTest, DriversMonitorsAndPorts) {
    char name[] = "ZEPA PLAXEN";
    HANDLE h = Add("Label");
    // The driver cannot be deleted while a printer uses it. Deleting the printer through the
    // still-open handle frees it, and a second delete finds the driver gone.
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, name));
    EXPECT_EQ(GetLastError(), ERROR_PRINTER_DRIVER_IN_USE);
    EXPECT_TRUE(DeletePrinter(h));
    ClosePrinter(h);
    EXPECT_TRUE(DeletePrinterDriverA(nullptr, nullptr, name));
    EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, name));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);

    // A driver's files come from the driver directory into its "3" folder.
    DRIVER_INFO_3A info{};
    // The dependent-file list is double-null-terminated: the literal's own terminator supplies the
    // second null.
    char drv[] = "QXDRV.DLL", ui[] = "QXDRV1.DLL", deps[] = "QXDRV.DLL\0QXBAR.DLL\0", mon[] = "ZEPA LM";
    info.cVersion = 3;
    info.pName = name;
    info.pDriverPath = drv;
    info.pDataFile = drv;
    info.pConfigFile = ui;
    info.pDependentFiles = deps;
    // Files are placed in the x64 driver directory, which is the source of the copy. QXBAR.DLL is
    // placed only later, at the step after the failed add.
    File("C:\\Windows\\System32\\spool\\drivers\\x64\\QXDRV.DLL", "d");
    File("C:\\Windows\\System32\\spool\\drivers\\x64\\QXDRV1.DLL", "u");
    EXPECT_FALSE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);  // QXBAR.DLL is missing
    File("C:\\Windows\\System32\\spool\\drivers\\x64\\QXBAR.DLL", "b");
    info.pMonitorName = mon;
    // With every file present, the add now fails on the language monitor, which is not installed
    // yet.
    EXPECT_FALSE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINT_MONITOR);

    // The fields are the monitor name, the environment (null here) and the monitor DLL.
    MONITOR_INFO_2A monitor{mon, nullptr, const_cast<LPSTR>("QXLMNT.DLL")};
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor)));
    // The monitor's DLL is not on the machine yet. Once the file is written the add succeeds, and
    // adding it again is refused as a duplicate.
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    File("C:\\Windows\\System32\\QXLMNT.DLL", "QX fake language monitor\n");
    EXPECT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor)));
    EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor)));
    EXPECT_EQ(GetLastError(), ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    // With the monitor installed, the driver installs, and its dependent file is copied into the
    // "3" folder.
    EXPECT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
    EXPECT_NE(GetFileAttributesA("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXBAR.DLL"), INVALID_FILE_ATTRIBUTES);

    // Ports of an added monitor; a printer on one keeps the monitor in use.
    ASSERT_TRUE(qx::spooler::AddTestPort({u"QXLM_001:", u"ZEPA LM", u"ZEPA LM"}));
    HANDLE p = Add("On port", "ZEPA PLAXEN", "QXLM_001:");
    ASSERT_NE(p, nullptr);
    // The monitor cannot be deleted while a printer sits on one of its ports.
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, mon));
    EXPECT_EQ(GetLastError(), ERROR_PRINT_MONITOR_IN_USE);
    DeletePrinter(p);
    ClosePrinter(p);
    // The driver still names it as its language monitor: busy, and its DLL
    // stays loaded, so it cannot be deleted.
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, mon));
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    // Because the monitor DLL is still loaded, deleting its file is refused.
    EXPECT_FALSE(DeleteFileA("C:\\Windows\\System32\\QXLMNT.DLL"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Deleting the driver removes the last reference to the monitor. The monitor can then be
    // deleted once, and afterwards its file can be deleted too.
    ASSERT_TRUE(DeletePrinterDriverA(nullptr, nullptr, name));
    EXPECT_TRUE(DeleteMonitorA(nullptr, nullptr, mon));
    EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, mon));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINT_MONITOR);
    EXPECT_TRUE(DeleteFileA("C:\\Windows\\System32\\QXLMNT.DLL"));
}

// Two runs on one machine creating a printer, a monitor or a port of one
// name (a port under one monitor or under two): the second gets the
// spooler's error for an existing one, whether its view of the machine was
// stale when it called (its batch held changes; the call fails, and so
// does the batch around it) or the first run stored the thing between its
// call and its save (the batch's commit fails), and what the first run made
// stays as it made it.
TEST_F(SpoolerAnsiTest, OfTwoRunsCreatingOneNameTheFirstToStoreWins) {
    // Two port monitors share one DLL so that a port name can collide both under one monitor and
    // across two.
    File("C:\\Windows\\System32\\QXPMLAN.DLL", "QX fake port monitor\n");
    ASSERT_TRUE(qx::spooler::AddTestMonitor({u"ZEPA LAN", u"QXPMLAN.DLL"}));
    ASSERT_TRUE(qx::spooler::AddTestMonitor({u"ZEPA LAN2", u"QXPMLAN.DLL"}));
    // A second system opened on the same root acts as another run on the same machine. MakeCurrent
    // chooses which run the calls act for.
    qx::sim::SimSystem other(machine_->Root());
    auto printer = [&](const char* name, const char* port) {
        HANDLE h = Add(name, "ZEPA PLAXEN", port);
        if (h) ClosePrinter(h);
        return h != nullptr;
    };
    auto monitor = [](const char* name, const char* dll) {
        MONITOR_INFO_2A info{const_cast<LPSTR>(name), nullptr, const_cast<LPSTR>(dll)};
        return AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    };
    // Turns the returned code into the last error, so every case can read its error the same way.
    auto port = [](const char16_t* name, const char16_t* description, const char16_t* monitor = u"ZEPA LAN") {
        DWORD err = qx::spooler::AddMonitorPort({name, monitor, description});
        SetLastError(err);
        return err == ERROR_SUCCESS;
    };
    // What the spooler shows of the thing: the winner's mark on it.
    auto shown = [](const std::u16string& name) {
        for (const auto& p : qx::spooler::ListPrinters())
            if (p.name == name) return p.port;
        for (const auto& m : qx::spooler::ListMonitors())
            if (m.name == name) return m.dll;
        for (const auto& p : qx::spooler::ListPorts())
            if (p.name == name) return p.description;
        return std::u16string(u"none");
    };
    // Each run names a different DLL, so the DLL shown afterwards tells which run's monitor
    // survived.
    File("C:\\Windows\\System32\\FIRST.DLL", "QX fake language monitor\n");
    File("C:\\Windows\\System32\\SECOND.DLL", "QX fake language monitor\n");
    struct Case {
        const char* what;
        std::function<BOOL()> first, second;
        std::u16string name, firstMark;
        DWORD error;
    };
    const Case cases[] = {
        {"printer", [&] { return printer("Label", "LPT1:"); }, [&] { return printer("LABEL", "LPT2:"); }, u"Label",
         u"LPT1:", ERROR_PRINTER_ALREADY_EXISTS},
        {"monitor", [&] { return monitor("ZEPA LM", "FIRST.DLL"); }, [&] { return monitor("ZEPA LM", "SECOND.DLL"); },
         u"ZEPA LM", u"FIRST.DLL", ERROR_PRINT_MONITOR_ALREADY_INSTALLED},
        {"port", [&] { return port(u"QXPMLAN_001:", u"first"); }, [&] { return port(u"qxpmlan_001:", u"second"); },
         u"QXPMLAN_001:", u"first", ERROR_ALREADY_EXISTS},
        {"port of another monitor", [&] { return port(u"QXPMLAN_001:", u"first"); },
         [&] { return port(u"qxpmlan_001:", u"second", u"ZEPA LAN2"); }, u"QXPMLAN_001:", u"first",
         ERROR_ALREADY_EXISTS},
    };
    // The counter gives each round's held port a new description, so the batch always holds a real
    // change.
    int round = 0;
    for (const Case& c : cases) {
        for (const bool storedBeforeTheCall : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (storedBeforeTheCall ? ", stored before the call" : ", stored before the save"));
            machine_->MakeCurrent();
            // The batch is held in an optional so it can be ended after its commit, before the
            // first run undoes its object.
            std::optional<qx::sim::RegistryBatch> batch(std::in_place);
            // A change held back: this run no longer reads the machine anew.
            const std::u16string held = qx::core::FromAnsi(std::to_string(++round));
            // This write is held in the batch, so this run's view of the machine goes stale.
            ASSERT_TRUE(qx::spooler::AddTestPort({u"QXPMLAN_900:", u"ZEPA LAN", held}));
            // The first run acts through the other system, then control switches back to this run
            // while it is still inside its batch.
            auto firstRun = [&] {
                other.MakeCurrent();
                EXPECT_TRUE(c.first());
                machine_->MakeCurrent();
            };
            // When the first run stored the object before the call, the second call fails at once.
            // Its batch then fails on commit with the same code.
            if (storedBeforeTheCall) {
                firstRun();
                SetLastError(0);
                EXPECT_FALSE(c.second());
                EXPECT_EQ(GetLastError(), c.error);
                EXPECT_EQ(batch->Commit(), LSTATUS(c.error));  // a call that failed fails its batch
            } else {
                // When the first run stores the object after the second call, the second call
                // succeeds inside the batch, and the conflict appears only when the batch commits.
                EXPECT_TRUE(c.second());  // within the batch: not saved yet
                firstRun();
                EXPECT_EQ(batch->Commit(), LSTATUS(c.error));
            }
            // Ending the batch here means shown reads what the machine actually stored.
            batch.reset();
            EXPECT_EQ(shown(c.name), c.firstMark);
            // Undone for the next round, by the first run.
            other.MakeCurrent();
            if (std::string(c.what) == "printer") {
                HANDLE h = nullptr;
                ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Label"), &h, nullptr));
                EXPECT_TRUE(DeletePrinter(h));
                ClosePrinter(h);
            } else if (std::string(c.what) == "monitor") {
                EXPECT_TRUE(DeleteMonitorA(nullptr, nullptr, const_cast<LPSTR>("ZEPA LM")));
            } else {
                EXPECT_TRUE(DeletePortA(nullptr, nullptr, const_cast<LPSTR>("QXPMLAN_001:")));
            }
            machine_->MakeCurrent();
        }
    }
}

// A driver added again replaces the installed one whole, as the installer's
// later installs of one driver need: a run whose view is stale stores its
// own record, whether another run stored one meanwhile or deleted it.
TEST_F(SpoolerAnsiTest, ADriverAddedAgainIsReplacedWholeWhateverAnotherRunDid) {
    qx::sim::SimSystem other(machine_->Root());
    // Adds the driver without copy flags, giving only a name and a driver path.
    auto add = [](const char* driverPath) {
        DRIVER_INFO_3A info{};
        info.cVersion = 3;
        info.pName = const_cast<LPSTR>("ZEPA PLAXEN");
        info.pDriverPath = const_cast<LPSTR>(driverPath);
        return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), 0);
    };
    for (const bool deletedMeanwhile : {false, true}) {
        SCOPED_TRACE(deletedMeanwhile ? "deleted meanwhile" : "replaced meanwhile");
        machine_->MakeCurrent();
        {
            qx::sim::RegistryBatch batch;
            // The held port makes this run's view stale before the other run acts. The description
            // differs per round so the batch always holds a change.
            ASSERT_TRUE(qx::spooler::AddTestPort({u"QXLM_900:", u"ZEPA LM", deletedMeanwhile ? u"2" : u"1"}));
            other.MakeCurrent();
            if (deletedMeanwhile) {
                ASSERT_TRUE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("ZEPA PLAXEN")));
            } else {
                ASSERT_TRUE(add("OTHER.DLL"));
            }
            machine_->MakeCurrent();
            // The stale run's add still succeeds, and so does its commit, whether the other run
            // replaced the driver or deleted it.
            EXPECT_TRUE(add("MINE.DLL"));
            EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
        }
        other.MakeCurrent();
        // Exactly one record is left, and it points to MINE.DLL. The stale run's record therefore
        // replaced the other run's whole.
        auto driver = qx::spooler::ListDrivers();
        ASSERT_EQ(driver.size(), 1u);
        EXPECT_EQ(driver[0].driverPath, u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\MINE.DLL");
    }
}

// Every architecture a machine may have prints with its own environment:
// its name in the calls, its drivers' folder and its drivers' key.
TEST_F(SpoolerAnsiTest, EachArchitectureHasItsEnvironment) {
    // Each case gives an architecture, its own environment name, a foreign environment that must
    // be refused, and its driver folder.
    struct Case {
        WORD architecture;
        const char* own;
        const char* other;
        const char* folder;
    } const cases[] = {
        {qx::sim::kArchitectureX86, "Windows NT x86", "Windows x64", "C:\\Windows\\System32\\spool\\drivers\\w32x86"},
        {qx::sim::kArchitectureIa64, "Windows IA64", "Windows NT x86", "C:\\Windows\\System32\\spool\\drivers\\ia64"},
        {qx::sim::kArchitectureX64, "Windows x64", "Windows IA64", "C:\\Windows\\System32\\spool\\drivers\\x64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        // A new machine is made for each case, and its architecture is set before any spooler
        // call.
        qx::sim::TempSimSystem machine;
        qx::sim::UpdateMachineInfo([&](qx::sim::MachineInfo& m) { m.architecture = c.architecture; });
        char own[32], other[32], driver[] = "Label driver", file[] = "QXDRV.DLL";
        std::strcpy(own, c.own);
        std::strcpy(other, c.other);
        char dir[260] = {};
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, other, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
        ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, own, 1, reinterpret_cast<LPBYTE>(dir), sizeof dir, &needed));
        EXPECT_STREQ(dir, c.folder);
        // The driver file is placed in the case's own folder so the copy can find it.
        std::ofstream(machine->HostPath(std::string_view(std::string(c.folder) + "\\QXDRV.DLL"))) << "d";
        DRIVER_INFO_3A info{};
        info.cVersion = 3;
        info.pName = driver;
        info.pDriverPath = file;
        info.pEnvironment = other;
        EXPECT_FALSE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
        info.pEnvironment = nullptr;  // the machine's own
        ASSERT_TRUE(AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), APD_COPY_ALL_FILES));
        HKEY key = nullptr;
        // The driver's key sits under the machine's own environment, in its Version-3 branch.
        EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                (std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\") + c.own +
                                 "\\Drivers\\Version-3\\Label driver")
                                    .c_str(),
                                0, KEY_READ, &key),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        ASSERT_EQ(qx::spooler::ListDrivers().size(), 1u);
        EXPECT_EQ(qx::spooler::ListDrivers()[0].driverPath, qx::core::FromUtf8(std::string(c.folder) + "\\3\\QXDRV.DLL"));
        // Deleting through the foreign environment is refused, while the own environment deletes
        // the driver.
        EXPECT_FALSE(DeletePrinterDriverA(nullptr, other, driver));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
        EXPECT_TRUE(DeletePrinterDriverA(nullptr, own, driver));
    }
}

TEST_F(SpoolerAnsiTest, LocalPortsSpeakTheMachinesLanguage) {
    DWORD needed = 0, returned = 0;
    // This sizing call only fills in needed; its result is ignored.
    EnumPortsA(nullptr, 2, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPortsA(nullptr, 2, buffer.data(), needed, &needed, &returned));
    // The machine has eight local ports, with COM1: first and LPT1: at index 5.
    ASSERT_EQ(returned, 8u);
    auto* ports = reinterpret_cast<PORT_INFO_2A*>(buffer.data());
    EXPECT_STREQ(ports[0].pPortName, "COM1:");
    EXPECT_STREQ(ports[5].pPortName, "LPT1:");
    EXPECT_STREQ(ports[5].pMonitorName, "Local Port");
    // The description is compared as raw ANSI bytes in the machine's default interface language.
    EXPECT_EQ(std::string(ports[5].pDescription), "\x83\x8d\x81\x5b\x83\x4a\x83\x8b \x83\x7c\x81\x5b\x83\x67");
    // After the interface language changes, the next enumeration into the same buffer reports the
    // English description.
    qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.uiLanguage = qx::sim::kLanguageEnglish; });
    ASSERT_TRUE(EnumPortsA(nullptr, 2, buffer.data(), needed, &needed, &returned));
    EXPECT_STREQ(ports[5].pDescription, "Local Port");
}

TEST_F(SpoolerAnsiTest, StoppedSpoolerRefusesAndJobsCount) {
    // The printer has one added job, plus 2 counted in the machine info under the lower-case key.
    // Together they make the 3 that EnumJobsA returns.
    HANDLE h = Add("Label");
    qx::spooler::JobSetup job;
    job.printerName = u"Label";
    qx::spooler::AddTestJob(job);
    qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.queuedJobs[u"label"] = 2; });
    DWORD needed = 0, returned = 0;
    EnumJobsA(h, 0, 10, 1, nullptr, 0, &needed, &returned);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumJobsA(h, 0, 10, 1, buffer.data(), needed, &needed, &returned));
    EXPECT_EQ(returned, 3u);
    // Ten bytes cannot hold the answer, so the call fails on size.
    EXPECT_FALSE(EnumJobsA(h, 0, 10, 1, buffer.data(), 10, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Once the spooler is stopped, a handle opened earlier still fails even with a buffer that is
    // big enough.
    qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.spoolerRunning = false; });
    EXPECT_FALSE(EnumJobsA(h, 0, 10, 1, buffer.data(), needed, &needed, &returned));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    ClosePrinter(h);
}

namespace {

// The event callback is a plain function with no context value, so it records into this global.
std::vector<std::u16string> g_initialised;
// Records the printer name only for event 3, the event this test expects for a new printer.
BOOL RecordEvent(LPWSTR printer, INT event, DWORD, LPARAM) {
    if (event == 3) g_initialised.push_back(printer);
    return TRUE;
}

}  // namespace

TEST_F(SpoolerAnsiTest, ANewPrinterIsInitialisedByItsDriversModule) {
    // A configuration module that loads gets the initialisation event; a
    // marker file in its place is passed over.
    qx::spooler::DriverSetup d;
    // The two drivers differ only in their configuration file.
    d.name = u"With module";
    d.driverPath = u"QXDRV.DLL";
    d.configFile = u"QXDRV1.DLL";
    ASSERT_TRUE(qx::spooler::AddTestDriver(d));
    d.name = u"With marker";
    d.configFile = u"MARKER1.DLL";
    ASSERT_TRUE(qx::spooler::AddTestDriver(d));
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    // A null environment asks for the machine's own driver folder; its "3" subfolder is then
    // created on the host.
    ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder, &needed));
    const std::string driverFolder = std::string(folder) + "\\3";
    std::filesystem::create_directories(machine_->HostPath(std::string_view(driverFolder)));
    // The marker is a real file but not a registered module, so it does not load and gets no
    // event.
    File((driverFolder + "\\MARKER1.DLL").c_str(), "marker");
    // The module is registered with a DrvPrinterEvent export, at the path the driver's
    // configuration file resolves to.
    qx::core::RegisterModule(u"QXDRV1.DLL", {{"DrvPrinterEvent", qx::core::ToProc(RecordEvent)}},
                             qx::core::FromAnsi(driverFolder + "\\QXDRV1.DLL"));
    g_initialised.clear();
    HANDLE a = Add("Label", "With module"), b = Add("Other", "With marker");
    ASSERT_TRUE(a && b);
    // Only the printer whose driver has a loadable module was initialised.
    EXPECT_EQ(g_initialised, std::vector<std::u16string>{u"Label"});
    // A count of zero shows the module was loaded for the event and then released.
    EXPECT_EQ(qx::core::ModuleRefCount(u"QXDRV1.DLL"), 0u);
    ClosePrinter(a);
    ClosePrinter(b);
    // The module is reset and unregistered so that later tests do not find it.
    qx::core::ResetModules();
    qx::core::UnregisterModule(u"QXDRV1.DLL");
}

// Each call that changes printers, drivers, monitors or ports is stored
// before it returns: on a full disk it fails with ERROR_DISK_FULL, the
// registry file stays byte for byte and the spooler shows nothing of the
// change; with room again the same call goes through.
TEST_F(SpoolerAnsiTest, AChangeThatCannotBeStoredFailsAndLeavesNothing) {
    // The setup makes something for every case to change or delete: a monitor with a port, an
    // unused driver and the printer Old.
    File("C:\\Windows\\System32\\QXLMNT.DLL", "QX fake language monitor\n");
    char lm[] = "ZEPA LM", lm2[] = "ZEPA LM2", dll[] = "QXLMNT.DLL", unused[] = "Unused", port[] = "QXLM_001:";
    MONITOR_INFO_2A monitor{lm, nullptr, dll};
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor)));
    ASSERT_TRUE(qx::spooler::AddTestPort({u"QXLM_001:", u"ZEPA LM", u"ZEPA LM"}));
    qx::spooler::DriverSetup spare;
    spare.name = u"Unused";
    spare.driverPath = u"QXDRV.DLL";
    ASSERT_TRUE(qx::spooler::AddTestDriver(spare));
    HANDLE old = Add("Old");
    ASSERT_NE(old, nullptr);

    // What the spooler shows of printers, drivers, monitors and ports.
    auto shown = [] {
        std::u16string all;
        for (const auto& p : qx::spooler::ListPrinters()) all += p.name + u"@" + p.port + u";";
        for (const auto& d : qx::spooler::ListDrivers()) all += d.name + u";";
        for (const auto& m : qx::spooler::ListMonitors()) all += m.name + u";";
        for (const auto& p : qx::spooler::ListPorts()) all += p.name + u";";
        return all;
    };
    // Reports whether Old holds the SyncPrint value, read as a 4-byte DWORD.
    auto printerData = [&] {
        DWORD type = 0, value = 0, needed = 0;
        char16_t name[] = u"SyncPrint";
        return GetPrinterDataW(old, name, &type, reinterpret_cast<LPBYTE>(&value), 4, &needed) == ERROR_SUCCESS;
    };
    struct Case {
        const char* what;
        std::function<BOOL()> call;
    };
    // The order matters: the port is deleted before its monitor, which the port keeps in use. Old
    // is deleted last because the earlier cases use its handle.
    const Case cases[] = {
        {"AddPrinterA",
         [&] {
             HANDLE h = Add("New");
             if (h) ClosePrinter(h);
             return h != nullptr;
         }},
        {"SetPrinterA",
         [&] {
             PRINTER_INFO_2A info{};
             info.pPortName = const_cast<LPSTR>("LPT2:");
             return SetPrinterA(old, 2, reinterpret_cast<LPBYTE>(&info), 0);
         }},
        {"SetPrinterDataW",
         [&] {
             DWORD zero = 0;
             char16_t name[] = u"SyncPrint";
             DWORD rc = SetPrinterDataW(old, name, REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4);
             SetLastError(rc);
             return rc == ERROR_SUCCESS;
         }},
        {"AddPrinterDriverExA",
         [&] {
             DRIVER_INFO_3A info{};
             char second[] = "Second", drv[] = "QXDRV.DLL";
             info.cVersion = 3;
             info.pName = second;
             info.pDriverPath = drv;
             return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), 0);
         }},
        {"DeletePrinterDriverA", [&] { return DeletePrinterDriverA(nullptr, nullptr, unused); }},
        {"AddMonitorA",
         [&] {
             MONITOR_INFO_2A second{lm2, nullptr, dll};
             return AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&second));
         }},
        {"DeletePortA", [&] { return DeletePortA(nullptr, nullptr, port); }},
        {"DeleteMonitorA", [&] { return DeleteMonitorA(nullptr, nullptr, lm); }},
        {"DeletePrinter", [&] { return DeletePrinter(old); }},
    };
    // The registry's host file, which must stay byte for byte when a store fails.
    const fs::path file = machine_->Root() / "registry.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ReadAll(file);
        const std::u16string before = shown();
        const bool hadData = printerData();
        qx::sim::ResetWriteFailures();
        // Clears any earlier setting, then allows no further writes.
        qx::sim::FailWritesAfter(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        // Writing is allowed again before the checks and the retry.
        qx::sim::ResetWriteFailures();
        EXPECT_EQ(ReadAll(file), bytes);
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(printerData(), hadData);
        // With room again, the same call succeeds and changes the file. Its result is the state
        // the next case starts from.
        EXPECT_TRUE(c.call());
        EXPECT_NE(ReadAll(file), bytes);
    }
    // The handle is still open after the DeletePrinter case, so it is closed here.
    ClosePrinter(old);
}
