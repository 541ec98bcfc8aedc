// Modal and modeless dialogs, the keys of the dialog manager, messages across
// threads, timers on the manual clock, and message boxes.
#include <atomic>
#include <chrono>
#include <thread>

#include "ui_fixture.h"

using namespace uitest;

namespace {

constexpr int kOuter = 601, kInner = 602;
constexpr int kOpenInner = 1010, kDefault = 1020, kOther = 1021;

// Ends the dialog on any button click with the button's id plus 100, so the result tells which
// button ended it; returning TRUE from WM_INITDIALOG lets the default focus be set.
INT_PTR EndOnCommand(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(dlg, LOWORD(wParam) + 100);
        return TRUE;
    }
    return FALSE;
}

TEST_F(UiTest, NestedModalDialogsDisableTheirOwnersUntilTheyEnd) {
    Register(kOuter, {Ctl(kOpenInner, u"Button", WS_TABSTOP, u"open"), Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON)});
    Register(kInner, {Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON | WS_TABSTOP)});
    HWND main = Modeless(kOuter);  // stands for the program's main window
    INT_PTR innerResult = 0;
    HWND outerSeen = nullptr;
    // The outer dialog runs RecordingProc, and this hook answers for it: the open button starts
    // the inner dialog as a nested modal loop owned by the outer one, and IDOK ends the outer with
    // 7.
    Hook() = [&](HWND dlg, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) return TRUE;
        if (msg == WM_COMMAND && LOWORD(wParam) == kOpenInner) {
            outerSeen = dlg;
            innerResult = DialogBoxParamW(Module(), MAKEINTRESOURCEW(kInner), dlg, EndOnCommand, 0);
            return TRUE;
        }
        if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
            EndDialog(dlg, 7);
            return TRUE;
        }
        return FALSE;
    };
    struct Step {
        HWND active, owner;
        bool ownerEnabled, activeEnabled;
        int templateId;
    };
    std::vector<Step> steps;
    int step = 0;
    // Called with the active dialog whenever a loop waits; it records owner and enable states
    // before clicking: step 0 in the outer loop, step 1 in the inner one, and step 2 back in the
    // outer after the inner has ended.
    qx::ui::SetIdleHandler([&](HWND active) {
        steps.push_back({active, GetParent(active), IsWindowEnabled(GetParent(active)) != 0, IsWindowEnabled(active) != 0,
                         qx::ui::DialogTemplateId(active)});
        switch (step++) {
            case 0: qx::ui::ClickItem(active, kOpenInner); return true;  // outer: opens inner (nested loop)
            case 1: qx::ui::ClickItem(active, IDOK); return true;        // inner: ends with IDOK + 100
            case 2: qx::ui::ClickItem(active, IDOK); return true;        // outer: ends with 7
            default: return false;
        }
    });
    INT_PTR r = DialogBoxParamW(Module(), MAKEINTRESOURCEW(kOuter), main, RecordingProc, 0);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(innerResult, IDOK + 100);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].owner, main);
    EXPECT_EQ(steps[0].templateId, kOuter);  // scripts find a dialog by its template
    EXPECT_EQ(steps[1].templateId, kInner);
    // -1 for a window not made from a template, here a control.
    EXPECT_EQ(qx::ui::DialogTemplateId(GetDlgItem(main, kOpenInner)), -1);
    EXPECT_FALSE(steps[0].ownerEnabled);  // main disabled under the outer dialog
    EXPECT_EQ(steps[1].owner, outerSeen);
    EXPECT_FALSE(steps[1].ownerEnabled);  // outer disabled under the inner one
    EXPECT_EQ(steps[2].active, outerSeen);
    EXPECT_TRUE(steps[2].activeEnabled);  // enabled again when the inner one ended
    EXPECT_TRUE(IsWindowEnabled(main));
    // Both dialogs are destroyed once their loops end.
    EXPECT_FALSE(IsWindow(steps[0].active));
    EXPECT_FALSE(IsWindow(steps[1].active));
    EXPECT_TRUE(failures_.empty());
}

TEST_F(UiTest, DialogWithNothingDrivingItFailsInsteadOfHanging) {
    Register(kInner, {Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON)});
    // No idle handler is set, so nothing can end the dialog; the loop gives up with -1 and one
    // recorded failure instead of waiting.
    EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kInner), nullptr, EndOnCommand, 0), -1);
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_NE(failures_[0].find("Dialog 2"), std::string::npos) << failures_[0];
}

TEST_F(UiTest, MissingTemplateFailsWithMinusOne) {
    // No template 999 is registered, so the call fails before any dialog exists.
    EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(999), nullptr, EndOnCommand, 0), -1);
    EXPECT_EQ(GetLastError(), 1814u);
}

TEST_F(UiTest, QuitMessageEndsTheModalLoopAndStaysForTheOuterLoop) {
    Register(kInner, {Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON)});
    Hook() = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        // WM_QUIT posted during initialisation ends the modal loop before anything drives it.
        if (msg == WM_INITDIALOG) PostQuitMessage(3);
        return msg == WM_INITDIALOG;
    };
    DialogBoxParamW(Module(), MAKEINTRESOURCEW(kInner), nullptr, RecordingProc, 0);
    MSG m;
    // The quit message is still pending after the modal loop, so the next GetMessageW returns
    // FALSE with exit code 3.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 3u);
    // Ending by quit is not counted as a stall, though no idle handler was set.
    EXPECT_TRUE(failures_.empty());
}

// ---------------------------------------------------------------- Esc, close box, Enter

struct CancelCase {
    // Used as the test name suffix.
    const char* name;
    bool present;
    bool enabled;
    bool closeBox;  // else the Esc key
    bool expectCancel;
};

class CancelTest : public UiTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, CancelOnlyWhenTheControlIsAbsentOrEnabled) {
    const CancelCase& c = GetParam();
    std::vector<qx::ui::ControlTemplate> controls{Ctl(kOther, u"Edit", WS_TABSTOP)};
    // The edit is always present as a focus target; the IDCANCEL button is added only when
    // present, disabled when asked.
    if (c.present) controls.push_back(Ctl(IDCANCEL, u"Button", WS_TABSTOP | (c.enabled ? 0 : WS_DISABLED)));
    Register(kInner, controls);
    HWND dlg = Modeless(kInner);
    // The Esc path needs ProcessPending before the events are read; the close-box path is checked
    // straight after CloseBox.
    if (c.closeBox) {
        qx::ui::CloseBox(dlg);
    } else {
        qx::ui::PressKey(dlg, VK_ESCAPE);
        qx::ui::ProcessPending();
    }
    bool cancelled = false;
    // Any event from IDCANCEL counts, whatever its code.
    for (const Event& e : Events()) cancelled |= e.id == IDCANCEL;
    EXPECT_EQ(cancelled, c.expectCancel);
}

// Both Esc and the close box cancel unless an IDCANCEL control exists and is disabled.
INSTANTIATE_TEST_SUITE_P(Dialogs, CancelTest,
                         ::testing::Values(CancelCase{"EscAbsent", false, false, false, true},
                                           CancelCase{"EscEnabled", true, true, false, true},
                                           CancelCase{"EscDisabled", true, false, false, false},
                                           CancelCase{"CloseAbsent", false, false, true, true},
                                           CancelCase{"CloseEnabled", true, true, true, true},
                                           CancelCase{"CloseDisabled", true, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, EnterPressesTheDefaultButtonOrTheFocusedPushButton) {
    // The edit gets id kOther + 1, so it is never the control Enter should press.
    Register(kInner, {Ctl(kOther + 1, u"Edit", WS_TABSTOP), Ctl(kOther, u"Button", WS_TABSTOP | BS_PUSHBUTTON),
                      Ctl(kDefault, u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON)});
    HWND dlg = Modeless(kInner);
    qx::ui::FocusControl(GetDlgItem(dlg, kOther + 1));
    Events().clear();
    // With the edit focused, Enter goes to the default button kDefault.
    qx::ui::PressKey(dlg, VK_RETURN);
    qx::ui::ProcessPending();
    EXPECT_EQ(Events(), (std::vector<Event>{{kDefault, BN_CLICKED}}));

    qx::ui::FocusControl(GetDlgItem(dlg, kOther));
    Events().clear();
    // With a push button focused, that button, not the default, is clicked.
    qx::ui::PressKey(dlg, VK_RETURN);
    qx::ui::ProcessPending();
    EXPECT_EQ(Events(), (std::vector<Event>{{kOther, BN_CLICKED}}));

    // DM_SETDEFID moves the default; a disabled default does nothing.
    qx::ui::FocusControl(GetDlgItem(dlg, kOther + 1));
    // DM_SETDEFID gives kOther the BS_DEFPUSHBUTTON style; disabling it then makes Enter produce
    // no event at all.
    SendMessageW(dlg, DM_SETDEFID, kOther, 0);
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg, kOther), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG_PTR>(BS_DEFPUSHBUTTON));
    EnableWindow(GetDlgItem(dlg, kOther), FALSE);
    Events().clear();
    qx::ui::PressKey(dlg, VK_RETURN);
    qx::ui::ProcessPending();
    EXPECT_TRUE(Events().empty());
}

// A modal dialog whose template is not visible gets its first focus before
// it is shown: Enter in it, with nothing focused by hand, presses the default
// button; a multi-line edit that wants Enter keeps it.
TEST_F(UiTest, EnterInAModalDialogShownLaterPressesItsDefault) {
    // No WS_VISIBLE, so the dialog is shown only after its initialisation.
    constexpr DWORD kHidden = WS_POPUP | WS_CAPTION;
    struct Case {
        const char* what;
        std::vector<qx::ui::ControlTemplate> controls;
        INT_PTR result;  // -1: Enter did not end the dialog
    } const cases[] = {
        {"single-line edit first", {Ctl(kOther, u"Edit", WS_TABSTOP), Ctl(IDOK, u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON)},
         IDOK + 100},
        {"push button first", {Ctl(kOther, u"Button", WS_TABSTOP | BS_PUSHBUTTON), Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON)},
         kOther + 100},
        {"multi-line edit wanting Enter",
         {Ctl(kOther, u"Edit", WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN), Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON)}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case registers kInner again with its own controls and the hidden style.
        Register(kInner, c.controls, kHidden);
        int focused = 0, step = 0;
        qx::ui::SetIdleHandler([&](HWND active) {
            // Only the first idle call presses Enter; the second returns false, so a dialog Enter
            // did not end fails with -1 instead of waiting.
            if (step++ > 0) return false;
            focused = GetDlgCtrlID(GetFocus());
            qx::ui::PressKey(active, VK_RETURN);
            return true;
        });
        EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kInner), nullptr, EndOnCommand, 0), c.result);
        // In all three cases the first tab stop, kOther, holds the focus.
        EXPECT_EQ(focused, kOther);
        // The case ending with -1 records a failure; clearing it keeps it from carrying into the
        // next case.
        failures_.clear();
    }
}

// ---------------------------------------------------------------- threads

TEST_F(UiTest, SendFromAnotherThreadBlocksAndServesMessagesSentBack) {
    // kAsk's value is repeated as a literal inside the worker's window procedure, which captures
    // nothing.
    constexpr UINT kEnd = WM_USER + 5, kAsk = WM_USER + 40;
    Register(kInner, {Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON)});
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<LRESULT> sendResult{0};
    std::atomic<bool> workerServed{false};
    std::thread worker;
    Hook() = [&](HWND dlg, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // The worker starts from WM_INITDIALOG so the dialog exists when it sends; it builds
            // its own window answering kAsk with 99 and publishes it before sending.
            worker = std::thread([&, dlg] {
                HWND own = CreateWindowExW(0, u"Static", u"worker", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                           nullptr);
                SetWindowLongPtrW(own, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                                      return m == WM_USER + 40 ? 99 : 0;
                                  }));
                workerWindow = own;
                sendResult = SendMessageW(dlg, kEnd, 1, 0);  // blocks until the dialog thread answers
                DestroyWindow(own);
            });
            return TRUE;
        }
        if (msg == kEnd) {
            // The dialog asks the blocked worker; it must still be served.
            workerServed = SendMessageW(workerWindow, kAsk, 0, 0) == 99;
            // The result is wParam 1 plus 10, giving 11; the 55 in DWLP_MSGRESULT becomes the
            // worker's SendMessageW result.
            EndDialog(dlg, static_cast<INT_PTR>(wParam) + 10);
            SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 55);
            return TRUE;
        }
        return FALSE;
    };
    // A stall limit long enough for the thread exchange, since the idle handler below never drives
    // the dialog.
    qx::ui::SetStallTimeout(5000);
    qx::ui::SetIdleHandler([](HWND) { return false; });  // only the worker drives this dialog
    INT_PTR r = DialogBoxParamW(Module(), MAKEINTRESOURCEW(kInner), nullptr, RecordingProc, 0);
    // Joined after the dialog ends and before the std::thread is destroyed, which would otherwise
    // terminate the program.
    worker.join();
    EXPECT_EQ(r, 11);
    EXPECT_EQ(sendResult.load(), 55);
    EXPECT_TRUE(workerServed.load());
    EXPECT_TRUE(failures_.empty());
}

// A receiving thread kept busy longer than the idle stall time (as a loaded
// machine can keep it) is not a stuck one: the send waits for its answer.
TEST_F(UiTest, SendFromAnotherThreadOutwaitsABusyReceiver) {
    // The window belongs to the test thread, so a send from another thread waits until this thread
    // pumps.
    HWND own = CreateWindowExW(0, u"Static", u"busy", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(own, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                          return m == WM_USER + 41 ? 7 : 0;
                      }));
    // Set far below the 200 ms sleep, so the send must outlast the stall time without a failure
    // being recorded.
    qx::ui::SetStallTimeout(20);
    std::atomic<bool> done{false};
    std::atomic<LRESULT> result{0};
    std::thread sender([&] {
        result = SendMessageW(own, WM_USER + 41, 0, 0);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // busy, not serving
    MSG msg;
    while (!done) {
        // Pump until the sender has its answer; the sent message is served inside a PeekMessageW
        // call.
        PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);  // serves the sent message
        std::this_thread::yield();
    }
    sender.join();
    DestroyWindow(own);
    EXPECT_EQ(result.load(), 7);
    EXPECT_TRUE(failures_.empty()) << failures_.front();
}

// ---------------------------------------------------------------- timers

TEST_F(UiTest, TimersFireOnTheManualClockOnly) {
    Register(kInner, {Ctl(IDOK, u"Button", BS_DEFPUSHBUTTON)});
    std::vector<std::pair<UINT_PTR, uint64_t>> ticks;
    Hook() = [&](HWND dlg, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            SetTimer(dlg, 1, 100, nullptr);
            SetTimer(dlg, 2, 250, nullptr);
            return TRUE;
        }
        if (msg == WM_TIMER) {
            // The tick time comes from the manual clock, not the real one.
            ticks.push_back({wParam, clock_->NowMs()});
            // Timer 2 fires once and is killed; the fourth tick ends the dialog.
            if (wParam == 2) KillTimer(dlg, 2);
            if (ticks.size() == 4) EndDialog(dlg, 1);
            return TRUE;
        }
        return FALSE;
    };
    int idleCalls = 0;
    // Each idle call advances the clock by 50.
    qx::ui::SetIdleHandler([&](HWND) {
        ++idleCalls;
        clock_->Advance(50);
        return true;
    });
    EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(kInner), nullptr, RecordingProc, 0), 1);
    // The expected times put the clock at 1000 when the timers were set: timer 1 fires at 1100,
    // 1200 and 1300, timer 2 once at 1250, and reaching 1300 takes six advances of 50, hence six
    // idle calls.
    EXPECT_EQ(ticks, (std::vector<std::pair<UINT_PTR, uint64_t>>{{1, 1100}, {1, 1200}, {2, 1250}, {1, 1300}}));
    EXPECT_EQ(idleCalls, 6);
}

// ---------------------------------------------------------------- message boxes

TEST_F(UiTest, MessageBoxesAreRecordedAndAnsweredByScript) {
    // A plain popup as owner; it is disabled while each box is up and enabled again afterwards.
    HWND owner = CreateWindowExW(0, u"Static", u"owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The queued answer goes to the first box; the second, with none left, is answered by the
    // handler.
    qx::ui::PushMessageBoxAnswer(IDNO);
    bool ownerEnabledDuring = true;
    qx::ui::SetMessageBoxHandler([&](const qx::ui::MessageBoxRecord& r) {
        ownerEnabledDuring = IsWindowEnabled(r.owner) != 0;
        return IDOK;
    });
    EXPECT_EQ(MessageBoxW(owner, u"Saved?", u"Caution", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxA(owner, "\x83\x65\x83\x58\x83\x67", "Tool", MB_OK | MB_ICONHAND), IDOK);  // "テスト"
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Each box is logged with owner, caption, text, style and answer, the ANSI text converted to
    // UTF-16.
    auto log = qx::ui::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].caption, u"Caution");
    EXPECT_EQ(log[0].Buttons(), MB_YESNO);
    EXPECT_EQ(log[0].Icon(), MB_ICONQUESTION);
    EXPECT_EQ(log[0].answer, IDNO);
    EXPECT_EQ(log[1].text, u"テスト");
    EXPECT_EQ(log[1].owner, owner);
    EXPECT_TRUE(failures_.empty());
}

TEST_F(UiTest, UnexpectedOrImpossibleMessageBoxAnswersFail) {
    // With no answer queued and no handler the box returns 0 and records a failure.
    EXPECT_EQ(MessageBoxW(nullptr, u"surprise", u"x", MB_OK), 0);
    // IDYES is not a button of MB_OK, so this answer fails too, with a second failure.
    qx::ui::PushMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, u"only OK", u"x", MB_OK), 0);
    ASSERT_EQ(failures_.size(), 2u);
    EXPECT_NE(failures_[0].find("unexpected message box"), std::string::npos);
    EXPECT_NE(failures_[1].find("not a button"), std::string::npos);
}

}  // namespace
