// qxprint on a machine where the driver installer set up the printer: the
// printer prints as it stands (its driver, port, stored settings and data)
// and keeps them, with only what the job sets changed.
#include <cstring>
#include <functional>

#include "driver/common/devmode.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"
#include "tests/installer/driver/denvik_program.h"
#include "tests/tools/qxprint/support/qxprint_fixture.h"
#include "tools/qxprint/cli/cli.h"
#include "tools/qxprint/print/printjob.h"

namespace {

using qxtest::Esc;

class InstalledPrinter : public DenvikProgramTest {
protected:
    // Stands for an administrator's choice of the printer's own settings: its
    // default devmode with that PrintSpeed, written here directly. What a
    // user's printing preferences keep, and how a print reads them, runs
    // through the programs themselves in print_flow_test.cpp.
    void ChoosePrintSpeed(SHORT speed) {
        qx::sim::SimSystem machine(dir_ / "m");
        machine.MakeCurrent();
        for (qx::spooler::PrinterSetup p : qx::spooler::ListPrinters()) {
            if (p.name != u"Label printer") continue;
            // The settings the driver reads for the printer (its defaults
            // while none are stored), with the speed chosen.
            HANDLE h = nullptr;
            ASSERT_TRUE(OpenPrinterW(p.name.data(), &h, nullptr));
            auto image = qxprint::BuildImage(json{{"PrintSpeed", speed}}, qxprint::FieldScope::Image, "preferences",
                                             h, p.name, qxprint::SettingsBase::Stored);
            ClosePrinter(h);
            p.defaultDevmode.resize(sizeof(DRVDEVMODE));
            std::memcpy(p.defaultDevmode.data(), &image->dev, sizeof(DRVDEVMODE));
            ASSERT_TRUE(qx::spooler::AddTestPrinter(p));
            return;
        }
        FAIL() << "no printer \"Label printer\"";
    }

    struct Run {
        int status = 0;
        std::string out;
        std::string err;
    };
    Run Print(const std::string& printer) {
        std::ofstream(dir_ / "job.json")
            << R"({"printer": )" + printer + R"(, "pages": [[{"op": "fill", "rect": [8, 16, 24, 20]}]]})";
        std::filesystem::remove(dir_ / "out.kvml");
        std::ostringstream out, err;
        Run r;
        r.status = qxprint::QxprintMain({(dir_ / "job.json").string(), "--root", (dir_ / "m").string(), "-o",
                                         (dir_ / "out.kvml").string(), "--driver", QX_DRIVER_FILE},
                                        out, err);
        r.err = err.str();
        std::ifstream in(dir_ / "out.kvml", std::ios::binary);
        r.out.assign(std::istreambuf_iterator<char>(in), {});
        return r;
    }
};

TEST_F(InstalledPrinter, PrintsAsInstalledAndKeepsThePrinter) {
    InstallLabelPrinter();
    ChoosePrintSpeed(6);
    const json before = DumpJson();
    ASSERT_EQ(before["printers"].size(), 1u);

    // Row 6 of the speed table of a 305 dpi head: "8" inches a second.
    auto r = Print(R"({"name": "Label printer"})");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(Esc("A") + Esc("CS8") + Esc("#E")), std::string::npos);
    // Driver, port, stored settings and printer data as they were.
    const json after = DumpJson();
    EXPECT_EQ(after["printers"], before["printers"]);
    EXPECT_EQ(after["drivers"], before["drivers"]);
    EXPECT_EQ(after["ports"], before["ports"]);

    // A field the job sets changes that field alone.
    r = Print(R"({"name": "Label printer", "devmode": {"VerticalBase": -5}})");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(Esc("CS8") + Esc("#E3A") + Esc("A3V-005H+000")), std::string::npos);
    const json changed = DumpJson();
    EXPECT_EQ(changed["printers"][0]["port"], before["printers"][0]["port"]);
    EXPECT_EQ(changed["printers"][0]["driver"], before["printers"][0]["driver"]);
    EXPECT_EQ(changed["drivers"], before["drivers"]);
}

// On a machine that exists, a printer name it lacks prints nothing and makes
// nothing: status 1 and one line naming the printer, the machine's printers
// and the one within two edits of the name (case folded) as the likely
// meant. Names compare as the spooler's do; "add": true makes a printer.
TEST_F(InstalledPrinter, APrinterTheMachineLacksIsRefused) {
    InstallLabelPrinter();
    const std::string start = "qxprint: " + (dir_ / "job.json").string() + ": printer.name: the machine at " +
                              (dir_ / "m").string() + " has no printer ";
    const std::string add = "; \"add\": true in printer makes a new one\n";
    struct Case {
        const char* what;
        const char* printer;
        std::string err;
    };
    const Case refused[] = {
        {"a misspelt name", R"({"name": "Label printr"})",
         start + R"("Label printr" (its printers: "Label printer"); likely meant: "Label printer")" + add},
        {"a trailing space", R"({"name": "Label printer "})",
         start + R"("Label printer " (its printers: "Label printer"); likely meant: "Label printer")" + add},
        {"three edits off, in another case", R"({"name": "LABEL PRIN"})",
         start + R"("LABEL PRIN" (its printers: "Label printer"))" + add},
        {"the default name", "{}", start + R"("PLAXEN" (its printers: "Label printer"))" + add},
        {"after the uninstall", R"({"name": "Label printer"})", start + R"("Label printer" (its printers: none))" + add},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "after the uninstall") UninstallLabelPrinter();
        const json before = DumpJson();
        const Run r = Print(c.printer);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out.kvml"));
        EXPECT_EQ(DumpJson(), before);
    }

    // With "add": true a printer the machine lacks is made, one it has is
    // used as it stands, and a name in another case is that printer.
    Run r = Print(R"({"name": "Label printer", "add": true})");
    ASSERT_EQ(r.status, 0) << r.err;
    const json made = DumpJson();
    ASSERT_EQ(made["printers"].size(), 1u);
    for (const char* printer : {R"({"name": "LABEL printer", "add": true})", R"({"name": "label PRINTER"})"}) {
        r = Print(printer);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(DumpJson()["printers"], made["printers"]) << printer;
    }
}

// What the driver prints with is checked whatever its source: a value the
// driver does not offer, kept in the printer's stored settings (edited by
// hand, as the tests write them here), is refused naming where it lies and
// how to mend it, also when the job's devmode names other fields; nothing
// prints. Preferences the driver does not recognise print on its defaults,
// with a job devmode or without.
TEST_F(InstalledPrinter, StoredSettingsAreCheckedAndNamedBySource) {
    enum class Store { Preferences, DefaultDevmode, PrivateDevmode };
    struct Case {
        std::string name;
        Store store;
        std::function<void(DEVMODEIMAGE&)> edit;
        WORD dmSize;        // the stored devmode's size (220: the driver's)
        std::string job;    // the job file's job member
        std::string error;  // empty: prints, with `prints` in the stream
        std::string prints;
        std::string said = "";  // standard error when it prints
    };
    const std::string refusedCopies =
        "the printing preferences of \"Label printer\": Copies: -5 is not one the driver offers; valid: 1 to 32767; "
        "choose it again in the printing preferences, or name it in the job file's job.devmode";
    const std::string refusedBase =
        "the default devmode of \"Label printer\": VerticalBase: 900 is not one the driver offers; valid: -792 to "
        "792; set it with the job file's printer.devmode";
    const std::string refusedPaper =
        "registered paper 0 of \"Label printer\": LabelWidth: 240 is not one the driver offers; valid: 250 to 1180 "
        "(0.1 mm); edit the paper in the printing preferences of \"Label printer\" (its paper page), or print on "
        "another paper";
    auto copies = [](DEVMODEIMAGE& i) { i.dev.ext.Copies = -5; };
    auto base = [](DEVMODEIMAGE& i) { i.dev.ext.VerticalBase = 900; };
    auto narrow = [](DEVMODEIMAGE& i) {
        i.prn.Papers[0].LabelWidth = 240;
        i.prn.Papers[0].PrintableWidth = 230;
    };
    auto speed = [](DEVMODEIMAGE& i) { i.dev.ext.PrintSpeed = 6; };
    auto asStored = [](DEVMODEIMAGE&) {};
    auto paper260 = [](DEVMODEIMAGE& i) { i.dev.ext.PaperID = i.dev.dm.dmPaperSize = 260; };
    auto cutShort = [](DEVMODEIMAGE& i) {
        i.dev.ext.PrintSpeed = 6;
        i.dev.dm.dmDriverExtra = 100;
    };
    auto otherVersion = [](DEVMODEIMAGE& i) {
        i.dev.ext.PrintSpeed = 6;
        i.dev.dm.dmDriverVersion = 0x0A00;
    };
    const std::string defaultsNote =
        "qxprint: note: job.devmode.LineByCommand: 1 is not taken; 0 prints (from the driver's defaults, which "
        "stand in for the printing preferences of \"Label printer\")\n";
    const std::string papers = " is not one the driver offers; valid: 257 (the free paper) or 258 to 259 (the "
                               "registered papers of PaperNum 2)";
    auto compulsoryCopies = [](DEVMODEIMAGE& i) {
        i.dev.ext.Copies = -5;
        i.dev.ext.CompulsorySet = 1;
    };
    auto position = [](DEVMODEIMAGE& i) { i.dev.ext.Position = 2; };
    const Case cases[] = {
        {"preferences, Copies -5", Store::Preferences, copies, 220, "{}", refusedCopies, ""},
        // A job's dmCopies still sets the copies under compulsory settings;
        // no job sets Position, so only the preferences mend it.
        {"compulsory preferences, Copies -5", Store::Preferences, compulsoryCopies, 220, "{}", refusedCopies, ""},
        {"preferences, Position 2", Store::Preferences, position, 220, "{}",
         "the printing preferences of \"Label printer\": Position: 2 is not one the driver offers; valid: 0 or 1 "
         "(from the printable area, from the label corner); choose it again in the printing preferences",
         ""},
        // With a job devmode the driver takes copies below 1 as 1.
        {"preferences, Copies -5, a job's speed", Store::Preferences, copies, 220,
         R"({"devmode": {"PrintSpeed": 4}})", "", Esc("Q1")},
        // The job's own copies print in their place.
        {"preferences, Copies -5, the job's copies", Store::Preferences, copies, 220,
         R"({"devmode": {"Copies": 3}})", "", Esc("Q3")},
        {"default devmode, VerticalBase 900", Store::DefaultDevmode, base, 220, "{}", refusedBase, ""},
        {"default devmode, VerticalBase 900, a job's speed", Store::DefaultDevmode, base, 220,
         R"({"devmode": {"PrintSpeed": 4}})", refusedBase, ""},
        {"registered paper narrower than the limit", Store::PrivateDevmode, narrow, 220, "{}", refusedPaper, ""},
        // Speed row 6 in preferences of another size: the driver's defaults.
        {"unrecognised preferences", Store::Preferences, speed, 100, "{}", "", Esc("CS4") + Esc("#E3A")},
        // The paper number is named by the field that set it.
        {"preferences, a job's paper 260", Store::Preferences, asStored, 220, R"({"devmode": {"dmPaperSize": 260}})",
         "job.devmode.dmPaperSize: 260" + papers, ""},
        {"preferences, PaperID 260, a job's speed", Store::Preferences, paper260, 220,
         R"({"devmode": {"PrintSpeed": 4}})",
         "the printing preferences of \"Label printer\": PaperID: 260" + papers +
             "; choose it again in the printing preferences, or name it in the job file's job.devmode",
         ""},
        // A setting the job's devmode cannot change prints as the
        // preferences hold it, with a note.
        {"preferences, a job's LineByCommand", Store::Preferences, asStored, 220,
         R"({"devmode": {"LineByCommand": 1}})", "", Esc("CS4"),
         "qxprint: note: job.devmode.LineByCommand: 1 is not taken; 0 prints (from the printing preferences of "
         "\"Label printer\")\n"},
        {"unrecognised preferences, a job's copies", Store::Preferences, speed, 100,
         R"({"devmode": {"Copies": 2}})", "", Esc("CS4") + Esc("#E3A")},
        // Preferences cut short, or of another driver version, give way to
        // the driver's defaults for a job devmode as for none: its base
        // too, so what it does not take prints as the defaults do.
        {"preferences cut short, a job's LineByCommand", Store::Preferences, cutShort, 220,
         R"({"devmode": {"LineByCommand": 1}})", "", Esc("CS4") + Esc("#E3A"), defaultsNote},
        {"preferences cut short, a job's copies", Store::Preferences, cutShort, 220,
         R"({"devmode": {"dmCopies": 2}})", "", Esc("CS4") + Esc("#E3A")},
        {"preferences of another driver version, a job's LineByCommand", Store::Preferences, otherVersion, 220,
         R"({"devmode": {"LineByCommand": 1}})", "", Esc("CS4") + Esc("#E3A"), defaultsNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_ / "m");
        InstallLabelPrinter();
        {
            qx::sim::SimSystem machine(dir_ / "m");
            machine.MakeCurrent();
            std::u16string name = u"Label printer";
            HANDLE h = nullptr;
            PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
            ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
            auto image = qxprint::BuildImage(json::object(), qxprint::FieldScope::Image, "stored", h, name,
                                             qxprint::SettingsBase::Printer);
            c.edit(*image);
            image->dev.dm.dmSize = c.dmSize;
            if (c.store == Store::Preferences) {
                PRINTER_INFO_9W info{&image->dev.dm};
                ASSERT_TRUE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0));
            } else {
                // "Private DevMode" counts only beside a default devmode of the driver.
                std::u16string value = u"Private DevMode";
                ASSERT_EQ(SetPrinterDataW(h, value.data(), REG_BINARY, reinterpret_cast<LPBYTE>(&image->prn),
                                          sizeof(PRINTEREXTRA)),
                          DWORD(ERROR_SUCCESS));
                for (qx::spooler::PrinterSetup p : qx::spooler::ListPrinters()) {
                    if (p.name != name) continue;
                    p.defaultDevmode.assign(reinterpret_cast<const BYTE*>(&image->dev),
                                            reinterpret_cast<const BYTE*>(&image->dev) + sizeof(DRVDEVMODE));
                    ASSERT_TRUE(qx::spooler::AddTestPrinter(p));
                }
            }
            ClosePrinter(h);
        }
        std::filesystem::remove(dir_ / "out.kvml");
        auto r = Print(R"({"name": "Label printer"}, "job": )" + c.job);
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, c.said);
            EXPECT_NE(r.out.find(c.prints), std::string::npos);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "qxprint: " + (dir_ / "job.json").string() + ": " + c.error + "\n");
            EXPECT_FALSE(std::filesystem::exists(dir_ / "out.kvml"));
        }
    }
}

// A driver file the printer cannot load is named with the printer, its path
// on the machine and the reason: the medium's own QXDRV.DLL is no module of
// this machine; once deleted, it is missing.
TEST_F(InstalledPrinter, ADriverFileThatCannotBeLoadedIsNamed) {
    InstallLabelPrinter("");
    const std::string driver = R"(C:\Windows\System32\spool\drivers\x64\3\QXDRV.DLL)";
    const std::string start = "qxprint: " + (dir_ / "job.json").string() + ": Label printer: cannot load the driver's QXDRV.DLL (" + driver + "): ";
    auto r = Print(R"({"name": "Label printer"})");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, start + "the file is not a driver module this machine can load (error 193)\n");
    ASSERT_TRUE(std::filesystem::remove(dir_ / "m" / "C" / "Windows" / "System32" / "spool" / "drivers" / "x64" / "3" / "QXDRV.DLL"));
    r = Print(R"({"name": "Label printer"})");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, start + "no such file (error 126)\n");
}

}  // namespace
