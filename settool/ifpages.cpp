// The printer-side interface pages and their bytes.
#include "settool/ifpages.h"

#include <cstdio>
#include <cstring>

#include "platform/ui/commctrl.h"
#include "settool/app.h"
#include "settool/main_dialog.h"
#include "settool/resource.h"

// ---------------------------------------------------------------- bytes

void BuildSerialSettingsCommand(const SerialPageSettings& s, BYTE out[kSerialSettingsLength]) {
    // Builds a 12-byte command: a five-byte head, one byte per setting, and ESC 'Z' at the end.
    // Each setting goes out as the ASCII digit '0' + value, so a parity of 2 is sent as '2'
    // (0x32).
    static constexpr BYTE head[5] = {0x1B, 0x41, 0x1B, 0x49, 0x32};  // ESC 'A' ESC 'I' '2'
    std::memcpy(out, head, sizeof head);
    out[5] = static_cast<BYTE>('0' + s.BaudRate);
    out[6] = static_cast<BYTE>('0' + s.DataBits);
    out[7] = static_cast<BYTE>('0' + s.Parity);
    out[8] = static_cast<BYTE>('0' + s.StopBits);
    out[9] = static_cast<BYTE>('0' + s.FlowControl);
    out[10] = 0x1B;  // ESC 'Z'
    out[11] = 0x5A;
}

// Builds an 11-byte command: the five-byte head, the receive mode as one ASCII digit, three width
// digits, and ESC 'Z' at the end.
void BuildParallelSettingsCommand(const ParallelPageSettings& s, BYTE out[kParallelSettingsLength]) {
    static constexpr BYTE head[5] = {0x1B, 0x41, 0x1B, 0x49, 0x31};  // ESC 'A' ESC 'I' '1'
    std::memcpy(out, head, sizeof head);
    out[5] = static_cast<BYTE>('0' + s.ReceiveMode);
    // The width is written as three zero-padded decimal digits, so an AckWidth of 5 becomes "005".
    // The fourth byte holds the terminator that snprintf writes, and only the three digits are
    // copied into the command.
    char width[4];
    std::snprintf(width, sizeof width, "%03d", s.AckWidth);
    std::memcpy(out + 6, width, 3);
    out[9] = 0x1B;  // ESC 'Z'
    out[10] = 0x5A;
}

// Checks that the reply is framed with STX (0x02) at byte 0 and ETX (0x03) at byte 6. It then
// copies the five bytes between them into the settings in the struct's member order. Range checks
// come later, in CheckRanges after OnTimer takes the reply.
bool DecodeSerialReply(const BYTE reply[kSerialReplyLength], SerialPageSettings& s) {
    if (reply[0] != 0x02 || reply[6] != 0x03) return false;
    s = {reply[1], reply[2], reply[3], reply[4], reply[5]};
    return true;
}

// Same framing as the serial reply, but shorter: STX at byte 0, ETX at byte 3, and the two setting
// bytes between them.
bool DecodeParallelReply(const BYTE reply[kParallelReplyLength], ParallelPageSettings& s) {
    if (reply[0] != 0x02 || reply[3] != 0x03) return false;
    s = {reply[1], reply[2]};
    return true;
}

// ---------------------------------------------------------------- what both pages share

BEGIN_MESSAGE_MAP(CprtInterfacePage, CDialog)
    ON_BN_CLICKED(IDC_PRT_GETINFO, &CprtInterfacePage::OnBnClickedGetInfo)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CprtInterfacePage::CprtInterfacePage(const Kind& kind) : CDialog(kind.templateId), m_kind(kind) {}

// Controls are read into m_Settings before the interface is prepared. If a control is rejected,
// the write is recorded as failed and nothing is sent.
void CprtInterfacePage::OnBnClickedOk() {
    // A control's message stops the write: the attempt failed.
    if (!ReadControls()) {
        theApp.m_status.Decided(m_kind.writeOperation, Outcome::Failed);
        return;
    }
    if (!m_pMain->PrepareInterface(m_kind.writeOperation)) return;
    // The command is built into a buffer the size of one CommandRecord's data. StartExecute copies
    // it into slot 0 with the length that BuildCommand returns.
    BYTE command[sizeof CommandRecord::Data];
    StartExecute(command, BuildCommand(command));
}

void CprtInterfacePage::OnBnClickedGetInfo() {
    if (!m_pMain->PrepareInterface(m_kind.queryOperation)) return;
    // The query is three bytes long. The reply length of this page's kind is recorded as the
    // expected size of reply slot 0.
    StartQuery(m_kind.query, 3, m_kind.replyLength);
}

void CprtInterfacePage::OnBnClickedDefault() {
    SetDefaults();
    UpdateControls();
}

// The window is created only once; later calls return TRUE and keep the existing window. CDialog's
// template constructor sets m_nIDHelp to the template id, so Create uses this page's template.
BOOL CprtInterfacePage::CreatePage(CMorcleDlg* main) {
    if (m_hWnd) return TRUE;
    m_pMain = main;
    return Create(m_nIDHelp, main);
}

void CprtInterfacePage::OnBnClickedExit() { m_pMain->OnCancel(); }

void CprtInterfacePage::ShowHelpText(UINT id) { SetDlgItemText(m_kind.helpStatic, LoadStr(id)); }

void CprtInterfacePage::Message(const CString& text, UINT icon) {
    ToolMessage(m_pMain->m_hWnd, text, m_kind.captionId, icon);
}

void CprtInterfacePage::Message(Operation op, UINT id, UINT icon) {
    AttemptMessage(op, m_pMain->m_hWnd, id, m_kind.captionId, icon);
}

CString CprtInterfacePage::LabelText(int id) const {
    CString text;
    GetDlgItemText(id, text);
    return text;
}

// Does nothing when no field was replaced. Otherwise it formats the comma-terminated label list
// into the out-of-range message, drops that text's last two characters and appends `closing` (" ]"
// for RS-232C, "]" for IEEE 1284).
void CprtInterfacePage::ReportReplaced(const CString& list, const char* closing) {
    if (list.IsEmpty()) return;
    CString text;
    AfxFormatString1(text, IDS_OUT_OF_RANGE, list);
    Message(text.Left(text.GetLength() - 2) + closing, MB_ICONHAND);
}

// Shows the message and moves focus to the rejected control. For an edit control it also selects
// all the text, so the user's typing replaces the bad value.
void CprtInterfacePage::FailAt(int control, UINT message, bool edit) {
    Message(LoadStr(message), MB_ICONHAND);
    CWnd* c = GetDlgItem(control);
    GotoDlgCtrl(c);
    if (edit) c->SendMessage(EM_SETSEL, 0, -1);
}

// A write is always a single command in slot 0. The send timer is armed before the worker starts,
// so OnTimer polls m_nSendResult every 100 ms from the start.
void CprtInterfacePage::StartExecute(const BYTE* command, size_t length) {
    CommandRecord& c = theApp.m_CommandList[0];
    std::memcpy(c.Data, command, length);
    c.Length = static_cast<int32_t>(length);
    theApp.m_nCommandCount = 1;
    SetTimer(ID_TIMER_SEND, 100);
    m_pMain->StartSendThread(m_kind.writeOperation);
}

// Reply slot 0 is cleared before the worker starts, so TakeReply never sees bytes left over from
// an earlier exchange.
void CprtInterfacePage::StartQuery(const BYTE* query, size_t length, size_t expected) {
    CommandRecord& c = theApp.m_CommandList[0];
    std::memcpy(c.Data, query, length);
    c.Length = static_cast<int32_t>(length);
    theApp.m_ReplyList[0] = ReplyRecord{};
    theApp.m_ReplyList[0].Expected = static_cast<int32_t>(expected);
    theApp.m_nCommandCount = 1;
    SetTimer(ID_TIMER_RECEIVE, 100);
    m_pMain->StartSendReceiveThread(m_kind.queryOperation);
}

// The timer works as a one-shot poll: it is killed on each tick and re-armed while the result is
// still 0. A result of 1 means success; any other nonzero value skips both success branches. The
// result is reset to 0 so the next exchange starts from a clean state.
void CprtInterfacePage::OnTimer(UINT_PTR id) {
    if (id != ID_TIMER_SEND && id != ID_TIMER_RECEIVE) return;
    KillTimer(id);
    int32_t& result = id == ID_TIMER_SEND ? theApp.m_nSendResult : theApp.m_nReceiveResult;
    if (result == 0) {
        SetTimer(id, 100);
        return;
    }
    const bool success = result == 1;
    result = 0;
    if (success && id == ID_TIMER_SEND) {
        Message(m_kind.writeOperation, IDS_EXECUTE_DONE, MB_ICONINFORMATION);
    } else if (success) {
        Message(LoadStr(IDS_GETINFO_DONE), MB_ICONINFORMATION);
        // TakeReply checks the frame and overwrites m_Settings. CheckRanges then replaces and
        // reports any out-of-range value before the controls show the result.
        if (TakeReply(theApp.m_ReplyList[0].Data)) {
            // The reply is taken; replaced values are a warning.
            theApp.m_status.Decided(m_kind.queryOperation, Outcome::Succeeded);
            CheckRanges();
            UpdateControls();
        } else {
            Message(m_kind.queryOperation, m_kind.badReplyId, MB_ICONHAND);
        }
    }
    // The main window is re-enabled on every finished exchange, whether it succeeded or not.
    m_pMain->EnableWindow(TRUE);
}

// ---------------------------------------------------------------- the RS-232C page

namespace {

using S = SerialPageSettings;

// A setting of the RS-232C board: its field, combo, label, texts.
struct SerialItem {
    // A pointer to member lets this single table drive filling, checking, reading, showing and
    // updating every RS-232C setting.
    BYTE S::*field;
    int combo, label;
    UINT badMessage, help;
    // The position in this list is the value stored and sent. Choosing "19200" (index 1) stores 1,
    // which goes out as '1'.
    std::vector<const char16_t*> items;  // index = value
};

const std::vector<SerialItem>& SerialItems() {
    static const std::vector<SerialItem> items = {
        // The printer takes 0..4 and the PC side lists 115200 as the fifth
        // rate, so the combo offers it too and every valid value shows.
        {&S::BaudRate, IDC_PRTCOM_BAUD, 1132, 256, 532, {u"9600", u"19200", u"38400", u"57600", u"115200"}},
        {&S::DataBits, IDC_PRTCOM_DATABITS, 1133, 257, 533, {u"8ビット", u"7ビット"}},
        {&S::Parity, IDC_PRTCOM_PARITY, 1134, 258, 534, {u"パリティなし", u"奇数", u"偶数"}},
        {&S::StopBits, IDC_PRTCOM_STOPBITS, 1135, 259, 535, {u"1ビット", u"2ビット"}},
        {&S::FlowControl, IDC_PRTCOM_FLOW, 1136, 260, 536,
         {u"ER制御（1アイテム受信）", u"ER制御（マルチ受信）", u"Xon-Xoff制御", u"ドライバ専用プロトコル", u"ステータス3"}},
    };
    return items;
}

// Maps a control id from the message map's range to its table entry. Ids in 1006..1130 that are
// not a setting combo give nullptr, and the handlers then ignore them.
const SerialItem* SerialItemOf(UINT combo) {
    for (const SerialItem& item : SerialItems())
        if (item.combo == static_cast<int>(combo)) return &item;
    return nullptr;
}

void FillCombo(CWnd& page, int id, const std::vector<const char16_t*>& texts) {
    page.SendDlgItemMessage(id, CB_RESETCONTENT);
    for (const char16_t* t : texts) {
        CString a = Ansi(t);
        page.SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(a)));
    }
}

// CB_GETCURSEL returns CB_ERR (-1) when nothing is selected; ReadControls rejects negative values.
int Selected(const CWnd& page, int id) { return static_cast<int>(page.SendDlgItemMessage(id, CB_GETCURSEL)); }

}  // namespace

BEGIN_MESSAGE_MAP(CprtComDlg, CprtInterfacePage)
    ON_CONTROL_RANGE(CBN_SETFOCUS, 1006, 1130, &CprtComDlg::OnComboSetFocus)
    ON_CONTROL_RANGE(CBN_KILLFOCUS, 1006, 1130, &CprtComDlg::OnComboKillFocus)
    ON_CONTROL_RANGE(CBN_SELENDOK, 1006, 1130, &CprtComDlg::OnComboSelEndOk)
    ON_BN_CLICKED(IDC_PRTCOM_DEFAULTS, &CprtInterfacePage::OnBnClickedDefault)
END_MESSAGE_MAP()

CprtComDlg::CprtComDlg()
    : CprtInterfacePage({IDD_PRT_COM, IDS_CAPTION_COM, IDC_PRTCOM_HELP, IDS_BAD_SERIAL_REPLY, kSerialSettingsQuery,
                         kSerialReplyLength, Operation::SerialQuery, Operation::SerialWrite}) {}

// The combos are filled before CheckRanges and UpdateControls, because CB_SETCURSEL can only
// select an item that exists.
BOOL CprtComDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    for (const SerialItem& item : SerialItems()) FillCombo(*this, item.combo, item.items);
    CheckRanges();
    UpdateControls();
    return TRUE;
}

void CprtComDlg::UpdateControls() {
    for (const SerialItem& item : SerialItems())
        SendDlgItemMessage(item.combo, CB_SETCURSEL, m_Settings.*item.field);
}

// Any field whose value is at or beyond its item count is set to its default, and its label is
// added to the list. For example, a parity of 5 with three items is replaced, adding "<label>," to
// the list.
void CprtComDlg::CheckRanges() {
    CString list;
    for (const SerialItem& item : SerialItems()) {
        if (m_Settings.*item.field < item.items.size()) continue;
        m_Settings.*item.field = kSerialPageDefaults.*item.field;
        list += LabelText(item.label) + ",";
    }
    ReportReplaced(list, " ]");
}

// Reads into a copy, so m_Settings stays unchanged if any combo has no valid selection. Returns 1
// when every combo is valid and 0 after the first failure.
int CprtComDlg::ReadControls() {
    SerialPageSettings read = m_Settings;
    for (const SerialItem& item : SerialItems()) {
        int sel = Selected(*this, item.combo);
        if (sel < 0 || sel >= static_cast<int>(item.items.size())) {
            FailAt(item.combo, item.badMessage, false);
            return 0;
        }
        read.*item.field = static_cast<BYTE>(sel);
    }
    m_Settings = read;
    return 1;
}

size_t CprtComDlg::BuildCommand(BYTE* out) const {
    BuildSerialSettingsCommand(m_Settings, out);
    return kSerialSettingsLength;
}

void CprtComDlg::SetDefaults() { m_Settings = kSerialPageDefaults; }

bool CprtComDlg::TakeReply(const BYTE* reply) { return DecodeSerialReply(reply, m_Settings); }

void CprtComDlg::OnComboSetFocus(UINT id) {
    if (const SerialItem* item = SerialItemOf(id)) ShowHelpText(item->help);
}

void CprtComDlg::OnComboKillFocus(UINT id) {
    if (SerialItemOf(id)) ShowHelpText(IDS_HELP_START);
}

// Keeps m_Settings in step with each selection as it is made, before any write or read of the
// controls.
void CprtComDlg::OnComboSelEndOk(UINT id) {
    if (const SerialItem* item = SerialItemOf(id)) m_Settings.*item->field = static_cast<BYTE>(Selected(*this, item->combo));
}

// ---------------------------------------------------------------- the IEEE 1284 page

namespace {

const std::vector<const char16_t*> kReceiveModes = {u"マルチ受信", u"1アイテム受信"};

}  // namespace

BEGIN_MESSAGE_MAP(CprtIeee1284Dlg, CprtInterfacePage)
    ON_CBN_SETFOCUS(IDC_PRTLPT_MODE, &CprtIeee1284Dlg::OnModeSetFocus)
    ON_CBN_KILLFOCUS(IDC_PRTLPT_MODE, &CprtIeee1284Dlg::OnControlKillFocus)
    ON_CBN_SELENDOK(IDC_PRTLPT_MODE, &CprtIeee1284Dlg::OnModeSelEndOk)
    ON_EN_SETFOCUS(IDC_PRTLPT_WIDTH, &CprtIeee1284Dlg::OnWidthSetFocus)
    ON_EN_KILLFOCUS(IDC_PRTLPT_WIDTH, &CprtIeee1284Dlg::OnControlKillFocus)
    ON_EN_CHANGE(IDC_PRTLPT_WIDTH, &CprtIeee1284Dlg::OnWidthChange)
    ON_BN_CLICKED(IDC_PRTLPT_DEFAULTS, &CprtInterfacePage::OnBnClickedDefault)
END_MESSAGE_MAP()

CprtIeee1284Dlg::CprtIeee1284Dlg()
    : CprtInterfacePage({IDD_PRT_IEEE1284, IDS_CAPTION_LPT, IDC_PRTLPT_HELP, IDS_BAD_PARALLEL_REPLY,
                         kParallelSettingsQuery, kParallelReplyLength, Operation::ParallelQuery,
                         Operation::ParallelWrite}) {}

// The up-down works in nanoseconds: its range is the AckWidth limits times kAckStepNs, and each
// click moves it by one step. The edit accepts at most 5 characters.
BOOL CprtIeee1284Dlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    FillCombo(*this, IDC_PRTLPT_MODE, kReceiveModes);
    SendDlgItemMessage(IDC_PRTLPT_WIDTH_SPIN, UDM_SETRANGE32, kAckWidthMin * kAckStepNs, kAckWidthMax * kAckStepNs);
    UDACCEL accel{0, kAckStepNs};
    SendDlgItemMessage(IDC_PRTLPT_WIDTH_SPIN, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    SendDlgItemMessage(IDC_PRTLPT_WIDTH, EM_LIMITTEXT, 5);
    CheckRanges();
    UpdateControls();
    return TRUE;
}

// The up-down shows AckWidth as nanoseconds, for example AckWidth 3 as 3 × kAckStepNs.
void CprtIeee1284Dlg::UpdateControls() {
    SendDlgItemMessage(IDC_PRTLPT_MODE, CB_SETCURSEL, m_Settings.ReceiveMode);
    SendDlgItemMessage(IDC_PRTLPT_WIDTH_SPIN, UDM_SETPOS32, 0, m_Settings.AckWidth * kAckStepNs);
}

void CprtIeee1284Dlg::CheckRanges() {
    CString list;
    if (m_Settings.ReceiveMode >= kReceiveModes.size()) {
        m_Settings.ReceiveMode = kParallelPageDefaults.ReceiveMode;
        list += LabelText(IDC_PRTLPT_MODE_LABEL) + ",";
    }
    if (m_Settings.AckWidth < kAckWidthMin || m_Settings.AckWidth > kAckWidthMax) {
        m_Settings.AckWidth = kParallelPageDefaults.AckWidth;
        list += LabelText(IDC_PRTLPT_WIDTH_LABEL) + ",";
    }
    ReportReplaced(list, "]");
}

// UDM_GETPOS32 sets `error` when the buddy text is not a number. The width must lie within the
// range and be a whole number of steps. Example: 5 × kAckStepNs is stored as AckWidth 5, while one
// nanosecond more is rejected with the step message.
int CprtIeee1284Dlg::ReadControls() {
    int mode = Selected(*this, IDC_PRTLPT_MODE);
    if (mode < 0 || mode >= static_cast<int>(kReceiveModes.size())) {
        FailAt(IDC_PRTLPT_MODE, IDS_BAD_RECEIVE_MODE, false);
        return 0;
    }
    BOOL error = FALSE;
    int ns = static_cast<int>(SendDlgItemMessage(IDC_PRTLPT_WIDTH_SPIN, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)));
    if (error || ns < kAckWidthMin * kAckStepNs || ns > kAckWidthMax * kAckStepNs) {
        FailAt(IDC_PRTLPT_WIDTH, IDS_BAD_ACK_WIDTH, true);
        return 0;
    }
    if (ns % kAckStepNs) {
        FailAt(IDC_PRTLPT_WIDTH, IDS_ACK_WIDTH_STEP, true);
        return 0;
    }
    m_Settings = {static_cast<BYTE>(mode), static_cast<BYTE>(ns / kAckStepNs)};
    return 1;
}

size_t CprtIeee1284Dlg::BuildCommand(BYTE* out) const {
    BuildParallelSettingsCommand(m_Settings, out);
    return kParallelSettingsLength;
}

void CprtIeee1284Dlg::SetDefaults() { m_Settings = kParallelPageDefaults; }

bool CprtIeee1284Dlg::TakeReply(const BYTE* reply) { return DecodeParallelReply(reply, m_Settings); }

void CprtIeee1284Dlg::OnModeSetFocus() { ShowHelpText(537); }
void CprtIeee1284Dlg::OnWidthSetFocus() { ShowHelpText(538); }
void CprtIeee1284Dlg::OnControlKillFocus() { ShowHelpText(IDS_HELP_START); }

void CprtIeee1284Dlg::OnModeSelEndOk() { m_Settings.ReceiveMode = static_cast<BYTE>(Selected(*this, IDC_PRTLPT_MODE)); }

// Tracks the width while the user types, using integer division into steps; ReadControls checks
// the value again before a write.
void CprtIeee1284Dlg::OnWidthChange() {
    int ns = static_cast<int>(SendDlgItemMessage(IDC_PRTLPT_WIDTH_SPIN, UDM_GETPOS32));
    m_Settings.AckWidth = static_cast<BYTE>(ns / kAckStepNs);
}

// ---------------------------------------------------------------- the pages in the main dialog

void CMorcleDlg::AddPrinterPageTabs() {
    // Tab 1 shows the RS-232C page and tab 2 the IEEE 1284 page. ShowPrinterPage returns to the
    // settings for any other tab.
    m_Tab.InsertItem(1, "RS-232C");
    m_Tab.InsertItem(2, "IEEE1284");
}

void CMorcleDlg::ShowPrinterPage(int tab) {
    CprtInterfacePage* const pages[2] = {&m_pageCom, &m_pageIeee1284};
    // Any other tab, or a page that fails to be created, hides both pages and brings back the
    // hidden settings controls.
    CprtInterfacePage* shown = tab == 1 || tab == 2 ? pages[tab - 1] : nullptr;
    if (shown && !shown->CreatePage(this)) shown = nullptr;
    if (!shown) {
        for (CprtInterfacePage* page : pages)
            if (page->m_hWnd) page->ShowWindow(SW_HIDE);
        ShowSettingsPage();
        return;
    }
    // The page takes the place of everything from the tab down: the
    // settings with their labels and groups, the help area and the buttons.
    RECT area;
    m_Tab.GetWindowRect(&area);
    POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
    ::MapWindowPoints(nullptr, m_hWnd, corners, 2);
    // Controls are collected only while the list is empty. When switching between the two pages,
    // the settings stay hidden and the list stays as it is.
    if (m_hiddenSettings.empty()) {
        for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            if (h == m_Tab.m_hWnd || h == pages[0]->m_hWnd || h == pages[1]->m_hWnd || !::IsWindowVisible(h)) continue;
            RECT r;
            ::GetWindowRect(h, &r);
            POINT at{r.left, r.top};
            ::ScreenToClient(m_hWnd, &at);
            // Only visible children whose top-left corner lies at or below the tab's top are
            // hidden.
            if (at.y < corners[0].y) continue;
            m_hiddenSettings.push_back(h);
            ::ShowWindow(h, SW_HIDE);
        }
    }
    for (CprtInterfacePage* page : pages) {
        if (page == shown) continue;
        if (page->m_hWnd) page->ShowWindow(SW_HIDE);
    }
    // The page is inset 4 pixels at each side and 24 at the top to leave the tab strip showing.
    // For example, a tab spanning x 10..410 gives the page x 14 and width 392.
    shown->MoveWindow(corners[0].x + 4, corners[0].y + 24, corners[1].x - corners[0].x - 8,
                      corners[1].y - corners[0].y - 28);
    shown->ShowWindow(SW_SHOW);
}

// Shows exactly the windows that ShowPrinterPage hid. Clearing the list lets the next printer page
// collect them again.
void CMorcleDlg::ShowSettingsPage() {
    for (HWND h : m_hiddenSettings) ::ShowWindow(h, SW_SHOW);
    m_hiddenSettings.clear();
}
