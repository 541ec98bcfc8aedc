// The main dialog: interface choice, settings controls, help area and the
// exchange buttons.
#include "settool/main_dialog.h"

#include <cstring>

#include "platform/core/module.h"
#include "platform/sim/files.h"
#include "settool/resource.h"

namespace {

// The interface of each radio.
struct InterfaceRadio {
    // The radio's control id, matched against the id of a click.
    int id;
    InterfaceKind kind;
};
// OnInterfaceClicked walks this table; an id missing from it leaves m_nInterface as it was.
constexpr InterfaceRadio kRadios[] = {{IDC_RADIO_RS232C, kInterfaceCom},
                                      {IDC_RADIO_IEEE1284, kInterfaceLpt},
                                      {IDC_RADIO_LAN, kInterfaceLan},
                                      {IDC_RADIO_USB, kInterfaceUsb}};

// Indexed by ComSettings::Parity; ShowInterfaceCaption shows an empty name for any index outside 0
// to 2.
const char* const kParityNames[3] = {"NONE", "ODD", "EVEN"};

}  // namespace

// Every combo whose id lies in 1007 to 1118 shares the focus and selection handlers, which look
// the control up with ComboItem. Losing focus on any radio, combo or settings edit brings back the
// start help.
BEGIN_MESSAGE_MAP(CMorcleDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_CONTROL_RANGE(BN_CLICKED, IDC_RADIO_RS232C, IDC_RADIO_USB, &CMorcleDlg::OnInterfaceClicked)
    ON_CONTROL_RANGE(BN_KILLFOCUS, IDC_RADIO_RS232C, IDC_RADIO_USB, &CMorcleDlg::OnKillfocusControl)
    ON_CONTROL_RANGE(CBN_SETFOCUS, 1007, 1118, &CMorcleDlg::OnComboSetFocus)
    ON_CONTROL_RANGE(CBN_SELENDOK, 1007, 1118, &CMorcleDlg::OnComboSelEndOk)
    ON_CONTROL_RANGE(CBN_KILLFOCUS, 1007, 1118, &CMorcleDlg::OnKillfocusControl)
    ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_LABELV_EDIT, IDC_BASEH_EDIT, &CMorcleDlg::OnKillfocusControl)
    ON_EN_SETFOCUS(IDC_LABELV_EDIT, &CMorcleDlg::OnEnSetfocusLabelV)
    ON_EN_UPDATE(IDC_LABELV_EDIT, &CMorcleDlg::OnEnUpdateLabelV)
    ON_EN_CHANGE(IDC_LABELV_EDIT, &CMorcleDlg::OnEnChangeLabelV)
    ON_EN_SETFOCUS(IDC_LABELH_EDIT, &CMorcleDlg::OnEnSetfocusLabelH)
    ON_EN_UPDATE(IDC_LABELH_EDIT, &CMorcleDlg::OnEnUpdateLabelH)
    ON_EN_CHANGE(IDC_LABELH_EDIT, &CMorcleDlg::OnEnChangeLabelH)
    ON_NOTIFY(UDN_DELTAPOS, IDC_LABELV_SPIN, &CMorcleDlg::OnDeltaposLabelV)
    ON_NOTIFY(UDN_DELTAPOS, IDC_LABELH_SPIN, &CMorcleDlg::OnDeltaposLabelH)
    ON_EN_SETFOCUS(IDC_BASEV_EDIT, &CMorcleDlg::OnEnSetfocusBaseV)
    ON_EN_CHANGE(IDC_BASEV_EDIT, &CMorcleDlg::OnEnChangeBaseV)
    ON_EN_SETFOCUS(IDC_BASEH_EDIT, &CMorcleDlg::OnEnSetfocusBaseH)
    ON_EN_CHANGE(IDC_BASEH_EDIT, &CMorcleDlg::OnEnChangeBaseH)
    ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, &CMorcleDlg::OnTcnSelchangeTab)
    ON_BN_CLICKED(IDC_SETUP, &CMorcleDlg::OnBnClickedSetup)
    ON_BN_CLICKED(IDC_TESTPRINT, &CMorcleDlg::OnBnClickedTestPrint)
    ON_BN_CLICKED(IDC_GETINFO, &CMorcleDlg::OnBnClickedGetInfo)
    ON_BN_CLICKED(IDC_EXECUTE, &CMorcleDlg::OnBnClickedExecute)
    ON_BN_CLICKED(IDCANCEL, &CMorcleDlg::OnBnClickedCancel)
    ON_COMMAND(ID_FILE_OPEN, &CMorcleDlg::OnFileOpen)
    ON_COMMAND(ID_FILE_SAVE, &CMorcleDlg::OnFileSave)
    ON_COMMAND(ID_FILE_SAVEAS, &CMorcleDlg::OnFileSaveAs)
    ON_COMMAND(ID_PRINTER_INFO, &CMorcleDlg::OnPrinterInfo)
    ON_COMMAND(ID_APP_ABOUT, &CMorcleDlg::OnAbout)
    ON_WM_TIMER()
    ON_MESSAGE(WM_SEND_END, &CMorcleDlg::OnSendEnd)
    ON_MESSAGE(WM_RECEIVE_END, &CMorcleDlg::OnReceiveEnd)
    ON_MESSAGE(WM_TESTPRINT_END, &CMorcleDlg::OnTestPrintEnd)
    ON_COMMAND(ID_FIRMWARE_DOWNLOAD, &CMorcleDlg::OnFirmwareDownload)
    ON_COMMAND(ID_FIRMWARE_INTERVAL, &CMorcleDlg::OnFirmwareWaitInterval)
    ON_MESSAGE(WM_FIRMWARE_END, &CMorcleDlg::OnFirmwareEnd)
END_MESSAGE_MAP()

CMorcleDlg::CMorcleDlg()
    : CDialog(IDD_MAIN),
      m_pComSettings(new ComSettings{}),
      m_pLptSettings(new LptSettings{}),
      m_pLanSettings(new LanSettings{}),
      m_pUsbSettings(new UsbSettings{}) {
    m_hIcon = theApp.LoadIcon(IDR_MAINFRAME);
}

CMorcleDlg::~CMorcleDlg() {
    // The modeless progress dialog is destroyed only when its window still exists.
    if (m_dlgProgress.m_hWnd && ::IsWindow(m_dlgProgress.m_hWnd)) m_dlgProgress.DestroyWindow();
    delete m_pComSettings;
    delete m_pLptSettings;
    delete m_pLanSettings;
    delete m_pUsbSettings;
}

void CMorcleDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TAB, m_Tab);
    // DDX_Radio exchanges the zero-based index of the checked radio in the group that starts at
    // IDC_RADIO_RS232C.
    DDX_Radio(pDX, IDC_RADIO_RS232C, m_nInterface);
}

namespace {

// The program's folder becomes the current directory.
void SetProgramDirectory() {
    char path[MAX_PATH] = {};
    if (!GetModuleFileNameA(nullptr, path, sizeof path)) return;
    char* slash = std::strrchr(path, '\\');
    if (!slash) return;
    *(slash == path + 2 ? slash + 1 : slash) = 0;
    SetCurrentDirectoryA(path);
}

}  // namespace

// The thread parameters are bound here because m_hWnd exists only once the window is created. The
// first UpdateData(FALSE) checks the LAN radio. Tabs beyond the first are added only with the
// printer-pages flag.
BOOL CMorcleDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    AfxSocketInit();
    SetProgramDirectory();
    m_nInterface = kInterfaceLan;
    *m_pComSettings = kComDefaults;
    *m_pLptSettings = kLptDefaults;
    *m_pLanSettings = kLanDefaults;
    *m_pUsbSettings = UsbDefaults();
    // All four workers report to this window and read the same application object.
    m_SendParam = m_ReceiveParam = m_TestPrintParam = m_FirmwareParam = ThreadParam{m_hWnd, &theApp};
    m_editBaseV.SubclassDlgItem(IDC_BASEV_EDIT, this);
    m_editBaseH.SubclassDlgItem(IDC_BASEH_EDIT, this);
    m_dlgProgress.Create(IDD_PROGRESS, this);
    UpdateData(FALSE);
    m_Tab.InsertItem(0, Ansi(u"プリンタ動作の設定"));
    if (theApp.m_bPrinterPages) AddPrinterPageTabs();
    InitSettingsControls();
    UpdateData(FALSE);
    ShowInterfaceCaption();
    return TRUE;
}

// ---------------------------------------------------------------- interface

void CMorcleDlg::ShowInterfaceCaption() {
    // The checked radio is read first, so the caption follows the radio rather than an older
    // m_nInterface.
    UpdateData(TRUE);
    CString caption;
    switch (m_nInterface) {
        case kInterfaceCom: {
            const ComSettings& c = *m_pComSettings;
            // The caption shows Port + 1 (0 shows COM1). A baud index outside 0 to 4 shows 0.
            // DataBits 1 shows 7 and any other value shows 8. StopBits + 1 is shown.
            caption.Format(Ansi(u"ポート：COM%d  ボーレート：%d  パリティ：%s  データビット：%d  ストップビット：%d  タイムアウト：%d"),
                           c.Port + 1, c.BaudRate >= 0 && c.BaudRate < 5 ? int(kBaudRates[c.BaudRate]) : 0,
                           c.Parity >= 0 && c.Parity < 3 ? kParityNames[c.Parity] : "",
                           c.DataBits == 1 ? 7 : 8, c.StopBits + 1, c.Timeout);
            break;
        }
        case kInterfaceLpt:
            caption.Format(Ansi(u"ポート：LPT%d  タイムアウト：%d"), m_pLptSettings->Port + 1, m_pLptSettings->Timeout);
            break;
        case kInterfaceLan: {
            const LanSettings& l = *m_pLanSettings;
            // Protocol 0 picks the status 3 text; any other value picks the status 4 text.
            caption.Format(l.Protocol == 0 ? Ansi(u"IP：%d,%d,%d,%d  プロトコル：ステータス3  タイムアウト：%d")
                                           : Ansi(u"IP：%d,%d,%d,%d  プロトコル：ステータス4（ドライバ専用） タイムアウト：%d"),
                           l.Address[0], l.Address[1], l.Address[2], l.Address[3], l.Timeout);
            break;
        }
        case kInterfaceUsb:
            caption.Format(Ansi(u"デバイス名：%s  タイムアウト：%d"), m_pUsbSettings->DeviceName, m_pUsbSettings->Timeout);
            break;
        default: break;
    }
    SetDlgItemText(IDC_INTERFACE_CAPTION, caption);
}

void CMorcleDlg::OnInterfaceClicked(UINT id) {
    for (const InterfaceRadio& r : kRadios)
        if (r.id == static_cast<int>(id)) m_nInterface = r.kind;
    // The caption call also reads the radios back into m_nInterface.
    ShowInterfaceCaption();
    CString text;
    GetDlgItem(static_cast<int>(id))->GetWindowText(text);
    ShowInterfaceHelp(text);
}

// Each setup dialog works on a copy. Only IDOK writes its m_Copy back and refreshes the caption;
// any other result leaves the settings untouched.
void CMorcleDlg::OnBnClickedSetup() {
    switch (m_nInterface) {
        case kInterfaceCom: {
            CpcComDlg dlg(this, m_pComSettings);
            if (dlg.DoModal() != IDOK) return;
            *m_pComSettings = dlg.m_Copy;
            break;
        }
        case kInterfaceLpt: {
            CpcLptDlg dlg(this, m_pLptSettings);
            if (dlg.DoModal() != IDOK) return;
            *m_pLptSettings = dlg.m_Copy;
            break;
        }
        case kInterfaceLan: {
            CpcLanDlg dlg(this, m_pLanSettings);
            if (dlg.DoModal() != IDOK) return;
            *m_pLanSettings = dlg.m_Copy;
            break;
        }
        case kInterfaceUsb: {
            // Only reached when something else chose USB: its radio stays disabled.
            CpcUsbDlg dlg(this, m_pUsbSettings);
            if (dlg.DoModal() != IDOK) return;
            *m_pUsbSettings = dlg.m_Copy;
            break;
        }
        default: return;
    }
    ShowInterfaceCaption();
}

// True, after a message, while a firmware download runs. Given an operation, the message goes
// through AttemptMessage for that operation; without one, it is a plain message.
bool CMorcleDlg::RefuseWhileDownloading(std::optional<Operation> op) {
    if (!m_bFirmwareRunning) return false;
    if (op)
        AttemptMessage(*op, m_hWnd, IDS_FIRMWARE_BUSY, IDS_APP_CAPTION, MB_ICONEXCLAMATION);
    else
        ToolMessage(m_hWnd, LoadStr(IDS_FIRMWARE_BUSY), IDS_APP_CAPTION, MB_ICONEXCLAMATION);
    return true;
}

// Copies the chosen interface's settings into the globals the workers use. The LAN status-4 flag
// is set only for LAN with Protocol 1. USB without a device name is refused. g_nInterface changes
// only when the answer is 1.
int CMorcleDlg::PrepareInterface(Operation op) {
    CMorcleApp& app = theApp;
    if (RefuseWhileDownloading(op)) return 0;  // the download's worker holds the channel
    switch (m_nInterface) {
        case kInterfaceCom:
            *g_pComSettings = *m_pComSettings;
            app.m_bLanStatus4 = 0;
            break;
        case kInterfaceLpt:
            *g_pLptSettings = *m_pLptSettings;
            app.m_bLanStatus4 = 0;
            break;
        case kInterfaceLan:
            *g_pLanSettings = *m_pLanSettings;
            app.m_bLanStatus4 = m_pLanSettings->Protocol == 1 ? 1 : 0;
            break;
        case kInterfaceUsb:
            if (!m_pUsbSettings->DeviceName[0]) {
                AttemptMessage(op, m_hWnd, IDS_NO_USB_PRINTER, IDS_APP_CAPTION, MB_ICONHAND);
                return 0;
            }
            *g_pUsbSettings = *m_pUsbSettings;
            app.m_bLanStatus4 = 0;
            break;
        default: return 0;
    }
    g_nInterface = m_nInterface;
    return 1;
}

// ---------------------------------------------------------------- the workers

CWinThread* CMorcleDlg::StartWorker(AFX_THREADPROC proc, ThreadParam* param, Operation op) {
    // The main dialog is disabled here; OnTimer or OnTestPrintEnd enables it again when the
    // exchange ends.
    theApp.m_exchangeOperation = op;
    GetWindowRect(&m_rcWindow);
    m_dlgProgress.SetTimer(CGetDataDlg::kTickTimer, CGetDataDlg::kTickMs);
    theApp.m_bShowProgress = 1;
    EnableWindow(FALSE);
    return AfxBeginThread(proc, param);
}

CWinThread* CMorcleDlg::StartSendThread(Operation op) {
    return m_pSendThread = StartWorker(SendThread, &m_SendParam, op);
}

CWinThread* CMorcleDlg::StartSendReceiveThread(Operation op) {
    return m_pReceiveThread = StartWorker(SendReceiveThread, &m_ReceiveParam, op);
}

// The worker is told to quit, and its result is stored where OnTimer's send polling finds it.
LRESULT CMorcleDlg::OnSendEnd(WPARAM wParam, LPARAM) {
    if (m_pSendThread) m_pSendThread->PostThreadMessage(WM_QUIT, 0, 0);
    theApp.m_nSendResult = static_cast<int32_t>(wParam);
    return 1;
}

LRESULT CMorcleDlg::OnReceiveEnd(WPARAM wParam, LPARAM) {
    if (m_pReceiveThread) m_pReceiveThread->PostThreadMessage(WM_QUIT, 0, 0);
    theApp.m_nReceiveResult = static_cast<int32_t>(wParam);
    return 1;
}

LRESULT CMorcleDlg::OnTestPrintEnd(WPARAM wParam, LPARAM) {
    if (m_pTestPrintThread) m_pTestPrintThread->PostThreadMessage(WM_QUIT, 0, 0);
    // Only a result of 1 reports success; any other result brings no message here, but the window
    // is enabled either way.
    if (wParam == 1)
        AttemptMessage(Operation::TestPrint, m_hWnd, IDS_TESTPRINT_DONE, IDS_APP_CAPTION, MB_ICONINFORMATION);
    EnableWindow(TRUE);
    return 1;
}

// ---------------------------------------------------------------- the settings record

void CMorcleDlg::SelectCombo(const SettingsItem& item) {
    // The selection is the field less the item's base, e.g. a value of 3 with base 1 selects entry
    // 2.
    SendDlgItemMessage(item.control, CB_SETCURSEL, static_cast<WPARAM>(m_Settings.*item.field - item.valueBase));
}

void CMorcleDlg::ShowLabelSize(CSpnEdit& spn, int maximum, uint16_t dots) {
    spn.SetRange(1, maximum, TenthsFromDots(dots));
}

void CMorcleDlg::InitSettingsControls() {
    // Every control is rebuilt from the defaults, not from any earlier reply.
    m_Settings = PrinterSettingsDefaults;
    for (const SettingsItem& item : SettingsItems()) {
        if (item.kind != SettingsItem::Kind::Combo) continue;
        SendDlgItemMessage(item.control, CB_RESETCONTENT);
        for (const std::u16string& text : ComboTexts(item.control)) {
            CString a = Ansi(text.c_str());
            SendDlgItemMessage(item.control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(a)));
        }
        SelectCombo(item);
    }
    // The spin-edit pairs need their parent and ids before ShowLabelSize uses them; StoreLabel
    // ignores edit changes until m_hParent is set.
    m_spnLabelV.m_hParent = m_spnLabelH.m_hParent = m_hWnd;
    m_spnLabelV.m_nSpinID = IDC_LABELV_SPIN;
    m_spnLabelV.m_nEditID = IDC_LABELV_EDIT;
    m_spnLabelH.m_nSpinID = IDC_LABELH_SPIN;
    m_spnLabelH.m_nEditID = IDC_LABELH_EDIT;
    ShowLabelSize(m_spnLabelV, kLabelVMaxTenths, m_Settings.LabelV);
    ShowLabelSize(m_spnLabelH, kLabelHMaxTenths, m_Settings.LabelH);
    // Four characters bound what a base edit can hold, e.g. -999 to 9999, which fits the int16_t
    // fields.
    SendDlgItemMessage(IDC_BASEV_EDIT, EM_LIMITTEXT, 4);
    SendDlgItemMessage(IDC_BASEH_EDIT, EM_LIMITTEXT, 4);
    SendDlgItemMessage(IDC_BASEV_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(kBaseVLimit.minimum), kBaseVLimit.maximum);
    SendDlgItemMessage(IDC_BASEH_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(kBaseHLimit.minimum), kBaseHLimit.maximum);
    SendDlgItemMessage(IDC_BASEV_SPIN, UDM_SETPOS32, 0, m_Settings.BaseV);
    SendDlgItemMessage(IDC_BASEH_SPIN, UDM_SETPOS32, 0, m_Settings.BaseH);
}

void CMorcleDlg::FailControl(const SettingsItem& item) {
    CString text;
    if (item.message) {
        text = LoadStr(item.message);
    } else {
        // Items without a message of their own are named by their list name.
        std::u16string name = item.listName;
        // The list name ends with its separator, which is dropped before the name goes into the
        // message.
        name.pop_back();
        text = Ansi((name + u"の設定が不正です。").c_str());
    }
    ToolMessage(m_hWnd, text, IDS_APP_CAPTION, MB_ICONHAND);
    CWnd* control = GetDlgItem(item.control);
    GotoDlgCtrl(control);
    // Only the edits get their text selected; combos just take the focus.
    if (item.kind != SettingsItem::Kind::Combo) control->SendMessage(EM_SETSEL, 0, -1);
}

// Items are read in table order and the first invalid one stops the read with its message and
// answer 0. The items before it are already stored in m_Settings.
int CMorcleDlg::ReadSettingsControls() {
    using K = SettingsItem::Kind;
    for (const SettingsItem& item : SettingsItems()) {
        bool valid = true;
        switch (item.kind) {
            case K::Combo: {
                int sel = static_cast<int>(SendDlgItemMessage(item.control, CB_GETCURSEL));
                // CB_GETCURSEL answers -1 when nothing is chosen, which fails here like any index
                // past itemCount.
                valid = sel >= 0 && sel < item.itemCount;
                if (valid) m_Settings.*item.field = static_cast<uint8_t>(item.valueBase + sel);
                if (valid && item.field == &PrinterSettings::Buzzer) m_Settings.Reserved = 0;
                break;
            }
            case K::LabelV:
            case K::LabelH: {
                CSpnEdit& spn = item.kind == K::LabelV ? m_spnLabelV : m_spnLabelH;
                // The label is checked at 305 dpi; the dots are worked out either way but stored
                // only when the check answers 0.
                valid = spn.CheckRangeAtDpi(305) == 0;
                uint16_t dots = static_cast<uint16_t>(DotsFromTenths(spn.GetValue()));
                if (valid) (item.kind == K::LabelV ? m_Settings.LabelV : m_Settings.LabelH) = dots;
                break;
            }
            case K::BaseV:
            case K::BaseH: {
                const SettingsLimit& limit = item.kind == K::BaseV ? kBaseVLimit : kBaseHLimit;
                BOOL translated = FALSE;
                int v = static_cast<int>(GetDlgItemInt(item.control, &translated, TRUE));
                // A text that is not a signed number, or one outside the item's limit, makes the
                // item invalid.
                valid = translated && v >= limit.minimum && v <= limit.maximum;
                if (valid) (item.kind == K::BaseV ? m_Settings.BaseV : m_Settings.BaseH) = static_cast<int16_t>(v);
                break;
            }
        }
        if (!valid) {
            FailControl(item);
            return 0;
        }
    }
    return 1;
}

void CMorcleDlg::CheckSettingsRanges() {
    using K = SettingsItem::Kind;
    // ForceIntoRange changes m_Settings and answers the items it replaced. Every control is then
    // refreshed from the record, whether or not anything was replaced.
    std::vector<const SettingsItem*> replaced = ForceIntoRange(m_Settings);
    for (const SettingsItem& item : SettingsItems()) {
        switch (item.kind) {
            case K::Combo: SelectCombo(item); break;
            case K::LabelV: ShowLabelSize(m_spnLabelV, kLabelVMaxTenths, m_Settings.LabelV); break;
            case K::LabelH: ShowLabelSize(m_spnLabelH, kLabelHMaxTenths, m_Settings.LabelH); break;
            case K::BaseV: SendDlgItemMessage(IDC_BASEV_SPIN, UDM_SETPOS32, 0, m_Settings.BaseV); break;
            case K::BaseH: SendDlgItemMessage(IDC_BASEH_SPIN, UDM_SETPOS32, 0, m_Settings.BaseH); break;
        }
    }
    if (replaced.empty()) return;
    std::u16string list;
    for (const SettingsItem* item : replaced) list += item->listName;
    CString text;
    AfxFormatString1(text, IDS_OUT_OF_RANGE, Ansi(list.c_str()));
    // The list's last comma and the closing bracket give way to one bracket.
    text = text.Left(text.GetLength() - 2) + "]";
    ToolMessage(m_hWnd, text, IDS_APP_CAPTION, MB_ICONHAND);
}

void CMorcleDlg::OnBnClickedExecute() {
    // A control's message stops the write: the attempt failed.
    if (!ReadSettingsControls()) {
        theApp.m_status.Decided(Operation::MainWrite, Outcome::Failed);
        return;
    }
    if (!PrepareInterface(Operation::MainWrite)) return;
    CommandRecord& c = theApp.m_CommandList[0];
    // One command record is sent; the 100 ms send timer polls the worker's result.
    BuildExecuteCommand(m_Settings, c.Data);
    c.Length = static_cast<int32_t>(kExecuteLength);
    theApp.m_nCommandCount = 1;
    SetTimer(ID_TIMER_SEND, 100);
    StartSendThread(Operation::MainWrite);
}

void CMorcleDlg::OnBnClickedGetInfo() {
    if (!PrepareInterface(Operation::MainQuery)) return;
    CommandRecord& c = theApp.m_CommandList[0];
    std::memcpy(c.Data, kSettingsQuery, sizeof kSettingsQuery);
    c.Length = sizeof kSettingsQuery;
    // The reply record is cleared and told its expected length before the send-and-receive worker
    // starts.
    theApp.m_ReplyList[0] = ReplyRecord{};
    theApp.m_ReplyList[0].Expected = static_cast<int32_t>(kSettingsReplyLength);
    theApp.m_nCommandCount = 1;
    SetTimer(ID_TIMER_RECEIVE, 100);
    StartSendReceiveThread(Operation::MainQuery);
}

void CMorcleDlg::OnBnClickedTestPrint() {
    if (!PrepareInterface(Operation::TestPrint)) return;
    CommandRecord& c = theApp.m_CommandList[0];
    std::memcpy(c.Data, kTestPrintCommand, sizeof kTestPrintCommand);
    c.Length = sizeof kTestPrintCommand;
    theApp.m_nCommandCount = 1;
    m_pTestPrintThread = StartWorker(TestPrintThread, &m_TestPrintParam, Operation::TestPrint);
}

void CMorcleDlg::OnTimer(UINT_PTR id) {
    // Each tick kills its timer; while the result is still 0 the worker is running and the timer
    // is set again for 100 ms.
    KillTimer(id);
    int32_t& result = id == ID_TIMER_SEND ? theApp.m_nSendResult : theApp.m_nReceiveResult;
    if (id != ID_TIMER_SEND && id != ID_TIMER_RECEIVE) return;
    if (result == 0) {
        SetTimer(id, 100);
        return;
    }
    bool success = result == 1;
    // The result is reset so the next exchange starts its polling from 0 again. A result other
    // than 1 shows no message here; the window is enabled anyway.
    result = 0;
    if (success && id == ID_TIMER_SEND) {
        AttemptMessage(Operation::MainWrite, m_hWnd, IDS_EXECUTE_DONE, IDS_APP_CAPTION, MB_ICONINFORMATION);
    } else if (success) {
        ToolMessage(m_hWnd, LoadStr(IDS_GETINFO_DONE), IDS_APP_CAPTION, MB_ICONINFORMATION);
        // The reply replaces m_Settings only when it decodes. The query counts as succeeded before
        // the range check, which may then replace values with only a warning.
        if (DecodeSettingsReply(theApp.m_ReplyList[0].Data, m_Settings)) {
            // The reply is taken; replaced values are a warning.
            theApp.m_status.Decided(Operation::MainQuery, Outcome::Succeeded);
            CheckSettingsRanges();
        } else {
            AttemptMessage(Operation::MainQuery, m_hWnd, IDS_BAD_SETTINGS_REPLY, IDS_APP_CAPTION, MB_ICONHAND);
        }
    }
    EnableWindow(TRUE);
}

// ---------------------------------------------------------------- help and the settings controls

void CMorcleDlg::ShowHelp(UINT id) { SetDlgItemText(IDC_HELP_AREA, LoadStr(id)); }

void CMorcleDlg::ShowHelpWithNote(UINT id) { SetDlgItemText(IDC_HELP_AREA, LoadStr(id) + LoadStr(IDS_HELP_NOTE)); }

void CMorcleDlg::ShowHelpRange(UINT id, int minimum, int maximum) {
    CString text;
    // The string's format takes the minimum and the maximum in that order.
    text.Format(LoadStr(id), minimum, maximum);
    SetDlgItemText(IDC_HELP_AREA, text + LoadStr(IDS_HELP_NOTE));
}

void CMorcleDlg::ShowHelpSizeRange(UINT id, int minimum, int maximum) {
    char low[32], high[32];
    // The limits are turned into text by CSpnEdit before they go into the format.
    CSpnEdit::FormatValue(minimum, low, 1);
    CSpnEdit::FormatValue(maximum, high, 1);
    CString text;
    text.Format(LoadStr(id), low, high);
    SetDlgItemText(IDC_HELP_AREA, text + LoadStr(IDS_HELP_NOTE));
}

void CMorcleDlg::ShowHelpDefault(UINT id, const CString& value) {
    CString text;
    text.Format(LoadStr(id), static_cast<LPCSTR>(value));
    SetDlgItemText(IDC_HELP_AREA, text + LoadStr(IDS_HELP_NOTE));
}

void CMorcleDlg::ShowInterfaceHelp(const CString& value) {
    CString text;
    text.Format(LoadStr(IDS_HELP_INTERFACE), static_cast<LPCSTR>(value));
    SetDlgItemText(IDC_HELP_AREA, text);
}

void CMorcleDlg::OnComboSetFocus(UINT id) {
    // Ids inside the mapped range that are not in the table have no item and show no help.
    const SettingsItem* item = ComboItem(static_cast<int>(id));
    if (!item) return;
    if (item->helpDefault) {
        std::vector<std::u16string> texts = ComboTexts(item->control);
        // The default's entry text is found the same way SelectCombo picks a selection: default
        // value minus the item's base.
        int index = PrinterSettingsDefaults.*item->field - item->valueBase;
        ShowHelpDefault(item->help, Ansi(texts[static_cast<size_t>(index)].c_str()));
    } else if (item->helpNote) {
        ShowHelpWithNote(item->help);
    } else {
        ShowHelp(item->help);
    }
}

void CMorcleDlg::OnComboSelEndOk(UINT id) {
    const SettingsItem* item = ComboItem(static_cast<int>(id));
    if (!item) return;
    int sel = static_cast<int>(SendDlgItemMessage(item->control, CB_GETCURSEL));
    // The field follows the selection at once, without the range check that ReadSettingsControls
    // makes.
    m_Settings.*item->field = static_cast<uint8_t>(item->valueBase + sel);
}

void CMorcleDlg::OnKillfocusControl(UINT) { ShowHelp(IDS_HELP_START); }

namespace {

void RangeOf(HWND spin, int& lower, int& upper) {
    ::SendMessageA(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

}  // namespace

void CMorcleDlg::OnEnSetfocusLabelV() {
    int lower = 0, upper = 0;
    RangeOf(::GetDlgItem(m_hWnd, IDC_LABELV_SPIN), lower, upper);
    // The help shows the spin's current range, as set by ShowLabelSize in tenths.
    ShowHelpSizeRange(518, lower, upper);
}

void CMorcleDlg::OnEnSetfocusLabelH() {
    int lower = 0, upper = 0;
    RangeOf(::GetDlgItem(m_hWnd, IDC_LABELH_SPIN), lower, upper);
    ShowHelpSizeRange(519, lower, upper);
}

void CMorcleDlg::OnEnUpdateLabelV() { m_spnLabelV.OnEditUpdate(); }
void CMorcleDlg::OnEnUpdateLabelH() { m_spnLabelH.OnEditUpdate(); }

namespace {

// A label size typed or stepped: the field follows a value inside the range.
void StoreLabel(CSpnEdit& spn, uint16_t& field) {
    // An out-of-range entry leaves the field at its last value inside the range.
    if (spn.m_hParent && spn.CheckRange() == 0) field = static_cast<uint16_t>(DotsFromTenths(spn.GetValue()));
}

void StepLabel(CSpnEdit& spn, NMHDR* hdr, LRESULT* result) {
    // The spin-edit is told the change comes from the arrows before it takes the step.
    spn.m_bDelta = 1;
    spn.OnDeltaPos(reinterpret_cast<NMUPDOWN*>(hdr)->iDelta);
    *result = 0;  // the up-down moves its own position too
}

// A base point: the edit's signed integer, 0 when it holds none.
void StoreBase(const CWnd& dlg, int id, int16_t& field) {
    BOOL ok = FALSE;
    int v = static_cast<int>(dlg.GetDlgItemInt(id, &ok, TRUE));
    // An edit with no number, e.g. a lone "-", stores 0.
    field = static_cast<int16_t>(ok ? v : 0);
}

}  // namespace

void CMorcleDlg::OnEnChangeLabelV() {
    // Each change of a label size sets the dialog to 305 dpi and 12 dots per mm before the value
    // is stored.
    m_nDpi = 305;
    m_nDotsPerMm = 12;
    StoreLabel(m_spnLabelV, m_Settings.LabelV);
}

void CMorcleDlg::OnEnChangeLabelH() {
    m_nDpi = 305;
    m_nDotsPerMm = 12;
    StoreLabel(m_spnLabelH, m_Settings.LabelH);
}

void CMorcleDlg::OnDeltaposLabelV(NMHDR* hdr, LRESULT* result) { StepLabel(m_spnLabelV, hdr, result); }
void CMorcleDlg::OnDeltaposLabelH(NMHDR* hdr, LRESULT* result) { StepLabel(m_spnLabelH, hdr, result); }

void CMorcleDlg::OnEnSetfocusBaseV() { ShowHelpRange(520, kBaseVLimit.minimum, kBaseVLimit.maximum); }
void CMorcleDlg::OnEnSetfocusBaseH() { ShowHelpRange(521, kBaseHLimit.minimum, kBaseHLimit.maximum); }

void CMorcleDlg::OnEnChangeBaseV() { StoreBase(*this, IDC_BASEV_EDIT, m_Settings.BaseV); }
void CMorcleDlg::OnEnChangeBaseH() { StoreBase(*this, IDC_BASEH_EDIT, m_Settings.BaseH); }

void CMorcleDlg::OnTcnSelchangeTab(NMHDR*, LRESULT* result) {
    // The tab's index picks the page shown.
    ShowPrinterPage(m_Tab.GetCurSel());
    *result = 0;
}

void CMorcleDlg::OnPrinterInfo() {
    // Its end enables the main dialog, which a download keeps disabled.
    if (RefuseWhileDownloading()) return;
    CprtVersionDlg dlg;
    dlg.DoModal();
    // The main dialog is enabled after the version dialog closes.
    EnableWindow(TRUE);
}

void CMorcleDlg::OnAbout() {
    CAboutDlg dlg;
    dlg.DoModal();
}

// The dialog does not end under a download's worker (Esc and the window's
// close come here too).
void CMorcleDlg::OnBnClickedCancel() {
    if (RefuseWhileDownloading()) return;
    OnCancel();
}

// Minimised, the window shows its icon centred; otherwise the usual painting.
void CMorcleDlg::OnPaint() {
    if (!qx::mfc::PaintMinimisedIcon(*this, m_hIcon)) CDialog::OnPaint();
}

// The icon shown while the minimised window is dragged.
HCURSOR CMorcleDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }
