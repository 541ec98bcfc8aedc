// The application installer's application object: model 9 always, the OS
// code of its own table and the install mode chosen in the start dialog.
// Start-up shows the start dialog, detects the OS, and runs the main dialog
// while it holds the program's mutex.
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

    int m_nModelIndex = qx::installer::kDefaultModel;
    CString m_strInterfaces[10];
    int m_nMaxCount = 0;
    int m_nPrinterCount = 1;
    int m_nOsCode = qx::installer::kOsUnknown;
    int m_nMode = qx::installer::kModeNone;
    // The program's exit status over its tries.
    qx::installer::RunStatus m_status;
};

// The application object (always the application installer's).
CDenvikApp* WendariApp();
