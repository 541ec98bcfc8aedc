// The small dialogs of the tool: the progress window, the printer
// information (version) dialog, the about box and the PC-side port dialogs.
#pragma once

#include "platform/mfc/afxcmn.h"
#include "platform/mfc/afxwin.h"
#include "settool/app.h"
#include "settool/channel.h"

// The modeless progress window "通信中" shown while a worker talks to the
// printer.
class CGetDataDlg : public CDialog {
public:
    CGetDataDlg() = default;
    // Its timer 1 reads the exchange's progress every kTickMs.
    static constexpr UINT kTickTimer = 1;
    static constexpr UINT kTickMs = 200;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR id);
    void ShowCentered();

    CProgressCtrl m_Progress;
    CStatic m_Text;
    CButton m_Cancel;
    CStatic m_Detail;

protected:
    DECLARE_MESSAGE_MAP()
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(100) {}
    explicit CAboutDlg(UINT id) : CDialog(id) {}
    BOOL OnInitDialog() override;

protected:
    HICON m_hIcon = nullptr;
    DECLARE_MESSAGE_MAP()
};

// "プリンタ情報": the printer's firmware and font versions.
class CprtVersionDlg : public CAboutDlg {
public:
    CprtVersionDlg() : CAboutDlg(137) {}
    void OnBnClickedGetInfo();
    void OnTimer(UINT_PTR id);

protected:
    DECLARE_MESSAGE_MAP()
};

inline constexpr BYTE kVersionQuery[3] = {0x01, 0x53, 0x42};
inline constexpr size_t kVersionReplyLength = 52;

// The PC-side port dialogs: each edits a working copy of one block and ends
// with IDOK when its values are accepted.
class CpcComDlg : public CDialog {
public:
    CpcComDlg(CWnd* parent, const ComSettings* block);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDefaults();
    void OnHelpFocus(UINT id);
    void OnHelpLeave(UINT id);
    ComSettings m_Copy;

protected:
    void Show();
    DECLARE_MESSAGE_MAP()
};

class CpcLptDlg : public CDialog {
public:
    CpcLptDlg(CWnd* parent, const LptSettings* block);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDefaults();
    void OnHelpFocus(UINT id);
    void OnHelpLeave(UINT id);
    LptSettings m_Copy;

protected:
    void Show();
    DECLARE_MESSAGE_MAP()
};

class CpcLanDlg : public CDialog {
public:
    CpcLanDlg(CWnd* parent, const LanSettings* block);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelpFocus(UINT id);
    void OnStatus3();
    void OnStatus4();
    int CheckAddress();
    int CheckSearchTime();
    int CheckTimeout();
    LanSettings m_Copy;

    // The print-server search (settool/lansearch.cpp).
    void OnBnClickedSearch();
    LRESULT OnSearchStatus(WPARAM wParam, LPARAM lParam);
    LRESULT OnSearchAddress(WPARAM wParam, LPARAM lParam);
    LRESULT OnSearchNotFound(WPARAM wParam, LPARAM lParam);
    LRESULT OnSearchEnd(WPARAM wParam, LPARAM lParam);
    void EnableSearchControls();
    CWinThread* m_pSearchThread = nullptr;
    ThreadParam m_SearchParam{};

protected:
    DECLARE_MESSAGE_MAP()
};

// USB (reachable from tests only: the main dialog's USB choice stays
// disabled).
class CpcUsbDlg : public CDialog {
public:
    CpcUsbDlg(CWnd* parent, const UsbSettings* block);
    BOOL OnInitDialog() override;
    void OnBnClickedSearch();
    void OnBnClickedSet();
    void ShowHelp(UINT id);
    void OnHelpLeave(UINT id);
    UsbSettings m_Copy;
    CUSB m_Usb;

protected:
    DECLARE_MESSAGE_MAP()
};

// The address text of the LAN dialog as four octets: 7 to 15 characters,
// digits and dots, four numbers of at most 255.
bool ParseDottedAddress(const char* text, uint8_t out[4]);

// The up-down's position as it reads its buddy; false when the text is no
// number or lies outside the up-down's range.
bool SpinPosition(CWnd* dlg, int spin, int& value);
