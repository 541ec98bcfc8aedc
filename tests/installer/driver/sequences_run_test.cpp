// Whole install and uninstall runs of denvik on qxmachine machines, driven
// by UI scripts and checked against the machine's dump.
#include <algorithm>
#include <chrono>
#include <future>

#include "platform/sim/files.h"
#include "platform/sim/simsystem.h"
#include "tests/installer/driver/denvik_program.h"

using json = nlohmann::json;

namespace {

class SequencesRunTest : public DenvikProgramTest {
protected:
    // The example machine with its host files named by absolute paths, so a
    // changed copy can be set up from anywhere.
    json ExampleMachine(const char* example) const {
        json m = Example(example);
        for (json& f : m["files"])
            if (f.contains("host"))
                f["host"] = std::string(QX_SOURCE_DIR) + "/examples/media/" + f["host"].get<std::string>();
        return m;
    }
    static json Names(const json& list) {
        json names = json::array();
        for (const json& item : list) names.push_back(item["name"]);
        return names;
    }
    static const json* Find(const json& list, const std::string& name) {
        for (const json& item : list)
            if (item["name"] == name) return &item;
        return nullptr;
    }
    static json Launches(const json& dump) {
        json out = json::array();
        for (const json& l : dump["launches"]) out.push_back(l["parameters"]);
        return out;
    }
    static bool HasFile(const json& dump, const std::string& path) {
        for (const json& f : dump["files"])
            if (f["path"] == path) return true;
        return false;
    }
    static const json* Entry(const std::vector<json>& t, const std::string& event, const std::string& fragment = "") {
        for (const json& e : t)
            if (e.value("event", "") == event && e.dump().find(fragment) != std::string::npos) return &e;
        return nullptr;
    }
};

const char* const kDriverDir = "C:\\Windows\\System32\\spool\\drivers\\x64\\";
const char* const kPrinters = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
const char* const kUninstallKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PLAXEN";
const char* const kPending = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager";

}  // namespace

TEST_F(SequencesRunTest, Windows8OverTheMakersLanPortAndBack) {
    Machine("windows8.json");
    const json start = DumpJson();
    std::vector<json> t;
    json install = json::parse(R"([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}]},
        {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"click": 1}]},
        {"messagebox": "New printer settings saved.", "answer": "IDOK", "dump": true}
    ])");
    ASSERT_EQ(Denvik(install, "I9", t), 0);
    const json* done = Entry(t, "dump");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ((*Control(*done, 1031))["text"], "The installation was completed. ");
    EXPECT_EQ((*Control(*done, 1032))["selection"], 100);

    const json d = DumpJson();
    EXPECT_EQ(Names(d["monitors"]), json({"Local Port", "ZEPA QX COM Port", "ZEPA QX LAN Port",
                                          "ZEPA QX Language Monitor", "ZEPA QX LPT Port", "ZEPA QX USB Port"}));
    const json* port = Find(d["ports"], "QXPMLAN_001:");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ((*port)["monitor"], "ZEPA QX LAN Port");
    const json* driver = Find(d["drivers"], "ZEPA PLAXEN 305dpi");
    ASSERT_NE(driver, nullptr);
    const std::string v3 = std::string(kDriverDir) + "3\\";  // the spooler's version folder
    EXPECT_EQ((*driver)["driverPath"], v3 + "QXDRV.DLL");
    EXPECT_EQ((*driver)["dataFile"], v3 + "QXDRV.DLL");
    EXPECT_EQ((*driver)["configFile"], v3 + "QXDRV1.DLL");
    EXPECT_EQ((*driver)["helpFile"], v3 + "QXDRV.HLP");
    EXPECT_EQ((*driver)["monitor"], "ZEPA QX Language Monitor");
    EXPECT_EQ((*driver)["defaultDataType"], "RAW");
    EXPECT_EQ((*driver)["version"], 3);
    const json copyFiles = {"QXDRV.DLL", "QXDRV1.DLL", "QXDRV.HLP",   "QXLMNT.DLL",
                            "QXBAR.DLL", "QXTP101.prn", "QXTP102.prn", "QXTP103.prn"};
    json dependent = json::array();
    for (const json& f : copyFiles) dependent.push_back(v3 + f.get<std::string>());
    EXPECT_EQ((*driver)["dependentFiles"], dependent);
    for (const json& f : copyFiles) {
        EXPECT_TRUE(HasFile(d, kDriverDir + f.get<std::string>())) << f;
        EXPECT_TRUE(HasFile(d, v3 + f.get<std::string>())) << f;
    }
    for (const char* f : {"QXPMLAN.DLL", "QXPMCOM.DLL", "QXPMLPT.DLL", "QXPM_UI.DLL", "QX4Lib.dll", "QXLMNT.DLL",
                          "DRIVERS\\QXUSB.SYS"})
        EXPECT_TRUE(HasFile(d, std::string("C:\\Windows\\System32\\") + f)) << f;
    EXPECT_TRUE(HasFile(d, "C:\\Windows\\INF\\oem0.inf"));  // the USB package's INF
    for (const char* f : {"System32\\QXCGT.TTF", "System32\\QXCGTR.TTF", "WIN.INI"})  // the barcode fonts
        EXPECT_TRUE(HasFile(d, std::string("C:\\Windows\\") + f)) << f;
    ASSERT_EQ(d["printers"].size(), 1u);
    const json& printer = d["printers"][0];
    EXPECT_EQ(printer["name"], "Label 1");
    EXPECT_EQ(printer["driver"], "ZEPA PLAXEN 305dpi");
    EXPECT_EQ(printer["port"], "QXPMLAN_001:");
    EXPECT_EQ(printer["data"], json::parse(R"({"SyncPrint": {"type": "REG_DWORD", "data": 0}})"));
    EXPECT_EQ(d["registry"][std::string(kPrinters) + "Label 1"]["DriverVersion"],
              json::parse(R"({"type": "REG_SZ", "data": "11.0.0.60"})"));
    EXPECT_EQ(d["registry"][kUninstallKey]["DisplayVersion"]["data"], "11.0.0.60");
    EXPECT_EQ(d["registry"][kUninstallKey]["DisplayName"]["data"], "ZEPA PLAXEN Printer Driver");
    EXPECT_EQ(Launches(d), json({"stop spooler", "start spooler"}));

    // The full uninstall brings the machine back to its start, apart from
    // the launches and the driver DLLs' deletion at the next restart.
    t.clear();
    json uninstall = json::parse(R"([
        {"dialog": 102, "do": [{"click": 1}]},
        {"messagebox": "Is driver setting information saved?", "answer": "IDYES"},
        {"messagebox": "Printer driver removed.", "answer": "IDYES", "dump": true}
    ])");
    ASSERT_EQ(Denvik(uninstall, "U9", t), 0);
    done = Entry(t, "dump");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ((*Control(*done, 1031))["text"], "Uninstallation was completed. ");
    EXPECT_EQ((*Control(*done, 1032))["selection"], 100);
    json after = DumpJson();
    EXPECT_EQ(Launches(after), json({"stop spooler", "start spooler", "stop spooler", "start spooler",
                                     "-f -d oem0.inf", "stop spooler", "start spooler"}));
    EXPECT_EQ(after["registry"][kPending]["PendingFileRenameOperations"]["data"],
              json({"\\??\\C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV.DLL", "",
                    "\\??\\C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV1.DLL"}));
    // Yes restarts Windows at once, without asking the applications.
    EXPECT_EQ(after["calls"], json::parse(R"([{"call": "ExitWindowsEx", "flags": 6, "reason": 0}])"));
    after["calls"] = start["calls"];
    after["registry"].erase(kPending);
    after["launches"] = start["launches"];
    // The barcode fonts stay installed.
    json files = json::array(), kept = json::array();
    for (const json& f : after["files"])
        (f["path"].get<std::string>().rfind("D:\\", 0) == 0 ? files : kept).push_back(f["path"]);
    EXPECT_EQ(kept, json({"C:\\Windows\\System32\\QXCGT.FOT", "C:\\Windows\\System32\\QXCGT.TTF",
                          "C:\\Windows\\System32\\QXCGTR.FOT", "C:\\Windows\\System32\\QXCGTR.TTF",
                          "C:\\Windows\\WIN.INI"}));
    json startFiles = json::array();
    for (const json& f : start["files"]) startFiles.push_back(f["path"]);
    EXPECT_EQ(files, startFiles);
    after.erase("files");
    json rest = start;
    rest.erase("files");
    EXPECT_EQ(after, rest);
}

TEST_F(SequencesRunTest, Windows7ThreeNumberedPrintersOnLpt1AndThePartialRemovalOfOne) {
    Machine("windows7.json");
    std::vector<json> t;
    json install = json::parse(R"([
        {"dialog": 102, "do": [{"click": 1718}, {"select": [1007, 0]}, {"replace": [1008, "Shop"]}, {"click": 1}]},
        {"dialog": 140, "do": [{"replace": [1053, "3"]}, {"click": 1}]},
        {"dialog": 136, "do": [{"click": 1039}, {"click": 1037}]},
        {"dialog": 137, "do": [{"click": 1715}, {"click": 1}]},
        {"messagebox": "プリンタの設定が更新されました。", "answer": "IDOK"}
    ])");
    ASSERT_EQ(Denvik(install, "I9", t), 0);
    json d = DumpJson();
    EXPECT_EQ(Names(d["printers"]), json({"Shop_0001", "Shop_0002", "Shop_0003"}));
    for (const json& p : d["printers"]) {
        EXPECT_EQ(p["port"], "LPT1:");
        // SyncPrint goes to the last printer of the run only.
        EXPECT_EQ(!p.value("data", json::object()).empty(), p["name"] == "Shop_0003") << p;
        EXPECT_FALSE(d["registry"][std::string(kPrinters) + p["name"].get<std::string>()].contains("DriverVersion"));
    }
    EXPECT_EQ(Launches(d), json::array());  // no spooler restart before Windows 8

    // The second of three selected: only that printer goes.
    t.clear();
    json uninstall = json::parse(R"([
        {"dialog": 102, "do": [{"ctrlclick": [1007, 1]}, {"click": 1}]},
        {"messagebox": "ドライバ設定情報を保存しましたか", "answer": "IDYES"},
        {"messagebox": "プリンタドライバの削除が終了しました。", "answer": "IDNO"}
    ])");
    ASSERT_EQ(Denvik(uninstall, "U9", t), 0);
    json after = DumpJson();
    EXPECT_EQ(Names(after["printers"]), json({"Shop_0001", "Shop_0003"}));
    EXPECT_EQ(after["drivers"], d["drivers"]);
    EXPECT_EQ(after["monitors"], d["monitors"]);
    EXPECT_EQ(after["files"], d["files"]);
    EXPECT_TRUE(after["registry"].contains(kUninstallKey));
    EXPECT_EQ(Launches(after), json({"stop spooler", "start spooler"}));
}

TEST_F(SequencesRunTest, InstallStopsLeaveTheDialogOpen) {
    struct Case {
        const char* name;
        int jobs;  // waiting on Label B
        json steps;           // after the main dialog's OK
        const char* message;  // the message of the stop, empty for none
        bool monitorsAdded;   // the port monitors are in place after the stop
    };
    const Case cases[] = {
        {"Label A", 0, json::array(), "The name you entered already exists.", false},
        {"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰ", 0, json::array(), "Enter printer name less than 31 characters.", false},
        {"Back\\slash", 0, json::array(), "Printer [Back\\slash] was failed in the registration.", false},
        {"New", 1, json::array(), "Print job remains in the spooler.", false},
        // More jobs than the answer's buffer holds are jobs all the same.
        {"New", 10, json::array(), "Print job remains in the spooler.", false},
        {"New", 0, json::parse(R"([{"dialog": 136, "do": [{"click": 2}]}])"), "", true},
        {"New", 0,
         json::parse(R"([{"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
                         {"dialog": 9001, "do": [{"click": 2}]}])"),
         "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_ / "m");
        json machine = ExampleMachine("windows8-installed.json");
        machine["printers"][1]["jobs"] = c.jobs;
        Machine(machine);
        const json start = DumpJson();
        json script = json::array();
        script.push_back({{"dialog", 102},
                          {"do", json::array({json{{"select", {1007, 0}}}, json{{"replace", {1008, c.name}}},
                                              json{{"click", 1}}, json{{"dump", true}}, json{{"click", 2}}})}});
        for (const json& s : c.steps) script.push_back(s);
        if (*c.message) script.push_back({{"messagebox", c.message}, {"answer", "IDOK"}});
        std::vector<json> t;
        ASSERT_EQ(Denvik(script, "I9", t), 0);
        EXPECT_EQ(t.back()["unused_steps"], 0);
        const json* dump = Entry(t, "dump");
        ASSERT_NE(dump, nullptr);
        if (!*c.message) {  // the stops of the port step reset progress and status
            EXPECT_EQ((*Control(*dump, 1032))["selection"], 0);
            EXPECT_EQ((*Control(*dump, 1031))["text"], "");
        }
        json after = DumpJson();
        EXPECT_EQ(after["printers"], start["printers"]);
        EXPECT_EQ(after["drivers"], start["drivers"]);
        EXPECT_EQ(after["monitors"].size(), c.monitorsAdded ? 5u : start["monitors"].size());
        if (!c.monitorsAdded) {
            EXPECT_EQ(after, start);
        }
    }
}

// The LAN monitor's dialog ends with success, yet no port is new in the
// list read again (here a monitor that adds none, as when another program
// removed the port meanwhile). The port step guesses no port: the install
// stops with its failure message and adds no printer. Closing the dialog
// then ends with 4; trying again on the normal parallel port completes and
// ends with 0.
TEST_F(SequencesRunTest, APortStepWithoutANewPortStopsWithItsFailureUntilARetryCompletes) {
    json machine = ExampleMachine("windows8.json");
    for (json& f : machine["files"])
        if (f["path"] == "D:\\Setup\\PLAXEN\\DRIVER\\QXPMLAN.DLL")
            f = {{"path", f["path"]}, {"text", "QX fake port monitor adding no port\n"}};
    const json failedOnLan = json::parse(R"json([
        {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"click": 1}]},
        {"messagebox": "An error occurred during installation.(1796)", "answer": "IDOK"}])json");
    const json retryOnLpt1 = json::parse(R"([
        {"dialog": 136, "do": [{"click": 1039}, {"click": 1037}]},
        {"dialog": 137, "do": [{"click": 1715}, {"click": 1}]},
        {"messagebox": "New printer settings saved.", "answer": "IDOK"}])");
    struct Case {
        const char* what;
        int lastButton;  // of the main dialog after the failure: Cancel, or OK again
        json then;
        int status;
        json printers;  // name -> port
    };
    const Case cases[] = {
        {"closed", 2, json::array(), 4, json::object()},
        {"tried again", 1, retryOnLpt1, 0, {{"Label 1", "LPT1:"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ / "m");
        Machine(machine);
        json script = json::array({json{{"dialog", 102},
                                        {"do", json::array({json{{"select", {1007, 0}}}, json{{"replace", {1008, "Label 1"}}},
                                                            json{{"click", 1}}, json{{"click", c.lastButton}}})}}});
        for (const json& s : failedOnLan) script.push_back(s);
        for (const json& s : c.then) script.push_back(s);
        std::vector<json> t;
        EXPECT_EQ(Denvik(script, "I9", t), c.status);
        EXPECT_EQ(t.back()["unused_steps"], 0);
        const json d = DumpJson();
        json printers = json::object();
        for (const json& p : d["printers"]) printers[p["name"].get<std::string>()] = p["port"];
        EXPECT_EQ(printers, c.printers);
        EXPECT_EQ(Find(d["ports"], "QXPMLAN_001:"), nullptr);
    }
}

// A port the LAN monitor cannot store (the disk fills at the port's save) is
// a failed step like any other: the install says so with message 110 and
// the error, adds no printer, and closing the dialog then ends with 4.
TEST_F(SequencesRunTest, APortThatCannotBeStoredStopsWithItsFailure) {
    const json machine = ExampleMachine("windows8.json");
    // The first of the main dialog's presses runs the install, the second
    // closes the dialog after it.
    auto run = [&](int writes, const json& answers, std::vector<json>& t) {
        std::filesystem::remove_all(dir_ / "m");
        Machine(machine);
        json script = json::parse(R"([
            {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}, {"click": 2}]},
            {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
            {"dialog": 9001, "do": [{"click": 1}]}])");
        for (const json& a : answers) script.push_back(a);
        env_ = "QX_FAIL_WRITES_AFTER=" + std::to_string(writes);
        const int status = Denvik(script, "I9", t);
        env_.clear();
        return status;
    };
    const json anyBoxes = json::parse(R"([{"messagebox": "", "answer": "IDOK"}, {"messagebox": "", "answer": "IDOK"},
                                          {"messagebox": "", "answer": "IDOK"}])");
    // The fewest writes with room for the port's save.
    auto portStored = [&](int writes) {
        std::vector<json> t;
        run(writes, anyBoxes, t);
        return Find(DumpJson()["ports"], "QXPMLAN_001:") != nullptr;
    };
    int low = 0, high = 1000;
    ASSERT_TRUE(portStored(high));
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (portStored(mid) ? high : low) = mid;
    }
    std::vector<json> t;
    const json failure =
        json::parse(R"json([{"messagebox": "An error occurred during installation.(112)", "answer": "IDOK"}])json");
    EXPECT_EQ(run(low, failure, t), 4);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    const json d = DumpJson();
    EXPECT_EQ(Find(d["ports"], "QXPMLAN_001:"), nullptr);
    EXPECT_EQ(Find(d["printers"], "Label 1"), nullptr);
}

TEST_F(SequencesRunTest, UninstallStopsAndIncompleteRemovals) {
    // Key names keep the case they were made with (the status key's parent).
    const std::string makerKey = "HKEY_USERS\\.DEFAULT\\Software\\ZEPA";
    const std::string statusKey = "HKEY_USERS\\.DEFAULT\\Software\\ZEPA\\QXMDLStatusMon";
    struct Case {
        const char* what;
        const char* language;
        int jobs;              // waiting on Label B
        const char* description;  // replaces 64DRV_1.INI when set
        const char* message;
        const char* answer;
        int status;
        bool changed;          // the machine changed
        bool makerKeyStays;
    };
    const Case cases[] = {
        // A stop that changes nothing is no failure of the run.
        {"waiting job", "en", 1, nullptr, "Print job remains in the spooler.", "IDOK", 0, false, true},
        // Without a driver nothing counts as removed: the run ends with 134
        // and leaves the Uninstall entry.
        {"no driver", "en", 0, "[Driver]\r\n", "Failed to remove the printer. Restart the system and retry.", "IDOK",
         4, true, true},
        // The Japanese table has no name for the maker's key: it stays.
        {"Japanese", "ja", 0, nullptr, "プリンタドライバの削除が終了しました。", "IDNO", 0, true, true},
        {"English", "en", 0, nullptr, "Printer driver removed.", "IDNO", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ / "m");
        json machine = ExampleMachine("windows8-installed.json");
        machine["uiLanguage"] = c.language;
        machine["printers"][1]["jobs"] = c.jobs;
        machine["registry"] = {{makerKey, {{"Keep", {{"type", "REG_SZ"}, {"data", "1"}}}}},
                               {statusKey, {{"Window", {{"type", "REG_DWORD"}, {"data", 1}}}}},
                               {kUninstallKey, {{"DisplayName", {{"type", "REG_SZ"}, {"data", "x"}}}}}};
        if (c.description)
            for (json& f : machine["files"])
                if (f["path"] == "D:\\Setup\\PLAXEN\\64DRV_1.INI") f = {{"path", f["path"]}, {"text", c.description}};
        Machine(machine);
        const json start = DumpJson();
        const bool ja = std::string(c.language) == "ja";
        json script = json::array({json{{"dialog", 102}, {"do", json::array({json{{"click", 1}}, json{{"click", 2}}})}},
                                   json{{"messagebox", ja ? "ドライバ設定情報を保存しましたか" : "Is driver setting"},
                                        {"answer", "IDYES"}},
                                   json{{"messagebox", c.message}, {"answer", c.answer}}});
        std::vector<json> t;
        ASSERT_EQ(Denvik(script, "U9", t), c.status) << t.back().dump();
        // A stop leaves the dialog open for Cancel; a run that began closes it.
        EXPECT_EQ(t.back()["unused_steps"], 0);
        json after = DumpJson();
        if (!c.changed) {
            EXPECT_EQ(after, start);
            continue;
        }
        EXPECT_EQ(after["registry"].contains(makerKey), c.makerKeyStays);
        EXPECT_FALSE(after["registry"].contains(statusKey));  // deleted in every run that removes
        EXPECT_EQ(after["registry"].contains(kUninstallKey), c.description != nullptr);
    }
}

// An uninstall registers the driver's DLLs in the version folder for
// deletion at the next restart; the user declines the restart and installs
// again. Another program registers its own deletion and one of the driver's
// help file in other case, before the install or while the install is held
// at the driver's store (the list then changes after the install read it).
// The install takes back the deletions of the files it placed and no other:
// the restart deletes only the other program's file, and the new printer
// prints.
TEST_F(SequencesRunTest, ARestartAfterAnUninstallAndANewInstallKeepsThePrinterPrinting) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "registered while the install is held at the driver's store"
                          : "registered before the install");
        std::filesystem::remove_all(dir_ / "m");
        env_.clear();
        InstallLabelPrinter();
        UninstallLabelPrinter();
        const std::string v3 = std::string(kDriverDir) + "3\\";
        EXPECT_EQ(DumpJson()["registry"][kPending]["PendingFileRenameOperations"]["data"],
                  json({"\\??\\" + v3 + "QXDRV.DLL", "", "\\??\\" + v3 + "QXDRV1.DLL"}));
        Machine(json::parse(R"({"files": [{"path": "C:\\Windows\\stale.dll", "text": "old"}]})"));
        auto registerDeletions = [&] {
            qx::sim::SimSystem machine(dir_ / "m");
            machine.MakeCurrent();
            ASSERT_TRUE(MoveFileExA("C:\\Windows\\stale.dll", nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
            ASSERT_TRUE(MoveFileExA("c:\\windows\\SYSTEM32\\spool\\drivers\\x64\\3\\qxdrv.hlp", nullptr,
                                    MOVEFILE_DELAY_UNTIL_REBOOT));
        };
        if (held) {
            const std::filesystem::path hold = dir_ / "hold";
            std::filesystem::remove_all(hold);
            std::filesystem::create_directories(hold);
            env_ = "QX_HOLD_CREATION=driver:" + hold.string();
            std::future<void> install = std::async(std::launch::async, [this] { InstallLabelPrinterAgain(); });
            while (!std::filesystem::exists(hold / "held") &&
                   install.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            }
            registerDeletions();
            std::ofstream(hold / "go").close();
            install.get();
        } else {
            registerDeletions();
            InstallLabelPrinterAgain();
        }
        EXPECT_EQ(DumpJson()["registry"][kPending]["PendingFileRenameOperations"]["data"],
                  json({"\\??\\C:\\Windows\\stale.dll"}));
        const std::string reboot = (dir_ / "reboot.txt").string();
        ASSERT_EQ(Run(Qxmachine() + " reboot > " + reboot), 0);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(reboot).rdbuf()), {}),
                  "1 files deleted at restart\n");
        const json d = DumpJson();
        EXPECT_FALSE(HasFile(d, "C:\\Windows\\stale.dll"));
        EXPECT_FALSE(d["registry"].value(kPending, json::object()).contains("PendingFileRenameOperations"));
        for (const char* f : {"QXDRV.DLL", "QXDRV1.DLL", "QXDRV.HLP"}) EXPECT_TRUE(HasFile(d, v3 + f)) << f;

        std::ofstream(dir_ / "job.json")
            << R"({"printer": {"name": "Label printer"}, "pages": [[{"op": "fill", "rect": [8, 16, 24, 20]}]]})";
        ASSERT_EQ(Run(std::string(QX_BIN_DIR) + "/qxprint " + (dir_ / "job.json").string() + " --root " +
                      (dir_ / "m").string() + " -o " + (dir_ / "out.kvml").string() + " 2> " +
                      (dir_ / "errors.txt").string()),
                  0)
            << std::ifstream(dir_ / "errors.txt").rdbuf();
        std::ifstream in(dir_ / "out.kvml", std::ios::binary);
        const std::string out((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(out.find("\x1b" "A"), std::string::npos);  // the label's start
    }
}

TEST_F(SequencesRunTest, AFailedDriverStepEndsTheRunWithoutCompletion) {
    // The medium lacks one of the driver's files.
    json machine = ExampleMachine("windows8.json");
    json files = json::array();
    for (const json& f : machine["files"])
        if (f["path"] != "D:\\Setup\\PLAXEN\\DRIVER\\QXBAR.DLL") files.push_back(f);
    machine["files"] = files;
    Machine(machine);
    std::vector<json> t;
    json install = json::parse(R"([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}]},
        {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"click": 1}]},
        {"messagebox": "FILE[QXBAR.DLL] was failed in the copy.", "answer": "IDOK"}
    ])");
    ASSERT_EQ(Denvik(install, "I9", t), 4);
    EXPECT_EQ(t.back()["unused_steps"], 0);  // no completion message; the dialog closed
    const json d = DumpJson();
    EXPECT_EQ(d["printers"], json::array());
    EXPECT_EQ(d["drivers"], json::array());
    // No values for a printer that is not there, no Uninstall entry; the
    // spooler is restarted all the same.
    EXPECT_FALSE(d["registry"].contains(std::string(kPrinters) + "Label 1\\PrinterDriverData"));
    EXPECT_FALSE(d["registry"].contains(std::string(kPrinters) + "Label 1"));
    EXPECT_FALSE(d["registry"].contains(kUninstallKey));
    EXPECT_EQ(Launches(d), json({"stop spooler", "start spooler"}));
}

// With the disk filling at some write of the install (the registry's saves
// among them), the run never shows the completion message and ends with 0
// unless the printer and the Uninstall entry are stored: a printer value or
// an entry that cannot be saved is said instead, and the run ends with 4. The smallest number of
// writes that lets the install complete is searched for, and the runs just
// short of it, whose last saves fail, are looked at too.
TEST_F(SequencesRunTest, AFullDiskNeverEndsInTheCompletionMessageWithoutThePrinterAndEntry) {
    const json machine = ExampleMachine("windows8.json");
    json install = json::parse(R"([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}, {"click": 2}]},
        {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"click": 1}]},
        {"messagebox": "", "answer": "IDOK"}, {"messagebox": "", "answer": "IDOK"}, {"messagebox": "", "answer": "IDOK"}
    ])");
    // Answers whether the run with `writes` writes of room reported completion.
    auto completes = [&](int writes) {
        SCOPED_TRACE("room for " + std::to_string(writes) + " writes");
        std::filesystem::remove_all(dir_ / "m");
        Machine(machine);
        env_ = "QX_FAIL_WRITES_AFTER=" + std::to_string(writes);
        std::vector<json> t;
        const int status = Denvik(install, "I9", t);
        env_.clear();
        const bool claimed = Entry(t, "messagebox", "New printer settings saved.") != nullptr;
        // Status 0 comes with the completion only (the failures end with 4,
        // or with 3 where the script expects a dialog the stop never shows).
        EXPECT_EQ(status == 0, claimed) << status;
        const json d = DumpJson();
        if (claimed) {
            EXPECT_NE(Find(d["printers"], "Label 1"), nullptr);
            EXPECT_TRUE(d["registry"]
                            .value(std::string(kPrinters) + "Label 1\\PrinterDriverData", json::object())
                            .contains("SyncPrint"));
            EXPECT_TRUE(d["registry"].contains(kUninstallKey));
        }
        return claimed;
    };
    EXPECT_FALSE(completes(0));
    int low = 0, high = 1000;  // no completion with `low` writes, completion with `high`
    ASSERT_TRUE(completes(high));
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (completes(mid) ? high : low) = mid;
    }
    for (int writes = high - 2; writes > 0 && writes >= high - 4; --writes) EXPECT_FALSE(completes(writes));
}

// An install killed between its spooler's stop and start leaves the spooler
// stopped. The restart starts it, and the next install completes. The kill
// point is the first after the stop's launch is recorded: the smallest one
// whose machine records that launch.
TEST_F(SequencesRunTest, ARestartStartsTheSpoolerAnInstallKilledWhileItWasStoppedLeft) {
    const json machine = ExampleMachine("windows8.json");
    auto install = [](const char* printer) {
        json script = json::parse(R"([
            {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, ""]}, {"click": 1}, {"click": 2}]},
            {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
            {"dialog": 9001, "do": [{"click": 1}]},
            {"messagebox": "", "answer": "IDOK"}, {"messagebox": "", "answer": "IDOK"}
        ])");
        script[0]["do"][1]["replace"][1] = printer;
        return script;
    };
    // The machine once the install was killed at `write`.
    auto killedAt = [&](int write) {
        std::filesystem::remove_all(dir_ / "m");
        Machine(machine);
        env_ = "QX_KILL_AT_WRITE=" + std::to_string(write);
        std::vector<json> t;
        Denvik(install("Label 1"), "I9", t);
        env_.clear();
        return DumpJson();
    };
    auto stopRecorded = [](const json& d) { return Launches(d).dump().find("stop spooler") != std::string::npos; };
    int low = 0, high = 1000;  // the stop not recorded when killed at `low`, recorded at `high`
    ASSERT_FALSE(stopRecorded(killedAt(low)));
    ASSERT_TRUE(stopRecorded(killedAt(high)));
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (stopRecorded(killedAt(mid)) ? high : low) = mid;
    }
    SCOPED_TRACE("killed at write " + std::to_string(high));
    json d = killedAt(high);
    ASSERT_EQ(Launches(d).back(), "stop spooler");
    ASSERT_FALSE(d["spoolerRunning"]);

    ASSERT_EQ(Run(Qxmachine() + " reboot > " + (dir_ / "reboot.txt").string()), 0);
    d = DumpJson();
    EXPECT_TRUE(d["spoolerRunning"]);
    std::vector<json> t;
    EXPECT_EQ(Denvik(install("Label 2"), "I9", t), 0);
    EXPECT_NE(Entry(t, "messagebox", "New printer settings saved."), nullptr);
    EXPECT_NE(Find(DumpJson()["printers"], "Label 2"), nullptr);
}

// With the disk filling at each write of an uninstall in turn, the run shows
// its completion and ends with 0 only with everything it removes gone;
// otherwise it ends with message 134 and status 4 and keeps its Uninstall
// entry. A full uninstall removes the printers, the driver, the keys and the
// entry; a partial one the selected printer and the status monitor's key.
// A full run that failed at its last keys is run again, as from Add or
// Remove Programs: it finds them gone or removes them, and completes.
TEST_F(SequencesRunTest, AFullDiskAtAnyWriteOfTheUninstallNeverEndsInCompletionWithSomethingLeft) {
    const std::string statusKey = "HKEY_USERS\\.DEFAULT\\Software\\ZEPA\\QXMDLStatusMon";
    const std::string makerKey = "HKEY_USERS\\.DEFAULT\\Software\\ZEPA";
    const std::string serviceKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\QXMDL";
    struct Case {
        const char* what;
        const char* machine;
        json install;
        json select;  // the main dialog's actions before OK
        const char* question;
        const char* done;
        const char* failed;
        std::vector<std::string> removed;  // the keys the completion stands for
        json printersLeft;
        bool runAgain;
    };
    const Case cases[] = {
        {"full", "windows8.json", json::parse(R"([
            {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}]},
            {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
            {"dialog": 9001, "do": [{"click": 1}]},
            {"messagebox": "New printer settings saved.", "answer": "IDOK"}])"),
         json::array(), "Is driver setting information saved?", "Printer driver removed.",
         "Failed to remove the printer.", {kUninstallKey, statusKey, makerKey, serviceKey, serviceKey + "\\Enum"},
         json::array(), true},
        {"partial", "windows7.json", json::parse(R"([
            {"dialog": 102, "do": [{"click": 1718}, {"select": [1007, 0]}, {"replace": [1008, "Shop"]}, {"click": 1}]},
            {"dialog": 140, "do": [{"replace": [1053, "3"]}, {"click": 1}]},
            {"dialog": 136, "do": [{"click": 1039}, {"click": 1037}]},
            {"dialog": 137, "do": [{"click": 1715}, {"click": 1}]},
            {"messagebox": "プリンタの設定が更新されました。", "answer": "IDOK"}])"),
         json::parse(R"([{"ctrlclick": [1007, 1]}])"), "ドライバ設定情報を保存しましたか",
         "プリンタドライバの削除が終了しました", "プリンタの削除が失敗しました", {statusKey},
         json({"Shop_0001", "Shop_0003"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ / "m");
        std::filesystem::remove_all(dir_ / "installed");
        Machine(c.machine);
        std::vector<json> t;
        ASSERT_EQ(Denvik(c.install, "I9", t), 0);
        json settings = {{"registry", json::object()}};
        for (const std::string& key : {statusKey, makerKey, serviceKey, serviceKey + "\\Enum"})
            settings["registry"][key] = {{"Value", {{"type", "REG_SZ"}, {"data", "1"}}}};
        Machine(settings);
        ASSERT_TRUE(DumpJson()["registry"].contains(kUninstallKey));
        std::filesystem::copy(dir_ / "m", dir_ / "installed", std::filesystem::copy_options::recursive);
        auto restore = [&] {
            std::filesystem::remove_all(dir_ / "m");
            std::filesystem::copy(dir_ / "installed", dir_ / "m", std::filesystem::copy_options::recursive);
        };
        json main = c.select;
        main.push_back({{"click", 1}});
        main.push_back({{"click", 2}});
        json failing = {{{"dialog", 102}, {"do", main}}, {{"messagebox", c.question}, {"answer", "IDYES"}}};
        json completing = failing;
        for (int i = 0; i < 6; ++i) failing.push_back({{"messagebox", ""}, {"answer", "IDOK"}});
        completing.push_back({{"messagebox", c.done}, {"answer", "IDNO"}});
        auto expectAllRemoved = [&] {
            const json d = DumpJson();
            EXPECT_EQ(Names(d["printers"]), c.printersLeft);
            EXPECT_EQ(Find(d["drivers"], "ZEPA PLAXEN 305dpi") != nullptr, !c.printersLeft.empty());
            for (const std::string& key : c.removed) EXPECT_FALSE(d["registry"].contains(key)) << key;
        };

        int writes = 0;
        for (;; ++writes) {
            SCOPED_TRACE("room for " + std::to_string(writes) + " writes");
            ASSERT_LT(writes, 200);
            restore();
            env_ = "QX_FAIL_WRITES_AFTER=" + std::to_string(writes);
            t.clear();
            const int status = Denvik(failing, "U9", t);
            env_.clear();
            if (Entry(t, "messagebox", c.done)) {
                expectAllRemoved();  // the first completion: with room for every write
                break;
            }
            EXPECT_EQ(status, 4);
            EXPECT_NE(Entry(t, "messagebox", c.failed), nullptr);
            EXPECT_TRUE(DumpJson()["registry"].contains(kUninstallKey));
        }
        // Room for every write: the completion, with everything removed.
        restore();
        t.clear();
        EXPECT_EQ(Denvik(completing, "U9", t), 0);
        EXPECT_EQ(t.back()["unused_steps"], 0);
        expectAllRemoved();
        if (!c.runAgain) continue;

        // The last writes delete the keys; a run that failed there completes
        // when run again.
        for (int room = writes - 4; room < writes; ++room) {
            SCOPED_TRACE("room for " + std::to_string(room) + " writes, then a second run");
            restore();
            env_ = "QX_FAIL_WRITES_AFTER=" + std::to_string(room);
            t.clear();
            EXPECT_EQ(Denvik(failing, "U9", t), 4);
            env_.clear();
            t.clear();
            EXPECT_EQ(Denvik(completing, "U9", t), 0);
            EXPECT_EQ(t.back()["unused_steps"], 0);
            expectAllRemoved();
        }
    }
}

TEST_F(SequencesRunTest, UsbInterfaceOffersThePackageToThePresentPrinter) {
    json machine = ExampleMachine("windows8.json");
    machine["devices"] = json::parse(R"([
        {"instanceId": "USB\\VID_2F1A&PID_0016\\0001", "class": "USB", "hardwareIds": ["USB\\Vid_2F1A&Pid_0016"],
         "present": true},
        {"instanceId": "USB\\VID_2F1A&PID_0016\\0002", "class": "USB", "hardwareIds": ["USB\\Vid_2F1A&Pid_0016"],
         "present": false}
    ])");
    Machine(machine);
    std::vector<json> t;
    json install = json::parse(R"([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}]},
        {"dialog": 136, "do": [{"click": 1041}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"click": 1}]},
        {"messagebox": "New printer settings saved.", "answer": "IDOK"}
    ])");
    // Started with another current folder, on another drive: the package is
    // still found beside the installer.
    ASSERT_EQ(Denvik(install, "I9", t, "--cwd 'C:\\'"), 0);
    const json d = DumpJson();
    ASSERT_EQ(d["printers"].size(), 1u);
    EXPECT_EQ(d["printers"][0]["port"], "QXPM_UI_001:");
    ASSERT_EQ(d["devices"].size(), 2u);
    EXPECT_EQ(d["devices"][0]["driverInf"], "D:\\Setup\\USB\\QXUSB.INF");  // the first WDM entry's INF
    EXPECT_EQ(d["devices"][1]["driverInf"], "");                         // not present
}

TEST_F(SequencesRunTest, SpoolerCommandsThatCannotStartStopTheRun) {
    // Install on Windows 8: everything up to the spooler's restart stays, but
    // the run stops before its completion and Uninstall entry.
    json machine = ExampleMachine("windows8.json");
    machine["missingTools"] = {"net"};
    Machine(machine);
    std::vector<json> t;
    json install = json::parse(R"js([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}, {"click": 2}]},
        {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"click": 1}]},
        {"messagebox": "An error occurred during the delete operation.(2)", "answer": "IDOK"}
    ])js");
    // Status 4 is one line: the try that failed, the machine, the transcript.
    const std::string errors = (dir_ / "errors.txt").string();
    auto said = [&] {
        std::ifstream in(errors);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    auto line = [&](const char* what) {
        return "denvik: failed at the last attempt: " + std::string(what) + " (machine " + (dir_ / "m").string() +
               "; transcript " + (dir_ / "t.jsonl").string() + ")\n";
    };
    ASSERT_EQ(Denvik(install, "I9 2>" + errors, t), 4);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    EXPECT_EQ(said(), line("the install"));
    json d = DumpJson();
    EXPECT_EQ(Names(d["printers"]), json({"Label 1"}));
    EXPECT_FALSE(d["registry"].contains(kUninstallKey));

    // Uninstall on Windows 8: the printers have been moved to LPT1: when the
    // spooler cannot be stopped, and nothing else is removed.
    std::filesystem::remove_all(dir_ / "m");
    machine = ExampleMachine("windows8-installed.json");
    machine["missingTools"] = {"net"};
    Machine(machine);
    const json start = DumpJson();
    t.clear();
    json uninstall = json::parse(R"js([
        {"dialog": 102, "do": [{"click": 1}, {"click": 2}]},
        {"messagebox": "Is driver setting information saved?", "answer": "IDYES"},
        {"messagebox": "An error occurred during the delete operation.(2)", "answer": "IDOK"}
    ])js");
    ASSERT_EQ(Denvik(uninstall, "U9 2>" + errors, t), 4);
    EXPECT_EQ(t.back()["unused_steps"], 0);
    EXPECT_EQ(said(), line("the uninstall"));
    d = DumpJson();
    for (const json& p : d["printers"])
        EXPECT_EQ(p["port"], p["name"] == "Office" ? "LPT2:" : "LPT1:") << p;
    EXPECT_EQ(d["drivers"], start["drivers"]);
    EXPECT_EQ(d["monitors"], start["monitors"]);
}

// A full uninstall leaves what another installed driver still uses: the
// language monitor it names (busy; its DLL stays loaded, so the DLL cannot be
// deleted and the run ends with 1014/1015 and 134), the maker's port
// monitors while its printer prints to one of their ports (118, answered
// OK for each description driver: nothing of them is removed), and a port
// monitor it names (1022 for each description driver; the uninstall goes on
// to its completion, yet keeps its Uninstall entry and ends with 4).
TEST_F(SequencesRunTest, AFullUninstallKeepsTheMonitorsAnotherDriverUses) {
    const json install = json::parse(R"([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}]},
        {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"click": 1}]},
        {"messagebox": "New printer settings saved.", "answer": "IDOK"}
    ])");
    struct Case {
        const char* what;
        const char* monitor;  // the other driver's language monitor
        const char* port;     // its printer's port
        json messages;        // after the question about the settings
        int status;
        bool languageMonitorKept, portMonitorsKept, portKept, entryKept;
    } const cases[] = {
        {"shared language monitor", "ZEPA QX Language Monitor", "LPT2:",
         json::parse(R"([{"messagebox": "File [QXLMNT.DLL] was failed to delete.", "answer": "IDOK"},
                         {"messagebox": "Failed to remove the printer.", "answer": "IDOK"}])"),
         4, true, false, false, true},
        {"port in use", "", "QXPMLAN_001:",
         json::parse(R"([{"messagebox": "Port [QXPMLAN] already in use and cannot be deleted.", "answer": "IDOK"},
                         {"messagebox": "Port [QXPMLAN] already in use and cannot be deleted.", "answer": "IDOK"},
                         {"messagebox": "Printer driver removed.", "answer": "IDNO"}])"),
         0, false, true, true, false},
        {"port monitor in use", "ZEPA QX LAN Port", "LPT2:",
         json::parse(R"([{"messagebox": "PortMonitor [ZEPA QX LAN Port] was failed to delete.", "answer": "IDOK"},
                         {"messagebox": "PortMonitor [ZEPA QX LAN Port] was failed to delete.", "answer": "IDOK"},
                         {"messagebox": "Printer driver removed.", "answer": "IDNO"}])"),
         4, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ / "m");
        Machine(ExampleMachine("windows8.json"));
        std::vector<json> t;
        ASSERT_EQ(Denvik(install, "I9", t), 0);
        json other = {{"drivers", {{{"name", "ZEPA OTHER"}, {"driverPath", "OTHER.DLL"}, {"monitor", c.monitor}}}},
                      {"printers", {{{"name", "Other"}, {"driver", "ZEPA OTHER"}, {"port", c.port}}}}};
        Machine(other);
        const json before = DumpJson();

        json uninstall = json::parse(R"([
            {"dialog": 102, "do": [{"click": 1}]},
            {"messagebox": "Is driver setting information saved?", "answer": "IDYES"}
        ])");
        for (const json& m : c.messages) uninstall.push_back(m);
        t.clear();
        ASSERT_EQ(Denvik(uninstall, "U9", t), c.status) << json(t).dump(1);
        EXPECT_EQ(t.back()["unused_steps"], 0);
        const json d = DumpJson();
        EXPECT_EQ(Names(d["drivers"]), json({"ZEPA OTHER"}));
        ASSERT_EQ(d["printers"].size(), 1u);
        EXPECT_EQ(d["printers"][0]["port"], c.port);
        const bool lm = Find(d["monitors"], "ZEPA QX Language Monitor") != nullptr;
        EXPECT_EQ(lm, c.languageMonitorKept);
        EXPECT_EQ(HasFile(d, "C:\\Windows\\System32\\QXLMNT.DLL"), c.languageMonitorKept);
        for (const char* m : {"ZEPA QX LAN Port", "ZEPA QX COM Port", "ZEPA QX LPT Port", "ZEPA QX USB Port"})
            EXPECT_EQ(Find(d["monitors"], m) != nullptr, c.portMonitorsKept) << m;
        // A monitor is never left registered without its DLL.
        for (const json& m : d["monitors"])
            EXPECT_TRUE(m["name"] == "Local Port" || HasFile(d, "C:\\Windows\\System32\\" + m["dll"].get<std::string>()))
                << m;
        EXPECT_EQ(Find(d["ports"], "QXPMLAN_001:") != nullptr, c.portKept);
        EXPECT_EQ(d["registry"].contains(kUninstallKey), c.entryKept);
    }
}

// A full uninstall passes over a driver or monitor file whose deletion is
// refused with access denied (a folder at its name): the folder stays, and
// the run completes without its entry. A read-only driver, monitor or
// language-monitor file is no such refusal: it is made writable and goes.
TEST_F(SequencesRunTest, AFullUninstallPassesOverWhatAccessIsDeniedToAndRemovesReadOnlyFiles) {
    const std::vector<std::string> files = {std::string(kDriverDir) + "3\\QXDRV.HLP",
                                            "C:\\Windows\\System32\\QXPMCOM.DLL",
                                            "C:\\Windows\\System32\\QXLMNT.DLL"};
    for (const bool folders : {true, false}) {
        SCOPED_TRACE(folders ? "folders at the files' names" : "read-only files");
        std::filesystem::remove_all(dir_ / "m");
        InstallLabelPrinter();
        json machine = {{"files", json::array()}};
        for (const std::string& f : files) machine["files"].push_back({{"path", f}, {"text", "x"}, {"readOnly", true}});
        Machine(machine);
        auto host = [&](std::string path) {
            std::replace(path.begin(), path.end(), '\\', '/');
            return dir_ / "m" / path.substr(0, 1) / path.substr(3);
        };
        // The language monitor's DLL is not passed over: only the others get a folder.
        if (folders)
            for (size_t i = 0; i < 2; ++i) {
                std::filesystem::remove(host(files[i]));
                std::filesystem::create_directory(host(files[i]));
            }
        UninstallLabelPrinter();
        const json d = DumpJson();
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_FALSE(HasFile(d, files[i])) << files[i];
            EXPECT_EQ(std::filesystem::is_directory(host(files[i])), folders && i < 2) << files[i];
        }
        EXPECT_FALSE(d["registry"].contains(kUninstallKey));
        EXPECT_EQ(Names(d["monitors"]), json({"Local Port"}));
    }
}

// A 32-bit machine installs into its own environment and gets back to its
// start, as the 64-bit one does.
TEST_F(SequencesRunTest, AnX86MachineInstallsAndUninstalls) {
    json machine = ExampleMachine("windows8.json");
    machine["os"]["arch"] = "x86";
    Machine(machine);
    const json start = DumpJson();
    std::vector<json> t;
    ASSERT_EQ(Denvik(json::parse(R"([
        {"dialog": 102, "do": [{"select": [1007, 0]}, {"replace": [1008, "Label 1"]}, {"click": 1}]},
        {"dialog": 136, "do": [{"click": 1040}, {"click": 1037}]},
        {"dialog": 9001, "do": [{"key": "ENTER"}]},
        {"messagebox": "New printer settings saved.", "answer": "IDOK"}
    ])"), "I9", t), 0) << json(t).dump(1);  // Enter in the port monitor's dialog presses its OK
    json d = DumpJson();
    const std::string folder = "C:\\Windows\\System32\\spool\\drivers\\w32x86\\";
    const json* driver = Find(d["drivers"], "ZEPA PLAXEN 305dpi");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ((*driver)["driverPath"], folder + "3\\QXDRV.DLL");
    EXPECT_TRUE(HasFile(d, folder + "3\\QXDRV1.DLL"));
    EXPECT_TRUE(d["registry"].contains(
        "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\"
        "Version-3\\ZEPA PLAXEN 305dpi"));
    EXPECT_EQ(Names(d["printers"]), json({"Label 1"}));
    EXPECT_TRUE(d["registry"].contains(kUninstallKey));

    t.clear();
    ASSERT_EQ(Denvik(json::parse(R"([
        {"dialog": 102, "do": [{"click": 1}]},
        {"messagebox": "Is driver setting information saved?", "answer": "IDYES"},
        {"messagebox": "Printer driver removed.", "answer": "IDNO"}
    ])"), "U9", t), 0) << json(t).dump(1);
    d = DumpJson();
    EXPECT_EQ(d["registry"][kPending]["PendingFileRenameOperations"]["data"],
              json({"\\??\\" + folder + "3\\QXDRV.DLL", "", "\\??\\" + folder + "3\\QXDRV1.DLL"}));
    for (const char* area : {"drivers", "printers", "monitors", "ports"}) EXPECT_EQ(d[area], start[area]) << area;
    EXPECT_FALSE(d["registry"].contains(kUninstallKey));
    for (const json& f : d["files"])
        EXPECT_NE(f["path"].get<std::string>().rfind(folder, 0), 0u) << f["path"];
}
