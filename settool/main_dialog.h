// The tool's main window: the connection interface and its settings, the
// 25 printer settings on one tab, the help area and the exchange buttons.
#pragma once

#include <optional>

#include "platform/mfc/afxcmn.h"
#include "platform/mfc/afxwin.h"
#include "settool/app.h"
#include "settool/dialogs.h"
#include "settool/ifpages.h"
#include "settool/settings.h"
#include "settool/spnedit.h"

inline constexpr UINT_PTR ID_TIMER_SEND = 1;
inline constexpr UINT_PTR ID_TIMER_RECEIVE = 2;

class CMorcleDlg : public CDialog {
public:
    CMorcleDlg();
    ~CMorcleDlg() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The exchange engine's side of the dialog; `op` is the operation whose
    // attempt checks the interface and runs the exchange.
    int PrepareInterface(Operation op);
    // While a download runs (also between two of its files): message 615
    // (a failure of `op`'s attempt where one is given) and true.
    bool RefuseWhileDownloading(std::optional<Operation> op = std::nullopt);
    CWinThread* StartSendThread(Operation op);
    CWinThread* StartSendReceiveThread(Operation op);
    LRESULT OnSendEnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnReceiveEnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnTestPrintEnd(WPARAM wParam, LPARAM lParam);

    // Firmware download (settool/firmware.cpp).
    void OnFirmwareDownload();
    LRESULT OnFirmwareEnd(WPARAM wParam, LPARAM lParam);
    void OnFirmwareWaitInterval();

    // The settings record and its controls.
    int ReadSettingsControls();
    void CheckSettingsRanges();
    void InitSettingsControls();
    void OnBnClickedExecute();
    void OnBnClickedGetInfo();
    void OnBnClickedTestPrint();
    void OnTimer(UINT_PTR id);

    void ShowInterfaceCaption();
    void OnBnClickedSetup();
    void OnInterfaceClicked(UINT id);
    void OnComboSetFocus(UINT id);
    void OnComboSelEndOk(UINT id);
    void OnKillfocusControl(UINT id);
    void OnEnSetfocusLabelV();
    void OnEnSetfocusLabelH();
    void OnEnUpdateLabelV();
    void OnEnUpdateLabelH();
    void OnEnChangeLabelV();
    void OnEnChangeLabelH();
    void OnDeltaposLabelV(NMHDR* hdr, LRESULT* result);
    void OnDeltaposLabelH(NMHDR* hdr, LRESULT* result);
    void OnEnSetfocusBaseV();
    void OnEnSetfocusBaseH();
    void OnEnChangeBaseV();
    void OnEnChangeBaseH();
    void OnTcnSelchangeTab(NMHDR* hdr, LRESULT* result);
    void OnPrinterInfo();
    void OnAbout();
    void OnBnClickedCancel();
    void OnPaint();
    HCURSOR OnQueryDragIcon();

    // The printer-side interface pages on tabs 1 and 2 (--printer-pages).
    void AddPrinterPageTabs();
    void ShowPrinterPage(int tab);
    void ShowSettingsPage();

    // The settings file.
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    // 1 when every key was written; 0 after message 311.
    int WriteSettingsFile(const CString& path);
    void OpenSettingsFile();
    int ReadSettingsFile(const CString& path);
    void ReadSettingsKeys(const CString& path);
    int IsModified();
    void SaveSnapshot();
    void ShowFileTitle();

    void ShowHelp(UINT id);
    void ShowHelpWithNote(UINT id);
    void ShowHelpRange(UINT id, int minimum, int maximum);
    void ShowHelpSizeRange(UINT id, int minimum, int maximum);
    void ShowHelpDefault(UINT id, const CString& text);
    void ShowInterfaceHelp(const CString& text);

    PrinterSettings m_Settings{};
    PrinterSettings m_SavedSettings{};
    int m_nInterface = 0;
    ComSettings* m_pComSettings;
    LptSettings* m_pLptSettings;
    LanSettings* m_pLanSettings;
    UsbSettings* m_pUsbSettings;
    CGetDataDlg m_dlgProgress;
    CRect m_rcWindow;
    CSpnEdit m_spnLabelV, m_spnLabelH;
    int m_nDpi = 305, m_nDotsPerMm = 12;
    CIntEdit m_editBaseV, m_editBaseH;
    CString m_strFilePath, m_strFileName;
    CWinThread* m_pSendThread = nullptr;
    ThreadParam m_SendParam{};
    CWinThread* m_pReceiveThread = nullptr;
    ThreadParam m_ReceiveParam{};
    CWinThread* m_pTestPrintThread = nullptr;
    ThreadParam m_TestPrintParam{};
    CWinThread* m_pFirmwareThread = nullptr;
    ThreadParam m_FirmwareParam{};
    // From the start of a download to its end, also while the dialog is
    // enabled between two files: no other exchange may start meanwhile.
    bool m_bFirmwareRunning = false;
    HICON m_hIcon = nullptr;
    CTabCtrl m_Tab;
    CprtComDlg m_pageCom;
    CprtIeee1284Dlg m_pageIeee1284;
    std::vector<HWND> m_hiddenSettings;  // the controls a printer-side page stands in for

protected:
    CWinThread* StartWorker(AFX_THREADPROC proc, ThreadParam* param, Operation op);
    void SelectCombo(const SettingsItem& item);
    void ShowLabelSize(CSpnEdit& spn, int maximum, uint16_t dots);
    void FailControl(const SettingsItem& item);
    DECLARE_MESSAGE_MAP()
};
