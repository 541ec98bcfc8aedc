// The application object and the exchange workers.
#include "settool/app.h"

#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/commctrl.h"
#include "settool/main_dialog.h"
#include "settool/resource.h"

// Runs the tool: InitInstance prepares common controls and resources, then shows the main dialog
// modally. SendThread, SendReceiveThread and TestPrintThread each drive one exchange over the
// app's m_pChannel through an Exchange, which publishes progress with SetProgress and ends with an
// end message to the ThreadParam window. The progress record is the state that workers and the
// progress window share, and it is only read or written under m_progressLock.
CMorcleApp theApp;

BEGIN_MESSAGE_MAP(CMorcleApp, CWinAppEx)
END_MESSAGE_MAP()

CMorcleApp::CMorcleApp() : CWinAppEx(TRUE) {}

CMorcleApp::~CMorcleApp() = default;

CString LoadStr(UINT id) {
    CString s;
    s.LoadString(id);
    return s;
}

CString Ansi(const char16_t* text) { return CString(qx::core::ToAnsi(text).c_str()); }

int ToolMessage(HWND owner, const CString& text, UINT captionId, UINT icon) {
    return ::MessageBoxA(owner, text, LoadStr(captionId), MB_OK | icon);
}

// The message is recorded in m_status before the box opens, so it is noted even while the modal
// box blocks this thread.
int AttemptMessage(Operation op, HWND owner, UINT id, UINT captionId, UINT icon) {
    theApp.m_status.MessageShown(op, id);
    return ToolMessage(owner, LoadStr(id), captionId, icon);
}

BOOL CMorcleApp::InitInstance() {
    INITCOMMONCONTROLSEX icc{sizeof icc, 0xFF};
    InitCommonControlsEx(&icc);
    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    RegisterSettoolResources();
    SetRegistryKey(Ansi(u"アプリケーション ウィザードで生成されたローカル アプリケーション"));
    SetAppName(LoadStr(IDS_APP_CAPTION));
    // m_pMainWnd points at the stack dialog only while DoModal runs and is cleared before dlg is
    // destroyed; returning FALSE makes the framework skip its message pump and go straight to
    // ExitInstance.
    CMorcleDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CMorcleApp::ExitInstance() {
    const int framework = CWinAppEx::ExitInstance();
    return m_status.Exit(framework);
}

void CMorcleApp::SetProgress(int current, int total, int position, const CString& detail, const CString& text) {
    {
        std::lock_guard lock(m_progressLock);
        m_progress.current = current;
        m_progress.total = total;
        m_progress.position = position;
        m_progress.detail = detail;
        m_progress.text = text;
    }
    // The observer runs after the lock is released, so it may call GetProgress without deadlocking
    // on the non-recursive mutex.
    if (m_progressObserver) m_progressObserver(position);
}

CMorcleApp::Progress CMorcleApp::GetProgress() const {
    std::lock_guard lock(m_progressLock);
    return m_progress;
}

namespace {

// One exchange on a worker: its progress text, its channel and its end.
class Exchange {
public:
    // Members initialize in declaration order: p_ is a copy of the caller's ThreadParam, app_ is
    // bound through it and ch_ through app_, so reordering the fields would bind references
    // through uninitialized members.
    Exchange(LPVOID param, UINT endMessage, UINT textId)
        : p_(*static_cast<ThreadParam*>(param)), app_(*p_.pApp), ch_(*app_.m_pChannel), end_(endMessage),
          text_(LoadStr(textId)) {}

    void Position(int position) { app_.SetProgress(0, 0, position, CString(), text_); }

    // Reports a failure: the end position, the message, the close where the
    // channel is open, the end message with 2.
    UINT Fail(UINT message, bool close) {
        Position(CMorcleApp::kProgressEnd);
        AttemptMessage(app_.m_exchangeOperation, nullptr, message, IDS_APP_CAPTION, MB_ICONHAND);
        if (close) ch_.Close();
        ::SendMessageA(p_.hWnd, end_, 2, 0);
        return 0;
    }

    UINT Succeed() {
        Position(CMorcleApp::kProgressEnd);
        ::SendMessageA(p_.hWnd, end_, 1, 0);
        return 1;
    }

    CMorcleApp& App() { return app_; }
    ExchangeChannel& Channel() { return ch_; }

private:
    ThreadParam p_;
    CMorcleApp& app_;
    ExchangeChannel& ch_;
    UINT end_;
    CString text_;
};

// Allows 1 to kMaxRecords (6) commands: 0 would divide by zero in the step, and more would read
// past m_CommandList.
bool CountValid(int n) { return n >= 1 && n <= kMaxRecords; }

}  // namespace

UINT TestPrintThread(LPVOID param) {
    Exchange x(param, WM_TESTPRINT_END, IDS_TESTPRINTING);
    x.Position(10);
    if (!x.Channel().Open()) return x.Fail(IDS_OPEN_FAILED, false);
    x.Position(70);
    const CommandRecord& c = x.App().m_CommandList[0];
    if (!x.Channel().Send(c.Data, static_cast<DWORD>(c.Length))) return x.Fail(IDS_SEND_FAILED, true);
    x.Position(140);
    if (!x.Channel().Close()) return x.Fail(IDS_CLOSE_FAILED, false);
    return x.Succeed();
}

UINT SendThread(LPVOID param) {
    Exchange x(param, WM_SEND_END, IDS_EXECUTING);
    x.Position(10);
    // The count is checked before anything divides by it or reads the list.
    int n = x.App().m_nCommandCount;
    if (!CountValid(n)) return x.Fail(IDS_SEND_FAILED, false);
    if (!x.Channel().Open()) return x.Fail(IDS_OPEN_FAILED, false);
    // Each command advances the bar by step, so n steps come near 200: for n = 3, step is 66 and
    // the positions are 65, 131 and 197; for n = 6, step is 32 and the last position is 191.
    int step = (100 / n) * 2;
    for (int i = 0; i < n; ++i) {
        x.Position(step * (i + 1) - 1);
        const CommandRecord& c = x.App().m_CommandList[i];
        if (!x.Channel().Send(c.Data, static_cast<DWORD>(c.Length))) return x.Fail(IDS_SEND_FAILED, true);
    }
    Sleep(200);
    if (!x.Channel().Close()) return x.Fail(IDS_CLOSE_FAILED, false);
    return x.Succeed();
}

UINT SendReceiveThread(LPVOID param) {
    // Replies gather in this local array and reach m_ReplyList only after every exchange and the
    // close succeed, so a failure leaves the earlier replies as they were.
    ReplyRecord work[kMaxRecords] = {};
    Exchange x(param, WM_RECEIVE_END, IDS_GETTING);
    x.Position(10);
    int n = x.App().m_nCommandCount;
    if (!CountValid(n)) return x.Fail(IDS_SEND_FAILED, false);
    if (!x.Channel().Open()) return x.Fail(IDS_OPEN_FAILED, false);
    // The positions here cover about half the bar: for n = 4, step is 25, so the positions after
    // each send are 12, 24, 36 and 48, and after each reply 24, 49, 74 and 99.
    int step = 100 / n;
    for (int i = 0; i < n; ++i) {
        const CommandRecord& c = x.App().m_CommandList[i];
        if (!x.Channel().Send(c.Data, static_cast<DWORD>(c.Length))) return x.Fail(IDS_SEND_FAILED, true);
        x.Position((i + 1) * (step / 2));
        DWORD count = 0;
        DWORD expected = static_cast<DWORD>(x.App().m_ReplyList[i].Expected);
        if (!x.Channel().Receive(work[i].Data, sizeof work[i].Data, expected, &count))
            return x.Fail(IDS_RECEIVE_FAILED, true);
        work[i].Received = static_cast<int32_t>(count);
        x.Position(step * (i + 1) - 1);
    }
    if (!x.Channel().Close()) return x.Fail(IDS_CLOSE_FAILED, false);
    // Whole records are copied, so the first n entries also take work's Expected of 0 along with
    // the new Data and Received.
    std::memcpy(x.App().m_ReplyList, work, sizeof(ReplyRecord) * static_cast<size_t>(n));
    return x.Succeed();
}
