// The interface, port and special-settings dialogs driven as a person would.
#include <gtest/gtest.h>

#include "installer/driver/app.h"
#include "installer/driver/port_dialogs.h"
#include "installer/driver/port_utility.h"
#include "installer/driver/resource.h"
#include "installer/driver/resources.h"
#include <fstream>

#include "fakes/monitors/port_monitor.h"
#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/spooler/spooler.h"
#include "platform/sim/machine.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "tests/installer/driver/denvik_fixture.h"

using qx::testkit::DialogDriver;
using qx::testkit::Session;

namespace {

// Each test gets the fixture's Japanese resources and a manual clock starting at zero, installed
// by ScopedClock for the test's whole lifetime.
class PortDialogsTest : public DenvikFixture {
protected:
    qx::core::ScopedClock clock_{std::make_shared<qx::core::ManualClock>(0)};
};

}  // namespace

// Only the first four interface entries map to the serial, parallel, LAN and USB buttons. With
// language monitor 1 the listed LPT and LAN are enabled; with 0, LAN is disabled even though
// listed. Serial stays disabled because no entry names it.
TEST_F(PortDialogsTest, InterfaceDialogOffersTheDriversInterfaces) {
    app_.m_strInterfaces[0] = "LAN";
    app_.m_strInterfaces[1] = "LPT";
    app_.m_strInterfaces[4] = "USB";  // a fifth entry enables nothing
    struct Case {
        int languageMonitor;
        bool serial, parallel, lan, usb;
    };
    // Each case uses a new Session. The first action records which buttons are enabled, the second
    // checks parallel, and Next then closes the dialog.
    for (const Case c : {Case{1, false, true, true, false}, Case{0, false, true, false, false}}) {
        int code = -5;
        bool enabled[4] = {};
        Session session;
        session.Dialog(IDD_INTERFACE, {[&](DialogDriver& d) {
                                           int i = 0;
                                           for (int id : {IDC_IF_SERIAL, IDC_IF_PARALLEL, IDC_IF_LAN, IDC_IF_USB})
                                               enabled[i++] = d.Enabled(id);
                                           EXPECT_EQ(d.Check(IDC_IF_SERIAL), BST_CHECKED);  // preselected though disabled
                                           EXPECT_EQ(d.Text(IDC_IF_LAN), "LAN/無線LANインタフェース");
                                       },
                                       [](DialogDriver& d) { d.Click(IDC_IF_PARALLEL); },
                                       [](DialogDriver& d) { d.Click(IDC_IF_NEXT); }});
        // Next ends DoModal with IDOK and writes the checked interface through the pointer,
        // overwriting the -5 sentinel.
        Inter dialog(&code, c.languageMonitor);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(code, kInterfaceParallel);
        EXPECT_EQ(enabled[0], c.serial);
        EXPECT_EQ(enabled[1], c.parallel);
        EXPECT_EQ(enabled[2], c.lan) << "language monitor " << c.languageMonitor;
        EXPECT_EQ(enabled[3], c.usb);
        EXPECT_TRUE(session.Unexpected().empty());
    }
}

// The USB button of the dialog without USB support ends the dialog with IDOK and m_bEnd set to 1,
// while the interface code keeps its -5 sentinel, so no interface was chosen.
TEST_F(PortDialogsTest, EndButtonOfTheDialogWithoutUsb) {
    app_.m_nModelIndex = 15;  // preselects LAN
    app_.m_nOsCode = 7;
    app_.m_strInterfaces[0] = "LAN";
    int code = -5;
    Session session;
    session.Dialog(IDD_INTERFACE_NO_USB, {[](DialogDriver& d) {
                                              EXPECT_EQ(d.Check(IDC_IF_LAN), BST_CHECKED);
                                              EXPECT_FALSE(d.Text(IDC_IF_USB_NOTE).empty());
                                          },
                                          [](DialogDriver& d) { d.Click(IDC_IF_USB); }});
    Inter_NoUsb dialog(&code, 1);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_bEnd, 1);
    EXPECT_EQ(code, -5);
}

// In the serial dialog, the maker's port button is enabled only under language monitor 1. OK
// without a click then yields kPortMaker under monitor 1 and kPortNormal under 0.
TEST_F(PortDialogsTest, PortChoiceFollowsTheLanguageMonitor) {
    for (int monitor : {1, 0}) {
        int choice = -1;
        Session session;
        session.Dialog(IDD_SERIAL_PORT, [&](DialogDriver& d) {
            EXPECT_EQ(d.Enabled(IDC_COM_MAKER), monitor == 1);
            d.Click(IDOK);
        });
        comport dialog(&choice, monitor);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(choice, monitor ? kPortMaker : kPortNormal);
    }
    int choice = -1;
    Session session;
    // The parallel dialog needs an explicit click on the normal port before OK to yield
    // kPortNormal under monitor 1.
    session.Dialog(IDD_PARALLEL_PORT, {[](DialogDriver& d) { d.Click(IDC_LPT_NORMAL); },
                                       [](DialogDriver& d) { d.Click(IDOK); }});
    Port dialog(&choice, 1);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(choice, kPortNormal);
}

// Counts below 1, above 100, empty, or too long for an int are refused. The count stays at its
// earlier 1, and the dialog can then only be cancelled.
TEST_F(PortDialogsTest, SpecialSettingsAcceptOneToHundredPrinters) {
    struct Case {
        const char* count;
        bool accepted;
    };
    // "99999999999" exceeds a 32-bit int, so it must be refused rather than wrap into range.
    const Case cases[] = {{"0", false}, {"101", false}, {"", false}, {"99999999999", false}, {"1", true}, {"100", true}};
    for (const Case& c : cases) {
        app_.m_nPrinterCount = 1;
        Session session;
        std::vector<qx::testkit::DialogAction> actions = {[](DialogDriver& d) {
                                                               EXPECT_EQ(d.Text(IDC_PRINTER_COUNT), "1");
                                                               d.SetCheck(IDC_NO_LANGUAGE_MONITOR, true);
                                                           },
                                                          [&](DialogDriver& d) { d.Replace(IDC_PRINTER_COUNT, c.count); },
                                                          [](DialogDriver& d) { d.Click(IDOK); }};
        // A refused OK leaves the dialog open, so an extra Cancel step is needed to close it. The
        // refusal message box is expected in between.
        if (!c.accepted) actions.push_back([](DialogDriver& d) { d.Click(IDCANCEL); });
        session.Dialog(IDD_SPECIAL, actions);
        if (!c.accepted) session.MessageBox("ﾌﾟﾘﾝﾀ数は1～100です", IDOK);
        SpecialDlg dialog(1);
        EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.count;
        EXPECT_EQ(app_.m_nPrinterCount, c.accepted ? std::atoi(c.count) : 1) << c.count;
        if (c.accepted) {
            // Checking the no-language-monitor box makes the dialog report 0 for installing the
            // language monitor.
            EXPECT_EQ(dialog.GetInstallLanguageMonitor(), 0);
        }
        EXPECT_TRUE(session.Unexpected().empty()) << c.count;
    }
}

TEST_F(PortDialogsTest, PortUtilityEnvironmentAndMonitors) {
    char environment[32] = "unchanged";
    // On the simulated x64 machine, GetEnvironment returns 1 and fills the buffer. Under
    // architecture 5 it returns 0 and leaves the buffer untouched.
    EXPECT_EQ(PortUtility::GetEnvironment(environment), 1);
    EXPECT_STREQ(environment, "Windows x64");
    qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.architecture = 5; });  // ARM: no environment
    strcpy(environment, "unchanged");
    EXPECT_EQ(PortUtility::GetEnvironment(environment), 0);
    EXPECT_STREQ(environment, "unchanged");
    // The architecture is put back to x64 so the port checks below run on the usual machine.
    qx::sim::UpdateMachineInfo([](qx::sim::MachineInfo& m) { m.architecture = qx::sim::kArchitectureX64; });

    PortUtility ports;
    // Monitor names match case-sensitively: "local port" is not found.
    EXPECT_EQ(ports.MonitorExists("Local Port"), 1);
    EXPECT_EQ(ports.MonitorExists("local port"), 0);
    EXPECT_EQ(ports.PortExists("LPT1:", "Local Port"), 1);
    EXPECT_EQ(ports.PortExists("LPT1:", "Other"), 0);
    // Removing the ports of a monitor that has none still reports success.
    EXPECT_EQ(ports.RemovePortsOfMonitor("Nobody"), 1);
    EXPECT_EQ(ports.InstallMonitor(11, "ZEPA QX LAN", "QXPMLAN.DLL"), 0);  // the DLL is not in the system folder
}

TEST_F(PortDialogsTest, MakersMonitorAddsPortsThroughItsDialog) {
    qx::fakes::RegisterFakeMonitors();
    // Writing the DLL at the machine's System32 host path is what lets InstallMonitor succeed
    // here, unlike the earlier call that returned 0.
    std::ofstream(machine_->HostPath(std::string_view("C:\\Windows\\System32\\QXPMLAN.DLL"))) << "QX fake port monitor\n";
    PortUtility ports;
    ASSERT_EQ(ports.InstallMonitor(11, "ZEPA QX LAN", "QXPMLAN.DLL"), 1);
    // With QXPMLAN_001: already taken, the monitor's add-port dialog proposes 002.
    ASSERT_TRUE(qx::spooler::AddTestPort({u"QXPMLAN_001:", u"ZEPA QX LAN", u"ZEPA QX LAN"}));
    {
        Session session;
        session.Dialog(qx::fakes::kAddPortDialog, [](DialogDriver& d) {
            EXPECT_EQ(d.Title(), "ZEPA QX LAN");
            EXPECT_EQ(d.Text(qx::fakes::kAddPortName), "QXPMLAN_002:");  // the lowest free number
            d.Click(IDOK);
        });
        // CreatePort with no owner window shows the monitor's add-port dialog, and OK there gives
        // 1.
        EXPECT_EQ(ports.CreatePort(nullptr, "ZEPA QX LAN"), 1);
    }
    // The maker's monitor names its ports after its DLL.
    EXPECT_EQ(ports.PortExists("QXPMLAN_002:", "ZEPA QX LAN"), 0);
    EXPECT_EQ(ports.PortExists("QXPMLAN_002:", "QXPMLAN"), 1);
    {
        Session session;
        session.Dialog(qx::fakes::kAddPortDialog, [](DialogDriver& d) { d.Click(IDCANCEL); });
        // Cancelling that dialog makes CreatePort return 0 and leaves ERROR_CANCELLED as the last
        // error.
        EXPECT_EQ(ports.CreatePort(nullptr, "ZEPA QX LAN"), 0);
        EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    }
    EXPECT_EQ(ports.CreatePort(nullptr, "Local Port"), 0);  // the system's monitor has no dialog here
    // Ports are removed under the DLL-derived monitor name; the monitor itself is removed under
    // its installed name.
    EXPECT_EQ(ports.RemovePortsOfMonitor("QXPMLAN"), 1);
    EXPECT_EQ(ports.PortExists("QXPMLAN_001:", "QXPMLAN"), 0);
    EXPECT_EQ(ports.RemoveMonitor("ZEPA QX LAN"), 1);
    EXPECT_EQ(ports.MonitorExists("ZEPA QX LAN"), 0);
}
