// Whole install and uninstall runs of denvik on qxmachine machines, driven
// by UI scripts and checked against the machine's dump.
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
        bool changed;          // the machine changed
        bool makerKeyStays;
    };
    const Case cases[] = {
        {"waiting job", "en", 1, nullptr, "Print job remains in the spooler.", "IDOK", false, true},
        // Without a driver nothing counts as removed: the run ends with 134
        // and leaves the Uninstall entry.
        {"no driver", "en", 0, "[Driver]\r\n", "Failed to remove the printer. Restart the system and retry.", "IDOK",
         true, true},
        // The Japanese table has no name for the maker's key: it stays.
        {"Japanese", "ja", 0, nullptr, "プリンタドライバの削除が終了しました。", "IDNO", true, true},
        {"English", "en", 0, nullptr, "Printer driver removed.", "IDNO", true, false},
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
        ASSERT_EQ(Denvik(script, "U9", t), 0) << t.back().dump();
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
