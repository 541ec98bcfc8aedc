// The driver installer's application object and start-up: the start-up
// file, the command line, the OS code, the start mutex while the install
// mode is chosen, the version check, then the main dialog.
#pragma once

#include "installer/common/exit_status.h"
#include "installer/common/models.h"
#include "installer/common/os_code_installers.h"
#include "platform/mfc/afxwin.h"

class CDenvikApp : public CWinApp {
public:
    CDenvikApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

    char m_chModeLetter = 0;
    int m_nModelIndex = qx::installer::kDefaultModel;
    CString m_strInterfaces[10];
    int m_nMaxCount = 0;
    int m_nPrinterCount = 1;
    int m_nOsCode = qx::installer::kOsUnknown;
    int m_nMode = qx::installer::kModeNone;
    // The program's exit status over its tries.
    qx::installer::RunStatus m_status;
};

// The application object (always the driver installer's).
CDenvikApp* DenvikApp();

namespace qx::installer {

// The mode letter and the model index of a command line: the rest after the
// letter is the model index when it converts whole as a decimal number and
// lies below MaxCount and within the model table; else the default model.
struct CommandLine {
    char letter = 0;
    int modelIndex = kDefaultModel;
};
CommandLine ParseCommandLine(const char* line, int maxCount);

}  // namespace qx::installer
