// qxui: printing preferences shown from a script in-process with the report
// they give, and the program's exit status for each way a run can end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "driver/common/devmode.h"
#include "fakes/htui/htui.h"
#include "platform/core/text.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/winspool.h"
#include "platform/testkit/testkit.h"
#include "tests/platform/spooler/printer_devmode.h"
#include "tests/tools/qxui/qxui_run.h"
#include "platform/ui/uitest.h"
#include "tools/qxui/qxui.h"

namespace {

using nlohmann::json;

// What a run without --root that stored something says at its end.
constexpr const char* kTemporaryMachineNote =
    "qxui: note: what this run stored is on a temporary machine, removed at the end of the run; --root DIR keeps "
    "the machine in DIR\n";

// A byte of a report's hex text.
int ByteAt(const std::string& hex, size_t offset) { return std::stoi(hex.substr(offset * 2, 2), nullptr, 16); }

// Printing preferences run in-process from the script with the setup, on a
// fresh machine; the report, and the transcript in `transcript`.
// `after` runs on the machine once the sheet is done.
json RunPreferences(const char* script, const char* setup, std::vector<json>* transcript, bool noPermission = false,
                    const std::function<void()>& after = {}) {
    qx::sim::TempSimSystem sys;
    qx::testkit::SessionOptions options;
    options.stallMs = 300;
    qx::testkit::Session session(options);
    qx::testkit::LoadUiScript(session, json::parse(script));
    qxui::UiRequest request;
    request.kind = "preferences";
    request.driverFile = QXDRV1_FILE;
    request.setup = json::parse(setup);
    request.noPermission = noPermission;
    json report = qxui::RunUi(request);
    if (after) after();
    session.Finish();
    *transcript = session.Transcript();
    EXPECT_TRUE(session.Unexpected().empty()) << json(*transcript).dump(1);
    return report;
}

TEST(Qxui, PrintingPreferencesReportWhatTheSheetStored) {
    qx::ui::Reset();
    std::vector<json> transcript;
    const json report = RunPreferences(R"([{"sheet": true, "do": [
            {"dump": true}, {"click": 1069}, {"page": 110}, {"click": 1192}, {"check": [1195, true]}, {"ok": true}]}])",
                                       R"({
            "printer": {"name": "Label"},
            "job": {"devmode": {"Orient": 2}},
            "machine": {"admin": true, "files": {"C:\\Windows\\System32\\QXLMNT.DLL": {"version": "3.1.4.1"}}},
            "fakes": {"htui": {"device": [{"answer": 1, "set": {"HTPatternSize": 5}}]}}})",
                                       &transcript);
    bool versionShown = false;
    for (const json& e : transcript)
        if (e["event"] == "dump")
            for (const json& c : e["controls"]) versionShown |= c["id"] == 1225 && c["text"] == "3.1.4.1";
    EXPECT_TRUE(versionShown);
    EXPECT_EQ(report["kind"], "preferences");
    EXPECT_EQ(report["result"], 1);
    const std::string devmode = report["devmode"];
    ASSERT_EQ(devmode.size(), 2 * sizeof(DRVDEVMODE));
    EXPECT_EQ(ByteAt(devmode, offsetof(DRVDEVMODE, ext) + offsetof(DRVEXTRA, Orient)), 2);
    EXPECT_EQ(ByteAt(devmode, offsetof(DRVDEVMODE, ext) + offsetof(DRVEXTRA, SyncPrint)), 1);
    // The halftone dialog's change reached "Private DevMode"; the switch reached SyncPrint at once.
    const json& data = report["printerData"];
    ASSERT_TRUE(data.contains("Private DevMode"));
    EXPECT_EQ(data["Private DevMode"]["type"], 3);
    EXPECT_EQ(ByteAt(data["Private DevMode"]["hex"], offsetof(PRINTEREXTRA, HTInfo) + offsetof(DEVHTINFO, HTPatternSize)), 5);
    EXPECT_EQ(data["SyncPrint"], json({{"type", 4}, {"hex", "01000000"}}));
    const json& htui = report["calls"]["htui"];
    ASSERT_EQ(htui.size(), 1u);
    EXPECT_EQ(htui[0]["function"], "HTUI_DeviceColorAdjustmentW");
    EXPECT_EQ(htui[0]["device"], "Label");
    EXPECT_EQ(htui[0]["data"]["DeviceXDPI"], 305);
    EXPECT_EQ(htui[0]["data"]["DeviceFlags"], 0);
    EXPECT_FALSE(htui[0]["data"]["pAdjHTInfo"].is_null());
    ASSERT_EQ(report["calls"]["shell"].size(), 1u);
    EXPECT_EQ(report["calls"]["shell"][0]["verb"], "open");
    qx::fakes::htui::Uninstall();
    qx::ui::Reset();
}

// The halftone dialog gets a copy: a library that writes into its record and
// answers below 1 changes nothing.
TEST(Qxui, HalftoneDialogsThatDoNotAcceptChangeNothing) {
    qx::ui::Reset();
    std::vector<json> transcript;
    const json report = RunPreferences(R"([{"sheet": true, "do": [{"page": 110}, {"click": 1192}, {"ok": true}]}])",
                                       R"({"printer": {"name": "Label"},
            "fakes": {"htui": {"device": [{"answer": 0, "set": {"HTPatternSize": 5}}]}}})",
                                       &transcript);
    const json& htui = report["calls"]["htui"];
    ASSERT_EQ(htui.size(), 1u);
    EXPECT_EQ(htui[0]["function"], "HTUI_DeviceColorAdjustmentW");
    // The stored record holds the default pattern size 7.
    const json& data = report["printerData"];
    ASSERT_TRUE(data.contains("Private DevMode"));
    EXPECT_EQ(ByteAt(data["Private DevMode"]["hex"], offsetof(PRINTEREXTRA, HTInfo) + offsetof(DEVHTINFO, HTPatternSize)), 7);
    qx::fakes::htui::Uninstall();
    qx::ui::Reset();
}

// The devmode GetPrinterW answers at a level for the printer "Label"; empty for none.
std::vector<BYTE> PrinterDevmode(DWORD level) {
    std::u16string name = u"Label";
    HANDLE h = nullptr;
    if (!OpenPrinterW(name.data(), &h, nullptr)) return {};
    std::vector<BYTE> devmode = qx::spooler::test::PrinterDevmode(h, level);
    ClosePrinter(h);
    return devmode;
}

// OK keeps the sheet's output as the user's printing preferences (levels 9
// and 2), with or without the right to change the printer, while the
// printer's default (level 8) stays; Cancel keeps nothing. Without the right
// the speed list is disabled: the speed comes with the input devmode.
TEST(Qxui, OkStoresTheUsersPrintingPreferences) {
    constexpr size_t kSpeed = offsetof(DRVDEVMODE, ext) + offsetof(DRVEXTRA, PrintSpeed);
    constexpr const char* kPrinter = R"({"printer": {"name": "Label"}})";
    constexpr const char* kPrinterAndSpeed = R"({"printer": {"name": "Label"}, "job": {"devmode": {"PrintSpeed": 6}}})";
    struct Case {
        const char* what;
        const char* setup;
        const char* finish;
        bool noPermission;
        bool stored;
    };
    const Case cases[] = {
        {"ok", kPrinter, R"({"select": [1032, 6]}, {"ok": true})", false, true},
        {"ok without permission", kPrinterAndSpeed, R"({"ok": true})", true, true},
        {"cancel", kPrinter, R"({"select": [1032, 6]}, {"cancel": true})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qx::ui::Reset();
        const std::string script = std::string(R"([{"sheet": true, "do": [{"page": 110}, )") + c.finish + "]}]";
        std::vector<BYTE> user, application, printer;
        std::vector<json> transcript;
        const json report = RunPreferences(script.c_str(), c.setup, &transcript, c.noPermission, [&] {
            user = PrinterDevmode(9);
            application = PrinterDevmode(2);
            printer = PrinterDevmode(8);
        });
        // The printer's default keeps the driver's default speed, row 2.
        ASSERT_EQ(printer.size(), sizeof(DRVDEVMODE));
        EXPECT_EQ(printer[kSpeed], 2);
        if (!c.stored) {
            EXPECT_EQ(report["result"], 0);
            EXPECT_TRUE(user.empty());
            EXPECT_EQ(application, printer);
            continue;
        }
        EXPECT_EQ(report["result"], 1);
        ASSERT_EQ(user.size(), sizeof(DRVDEVMODE));
        EXPECT_EQ(user[kSpeed], 6);
        EXPECT_EQ(qx::core::ToHex(user.data(), user.size()), report["devmode"]);
        EXPECT_EQ(application, user);
    }
    qx::ui::Reset();
}

// The sheets show the job devmode as the driver merges it, judged as qxprint
// judges it: a value the driver does not offer, or a paper number the
// printer does not offer (260, which the merge would take for the free
// paper, and 262, which it would drop), is refused with qxprint's line and no
// report; a field the merge would not take is shown as merged, with
// qxprint's note; the printer's own value restated is shown, and nothing is
// said.
TEST(Qxui, AJobDevmodeIsJudgedByWhatItChanges) {
    struct Case {
        json setup;
        std::string error;  // empty: the sheet is shown
        std::string said;   // standard error when it is shown
    };
    const std::string papers =
        " is not one the driver offers; valid: 257 (the free paper) or 258 to 259 (the registered papers of "
        "PaperNum 2)\n";
    const Case cases[] = {
        {{{"printer", {{"name", "Label"}}}, {"job", {{"devmode", {{"dmPaperSize", 260}}}}}},
         "qxui: job.devmode.dmPaperSize: 260" + papers, ""},
        {{{"printer", {{"name", "Label"}}}, {"job", {{"devmode", {{"dmPaperSize", 262}}}}}},
         "qxui: job.devmode.dmPaperSize: 262" + papers, ""},
        {{{"printer", {{"name", "Label"}}}, {"job", {{"devmode", {{"dmPaperSize", 259}}}}}}, "", ""},
        {{{"printer", {{"name", "Label"}}}, {"job", {{"devmode", {{"PrintSpeed", 99}}}}}},
         "qxui: job.devmode.PrintSpeed: 99 is not one the driver offers; valid: 0 to 8 or 255 (the speeds of "
         "HeadDensity 305)\n",
         ""},
        {{{"printer", {{"name", "Label"}}}, {"job", {{"devmode", {{"LineByCommand", 1}}}}}}, "",
         "qxui: note: job.devmode.LineByCommand: 1 is not taken; 0 prints (from the default devmode of "
         "\"Label\")\n"},
        {{{"printer", {{"name", "Label"}, {"devmode", {{"LineByCommand", 1}}}}},
          {"job", {{"devmode", {{"LineByCommand", 1}}}}}},
         "", ""},
        // Compulsory settings keep the printer's speed: nothing asked prints.
        {{{"printer", {{"name", "Label"}, {"devmode", {{"CompulsorySet", 1}}}}},
          {"job", {{"devmode", {{"PrintSpeed", 99}}}}}},
         "",
         "qxui: note: job.devmode.PrintSpeed: 99 is not taken; 2 prints (the printer's settings are compulsory)\n"},
        // A MoveMode the mechanism lacks is shown as merged.
        {{{"printer", {{"name", "Label"}}}, {"job", {{"devmode", {{"MoveMode", 2}}}}}}, "",
         "qxui: note: job.devmode.MoveMode: 2 is not taken; 0 prints (it is not one of the issue modes of Mecha "
         "0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup.dump());
        const qxuitest::ProgramRun run =
            qxuitest::RunQxui("qxui_job_fields", c.setup, R"([{"sheet": true, "do": [{"ok": true}]}])");
        if (!c.error.empty()) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.errors, c.error);
            EXPECT_TRUE(run.report.is_null());
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.Explain();
        EXPECT_EQ(run.errors, c.said + kTemporaryMachineNote);
        EXPECT_EQ(run.report["result"], 1);
    }
}

// A run without --root whose sheet stored something after the script first
// answered it (printing preferences on OK; document properties on OK after
// the operation page, which stores SyncPrint) says once that it went with
// the temporary machine. One that stored nothing says nothing: Cancel, the
// document properties' OK alone, printer properties (only the version page;
// the driver's permission probe comes before the sheet, no one's answer),
// and a run on a kept machine.
TEST(Qxui, SaysWhenWhatItStoredGoesWithTheTemporaryMachine) {
    const auto root = std::filesystem::path(::testing::TempDir()) / ("qxui_note_root." + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::string kept = "--root " + (root / "m").string();
    const json setup = {{"printer", {{"name", "Label"}}}};
    const std::string ok = R"([{"sheet": true, "do": [{"ok": true}]}])";
    ASSERT_EQ(qxuitest::RunQxui("qxui_note", {{"printer", {{"name", "Label"}, {"add", true}}}}, ok, "document", kept)
                  .status,
              0);
    struct Case {
        const char* kind;
        std::string finish;
        std::string options;
        bool said;
    };
    const std::string speed = R"({"page": 110}, {"select": [1032, 6]}, )";
    const Case cases[] = {
        {"preferences", speed + R"({"ok": true})", "", true},
        {"preferences", speed + R"({"cancel": true})", "", false},
        {"document", speed + R"({"ok": true})", "", true},
        {"document", R"({"ok": true})", "", false},
        {"printer", R"({"ok": true})", "", false},
        {"preferences", speed + R"({"ok": true})", kept, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.finish + " " + c.options);
        const std::string script = std::string(R"([{"sheet": true, "do": [)") + c.finish + "]}]";
        const qxuitest::ProgramRun run = qxuitest::RunQxui("qxui_note", setup, script, c.kind, c.options);
        ASSERT_EQ(run.status, 0) << run.Explain();
        EXPECT_EQ(run.errors, c.said ? kTemporaryMachineNote : "");
    }
    std::filesystem::remove_all(root);
}

// A setup refused for its job devmode keeps nothing its printer member
// names: the machine's registry is as it was.
TEST(Qxui, ARefusedSetupKeepsNothingOfItsPrinterMembers) {
    const auto root = std::filesystem::path(::testing::TempDir()) / ("qxui_refused_root." + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    const std::string options = "--root " + (root / "m").string();
    const std::string ok = R"([{"sheet": true, "do": [{"ok": true}]}])";
    ASSERT_EQ(qxuitest::RunQxui("qxui_refused", {{"printer", {{"name", "Label"}, {"add", true}}}}, ok, "document",
                                options)
                  .status,
              0);
    std::ifstream before(root / "m" / "registry.json");
    const std::string registry{std::istreambuf_iterator<char>(before), {}};
    const json refused = {
        {"printer", {{"name", "Label"}, {"devmode", {{"PrintSpeed", 4}}}, {"data", {{"Extra Value", "01"}}}}},
        {"job", {{"devmode", {{"PrintSpeed", 99}}}}}};
    const qxuitest::ProgramRun run = qxuitest::RunQxui("qxui_refused", refused, ok, "document", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("job.devmode.PrintSpeed: 99 is not one the driver offers"), std::string::npos)
        << run.errors;
    std::ifstream after(root / "m" / "registry.json");
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), {}) == registry) << "the registry changed";
    std::filesystem::remove_all(root);
}

// The extended page shows a cut count of four digits as the page itself
// stores it: a stored 9999, and 999 spun up to 1000, are shown without a
// thousands separator and kept.
TEST(Qxui, FourDigitCutCountsAreShownAndKept) {
    struct Case {
        int stored;
        const char* step;  // on the extended page before the dump
        const char* shown;
    };
    const Case cases[] = {
        {9999, R"({"page": 117})", "9999"},
        {999, R"({"spin": [1098, 1]})", "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const json setup = {{"printer", {{"name", "Label"}, {"devmode", {{"Cutting", 1}, {"CutNum", c.stored}}}}}};
        const std::string script =
            std::string(R"([{"sheet": true, "do": [{"page": 117}, )") + c.step + R"(, {"dump": true}, {"ok": true}]}])";
        const qxuitest::ProgramRun run = qxuitest::RunQxui("qxui_cut_count", setup, script);
        ASSERT_EQ(run.status, 0) << run.Explain();
        const std::vector<json> dumps = run.Events("dump");
        ASSERT_EQ(dumps.size(), 1u);
        json shown;
        for (const json& control : dumps[0]["controls"])
            if (control["id"] == 1082) shown = control["text"];
        EXPECT_EQ(shown, c.shown);
        const std::string out = run.report["devmode"];
        constexpr size_t kCutNum = offsetof(DRVDEVMODE, ext) + offsetof(DRVEXTRA, CutNum);
        EXPECT_EQ(ByteAt(out, kCutNum) | ByteAt(out, kCutNum + 1) << 8, std::stoi(c.shown));
    }
}

// The user's hive refusing the save fails the run with one message.
TEST(Qxui, RefusedPreferencesSaveFails) {
    qx::ui::Reset();
    qx::sim::TempSimSystem sys;
    qx::sim::DenyRegistryWrites(u"HKEY_CURRENT_USER\\Printers");
    qx::testkit::Session session;
    qx::testkit::LoadUiScript(session, json::parse(R"([{"sheet": true, "do": [{"page": 111}, {"ok": true}]}])"));
    qxui::UiRequest request;
    request.kind = "preferences";
    request.driverFile = QXDRV1_FILE;
    request.setup = json::parse(R"({"printer": {"name": "Label"}})");
    try {
        qxui::RunUi(request);
        ADD_FAILURE() << "the run went on";
    } catch (const qxui::SetupError& e) {
        EXPECT_EQ(std::string(e.what()), "Label: cannot store the printing preferences (error 5)");
    }
    session.Finish();
    qx::sim::ClearRegistryWriteDenials();
    qx::ui::Reset();
}

TEST(Qxui, ProgramExitStatus) {
    // One folder per process: other runs of this suite may share the temporary folder.
    auto dir = std::filesystem::path(::testing::TempDir()) / ("qxui_exit." + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    const std::string ok = write("ok.json", R"([{"sheet": true, "do": [{"page": 111}, {"ok": true}]}])");
    const std::string surprise = write("surprise.json", R"([{"dialog": 114, "do": []}])");
    const std::string broken = write("broken.json", "[{");
    const std::string setup = write("setup.json", R"({"printer": {"name": "Label"}})");
    const std::string badSetup = write("bad.json", R"({"printer": {"name": "a\\b"}})");
    const std::string badFake = write("badfake.json", R"({"fakes": {"devlib": {"mode": [{"reply": "xyz"}]}}})");
    const std::string report = (dir / "report.json").string();
    // What the last run wrote to standard error, for failure messages.
    auto errors = [&] {
        std::ifstream in(dir / "errors.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* what;
        std::string script;  // empty: QX_UI_SCRIPT unset
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"done", ok, "preferences --setup " + setup + " --report " + report, 0},
        {"printer properties", write("printer.json", R"([{"sheet": true, "do": [{"ok": true}]}])"),
         "printer --report " + report, 0},
        {"help", "", "--help", 0},
        {"no script", "", "preferences", 1},
        {"no kind", ok, "--root " + (dir / "m").string(), 1},
        {"unknown kind", ok, "everything", 1},
        {"bad setup", ok, "document --setup " + badSetup, 1},
        {"bad library script", ok, "preferences --setup " + badFake, 1},
        {"unreadable script", broken, "preferences", 2},
        {"something unexpected", surprise, "preferences", 3},
    };
    // The temporary machines go on every way out.
    const auto machines = dir / "machines";
    std::filesystem::create_directories(machines);
    for (const Case& c : cases) {
        std::string command = "cd " + dir.string() + " && TMPDIR=" + machines.string() + " " +
                              (c.script.empty() ? "env -u QX_UI_SCRIPT " : "QX_UI_SCRIPT=" + c.script + " ") +
                              "QX_UI_TRANSCRIPT=" + (dir / "transcript.jsonl").string() + " " + QXUI_FILE + " " +
                              c.args + " > /dev/null 2> " + (dir / "errors.txt").string();
        int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.what << "\n" << errors();
        // Every failure is one line on standard error, whatever the transcript holds.
        const std::string said = errors();
        if (c.status != 0) {
            EXPECT_TRUE(said.rfind("qxui: ", 0) == 0 && std::count(said.begin(), said.end(), '\n') == 1)
                << c.what << "\n" << said;
        }
        EXPECT_TRUE(std::filesystem::is_empty(machines)) << c.what;
    }
    // A current folder removed under the program is a set-up fault, not an abort.
    const std::string gone = (dir / "gone").string();
    const std::string goneCommand = "mkdir " + gone + " && cd " + gone + " && rmdir " + gone + " && QX_UI_SCRIPT=" + ok +
                                    " " + QXUI_FILE + " printer > /dev/null 2> " + (dir / "errors.txt").string();
    const int goneStatus = std::system(goneCommand.c_str());
    EXPECT_EQ(WIFEXITED(goneStatus) ? WEXITSTATUS(goneStatus) : -1, 1) << errors();
    std::ifstream in(report);
    json written = json::parse(in, nullptr, false);
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written["kind"], "printer");
    EXPECT_EQ(written["result"], 1);
    in.close();
    std::filesystem::remove_all(dir);
}

}  // namespace
