// CDialogEx: the dialog class of the feature pack; it behaves as CDialog.
#pragma once

#include "platform/mfc/afxwin.h"

class CDialogEx : public CDialog {
public:
    CDialogEx() = default;
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}
};
