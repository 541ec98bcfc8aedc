// The progress window, the version dialog, the about box and the PC-side
// port dialogs.
#include "settool/dialogs.h"

#include <cstdio>
#include <cstring>

#include "settool/app.h"
#include "settool/lansearch.h"
#include "settool/main_dialog.h"
#include "settool/resource.h"

// ---------------------------------------------------------------- progress window

BEGIN_MESSAGE_MAP(CGetDataDlg, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

void CGetDataDlg::DoDataExchange(CDataExchange* pDX) {
    // Binds the progress bar, the two text lines and Cancel to their dialog items. OnTimer and
    // ShowCentered drive these members, so the binding has to happen before the first tick.
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_Progress);
    DDX_Control(pDX, IDC_PROGRESS_TEXT, m_Text);
    DDX_Control(pDX, IDCANCEL, m_Cancel);
    DDX_Control(pDX, IDC_PROGRESS_DETAIL, m_Detail);
}

BOOL CGetDataDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Grays Close in the system menu, so the title bar cannot dismiss the window. Cancel starts
    // disabled and is enabled only once the progress reaches kProgressEnd.
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) ::EnableMenuItem(menu, SC_CLOSE, MF_GRAYED);
    m_Cancel.EnableWindow(FALSE);
    // The bar's top is kProgressEnd, the same value OnTimer tests to hide the window, so the range
    // and that test must stay equal.
    m_Progress.SetRange(0, CMorcleApp::kProgressEnd);
    return TRUE;
}

void CGetDataDlg::OnTimer(UINT_PTR id) {
    // The tick is one-shot: it is killed here and set again at the end. Slow handling therefore
    // cannot queue up ticks, and polling stops once the end is reached.
    if (id != kTickTimer) return;
    KillTimer(kTickTimer);
    CMorcleApp& app = theApp;
    // m_bShowProgress is a request to show the window. Clearing it after ShowCentered positions
    // and shows the window once per request, not on every tick.
    if (app.m_bShowProgress == 1) {
        ShowCentered();
        app.m_bShowProgress = 0;
    }
    CMorcleApp::Progress p = app.GetProgress();
    // Only the firmware stage shows counts, as "text current/total" (for example "text 3/10"),
    // together with the detail line. Every other stage shows its text alone and blanks the detail.
    if (p.text != LoadStr(IDS_FIRMWARE_PROGRESS)) {
        m_Progress.SetPos(p.position);
        m_Text.SetWindowText(p.text);
        m_Detail.SetWindowText("");
    } else {
        CString text;
        text.Format("%s %d/%d", static_cast<LPCSTR>(p.text), p.current, p.total);
        m_Text.SetWindowText(text);
        m_Detail.SetWindowText(p.detail);
        m_Progress.SetPos(p.position);
    }
    // At the end Cancel is enabled, the window hides, and the timer is not set again. Ticks resume
    // only when something sets kTickTimer anew.
    if (m_Progress.GetPos() == CMorcleApp::kProgressEnd) {
        m_Cancel.EnableWindow(TRUE);
        ShowWindow(SW_HIDE);
        return;
    }
    SetTimer(kTickTimer, kTickMs);
}

void CGetDataDlg::ShowCentered() {
    CRect r;
    if (auto* main = dynamic_cast<CMorcleDlg*>(m_pParentWnd)) r = main->m_rcWindow;
    // 137 is half of the 274-pixel width, so x centres the window horizontally. 60 is less than
    // half of the 161 height, so the window sits about 20 pixels below true centre. For example, a
    // main rect of 0..800 by 0..600 gives x = 263, y = 240.
    int x = r.left + (r.right - r.left) / 2 - 137, y = r.top + (r.bottom - r.top) / 2 - 60;
    ::SetWindowPos(m_hWnd, HWND_TOP, x, y, 274, 161, SWP_SHOWWINDOW);
    // Each show disables Cancel again, even if an earlier run had enabled it.
    m_Cancel.EnableWindow(FALSE);
}

// ---------------------------------------------------------------- about box and version dialog

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The same application icon serves as both the large and the small icon.
    m_hIcon = theApp.LoadIcon(IDR_MAINFRAME);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CprtVersionDlg, CAboutDlg)
    ON_BN_CLICKED(IDC_VERSION_GET, &CprtVersionDlg::OnBnClickedGetInfo)
    ON_WM_TIMER()
END_MESSAGE_MAP()

void CprtVersionDlg::OnBnClickedGetInfo() {
    auto* main = dynamic_cast<CMorcleDlg*>(AfxGetMainWnd());
    // Nothing happens without the main dialog or when PrepareInterface refuses. Otherwise a single
    // exchange is queued: command slot 0 carries the version query and reply slot 0 expects
    // kVersionReplyLength bytes.
    if (!main || !main->PrepareInterface(Operation::VersionQuery)) return;
    CommandRecord& c = theApp.m_CommandList[0];
    std::memcpy(c.Data, kVersionQuery, sizeof kVersionQuery);
    c.Length = sizeof kVersionQuery;
    // Resetting the reply record keeps data from an earlier exchange out of the frame check in
    // OnTimer.
    theApp.m_ReplyList[0] = ReplyRecord{};
    theApp.m_ReplyList[0].Expected = static_cast<int32_t>(kVersionReplyLength);
    theApp.m_nCommandCount = 1;
    SetTimer(1, 100);
    main->StartSendReceiveThread(Operation::VersionQuery);
    // Disabled so the button cannot start a second query while the thread runs; OnTimer enables it
    // again for every outcome.
    EnableWindow(FALSE);
}

void CprtVersionDlg::OnTimer(UINT_PTR id) {
    if (id != 1) return;
    KillTimer(1);
    int32_t& result = theApp.m_nReceiveResult;
    // The thread leaves m_nReceiveResult at 0 until it finishes, so the dialog polls every 100 ms.
    // A value of 1 is success and any other value is failure. The value is reset to 0 so the next
    // query starts pending.
    if (result == 0) {
        SetTimer(1, 100);
        return;
    }
    bool success = result == 1;
    result = 0;
    if (success) {
        // The done message comes before the frame check, so a malformed reply shows the message
        // followed by the error. A failed exchange shows neither and only re-enables the dialog.
        ToolMessage(m_hWnd, LoadStr(IDS_GETINFO_DONE), IDS_VERSION_CAPTION, MB_ICONINFORMATION);
        const BYTE* reply = theApp.m_ReplyList[0].Data;
        // A usable reply has 0x02 at byte 0 and 0x03 at byte 51. Only then are its fields read.
        if (reply[0] != 0x02 || reply[51] != 0x03) {
            AttemptMessage(Operation::VersionQuery, m_hWnd, IDS_BAD_VERSION_REPLY, IDS_VERSION_CAPTION, MB_ICONHAND);
        } else {
            theApp.m_status.Decided(Operation::VersionQuery, Outcome::Succeeded);
            // The firmware field is bytes 1..20 and the font field bytes 21..30. strnlen stops at
            // the first NUL or at the field width, so a field filled to its width without a NUL is
            // still cut correctly.
            SetDlgItemText(IDC_VERSION_FIRMWARE, CString(reinterpret_cast<const char*>(reply + 1),
                                                         static_cast<int>(strnlen(reinterpret_cast<const char*>(reply + 1), 20))));
            SetDlgItemText(IDC_VERSION_FONT, CString(reinterpret_cast<const char*>(reply + 21),
                                                     static_cast<int>(strnlen(reinterpret_cast<const char*>(reply + 21), 10))));
        }
    }
    EnableWindow(TRUE);
}

// ---------------------------------------------------------------- port dialogs

bool SpinPosition(CWnd* dlg, int spin, int& value) {
    // UDM_GETPOS returns the position in the low word and a nonzero high word when the buddy
    // edit's text is not a valid position. The cast to short sign-extends the low word. The result
    // is true only for valid text.
    LRESULT r = dlg->SendDlgItemMessage(spin, UDM_GETPOS);
    value = static_cast<short>(LOWORD(r));
    return HIWORD(r) == 0;
}

namespace {

void FillCombo(CWnd* dlg, int id, std::initializer_list<const char*> items) {
    // Items go in the order given, so a selection index is the same index the settings store and
    // the kBaudRates-style tables use.
    for (const char* item : items) dlg->SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
}

void SetSpin(CWnd* dlg, int spin, int edit, int lower, int upper, int position, int limit) {
    // The range is set before the position. The text limit caps the digits typed, for example 4
    // for values up to 5000.
    dlg->SendDlgItemMessage(spin, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
    dlg->SendDlgItemMessage(spin, UDM_SETPOS32, 0, position);
    dlg->SendDlgItemMessage(edit, EM_LIMITTEXT, static_cast<WPARAM>(limit));
}

// An input error: the message, then the focus on the edit with its text selected.
void InputError(CDialog* dlg, UINT message, UINT caption, int edit) {
    ToolMessage(dlg->m_hWnd, LoadStr(message), caption, MB_ICONHAND);
    // An edit id of 0 gives the message only. The address check uses this, since its control is
    // not an edit.
    if (edit) {
        dlg->GotoDlgCtrl(dlg->GetDlgItem(edit));
        dlg->SendDlgItemMessage(edit, EM_SETSEL, 0, -1);
    }
}

void ShowPortHelp(CWnd* dlg, int staticId, UINT text) { dlg->SetDlgItemText(staticId, LoadStr(text)); }

}  // namespace

// RS-232C.

BEGIN_MESSAGE_MAP(CpcComDlg, CDialog)
    ON_BN_CLICKED(IDC_COM_DEFAULTS, &CpcComDlg::OnDefaults)
    ON_CONTROL_RANGE(CBN_SETFOCUS, IDC_COM_PORT, IDC_COM_STOPBITS, &CpcComDlg::OnHelpFocus)
    ON_CONTROL_RANGE(CBN_KILLFOCUS, IDC_COM_PORT, IDC_COM_STOPBITS, &CpcComDlg::OnHelpLeave)
    ON_CONTROL_RANGE(EN_SETFOCUS, IDC_COM_TIMEOUT, IDC_COM_TIMEOUT, &CpcComDlg::OnHelpFocus)
    ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_COM_TIMEOUT, IDC_COM_TIMEOUT, &CpcComDlg::OnHelpLeave)
END_MESSAGE_MAP()

CpcComDlg::CpcComDlg(CWnd* parent, const ComSettings* block) : CDialog(IDD_PC_COM, parent), m_Copy(*block) {}

BOOL CpcComDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    // COM1..COM20 land at indices 0..19, matching ComSettings::Port.
    for (int i = 1; i <= 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "COM%d", i);
        SendDlgItemMessage(IDC_COM_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    FillCombo(this, IDC_COM_BAUD, {"9600", "19200", "38400", "57600", "115200"});
    FillCombo(this, IDC_COM_DATABITS, {"8", "7"});
    FillCombo(this, IDC_COM_PARITY, {"NONE", "ODD", "EVEN"});
    FillCombo(this, IDC_COM_STOPBITS, {"1", "2"});
    Show();
    SendDlgItemMessage(IDC_COM_TIMEOUT, EM_LIMITTEXT, 4);
    return TRUE;
}

void CpcComDlg::Show() {
    SendDlgItemMessage(IDC_COM_PORT, CB_SETCURSEL, static_cast<WPARAM>(m_Copy.Port));
    SendDlgItemMessage(IDC_COM_BAUD, CB_SETCURSEL, static_cast<WPARAM>(m_Copy.BaudRate));
    SendDlgItemMessage(IDC_COM_DATABITS, CB_SETCURSEL, static_cast<WPARAM>(m_Copy.DataBits));
    SendDlgItemMessage(IDC_COM_PARITY, CB_SETCURSEL, static_cast<WPARAM>(m_Copy.Parity));
    SendDlgItemMessage(IDC_COM_STOPBITS, CB_SETCURSEL, static_cast<WPARAM>(m_Copy.StopBits));
    SetSpin(this, IDC_COM_TIMEOUT_SPIN, IDC_COM_TIMEOUT, 0, 5000, m_Copy.Timeout, 4);
}

void CpcComDlg::OnDefaults() {
    // Defaults change only the dialog's copy and its controls; the block passed in is untouched.
    m_Copy = kComDefaults;
    Show();
}

void CpcComDlg::OnHelpFocus(UINT id) {
    // Each control is paired with its help text. A focus from any id missing from the table leaves
    // the help as it was.
    static constexpr std::pair<int, UINT> help[] = {{IDC_COM_PORT, 568},     {IDC_COM_BAUD, 569},
                                                    {IDC_COM_DATABITS, 570}, {IDC_COM_PARITY, 571},
                                                    {IDC_COM_STOPBITS, 572}, {IDC_COM_TIMEOUT, 573}};
    for (auto [control, text] : help)
        if (control == static_cast<int>(id)) ShowPortHelp(this, IDC_COM_HELP, text);
}

void CpcComDlg::OnHelpLeave(UINT) { ShowPortHelp(this, IDC_COM_HELP, IDS_HELP_PORT_GENERAL); }

void CpcComDlg::OnOK() {
    int timeout = 0;
    // The time-out is checked before any field is written, so a rejected OK leaves m_Copy
    // unchanged and the dialog open. Non-numeric text fails through SpinPosition.
    if (!SpinPosition(this, IDC_COM_TIMEOUT_SPIN, timeout) || timeout < 0 || timeout > 5000) {
        InputError(this, IDS_BAD_TIMEOUT, IDS_CAPTION_COM, IDC_COM_TIMEOUT);
        return;
    }
    // The combo selections are stored directly as the settings' indices.
    m_Copy.Port = static_cast<int32_t>(SendDlgItemMessage(IDC_COM_PORT, CB_GETCURSEL));
    m_Copy.BaudRate = static_cast<int32_t>(SendDlgItemMessage(IDC_COM_BAUD, CB_GETCURSEL));
    m_Copy.DataBits = static_cast<int32_t>(SendDlgItemMessage(IDC_COM_DATABITS, CB_GETCURSEL));
    m_Copy.Parity = static_cast<int32_t>(SendDlgItemMessage(IDC_COM_PARITY, CB_GETCURSEL));
    m_Copy.StopBits = static_cast<int32_t>(SendDlgItemMessage(IDC_COM_STOPBITS, CB_GETCURSEL));
    m_Copy.Timeout = timeout;
    EndDialog(IDOK);
}

// IEEE 1284.

BEGIN_MESSAGE_MAP(CpcLptDlg, CDialog)
    ON_BN_CLICKED(IDC_LPT_DEFAULTS, &CpcLptDlg::OnDefaults)
    ON_CONTROL_RANGE(CBN_SETFOCUS, IDC_LPT_PORT, IDC_LPT_PORT, &CpcLptDlg::OnHelpFocus)
    ON_CONTROL_RANGE(CBN_KILLFOCUS, IDC_LPT_PORT, IDC_LPT_PORT, &CpcLptDlg::OnHelpLeave)
    ON_CONTROL_RANGE(EN_SETFOCUS, IDC_LPT_TIMEOUT, IDC_LPT_TIMEOUT, &CpcLptDlg::OnHelpFocus)
    ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_LPT_TIMEOUT, IDC_LPT_TIMEOUT, &CpcLptDlg::OnHelpLeave)
END_MESSAGE_MAP()

CpcLptDlg::CpcLptDlg(CWnd* parent, const LptSettings* block) : CDialog(IDD_PC_LPT, parent), m_Copy(*block) {}

BOOL CpcLptDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    FillCombo(this, IDC_LPT_PORT, {"LPT1", "LPT2", "LPT3"});
    Show();
    return TRUE;
}

void CpcLptDlg::Show() {
    SendDlgItemMessage(IDC_LPT_PORT, CB_SETCURSEL, static_cast<WPARAM>(m_Copy.Port));
    // The spin here runs from 2000 to 5000, while OnOK accepts anything from 0 to 5000.
    SetSpin(this, IDC_LPT_TIMEOUT_SPIN, IDC_LPT_TIMEOUT, 2000, 5000, m_Copy.Timeout, 4);
}

void CpcLptDlg::OnDefaults() {
    m_Copy = kLptDefaults;
    Show();
}

void CpcLptDlg::OnHelpFocus(UINT id) {
    // Only the port and the time-out reach this handler, so any id other than the port gets the
    // time-out help.
    ShowPortHelp(this, IDC_LPT_HELP, static_cast<int>(id) == IDC_LPT_PORT ? 579 : 580);
}

void CpcLptDlg::OnHelpLeave(UINT) { ShowPortHelp(this, IDC_LPT_HELP, IDS_HELP_PORT_GENERAL); }

void CpcLptDlg::OnOK() {
    int timeout = 0;
    if (!SpinPosition(this, IDC_LPT_TIMEOUT_SPIN, timeout) || timeout < 0 || timeout > 5000) {
        InputError(this, IDS_BAD_TIMEOUT, IDS_CAPTION_LPT, IDC_LPT_TIMEOUT);
        return;
    }
    m_Copy.Port = static_cast<int32_t>(SendDlgItemMessage(IDC_LPT_PORT, CB_GETCURSEL));
    m_Copy.Timeout = timeout;
    EndDialog(IDOK);
}

// LAN.

BEGIN_MESSAGE_MAP(CpcLanDlg, CDialog)
    ON_CONTROL_RANGE(CBN_SETFOCUS, IDC_LAN_ADDRESS, IDC_LAN_ADDRESS, &CpcLanDlg::OnHelpFocus)
    ON_CONTROL_RANGE(EN_SETFOCUS, IDC_LAN_TIMEOUT, IDC_LAN_SEARCHTIME, &CpcLanDlg::OnHelpFocus)
    ON_BN_CLICKED(IDC_LAN_STATUS3, &CpcLanDlg::OnStatus3)
    ON_BN_CLICKED(IDC_LAN_STATUS4, &CpcLanDlg::OnStatus4)
    ON_BN_CLICKED(IDC_LAN_SEARCH, &CpcLanDlg::OnBnClickedSearch)
    ON_MESSAGE(WM_SEARCH_STATUS, &CpcLanDlg::OnSearchStatus)
    ON_MESSAGE(WM_SEARCH_ADDRESS, &CpcLanDlg::OnSearchAddress)
    ON_MESSAGE(WM_SEARCH_NOTFOUND, &CpcLanDlg::OnSearchNotFound)
    ON_MESSAGE(WM_SEARCH_END, &CpcLanDlg::OnSearchEnd)
END_MESSAGE_MAP()

CpcLanDlg::CpcLanDlg(CWnd* parent, const LanSettings* block) : CDialog(IDD_PC_LAN, parent), m_Copy(*block) {}

BOOL CpcLanDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    char address[32];
    // The octets print in stored order; for example the defaults show as 192.168.0.1.
    std::snprintf(address, sizeof address, "%d.%d.%d.%d", m_Copy.Address[0], m_Copy.Address[1], m_Copy.Address[2],
                  m_Copy.Address[3]);
    SetDlgItemText(IDC_LAN_ADDRESS, address);
    SetSpin(this, IDC_LAN_TIMEOUT_SPIN, IDC_LAN_TIMEOUT, 0, 5000, m_Copy.Timeout, 4);
    // Protocol 0 checks status 3, and any other value checks status 4.
    CheckRadioButton(IDC_LAN_STATUS3, IDC_LAN_STATUS4, m_Copy.Protocol == 0 ? IDC_LAN_STATUS3 : IDC_LAN_STATUS4);
    SetSpin(this, IDC_LAN_SEARCHTIME_SPIN, IDC_LAN_SEARCHTIME, 0, 30, m_Copy.SearchTime, 2);
    // The search parameter records m_hWnd, so it can only be filled once the window exists.
    m_SearchParam = ThreadParam{m_hWnd, &theApp};
    return TRUE;
}

void CpcLanDlg::OnHelpFocus(UINT id) {
    static constexpr std::pair<int, UINT> help[] = {
        {IDC_LAN_ADDRESS, 574}, {IDC_LAN_SEARCHTIME, 575}, {IDC_LAN_TIMEOUT, 576}};
    for (auto [control, text] : help)
        if (control == static_cast<int>(id)) ShowPortHelp(this, IDC_LAN_HELP, text);
}

void CpcLanDlg::OnStatus3() {
    // The radio buttons write the protocol into the copy at once, not at OK.
    m_Copy.Protocol = 0;
    ShowPortHelp(this, IDC_LAN_HELP, 577);
}

void CpcLanDlg::OnStatus4() {
    m_Copy.Protocol = 1;
    ShowPortHelp(this, IDC_LAN_HELP, 578);
}

bool ParseDottedAddress(const char* text, uint8_t out[4]) {
    size_t n = std::strlen(text);
    if (n < 7 || n > 15 || std::strspn(text, "0123456789.") != n) return false;
    unsigned a[4];
    if (std::sscanf(text, "%u.%u.%u.%u", &a[0], &a[1], &a[2], &a[3]) != 4) return false;
    for (unsigned v : a)
        if (v > 255) return false;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(a[i]);
    return true;
}

int CpcLanDlg::CheckAddress() {
    char text[128] = {};
    GetDlgItem(IDC_LAN_ADDRESS)->GetWindowText(text, sizeof text);
    // A valid address is stored into m_Copy here, before the other checks run.
    if (ParseDottedAddress(text, m_Copy.Address)) return 1;
    InputError(this, IDS_BAD_ADDRESS, IDS_CAPTION_ADDRESS, 0);
    return 0;
}

int CpcLanDlg::CheckSearchTime() {
    int v = 0;
    if (SpinPosition(this, IDC_LAN_SEARCHTIME_SPIN, v) && v >= 0 && v <= 30) return 1;
    InputError(this, IDS_BAD_SEARCHTIME, IDS_CAPTION_LAN, IDC_LAN_SEARCHTIME);
    return 0;
}

int CpcLanDlg::CheckTimeout() {
    int v = 0;
    if (SpinPosition(this, IDC_LAN_TIMEOUT_SPIN, v) && v >= 0 && v <= 5000) return 1;
    InputError(this, IDS_BAD_TIMEOUT, IDS_CAPTION_LAN, IDC_LAN_TIMEOUT);
    return 0;
}

void CpcLanDlg::OnOK() {
    ShowPortHelp(this, IDC_LAN_HELP, IDS_HELP_PORT_GENERAL);
    // The checks run in order and stop at the first failure, showing its message. An address that
    // passed is already in m_Copy even when a later check fails.
    if (!CheckAddress() || !CheckSearchTime() || !CheckTimeout()) return;
    // Both values were just validated, so SpinPosition writes them straight into the copy.
    SpinPosition(this, IDC_LAN_TIMEOUT_SPIN, m_Copy.Timeout);
    SpinPosition(this, IDC_LAN_SEARCHTIME_SPIN, m_Copy.SearchTime);
    EndDialog(IDOK);
}
