// The install and uninstall steps of the main dialog run inside it on a
// machine made from the example media: driver and printers, port creation,
// port monitors and the language monitor.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "fakes/monitors/port_monitor.h"
#include "installer/driver/app.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/port_utility.h"
#include "installer/driver/resource.h"
#include "installer/driver/resources.h"
#include "platform/core/clock.h"
#include "platform/core/module.h"
#include "platform/sim/files.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/spooler_state.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "tests/installer/driver/denvik_fixture.h"
#include "tools/qxmachine/machine_json.h"

using qx::testkit::DialogDriver;
using qx::testkit::Session;

namespace {

class InstallStepsTest : public DenvikFixture {
protected:
    InstallStepsTest() : DenvikFixture(0x409) {}
    void SetUp() override {
        DenvikFixture::SetUp();
        qx::fakes::RegisterFakeMonitors();
        std::ifstream in(std::string(QX_SOURCE_DIR) + "/examples/media/windows8.json");
        ASSERT_EQ(qxmachine::Setup(qxmachine::MachineJson::parse(in), std::string(QX_SOURCE_DIR) + "/examples/media"), "");
        app_.m_nMode = qx::installer::kModeInstall;
        app_.m_nOsCode = qx::installer::kOsWindows8;
        app_.m_nPrinterCount = 1;
        g_bInstallLanguageMonitor = 1;
        g_nPortIndex = 0;
        g_strPortName.Empty();
    }
    // Runs `body` inside the running main dialog, which is cancelled after.
    // `then` adds the steps that serve what the body brings up.
    void InDialog(Session& session, const std::function<void(CDenvikDlg&)>& body,
                  const std::function<void(Session&)>& then = {}) {
        CDenvikDlg dialog;
        session.Dialog(IDD_DENVIK, {[&](DialogDriver&) { body(dialog); }, [](DialogDriver& d) { d.Cancel(); }});
        if (then) then(session);
        dialog.DoModal();
        for (const std::string& u : session.Unexpected()) ADD_FAILURE() << u;
    }
    // The chosen driver's section read, as the install sequence does.
    static void Choose(CDenvikDlg& dialog, int driver) {
        dialog.m_nDriverIndex = driver;
        dialog.ReadDriverSection(dialog.m_strDriverSection[driver]);
    }
    static size_t OpenPrinterHandles() {
        qx::spooler::SpoolerSession s;
        return s.state->handles.size();
    }
    static void AddPrinter(const char16_t* name, const char16_t* port = u"LPT1:") {
        qx::spooler::PrinterSetup p;
        p.name = name;
        p.driverName = u"ZEPA PLAXEN 305dpi";
        p.port = port;
        ASSERT_TRUE(qx::spooler::AddTestPrinter(p));
    }
    // A printer's port as stored; empty when there is no such printer.
    static std::u16string PortOf(const char16_t* name) {
        auto p = qx::spooler::ReadPrinter(name);
        return p ? p->port : std::u16string();
    }
    std::shared_ptr<qx::core::ManualClock> clock_ = std::make_shared<qx::core::ManualClock>(0);
    qx::core::ScopedClock scoped_{clock_};
};

}  // namespace

TEST_F(InstallStepsTest, NextPrinterNumberIsOneAboveTheHighestThatOpens) {
    AddPrinter(u"Shop_0001");
    AddPrinter(u"Shop_0005");
    Session session;
    InDialog(session, [&](CDenvikDlg& d) {
        d.m_strPrinterName = "Shop";
        EXPECT_EQ(d.GetNextPrinterNumber(), 6);  // gaps do not matter
        d.m_strPrinterName = "Office";
        EXPECT_EQ(d.GetNextPrinterNumber(), -1);
    });
    EXPECT_EQ(OpenPrinterHandles(), 0u);
}

TEST_F(InstallStepsTest, DriverStepRegistersTheDriverAndANumberedRun) {
    AddPrinter(u"Shop_0007");
    app_.m_nPrinterCount = 2;
    Session session;
    InDialog(session, [&](CDenvikDlg& d) {
        Choose(d, 0);
        d.m_strPrinterName = "Shop";
        g_nPortIndex = 5;  // LPT1: in the spooler's order
        int exists = 0;
        ASSERT_EQ(d.InstallDriverAndPrinters(11, &exists), 1);
        EXPECT_EQ(d.m_strPrinterName.str(), "Shop_0009");  // the last printer of the run
    });
    for (const char16_t* name : {u"Shop_0008", u"Shop_0009"}) {
        auto p = qx::spooler::ReadPrinter(name);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->port, u"LPT1:");
    }
    EXPECT_FALSE(qx::spooler::ReadPrinter(u"Shop"));
    EXPECT_EQ(OpenPrinterHandles(), 0u);
    EXPECT_EQ(clock_->SleptMs(), 1000u);  // the pause after the driver's registration
}

TEST_F(InstallStepsTest, DriverStepFailuresNameWhatFailed) {
    struct Case {
        const char* what;
        int count;
        DWORD portIndex;
        const char* message;
    };
    const Case cases[] = {
        // A port index beyond the fresh port list adds nothing.
        {"port gone", 1, 99, "Printer [Shop] was failed in the registration."},
        // The run starts above the probe's range and meets an existing name;
        // the printer added before it is kept and its handle closed.
        {"name taken", 3, 5, "Printer [Shop_1001] was failed in the registration."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddPrinter(u"Shop_0999");
        AddPrinter(u"Shop_1001");
        app_.m_nPrinterCount = c.count;
        Session session;
        InDialog(
            session,
            [&](CDenvikDlg& d) {
                Choose(d, 0);
                d.m_strPrinterName = "Shop";
                g_nPortIndex = c.portIndex;
                int exists = 0;
                EXPECT_EQ(d.InstallDriverAndPrinters(11, &exists), 0);
                EXPECT_EQ(exists, 0);
            },
            [&](Session& s) { s.MessageBox(c.message, IDOK); });
        EXPECT_EQ(session.PendingSteps(), 0u);
        EXPECT_TRUE(qx::spooler::ReadDriver(u"ZEPA PLAXEN 305dpi"));  // the driver stays registered
        EXPECT_EQ(OpenPrinterHandles(), 0u);
    }
    EXPECT_TRUE(qx::spooler::ReadPrinter(u"Shop_1000"));
}

TEST_F(InstallStepsTest, PortStepFindsTheNormalPortAndRefusesAMissingMakersPort) {
    struct Case {
        const char* what;
        std::vector<qx::testkit::DialogAction> interfaceActions;
        int result;
        DWORD portIndex;
        const char* message = nullptr;  // the failure said, if any
    };
    auto click = [](int id) { return [id](DialogDriver& d) { d.Click(id); }; };
    const Case cases[] = {
        {"parallel", {click(IDC_IF_PARALLEL), click(IDC_IF_NEXT)}, 1, 5},
        // Enter takes the checked interface as Next does.
        {"Enter", {click(IDC_IF_PARALLEL), [](DialogDriver& d) { d.Key(VK_RETURN); }}, 1, 5},
        // No port holds the LAN key and no LAN monitor is installed: no
        // port to print to, which is said.
        {"LAN", {click(IDC_IF_LAN), click(IDC_IF_NEXT)}, 0, 0, "An error occurred during installation.(1796)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        CDenvikDlg dialog;
        session.Dialog(IDD_DENVIK, {[&](DialogDriver&) {
                                        dialog.ReadDriverSection(dialog.m_strDriverSection[0]);
                                        g_nPortIndex = 77;
                                        EXPECT_EQ(dialog.CreatePorts(), c.result);
                                    },
                                    [](DialogDriver& d) { d.Cancel(); }});
        session.Dialog(IDD_INTERFACE, c.interfaceActions);
        if (c.result) session.Dialog(IDD_PARALLEL_PORT, {click(IDC_LPT_NORMAL), click(IDOK)});
        if (c.message) session.MessageBox(c.message, IDOK);
        dialog.DoModal();
        EXPECT_TRUE(session.Unexpected().empty());
        EXPECT_EQ(session.PendingSteps(), 0u);
        EXPECT_EQ(g_nPortIndex, c.portIndex);
        EXPECT_EQ(g_bUsbInterface, 0);
    }
}

// The printers go on the port the port step chose, by its name: a port
// another program adds before the printers' step moves the list's indexes
// (here one sorting before LPT1:), not the printers.
TEST_F(InstallStepsTest, PrintersGoOnTheChosenPortWhateverPortsAreAddedMeanwhile) {
    auto click = [](int id) { return [id](DialogDriver& d) { d.Click(id); }; };
    Session session;
    InDialog(
        session,
        [&](CDenvikDlg& d) {
            Choose(d, 0);
            d.m_strPrinterName = "Shop";
            ASSERT_EQ(d.CreatePorts(), 1);
            EXPECT_EQ(g_strPortName.str(), "LPT1:");
            ASSERT_TRUE(qx::spooler::AddTestMonitor({u"ZEPA LAN", u"QXPMLAN.DLL"}));
            ASSERT_TRUE(qx::spooler::AddTestPort({u"AAA_001:", u"ZEPA LAN", u"ZEPA LAN"}));
            int exists = 0;
            ASSERT_EQ(d.InstallDriverAndPrinters(11, &exists), 1);
        },
        [&](Session& s) {
            s.Dialog(IDD_INTERFACE, {click(IDC_IF_PARALLEL), click(IDC_IF_NEXT)});
            s.Dialog(IDD_PARALLEL_PORT, {click(IDC_LPT_NORMAL), click(IDOK)});
        });
    auto printer = qx::spooler::ReadPrinter(u"Shop");
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->port, u"LPT1:");
}

TEST_F(InstallStepsTest, EndWithoutUsbWritesTheUninstallEntryAndEndsTheDialog) {
    app_.m_nModelIndex = 15;
    Session session;
    CDenvikDlg dialog;
    session.Dialog(IDD_DENVIK, [&](DialogDriver&) {
        dialog.ReadDriverSection(dialog.m_strDriverSection[0]);
        EXPECT_EQ(dialog.CreatePorts(), 0);
    });
    session.Dialog(IDD_INTERFACE_NO_USB, [](DialogDriver& d) { d.Click(IDC_IF_USB); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.IsUninstallEntryPresent(), 1);
    EXPECT_EQ(session.PendingSteps(), 0u);
}

TEST_F(InstallStepsTest, PortMonitorsStayWhileAPrinterUsesTheirPort) {
    // Installed as an install run leaves them, with a printer of another
    // driver on the maker's LAN port.
    Session setup;
    InDialog(setup, [&](CDenvikDlg& d) {
        Choose(d, 0);
        ASSERT_EQ(d.InstallPortMonitors(11), 1);
    });
    setup.Dialog(qx::fakes::kAddPortDialog, [](DialogDriver& d) { d.Click(IDOK); });
    ASSERT_EQ(PortUtility().CreatePort(nullptr, "ZEPA QX LAN Port"), 1);
    qx::spooler::PrinterSetup other;
    other.name = u"Office";
    other.driverName = u"Other";
    other.port = u"QXPMLAN_001:";
    ASSERT_TRUE(qx::spooler::AddTestPrinter(other));

    for (int answer : {IDOK, IDCANCEL}) {
        Session session;
        InDialog(
            session,
            [&](CDenvikDlg& d) {
                Choose(d, 0);
                EXPECT_EQ(d.RemovePortMonitors(11), answer == IDOK ? 1 : 0);
            },
            [&](Session& s) { s.MessageBox("Port [QXPMLAN] already in use and cannot be deleted.", answer); });
        EXPECT_EQ(session.PendingSteps(), 0u);
        EXPECT_EQ(qx::spooler::ListMonitors().size(), 5u);
        EXPECT_EQ(PortOf(u"Office"), u"QXPMLAN_001:");
    }
    // Once the printer is gone, ports, monitors and DLLs go.
    HANDLE office = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Office"), &office, nullptr));
    ASSERT_TRUE(DeletePrinter(office));
    ClosePrinter(office);
    Session session;
    InDialog(session, [&](CDenvikDlg& d) {
        Choose(d, 0);
        EXPECT_EQ(d.RemovePortMonitors(11), 1);
    });
    EXPECT_EQ(qx::spooler::ListMonitors().size(), 1u);
    for (const auto& p : qx::spooler::ListPorts()) EXPECT_EQ(p.monitor, u"Local Port");
    EXPECT_EQ(GetFileAttributesA("C:\\Windows\\System32\\QXPMLAN.DLL"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(InstallStepsTest, LanguageMonitorRemovalRestartsTheSpoolerAndPauses) {
    Session session;
    InDialog(session, [&](CDenvikDlg& d) {
        Choose(d, 0);
        std::ofstream(machine_->HostPath(std::string_view("C:\\Windows\\System32\\QXLMNT.DLL"))) << "x";
        // A monitor the spooler does not know counts as gone; its DLL goes.
        EXPECT_EQ(d.RemoveLanguageMonitor(), 1);
    });
    EXPECT_EQ(GetFileAttributesA("C:\\Windows\\System32\\QXLMNT.DLL"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(clock_->SleptMs(), 5000u);  // 1000 ms after each spooler command and before the removal
    EXPECT_EQ(g_bLanguageMonitorRetried, 0);
}

TEST_F(InstallStepsTest, PrintersMoveToLpt1WithTwoPausesEach) {
    AddPrinter(u"Label A", u"COM1:");
    AddPrinter(u"Label B", u"FILE:");
    qx::spooler::PrinterSetup other;
    other.name = u"Office";
    other.driverName = u"Other";
    other.port = u"COM2:";
    ASSERT_TRUE(qx::spooler::AddTestPrinter(other));
    for (int osCode : {10, 11}) {
        SCOPED_TRACE(osCode);
        const uint64_t before = clock_->SleptMs();
        Session session;
        InDialog(session, [&](CDenvikDlg& d) {
            EXPECT_EQ(d.MovePrintersToLpt1(osCode), 1);
            // Plug and Play ids from Windows 8 on; printers without them
            // keep their places with a placeholder.
            const std::vector<CString> expected(osCode >= 11 ? 2 : 0, CString("Dummy"));
            EXPECT_EQ(d.m_strPrinterDeviceIds, expected);
            EXPECT_EQ(d.m_strPrintQueueDeviceIds, expected);
        });
        EXPECT_EQ(clock_->SleptMs() - before, 4000u);
        EXPECT_EQ(PortOf(u"Label A"), u"LPT1:");
        EXPECT_EQ(PortOf(u"Label B"), u"LPT1:");
        EXPECT_EQ(PortOf(u"Office"), u"COM2:");
    }
}
