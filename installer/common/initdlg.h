// The installers' start dialog: the model's title, the licence agreement,
// and the choice between install and uninstall.
#pragma once

#include "installer/common/models.h"
#include "platform/mfc/afxwin.h"
#include "platform/ui/uitest.h"

inline constexpr int IDD_INIT = 132;
inline constexpr int IDC_LICENCE = 1036;
inline constexpr int IDC_INSTALL = 1034;
inline constexpr int IDC_UNINSTALL = 1035;
inline constexpr int IDS_LICENCE = 409;

class CMyInitDlg : public CDialog {
public:
    // `mode` receives 0 (install) or 1 (uninstall) when the dialog ends with
    // OK. `titles` is the program's column of title strings (0: no title).
    CMyInitDlg(int* mode, CWnd* parent = nullptr, int modelIndex = qx::installer::kDefaultModel,
               const qx::installer::ModelColumn<int>* titles = &qx::installer::kStartTitle);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CEdit m_editLicence;
    int* m_pnMode;
    int m_nModelIndex;
    const qx::installer::ModelColumn<int>* m_pTitles;

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;
};

namespace qx::installer {

// The licence agreement (string 409) of the Japanese string table.
extern const char16_t kLicenceJapanese[];
// Dialog resource 132 in Japanese or in English.
qx::ui::DialogTemplate InitDialogTemplate(bool japanese);

}  // namespace qx::installer
