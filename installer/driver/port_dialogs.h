// The interface, port and special-settings dialogs of the driver installer.
#pragma once

#include "platform/mfc/afxwin.h"

// Interface codes and port choices.
inline constexpr int kInterfaceLan = 0;
inline constexpr int kInterfaceUsb = 1;
inline constexpr int kInterfaceSerial = 2;
inline constexpr int kInterfaceParallel = 3;
inline constexpr int kPortMaker = 0;
inline constexpr int kPortNormal = 1;

// Asks by which interface the printer is connected; only the interfaces of
// the chosen driver's port monitors can be chosen.
class Inter : public CDialog {
public:
    Inter(int* interfaceCode, int installLanguageMonitor, CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter ends the dialog as Next does: the checked interface is stored.
    void OnOK() override { OnBnClickedNext(); }
    void OnBnClickedNext();
    int* m_pnInterface;
    bool m_bInstallLanguageMonitor;
    CButton m_btnLan;
    DECLARE_MESSAGE_MAP()
};

// The same for models without USB install, with an End button that leaves
// the USB printer to Plug and Play.
class Inter_NoUsb : public CDialog {
public:
    Inter_NoUsb(int* interfaceCode, int installLanguageMonitor, CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override { OnBnClickedNext(); }
    void OnBnClickedNext();
    void OnBnClickedEnd();
    int* m_pnInterface;
    bool m_bInstallLanguageMonitor;
    bool m_bEnd = false;
    CButton m_btnLan;
    CStatic m_stcUsbNote;
    DECLARE_MESSAGE_MAP()
};

// The maker's port or the normal port of Windows, for a serial (comport)
// or parallel (Port) printer.
class PortChoiceDialog : public CDialog {
public:
    PortChoiceDialog(UINT templateId, int makerId, int normalId, int* portChoice, int installLanguageMonitor,
                     CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnBnClickedChoice() {}
    int* m_pnPortChoice;
    bool m_bInstallLanguageMonitor;

protected:
    int m_makerId, m_normalId;
};

class comport : public PortChoiceDialog {
public:
    comport(int* portChoice, int installLanguageMonitor, CWnd* parent = nullptr);
    DECLARE_MESSAGE_MAP()
};

class Port : public PortChoiceDialog {
public:
    Port(int* portChoice, int installLanguageMonitor, CWnd* parent = nullptr);
    DECLARE_MESSAGE_MAP()
};

// Switches the language-monitor installation off and sets the number of
// printers to install (1-100, kept in the application object).
class SpecialDlg : public CDialog {
public:
    SpecialDlg(int installLanguageMonitor, CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    int GetInstallLanguageMonitor() const { return m_bInstallLanguageMonitor ? 1 : 0; }
    bool m_bInstallLanguageMonitor;
    CButton m_chkNoLanguageMonitor;
    DECLARE_MESSAGE_MAP()
};
