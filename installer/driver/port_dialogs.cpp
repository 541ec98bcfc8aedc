/*
 * The interface and port dialogs of the port step. Inter and Inter_NoUsb write the first checked
 * interface's code into the caller's int. comport and Port write whether the maker's port or the
 * normal port was chosen. SpecialDlg sets the application's printer count and the language-monitor
 * flag. Each writes only when Next or OK is pressed, so a cancel leaves the caller's value as it
 * was. A language-monitor flag of 0 disables the LAN and USB buttons and the maker's port.
 * Inter_NoUsb's USB button closes with m_bEnd set instead of an interface.
 */
#include "installer/driver/port_dialogs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "installer/common/models.h"
#include "installer/driver/app.h"
#include "installer/driver/resource.h"

namespace {

using namespace qx::installer;

CString Load(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Enables the buttons whose interface words stand among the first four of
// the chosen driver.
void EnableByInterfaces(CWnd* dialog, bool withUsb) {
    struct Word {
        UINT text;
        int button;
    };
    // Each interface word of the string table paired with its button. The driver's interface names
    // must equal these texts exactly, since strcmp compares case and bytes.
    const Word words[] = {{IDS_COM, IDC_IF_SERIAL}, {IDS_LPT, IDC_IF_PARALLEL}, {IDS_LAN, IDC_IF_LAN}, {IDS_USB, IDC_IF_USB}};
    // Every button is disabled first, and only those the driver names are enabled again. Without
    // USB, the USB button is left untouched, because in that template it ends the dialog.
    for (const Word& w : words)
        if (withUsb || w.button != IDC_IF_USB) dialog->GetDlgItem(w.button)->EnableWindow(FALSE);
    // Only the first four interface names are read. For example, {"LPT", "USB", "", ""} enables
    // parallel and USB and leaves serial and LAN disabled.
    const CString* interfaces = DenvikApp()->m_strInterfaces;
    for (int i = 0; i < 4; ++i)
        for (const Word& w : words)
            if ((withUsb || w.button != IDC_IF_USB) && std::strcmp(interfaces[i], Load(w.text)) == 0)
                dialog->GetDlgItem(w.button)->EnableWindow(TRUE);
}

// The interface of the first checked button in the order serial, parallel,
// LAN (and USB).
int CheckedInterface(CWnd* dialog, bool withUsb) {
    if (dialog->IsDlgButtonChecked(IDC_IF_SERIAL) == BST_CHECKED) return kInterfaceSerial;
    if (dialog->IsDlgButtonChecked(IDC_IF_PARALLEL) == BST_CHECKED) return kInterfaceParallel;
    if (dialog->IsDlgButtonChecked(IDC_IF_LAN) == BST_CHECKED) return kInterfaceLan;
    if (withUsb && dialog->IsDlgButtonChecked(IDC_IF_USB) == BST_CHECKED) return kInterfaceUsb;
    // -1 when no button is checked, so the Next handlers leave the caller's code as it was.
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- Inter
BEGIN_MESSAGE_MAP(Inter, CDialog)
    ON_BN_CLICKED(IDC_IF_NEXT, &Inter::OnBnClickedNext)
END_MESSAGE_MAP()

Inter::Inter(int* interfaceCode, int installLanguageMonitor, CWnd* parent)
    : CDialog(IDD_INTERFACE, parent), m_pnInterface(interfaceCode), m_bInstallLanguageMonitor(installLanguageMonitor) {}

void Inter::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IF_LAN, m_btnLan);
}

BOOL Inter::OnInitDialog() {
    CDialog::OnInitDialog();
    const int model = DenvikApp()->m_nModelIndex;
    // That model starts with parallel checked; every other model starts with serial.
    const int first = model == kModelParallelFirst ? IDC_IF_PARALLEL : IDC_IF_SERIAL;
    for (int id : {IDC_IF_SERIAL, IDC_IF_PARALLEL, IDC_IF_LAN, IDC_IF_USB})
        CheckDlgButton(id, id == first ? BST_CHECKED : BST_UNCHECKED);
    m_btnLan.SetWindowText(Load(model == kModelLanOnlyText ? IDS_LAN_ONLY : IDS_LAN_WIRELESS));
    EnableByInterfaces(this, true);
    // This runs after EnableByInterfaces, so it disables LAN and USB even when the driver names
    // them.
    if (!m_bInstallLanguageMonitor) {
        GetDlgItem(IDC_IF_LAN)->EnableWindow(FALSE);
        GetDlgItem(IDC_IF_USB)->EnableWindow(FALSE);
    }
    return TRUE;
}

void Inter::OnBnClickedNext() {
    int code = CheckedInterface(this, true);
    // Both branches close with IDOK. When nothing is checked, the caller keeps its earlier value;
    // CreatePorts starts at -1 and then stops.
    if (code >= 0 && m_pnInterface) *m_pnInterface = code;
    CDialog::OnOK();
}

// ---------------------------------------------------------------- Inter_NoUsb
BEGIN_MESSAGE_MAP(Inter_NoUsb, CDialog)
    ON_BN_CLICKED(IDC_IF_NEXT, &Inter_NoUsb::OnBnClickedNext)
    ON_BN_CLICKED(IDC_IF_USB, &Inter_NoUsb::OnBnClickedEnd)
END_MESSAGE_MAP()

Inter_NoUsb::Inter_NoUsb(int* interfaceCode, int installLanguageMonitor, CWnd* parent)
    : CDialog(IDD_INTERFACE_NO_USB, parent),
      m_pnInterface(interfaceCode),
      m_bInstallLanguageMonitor(installLanguageMonitor) {}

void Inter_NoUsb::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_IF_LAN, m_btnLan);
    DDX_Control(pDX, IDC_IF_USB_NOTE, m_stcUsbNote);
}

BOOL Inter_NoUsb::OnInitDialog() {
    CDialog::OnInitDialog();
    CDenvikApp* app = DenvikApp();
    // Here LAN may be the preselected button instead of serial.
    const int first = NoUsbPreselectsLan(app->m_nModelIndex) ? IDC_IF_LAN : IDC_IF_SERIAL;
    for (int id : {IDC_IF_SERIAL, IDC_IF_PARALLEL, IDC_IF_LAN})
        CheckDlgButton(id, id == first ? BST_CHECKED : BST_UNCHECKED);
    // false keeps the USB button out of the enabling, so it always stays usable as the end button.
    EnableByInterfaces(this, false);
    if (!m_bInstallLanguageMonitor) GetDlgItem(IDC_IF_LAN)->EnableWindow(FALSE);
    m_btnLan.SetWindowText(Load(app->m_nModelIndex == kModelNoUsbLanOnlyText ? IDS_LAN_ONLY : IDS_LAN_WIRELESS));
    // The USB note has its own text on Windows XP and Vista.
    const bool xpOrVista = app->m_nOsCode == kOsWindowsXp || app->m_nOsCode == kOsVista;
    m_stcUsbNote.SetWindowText(Load(xpOrVista ? IDS_USB_NOTE_XP_VISTA : IDS_USB_NOTE));
    return TRUE;
}

void Inter_NoUsb::OnBnClickedNext() {
    int code = CheckedInterface(this, false);
    if (code >= 0 && m_pnInterface) *m_pnInterface = code;
    CDialog::OnOK();
}

void Inter_NoUsb::OnBnClickedEnd() {
    // Only m_bEnd is set; the caller's interface code is not written.
    m_bEnd = true;
    CDialog::OnOK();
}

// ---------------------------------------------------------------- comport and Port
PortChoiceDialog::PortChoiceDialog(UINT templateId, int makerId, int normalId, int* portChoice,
                                   int installLanguageMonitor, CWnd* parent)
    : CDialog(templateId, parent),
      m_pnPortChoice(portChoice),
      m_bInstallLanguageMonitor(installLanguageMonitor),
      m_makerId(makerId),
      m_normalId(normalId) {}

void PortChoiceDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // This exchange checks the maker's port every time it runs, which is why OnOK avoids running
    // it again.
    CheckDlgButton(m_makerId, BST_CHECKED);
    CheckDlgButton(m_normalId, BST_UNCHECKED);
}

BOOL PortChoiceDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // This runs after the base OnInitDialog's exchange, so it overrides the maker preselection
    // with the normal port.
    if (!m_bInstallLanguageMonitor) {
        GetDlgItem(m_makerId)->EnableWindow(FALSE);
        CheckDlgButton(m_makerId, BST_UNCHECKED);
        CheckDlgButton(m_normalId, BST_CHECKED);
    }
    return TRUE;
}

void PortChoiceDialog::OnOK() {
    if (m_pnPortChoice) *m_pnPortChoice = IsDlgButtonChecked(m_makerId) == BST_CHECKED ? kPortMaker : kPortNormal;
    // The base class's OK, without another data exchange (it would select
    // the maker's port again).
    EndDialog(IDOK);
}

BEGIN_MESSAGE_MAP(comport, PortChoiceDialog)
    ON_BN_CLICKED(IDC_COM_MAKER, &comport::OnBnClickedChoice)
    ON_BN_CLICKED(IDC_COM_NORMAL, &comport::OnBnClickedChoice)
END_MESSAGE_MAP()

comport::comport(int* portChoice, int installLanguageMonitor, CWnd* parent)
    : PortChoiceDialog(IDD_SERIAL_PORT, IDC_COM_MAKER, IDC_COM_NORMAL, portChoice, installLanguageMonitor, parent) {}

BEGIN_MESSAGE_MAP(Port, PortChoiceDialog)
    ON_BN_CLICKED(IDC_LPT_MAKER, &Port::OnBnClickedChoice)
    ON_BN_CLICKED(IDC_LPT_NORMAL, &Port::OnBnClickedChoice)
END_MESSAGE_MAP()

Port::Port(int* portChoice, int installLanguageMonitor, CWnd* parent)
    : PortChoiceDialog(IDD_PARALLEL_PORT, IDC_LPT_MAKER, IDC_LPT_NORMAL, portChoice, installLanguageMonitor, parent) {}

// ---------------------------------------------------------------- SpecialDlg
BEGIN_MESSAGE_MAP(SpecialDlg, CDialog)
END_MESSAGE_MAP()

SpecialDlg::SpecialDlg(int installLanguageMonitor, CWnd* parent)
    : CDialog(IDD_SPECIAL, parent), m_bInstallLanguageMonitor(installLanguageMonitor) {}

void SpecialDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NO_LANGUAGE_MONITOR, m_chkNoLanguageMonitor);
    // The count is shown at every exchange; OK reads the edit itself.
    SetDlgItemInt(IDC_PRINTER_COUNT, static_cast<UINT>(DenvikApp()->m_nPrinterCount), TRUE);
}

BOOL SpecialDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // That model's language-monitor choice cannot be changed; the box only shows the current flag.
    if (DenvikApp()->m_nModelIndex == kModelFixedLanguageMonitor) m_chkNoLanguageMonitor.EnableWindow(FALSE);
    // The box is inverted: checked means no language monitor.
    m_chkNoLanguageMonitor.SetCheck(!m_bInstallLanguageMonitor ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void SpecialDlg::OnOK() {
    CString text;
    GetDlgItemText(IDC_PRINTER_COUNT, text);
    errno = 0;
    // strtoll takes the leading digits only. "12abc" gives 12, and an empty edit gives 0, which
    // fails the range check below.
    long long n = std::strtoll(text, nullptr, 10);
    // Clamping to the int range keeps an overflowing entry from wrapping into range. For example,
    // "99999999999" becomes INT_MAX, which is above 100 and is refused.
    if (errno == ERANGE || n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    constexpr int kMaxPrinters = 100;
    // Only 1 to 100 is accepted; 0, negative or larger counts bring the message and keep the
    // dialog open.
    if (n < 1 || n > kMaxPrinters) {
        CString message;
        message.Format(Load(IDS_COUNT_RANGE), kMaxPrinters);
        MessageBox(message, Load(IDS_COUNT_CAPTION), MB_OK | MB_ICONHAND);
        CWnd* edit = GetDlgItem(IDC_PRINTER_COUNT);
        GotoDlgCtrl(edit);
        // The whole entry is selected so the user can type over the refused count.
        edit->SendMessage(EM_SETSEL, 0, -1);
        edit->SendMessage(EM_SCROLLCARET);
        return;
    }
    // The count goes straight into the application, and the flag becomes 1 when the no-monitor box
    // is unchecked.
    DenvikApp()->m_nPrinterCount = static_cast<int>(n);
    m_bInstallLanguageMonitor = m_chkNoLanguageMonitor.GetCheck() != BST_CHECKED;
    // Ends without the base class's data exchange, so the count just stored is not shown again and
    // nothing else is changed.
    EndDialog(IDOK);
}
