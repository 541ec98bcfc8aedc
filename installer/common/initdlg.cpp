#include "installer/common/initdlg.h"

CMyInitDlg::CMyInitDlg(int* mode, CWnd* parent, int modelIndex)
    : CDialog(IDD_INIT, parent), m_pnMode(mode), m_nModelIndex(modelIndex) {}

const AFX_MSGMAP* CMyInitDlg::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CDialog::GetThisMessageMap, entries};
    return &map;
}
const AFX_MSGMAP* CMyInitDlg::GetMessageMap() const { return GetThisMessageMap(); }

void CMyInitDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LICENCE, m_editLicence);
}

BOOL CMyInitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CString text;
    if (qx::installer::IsModelIndex(m_nModelIndex))
        text.LoadString(static_cast<UINT>(qx::installer::kStartTitle[static_cast<size_t>(m_nModelIndex)]));
    SetWindowText(text);
    CString licence;
    licence.LoadString(IDS_LICENCE);
    SetDlgItemText(IDC_LICENCE, licence);
    const bool uninstall = m_pnMode && *m_pnMode == 1;
    CheckDlgButton(IDC_UNINSTALL, uninstall ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_INSTALL, uninstall ? BST_UNCHECKED : BST_CHECKED);
    return TRUE;
}

void CMyInitDlg::OnOK() {
    if (m_pnMode) *m_pnMode = IsDlgButtonChecked(IDC_INSTALL) == BST_CHECKED ? 0 : 1;
    CDialog::OnOK();
}
