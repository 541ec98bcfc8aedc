// Install, printing preferences and print as one flow on one machine, each
// step the program a user runs: the driver installer sets "Label printer"
// up, qxui's printing preferences choose its settings, qxprint prints.
// Nothing here writes what one of them stores.
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "tests/installer/driver/denvik_program.h"
#include "tests/tools/qxprint/support/devmode_members.h"
#include "tests/tools/qxprint/support/qxprint_fixture.h"

namespace {

using qxtest::Esc;

class PrintFlow : public DenvikProgramTest {
protected:
    // Printing preferences of "Label printer" answered by `script`; the
    // exit status.
    int Preferences(const std::string& script) {
        std::ofstream(dir_ / "setup.json") << R"({"printer": {"name": "Label printer"}})";
        std::ofstream(dir_ / "prefs.json") << script;
        return Run("QX_UI_SCRIPT=" + (dir_ / "prefs.json").string() + " QX_UI_TRANSCRIPT=" +
                   (dir_ / "prefs.jsonl").string() + " " + QX_BIN_DIR + "/qxui preferences --root " +
                   (dir_ / "m").string() + " --setup " + (dir_ / "setup.json").string() + " --report " +
                   (dir_ / "report.json").string());
    }

    // The stream qxprint writes for a one-fill job of `head` (the job
    // file's printer and job members); empty when it fails. What it says on
    // standard error goes to `said`.
    std::string Print(const std::string& head) {
        std::ofstream(dir_ / "job.json") << "{" + head + R"(, "pages": [[{"op": "fill", "rect": [8, 16, 24, 20]}]]})";
        std::filesystem::remove(dir_ / "out.kvml");
        const std::string out = (dir_ / "out.kvml").string();
        const int status = Run(std::string(QX_BIN_DIR) + "/qxprint " + (dir_ / "job.json").string() + " --root " +
                               (dir_ / "m").string() + " -o " + out + " 2> " + (dir_ / "said.txt").string());
        std::ifstream err(dir_ / "said.txt");
        said.assign(std::istreambuf_iterator<char>(err), {});
        if (status != 0) return {};
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Whether the last printing preferences used every step of their script.
    bool ScriptUsed() {
        std::ifstream transcript(dir_ / "prefs.jsonl");
        bool used = false;
        for (std::string line; std::getline(transcript, line);) {
            const json event = json::parse(line);
            if (event.value("event", "") == "end") used = event.value("unused_steps", 1) == 0;
        }
        return used;
    }

    // The devmode the last printing preferences gave, as an application
    // passes it back: every field as a member of job.devmode.
    json PreferencesDevmode() {
        std::ifstream report(dir_ / "report.json");
        return qxtest::WholeDevmodeMembers(json::parse(report).at("devmode").get<std::string>());
    }

    // Document properties of "Label printer" with a job devmode of these
    // members as qxui's setup, closed with OK: the devmode the sheet hands
    // back (hex), empty when qxui fails; what it says goes to `said`.
    std::string Document(const json& members) {
        std::ofstream(dir_ / "document.json")
            << json{{"printer", {{"name", "Label printer"}}}, {"job", {{"devmode", members}}}}.dump();
        std::ofstream(dir_ / "ok.json") << R"([{"sheet": true, "do": [{"ok": true}]}])";
        std::filesystem::remove(dir_ / "shown.json");
        const int status = Run("QX_UI_SCRIPT=" + (dir_ / "ok.json").string() + " QX_UI_TRANSCRIPT=" +
                               (dir_ / "document.jsonl").string() + " " + QX_BIN_DIR +
                               "/qxui document --root " + (dir_ / "m").string() + " --setup " +
                               (dir_ / "document.json").string() + " --report " + (dir_ / "shown.json").string() +
                               " 2> " + (dir_ / "said.txt").string());
        std::ifstream err(dir_ / "said.txt");
        said.assign(std::istreambuf_iterator<char>(err), {});
        if (status != 0) return {};
        std::ifstream report(dir_ / "shown.json");
        return json::parse(report).at("devmode").get<std::string>();
    }

    // The job file's member for the printer and for a job devmode of these
    // members (none for null).
    static std::string WithDevmode(const json& members) {
        const std::string printer = R"("printer": {"name": "Label printer"})";
        return members.is_null() ? printer : printer + R"(, "job": {"devmode": )" + members.dump() + "}";
    }

    // The printer's default devmode as the machine stores it.
    std::string StoredDefault() {
        const json keys = DumpJson()["registry"];
        return keys.at("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Label printer")
            .at("Default DevMode")
            .at("hex");
    }

    std::string said;
};

TEST_F(PrintFlow, WhatPrintingPreferencesChoosePrints) {
    InstallLabelPrinter();
    const json installed = DumpJson();
    const std::string labelPrinter = R"("printer": {"name": "Label printer"})";
    // The installed printer's own settings: speed row 3 ("4" inches a
    // second), the first registered paper, 63 x 58 mm (756 x 696 dots).
    const std::string standard = Esc("CS4"), firstPaper = Esc("A106960756");

    // Cancel keeps the printer as installed, and what it prints.
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 6]}, {"cancel": true}]}])"), 0);
    const json cancelled = DumpJson();
    for (const char* part : {"printers", "drivers", "ports"})
        EXPECT_TRUE(cancelled[part] == installed[part]) << part << " changed";
    std::string s = Print(labelPrinter);
    EXPECT_NE(s.find(standard), std::string::npos);
    EXPECT_NE(s.find(firstPaper), std::string::npos);

    // OK with speed row 6 ("8" inches a second on a 305 dpi head) prints
    // with it next time.
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 6]}, {"ok": true}]}])"), 0);
    s = Print(labelPrinter);
    EXPECT_NE(s.find(Esc("CS8")), std::string::npos);
    EXPECT_NE(s.find(firstPaper), std::string::npos);

    // A label chosen in printing preferences, the second registered paper
    // (107 x 200 mm, cut to the printer's widest and longest label, 1248 x
    // 2400 dots), stays when a job's devmode names the copies alone.
    const std::string secondPaper = Esc("A124001248");
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 111}, {"select": [1005, 1]}, {"ok": true}]}])"), 0);
    s = Print(labelPrinter + R"(, "job": {"devmode": {"Copies": 2}})");
    EXPECT_NE(s.find(secondPaper), std::string::npos);
    EXPECT_NE(s.find(Esc("CS8")), std::string::npos);
    EXPECT_NE(s.find(Esc("Q2")), std::string::npos);

    // The same on a printer the job file adds beside it, its label chosen
    // by the job file's printer.devmode.
    s = Print(R"("printer": {"name": "Second", "add": true, "devmode": {"PaperID": 259}},
                 "job": {"devmode": {"Copies": 2}})");
    EXPECT_NE(s.find(secondPaper), std::string::npos);
    EXPECT_NE(s.find(Esc("Q2")), std::string::npos);
}

// A settings file saved from the utility page and edited by hand to hold
// values the driver does not offer is refused by the load: one box names the
// first (its section, key, value and what is valid), then the load's
// failure (qxui ends 4); the preferences stay as they were, and qxprint
// prints them.
TEST_F(PrintFlow, ASettingsFileHoldingValuesTheDriverDoesNotOfferLoadsNothing) {
    InstallLabelPrinter();
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 6]}, {"page": 102},
                                                      {"click": 1180}, {"ok": true}]},
                              {"dialog": 153, "do": [{"replace": [1176, "label.ini"]}, {"click": 1060}, {"click": 1209}]},
                              {"messagebox": "データを保存しました。", "answer": "IDOK"}])"),
              0);
    const auto path = dir_ / "m" / "C" / "Windows" / "System32" / "label.ini";
    std::string saved;
    {
        std::ifstream in(path, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        std::vector<std::pair<std::string, std::string>> edits;  // key, new value
        std::string refusal;
    };
    const Case cases[] = {
        {{{"Copies", "-5"}, {"VerticalBase", "900"}},
         "[ﾄﾞﾗｲﾊﾞ情報] Copies: -5 is not one the driver offers; valid: 1 to 32767"},
        // Registering as overlay 500 of a printer that keeps one: every
        // later print would register over slot 99.
        {{{"Overlay", "2"}, {"SaveKey", "500"}},
         "[ﾄﾞﾗｲﾊﾞ情報] SaveKey: 500 is not one the driver offers; valid: 1 (the overlay slots of OverlayMax 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        std::string file = saved;
        for (const auto& [key, value] : c.edits) {
            const size_t at = file.find("\r\n" + key + "=");
            ASSERT_NE(at, std::string::npos) << key;
            const size_t end = file.find("\r\n", at + 2);
            file.replace(at, end - at, "\r\n" + key + "=" + value);
        }
        std::ofstream(path, std::ios::binary) << file;

        ASSERT_EQ(Preferences(json::array(
                      {{{"sheet", true}, {"do", {{{"page", 102}}, {{"click", 1180}}, {{"ok", true}}}}},
                       {{"dialog", 153},
                        {"do", {{{"replace", {1178, "label.ini"}}}, {{"click", 1061}}, {{"click", 1209}}}}},
                       {{"messagebox", c.refusal}, {"answer", "IDOK"}},
                       {{"messagebox", "データを読み込む事ができませんでした。"}, {"answer", "IDOK"}}})
                                  .dump()),
                  4);  // the load failed
        std::vector<json> boxes;
        bool allUsed = false;
        std::ifstream transcript(dir_ / "prefs.jsonl");
        for (std::string line; std::getline(transcript, line);) {
            const json event = json::parse(line);
            if (event.value("event", "") == "messagebox") boxes.push_back(event);
            if (event.value("event", "") == "end") allUsed = event.value("unused_steps", 1) == 0;
        }
        EXPECT_TRUE(allUsed);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0]["text"],
                  "このファイルには、ドライバが扱えない設定値があります。ファイルのデータは読み込みません。\n" + c.refusal);
        EXPECT_EQ(boxes[0]["icon"], boxes[1]["icon"]);

        // The preferences as they were: speed row 6, one copy, no base
        // shift, no overlay (a registering job has no job header and ends
        // its page with ESC "&").
        const std::string s = Print(R"("printer": {"name": "Label printer"})");
        EXPECT_NE(s.find(Esc("CS8")), std::string::npos);
        EXPECT_NE(s.find(Esc("A3V+000H+000")), std::string::npos);
        EXPECT_NE(s.find(Esc("Q1")), std::string::npos);
        EXPECT_EQ(s.find(Esc("&")), std::string::npos);
    }
}

// A paper the paper registration dialog stores with the compatibility box
// (1178) off, whose printable height is then the label's length less its
// gap: 30.0 x 19.0 mm with gaps of 8.0 mm, 11.0 mm printable, registered in
// millimetres and again in inches. Each prints, and a settings file saved
// with both loads again and prints the paper it chose.
TEST_F(PrintFlow, APaperTheRegistrationDialogDerivesPrintsAndLoadsAgain) {
    InstallLabelPrinter();
    const std::string labelPrinter = R"("printer": {"name": "Label printer"})";
    // 300 x 190 (0.1 mm) at 305 dpi: 360 x 228 dots (91500 / 254, 57950 /
    // 254); the gap of 80, 96 dots. The inch paper comes to the same tenths
    // of a millimetre ((1181 * 254 + 500) / 1000 = 300, 748 gives 190) and
    // the same gap ((315 * 305 + 500) / 1000 = 96).
    const std::string label = Esc("A102280360"), gap = Esc("TG96");
    struct Case {
        const char* unit;  // "mm" or "inch"
        std::vector<const char*> sizes;  // width, length, gap and printable width as typed
        std::string stored;  // the paper's lines of the settings file
    };
    const Case cases[] = {
        // Centred: left (300 - 280) / 2; top 0; height 190 - 80.
        {"mm", {"30.0", "19.0", "8.0", "28.0"},
         "LabelWidth=300\r\nLabelHeight=190\r\nGapSize=80\r\nUnit=0\r\nPrintableLeft=10\r\nPrintableTop=0\r\n"
         "PrintableWidth=280\r\nPrintableHeight=110\r\n"},
        // Height 748 - 315: 433, 110 in 0.1 mm ((433 * 254 + 500) / 1000).
        {"inch", {"1.181", "0.748", "0.315", "1.102"},
         "LabelWidth=1181\r\nLabelHeight=748\r\nGapSize=315\r\nUnit=1\r\nPrintableLeft=39\r\nPrintableTop=0\r\n"
         "PrintableWidth=1102\r\nPrintableHeight=433\r\n"},
    };
    // The box off, stored: the dialog takes it from the stored settings.
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 111}, {"check": [1178, false]}, {"ok": true}]}])"), 0);
    int row = 2;  // the paper's row in list 1005: after the two the driver has
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        json dialog = {{{"replace", {1115, std::string("30x19 ") + c.unit}}}};
        if (std::string(c.unit) == "inch") dialog.push_back({{"click", 1058}});
        const int edits[] = {1053, 1080, 1054, 1070};
        for (size_t i = 0; i < c.sizes.size(); ++i) dialog.push_back({{"replace", {edits[i], c.sizes[i]}}});
        dialog.push_back({{"ok", true}});
        const json script = {{{"sheet", true},
                              {"do", {{{"page", 111}}, {{"click", 1046}}, {{"select", {1005, row++}}}, {{"ok", true}}}}},
                             {{"dialog", 114}, {"do", dialog}}};
        ASSERT_EQ(Preferences(script.dump()), 0);
        EXPECT_TRUE(ScriptUsed());
        const std::string s = Print(labelPrinter);
        EXPECT_NE(s.find(label), std::string::npos) << said;
        EXPECT_NE(s.find(gap), std::string::npos);
    }

    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"ok": true}]},
                              {"dialog": 153, "do": [{"replace": [1176, "label.ini"]}, {"click": 1060}, {"click": 1209}]},
                              {"messagebox": "データを保存しました。", "answer": "IDOK"}])"),
              0);
    EXPECT_TRUE(ScriptUsed());
    std::string saved;
    {
        std::ifstream in(dir_ / "m" / "C" / "Windows" / "System32" / "label.ini", std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const size_t section = saved.find("[PAPER0" + std::to_string(2 + i) + "]\r\n");
        ASSERT_NE(section, std::string::npos);
        EXPECT_EQ(saved.find(cases[i].stored, section), saved.find("\r\nLabelWidth=", section) + 2) << cases[i].unit;
    }

    // Another paper chosen, then the file loaded: its paper prints again.
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 111}, {"select": [1005, 0]}, {"ok": true}]}])"), 0);
    EXPECT_NE(Print(labelPrinter).find(Esc("A106960756")), std::string::npos);
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 102}, {"click": 1180}, {"ok": true}]},
                              {"dialog": 153, "do": [{"replace": [1178, "label.ini"]}, {"click": 1061}, {"click": 1209}]},
                              {"messagebox": "データを読込みました。", "answer": "IDOK"}])"),
              0);
    EXPECT_TRUE(ScriptUsed());
    EXPECT_NE(Print(labelPrinter).find(label), std::string::npos) << said;
}

// printer.devmode on a printer whose user keeps printing preferences is
// stored as asked, over the printer's own settings (the driver's defaults
// where it has none stored, never the user's preferences), while the job
// prints the preferences: qxprint says which of its fields they set instead
// (not those the preferences hold alike, nor those the job's own devmode
// sets).
TEST_F(PrintFlow, PrinterSettingsUnderAUsersPreferencesAreNamed) {
    InstallLabelPrinter();
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 6]}, {"ok": true}]}])"), 0);
    const std::string note = "qxprint: note: printer.devmode is stored as the default devmode of \"Label printer\", "
                             "but this user's printing preferences set ";
    // Offsets in the stored devmode, as hex of its little-endian bytes.
    constexpr size_t kSpeed = 446, kHorizon = 384;
    struct Case {
        const char* head;
        std::string said;
        const char* speed;  // the stored PrintSpeed afterwards
    };
    const Case cases[] = {
        {R"("printer": {"name": "Label printer", "devmode": {"HorizonBase": 7, "HeadDensity": 305}})",
         note + "HorizonBase instead for this job\n", "0200"},
        {R"("printer": {"name": "Label printer", "devmode": {"PrintSpeed": 2, "HorizonBase": 7}},
            "job": {"devmode": {"PrintSpeed": 4}})",
         note + "HorizonBase instead for this job\n", "0200"},
        {R"("printer": {"name": "Label printer", "devmode": {"PrintSpeed": 6, "VerticalBase": 0}})", "", "0600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_FALSE(Print(c.head).empty()) << said;
        EXPECT_EQ(said, c.said);
        const std::string stored = StoredDefault();
        EXPECT_EQ(stored.substr(2 * kSpeed, 4), c.speed);
        EXPECT_EQ(stored.substr(2 * kHorizon, 4), "0700");
    }
    // The speed of the preferences prints: row 6, "8" inches a second.
    EXPECT_NE(Print(R"("printer": {"name": "Label printer", "devmode": {"PrintSpeed": 2}})").find(Esc("CS8")),
              std::string::npos);
}

// printer.devmode stores its public fields as the driver merges a job's:
// each public field, stored by the job that makes the printer or over a
// default whose settings are compulsory (with private and printer-wide
// fields beside it, which a whole-devmode merge would drop), prints in that
// job and in later ones, with no devmode or an empty one, the bytes of the
// same field in a job devmode on a printer made without it. An empty job
// devmode prints what no devmode prints on every state of the installed
// printer, and under compulsory settings a stored value a job cannot set is
// refused naming the printing preferences alone.
TEST_F(PrintFlow, APrintersDefaultDevmodePrintsWhatItStores) {
    InstallLabelPrinter();
    const json three = {{"dmPaperSize", 259}, {"dmOrientation", 2}, {"dmCopies", 4}};
    struct Stored {
        const char* what;
        json before;   // printer.devmode of the job that makes the printer (null: the storing job makes it)
        json stored;   // printer.devmode stored
        json printer;  // printer.devmode of the printer made for the comparison
        json asked;    // its job devmode
        std::vector<std::string> commands;
    };
    // Paper 259 is the second registered paper, 107 x 200 mm cut to 1248 x
    // 2400 dots; landscape turns the page (ESC %1); ESC Q gives the copies.
    const Stored rows[] = {
        {"paper", nullptr, {{"dmPaperSize", 259}}, json::object(), {{"dmPaperSize", 259}}, {Esc("A124001248")}},
        {"orientation", nullptr, {{"dmOrientation", 2}}, json::object(), {{"dmOrientation", 2}}, {Esc("%1")}},
        {"copies", nullptr, {{"dmCopies", 4}}, json::object(), {{"dmCopies", 4}}, {Esc("Q4")}},
        {"over compulsory settings", {{"CompulsorySet", 1}}, three, {{"CompulsorySet", 1}}, three,
         {Esc("A124001248"), Esc("%1"), Esc("Q4")}},
        {"over compulsory settings, with LineByCommand and HeadDensity", {{"CompulsorySet", 1}},
         {{"dmPaperSize", 259}, {"dmOrientation", 2}, {"dmCopies", 4}, {"LineByCommand", 1}, {"HeadDensity", 300}},
         {{"CompulsorySet", 1}, {"LineByCommand", 1}, {"HeadDensity", 300}}, three, {Esc("%1"), Esc("Q4")}},
    };
    auto head = [](const std::string& printer, const json& stored, const json& asked) {
        json file = {{"printer", {{"name", printer}, {"add", true}}}};
        if (!stored.is_null()) file["printer"]["devmode"] = stored;
        if (!asked.is_null()) file["job"] = {{"devmode", asked}};
        const std::string text = file.dump();
        return text.substr(1, text.size() - 2);
    };
    int n = 0;
    for (const Stored& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string asked = "Asked " + std::to_string(n), stored = "Stored " + std::to_string(n++);
        const std::string expected = Print(head(asked, row.printer, row.asked));
        ASSERT_FALSE(expected.empty()) << said;
        for (const std::string& command : row.commands) EXPECT_NE(expected.find(command), std::string::npos);
        EXPECT_FALSE(expected == Print(head(asked, nullptr, nullptr)));
        if (!row.before.is_null()) ASSERT_FALSE(Print(head(stored, row.before, nullptr)).empty()) << said;
        EXPECT_TRUE(Print(head(stored, row.stored, nullptr)) == expected);
        EXPECT_EQ(said, "");
        for (const json& later : {json(nullptr), json::object()}) {
            EXPECT_TRUE(Print(head(stored, nullptr, later)) == expected) << later;
            EXPECT_EQ(said, "");
        }
    }

    // The installed printer's states: as installed, a default devmode
    // stored by a job, printing preferences (speed row 6 and the second
    // paper), those made compulsory (box 1196).
    struct State {
        const char* what;
        std::string preferences;  // the script of printing preferences (empty: none run)
        json stored;              // printer.devmode a job stores first (null: none)
    };
    const State states[] = {
        {"as installed", "", nullptr},
        {"a default devmode", "", {{"dmCopies", 3}, {"PrintSpeed", 4}}},
        {"printing preferences",
         R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 6]}, {"page": 111}, {"select": [1005, 1]},
                                    {"ok": true}]}])",
         nullptr},
        {"compulsory settings", R"([{"sheet": true, "do": [{"page": 110}, {"check": [1196, true]}, {"ok": true}]}])",
         nullptr},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        if (!state.preferences.empty()) {
            ASSERT_EQ(Preferences(state.preferences), 0);
            ASSERT_TRUE(ScriptUsed());
        }
        if (!state.stored.is_null())
            ASSERT_FALSE(Print(R"("printer": {"name": "Label printer", "devmode": )" + state.stored.dump() + "}").empty())
                << said;
        const std::string plain = Print(WithDevmode(nullptr));
        ASSERT_FALSE(plain.empty()) << said;
        EXPECT_TRUE(Print(WithDevmode(json::object())) == plain);
        EXPECT_EQ(said, "");
    }
    EXPECT_NE(Print(WithDevmode(json::object())).find(Esc("CS8")), std::string::npos);

    // The preferences' speed row 6 ("8" inches a second) is one a 203 dpi
    // head lacks (it runs at 2 to 6). Under compulsory settings a job
    // cannot set it; else its job.devmode can.
    const std::string fault = ": the printing preferences of \"Label printer\": PrintSpeed: 6 is not one the driver "
                              "offers; valid: 0 to 4 or 255 (the speeds of HeadDensity 203); choose it again in the "
                              "printing preferences";
    const struct {
        const char* preferences;
        std::string line;
    } refusals[] = {
        {"", fault + "\n"},
        {R"([{"sheet": true, "do": [{"page": 110}, {"check": [1196, false]}, {"ok": true}]}])",
         fault + ", or name it in the job file's job.devmode\n"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.preferences);
        if (*r.preferences) ASSERT_EQ(Preferences(r.preferences), 0);
        EXPECT_TRUE(Print(R"("printer": {"name": "Label printer", "devmode": {"HeadDensity": 203}})").empty());
        EXPECT_EQ(said, "qxprint: " + (dir_ / "job.json").string() + r.line);
    }
}

// An uninstall whose disk fills right after the printer's deletion is saved
// takes the user's printing preferences of the printer along in that save:
// a printer installed again under the name prints as installed, not with
// the old preferences.
TEST_F(PrintFlow, PreferencesGoWithTheirPrinterWhenTheUninstallFailsRightAfter) {
    InstallLabelPrinter();
    const std::string labelPrinter = R"("printer": {"name": "Label printer"})";
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 110}, {"select": [1032, 6]}, {"ok": true}]}])"), 0);
    ASSERT_NE(Print(labelPrinter).find(Esc("CS8")), std::string::npos);

    const std::string preferencesKey = "HKEY_CURRENT_USER\\Printers\\DevModePerUser";
    ASSERT_TRUE(DumpJson()["registry"].value(preferencesKey, json::object()).contains("Label printer"));

    const std::filesystem::path machine = dir_ / "m", kept = dir_ / "kept";
    std::filesystem::copy(machine, kept, std::filesystem::copy_options::recursive);
    const json uninstall = json::parse(R"([
        {"dialog": 102, "do": [{"click": 1}]},
        {"messagebox": "Is driver setting", "answer": "IDYES"},
        {"messagebox": "", "answer": "IDOK"}, {"messagebox": "", "answer": "IDOK"}, {"messagebox": "", "answer": "IDOK"}
    ])");
    // The smallest room for writes with which the uninstall saves the
    // printer's deletion: the write after that save fails.
    bool deleted = false;
    for (int writes = 0; writes <= 20 && !deleted; ++writes) {
        SCOPED_TRACE("room for " + std::to_string(writes) + " writes");
        std::filesystem::remove_all(machine);
        std::filesystem::copy(kept, machine, std::filesystem::copy_options::recursive);
        env_ = "QX_FAIL_WRITES_AFTER=" + std::to_string(writes);
        std::vector<json> t;
        Denvik(uninstall, "U9", t);
        env_.clear();
        const json d = DumpJson();
        deleted = d["printers"].empty();
        if (deleted) {
            EXPECT_FALSE(d["registry"].value(preferencesKey, json::object()).contains("Label printer"));
        }
    }
    ASSERT_TRUE(deleted);

    InstallLabelPrinterAgain();
    const std::string s = Print(labelPrinter);
    EXPECT_NE(s.find(Esc("CS4")), std::string::npos);
    EXPECT_EQ(s.find(Esc("CS8")), std::string::npos);
}

// An application's devmode is the printing preferences the driver hands it.
// Passed back whole with one field changed to a value the driver offers, it
// prints the bytes of a job naming only that change, and document
// properties show what they show for that change alone, nothing said;
// restated unchanged, it prints those of a job without a devmode. The same after the
// cutter is chosen in device settings, which leaves the preferences'
// MoveMode for the operation page to mend. A changed value the driver does
// not offer is still refused.
TEST_F(PrintFlow, AnApplicationsDevmodePassedBackPrintsWhatItChanges) {
    InstallLabelPrinter();
    const json changes[] = {{{"dmCopies", 3}}, {{"dmOrientation", 2}}, {{"dmPaperSize", 259}}, {{"PrintSpeed", 6}}};
    struct Step {
        const char* what;
        const char* script;
        bool shown;  // document properties are shown as well
    };
    const Step steps[] = {
        {"the printing preferences", R"([{"sheet": true, "do": [{"ok": true}]}])", true},
        {"the cutter chosen in device settings",
         R"([{"sheet": true, "do": [{"page": 102}, {"click": 1184}, {"ok": true}]},
             {"dialog": 122, "do": [{"select": [1035, 2]}, {"click": 1209}]}])",
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(Preferences(step.script), 0);
        ASSERT_TRUE(ScriptUsed());
        const json whole = PreferencesDevmode();
        ASSERT_TRUE(whole.is_object());
        const std::string plain = Print(WithDevmode(nullptr));
        ASSERT_FALSE(plain.empty()) << said;
        EXPECT_TRUE(Print(WithDevmode(whole)) == plain);
        EXPECT_EQ(said, "");
        for (const json& change : changes) {
            SCOPED_TRACE(change.dump());
            const std::string alone = Print(WithDevmode(change));
            ASSERT_FALSE(alone.empty()) << said;
            EXPECT_FALSE(alone == plain);
            json passed = whole;
            passed.update(change);
            EXPECT_TRUE(Print(WithDevmode(passed)) == alone);
            EXPECT_EQ(said, "");
            if (!step.shown) continue;
            const std::string shown = Document(change);
            ASSERT_FALSE(shown.empty()) << said;
            EXPECT_EQ(Document(passed), shown);
            EXPECT_EQ(said, "");
        }
        json refused = whole;
        refused["PrintSpeed"] = 99;
        EXPECT_TRUE(Print(WithDevmode(refused)).empty());
        EXPECT_NE(said.find(": job.devmode.PrintSpeed: 99 is not one the driver offers; valid: "), std::string::npos)
            << said;
    }
}

// An application's devmode taken before the printing preferences change
// (Dither "none" on the operation page, then the driver's settings made
// compulsory there) prints as a job without a devmode, the preferences as
// they now stand, with a note naming the field that changed under it.
TEST_F(PrintFlow, AnApplicationsDevmodeFromBeforeAChangeOfPreferencesPrintsThem) {
    InstallLabelPrinter();
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"ok": true}]}])"), 0);
    struct Step {
        const char* field;
        const char* script;
    };
    const Step steps[] = {
        {"Dither", R"([{"sheet": true, "do": [{"page": 110}, {"click": 1000}, {"ok": true}]}])"},
        {"CompulsorySet", R"([{"sheet": true, "do": [{"page": 110}, {"check": [1196, true]}, {"ok": true}]}])"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.field);
        const json before = PreferencesDevmode();
        ASSERT_EQ(Preferences(step.script), 0);
        ASSERT_TRUE(ScriptUsed());
        const json after = PreferencesDevmode();
        ASSERT_NE(before[step.field], after[step.field]);
        const std::string plain = Print(WithDevmode(nullptr));
        ASSERT_FALSE(plain.empty()) << said;
        EXPECT_TRUE(Print(WithDevmode(before)) == plain);
        EXPECT_EQ(said, "qxprint: note: job.devmode." + std::string(step.field) + ": " + before[step.field].dump() +
                            " is not taken; " + after[step.field].dump() +
                            " prints (from the printing preferences of \"Label printer\")\n");
    }
}

// An application's devmode kept while the printer's settings change, then
// passed back: the cutter's devmode (MoveMode 2, set by the operation page)
// once the printer is continuous again prints what the driver merges, the
// continuous issue mode, as a job without a devmode does, with a note naming
// MoveMode; so do document properties. The devmode of a paper since deleted
// is refused whatever registered paper its dmPaperSize names, unless the
// paper there has the size the devmode was made for.
TEST_F(PrintFlow, ADevmodeKeptWhileThePrinterChangesPrintsWhatTheDriverMerges) {
    InstallLabelPrinter();
    // The mechanism chosen in device settings (dialog 122, list 1035), then
    // the operation page passed.
    auto mechanism = [](int row) {
        return json{{{"sheet", true}, {"do", {{{"page", 102}}, {{"click", 1184}}, {{"page", 110}}, {{"ok", true}}}}},
                    {{"dialog", 122}, {"do", {{{"select", {1035, row}}}, {{"click", 1209}}}}}}
            .dump();
    };
    ASSERT_EQ(Preferences(mechanism(2)), 0);
    ASSERT_TRUE(ScriptUsed());
    const json cutter = PreferencesDevmode();
    ASSERT_EQ(cutter["MoveMode"], 2);
    ASSERT_EQ(Preferences(mechanism(0)), 0);
    ASSERT_EQ(PreferencesDevmode()["MoveMode"], 0);
    const std::string note =
        "note: job.devmode.MoveMode: 2 is not taken; 0 prints (it is not one of the issue modes of Mecha 0)\n";
    for (const json& change : {json::object(), json{{"dmCopies", 2}}}) {
        SCOPED_TRACE(change.dump());
        const std::string expected = Print(WithDevmode(change.empty() ? json(nullptr) : change));
        ASSERT_FALSE(expected.empty()) << said;
        EXPECT_NE(expected.find(Esc("PM0")), std::string::npos);
        json passed = cutter;
        passed.update(change);
        EXPECT_TRUE(Print(WithDevmode(passed)) == expected);
        EXPECT_EQ(said, "qxprint: " + note);
        EXPECT_FALSE(Document(passed).empty()) << said;
        EXPECT_EQ(said, "qxui: " + note);
    }

    // Two papers registered and chosen in turn ("Mine", PaperID 260, and
    // "Small", 261), then "Mine" deleted: "Small" is 260 now.
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 111}, {"check": [1178, false]}, {"ok": true}]}])"), 0);
    auto registered = [&](const std::string& name, const std::string& width, const std::string& length, int row) {
        const json script = {
            {{"sheet", true}, {"do", {{{"page", 111}}, {{"click", 1046}}, {{"select", {1005, row}}}, {{"ok", true}}}}},
            {{"dialog", 114},
             {"do", {{{"replace", {1115, name}}}, {{"replace", {1053, width}}}, {{"replace", {1080, length}}},
                     {{"replace", {1054, "8.0"}}}, {{"replace", {1070, "28.0"}}}, {{"ok", true}}}}}};
        EXPECT_EQ(Preferences(script.dump()), 0);
        EXPECT_TRUE(ScriptUsed());
        return PreferencesDevmode();
    };
    const json mine = registered("Mine", "30.0", "19.0", 2);
    ASSERT_EQ(mine["PaperID"], 260);
    const std::string minePrint = Print(WithDevmode(mine));
    ASSERT_FALSE(minePrint.empty()) << said;
    const json small = registered("Small", "32.0", "20.0", 3);
    ASSERT_EQ(small["PaperID"], 261);
    const std::string smallPrint = Print(WithDevmode(small));
    ASSERT_FALSE(smallPrint.empty()) << said;
    ASSERT_FALSE(smallPrint == minePrint);
    // Deleted, with the first paper chosen after it.
    ASSERT_EQ(Preferences(R"([{"sheet": true, "do": [{"page": 111}, {"select": [1005, 2]}, {"click": 1047},
                                                     {"select": [1005, 0]}, {"ok": true}]},
                              {"messagebox": "Mine", "answer": "IDOK"}])"),
              0);
    ASSERT_TRUE(ScriptUsed());
    const json after = PreferencesDevmode();
    ASSERT_EQ(after["PaperID"], 258);

    // The devmode made for "Mine" is refused whatever paper its number now
    // names, also where the application changed only dmPaperSize: a label
    // of another size would print.
    auto gone = [](int paper, const std::string& now) {
        return ": job.devmode.dmPaperSize: " + std::to_string(paper) + " is \"" + now +
               "\" now; this devmode was made for \"Mine\" (its dmFormName), which the printer no longer has; choose "
               "the paper again\n";
    };
    const struct {
        int paper;
        std::string now;
    } moved[] = {{260, "Small"}, {258, "標準ラベル１ 63 x 58 mm"}, {259, "標準ラベル２ 107 x 200 mm"}};
    for (const auto& m : moved) {
        SCOPED_TRACE(m.paper);
        json passed = mine;
        passed["dmPaperSize"] = m.paper;
        EXPECT_TRUE(Print(WithDevmode(passed)).empty());
        EXPECT_NE(said.find(gone(m.paper, m.now)), std::string::npos) << said;
    }
    // The free paper, as the devmode holds it.
    json free = mine;
    free["dmPaperSize"] = 257;
    EXPECT_FALSE(Print(WithDevmode(free)).empty()) << said;
    // The paper after the deleted one: its number names none now.
    const std::string papers = " is not one the driver offers; valid: 257 (the free paper) or 258 to 260 (the "
                               "registered papers of PaperNum 3)";
    EXPECT_TRUE(Print(WithDevmode(small)).empty());
    EXPECT_NE(said.find(": job.devmode.dmPaperSize: 261" + papers + "\n"), std::string::npos) << said;
    // A devmode handed out after the deletion, its dmPaperSize changed
    // alone, prints the paper that number names; so does "Small"'s devmode
    // at its new number, once the paper is renamed too, its size the same.
    json chosen = after;
    chosen["dmPaperSize"] = 260;
    EXPECT_TRUE(Print(WithDevmode(chosen)) == smallPrint) << said;
    ASSERT_FALSE(Print(R"("printer": {"name": "Label printer", "devmode": {"Papers": [{}, {}, {"PaperName": "Tiny"}]}})")
                     .empty())
        << said;
    json renamed = small;
    renamed["dmPaperSize"] = 260;
    EXPECT_TRUE(Print(WithDevmode(renamed)) == smallPrint) << said;
    EXPECT_NE(Print(WithDevmode({{"dmPaperSize", 258}})).find(Esc("A106960756")), std::string::npos);
    EXPECT_TRUE(Print(WithDevmode({{"PaperID", 300}})).empty());
    EXPECT_NE(said.find(": job.devmode.PaperID: 300" + papers + "\n"), std::string::npos) << said;
}

// The devmode document properties hand an application, kept as qxui
// reports it (hex) and passed back whole in a job: unchanged it prints the
// bytes of a job without a devmode; with dmCopies (offset 86) changed, those
// of a job devmode naming that field.
TEST_F(PrintFlow, TheDevmodeQxuiReportsPassesBackWhole) {
    InstallLabelPrinter();
    const std::string handed = Document(json::object());
    ASSERT_EQ(handed.size(), 2 * sizeof(DRVDEVMODE)) << said;
    auto whole = [](const std::string& hex) {
        return R"("printer": {"name": "Label printer"}, "job": {"devmode": ")" + hex + R"("})";
    };
    const std::string plain = Print(WithDevmode(nullptr));
    ASSERT_FALSE(plain.empty()) << said;
    EXPECT_TRUE(Print(whole(handed)) == plain);
    EXPECT_EQ(said, "");
    std::string three = handed;
    three.replace(2 * 86, 4, "0300");
    const std::string copies = Print(WithDevmode({{"dmCopies", 3}}));
    ASSERT_NE(copies.find(Esc("Q3")), std::string::npos) << said;
    EXPECT_TRUE(Print(whole(three)) == copies);
    EXPECT_EQ(said, "");
    // An older form whose public part ends at dmSize 156: its driver's part
    // follows there and is read as the driver reads it.
    std::string older = three;
    older.erase(2 * 156, 2 * (sizeof(DEVMODEW) - 156));
    older.replace(2 * offsetof(DEVMODEW, dmSize), 4, "9c00");
    EXPECT_TRUE(Print(whole(older)) == copies) << said;
}

}  // namespace
