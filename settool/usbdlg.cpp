// The PC-side USB dialog: the attached USB printers by name and the time-out.
#include <cstring>

#include "settool/app.h"
#include "settool/dialogs.h"
#include "settool/resource.h"

// CpcUsbDlg edits a copy of a UsbSettings block: which USB printer to use and the time-out, from 0
// to 5000. Search fills the device list from a CUSB enumeration, and Set checks the time-out,
// stores name, row and time-out in m_Copy, and closes with IDOK. Focus on the list or the time-out
// shows that control's help text, and leaving either restores the general port help.
BEGIN_MESSAGE_MAP(CpcUsbDlg, CDialog)
    ON_BN_CLICKED(IDC_USB_SEARCH, &CpcUsbDlg::OnBnClickedSearch)
    ON_BN_CLICKED(IDC_USB_SET, &CpcUsbDlg::OnBnClickedSet)
    ON_CONTROL_RANGE(CBN_SETFOCUS, IDC_USB_DEVICE, IDC_USB_DEVICE, &CpcUsbDlg::ShowHelp)
    ON_CONTROL_RANGE(EN_SETFOCUS, IDC_USB_TIMEOUT, IDC_USB_TIMEOUT, &CpcUsbDlg::ShowHelp)
    ON_CONTROL_RANGE(CBN_KILLFOCUS, IDC_USB_DEVICE, IDC_USB_DEVICE, &CpcUsbDlg::OnHelpLeave)
    ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_USB_TIMEOUT, IDC_USB_TIMEOUT, &CpcUsbDlg::OnHelpLeave)
END_MESSAGE_MAP()

CpcUsbDlg::CpcUsbDlg(CWnd* parent, const UsbSettings* block) : CDialog(IDD_PC_USB, parent), m_Copy(*block) {}

BOOL CpcUsbDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = theApp.LoadIcon(IDR_MAINFRAME);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    SendDlgItemMessage(IDC_USB_DEVICE, CB_RESETCONTENT);
    // At start only the stored name is listed, and Set stays disabled until a name is present.
    bool named = m_Copy.DeviceName[0] != 0;
    if (named) {
        SendDlgItemMessage(IDC_USB_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_Copy.DeviceName));
        SendDlgItemMessage(IDC_USB_DEVICE, CB_SETCURSEL, 0);
    }
    GetDlgItem(IDC_USB_SET)->EnableWindow(named);
    SendDlgItemMessage(IDC_USB_TIMEOUT_SPIN, UDM_SETRANGE32, 0, 5000);
    SendDlgItemMessage(IDC_USB_TIMEOUT_SPIN, UDM_SETPOS32, 0, m_Copy.Timeout);
    // Four characters are enough for the largest time-out, 5000.
    SendDlgItemMessage(IDC_USB_TIMEOUT, EM_LIMITTEXT, 4);
    return TRUE;
}

void CpcUsbDlg::ShowHelp(UINT id) {
    SetDlgItemText(IDC_USB_HELP, LoadStr(static_cast<int>(id) == IDC_USB_DEVICE ? 581 : 582));
}

void CpcUsbDlg::OnHelpLeave(UINT) { SetDlgItemText(IDC_USB_HELP, LoadStr(IDS_HELP_PORT_GENERAL)); }

void CpcUsbDlg::OnBnClickedSearch() {
    // Enumerate's result is not checked; the list is built from m_nDeviceCount, which Enumerate
    // leaves at zero when nothing is found.
    m_Usb.Enumerate();
    SendDlgItemMessage(IDC_USB_DEVICE, CB_RESETCONTENT);
    for (int i = 0; i < m_Usb.m_nDeviceCount; ++i)
        SendDlgItemMessage(IDC_USB_DEVICE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_Usb.m_Devices[i].Name));
    bool found = m_Usb.m_nDeviceCount > 0;
    if (found) SendDlgItemMessage(IDC_USB_DEVICE, CB_SETCURSEL, 0);
    else ToolMessage(m_hWnd, LoadStr(IDS_NO_USB_PRINTER), IDS_CAPTION_USB, MB_ICONHAND);
    GetDlgItem(IDC_USB_SET)->EnableWindow(found);
}

void CpcUsbDlg::OnBnClickedSet() {
    int timeout = 0;
    // A position that cannot be read, or one above 5000, is refused, and the whole text is
    // selected for retyping.
    if (!SpinPosition(this, IDC_USB_TIMEOUT_SPIN, timeout) || timeout > 5000) {
        ToolMessage(m_hWnd, LoadStr(IDS_BAD_TIMEOUT), IDS_CAPTION_USB, MB_ICONHAND);
        GotoDlgCtrl(GetDlgItem(IDC_USB_TIMEOUT));
        SendDlgItemMessage(IDC_USB_TIMEOUT, EM_SETSEL, 0, -1);
        return;
    }
    // Sized as DeviceName and zero-filled, so copying the whole buffer also copies a terminating
    // zero.
    char text[sizeof m_Copy.DeviceName] = {};
    GetDlgItem(IDC_USB_DEVICE)->GetWindowText(text, sizeof text);
    // With no device text, m_Copy is left unchanged, yet the dialog still ends with IDOK.
    if (text[0]) {
        std::memcpy(m_Copy.DeviceName, text, sizeof text);
        m_Copy.DeviceIndex = static_cast<int32_t>(SendDlgItemMessage(IDC_USB_DEVICE, CB_GETCURSEL));
        m_Copy.Timeout = timeout;
    }
    EndDialog(IDOK);
}
