// Two driver installs at once on one machine. One run is held between its
// look at the machine and its store (QX_HOLD_CREATION) while the other runs
// whole, so the race the two would run is certain: each thing of one name is
// made by one run, and the other takes its error path, or finds it made and
// goes on. And an install killed between its INF copy and the copy's
// companion, mended by the next one.
#include <sys/stat.h>

#include <chrono>
#include <future>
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
    // (`tag` names them) and `env` set; answers its exit status.
    std::future<int> Start(const json& script, const std::string& tag, const std::string& env) {
        std::ofstream(dir_ / (tag + ".json")) << script.dump();
        const std::string command = env + " QX_UI_SCRIPT=" + (dir_ / (tag + ".json")).string() +
                                    " QX_UI_TRANSCRIPT=" + (dir_ / (tag + ".jsonl")).string() + " " + QX_BIN_DIR +
                                    "/denvik --root " + (dir_ / "m").string() + " --virtual-clock -- I9";
        return std::async(std::launch::async, [this, command] { return Run(command); });
    }
    // A new example Windows 8 machine.
    void NewMachine() {
        std::filesystem::remove_all(dir_ / "m");
        Machine("windows8.json");
    }
    // Starts an install of `name` held at `where` (QX_HOLD_CREATION) and
    // waits until it is held (or has ended, which HeldRunEnds shows).
    std::future<int> StartHeld(const std::string& where, const std::string& name, const json& tail) {
        const std::filesystem::path hold = dir_ / "hold";
        std::filesystem::remove_all(hold);
        std::filesystem::create_directories(hold);
        std::future<int> held = Start(Install(name, tail), "held", "QX_HOLD_CREATION=" + where + ":" + hold.string());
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
