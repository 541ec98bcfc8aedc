// A spooler call that answers failure keeps nothing of its change, whichever
// of its steps was refused, and a port's name is one across the machine's
// monitors even when two runs add it at once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/sim/files.h"
#include "platform/sim/registry.h"
#include "platform/sim/restart_list.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/spooler_state.h"
#include "tests/platform/spooler/printer_devmode.h"
#include "tests/platform/spooler/spooler_fixture.h"

namespace {

namespace fs = std::filesystem;
using qx::spooler::test::MakeDevmode;
using qx::spooler::test::PrinterDevmode;

constexpr char kMonitorMarker[] = "QX test port monitor";
constexpr char16_t kPrintKey[] = u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\";
constexpr char16_t kUserDevmodes[] = u"HKCU\\Printers\\DevModePerUser";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The port the test monitor's add-port dialog adds, as a user would type it.
std::u16string g_portToAdd = u"QXLM_003:";

BOOL AddTypedPort(HWND, const std::u16string& monitor, const std::u16string&) {
    const DWORD err = qx::spooler::AddMonitorPort({g_portToAdd, monitor, monitor});
    SetLastError(err);
    return err == ERROR_SUCCESS;
}

class FailedCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        qx::spooler::RegisterPortMonitorUi(kMonitorMarker, AddTypedPort);
        std::ofstream(machine_->HostPath(std::string_view("C:\\Windows\\System32\\QXTPM.DLL")))
            << kMonitorMarker << "\n";
        for (const char16_t* name : {u"ZEPA PLAXEN", u"Unused"}) {
            qx::spooler::DriverSetup d;
            d.name = name;
            d.driverPath = u"QXDRV.DLL";
            ASSERT_TRUE(qx::spooler::AddTestDriver(d));
        }
    }
    HANDLE Add(const char* name) {
        PRINTER_INFO_2A info{};
        info.pPrinterName = const_cast<LPSTR>(name);
        info.pDriverName = const_cast<LPSTR>("ZEPA PLAXEN");
        info.pPortName = const_cast<LPSTR>("LPT1:");
        info.pPrintProcessor = const_cast<LPSTR>("WinPrint");
        info.pDatatype = const_cast<LPSTR>("RAW");
        return AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    static BOOL AddMonitor(const char* name) {
        MONITOR_INFO_2A info{const_cast<LPSTR>(name), nullptr, const_cast<LPSTR>("QXTPM.DLL")};
        return AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    }
    static BOOL SetUserDevmode(HANDLE printer, std::vector<BYTE> devmode) {
        PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
        return SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0);
    }
    qx::sim::TempSimSystem machine_;
};

}  // namespace

// Each call that changes printers, drivers, monitors, ports or preferences,
// with a write refused at one of its keys (after its first steps went
// through, where it has several): it fails with the refusal, the registry
// file stays byte for byte, and this run reads the machine as it was,
// through an open printer handle too. With the key writable again the same
// call goes through.
TEST_F(FailedCallTest, ACallWithARefusedStepKeepsNothing) {
    ASSERT_TRUE(AddMonitor("ZEPA LM"));
    ASSERT_TRUE(qx::spooler::AddTestPort({u"QXLM_001:", u"ZEPA LM", u"ZEPA LM"}));
    ASSERT_TRUE(qx::spooler::AddTestPort({u"QXLM_002:", u"ZEPA LM", u"ZEPA LM"}));
    HANDLE old = Add("Old");
    ASSERT_NE(old, nullptr);
    DWORD one = 1;
    char16_t sync[] = u"SyncPrint";
    ASSERT_EQ(SetPrinterDataW(old, sync, REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4), ERROR_SUCCESS);
    ASSERT_TRUE(SetUserDevmode(old, MakeDevmode()));
    // Preferences left under the name of a printer that is not there.
    HKEY user = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, KEY_ALL_ACCESS, &user), ERROR_SUCCESS);
    const std::vector<BYTE> stale = MakeDevmode();
    ASSERT_EQ(RegSetValueExW(user, u"New", 0, REG_BINARY, stale.data(), static_cast<DWORD>(stale.size())),
              ERROR_SUCCESS);
    RegCloseKey(user);

    // What this run reads of the machine: the spooler's lists, the printer
    // through its handle (kept records), its data and every user's
    // preferences.
    auto shown = [&] {
        std::u16string all;
        for (const auto& p : qx::spooler::ListPrinters()) all += p.name + u"@" + p.port + u";";
        for (const auto& d : qx::spooler::ListDrivers()) all += d.name + u"=" + d.driverPath + u";";
        for (const auto& m : qx::spooler::ListMonitors()) all += m.name + u";";
        for (const auto& p : qx::spooler::ListPorts()) all += p.name + u";";
        char buffer[2048];
        DWORD needed = 0, value = 0;
        if (GetPrinterA(old, 2, reinterpret_cast<LPBYTE>(buffer), sizeof buffer, &needed))
            all += u"handle:" + qx::core::FromAnsi(reinterpret_cast<PRINTER_INFO_2A*>(buffer)->pPortName) + u";";
        if (GetPrinterDataW(old, sync, nullptr, reinterpret_cast<LPBYTE>(&value), 4, &needed) == ERROR_SUCCESS)
            all += u"sync:" + qx::core::FromAnsi(std::to_string(value)) + u";";
        all += u"prefs:" + qx::core::FromAnsi(std::to_string(PrinterDevmode(old, 9).size())) + u";";
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            WCHAR name[64];
            for (DWORD i = 0;; ++i) {
                DWORD cch = 64;
                if (RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
                all += u"user:" + std::u16string(name, cch) + u";";
            }
            RegCloseKey(key);
        }
        return all;
    };
    const std::u16string drivers = std::u16string(kPrintKey) + u"Environments\\Windows x64\\Drivers\\Version-3\\";
    const std::u16string monitors = std::u16string(kPrintKey) + u"Monitors\\";
    const std::u16string oldData = std::u16string(kPrintKey) + u"Printers\\Old\\PrinterDriverData";
    struct Case {
        const char* what;
        std::u16string refused;  // the key whose writes are refused
        std::function<BOOL()> call;
    };
    const Case cases[] = {
        // The printer is stored before the stale preferences under its name
        // are removed.
        {"AddPrinterA", kUserDevmodes,
         [&] {
             HANDLE h = Add("New");
             if (h) ClosePrinter(h);
             return h != nullptr;
         }},
        // The printer's values are written before its data key is opened.
        {"SetPrinterA", oldData,
         [&] {
             PRINTER_INFO_2A info{};
             info.pPortName = const_cast<LPSTR>("LPT2:");
             return SetPrinterA(old, 2, reinterpret_cast<LPBYTE>(&info), 0);
         }},
        {"SetPrinterDataW", oldData,
         [&] {
             DWORD zero = 0;
             DWORD rc = SetPrinterDataW(old, sync, REG_DWORD, reinterpret_cast<LPBYTE>(&zero), 4);
             SetLastError(rc);
             return rc == ERROR_SUCCESS;
         }},
        {"SetPrinterW level 9", kUserDevmodes,
         [&] {
             std::vector<BYTE> devmode = MakeDevmode();
             devmode.back() ^= 0xFF;
             return SetUserDevmode(old, devmode);
         }},
        {"AddPrinterDriverExA", drivers + u"ZEPA PLAXEN",
         [&] {
             DRIVER_INFO_3A info{};
             info.cVersion = 3;
             info.pName = const_cast<LPSTR>("ZEPA PLAXEN");
             info.pDriverPath = const_cast<LPSTR>("MINE.DLL");
             return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), 0);
         }},
        {"DeletePrinterDriverA", drivers + u"Unused",
         [&] { return DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("Unused")); }},
        {"AddMonitorA", monitors + u"ZEPA LM2", [&] { return AddMonitor("ZEPA LM2"); }},
        {"AddPortA", monitors + u"ZEPA LM\\Ports\\QXLM_003:",
         [&] { return AddPortA(nullptr, nullptr, const_cast<LPSTR>("ZEPA LM")); }},
        {"DeletePortA", monitors + u"ZEPA LM\\Ports\\QXLM_003:",
         [&] { return DeletePortA(nullptr, nullptr, const_cast<LPSTR>("QXLM_003:")); }},
        // Its first port goes before the second is refused.
        {"DeleteMonitorA", monitors + u"ZEPA LM\\Ports\\QXLM_002:",
         [&] { return DeleteMonitorA(nullptr, nullptr, const_cast<LPSTR>("ZEPA LM")); }},
        // The printer goes before its user's preferences are refused.
        {"DeletePrinter", kUserDevmodes, [&] { return DeletePrinter(old); }},
    };
    const fs::path file = machine_->Root() / "registry.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ReadAll(file);
        const std::u16string before = shown();
        qx::sim::DenyRegistryWrites(c.refused);
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        qx::sim::ClearRegistryWriteDenials();
        EXPECT_EQ(ReadAll(file), bytes);
        EXPECT_EQ(shown(), before);
        EXPECT_TRUE(c.call());
        EXPECT_NE(ReadAll(file), bytes);
    }
    ClosePrinter(old);
}

// Two port monitors adding one port name at once, one of them held by the
// hook between its look at the machine and its store: the other stores
// first, the held one answers ERROR_ALREADY_EXISTS, and the machine as saved
// has one port of that name (names folded), the first one's.
TEST_F(FailedCallTest, TwoMonitorsAddingOnePortNameMakeOnePort) {
    ASSERT_TRUE(qx::spooler::AddTestMonitor({u"ZEPA LAN", u"QXTPM.DLL"}));
    ASSERT_TRUE(qx::spooler::AddTestMonitor({u"ZEPA LAN2", u"QXTPM.DLL"}));
    const fs::path root = machine_->Root();
    const fs::path hold = root.string() + ".hold";
    fs::create_directories(hold);
    const pid_t held = ::fork();
    if (held == 0) {
        ::setenv("QX_HOLD_CREATION", ("port:" + hold.string()).c_str(), 1);
        qx::sim::SimSystem run(root);
        run.MakeCurrent();
        std::_Exit(static_cast<int>(qx::spooler::AddMonitorPort({u"QX001:", u"ZEPA LAN2", u"held"}) & 0xFF));
    }
    ASSERT_GT(held, 0);
    int status = 0;
    while (!fs::exists(hold / "held") && ::waitpid(held, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(hold / "held")) << "the held run ended before its store, status " << status;
    EXPECT_EQ(qx::spooler::AddMonitorPort({u"qx001:", u"ZEPA LAN", u"first"}), ERROR_SUCCESS);
    std::ofstream(hold / "go").close();
    ASSERT_EQ(::waitpid(held, &status, 0), held);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ERROR_ALREADY_EXISTS));
    fs::remove_all(hold);

    qx::sim::SimSystem reader(root);  // the machine as saved
    reader.MakeCurrent();
    std::vector<std::u16string> ports;
    for (const auto& p : qx::spooler::ListPorts())
        if (qx::spooler::FoldName(p.name) == u"qx001:") ports.push_back(p.monitor + u"/" + p.description);
    EXPECT_EQ(ports, std::vector<std::u16string>{u"ZEPA LAN/first"});
    machine_->MakeCurrent();
}

// What a call requires of the machine is decided again by the save that
// stores its change. Each call goes through inside an outer batch; another
// run then takes away what the call requires (or starts to use what it
// deletes), and the outer commit fails with the error the call answers for
// it, the registry file as the other run left it. Made before the call, the
// same change fails the call itself with that error.
TEST(StoreRequirementTest, ARequirementThatNoLongerHoldsFailsTheSaveOfTheChange) {
    // A driver's file named bare, and its copy in the version folder.
    constexpr char kSource[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\MINE.DLL";
    constexpr char kCopy[] = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\MINE.DLL";
    auto addPrinter = [](const char* name, const char* driver, const char* port) {
        PRINTER_INFO_2A info{};
        info.pPrinterName = const_cast<LPSTR>(name);
        info.pDriverName = const_cast<LPSTR>(driver);
        info.pPortName = const_cast<LPSTR>(port);
        HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (h) ClosePrinter(h);
        return h != nullptr;
    };
    auto addDriver = [](const char* monitor, DWORD flags) {
        DRIVER_INFO_3A info{};
        info.cVersion = 3;
        info.pName = const_cast<LPSTR>("Mine");
        info.pDriverPath = const_cast<LPSTR>("MINE.DLL");
        info.pMonitorName = const_cast<LPSTR>(monitor);
        return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), flags);
    };
    auto deletePort = [] { return DeletePortA(nullptr, nullptr, const_cast<LPSTR>("QXLM_001:")); };
    auto deleteMonitor = [] { return DeleteMonitorA(nullptr, nullptr, const_cast<LPSTR>("ZEPA LM")); };
    struct Case {
        const char* what;
        std::function<BOOL()> call;
        std::function<BOOL()> meanwhile;  // the other run's change
        DWORD error;
    };
    const Case cases[] = {
        {"a printer whose driver goes", [&] { return addPrinter("New", "Unused", "LPT1:"); },
         [] { return DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("Unused")); },
         ERROR_UNKNOWN_PRINTER_DRIVER},
        {"a printer whose port goes", [&] { return addPrinter("New", "Used", "QXLM_001:"); }, deletePort,
         ERROR_UNKNOWN_PORT},
        {"a printer moved to a port that goes",
         [] {
             HANDLE h = nullptr;
             if (!OpenPrinterA(const_cast<LPSTR>("Old"), &h, nullptr)) return FALSE;
             PRINTER_INFO_2A info{};
             info.pPortName = const_cast<LPSTR>("QXLM_001:");
             const BOOL moved = SetPrinterA(h, 2, reinterpret_cast<LPBYTE>(&info), 0);
             ClosePrinter(h);
             return moved;
         },
         deletePort, ERROR_UNKNOWN_PORT},
        {"a driver whose monitor goes", [&] { return addDriver("ZEPA LM", 0); }, deleteMonitor,
         ERROR_UNKNOWN_PRINT_MONITOR},
        {"a monitor whose DLL goes",
         [] {
             MONITOR_INFO_2A info{const_cast<LPSTR>("New LM"), nullptr, const_cast<LPSTR>("QXNEW.DLL")};
             return AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
         },
         [] { return DeleteFileA("C:\\Windows\\System32\\QXNEW.DLL"); }, ERROR_MOD_NOT_FOUND},
        {"a port whose monitor goes",
         [] {
             const DWORD err = qx::spooler::AddMonitorPort({u"QXLM_002:", u"ZEPA LM", u"ZEPA LM"});
             SetLastError(err);
             return err == ERROR_SUCCESS;
         },
         deleteMonitor, ERROR_UNKNOWN_PRINT_MONITOR},
        {"a driver whose copied file goes", [&] { return addDriver(nullptr, APD_COPY_ALL_FILES); },
         [&] {
             DeleteFileA(kSource);
             DeleteFileA(kCopy);
             return TRUE;
         },
         ERROR_FILE_NOT_FOUND},
        {"a driver deleted while a printer comes to use it",
         [] { return DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("Unused")); },
         [&] { return addPrinter("New", "Unused", "LPT1:"); }, ERROR_PRINTER_DRIVER_IN_USE},
        {"a monitor deleted while a printer comes to its port", deleteMonitor,
         [&] { return addPrinter("New", "Used", "QXLM_001:"); }, ERROR_PRINT_MONITOR_IN_USE},
        {"a monitor deleted while a driver comes to name it", deleteMonitor, [&] { return addDriver("ZEPA LM", 0); },
         ERROR_BUSY},
        {"a port deleted while a printer comes to it", deletePort, [&] { return addPrinter("New", "Used", "QXLM_001:"); },
         ERROR_BUSY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool atTheSave : {true, false}) {
            SCOPED_TRACE(atTheSave ? "changed before the save" : "changed before the call");
            qx::sim::TempSimSystem machine;
            std::ofstream(machine->HostPath(std::string_view("C:\\Windows\\System32\\QXTPM.DLL"))) << "monitor\n";
            std::ofstream(machine->HostPath(std::string_view("C:\\Windows\\System32\\QXNEW.DLL"))) << "monitor\n";
            fs::create_directories(machine->HostPath(std::string_view(kSource)).parent_path());
            std::ofstream(machine->HostPath(std::string_view(kSource))) << "driver\n";
            for (const char16_t* name : {u"Used", u"Unused"}) {
                qx::spooler::DriverSetup d;
                d.name = name;
                d.driverPath = u"QXDRV.DLL";
                ASSERT_TRUE(qx::spooler::AddTestDriver(d));
            }
            ASSERT_TRUE(qx::spooler::AddTestMonitor({u"ZEPA LM", u"QXTPM.DLL"}));
            ASSERT_TRUE(qx::spooler::AddTestPort({u"QXLM_001:", u"ZEPA LM", u"ZEPA LM"}));
            ASSERT_TRUE(addPrinter("Old", "Used", "LPT1:"));
            qx::sim::SimSystem other(machine->Root());
            auto otherRun = [&] {
                other.MakeCurrent();
                const BOOL done = c.meanwhile();
                machine->MakeCurrent();
                return done;
            };
            const fs::path file = machine->Root() / "registry.json";
            if (atTheSave) {
                qx::sim::RegistryBatch outer;
                ASSERT_TRUE(c.call());
                ASSERT_TRUE(otherRun());
                const std::string bytes = ReadAll(file);
                EXPECT_EQ(static_cast<DWORD>(outer.Commit()), c.error);
                EXPECT_EQ(ReadAll(file), bytes);
            } else {
                ASSERT_TRUE(otherRun());
                const std::string bytes = ReadAll(file);
                SetLastError(0);
                EXPECT_FALSE(c.call());
                EXPECT_EQ(GetLastError(), c.error);
                EXPECT_EQ(ReadAll(file), bytes);
            }
        }
    }
}

// A driver's store takes the deletions at the next restart of the files its
// record names (however they are written) off the list, in its own save,
// and leaves other files' deletions. Where the list may not be written the
// driver is not stored: the call fails with that refusal and nothing of it
// is kept.
TEST(DriverStoreTest, ADriversStoreTakesItsFilesOffTheRestartList) {
    qx::sim::TempSimSystem machine;
    const char16_t* v3 = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";
    auto add = [] {
        DRIVER_INFO_3A info{};
        info.cVersion = 3;
        info.pName = const_cast<LPSTR>("Mine");
        info.pDriverPath = const_cast<LPSTR>("MINE.DLL");
        info.pHelpFile = const_cast<LPSTR>("MINE.HLP");
        return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<LPBYTE>(&info), 0);
    };
    const std::u16string other = u"C:\\Windows\\other.dll";
    for (const std::u16string& f : {std::u16string(v3) + u"mine.dll", other, std::u16string(v3) + u"MINE.HLP"}) {
        fs::create_directories(machine->HostPath(std::u16string_view(f)).parent_path());
        std::ofstream(machine->HostPath(std::u16string_view(f))) << "x";
        ASSERT_TRUE(qx::sim::DeleteAtRestart(f));
    }
    const fs::path file = machine->Root() / "registry.json";
    const std::string bytes = ReadAll(file);
    qx::sim::DenyRegistryWrites(u"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager");
    SetLastError(0);
    EXPECT_FALSE(add());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadAll(file), bytes);
    qx::sim::ClearRegistryWriteDenials();
    ASSERT_TRUE(add());
    EXPECT_EQ(qx::sim::PendingDeletions(), std::vector<std::u16string>{other});
}
