// The print-server search of the LAN dialog over the fake network client
// library: what the address list shows, the messages, and the library calls;
// and the program loading the library's shared object from the system folder.
#include <gtest/gtest.h>

#include "fakes/kpxapi32/kpxapi32.h"
#include "platform/core/clock.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "settool/dialogs.h"
#include "settool/lansearch.h"
#include "settool/resource.h"
#include "tests/settool/toolrun.h"

using qx::testkit::DialogDriver;
namespace kpx = qx::fakes::kpxapi32;

namespace {

// Each test starts from a reset UI with the tool's resources registered, and TearDown uninstalls
// the fake library so that a configuration installed by one test cannot reach the next one.
class LanSearch : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::Reset();
        RegisterSettoolResources();
    }
    void TearDown() override {
        kpx::Uninstall();
        qx::ui::Reset();
    }
    // Members are built before SetUp and destroyed after TearDown, so the simulated system and the
    // clock cover the whole test, including the dialog's modal loop.
    qx::sim::TempSimSystem sys;
    qx::core::ScopedClock clock{std::make_shared<qx::core::ManualClock>()};
};

// The library's calls as "name args".
std::vector<std::string> Calls() {
    std::vector<std::string> out;
    // Each log entry's "fn" is joined to its "args" array as dumped JSON, so
    // {"fn":"KPXSearchPServer","args":[19541,32]} becomes "KPXSearchPServer[19541,32]", and a call
    // without arguments ends in "[]".
    for (const nlohmann::json& e : kpx::Log()) out.push_back(e["fn"].get<std::string>() + e["args"].dump());
    return out;
}

TEST_F(LanSearch, TheListShowsWhatTheLibraryFound) {
    // These are the calls expected whenever start-up succeeds, in this order and with the cleanup
    // call last.
    const std::vector<std::string> started = {"KPXStartupSocket[]", "KPXSearchPServer[19541,32]", "KPXCleanupSocket[]"};
    std::vector<std::string> forty;
    for (int i = 0; i < 40; ++i) forty.push_back("10.0.1." + std::to_string(i));
    std::vector<std::string> first32(forty.begin(), forty.begin() + 32);
    struct Case {
        const char* name;
        nlohmann::json config;  // null: no library installed
        std::vector<std::string> items;
        std::string text;
        // When set, the case expects the "no printer" message box, which the session is told to
        // answer.
        bool notFound;
        std::vector<std::string> calls;
    };
    // "none" finds nothing, so the list holds a single 0.0.0.0. "start-up refused" makes only the
    // start-up call, with no cleanup. "search failed" (result -1) leaves the list and the edit
    // empty and shows no message.
    const Case cases[] = {
        {"two servers", {{"servers", {"10.0.0.5", "192.168.100.200"}}}, {"10.0.0.5", "192.168.100.200"}, "10.0.0.5", false, started},
        {"none", nlohmann::json::object(), {"0.0.0.0"}, "0.0.0.0", true, started},
        {"no library", nullptr, {"0.0.0.0"}, "0.0.0.0", true, {}},
        {"start-up refused", {{"startup", 0}, {"servers", {"10.0.0.5"}}}, {"0.0.0.0"}, "0.0.0.0", true, {"KPXStartupSocket[]"}},
        {"forty counted", {{"servers", forty}}, first32, "10.0.1.0", false, started},
        {"search failed", {{"servers", {"10.0.0.5"}}, {"result", -1}}, {}, "", false, started},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null configuration uninstalls the library, so there is nothing to load. In that case
        // the call log is not checked.
        if (c.config.is_null()) kpx::Uninstall();
        else kpx::Install(c.config);
        // The log is cleared so that the count of boxes below covers only this case.
        qx::ui::ClearMessageBoxLog();
        LanSettings block = kLanDefaults;
        // The search time set here is expected in theApp afterwards, even though the dialog ends
        // with Cancel.
        block.SearchTime = 5;
        CpcLanDlg dlg(nullptr, &block);
        qx::testkit::Session session;
        std::vector<std::string> items;
        std::string text, help;
        bool lockedWhileSearching = false;
        // The actions run in turn. The first starts the search and notes whether OK or the search
        // button went disabled. The second holds while the search button is still disabled. The
        // third reads the results only after that and then cancels.
        session.Dialog(IDD_PC_LAN, std::vector<qx::testkit::DialogAction>{
                                       [&](DialogDriver& d) {
                                           d.Click(IDC_LAN_SEARCH);
                                           lockedWhileSearching = !d.Enabled(IDOK) || !d.Enabled(IDC_LAN_SEARCH);
                                       },
                                       [](DialogDriver& d) {
                                           if (!d.Enabled(IDC_LAN_SEARCH)) d.Hold();
                                       },
                                       [&](DialogDriver& d) {
                                           for (const auto& s : qx::testkit::DumpControls(d.hwnd()))
                                               if (s.id == IDC_LAN_ADDRESS) items = s.items;
                                           text = d.Text(IDC_LAN_ADDRESS);
                                           help = d.Text(IDC_LAN_HELP);
                                           // After the search, OK, Cancel and the search-time edit
                                           // must all be enabled again.
                                           EXPECT_TRUE(d.Enabled(IDOK) && d.Enabled(IDCANCEL) && d.Enabled(IDC_LAN_SEARCHTIME));
                                           d.Click(IDCANCEL);
                                       }});
        // The answer is queued before DoModal because the box comes up inside the modal loop.
        if (c.notFound) session.MessageBox("LAN接続のプリンタが1台もありません", IDOK);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // The streamed message is built only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
        EXPECT_TRUE(lockedWhileSearching);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(text, c.text);
        // The end-of-search help text is expected in every case, including the case with no
        // library.
        EXPECT_EQ(help, "IPアドレス検索終了");
        std::vector<qx::ui::MessageBoxRecord> shown = qx::ui::MessageBoxLog();
        // ASSERT rather than EXPECT, so shown[0] is not read when no box was logged.
        ASSERT_EQ(shown.size(), c.notFound ? 1u : 0u);
        if (c.notFound) {
            EXPECT_EQ(shown[0].caption, u"LAN検索エラー");
            EXPECT_EQ(shown[0].Icon(), MB_ICONHAND);
        }
        if (!c.config.is_null()) {
            EXPECT_EQ(Calls(), c.calls);
        }
        // Whatever the outcome, the search must leave the library module unloaded.
        EXPECT_EQ(qx::core::ModuleRefCount(u"KPXAPI32.DLL"), 0u);
        EXPECT_EQ(theApp.m_nSearchTime, 5);
    }
}

// Once one exported symbol is removed, the library is neither kept loaded nor called, and the
// search reports zero servers.
TEST_F(LanSearch, ALibraryWithoutOneOfItsNineFunctionsIsNotUsed) {
    kpx::Install({{"servers", {"10.0.0.5"}}});
    qx::core::OmitSymbol(u"KPXAPI32.DLL", "KPXSetSearchTimeout");
    LanSearchResult results[kMaxPrintServers] = {};
    CLanSearch search;
    EXPECT_EQ(search.SearchPrintServers(results), 0);
    EXPECT_EQ(search.m_hModule, nullptr);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(qx::core::ModuleRefCount(u"KPXAPI32.DLL"), 0u);
}

// The program itself, with the library's shared object in the machine's
// system folder and its configuration beside it.
class LanSearchProgram : public toolrun::Tool {};

// The built library is copied into the simulated machine's System32 folder together with a
// configuration naming one server. The library writes its call log beside them, and the test reads
// that log at the end.
TEST_F(LanSearchProgram, FindsTheServerThroughTheInstalledLibrary) {
    const toolrun::fs::path system32 = dir / "machine" / "C" / "Windows" / "System32";
    toolrun::fs::create_directories(system32);
    toolrun::fs::copy_file(toolrun::BinDir() / "KPXAPI32.DLL", system32 / "KPXAPI32.DLL");
    std::ofstream(system32 / "KPXAPI32.json") << R"({"servers": ["10.0.0.5"]})";
    // On dialog 134 the dump comes after the wait on control 1067, so the controls are recorded
    // once the search is over. The checks below read control 1063 for the address and control 1066
    // for the help text.
    toolrun::json script = toolrun::json::array({
        {{"dialog", 102}, {"do", {{{"click", 1125}}, {{"click", 2}}}}},
        {{"dialog", 134}, {"do", {{{"click", 1067}}, {{"wait", 1067}}, {{"dump", true}}, {{"click", 1}}}}},
    });
    // Dump() is streamed only on failure and shows what the run did.
    ASSERT_EQ(RunTool(script), 0) << Dump();
    EXPECT_TRUE(Clean()) << Dump();
    EXPECT_EQ(Control(134, 1063)["text"], "10.0.0.5");
    EXPECT_EQ(Control(134, 1066)["text"], "IPアドレス検索終了");
    std::vector<std::string> calls;
    for (const toolrun::json& e : toolrun::ReadLines(system32 / "KPXAPI32.log"))
        calls.push_back(e["fn"].get<std::string>() + e["args"].dump());
    // The program run must make the same three calls as the search run in-process.
    EXPECT_EQ(calls, (std::vector<std::string>{"KPXStartupSocket[]", "KPXSearchPServer[19541,32]", "KPXCleanupSocket[]"}));
}

}  // namespace
