#include "installer/apps/app.h"

#include <cstdlib>
#include <cstring>

#include "installer/apps/main_dialog.h"
#include "installer/apps/os_code_app_installer.h"
#include "installer/apps/resource.h"
#include "installer/common/fileutility.h"
#include "installer/common/gprofile.h"
#include "installer/common/initdlg.h"
#include "platform/core/error.h"
#include "platform/core/process.h"
#include "platform/core/text.h"
#include "platform/sim/mutex.h"

using namespace qx::installer;

namespace {

// The start dialog's title of each model row: the driver installer's ids,
// none for rows 11, 18 and 19.
constexpr ModelColumn<int> kAppStartTitle = detail::MakeColumn<int>([](int i) {
    return i == 11 || i == 18 || i == 19 ? 0 : kStartTitle[static_cast<size_t>(i)];
});
static_assert(kAppStartTitle[9] == 1609);

}  // namespace

CDenvikApp::CDenvikApp() = default;

CDenvikApp* WendariApp() { return static_cast<CDenvikApp*>(AfxGetApp()); }

int CDenvikApp::ExitInstance() {
    const int framework = CWinApp::ExitInstance();
    return m_status.Exit(framework);
}

BOOL CDenvikApp::InitInstance() {
    AfxEnableControlContainer();
    m_nMode = kModeNone;
    FileUtility::UseRules(FileRules::ApplicationInstaller);

    // MaxCount of Denvik.ini, read as the driver installer reads it; nothing
    // here depends on it.
    m_nMaxCount = ReadMaxCount(this);

    // One model; the command line is not read.
    m_nModelIndex = kDefaultModel;
    m_nOsCode = kOsUnknown;

    CMyInitDlg startDialog(&m_nMode, nullptr, m_nModelIndex, &kAppStartTitle);
    if (startDialog.DoModal() == IDCANCEL) return FALSE;

    bool refused = false;
    m_nOsCode = qx::wendari::DetectOsCode(&refused);
    if (refused) {
        ShowUnsupportedSystem();
        ExitProcess(0);
    }
    if (m_nMode == kModeNone) return FALSE;

    // Held while the main dialog is open; another instance shows nothing,
    // does nothing, and says so.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, m_pszExeName);
    DWORD wait = mutex ? WaitForSingleObject(mutex, 0) : WAIT_FAILED;
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        WendariDlg dialog;
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        ReleaseMutex(mutex);
    } else if (wait == WAIT_TIMEOUT) {
        m_status.NothingDone("wendari", "has its main dialog open");
    } else {
        m_status.MutexFailed("wendari", GetLastError());
    }
    if (mutex) CloseHandle(mutex);
    return FALSE;
}
