/*
 * Starts the driver installer. It reads the maximum count and splits the command line into a mode
 * letter and a model index, then refuses unsupported systems. Under a named start mutex it picks
 * the install mode, either from the letter or from the start dialog. An install first checks for
 * another installed version. A run that has a mode then shows the main dialog modally. Every
 * return gives FALSE, so the framework moves on to ExitInstance, where the recorded status shapes
 * the exit code.
 */
#include "installer/driver/app.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "installer/common/fileutility.h"
#include "installer/common/gprofile.h"
#include "installer/common/initdlg.h"
#include "installer/driver/main_dialog.h"
#include "installer/driver/resource.h"
#include "installer/driver/system_utility.h"
#include "platform/core/error.h"
#include "platform/core/process.h"
#include "platform/core/text.h"
#include "platform/sim/mutex.h"
#include "platform/spooler/spooler_state.h"

CDenvikApp::CDenvikApp() = default;

CDenvikApp* DenvikApp() { return static_cast<CDenvikApp*>(AfxGetApp()); }

namespace qx::installer {

// The first character is the mode letter. The rest must convert entirely as a decimal number with
// no range error, and must be non-negative, below maxCount and a model index; otherwise the
// default model stays. With maxCount 10, "I9" gives 'I' and 9 when 9 is in the model table. With
// "I9x", strtol stops at 'x', and "I12" is not below 10, so both keep the default.
CommandLine ParseCommandLine(const char* line, int maxCount) {
    CommandLine result;
    if (!line || !*line) return result;
    result.letter = line[0];
    const char* rest = line + 1;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(rest, &end, 10);
    const bool whole = end && *end == '\0' && errno == 0;
    if (whole && n >= 0 && n < maxCount && IsModelIndex(static_cast<int>(n))) result.modelIndex = static_cast<int>(n);
    return result;
}

}  // namespace qx::installer

BOOL CDenvikApp::InitInstance() {
    using namespace qx::installer;
    AfxEnableControlContainer();
    m_nMode = kModeNone;
    m_nPrinterCount = 1;

    // Denvik.ini beside the program, on the program's own drive.
    m_nMaxCount = ReadMaxCount(this);

    const char* line = m_lpCmdLine ? m_lpCmdLine : "";
    CommandLine command = ParseCommandLine(line, m_nMaxCount);
    m_chModeLetter = command.letter;
    m_nModelIndex = command.modelIndex;

    bool refused = false;
    m_nOsCode = DetectOsCode(&refused);
    if (refused) {
        ShowUnsupportedSystem();
        ExitProcess(0);
    }

    // The start mutex, held only while the install mode is chosen.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, m_pszExeName);
    // A zero timeout only tests the mutex. An abandoned mutex counts as taken, and one held
    // elsewhere gives WAIT_TIMEOUT. A failed create is treated like a failed wait. The error is
    // read at once, before later calls replace it.
    DWORD wait = mutex ? WaitForSingleObject(mutex, 0) : WAIT_FAILED;
    const DWORD mutexError = wait == WAIT_FAILED ? GetLastError() : 0;
    const bool taken = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    const bool choosesMode =
        m_chModeLetter == 0 || m_chModeLetter == 'N' || m_chModeLetter == 'I' || m_chModeLetter == 'U';
    // Only the instance holding the mutex sets a mode; any other path leaves kModeNone and ends at
    // the check below.
    if (taken) {
        if (m_chModeLetter == 0 || m_chModeLetter == 'N') {
            // Test hook: the run holds here, with the start mutex taken.
            qx::spooler::HoldBeforeStore("start-dialog");
            CMyInitDlg start(&m_nMode, nullptr, m_nModelIndex);
            if (start.DoModal() == IDCANCEL) {
                CloseHandle(mutex);
                return FALSE;
            }
        } else if (m_chModeLetter == 'I') {
            m_nMode = kModeInstall;
        } else if (m_chModeLetter == 'U') {
            m_nMode = kModeUninstall;
        }
    }
    // The mutex is released as soon as the mode is chosen, so it guards only the choosing, not the
    // dialog that follows.
    if (mutex) {
        if (taken) ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    // Another instance is choosing its mode: this one shows nothing and
    // does nothing, and says so.
    if (wait == WAIT_TIMEOUT && choosesMode) m_status.NothingDone("denvik", "is choosing its mode");
    if (wait == WAIT_FAILED && choosesMode) m_status.MutexFailed("denvik", mutexError);

    if (m_nMode == kModeInstall) {
        CString version;
        version.LoadString(IDS_VERSION);
        SystemUtility system;
        if (system.IsOtherVersionInstalled(m_nModelIndex, version) == 1) {
            CString text, caption;
            text.LoadString(IDS_OTHER_VERSION);
            caption.LoadString(IDS_START_ERROR);
            MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
            ExitProcess(0);
        }
    }
    if (m_nMode == kModeNone) return FALSE;

    CDenvikDlg dialog(nullptr);
    // m_pMainWnd points at the stack dialog only while it runs, and is cleared before the object
    // goes away.
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CDenvikApp::ExitInstance() {
    const int framework = CWinApp::ExitInstance();
    return m_status.Exit(framework);
}
