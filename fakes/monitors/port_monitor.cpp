/*
 * Adds two fake port monitors whose add-port UI is a modal dialog. RegisterFakeMonitors registers
 * the dialog template and two UI callbacks: one stores the port through the spooler and the other
 * stores nothing. Each callback runs AddPort, which shows AddPortDialog and turns its result into
 * a BOOL and the last error. The dialog proposes the lowest free name from FreePortName and offers
 * a fresh one when the chosen name clashes.
 */
#include "fakes/monitors/port_monitor.h"

#include <cstdio>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/mfc/afxwin.h"
#include "platform/spooler/spooler_state.h"
#include "platform/ui/uitest.h"

namespace qx::fakes {

namespace {

// Keeps the text before the first dot, so "FOO.DLL" gives "FOO"; a name without a dot is kept
// whole.
std::u16string BaseName(const std::u16string& dll) { return dll.substr(0, dll.find(u'.')); }

// The lowest free port name of the monitor's DLL.
std::u16string FreePortName(const std::u16string& dll) {
    auto ports = qx::spooler::ListPorts();
    // Tries BASE_001: up to BASE_999:, comparing each through FoldName with every existing port;
    // when all 999 are taken, the result is empty.
    for (int n = 1; n <= 999; ++n) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "_%03d:", n);
        std::u16string name = BaseName(dll) + qx::core::FromAnsi(digits);
        bool taken = false;
        for (const auto& p : ports)
            if (qx::spooler::FoldName(p.name) == qx::spooler::FoldName(name)) taken = true;
        if (!taken) return name;
    }
    return {};
}

class AddPortDialog : public CDialog {
public:
    AddPortDialog(CWnd* parent, std::u16string monitor, std::u16string dll, bool addsPort)
        : CDialog(kAddPortDialog, parent), monitor_(std::move(monitor)), dll_(std::move(dll)), addsPort_(addsPort) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetWindowText(qx::core::ToAnsi(monitor_).c_str());
        SetDlgItemText(kAddPortName, qx::core::ToAnsi(FreePortName(dll_)).c_str());
        return TRUE;
    }
    // Adds the port named in the edit (a monitor that adds none answers
    // success all the same). A name another port has, perhaps one another
    // program stored since the dialog came up, is said in a message box, and
    // the dialog stays with the lowest free name.
    void OnOK() override {
        CString text;
        GetDlgItemText(kAddPortName, text);
        const std::u16string name = qx::core::FromAnsi(static_cast<LPCSTR>(text));
        // An empty name fails with ERROR_INVALID_PARAMETER, and a monitor that adds no port
        // reports success without calling the spooler.
        const DWORD error = name.empty() ? ERROR_INVALID_PARAMETER
                            : addsPort_  ? qx::spooler::AddMonitorPort({name, monitor_, monitor_})
                                         : ERROR_SUCCESS;
        if (error == ERROR_ALREADY_EXISTS) {
            MessageBox(("Port " + qx::core::ToAnsi(name) + " already exists.").c_str(),
                       qx::core::ToAnsi(monitor_).c_str(), MB_OK | MB_ICONEXCLAMATION);
            SetDlgItemText(kAddPortName, qx::core::ToAnsi(FreePortName(dll_)).c_str());
            return;
        }
        error_ = error;
        // Any other result closes the dialog with IDOK and leaves the code in error_ for AddPort.
        CDialog::OnOK();
    }
    DWORD error_ = ERROR_SUCCESS;  // why the port was not added

private:
    std::u16string monitor_, dll_;
    bool addsPort_;
};

BOOL AddPort(HWND parent, const std::u16string& monitor, const std::u16string& dll, bool addsPort) {
    AddPortDialog dialog(parent ? CWnd::FromHandle(parent) : nullptr, monitor, dll, addsPort);
    // Any close other than OK, such as Cancel, reports ERROR_CANCELLED.
    if (dialog.DoModal() != IDOK) {
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }
    // The dialog closed with OK, but the spooler refused the port or the name was empty.
    if (dialog.error_ != ERROR_SUCCESS) {
        SetLastError(dialog.error_);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void RegisterFakeMonitors() {
    qx::ui::DialogTemplate t;
    t.id = kAddPortDialog;
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.rect = RECT{0, 0, 180, 60};
    t.fontName = u"MS Sans Serif";
    t.fontPoints = 8;
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    t.controls = {{-1, u"Static", u"Port name:", WS_CHILD | WS_VISIBLE, RECT{7, 9, 50, 9}, 0},
                  {kAddPortName, u"Edit", u"", child | WS_BORDER | ES_AUTOHSCROLL, RECT{60, 7, 113, 12}, 0},
                  {IDOK, u"Button", u"OK", child | BS_DEFPUSHBUTTON, RECT{60, 38, 50, 14}, 0},
                  {IDCANCEL, u"Button", u"Cancel", child | BS_PUSHBUTTON, RECT{123, 38, 50, 14}, 0}};
    qx::ui::RegisterDialogTemplate(nullptr, t);
    // Each monitor name gets its own callback, and they differ only in whether the port is stored.
    qx::spooler::RegisterPortMonitorUi("QX fake port monitor", [](HWND parent, const auto& monitor, const auto& dll) {
        return AddPort(parent, monitor, dll, true);
    });
    qx::spooler::RegisterPortMonitorUi("QX fake port monitor adding no port",
                                       [](HWND parent, const auto& monitor, const auto& dll) {
                                           return AddPort(parent, monitor, dll, false);
                                       });
}

}  // namespace qx::fakes
