// qxprint and qxui decide at one look whether the machine has the job's
// printer, and make one only through the spooler's store that refuses a name
// taken. Each run here is held right after its look (QX_HOLD_CREATION=
// job-printer:FOLDER) while another program deletes or adds the printer, so
// the window between the look and the store or open is certain.
#include <chrono>
#include <future>

#include "platform/sim/simsystem.h"
#include "platform/spooler/winspool.h"
#include "tests/installer/driver/denvik_program.h"

namespace {

constexpr const char* kFill = R"([[{"op": "fill", "rect": [8, 16, 24, 20]}]])";

class PrinterWindowTest : public DenvikProgramTest {
protected:
    // Starts `command` held at `where` (after its look, by default); answers
    // its exit status once let go.
    std::future<int> StartHeld(const std::string& command, const std::string& where = "job-printer") {
        hold_ = dir_ / "hold";
        std::filesystem::remove_all(hold_);
        std::filesystem::create_directories(hold_);
        const std::string held = "QX_HOLD_CREATION=" + where + ":" + hold_.string() + " " + command;
        std::future<int> run = std::async(std::launch::async, [this, held] { return Run(held); });
        while (!std::filesystem::exists(hold_ / "held") &&
               run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        }
        EXPECT_TRUE(std::filesystem::exists(hold_ / "held")) << "the run ended before it was held";
        return run;
    }
    int LetGo(std::future<int>& run) {
        std::ofstream(hold_ / "go").close();
        return run.get();
    }
    std::string Qxprint(const std::string& job, const std::string& tag) {
        std::ofstream(dir_ / (tag + ".json")) << job;
        return std::string(QX_BIN_DIR) + "/qxprint " + (dir_ / (tag + ".json")).string() + " --root " +
               (dir_ / "m").string() + " -o " + (dir_ / (tag + ".kvml")).string() + " 2> " +
               (dir_ / (tag + ".err")).string();
    }
    std::string Qxui(const json& setup) {
        std::ofstream(dir_ / "setup.json") << setup.dump();
        std::ofstream(dir_ / "script.json") << R"([{"sheet": true, "do": [{"ok": true}]}])";
        return "QX_UI_SCRIPT=" + (dir_ / "script.json").string() + " QX_UI_TRANSCRIPT=" +
               (dir_ / "ui.jsonl").string() + " " + QX_BIN_DIR + "/qxui preferences --root " + (dir_ / "m").string() +
               " --setup " + (dir_ / "setup.json").string() + " --report " + (dir_ / "report.json").string() +
               " 2> " + (dir_ / "ui.err").string();
    }
    // Another program on the machine deletes the printer.
    void DeletePrinterOnTheMachine(std::u16string name) {
        qx::sim::SimSystem machine(dir_ / "m");
        machine.MakeCurrent();
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &h, &all));
        EXPECT_TRUE(DeletePrinter(h));
        ClosePrinter(h);
    }
    std::string Read(const std::string& file) const {
        std::ifstream in(dir_ / file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // The line of a printer the machine lacks, when it has none.
    std::string NoPrinter(const std::string& name) const {
        return "printer.name: the machine at " + (dir_ / "m").string() + " has no printer \"" + name +
               "\" (its printers: none); \"add\": true in printer makes a new one\n";
    }

    std::filesystem::path hold_;
};

// A printer found at the look and deleted before the open is refused as any
// printer the machine lacks, "add": true or not: status 1, nothing printed or
// reported, and no printer made in its place.
TEST_F(PrinterWindowTest, APrinterDeletedAfterTheLookIsRefused) {
    InstallLabelPrinter();
    const struct {
        const char* what;
        std::string command;
        std::string errors;  // the file of the run's standard error
        std::string line;
        std::string output;  // its output file
    } cases[] = {
        {"qxprint", Qxprint(R"({"printer": {"name": "Label printer"}, "pages": )" + std::string(kFill) + "}", "job"),
         "job.err", "qxprint: " + (dir_ / "job.json").string() + ": " + NoPrinter("Label printer"),
         "job.kvml"},
        {"qxprint adding it", Qxprint(R"({"printer": {"name": "Label printer", "add": true}, "pages": )" +
                                          std::string(kFill) + "}",
                                      "added"),
         "added.err", "qxprint: " + (dir_ / "added.json").string() + ": " + NoPrinter("Label printer"),
         "added.kvml"},
        {"qxui", Qxui({{"printer", {{"name", "Label printer"}}}}), "ui.err",
         "qxui: " + NoPrinter("Label printer"), "report.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (DumpJson()["printers"].empty()) InstallLabelPrinterAgain();
        std::future<int> run = StartHeld(c.command);
        DeletePrinterOnTheMachine(u"Label printer");
        EXPECT_EQ(LetGo(run), 1);
        EXPECT_EQ(Read(c.errors), c.line);
        EXPECT_FALSE(std::filesystem::exists(dir_ / c.output));
        EXPECT_TRUE(DumpJson()["printers"].empty());
    }
}

// A printer deleted while the run saves its stored members (the default
// devmode that printer.devmode names) is not brought back by that save: the
// run is refused as for any printer the machine lacks, and the machine keeps
// no printer.
TEST_F(PrinterWindowTest, APrinterDeletedWhileItsMembersAreSavedStaysDeleted) {
    InstallLabelPrinter();
    const json printer = {{"name", "Label printer"}, {"devmode", {{"PrintSpeed", 4}}}};
    const struct {
        const char* what;
        std::string command;
        std::string errors;
        std::string line;
        std::string output;
    } cases[] = {
        {"qxprint", Qxprint(json{{"printer", printer}, {"pages", json::parse(kFill)}}.dump(), "job"), "job.err",
         "qxprint: " + (dir_ / "job.json").string() + ": " + NoPrinter("Label printer"), "job.kvml"},
        {"qxui", Qxui({{"printer", printer}}), "ui.err", "qxui: " + NoPrinter("Label printer"), "report.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (DumpJson()["printers"].empty()) InstallLabelPrinterAgain();
        std::future<int> run = StartHeld(c.command, "printer-members");
        DeletePrinterOnTheMachine(u"Label printer");
        EXPECT_EQ(LetGo(run), 1);
        EXPECT_EQ(Read(c.errors), c.line);
        EXPECT_FALSE(std::filesystem::exists(dir_ / c.output));
        const json d = DumpJson();
        EXPECT_TRUE(d["printers"].empty());
        for (const auto& [key, value] : d["registry"].items())
            EXPECT_EQ(key.find("Printers\\Label printer"), std::string::npos) << key;
    }
}

// A job that adds a printer the machine lacks at its look, while another run
// adds one of that name first: the store refuses the name taken (1802), and
// the job prints on the other run's printer as it stands, changing nothing
// of it.
TEST_F(PrinterWindowTest, APrinterAddedAfterTheLookIsUsedAsItStands) {
    Machine("windows8.json", "--built-driver");
    std::future<int> run = StartHeld(
        Qxprint(R"({"printer": {"name": "Label", "add": true}, "pages": )" + std::string(kFill) + "}", "held"));
    // The other run's printer holds paper 259, 107 x 200 mm.
    ASSERT_EQ(Run(Qxprint(R"({"printer": {"name": "Label", "add": true, "devmode": {"PaperID": 259}}, "pages": []})",
                          "other")),
              0)
        << Read("other.err");
    const json before = DumpJson();
    ASSERT_EQ(before["printers"].size(), 1u);
    EXPECT_EQ(LetGo(run), 0) << Read("held.err");
    EXPECT_EQ(Read("held.err"), "");
    // The label of paper 259: 2400 dots long (200 mm at 12 dots a
    // millimetre), 1248 wide (its 107 mm held to the head's 104 mm); the
    // default paper's would be 0696 long.
    EXPECT_NE(Read("held.kvml").find("\x1b" "A124001248"), std::string::npos);
    const json after = DumpJson();
    EXPECT_EQ(after["printers"], before["printers"]);
    EXPECT_EQ(after["registry"], before["registry"]);
}

}  // namespace
