// UI scripts: a sample dialog run from a JSON script with its transcript,
// and everything unexpected ending the run with an entry instead of a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/mfc/afxwin.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uitest.h"
#include "run_folder.h"

using nlohmann::json;
using qx::testkit::Session;

namespace {

// Ids the scripts name as plain numbers: dialog 600 is the sample dialog and 601 a dialog with
// only OK; 1001 to 1003 are the sample's edit, check box and combo box.
constexpr int kSample = 600, kOther = 601;
constexpr int kCount = 1001, kFlag = 1002, kKind = 1003;

// Converts UTF-16 to code page 932 in two passes: the first call, with no buffer, returns the byte
// count that sizes the string the second call fills. The narrow MFC calls below take such text,
// and the transcripts expect it back as the original Japanese.
std::string Sjis(const std::u16string& s) {
    int n = WideCharToMultiByte(932, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(932, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Every control gets WS_VISIBLE. Its top is 10 plus 14 for each unit of the id's last two digits,
// so 1003 sits at 52 and IDCANCEL (2) at 38.
qx::ui::ControlTemplate Ctl(int id, const char16_t* cls, DWORD style, const char16_t* text = u"") {
    qx::ui::ControlTemplate c;
    c.id = id;
    c.className = cls;
    c.text = text;
    c.style = style | WS_VISIBLE;
    c.rect = RECT{10, 10 + id % 100 * 14, 80, 12};
    return c;
}

// The same template object is reused, so 601 keeps 600's style and rectangle, and only its id,
// title and controls change.
void RegisterSample() {
    qx::ui::DialogTemplate t;
    t.id = kSample;
    t.title = u"見本";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.rect = RECT{0, 0, 200, 120};
    t.controls = {Ctl(kCount, u"Edit", WS_TABSTOP), Ctl(kFlag, u"Button", WS_TABSTOP | BS_AUTOCHECKBOX, u"印字"),
                  Ctl(kKind, u"ComboBox", WS_TABSTOP | CBS_DROPDOWNLIST),
                  Ctl(IDOK, u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON, u"OK"),
                  Ctl(IDCANCEL, u"Button", WS_TABSTOP, u"キャンセル")};
    qx::ui::RegisterDialogTemplate(nullptr, t);
    t.id = kOther;
    t.title = u"other";
    t.controls = {Ctl(IDOK, u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON, u"OK")};
    qx::ui::RegisterDialogTemplate(nullptr, t);
}

// A small dialog as the programs write them: data exchange, a title set at
// start, a message box when OK is pressed.
class SampleDlg : public CDialog {
public:
    SampleDlg() : CDialog(kSample) {}
    // Scripts type after the existing text, so typing 12 into the edit holding 3 gives 312, and
    // typing 5 gives 35.
    int m_count = 3;
    int m_flag = 0;
    int m_kind = 0;
    BOOL OnInitDialog() override {
        // Items are added before CDialog::OnInitDialog, which runs the data exchange, so
        // DDX_CBIndex can select index m_kind among them. The title is set afterwards, and the
        // dialog's transcript entry shows this title rather than the template's.
        auto* kind = static_cast<CComboBox*>(GetDlgItem(kKind));
        kind->AddString("A");
        kind->AddString(Sjis(u"濃度3").c_str());
        CDialog::OnInitDialog();
        SetWindowText(Sjis(u"見本ダイアログ").c_str());
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kCount, m_count);
        DDX_Check(pDX, kFlag, m_flag);
        DDX_CBIndex(pDX, kKind, m_kind);
    }
    void OnOK() override {
        // If reading the controls fails, the dialog stays open and no message box appears.
        if (!UpdateData(TRUE)) return;
        CString text;
        // The text carries the count read back from the edit; scripts match the box by a fragment
        // such as 枚を保存.
        text.Format(Sjis(u"%d 枚を保存しました。").c_str(), m_count);
        AfxMessageBox(text, MB_ICONINFORMATION);
        EndDialog(IDOK);
    }
};

class UiScriptTest : public ::testing::Test {
protected:
    // The window system is reset before and after each test and the sample templates are
    // registered afresh; a manual clock starting at 0 is held for the fixture's lifetime.
    void SetUp() override {
        qx::ui::Reset();
        RegisterSample();
    }
    void TearDown() override { qx::ui::Reset(); }
    qx::core::ScopedClock clock_{std::make_shared<qx::core::ManualClock>(0)};
};

TEST_F(UiScriptTest, SampleDialogRunsFromScriptAndWritesTranscript) {
    std::vector<json> lines;
    qx::testkit::SessionOptions options;
    options.sink = [&](const json& e) { lines.push_back(e); };
    Session session(options);
    // ENTER presses the default OK button, whose OnOK opens the message box that the second entry
    // answers; the dump records every control's state before that.
    qx::testkit::LoadUiScript(session, json::parse(R"([
        {"dialog": 600, "do": [{"type": [1001, "12"]}, {"check": [1002, true]}, {"select": [1003, 1]},
                               {"dump": true}, {"key": "ENTER"}]},
        {"messagebox": "枚を保存", "answer": "IDOK"}
    ])"));
    SampleDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Finish appends the end entry, which reports how many script steps went unused.
    session.Finish();
    EXPECT_EQ(dlg.m_count, 312);  // typed after the 3 that was there
    EXPECT_EQ(dlg.m_flag, 1);
    EXPECT_EQ(dlg.m_kind, 1);

    // Four entries: the dialog coming up, the dump, the message box, and the end.
    ASSERT_EQ(lines.size(), 4u) << json(lines).dump(1);
    EXPECT_EQ(lines[0], json({{"event", "dialog"}, {"id", 600}, {"title", "見本ダイアログ"}, {"modal", true}}));
    EXPECT_EQ(lines[1]["event"], "dump");
    EXPECT_EQ(lines[1]["dialog"], 600);
    const json& controls = lines[1]["controls"];
    ASSERT_EQ(controls.size(), 5u);
    // The edit's entry still carries check and selection fields, here 0 and -1.
    EXPECT_EQ(controls[0], json({{"id", 1001}, {"class", "Edit"}, {"text", "312"}, {"check", 0},
                                 {"selection", -1}, {"enabled", true}, {"visible", true}}));
    EXPECT_EQ(controls[1]["check"], 1);
    EXPECT_EQ(controls[1]["text"], "印字");
    EXPECT_EQ(controls[2]["selection"], 1);
    EXPECT_EQ(controls[2]["text"], "濃度3");
    EXPECT_EQ(controls[2]["items"], json({"A", "濃度3"}));
    EXPECT_EQ(controls[2]["selected"], json({1}));
    EXPECT_EQ(lines[2], json({{"event", "messagebox"}, {"caption", ""}, {"text", "312 枚を保存しました。"},
                              {"buttons", "OK"}, {"icon", "information"}, {"answer", "IDOK"}}));
    EXPECT_EQ(lines[3], json({{"event", "end"}, {"unused_steps", 0}}));
}

// A file dialog's entry shows how the program asked: flags, filter, initial
// folder, file name and default extension.
TEST_F(UiScriptTest, FileDialogEntryCarriesTheRequest) {
    std::vector<json> lines;
    qx::testkit::SessionOptions options;
    options.sink = [&](const json& e) { lines.push_back(e); };
    Session session(options);
    // A file step's value is the path the dialog hands back.
    qx::testkit::LoadUiScript(session, json::parse(R"([{"file": "C:\\data\\a.ini"}])"));
    WCHAR file[260] = u"old.ini";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    // The literal's own terminator supplies the second NUL that ends the filter pairs; the
    // transcript joins description and pattern with a bar.
    ofn.lpstrFilter = u"設定(*.ini)\0*.ini\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrInitialDir = u"C:\\data";
    ofn.lpstrDefExt = u"ini";
    // OFN_OVERWRITEPROMPT (2) plus OFN_HIDEREADONLY (4) appear in the entry as flags 6.
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    session.Finish();
    ASSERT_EQ(lines.size(), 2u) << json(lines).dump(1);
    // fileName is what the buffer held before the answer (old.ini), and answer is the path the
    // script gave.
    EXPECT_EQ(lines[0], json({{"event", "file"}, {"save", true}, {"title", ""}, {"flags", 6},
                              {"filter", "設定(*.ini)|*.ini"}, {"initialDir", "C:\\data"}, {"fileName", "old.ini"},
                              {"defaultExt", "ini"}, {"answer", "C:\\data\\a.ini"}}));
}

// An extended-selection list answers Ctrl and Shift clicks as a mouse
// would; replace overwrites an edit; a message box step can dump its owner.
TEST_F(UiScriptTest, ListClicksReplaceAndOwnerDump) {
    constexpr int kList = 602, kItems = 1010, kName = 1011;
    qx::ui::DialogTemplate t;
    t.id = kList;
    t.style = WS_POPUP | WS_CAPTION;
    t.rect = RECT{0, 0, 200, 120};
    t.controls = {Ctl(kItems, u"ListBox", WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOTIFY), Ctl(kName, u"Edit", WS_TABSTOP),
                  Ctl(IDOK, u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON, u"OK")};
    qx::ui::RegisterDialogTemplate(nullptr, t);
    class ListDlg : public CDialog {
    public:
        ListDlg() : CDialog(602) {}
        BOOL OnInitDialog() override {
            CDialog::OnInitDialog();
            SetDlgItemText(1011, "old");
            for (const char* item : {"a", "b", "c", "d"})
                SendDlgItemMessage(1010, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            return TRUE;
        }
        // OK asks before closing, so the script's click on 1 leads into its message box step.
        void OnOK() override {
            if (MessageBox("sure?", "Q", MB_YESNO) == IDYES) EndDialog(IDOK);
        }
    };
    std::vector<json> lines;
    qx::testkit::SessionOptions options;
    options.sink = [&](const json& e) { lines.push_back(e); };
    Session session(options);
    // select sets item 3 alone, and ctrlclick adds item 0 and makes it the anchor. shiftclick then
    // selects from the anchor to item 1 only, dropping item 3.
    qx::testkit::LoadUiScript(session, json::parse(R"([
        {"dialog": 602, "do": [{"select": [1010, 3]}, {"ctrlclick": [1010, 0]}, {"shiftclick": [1010, 1]},
                               {"replace": [1011, "new"]}, {"click": 1}]},
        {"messagebox": "sure", "answer": "IDYES", "dump": true}
    ])"));
    ListDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    session.Finish();
    // Four entries: the dialog, the owner dump made by the message box step, the message box
    // itself, and the end; the dump comes before the box's entry.
    ASSERT_EQ(lines.size(), 4u) << json(lines).dump(1);
    ASSERT_EQ(lines[1]["event"], "dump");
    // Shift takes the range from the anchor (item 0, Ctrl-clicked) to item 1.
    EXPECT_EQ(lines[1]["controls"][0]["selected"], json({0, 1}));
    EXPECT_EQ(lines[1]["controls"][1]["text"], "new");
    EXPECT_EQ(lines[2]["buttons"], "YESNO");
}

TEST_F(UiScriptTest, SomethingUnexpectedIsRecordedAndNeverHangs) {
    struct Case {
        const char* name;
        const char* script;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"message box not in the script", R"([{"dialog": 600, "do": [{"click": 1}]}])", "message box"},
        {"message box with other text", R"([{"dialog": 600, "do": [{"click": 1}]},
                                            {"messagebox": "nothing like it", "answer": "IDOK"}])",
         "message box"},
        {"another dialog expected", R"([{"dialog": 601, "do": [{"click": 1}]}])", "dialog 600 came up"},
        // Either the session or the window system's stall guard ends it; both name
        // the dialog.
        {"dialog left open", R"([{"dialog": 600, "do": []}])", "見本ダイアログ"},
        {"file dialog expected first", R"([{"file": null}])", "dialog 600"},
    };
    // Each case resets the window system and uses a 200 ms stall limit, so a dialog nobody closes
    // still ends. The modal result is not checked, only that the first unexpected reason names the
    // case and that the transcript holds an unexpected entry.
    for (const Case& c : cases) {
        qx::ui::Reset();
        qx::testkit::SessionOptions options;
        options.stallMs = 200;
        Session session(options);
        qx::testkit::LoadUiScript(session, json::parse(c.script));
        SampleDlg dlg;
        dlg.DoModal();
        auto reasons = session.Unexpected();
        ASSERT_FALSE(reasons.empty()) << c.name;
        EXPECT_NE(reasons.front().find(c.reasonPart), std::string::npos) << c.name << ": " << reasons.front();
        bool recorded = false;
        for (const json& e : session.Transcript()) recorded |= e["event"] == "unexpected";
        EXPECT_TRUE(recorded) << c.name;
    }
}

// A row a control lacks cannot be clicked: select, ctrlclick and shiftclick
// of an index below 0 or past the last item of a combo box, list box or tab
// control are unexpected, as a missing control is; the last row is chosen.
TEST_F(UiScriptTest, ARowTheControlLacksIsUnexpected) {
    constexpr int kRows = 604, kCombo = 1020, kList = 1021, kTab = 1022;
    qx::ui::DialogTemplate t;
    t.id = kRows;
    t.style = WS_POPUP | WS_CAPTION;
    t.rect = RECT{0, 0, 200, 120};
    t.controls = {Ctl(kCombo, u"ComboBox", WS_TABSTOP | CBS_DROPDOWNLIST), Ctl(kList, u"ListBox", WS_TABSTOP),
                  Ctl(kTab, u"SysTabControl32", WS_TABSTOP), Ctl(IDOK, u"Button", WS_TABSTOP, u"OK")};
    qx::ui::RegisterDialogTemplate(nullptr, t);
    // Two rows in the combo box, four in the list, three tabs.
    auto proc = [](HWND dlg, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            for (const char16_t* item : {u"a", u"b"})
                SendDlgItemMessageW(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            for (const char16_t* item : {u"a", u"b", u"c", u"d"})
                SendDlgItemMessageW(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            // Each tab gets its own writable text buffer because TCITEMW's pszText is a non-const
            // pointer.
            for (int i = 0; i < 3; ++i) {
                char16_t text[] = u"tab";
                TCITEMW tab{};
                tab.mask = TCIF_TEXT;
                tab.pszText = text;
                SendDlgItemMessageW(dlg, kTab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
            }
            return TRUE;
        }
        if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) return EndDialog(dlg, IDOK);
        return FALSE;
    };
    // The selection the control shows after the step (-1: none): a step
    // refused changes nothing.
    struct Case {
        // action is one step spliced into the script; control and selection say whose dumped
        // selection to compare.
        const char* action;
        int control, selection;
        const char* reason;  // empty: the row is chosen
    } const cases[] = {
        {R"({"select": [1020, 1]})", kCombo, 1, ""},
        {R"({"select": [1020, 2]})", kCombo, -1, "control 1020 of dialog 604 has no item 2 (it has 2)"},
        {R"({"select": [1020, -1]})", kCombo, -1, "control 1020 of dialog 604 has no item -1 (it has 2)"},
        {R"({"select": [1021, 3]})", kList, 3, ""},
        {R"({"select": [1021, 4]})", kList, -1, "control 1021 of dialog 604 has no item 4 (it has 4)"},
        {R"({"ctrlclick": [1021, -1]})", kList, -1, "control 1021 of dialog 604 has no item -1 (it has 4)"},
        {R"({"shiftclick": [1021, 4]})", kList, -1, "control 1021 of dialog 604 has no item 4 (it has 4)"},
        {R"({"select": [1022, 2]})", kTab, 2, ""},
        {R"({"select": [1022, 3]})", kTab, 0, "control 1022 of dialog 604 has no item 3 (it has 3)"},
        {R"({"select": [1022, -1]})", kTab, 0, "control 1022 of dialog 604 has no item -1 (it has 3)"},
        // A control of another kind has no rows to choose, or not by that
        // click.
        {R"({"select": [1, 0]})", IDOK, -1, "control 1 of dialog 604 is no list box"},
        {R"({"ctrlclick": [1020, 0]})", kCombo, -1, "control 1020 of dialog 604 is no list box"},
    };
    // Every script is the case's step, then a dump, then a click on OK. A refused step therefore
    // neither ends the dialog nor stops later steps: the dialog still returns IDOK, and the
    // refusal is the only unexpected reason. After a refusal the tab control keeps its first tab
    // (0), while the combo and list stay at -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        qx::ui::Reset();
        Session session;
        qx::testkit::LoadUiScript(session, json::parse(std::string(R"([{"dialog": 604, "do": [)") + c.action +
                                                       R"(, {"dump": true}, {"click": 1}]}])"));
        EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kRows), nullptr, proc, 0), IDOK);
        EXPECT_EQ(session.Unexpected(), *c.reason ? std::vector<std::string>{c.reason} : std::vector<std::string>{});
        json shown;
        // The last dump's selection for the case's control is kept; shown stays null if that
        // control never appears.
        for (const json& e : session.Transcript())
            if (e["event"] == "dump")
                for (const json& control : e["controls"])
                    if (control["id"] == c.control) shown = control["selection"];
        EXPECT_EQ(shown, c.selection);
    }
}

// A dialog kept busy by its own timer (as a progress window is) still ends
// once its script has run out.
class TickingDlg : public CDialog {
public:
    TickingDlg() : CDialog(kOther) {}
    int ticks = 0;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // A 200 ms timer keeps messages flowing, so only the script running out, not idleness, can
        // end this dialog.
        SetTimer(1, 200);
        return TRUE;
    }
    void OnTimer(UINT_PTR) { ++ticks; }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TickingDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(UiScriptTest, DialogBusyWithTimersEndsAfterItsScript) {
    qx::testkit::SessionOptions options;
    options.stallMs = 100;
    Session session(options);
    qx::testkit::LoadUiScript(session, json::parse(R"([{"dialog": 601, "do": []}])"));
    TickingDlg dlg;
    // With no steps left and the 100 ms stall limit passed, the session ends the modal loop with
    // -1 and a still-open reason, after at least one tick has arrived.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_GT(dlg.ticks, 0);
    ASSERT_EQ(session.Unexpected().size(), 1u);
    EXPECT_NE(session.Unexpected()[0].find("still open"), std::string::npos) << session.Unexpected()[0];
}

// A dialog that hands its work to a worker thread: the edit stays disabled
// until the worker has shown its message and reported back.
class WorkerDlg : public CDialog {
public:
    WorkerDlg() : CDialog(kSample) {}
    // Clicking the check box disables the edit and starts a worker. The worker sleeps 300 ms,
    // shows a message box with no owner, then sends WM_APP so that OnDone re-enables the edit.
    void OnStart() {
        GetDlgItem(kCount)->EnableWindow(FALSE);
        AfxBeginThread(
            [](LPVOID p) -> UINT {
                // Longer than the session lets a dialog stand idle.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                ::MessageBoxA(nullptr, "done", "worker", MB_OK);
                ::SendMessageA(static_cast<HWND>(p), WM_APP, 0, 0);
                return 0;
            },
            m_hWnd);
    }
    LRESULT OnDone(WPARAM, LPARAM) {
        GetDlgItem(kCount)->EnableWindow(TRUE);
        return 0;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WorkerDlg, CDialog)
    ON_BN_CLICKED(kFlag, &WorkerDlg::OnStart)
    ON_MESSAGE(WM_APP, &WorkerDlg::OnDone)
END_MESSAGE_MAP()

TEST_F(UiScriptTest, ScriptsWaitForControlsAndMessagesWhileAWorkerRuns) {
    qx::testkit::SessionOptions options;
    options.stallMs = 100;
    Session session(options);
    // wait 1001 and await done keep the later steps back until the edit and the worker's message
    // are there, even though the worker sleeps past the 100 ms stall limit. The messagebox entry
    // answers the worker's box, and click 2 cancels the dialog.
    qx::testkit::LoadUiScript(session, json::parse(R"([
        {"dialog": 600, "do": [{"click": 1002}, {"wait": 1001}, {"await": "done"}, {"replace": [1001, "7"]},
                               {"dump": true}, {"click": 2}]},
        {"messagebox": "done", "answer": "IDOK"}
    ])"));
    WorkerDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    session.Finish();
    EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
    json dump;
    for (const json& e : session.Transcript())
        if (e["event"] == "dump") dump = e;
    // WorkerDlg keeps the template title and adds no combo items, so the dump shows 見本 and an
    // empty item list.
    EXPECT_EQ(dump["title"], "見本");
    EXPECT_EQ(dump["controls"][0]["text"], "7");
    EXPECT_EQ(dump["controls"][2]["items"], json::array());
}

// A dialog with a child page made from another template: "in" acts on the
// page's controls, not on the parent's control of the same id.
TEST_F(UiScriptTest, InActsOnTheVisibleChildDialogOfItsTemplate) {
    qx::ui::DialogTemplate page;
    page.id = 602;
    page.style = WS_CHILD | DS_CONTROL;
    page.rect = RECT{0, 0, 100, 60};
    page.controls = {Ctl(kCount, u"Edit", WS_TABSTOP)};
    qx::ui::RegisterDialogTemplate(nullptr, page);
    // The page's edit has the same id 1001 as the parent's edit. Create and ShowWindow run after
    // the base init, so the page is a visible child when the script starts.
    struct Parent : SampleDlg {
        CDialog child{602};
        BOOL OnInitDialog() override {
            SampleDlg::OnInitDialog();
            child.Create(602, this);
            child.ShowWindow(SW_SHOW);
            return TRUE;
        }
    } dlg;
    std::vector<json> lines;
    qx::testkit::SessionOptions options;
    options.sink = [&](const json& e) { lines.push_back(e); };
    Session session(options);
    qx::testkit::LoadUiScript(session, json::parse(R"([
        {"dialog": 600, "do": [{"in": [602, {"type": [1001, "7"]}]}, {"in": [602, {"dump": true}]},
                               {"dump": true}, {"cancel": true}]}
    ])"));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    session.Finish();
    EXPECT_TRUE(session.Unexpected().empty());
    // Four entries: the dialog, the page's dump with the typed 7, the parent's dump with its own
    // 3, and the end.
    ASSERT_EQ(lines.size(), 4u) << json(lines).dump(1);
    EXPECT_EQ(lines[1]["event"], "dump");
    EXPECT_EQ(lines[1]["controls"][0]["text"], "7");
    EXPECT_EQ(lines[2]["controls"][0]["text"], "3");
}

TEST_F(UiScriptTest, MalformedScriptsAreRefused) {
    // Each script is refused at load time, before any dialog runs. Examples are a top level that
    // is not an array, an id given as text, two actions in one step, and an in step without its
    // action.
    const char* bad[] = {
        R"({"dialog": 600})",
        R"([{"dialog": "600"}])",
        R"([{"dialog": 600, "do": [{"click": 1, "type": [1, "x"]}]}])",
        R"([{"dialog": 600, "do": [{"key": "NOSUCHKEY"}]}])",
        R"([{"dialog": 600, "do": [{"type": [1001]}]}])",
        R"([{"dialog": 600, "do": [{"wave": 1}]}])",
        R"([{"messagebox": "x"}])",
        R"([{"messagebox": "x", "answer": "IDMAYBE"}])",
        R"([{"file": 3}])",
        R"([{"files": []}])",
        R"([{"files": ["C:\\fw\\a.bin", 3]}])",
        R"([{"window": 1}])",
        R"([{"dialog": 600, "do": [{"in": [602]}]}])",
        R"([{"dialog": 600, "do": [{"in": [602, {"wave": 1}]}]}])",
    };
    for (const char* script : bad) {
        Session session;
        EXPECT_THROW(qx::testkit::LoadUiScript(session, json::parse(script)), std::invalid_argument) << script;
    }
}

// A program run headless: the script and the transcript come from the
// environment; an unexpected message box ends the process with its entry.
class HeadlessApp : public CWinApp {
public:
    // The dialog is the main window only during DoModal; returning FALSE ends the application once
    // the dialog closes.
    BOOL InitInstance() override {
        SampleDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        return FALSE;
    }
};

// Reads a JSON Lines transcript and skips blank lines; a line that is not JSON makes json::parse
// throw.
std::vector<json> ReadLines(const std::filesystem::path& p) {
    std::vector<json> out;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(json::parse(line));
    return out;
}

TEST_F(UiScriptTest, HeadlessProgramEndsOnUnexpectedMessageBox) {
    // The threadsafe style runs the test again from the start in a child that inherits the
    // environment, so RunFolder gives the same folder and the parent reads the transcript the
    // child wrote.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto dir = testkittest::RunFolder("qx_uiscript_headless");
    std::filesystem::create_directories(dir);
    auto script = dir / "script.json", transcript = dir / "transcript.jsonl";
    // Typing 5 after the initial 3 gives 35. Clicking OK then raises the confirmation box that no
    // step answers, which ends the child with status 3.
    std::ofstream(script) << R"([{"dialog": 600, "do": [{"type": [1001, "5"]}, {"click": 1}]}])";
    ::setenv("QX_UI_SCRIPT", script.c_str(), 1);
    ::setenv("QX_UI_TRANSCRIPT", transcript.c_str(), 1);
    EXPECT_EXIT(
        {
            qx::ui::Reset();
            RegisterSample();
            HeadlessApp app;
            qx::testkit::InstallUiScriptFromEnvironment("sample");
            char name[] = "sample.exe";
            char* argv[] = {name};
            std::exit(AfxRunApp(1, argv));
        },
        // The reason is also one line on standard error, naming the transcript.
        ::testing::ExitedWithCode(3), "^sample: message box .* came up; the script had no steps left \\(.*transcript "
                                      ".*transcript\\.jsonl\\)\n$");
    ::unsetenv("QX_UI_SCRIPT");
    ::unsetenv("QX_UI_TRANSCRIPT");
    // Three entries are left by the child: the dialog, the message box it could not answer, and
    // the unexpected entry, with no end entry.
    auto lines = ReadLines(transcript);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "dialog");
    EXPECT_EQ(lines[1]["event"], "messagebox");
    EXPECT_EQ(lines[1]["caption"], "sample");  // the program's name
    EXPECT_EQ(lines[1]["text"], "35 枚を保存しました。");
    EXPECT_EQ(lines[2]["event"], "unexpected");
    EXPECT_NE(lines[2]["reason"].get<std::string>().find("the script had no steps left"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(UiScriptEnvironmentTest, NothingHappensWithoutScript) {
    ::unsetenv("QX_UI_SCRIPT");
    // With QX_UI_SCRIPT unset, nothing is installed and the call reports false.
    EXPECT_FALSE(qx::testkit::InstallUiScriptFromEnvironment());
}

}  // namespace

// A property sheet of two raw pages, the second opening a raw modal dialog
// made by DialogBoxParamW, all served by one script.
namespace raw {

constexpr int kFirstPage = 701, kSecondPage = 702, kChooser = 703;
constexpr int kName = 1001, kOpen = 1002, kChoice = 1003, kCanvas = 1004;
// Set by the chooser on OK to the combo's current selection; it stays -1 until then.
int g_choice = -1;

INT_PTR ChooserProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SetWindowTextW(dlg, u"選択");
        for (const char16_t* item : {u"一", u"二"})
            SendDlgItemMessageW(dlg, kChoice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        g_choice = static_cast<int>(SendDlgItemMessageW(dlg, kChoice, CB_GETCURSEL, 0, 0));
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    return FALSE;
}

INT_PTR FirstPageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
    // The page cannot be left while its name is empty.
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_KILLACTIVE) {
        // A nonzero DWLP_MSGRESULT on PSN_KILLACTIVE keeps the page, so leaving the first page is
        // refused while its name is empty; returning TRUE marks the notification as handled.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, GetWindowTextLengthW(GetDlgItem(page, kName)) == 0);
        return TRUE;
    }
    return FALSE;
}

INT_PTR SecondPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wParam) == kOpen) {
        // Draws on the owner-drawn canvas through its DC, which the drawlog step later reports. It
        // then opens the chooser modally, owned by the page, and the script's dialog 703 entry
        // answers it.
        HDC dc = GetDC(GetDlgItem(page, kCanvas));
        Rectangle(dc, 1, 2, 30, 40);
        ReleaseDC(GetDlgItem(page, kCanvas), dc);
        DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kChooser), page, ChooserProc, 0);
        return TRUE;
    }
    return FALSE;
}

// One template object serves all three. The pages share WS_CHILD | WS_CAPTION and the rectangle,
// and the chooser's title is replaced at WM_INITDIALOG, so its transcript entry reads 選択.
void Register() {
    qx::ui::DialogTemplate t;
    t.style = WS_CHILD | WS_CAPTION;
    t.rect = RECT{0, 0, 200, 120};
    t.id = kFirstPage;
    t.title = u"一頁";
    t.controls = {Ctl(kName, u"Edit", WS_TABSTOP)};
    qx::ui::RegisterDialogTemplate(nullptr, t);
    t.id = kSecondPage;
    t.title = u"二頁";
    t.controls = {Ctl(kOpen, u"Button", WS_TABSTOP, u"開く"), Ctl(kCanvas, u"Button", BS_OWNERDRAW)};
    qx::ui::RegisterDialogTemplate(nullptr, t);
    t.id = kChooser;
    t.title = u"before";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.controls = {Ctl(kChoice, u"ComboBox", WS_TABSTOP | CBS_DROPDOWNLIST), Ctl(IDOK, u"Button", WS_TABSTOP, u"OK")};
    qx::ui::RegisterDialogTemplate(nullptr, t);
}

}  // namespace raw

TEST_F(UiScriptTest, SheetsAndRawDialogsFromScript) {
    raw::Register();
    Session session;
    // The first page change is refused while the first page's name is empty. replace fills the
    // name and the second change succeeds. Clicking Open then runs the chooser driven by the
    // dialog 703 entry, before drawlog and ok finish the sheet.
    qx::testkit::LoadUiScript(session, json::parse(R"([
        {"sheet": true, "do": [{"page": 702}, {"replace": [1001, "x"]}, {"page": 702}, {"click": 1002},
                               {"drawlog": 1004}, {"ok": true}]},
        {"dialog": 703, "do": [{"dump": true}, {"select": [1003, 1]}, {"ok": true}]}
    ])"));
    PROPSHEETPAGEW pages[2] = {};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].pszTemplate = MAKEINTRESOURCEW(i == 0 ? raw::kFirstPage : raw::kSecondPage);
        pages[i].pfnDlgProc = i == 0 ? raw::FirstPageProc : raw::SecondPageProc;
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.pszCaption = u"設定";
    header.nPages = 2;
    header.ppsp = pages;
    EXPECT_EQ(PropertySheetW(&header), 1);
    session.Finish();
    EXPECT_EQ(raw::g_choice, 1);

    std::vector<json> t = session.Transcript();
    // Seven entries: sheet, refused page, page, chooser dialog, its dump, the canvas drawlog, and
    // the end. The chooser's entries come before the drawlog because it ran inside the click.
    ASSERT_EQ(t.size(), 7u) << json(t).dump(1);
    EXPECT_EQ(t[0], json({{"event", "sheet"}, {"title", "設定"}, {"pages", {701, 702}}}));
    EXPECT_EQ(t[1], json({{"event", "page"}, {"id", 702}, {"refused", true}}));
    EXPECT_EQ(t[2], json({{"event", "page"}, {"id", 702}}));
    // The dialog's entry carries the title it set at start.
    EXPECT_EQ(t[3], json({{"event", "dialog"}, {"id", 703}, {"title", "選択"}, {"modal", true}}));
    EXPECT_EQ(t[4]["dialog"], 703);
    EXPECT_EQ(t[4]["controls"][0]["items"], json({"一", "二"}));
    EXPECT_EQ(t[5]["event"], "drawlog");
    EXPECT_EQ(t[5]["dialog"], 702);
    EXPECT_EQ(t[5]["size"], json({120, 18}));
    bool drawn = false;
    // The drawlog lists the calls made on the canvas; the test only requires that a Rectangle with
    // the arguments drawn above is among them.
    for (const json& call : t[5]["calls"]) drawn |= call == json({{"name", "Rectangle"}, {"args", {1, 2, 30, 40}}});
    EXPECT_TRUE(drawn) << t[5].dump();
    EXPECT_EQ(t[6], json({{"event", "end"}, {"unused_steps", 0}}));
}
