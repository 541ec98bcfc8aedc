// CWinAppEx: the application class of the feature pack; it behaves as
// CWinApp (resource smart update has nothing to do without a screen).
#pragma once

#include "platform/mfc/afxwin.h"

class CWinAppEx : public CWinApp {
public:
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE) : m_bResourceSmartUpdate(bResourceSmartUpdate) {}
    BOOL m_bResourceSmartUpdate;
};
