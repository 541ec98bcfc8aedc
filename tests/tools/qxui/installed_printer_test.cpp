// qxui on the printers of a machine, through the programs themselves: a
// printer the driver installer set up is shown with the interface module its
// driver names and kept as installed (a cancelled sheet changes nothing, the
// setup's printer members only what they name); OK keeps the user's printing
// preferences where applications read them; a driver file that is not a
// module is refused by name; a printer a machine that exists lacks is
// refused, and so is a --root folder without a machine unless the setup adds
// its printer; and a printer qxui makes prints.
#include <cstring>

#include "driver/common/devmode.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/winspool.h"
#include "tests/installer/driver/denvik_program.h"
#include "tests/platform/spooler/printer_devmode.h"
#include "tests/tools/qxui/qxui_run.h"

namespace {

constexpr size_t kSpeed = offsetof(DRVDEVMODE, ext) + offsetof(DRVEXTRA, PrintSpeed);
constexpr const char* kPrinterKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Label printer";
// The operation page's speed list, row 6: 8 inches a second on a 305 dpi head.
constexpr const char* kChooseSpeed =
    R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 6]}, {"ok": true}]}])";

class QxuiOnPrinters : public DenvikProgramTest {
protected:
    qxuitest::ProgramRun Qxui(const json& setup, const std::string& script, const std::string& options = "") {
        return qxuitest::RunQxui("qxui-printers", setup, script, "preferences",
                                 "--root " + (dir_ / "m").string() + " " + options);
    }

    // The devmode GetPrinterW answers for a printer at level 2, 8 or 9; empty for none.
    std::vector<BYTE> Devmode(const std::u16string& printer, DWORD level) {
        qx::sim::SimSystem machine(dir_ / "m");
        machine.MakeCurrent();
        std::u16string name = printer;
        HANDLE h = nullptr;
        if (!OpenPrinterW(name.data(), &h, nullptr)) return {};
        std::vector<BYTE> devmode = qx::spooler::test::PrinterDevmode(h, level);
        ClosePrinter(h);
        return devmode;
    }

    // The printer's registry key and everything below it (its driver, port,
    // print processor, attributes, default devmode and printer data).
    json PrinterKeys() {
        json keys = json::object();
        const json dump = DumpJson();
        for (const auto& [key, values] : dump["registry"].items())
            if (key.rfind(kPrinterKey, 0) == 0) keys[key] = values;
        return keys;
    }
};

TEST_F(QxuiOnPrinters, CancelKeepsTheInstalledPrinterAndMembersChangeWhatTheyName) {
    InstallLabelPrinter();
    const json before = DumpJson();
    const json keys = PrinterKeys();
    const std::string data = std::string(kPrinterKey) + "\\PrinterDriverData";
    ASSERT_TRUE(keys.contains(data));

    auto run = Qxui({{"printer", {{"name", "Label printer"}}}},
                    R"([{"sheet": true, "do": [{"page": 111}, {"page": 117}, {"cancel": true}]}])");
    ASSERT_EQ(run.status, 0) << run.Explain();
    EXPECT_EQ(run.report["result"], 0);
    EXPECT_EQ(DumpJson(), before);

    // A setup's devmode member sets the printer's default devmode (the
    // installer stored none: the driver's defaults with that field); a data
    // member adds its value; the rest stays as installed.
    run = Qxui({{"printer", {{"name", "Label printer"}, {"devmode", {{"PrintSpeed", 4}}}, {"data", {{"Extra", "0102"}}}}}},
               R"([{"sheet": true, "do": [{"cancel": true}]}])");
    ASSERT_EQ(run.status, 0) << run.Explain();
    const std::vector<BYTE> printerDefault = Devmode(u"Label printer", 8);
    ASSERT_EQ(printerDefault.size(), sizeof(DRVDEVMODE));
    EXPECT_EQ(printerDefault[kSpeed], 4);
    json changed = PrinterKeys();
    json expected = keys;
    expected[data]["Extra"] = {{"hex", "0102"}, {"type", "REG_BINARY"}};
    changed[kPrinterKey].erase("Default DevMode");
    EXPECT_EQ(changed, expected);
    EXPECT_EQ(DumpJson()["drivers"], before["drivers"]);
    EXPECT_EQ(DumpJson()["ports"], before["ports"]);
}

// Without the right to change the printer the speed list is disabled: the
// speed comes with the input devmode.
TEST_F(QxuiOnPrinters, OkKeepsTheUsersPreferencesBeforeThePrinterDefault) {
    InstallLabelPrinter();
    // The installer stores no default devmode: the driver's defaults stand for it.
    const std::vector<BYTE> printerDefault = Devmode(u"Label printer", 8);
    const std::string data = std::string(kPrinterKey) + "\\PrinterDriverData";
    struct Case {
        const char* options;
        json setup;
        const char* script;
    };
    const Case cases[] = {
        {"", {{"printer", {{"name", "Label printer"}}}}, kChooseSpeed},
        {"--no-permission",
         {{"printer", {{"name", "Label printer"}}}, {"job", {{"devmode", {{"PrintSpeed", 6}}}}}},
         R"([{"sheet": true, "do": [{"page": 110}, {"ok": true}]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const json expected = PrinterKeys();
        auto run = Qxui(c.setup, c.script, c.options);
        ASSERT_EQ(run.status, 0) << run.Explain();
        EXPECT_EQ(run.report["result"], 1);
        const std::vector<BYTE> mine = Devmode(u"Label printer", 9);
        ASSERT_EQ(mine.size(), sizeof(DRVDEVMODE));
        EXPECT_EQ(mine[kSpeed], 6);
        EXPECT_EQ(Devmode(u"Label printer", 2), mine);
        EXPECT_EQ(Devmode(u"Label printer", 8), printerDefault);
        // The printer's own settings stay: the speed lives in the devmode
        // alone (the font tables and SyncPrint the driver writes at OK are
        // its own).
        const json after = PrinterKeys();
        EXPECT_EQ(after.at(kPrinterKey), expected.at(kPrinterKey));
        EXPECT_EQ(after.at(data).at("Private DevMode"), expected.at(data).at("Private DevMode"));
    }
}

// The medium's own sample files are not modules: qxui names the printer, the
// file and the reason, and changes nothing.
TEST_F(QxuiOnPrinters, AnInterfaceFileThatIsNoModuleIsRefusedByName) {
    InstallLabelPrinter("");
    const std::string file = "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV1.DLL";
    struct Case {
        const char* what;
        const char* reason;
    };
    const Case cases[] = {
        {"a sample file", "the file is not a driver module this machine can load (error 193)"},
        {"no file", "no such file (error 126)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "no file") {
            qx::sim::SimSystem machine(dir_ / "m");
            std::filesystem::remove(machine.HostPath(std::string_view(file)));
        }
        const json before = DumpJson();
        auto run = Qxui({{"printer", {{"name", "Label printer"}}}}, kChooseSpeed);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "qxui: Label printer: cannot load the driver's QXDRV1.DLL (" + file + "): " + c.reason + "\n");
        EXPECT_EQ(DumpJson(), before);
    }
}

// On a machine that exists, qxui refuses a printer it lacks as qxprint
// does: status 1, one line naming the printer, the machine's printers and the
// likely meant one, nothing made (the setup's machine members neither);
// "add": true makes it.
TEST_F(QxuiOnPrinters, APrinterTheMachineLacksIsRefused) {
    InstallLabelPrinter();
    const json before = DumpJson();
    const json printer = {{"name", "Label printr"}};
    auto run = Qxui({{"printer", printer}, {"machine", {{"fonts", {"Extra Face"}}}}}, kChooseSpeed);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "qxui: printer.name: the machine at " + (dir_ / "m").string() +
                              R"( has no printer "Label printr" (its printers: "Label printer"); likely meant: )"
                              R"("Label printer"; "add": true in printer makes a new one)" "\n");
    EXPECT_TRUE(run.report.is_null());
    EXPECT_EQ(DumpJson(), before);

    json added = printer;
    added["add"] = true;
    run = Qxui({{"printer", added}}, kChooseSpeed);
    ASSERT_EQ(run.status, 0) << run.Explain();
    EXPECT_EQ(DumpJson()["printers"].size(), 2u);
}

// A --root folder that holds no machine (a misspelt name, a folder of other
// files) gets none from a setup whose printer does not say "add": true:
// status 1, one line naming the folder and the two mends, nothing made there.
TEST_F(QxuiOnPrinters, ARootWithoutAMachineIsRefusedUnlessTheSetupAddsItsPrinter) {
    std::filesystem::create_directories(dir_ / "labels");
    std::ofstream(dir_ / "labels" / "label.json") << "{}";
    const struct {
        const char* folder;
        const char* holds;
    } cases[] = {{"machnie", "no such folder"}, {"labels", "a folder of other files"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string root = (dir_ / c.folder).string();
        auto run = qxuitest::RunQxui("qxui-printers", {{"printer", {{"name", "Made"}}}}, kChooseSpeed, "preferences",
                                     "--root " + root);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, "qxui: " + root + " holds no machine (" + c.holds +
                                  R"(); "add": true in printer makes one there with the printer, or qxmachine --root )" +
                                  root + " setup M.json makes one\n");
        EXPECT_TRUE(run.report.is_null());
        EXPECT_TRUE(run.transcript.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "machnie"));
    std::vector<std::filesystem::path> labels(std::filesystem::directory_iterator(dir_ / "labels"), {});
    EXPECT_EQ(labels, std::vector<std::filesystem::path>{dir_ / "labels" / "label.json"});
}

// A printer qxui makes holds both built modules, so it prints. The machine
// made for it in a folder that did not exist is noted.
TEST_F(QxuiOnPrinters, APrinterQxuiMakesPrints) {
    auto run = Qxui({{"printer", {{"name", "Made"}, {"add", true}}}}, kChooseSpeed);
    ASSERT_EQ(run.status, 0) << run.Explain();
    EXPECT_EQ(run.errors, "qxui: note: " + (dir_ / "m").string() + " does not exist; a new machine is made there\n");
    std::ofstream(dir_ / "job.json") << R"({"printer": {"name": "Made"}, "pages": [[{"op": "fill", "rect": [8, 16, 24, 20]}]]})";
    const std::string command = std::string(QX_BIN_DIR) + "/qxprint " + (dir_ / "job.json").string() + " --root " +
                                (dir_ / "m").string() + " -o " + (dir_ / "out.kvml").string() + " 2> " +
                                (dir_ / "errors.txt").string();
    ASSERT_EQ(Run(command), 0) << std::ifstream(dir_ / "errors.txt").rdbuf();
    std::ifstream in(dir_ / "out.kvml", std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    // The speed chosen in printing preferences prints.
    EXPECT_NE(out.find("\x1b" "CS8"), std::string::npos);
}

}  // namespace
