// The application object, the program's start-up and the message boxes of
// the class library.
#include <atomic>
#include <string>

#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/mfc/afxhooks.h"
#include "platform/mfc/afxwin.h"
#include "platform/mfc/wndmap.h"

namespace {

// Holds the one application object that AfxGetApp returns. The CWinApp constructor sets it, and
// the destructor clears it only while it still names the object being destroyed.
std::atomic<CWinApp*> g_app{nullptr};
// Nesting depth of wait cursors. DoWaitCursor raises and lowers it and never takes it below zero.
std::atomic<int> g_waitCursors{0};

void SetHelpPath(CWinApp* app, CString& store) {
    // The program's path with its extension replaced; a dot in a folder name
    // does not count.
    std::string path = qx::core::ToAnsi(qx::core::ProgramPath());
    size_t slash = path.find_last_of('\\');
    size_t dot = path.find_last_of('.');
    // A dot counts only when it comes after the last backslash. Example: C:\a.b\game.exe loses
    // ".exe" and becomes C:\a.b\game.HLP. C:\a.b\game keeps its whole path and becomes
    // C:\a.b\game.HLP.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    store = (path + ".HLP").c_str();
    app->m_pszHelpFilePath = store;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinApp::CWinApp(LPCSTR appName) {
    // A null name leaves m_pszAppName unset, so AfxWinMain later falls back to the executable's
    // name.
    if (appName) SetAppName(appName);
    m_bAutoDelete = FALSE;
    // The most recently constructed CWinApp becomes the registered application.
    g_app = this;
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    // The compare-exchange clears g_app only when it still points here, so destroying an older
    // instance leaves a newer registration in place.
    g_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on error, and the loop stops on either.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Messages are routed to the top-level ancestor, so dialog keyboard handling works for
        // controls nested at any depth. A message that IsDialogMessageA consumes is not dispatched
        // again.
        HWND top = msg.hwnd;
        while (top && ::GetParent(top)) top = ::GetParent(top);
        if (top && ::IsDialogMessageA(top, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    int code = ExitInstance();
    // A non-zero ExitInstance code wins. Example: PostQuitMessage(3) with ExitInstance returning 0
    // gives 3, while ExitInstance returning 5 gives 5.
    return msg.message == WM_QUIT && code == 0 ? static_cast<int>(msg.wParam) : code;
}

void CWinApp::DoWaitCursor(int nCode) {
    // Positive codes begin a wait, negative codes end one, and zero changes nothing.
    if (nCode > 0) ++g_waitCursors;
    else if (nCode < 0 && g_waitCursors > 0) --g_waitCursors;
}

CWaitCursor::CWaitCursor() {
    // With no application object, both the constructor and the destructor do nothing, so the pair
    // stays balanced.
    if (CWinApp* app = AfxGetApp()) app->BeginWaitCursor();
}
CWaitCursor::~CWaitCursor() {
    if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
}

void CWinApp::SetRegistryKey(LPCSTR key) {
    m_registryKey = key;
    // The pointer field reads from the app's own copy, so it stays valid after the caller's
    // argument is gone.
    m_pszRegistryKey = m_registryKey;
}

void CWinApp::SetAppName(LPCSTR name) {
    m_appName = name;
    m_pszAppName = m_appName;
}

const AFX_MSGMAP* CWinApp::GetThisMessageMap() {
    // The map holds only the terminating entry and chains to CCmdTarget's map, so lookups pass
    // straight through to the base.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}
const AFX_MSGMAP* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

CWinApp* AfxGetApp() { return g_app.load(); }

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

LPCSTR AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    // Gives an empty string rather than null, so AfxMessageBox can use the result directly as a
    // caption.
    return app && app->m_pszAppName ? app->m_pszAppName : "";
}

// Resources of the program are registered for the null module.
HINSTANCE AfxGetInstanceHandle() { return nullptr; }
HINSTANCE AfxGetResourceHandle() { return nullptr; }

void AfxEnableControlContainer() {}

BOOL AfxSocketInit(void*) { return TRUE; }

namespace {

int RunApp(CWinApp* app) {
    // When initialisation fails, any main window already created is destroyed. ExitInstance's code
    // is then returned without entering the message loop.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

// The program ends only once its workers have: what they use (the
// application, the machine, the clock) goes when the program returns.
int StartApp(CWinApp* app) {
    if (!app) return -1;
    int code = RunApp(app);
    // Workers are joined after both paths, so they finish before the exit code is returned.
    qx::mfc::JoinWorkers();
    return code;
}

}  // namespace

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int) {
    CWinApp* app = AfxGetApp();
    // A CWinApp object must already be constructed; otherwise the program returns -1.
    if (!app) return -1;
    app->m_hInstance = hInstance;
    app->m_cmdLine = lpCmdLine ? lpCmdLine : "";
    // m_lpCmdLine points into m_cmdLine's own buffer, so it lives as long as the application.
    app->m_lpCmdLine = app->m_cmdLine.GetBuffer();
    // A name already set, for example by AfxRunApp, is kept.
    if (!app->m_pszExeName) {
        // The framework's name of the program: its file's name without the
        // extension.
        std::string path = qx::core::ToAnsi(qx::core::ProgramPath());
        // Example: C:\dir\game.exe gives game.exe and then game. Without a backslash, npos + 1
        // wraps to 0 and the whole path is kept. Without a dot, substr keeps the whole name.
        std::string name = path.substr(path.find_last_of('\\') + 1);
        app->m_exeName = name.substr(0, name.find_last_of('.')).c_str();
        app->m_pszExeName = app->m_exeName;
    }
    if (!app->m_pszAppName) app->m_pszAppName = app->m_pszExeName;
    SetHelpPath(app, app->m_helpPath);
    return StartApp(app);
}

int AfxRunApp(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    // Example: ./bin/tool.exe becomes tool. A name such as .cfg keeps its dot because dot > 0 is
    // required.
    std::string exe = argc > 0 && argv[0] ? argv[0] : "";
    size_t slash = exe.find_last_of("/\\");
    if (slash != std::string::npos) exe.erase(0, slash + 1);
    size_t dot = exe.find_last_of('.');
    if (dot != std::string::npos && dot > 0) exe.erase(dot);
    app->m_exeName = exe.c_str();
    app->m_pszExeName = app->m_exeName;
    std::string line;
    // Arguments are joined with single spaces and quotes are not restored. Example: {"prog", "a
    // b", "c"} gives "a b c".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    // line.data() only has to live through the call, because AfxWinMain stores the text in
    // m_cmdLine.
    return AfxWinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) {
    // Owned by the main window when this thread owns it; a worker's box has
    // no owner.
    HWND owner = nullptr;
    // The main window becomes the owner only when it is a live window created on the thread that
    // CurrentUiThreadId names.
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && ::IsWindow(main->m_hWnd) &&
                                      ::GetWindowThreadProcessId(main->m_hWnd, nullptr) ==
                                          qx::mfc::CurrentUiThreadId())
        owner = main->m_hWnd;
    return ::MessageBoxA(owner, text, AfxGetAppName(), type);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId) {
    CString text;
    text.LoadString(idPrompt);
    // The help id falls back to the prompt id; the other overload ignores it in either case.
    return AfxMessageBox(text, type, helpId ? helpId : idPrompt);
}
