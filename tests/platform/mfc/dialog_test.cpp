// Dialogs of the class library: data exchange with validation, message-map
// dispatch, modal runs driven by the test kit, worker threads that report
// to the dialog with a blocking send, and the file and message boxes.
#include <atomic>
#include <chrono>
#include <thread>

#include "mfc_fixture.h"
#include "platform/mfc/afxcmn.h"
#include "platform/mfc/afxdlgs.h"
#include "platform/mfc/afxhooks.h"
#include "platform/testkit/testkit.h"

using namespace mfctest;
using qx::testkit::DialogDriver;
using qx::testkit::Session;

namespace {

constexpr int kDataDlg = 700;
// kRadio0 through kRadio2 are consecutive and kRadio0 opens the group, so DDX_Radio maps these
// three ids to the indices 0, 1 and 2.
constexpr int kNumber = 1001, kName = 1002, kFlag = 1003, kRadio0 = 1004, kRadio1 = 1005, kRadio2 = 1006,
              kCombo = 1007;

// A dialog whose members start as 7, "abc", checked, third radio and combo index 1; the first test
// reads these back from the controls as "7", "abc", "1", "1" (kRadio2 checked) and "1".
class DataDlg : public CDialog {
public:
    DataDlg() : CDialog(kDataDlg) {}
    int m_number = 7;
    CString m_name = "abc";
    int m_flag = 1;
    int m_radio = 2;
    int m_combo = 1;
    CComboBox m_cbo;

    BOOL OnInitDialog() override {
        // Items before the exchange, so the index can be shown.
        CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(kCombo));
        combo->AddString("zero");
        combo->AddString("one");
        combo->AddString("two");
        // The base OnInitDialog is called last because it runs DoDataExchange, which needs the
        // three items already in the list.
        return CDialog::OnInitDialog();
    }
    // The exchange order matters: DDV_MinMaxInt sits right after the DDX_Text it checks, so a
    // failure in either one stops the exchange before the later members are written.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, kCombo, m_cbo);
        DDX_Text(pDX, kNumber, m_number);
        // The bounds are inclusive: 101 is refused and 42 is accepted. A refusal shows the message
        // "Please enter an integer between 0 and 100.", which the log check in the first test
        // reads back.
        DDV_MinMaxInt(pDX, m_number, 0, 100);
        DDX_Text(pDX, kName, m_name);
        DDX_Check(pDX, kFlag, m_flag);
        // The value is the index of the checked button within the group, so clicking kRadio0
        // yields 0.
        DDX_Radio(pDX, kRadio0, m_radio);
        // This stores the selected item's index, not its text; Select(kCombo, 2) leaves m_combo at
        // 2.
        DDX_CBIndex(pDX, kCombo, m_combo);
    }
};

class DialogTest : public MfcTest {
protected:
    void SetUp() override {
        MfcTest::SetUp();
        // WS_GROUP on kRadio0 and again on kCombo bounds the radio group to exactly the three
        // buttons between them.
        Register(kDataDlg, {Ctl(kNumber, u"Edit", WS_TABSTOP), Ctl(kName, u"Edit", WS_TABSTOP),
                            Ctl(kFlag, u"Button", WS_TABSTOP | BS_AUTOCHECKBOX, u"flag"),
                            Ctl(kRadio0, u"Button", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, u"r0"),
                            Ctl(kRadio1, u"Button", BS_AUTORADIOBUTTON, u"r1"),
                            Ctl(kRadio2, u"Button", BS_AUTORADIOBUTTON, u"r2"),
                            Ctl(kCombo, u"ComboBox", WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST),
                            Ctl(IDOK, u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON, u"OK"),
                            Ctl(IDCANCEL, u"Button", WS_TABSTOP, u"Cancel")});
    }
};

TEST_F(DialogTest, DataExchangeRoundTripWithValidationFailure) {
    DataDlg dlg;
    Session kit;
    std::vector<std::string> shown;
    // Each step runs while the dialog is shown, and the next one runs only after OK is refused.
    // The two message boxes are answered in order with IDOK; the second is named by a part of its
    // text, and log[1] shows that text in full.
    kit.Dialog(kDataDlg, {[&](DialogDriver& d) {
                              // The members reached the controls at initialisation.
                              shown = {d.Text(kNumber), d.Text(kName), std::to_string(d.Check(kFlag)),
                                       std::to_string(d.Check(kRadio2)), std::to_string(d.Selection(kCombo))};
                              d.Replace(kNumber, "12x");
                              d.Replace(kName, "表示");
                              d.SetCheck(kFlag, false);
                              d.Click(kRadio0);
                              d.Select(kCombo, 2);
                              d.Click(IDOK);  // refused: not an integer
                          },
                          [&](DialogDriver& d) {
                              // After a failed exchange the focus is on the field that failed,
                              // here the number edit.
                              EXPECT_EQ(GetFocus(), d.Item(kNumber));  // the focus went to the bad field
                              d.Replace(kNumber, "101");
                              d.Click(IDOK);  // refused: out of range
                          },
                          [&](DialogDriver& d) {
                              // The padded " 42 " passes, so surrounding spaces are accepted when
                              // the text is read as an integer.
                              d.Replace(kNumber, " 42 ");
                              d.Key(VK_RETURN);  // the default button
                          }})
        .MessageBox("Please enter an integer.", IDOK)
        .MessageBox("between 0 and 100", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "abc", "1", "1", "1"}));
    EXPECT_EQ(dlg.m_number, 42);
    EXPECT_EQ(dlg.m_name.str(), Sjis(u"表示"));
    EXPECT_EQ(dlg.m_flag, 0);
    EXPECT_EQ(dlg.m_radio, 0);
    EXPECT_EQ(dlg.m_combo, 2);
    // Once the modal run ends, the window handle is cleared.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // The streamed front() is evaluated only when the check fails, which is when the list is
    // non-empty.
    EXPECT_TRUE(kit.Unexpected().empty()) << kit.Unexpected().front();
    EXPECT_EQ(kit.PendingSteps(), 0u);
    auto log = qx::ui::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(log[1].text, u"Please enter an integer between 0 and 100.");
}

// Escape ends the dialog without an exchange, so the 55 typed into the edit never reaches
// m_number.
TEST_F(DialogTest, CancelLeavesMembersAsTheyWere) {
    DataDlg dlg;
    Session kit;
    kit.Dialog(kDataDlg, [](DialogDriver& d) {
        d.Replace(kNumber, "55");
        d.Key(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_number, 7);
}

// No template was registered under 4242, so DoModal fails without showing anything.
TEST_F(DialogTest, MissingTemplateAnswersMinusOne) {
    CDialog dlg(4242);
    EXPECT_EQ(dlg.DoModal(), -1);
}

// ---------------------------------------------------------------- message maps

constexpr int kMapDlg = 701;
// kMenuOpen arrives as a WM_COMMAND whose notification code is 0, which is how ON_COMMAND is
// reached.
constexpr int kBtnA = 1010, kBtnB = 1011, kEdit = 1012, kSpin = 1013, kMenuOpen = 32771;
// A private message, handled through ON_MESSAGE by both MapDlg and WorkerDlg.
constexpr UINT WM_SEND_END = WM_USER + 5;

class BaseMapDlg : public CDialog {
public:
    BaseMapDlg() : CDialog(kMapDlg) {}
    std::vector<std::string> calls;
    void OnA() { calls.push_back("base A"); }
    void OnB() { calls.push_back("base B"); }

protected:
    DECLARE_MESSAGE_MAP()
};

// The base map handles both buttons; MapDlg replaces only the kBtnA entry.
BEGIN_MESSAGE_MAP(BaseMapDlg, CDialog)
    ON_BN_CLICKED(kBtnA, &BaseMapDlg::OnA)
    ON_BN_CLICKED(kBtnB, &BaseMapDlg::OnB)
END_MESSAGE_MAP()

class MapDlg : public BaseMapDlg {
public:
    void OnA2() { calls.push_back("derived A"); }
    void OnEditUpdate() { calls.push_back("update"); }
    void OnEditChange() { calls.push_back("change"); }
    // The 77 returned here becomes the result of the SendMessageW call in the test.
    LRESULT OnSendEnd(WPARAM w, LPARAM) {
        calls.push_back("end " + std::to_string(w));
        return 77;
    }
    void OnTimer(UINT_PTR id) {
        calls.push_back("timer " + std::to_string(id));
        // The timer is killed inside its own handler, so it fires only once even though pending
        // work is processed twice.
        KillTimer(id);
    }
    void OnDeltaPos(NMHDR* hdr, LRESULT* result) {
        // The header is cast to NMUPDOWN to read iDelta; a click of -1 is logged as "delta -1".
        calls.push_back("delta " + std::to_string(reinterpret_cast<NMUPDOWN*>(hdr)->iDelta));
        *result = 0;
    }
    void OnMenuOpen() { calls.push_back("menu"); }
    void OnCancel() override {
        calls.push_back("cancel");
        // The override logs first and then calls the base, which ends the dialog.
        CDialog::OnCancel();
    }

protected:
    DECLARE_MESSAGE_MAP()
};

// Lookup checks the derived entries first and then falls back to BaseMapDlg's map. That is why
// kBtnA reaches OnA2 while kBtnB still reaches the base OnB.
BEGIN_MESSAGE_MAP(MapDlg, BaseMapDlg)
    ON_BN_CLICKED(kBtnA, &MapDlg::OnA2)
    ON_EN_UPDATE(kEdit, &MapDlg::OnEditUpdate)
    ON_EN_CHANGE(kEdit, &MapDlg::OnEditChange)
    ON_MESSAGE(WM_SEND_END, &MapDlg::OnSendEnd)
    ON_WM_TIMER()
    ON_NOTIFY(UDN_DELTAPOS, kSpin, &MapDlg::OnDeltaPos)
    ON_COMMAND(kMenuOpen, &MapDlg::OnMenuOpen)
END_MESSAGE_MAP()

class MessageMapTest : public MfcTest {
protected:
    void SetUp() override {
        MfcTest::SetUp();
        // With UDS_AUTOBUDDY the spin takes the control before it, kEdit, as its buddy.
        // UDS_SETBUDDYINT then writes the new value into that edit, which causes the second
        // "update", "change" pair.
        Register(kMapDlg, {Ctl(kBtnA, u"Button", WS_TABSTOP, u"A"), Ctl(kBtnB, u"Button", WS_TABSTOP, u"B"),
                           Ctl(kEdit, u"Edit", WS_TABSTOP),
                           Ctl(kSpin, u"msctls_updown32", UDS_AUTOBUDDY | UDS_SETBUDDYINT),
                           Ctl(IDCANCEL, u"Button", WS_TABSTOP, u"Cancel")});
    }
};

TEST_F(MessageMapTest, MostDerivedEntryWinsAndBaseEntriesAreStillReached) {
    MapDlg dlg;
    ASSERT_TRUE(dlg.Create(kMapDlg));
    dlg.ShowWindow(SW_SHOW);
    HWND h = dlg.m_hWnd;
    qx::ui::ClickItem(h, kBtnA);
    qx::ui::ClickItem(h, kBtnB);
    // Setting the edit's text fires EN_UPDATE before EN_CHANGE, as the expected call list shows.
    dlg.SetDlgItemText(kEdit, "5");
    EXPECT_EQ(::SendMessageW(h, WM_SEND_END, 1, 0), 77);
    SendMessageW(h, WM_COMMAND, MAKEWPARAM(kMenuOpen, 0), 0);
    qx::ui::ClickUpDown(GetDlgItem(h, kSpin), -1);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"derived A", "base B", "update", "change", "end 1", "menu",
                                                   "delta -1", "update", "change"}));
    dlg.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
    // DestroyWindow both destroys the window and clears m_hWnd.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(MessageMapTest, TimersAndTheBaseCancelGoThroughTheMap) {
    MapDlg dlg;
    ASSERT_TRUE(dlg.Create(kMapDlg));
    dlg.ShowWindow(SW_SHOW);
    dlg.SetTimer(3, 100);
    // The fixture's clock is a ManualClock; advancing it 100 ms makes the 100 ms timer due without
    // any real wait.
    std::static_pointer_cast<qx::core::ManualClock>(qx::core::CurrentClock())->Advance(100);
    qx::ui::ProcessPending();
    qx::ui::ProcessPending();  // killed: no second tick
    // The map has no IDCANCEL entry, so this click reaches the virtual OnCancel.
    qx::ui::ClickItem(dlg.m_hWnd, IDCANCEL);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"timer 3", "cancel"}));
    dlg.DestroyWindow();
}

TEST_F(MessageMapTest, UnhandledCommandsTakeTheDialogDefault) {
    // The close box of a dialog without a handler of its own ends it with
    // IDCANCEL through the base class.
    MapDlg dlg;
    Session kit;
    // The kit closes the dialog from its caption's close box rather than with a button.
    kit.Dialog(kMapDlg, [](DialogDriver& d) { qx::ui::CloseBox(d.hwnd()); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.calls, std::vector<std::string>{"cancel"});
}

// ---------------------------------------------------------------- worker threads

struct ThreadParam {
    HWND hwnd;
    bool fail;
};

// The thread's exit code is the dialog handler's return value, 10 + w, which gives 11 on success
// and 12 on failure.
UINT SendThread(LPVOID p) {
    auto* param = static_cast<ThreadParam*>(p);
    // On failure the worker shows a box before sending; the test queues the kit's answer for it.
    if (param->fail) AfxMessageBox("send failed", MB_ICONHAND);
    // Blocks until the dialog thread has handled the message.
    LRESULT r = ::SendMessageW(param->hwnd, WM_SEND_END, param->fail ? 2 : 1, 0);
    return static_cast<UINT>(r);
}

class WorkerDlg : public CDialog {
public:
    WorkerDlg() : CDialog(kMapDlg) {}
    CWinThread* m_thread = nullptr;
    ThreadParam m_param{};
    std::thread::id m_handlerThread;
    WPARAM m_result = 0;
    bool m_fail = false;

    void Start() {
        // The parameters live in the dialog, so the pointer stays valid for as long as the worker
        // runs.
        m_param = {m_hWnd, m_fail};
        // The thread is created suspended so that m_bAutoDelete can be cleared before it can run
        // and end. The CWinThread then outlives the thread, and the test reads its exit code and
        // deletes it itself.
        m_thread = AfxBeginThread(&SendThread, &m_param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        m_thread->m_bAutoDelete = FALSE;
        m_thread->ResumeThread();
    }
    LRESULT OnSendEnd(WPARAM w, LPARAM) {
        // The handler records which thread it ran on; the test expects the dialog's thread, not
        // the worker's.
        m_handlerThread = std::this_thread::get_id();
        m_result = w;
        // The worker has no message loop; the quit message just waits there.
        m_thread->PostThreadMessage(WM_QUIT, 0, 0);
        // Ending the dialog here makes DoModal return IDOK while the worker is still blocked in
        // its send.
        EndDialog(IDOK);
        return 10 + static_cast<LRESULT>(w);
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WorkerDlg, CDialog)
    ON_MESSAGE(WM_SEND_END, &WorkerDlg::OnSendEnd)
END_MESSAGE_MAP()

TEST_F(MessageMapTest, WorkerEndsWithBlockingSendServedOnTheDialogThread) {
    // Each pass uses a fresh dialog, kit and thread, and ends with a UI reset.
    for (bool fail : {false, true}) {
        WorkerDlg dlg;
        dlg.m_fail = fail;
        Session kit;
        kit.Dialog(kMapDlg, [&](DialogDriver&) { dlg.Start(); });
        if (fail) kit.MessageBox("send failed", IDOK);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        ASSERT_NE(dlg.m_thread, nullptr);
        EXPECT_NE(dlg.m_thread->m_nThreadID, 0u);
        EXPECT_TRUE(AfxWaitForThread(dlg.m_thread, 5000));
        EXPECT_EQ(dlg.m_thread->ExitCode(), fail ? 12u : 11u);
        EXPECT_EQ(dlg.m_handlerThread, std::this_thread::get_id());
        EXPECT_EQ(dlg.m_result, fail ? 2u : 1u);
        EXPECT_TRUE(kit.Unexpected().empty());
        // Auto-delete was turned off in Start, so the test frees the object itself.
        delete dlg.m_thread;
        qx::ui::Reset();
    }
}

// An application whose start leaves a worker running: the program does not
// return under it, so what the worker uses (the application, the machine,
// the clock) is still there when it ends.
std::atomic<bool> g_workerEnded{false};

UINT SlowWorker(LPVOID) {
    // A real 50 ms sleep, so the worker is still running when InitInstance returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_workerEnded = true;
    return 0;
}

class WorkerApp : public CWinApp {
public:
    BOOL InitInstance() override {
        AfxBeginThread(&SlowWorker, nullptr);
        // Returning FALSE makes AfxWinMain end without running a message loop, while the worker is
        // still running.
        return FALSE;
    }
};

TEST_F(MessageMapTest, TheProgramEndsOnlyAfterItsWorkers) {
    WorkerApp app;
    g_workerEnded = false;
    char empty[] = "";
    // The test expects this call to return only after the worker has set g_workerEnded and the
    // running-worker count is back to 0.
    AfxWinMain(nullptr, nullptr, empty, SW_SHOWNORMAL);
    EXPECT_TRUE(g_workerEnded.load());
    EXPECT_EQ(qx::mfc::RunningWorkerCount(), 0);
}

// ---------------------------------------------------------------- boxes

class TestApp : public CWinApp {
public:
    // The name is passed as code-page-932 bytes; the message box log records the caption as
    // UTF-16.
    TestApp() : CWinApp(Sjis(u"プリンタ設定ツール").c_str()) {}
};

TEST_F(MfcTest, AfxMessageBoxUsesTheApplicationNameAndStringIds) {
    TestApp app;
    qx::ui::RegisterString(nullptr, 212, u"USBプリンタが接続されていません。");
    qx::ui::PushMessageBoxAnswer(IDOK);
    qx::ui::PushMessageBoxAnswer(IDNO);
    // The id form loads string 212 from the table registered above.
    EXPECT_EQ(AfxMessageBox(212, MB_ICONHAND), IDOK);
    EXPECT_EQ(AfxMessageBox("save?", MB_YESNO | MB_ICONQUESTION), IDNO);
    auto log = qx::ui::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].caption, u"プリンタ設定ツール");
    EXPECT_EQ(log[0].text, u"USBプリンタが接続されていません。");
    EXPECT_EQ(log[0].Icon(), MB_ICONHAND);
    EXPECT_EQ(log[1].Buttons(), MB_YESNO);
    EXPECT_EQ(AfxGetApp(), &app);
}

TEST_F(MfcTest, FileDialogPassesFilterAndAnswersThePath) {
    const std::string filter = Sjis(u"設定ファイル(*.ini)|*.ini||");
    {
        // This is a save dialog whose default extension is "ini"; the answer has no extension, so
        // ".ini" is added to the path.
        CFileDialog dlg(FALSE, "ini", "PRN12.ini", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str());
        const std::string title = Sjis(u"新規保存");
        dlg.m_ofn.lpstrTitle = title.c_str();
        qx::ui::PushFileDialogAnswer(std::u16string(u"C:\\data\\設定"));
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetPathName().str(), Sjis(u"C:\\data\\設定.ini"));  // the default extension
        EXPECT_EQ(dlg.GetFileName().str(), Sjis(u"設定.ini"));
        EXPECT_EQ(dlg.GetFileExt(), "ini");
        auto rec = qx::ui::FileDialogLog().back();
        EXPECT_TRUE(rec.save);
        EXPECT_EQ(rec.title, u"新規保存");
        // The log keeps the filter without its closing "||".
        EXPECT_EQ(rec.filter, u"設定ファイル(*.ini)|*.ini");
        EXPECT_EQ(rec.fileName, u"PRN12.ini");
    }
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "All Files(*.*)|*.*||");
    // An empty answer means the user cancelled: DoModal gives IDCANCEL and the dialog has no
    // positions to list.
    qx::ui::PushFileDialogAnswer(std::nullopt);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(open.GetStartPosition(), nullptr);
}

TEST_F(MfcTest, SeveralFilesComeAsTheFolderAndTheirNames) {
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, "All Files(*.*)|*.*||");
    // Two full paths separated by NUL are turned into the folder, then each name, then a double
    // NUL.
    qx::ui::PushFileDialogAnswer(std::u16string(u"C:\\fw\\a.bin") + u'\0' + u"C:\\fw\\版2.bin");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const std::string list = "C:\\fw" + std::string(1, '\0') + "a.bin" + std::string(1, '\0') + Sjis(u"版2.bin") +
                             std::string(2, '\0');
    EXPECT_EQ(std::string(dlg.m_ofn.lpstrFile, list.size()), list);
    // The first name starts at 6: the five bytes of "C:\fw" plus their NUL.
    EXPECT_EQ(dlg.m_ofn.nFileOffset, 6);
    POSITION pos = dlg.GetStartPosition();
    EXPECT_EQ(dlg.GetNextPathName(pos).str(), "C:\\fw\\a.bin");
    EXPECT_EQ(dlg.GetNextPathName(pos).str(), Sjis(u"C:\\fw\\版2.bin"));
    EXPECT_EQ(pos, nullptr);

    // Files at a drive's root keep the root's backslash.
    CFileDialog root(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT);
    qx::ui::PushFileDialogAnswer(std::u16string(u"C:\\a.bin") + u'\0' + u"C:\\b.bin");
    // At a drive root the folder "C:\" keeps its backslash, and joining a name to it adds no
    // second one.
    ASSERT_EQ(root.DoModal(), IDOK);
    pos = root.GetStartPosition();
    EXPECT_EQ(root.GetNextPathName(pos).str(), "C:\\a.bin");
    EXPECT_EQ(root.GetNextPathName(pos).str(), "C:\\b.bin");

    // The class library's name buffer of 260 bytes: a longer list does not
    // fit, and its first two bytes tell the size it needs.
    std::u16string many;
    for (int i = 0; i < 30; ++i) {
        if (i) many += u'\0';
        many += u"C:\\fw\\firmware.bin";
    }
    CFileDialog small(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT);
    qx::ui::PushFileDialogAnswer(many);
    EXPECT_EQ(small.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // The list needs "C:\fw" plus NUL (6), then 30 copies of "firmware.bin" plus NUL (13 each),
    // plus a closing NUL: 397 bytes, more than the 260 available. That size is read back
    // little-endian from the first two bytes.
    const size_t need = 6 + 30 * 13 + 1;
    EXPECT_EQ(static_cast<uint8_t>(small.m_ofn.lpstrFile[0]) | static_cast<uint8_t>(small.m_ofn.lpstrFile[1]) << 8,
              static_cast<int>(need));
}

}  // namespace
