// The application installer's application object: model 9 always, the OS
// code of its own table and the install mode chosen in the start dialog.
#pragma once

#include "installer/common/models.h"
#include "installer/common/oscode.h"
#include "platform/mfc/afxwin.h"

class CDenvikApp : public CWinApp {
public:
    CDenvikApp();

    int m_nModelIndex = qx::installer::kDefaultModel;
    int m_nMaxCount = 0;
    int m_nOsCode = qx::installer::kOsUnknown;
    int m_nMode = qx::installer::kModeNone;
};

// The application object (always the application installer's).
CDenvikApp* WendariApp();
