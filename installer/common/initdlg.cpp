/*
 * Runs the start dialog. The constructor keeps a caller-owned mode pointer and a title column.
 * OnInitDialog loads the caption and the licence text and preselects a radio button from the
 * incoming mode. OnOK writes the chosen mode back before the dialog closes. The message map only
 * chains to CDialog's, so every message gets the base handling. InitDialogTemplate builds the same
 * layout in code, in Japanese or English, with the control ids the class uses.
 */
#include "installer/common/initdlg.h"

CMyInitDlg::CMyInitDlg(int* mode, CWnd* parent, int modelIndex, const qx::installer::ModelColumn<int>* titles)
    : CDialog(IDD_INIT, parent), m_pnMode(mode), m_nModelIndex(modelIndex), m_pTitles(titles) {}

const AFX_MSGMAP* CMyInitDlg::GetThisMessageMap() {
    // The entry list holds only the terminating zero entry, so every lookup falls through to
    // CDialog's map.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CDialog::GetThisMessageMap, entries};
    return &map;
}
const AFX_MSGMAP* CMyInitDlg::GetMessageMap() const { return GetThisMessageMap(); }

void CMyInitDlg::DoDataExchange(CDataExchange* pDX) {
    // DDX_Control needs IDC_LICENCE to exist in the template. It runs from CDialog::OnInitDialog,
    // before the text is set below.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LICENCE, m_editLicence);
}

BOOL CMyInitDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A row without a title keeps the template's caption.
    const int title = qx::installer::IsModelIndex(m_nModelIndex) && m_pTitles
                          ? (*m_pTitles)[static_cast<size_t>(m_nModelIndex)]
                          : 0;
    if (title) {
        CString text;
        // For row 9, kStartTitle gives 1600 + 9, so string 1609 becomes the caption.
        text.LoadString(static_cast<UINT>(title));
        SetWindowText(text);
    }
    CString licence;
    licence.LoadString(IDS_LICENCE);
    SetDlgItemText(IDC_LICENCE, licence);
    // Any mode other than 1, or a null pointer, starts with Installation selected. Both buttons
    // are set explicitly so that exactly one is checked.
    const bool uninstall = m_pnMode && *m_pnMode == 1;
    CheckDlgButton(IDC_UNINSTALL, uninstall ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_INSTALL, uninstall ? BST_UNCHECKED : BST_CHECKED);
    return TRUE;
}

void CMyInitDlg::OnOK() {
    // Anything but a checked Installation button, including neither button checked, reports 1.
    // Cancel leaves *m_pnMode unchanged because only OnOK writes it.
    if (m_pnMode) *m_pnMode = IsDlgButtonChecked(IDC_INSTALL) == BST_CHECKED ? 0 : 1;
    CDialog::OnOK();
}

namespace qx::installer {

const char16_t kLicenceJapanese[] =
    u"【ソフトウェア使用許諾契約書】\r\n"
    u"本ソフトウェアをインストールすることにより、お客様は本契約書の条項に同意されたものとします。"
    u"本ソフトウェアについて別途書面による契約がある場合は、その契約が優先します。\r\n\r\n"
    u"【ご使用条件】\r\n"
    u"本ソフトウェアは、ＺＥＰＡ製のプリンタでのみご使用いただけます。"
    u"本ソフトウェアの全部または一部を、複製、改変、頒布することはできません。\r\n\r\n"
    u"本契約書に同意いただけた場合には、「次へ」をクリックしてください。"
    u"同意いただけない場合には、「キャンセル」をクリックし、終了してください。";

qx::ui::DialogTemplate InitDialogTemplate(bool japanese) {
    // Picks one of two string literals, whose storage outlives the returned template.
    auto text = [japanese](const char16_t* ja, const char16_t* en) { return japanese ? ja : en; };
    auto control = [](int id, const char16_t* cls, const char16_t* caption, DWORD style, RECT r) {
        // Every control is a visible child. Callers add only their own styles, and the last field
        // is left 0.
        return qx::ui::ControlTemplate{id, cls, caption, WS_CHILD | WS_VISIBLE | style, r, 0};
    };
    const DWORD radio = WS_TABSTOP | BS_AUTORADIOBUTTON;
    qx::ui::DialogTemplate t;
    t.id = IDD_INIT;
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.rect = RECT{0, 0, 294, 150};
    t.fontName = text(u"ＭＳ Ｐゴシック", u"MS Sans Serif");
    t.fontPoints = japanese ? 9 : 8;
    // WS_GROUP on Installation starts the radio group that the two auto radio buttons share. The
    // licence edit is multiline and read-only, with a vertical scroll bar.
    t.controls = {
        control(IDC_LICENCE, u"Edit", u"",
                WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_WANTRETURN,
                RECT{7, 7, 280, 100}),
        control(IDC_INSTALL, u"Button", text(u"インストール", u"Installation"), radio | WS_GROUP, RECT{7, 112, 100, 10}),
        control(IDC_UNINSTALL, u"Button", text(u"アンインストール", u"Un installation"), radio, RECT{7, 124, 100, 10}),
        control(IDOK, u"Button", text(u"次へ", u"To next"), WS_TABSTOP | BS_DEFPUSHBUTTON, RECT{170, 129, 55, 14}),
        control(IDCANCEL, u"Button", text(u"ｷｬﾝｾﾙ", u"Cancel"), WS_TABSTOP | BS_PUSHBUTTON, RECT{232, 129, 55, 14})};
    return t;
}

}  // namespace qx::installer
