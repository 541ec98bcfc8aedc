// Two driver installs at once on one machine, and an install beside an
// uninstall. One run is held between its look at the machine and its store
// (QX_HOLD_CREATION) while the other runs whole, so the race the two would
// run is certain: each thing of one name is made by one run, and the other
// takes its error path, or finds it made and goes on; an uninstall removes
// nothing the install's printer uses. And an install killed between its INF
// copy and the copy's companion, mended by the next one.
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <future>
#include <iterator>
#include <set>
#include <thread>

#include "platform/sim/rootfiles.h"
#include "tests/installer/driver/denvik_program.h"

namespace {

using json = nlohmann::json;

class InstallsAtOnceTest : public DenvikProgramTest {
protected:
    // An install of `name` on the maker's LAN port, answered as `tail` says
    // after the port monitor's dialog comes up; a run that stops with the
    // main dialog open is cancelled.
    static json Install(const std::string& name, const json& tail) {
        json script = json::array(
            {json{{"dialog", 102},
                  {"do", json::array({json{{"select", {1007, 0}}}, json{{"replace", {1008, name}}},
                                      json{{"click", 1}}, json{{"click", 2}}})}},
             json{{"dialog", 136}, {"do", json::array({json{{"click", 1040}}, json{{"click", 1037}}})}}});
        for (const json& step : tail) script.push_back(step);
        return script;
    }
    // Runs denvik in the background with its own script and transcript
    // (`tag` names them) and `env` set, an install or with `words` another
    // command line; answers its exit status.
    std::future<int> Start(const json& script, const std::string& tag, const std::string& env,
                           const std::string& words = "I9") {
        std::ofstream(dir_ / (tag + ".json")) << script.dump();
        const std::string command = env + " QX_UI_SCRIPT=" + (dir_ / (tag + ".json")).string() +
                                    " QX_UI_TRANSCRIPT=" + (dir_ / (tag + ".jsonl")).string() + " " + QX_BIN_DIR +
                                    "/denvik --root " + (dir_ / "m").string() + " --virtual-clock -- " + words;
        return std::async(std::launch::async, [this, command] { return Run(command); });
    }
    // A new example Windows 8 machine.
    void NewMachine() {
        std::filesystem::remove_all(dir_ / "m");
        Machine("windows8.json");
    }
    // Starts an install of `name` (or a run of `script` with `words`) held
    // at `where` (QX_HOLD_CREATION) and waits until it is held (or has
    // ended, which HeldRunEnds shows).
    std::future<int> StartHeld(const std::string& where, const std::string& name, const json& tail) {
        return StartHeldRun(where, Install(name, tail), "I9");
    }
    std::future<int> StartHeldRun(const std::string& where, const json& script, const std::string& words) {
        const std::filesystem::path hold = dir_ / "hold";
        std::filesystem::remove_all(hold);
        std::filesystem::create_directories(hold);
        std::future<int> held = Start(script, "held", "QX_HOLD_CREATION=" + where + ":" + hold.string(), words);
        while (!std::filesystem::exists(hold / "held") &&
               held.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        }
        return held;
    }
    // Lets the held run go on, and checks that it ends with `status` after
    // the message boxes `boxes`, every step of its script used.
    void HeldRunEnds(std::future<int>& held, int status, const std::vector<std::string>& boxes) {
        std::ofstream(dir_ / "hold" / "go").close();
        EXPECT_EQ(held.get(), status);
        const std::vector<json> t = Transcript("held");
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back()["unused_steps"], 0);
        EXPECT_EQ(Boxes(t), boxes);
    }
    std::vector<json> Transcript(const std::string& tag) const {
        std::vector<json> t;
        std::ifstream in(dir_ / (tag + ".jsonl"));
        for (std::string line; std::getline(in, line);) t.push_back(json::parse(line));
        return t;
    }
    static std::vector<std::string> Boxes(const std::vector<json>& t) {
        std::vector<std::string> texts;
        for (const json& e : t)
            if (e.value("event", "") == "messagebox") texts.push_back(e["text"]);
        return texts;
    }
    static json PrintersAndPorts(const json& dump) {
        json out = json::object();
        for (const json& p : dump["printers"]) out[p["name"].get<std::string>()] = p["port"];
        return out;
    }
};

TEST_F(InstallsAtOnceTest, EachNameIsMadeByOneRunAndTheOtherTakesItsErrorPath) {
    const std::string saved =
        "New printer settings saved. Restart Windows to enable the new settings before using the printer.";
    const json done = {{"messagebox", saved}, {"answer", "IDOK"}};
    const json portDialog = {{"dialog", 9001}, {"do", json::array({json{{"click", 1}}})}};
    struct Case {
        const char* what;
        const char* held;  // what the held run is held before storing
        std::string heldName, otherName;
        json heldTail;  // the held run's answers from the port monitor's dialog on
        std::vector<std::string> heldBoxes;
        int heldStatus;  // the held run's exit status
        json printers;  // name -> port, after both
    };
    const Case cases[] = {
        // The held run's port monitor offered QXPMLAN_001:, which the other
        // run stores first: the monitor says so and adds the next free name.
        // Two ports are new to the held run then, and which is its own cannot
        // be told: it stops and says so, and puts no printer on either. Its
        // user closes the main dialog after the failure: status 4.
        {"a port of one name",
         "port",
         "Label A",
         "Label B",
         json::array({json{{"dialog", 9001}, {"do", json::array({json{{"click", 1}}, json{{"click", 1}}})}},
                      json{{"messagebox", "Port QXPMLAN_001: already exists."}, {"answer", "IDOK"}},
                      json{{"messagebox", "An error occurred during installation.(183)"}, {"answer", "IDOK"}}}),
         {"Port QXPMLAN_001: already exists.", "An error occurred during installation.(183)"},
         4,
         {{"Label B", "QXPMLAN_001:"}}},
        // Both install a printer of one name: the one stored first stays,
        // and the held run says it could not add its own.
        {"a printer of one name",
         "printer",
         "Label",
         "Label",
         json::array({portDialog,
                      json{{"messagebox", "Printer [Label] was failed in the registration."}, {"answer", "IDOK"}}}),
         {"Printer [Label] was failed in the registration."},
         4,
         {{"Label", "QXPMLAN_002:"}}},
        // Both install the port monitors: the held run's first one is
        // stored by the other run first, and counts as installed. No failure
        // is shown; each run completes with its own port.
        {"a port monitor",
         "monitor",
         "Label A",
         "Label B",
         json::array({portDialog, done}),
         {saved},
         0,
         {{"Label A", "QXPMLAN_002:"}, {"Label B", "QXPMLAN_001:"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewMachine();
        std::future<int> held = StartHeld(c.held, c.heldName, c.heldTail);
        std::vector<json> other;
        EXPECT_EQ(Denvik(Install(c.otherName, json::array({portDialog, done})), "I9", other), 0);
        EXPECT_EQ(Boxes(other), std::vector<std::string>{saved});
        HeldRunEnds(held, c.heldStatus, c.heldBoxes);
        const json d = DumpJson();
        EXPECT_EQ(PrintersAndPorts(d), c.printers);
    }
}

// An uninstall removes the LAN monitor while an install stands between its
// monitors' step and its port step: the port step finds neither the monitor
// nor a port of it, says so (110 with 1796), stays open and adds no printer;
// closed, the install ends with 4. The first printer stands on LPT1:, so
// the machine has the maker's monitors and no LAN port.
TEST_F(InstallsAtOnceTest, AnInstallWhoseLanMonitorIsRemovedAtItsPortStepStopsWithItsFailure) {
    Machine("windows8.json");
    std::vector<json> first;
    ASSERT_EQ(Denvik(json::parse(R"([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label printer"]}, {"click": 1}]},
        {"dialog": 136, "do": [{"click": 1039}, {"click": 1037}]},
        {"dialog": 137, "do": [{"click": 1715}, {"click": 1}]},
        {"messagebox": "New printer settings saved.", "answer": "IDOK"}])"),
                     "I9", first),
              0);
    const std::string failure = "An error occurred during installation.(1796)";
    std::future<int> held =
        StartHeld("port-monitors", "Label 2", json::array({json{{"messagebox", failure}, {"answer", "IDOK"}}}));
    UninstallLabelPrinter();
    HeldRunEnds(held, 4, {failure});
    const json d = DumpJson();
    EXPECT_EQ(d["printers"], json::array());
    for (const json& m : d["monitors"]) EXPECT_NE(m["name"], "ZEPA QX LAN Port");
}

// A file that must be new (the INF's copy, a font's resource file) is
// published by one run only: the held run finds the other's file made while
// it was held, and that file stays as it was made. The held run's copy of
// the same INF answers the other's copy; a copy of another INF takes the
// next number; its font resource file answers 80, which it says.
TEST_F(InstallsAtOnceTest, AFileThatMustBeNewIsMadeByOneRun) {
    const std::string saved =
        "New printer settings saved. Restart Windows to enable the new settings before using the printer.";
    const json portDialog = {{"dialog", 9001}, {"do", json::array({json{{"click", 1}}})}};
    const json done = {{"messagebox", saved}, {"answer", "IDOK"}};
    const std::filesystem::path mediumInf = dir_ / "m/D/Setup/USB/QXUSB.INF";
    const std::filesystem::path infFolder = dir_ / "m/C/Windows/INF";
    struct Case {
        const char* what;
        std::string held;  // the file's path in the machine
        bool otherPackage;  // the other run installs another INF
        json heldTail;
        std::vector<std::string> heldBoxes;
        int heldStatus;
        std::set<std::string> infFolder;  // after both
    };
    const Case cases[] = {
        {"the same INF", "C/Windows/INF/oem0.inf", false, json::array({portDialog, done}), {saved}, 0,
         {"oem0.PNF", "oem0.inf"}},
        {"another INF", "C/Windows/INF/oem0.inf", true, json::array({portDialog, done}), {saved}, 0,
         {"oem0.PNF", "oem0.inf", "oem1.PNF", "oem1.inf"}},
        {"a font resource file", "C/Windows/System32/QXCGT.FOT", false,
         json::array({portDialog, json{{"messagebox", "Failed to install Truetype font."}, {"answer", "IDOK"}}}),
         {"Failed to install Truetype font."}, 4, {"oem0.PNF", "oem0.inf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path held = dir_ / "m" / c.held;
        NewMachine();
        std::future<int> heldRun = StartHeld("new-" + held.filename().string(), "Label A", c.heldTail);
        ASSERT_TRUE(std::filesystem::exists(dir_ / "hold" / "held"));
        std::string medium;
        ASSERT_EQ(qx::sim::ReadRegularFile(mediumInf, medium), 0);
        if (c.otherPackage) std::ofstream(mediumInf, std::ios::app) << "; another package\r\n";
        std::vector<json> other;
        EXPECT_EQ(Denvik(Install("Label B", json::array({portDialog, done})), "I9", other), 0);
        EXPECT_EQ(Boxes(other), std::vector<std::string>{saved});
        std::string othersInf;
        ASSERT_EQ(qx::sim::ReadRegularFile(infFolder / "oem0.inf", othersInf), 0);
        std::ofstream(mediumInf, std::ios::trunc | std::ios::binary) << medium;
        struct stat made {};
        ASSERT_EQ(::stat(held.c_str(), &made), 0);

        HeldRunEnds(heldRun, c.heldStatus, c.heldBoxes);
        struct stat after {};
        ASSERT_EQ(::stat(held.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, made.st_ino);
        std::string now;
        EXPECT_EQ(qx::sim::ReadRegularFile(infFolder / "oem0.inf", now), 0);
        EXPECT_EQ(now, othersInf);
        if (c.otherPackage) {
            EXPECT_EQ(qx::sim::ReadRegularFile(infFolder / "oem1.inf", now), 0);
            EXPECT_EQ(now, medium);
        }
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(infFolder)) names.insert(e.path().filename().string());
        EXPECT_EQ(names, c.infFolder);
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_ / "m"))
            EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    }
}

// An install killed between its INF copy and the copy's companion leaves the
// copy alone; the next install finds that copy, stores its companion before
// it answers it, and completes: every copy has its companion.
TEST_F(InstallsAtOnceTest, AnInstallKilledBeforeTheInfCompanionIsMendedByTheNext) {
    const json done = {{"messagebox", "New printer settings saved."}, {"answer", "IDOK"}};
    const json portDialog = {{"dialog", 9001}, {"do", json::array({json{{"click", 1}}})}};
    const std::filesystem::path infFolder = dir_ / "m/C/Windows/INF";
    // Killed at write `write`: whether the INF's copy was made.
    auto killedAt = [&](int write) {
        std::filesystem::remove_all(dir_ / "m");
        Machine("windows8.json");
        std::vector<json> t;
        env_ = "QX_KILL_AT_WRITE=" + std::to_string(write);
        Denvik(Install("Label", json::array({portDialog, done})), "I9", t);
        env_.clear();
        return std::filesystem::exists(infFolder / "oem0.inf");
    };
    // The first kill that leaves the copy is the companion's write.
    int low = 0, high = 200;
    ASSERT_TRUE(killedAt(high));
    ASSERT_FALSE(killedAt(low));
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (killedAt(mid) ? high : low) = mid;
    }
    ASSERT_TRUE(killedAt(high));
    ASSERT_FALSE(std::filesystem::exists(infFolder / "oem0.PNF"));

    std::vector<json> t;
    EXPECT_EQ(Denvik(Install("Label", json::array({portDialog, done})), "I9", t), 0);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(infFolder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"oem0.PNF", "oem0.inf"}));
}

}  // namespace

namespace {

// An install and an uninstall at once, each held at a store while the other
// runs to its end.
class InstallBesideUninstallTest : public InstallsAtOnceTest {
protected:
    // What the machine's records name and the machine lacks: a printer's
    // driver or port, a driver's file or monitor, a monitor's DLL.
    static json MissingParts(const json& dump) {
        std::set<std::string> files, drivers, monitors, ports;
        auto folded = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (const json& f : dump["files"]) files.insert(folded(f["path"]));
        for (const json& d : dump["drivers"]) drivers.insert(folded(d["name"]));
        for (const json& m : dump["monitors"]) monitors.insert(folded(m["name"]));
        for (const json& p : dump["ports"]) ports.insert(folded(p["name"]));
        json missing = json::array();
        for (const json& p : dump["printers"]) {
            if (!drivers.count(folded(p["driver"]))) missing.push_back("driver of " + p["name"].get<std::string>());
            if (!ports.count(folded(p["port"]))) missing.push_back("port of " + p["name"].get<std::string>());
        }
        for (const json& d : dump["drivers"]) {
            json named = d["dependentFiles"];
            for (const char* f : {"driverPath", "dataFile", "configFile", "helpFile"})
                if (!d[f].get<std::string>().empty()) named.push_back(d[f]);
            for (const json& f : named)
                if (!files.count(folded(f))) missing.push_back("file " + f.get<std::string>());
            const std::string monitor = d["monitor"];
            if (!monitor.empty() && !monitors.count(folded(monitor))) missing.push_back("monitor " + monitor);
        }
        for (const json& m : dump["monitors"])
            if (m["name"] != "Local Port" && !files.count(folded("C:\\Windows\\System32\\" + m["dll"].get<std::string>())))
                missing.push_back("DLL of " + m["name"].get<std::string>());
        return missing;
    }
    // Whether a job to the printer prints (the label's start in its output).
    bool Prints(const std::string& printer) {
        std::ofstream(dir_ / "job.json") << json{{"printer", {{"name", printer}}},
                                                 {"pages", json::parse(R"([[{"op": "fill", "rect": [8, 16, 24, 20]}]])")}}
                                                .dump();
        const int status = Run(std::string(QX_BIN_DIR) + "/qxprint " + (dir_ / "job.json").string() + " --root " +
                               (dir_ / "m").string() + " -o " + (dir_ / "out.kvml").string() + " 2> " +
                               (dir_ / "errors.txt").string());
        std::ifstream in(dir_ / "out.kvml", std::ios::binary);
        const std::string out((std::istreambuf_iterator<char>(in)), {});
        return status == 0 && out.find("\x1b" "A") != std::string::npos;
    }
    static constexpr const char* kSaved =
        "New printer settings saved. Restart Windows to enable the new settings before using the printer.";
    static constexpr const char* kUninstallKey =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN";
};

// A second printer's install held at its printer's or its driver's store
// while a full uninstall runs to its end: the uninstall removes everything,
// and the install's store finds its driver (or the driver's monitor and
// files) gone. It shows its failure, ends with 4 and adds no printer; no
// driver record is left without its files or monitor.
TEST_F(InstallBesideUninstallTest, AnInstallHeldAtItsStoreAddsNoPrinterAfterTheUninstall) {
    const json portDialog = {{"dialog", 9001}, {"do", json::array({json{{"click", 1}}})}};
    struct Case {
        const char* held;
        std::string failure;
    };
    const Case cases[] = {
        {"printer", "Printer [Label printer 2] was failed in the registration."},
        {"driver", "Driver [ZEPA PLAXEN 305dpi] was failed in the registration."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        std::filesystem::remove_all(dir_ / "m");
        InstallLabelPrinter();
        std::future<int> held = StartHeld(
            c.held, "Label printer 2", json::array({portDialog, json{{"messagebox", c.failure}, {"answer", "IDOK"}}}));
        ASSERT_TRUE(std::filesystem::exists(dir_ / "hold" / "held"));
        UninstallLabelPrinter();
        HeldRunEnds(held, 4, {c.failure});
        const json d = DumpJson();
        EXPECT_EQ(d["printers"], json::array());
        EXPECT_EQ(d["drivers"], json::array());
        EXPECT_EQ(MissingParts(d), json::array());
    }
}

// A full uninstall held between its look and its store of a deletion (the
// driver's, the first port monitor's) while a second printer's install runs
// to its end: the deletion's store finds the new printer using what it
// deletes. The uninstall passes over the driver (3001) and the files and
// language monitor the driver names, reports the port monitor in use and
// the language monitor's DLL it keeps, keeps its Uninstall entry and ends
// with 4; the install's printer prints.
TEST_F(InstallBesideUninstallTest, AnUninstallHeldAtADeletionLeavesTheNewPrinterWhole) {
    const json portDialog = {{"dialog", 9001}, {"do", json::array({json{{"click", 1}}})}};
    const std::string question = "Is driver setting information saved?";
    const std::string portInUse = "Port [QXPMLAN] already in use and cannot be deleted. Do you wish to continue?";
    const std::string monitorInUse =
        "PortMonitor [ZEPA QX LAN Port] was failed to delete.\nIf using an additional port besides the port to be "
        "deleted, select the standard port and uninstall again.";
    const std::string dllKept = "File [QXLMNT.DLL] was failed to delete.";
    const std::string failed = "Failed to remove the printer. Restart the system and retry. ";
    struct Case {
        const char* held;
        std::vector<std::string> boxes;  // the uninstall's
        const char* port;  // the new printer's: the next free one (held before the ports went, or after)
    };
    const Case cases[] = {
        {"driver-delete", {question, portInUse, dllKept, failed}, "QXPMLAN_002:"},
        {"monitor-delete", {question, monitorInUse, portInUse, dllKept, failed}, "QXPMLAN_001:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        std::filesystem::remove_all(dir_ / "m");
        InstallLabelPrinter();
        json uninstall = json::array({json{{"dialog", 102}, {"do", json::array({json{{"click", 1}}})}},
                                      json{{"messagebox", question}, {"answer", "IDYES"}}});
        for (size_t i = 1; i < c.boxes.size(); ++i)
            uninstall.push_back(json{{"messagebox", c.boxes[i].substr(0, 40)}, {"answer", "IDOK"}});
        std::future<int> held = StartHeldRun(c.held, uninstall, "U9");
        ASSERT_TRUE(std::filesystem::exists(dir_ / "hold" / "held"));
        std::vector<json> t;
        EXPECT_EQ(Denvik(Install("Label printer 2", json::array({portDialog, json{{"messagebox", kSaved},
                                                                                   {"answer", "IDOK"}}})),
                         "I9", t),
                  0);
        HeldRunEnds(held, 4, c.boxes);
        const json d = DumpJson();
        EXPECT_EQ(PrintersAndPorts(d), json({{"Label printer 2", c.port}}));
        EXPECT_EQ(MissingParts(d), json::array());
        EXPECT_TRUE(d["registry"].contains(kUninstallKey));
        EXPECT_TRUE(Prints("Label printer 2")) << std::ifstream(dir_ / "errors.txt").rdbuf();
    }
}

}  // namespace
