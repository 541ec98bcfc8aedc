// The driver installer's main dialog: in install mode the drivers of the
// model's install description and the new printer's name, in uninstall mode
// the installed printers of those drivers. It holds the description in
// memory for the install and uninstall steps, and the about box.
#pragma once

#include <vector>

#include "installer/common/description.h"
#include "platform/mfc/afxcmn.h"
#include "platform/mfc/afxwin.h"

// One barcode TrueType font of the description's font section.
struct BarcodeFontEntry {
    char szFile[260];
    char szFace[32];
};

// The built-in face table: face name and font number, ended by number -1.
struct BarcodeFace {
    const char* face;  // code page 932
    short number;
};
extern const BarcodeFace g_BarcodeFaceTable[5];

// Globals the dialog and the sequences share.
extern int g_bInstallLanguageMonitor;
extern int g_bUsbInterface;
extern char g_szUsbHardwareIds[3][30];
extern DWORD g_nPortIndex;
// The name of the port at g_nPortIndex when the port step chose it (empty:
// none chosen by name), so that ports added later cannot move the printers.
extern CString g_strPortName;
extern int g_bLanguageMonitorRetried;

class CDenvikDlg : public CDialog {
public:
    explicit CDenvikDlg(CWnd* parent = nullptr);
    ~CDenvikDlg() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Shows a string of the table (formatted with `number` when it is not 0)
    // with the installer's caption, the exclamation icon and OK.
    void ShowMessage(UINT id, int number);
    // Every message box of the install and uninstall runs: `text` under the
    // caption string `captionId`, owned by the dialog; answers the button
    // pressed. `id` names the message (the id of its first string): a
    // failure message marks the try failed, so the program ends with
    // kExitRunFailed unless a later try completes without one.
    int ShowMessageBox(UINT id, LPCSTR text, UINT captionId = 130,
                       UINT style = MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
    void ShowHelpText(UINT id);
    void EnablePrivilege(LPCSTR privilege);

    // The install description (install or uninstall file of the model row).
    int ReadInstallDescription();
    // One driver's section and the font section; always 1.
    int ReadDriverSection(CString section);
    void BuildPortList();

    // USB device cleanup at uninstall: the recorded USB device instances of
    // the model's printers, and each driver's WDM files and services.
    // Always 1 (also for a model without USB devices).
    int CleanupUsbDevices();
    // USB device-driver package at install: each WDM entry's INF to the INF
    // folder and .sys file to the drivers folder; 0 after a failure, which
    // it has shown.
    int InstallUsbDriverPackage();
    // A printer's Plug-and-Play ids into two zeroed 1024-byte buffers: the
    // device instance id and the print queue's ("@..."); 0 when the printer
    // has no PnPData key (nothing written).
    int ReadPrinterPnpIds(LPCSTR printerName, char* instanceId, char* queueId);
    // Removes the printer and print-queue devices of m_strPrinterDeviceIds
    // and m_strPrintQueueDeviceIds (entries of 5 characters or fewer, as
    // "Dummy", are passed over).
    void RemovePnpDevices();
    // Barcode TrueType fonts of the font section at install: 1 when every
    // font was installed or skipped, 0 after the first failure (message
    // 390 shown).
    int InstallBarcodeFonts();
    int IsFontInstalled(int index);
    int InstallBarcodeFont(LPCSTR fontFile, LPCSTR sourceFolder, LPCSTR targetFolder, LPCSTR faceName);

    // The model's Add-Remove-Programs entry.
    int IsUninstallEntryPresent();
    LONG WriteUninstallEntry();
    LONG DeleteUninstallEntry();
    LONG DeleteRegistryTree(HKEY root, LPCSTR path);

    // The install and uninstall sequences run by OnOK.
    void RunInstallSequence(int osCode);
    void RunUninstallSequence(int osCode);
    // The uninstall from the port monitors on, and the restart question.
    void FinishUninstall(int osCode, bool full);
    void AskRestart();
    // The try completed: the program ends with kExitDone unless this try
    // or a later one shows a failure message.
    void RunCompleted();
    // Whether this try has shown a failure message.
    bool TryFailed() const;

    // Driver, language monitor and printers of the chosen driver.
    int InstallDriverAndPrinters(int osCode, int* nameExists);
    // Registers the chosen driver with the spooler, which puts its files in
    // the version folder and keeps them at the next restart; 1, or 0 with
    // the last error.
    int RegisterDriver(LPCSTR driverName, LPCSTR monitor, LPCSTR dependentFiles);
    short GetNextPrinterNumber();
    // Both answer the registry's error (0 when the values are stored).
    LONG WritePrinterDriverData();
    LONG WriteDriverVersion();
    // The port monitors of the driver section read last.
    int InstallPortMonitors(int osCode);
    int RemovePortMonitors(int osCode);
    // Printers, driver and language monitor at uninstall.
    int MovePrintersToLpt1(int osCode);
    int RemovePrintersAndDriver(int osCode);
    int RemoveLanguageMonitor();
    // The port of the new printers: g_nPortIndex, g_strPortName and g_bUsbInterface.
    int CreatePorts();

    // A message composed of two or three strings with a name between the
    // first two; caption 130, exclamation icon, OK.
    void ShowNamedMessage(UINT first, LPCSTR name, UINT second, UINT third = 0);
    static CString NamedText(UINT first, LPCSTR name, UINT second, UINT third = 0);

    // Handlers.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnLbnSelchangeDriverList();
    void OnLbnSetfocusDriverList();
    void OnKillfocusShowDefaultHelp();
    void OnEnSetfocusPrinterName();
    void OnBnClickedSpecial();
    void OnBnClickedCancel();

    CProgressCtrl m_ctlProgress;
    CButton m_btnOK;
    CButton m_btnCancel;
    CStatic m_ctlStatus;
    CListBox m_lstDrivers;
    CString* m_strPortList = nullptr;
    std::vector<CString> m_strPortNames;  // the ports' names, in the list's order
    DWORD m_nPortCount = 0;
    HICON m_hIcon = nullptr;
    CString m_strPrinterName;

    // The install description.
    CString m_strDescriptionPath;
    CString m_strDriverName[20];
    CString m_strDriverSection[20];
    int m_nDriverCount = 0;
    CString m_strSourceFolder;
    // The section of the driver read last.
    CString m_strDriverFile, m_strConfigFile, m_strHelpFile, m_strDefaultDataType;
    CString m_strLanguageMonitor, m_strLanguageMonitorDll;
    CString m_strPortMonitor[10], m_strPortMonitorDll[10], m_strPortMonitorBase[10];
    CString m_strCopyFiles[30], m_strCopySysFiles[30], m_strOldFiles[15];
    CString m_strWdmSys[10], m_strWdmInf[10], m_strWdmFolder[10];
    BarcodeFontEntry m_BarcodeFonts[16];
    int m_nBarcodeFontCount = 0;
    int m_bNoBarcodeFonts = 0;

    CString m_strSelectedPrinter;
    int m_removalResult = 0;
    int m_bPartialUninstall = 0;
    int m_nDriverIndex = -1;
    std::vector<CString> m_strPrinterDeviceIds;
    std::vector<CString> m_strPrintQueueDeviceIds;

    DECLARE_MESSAGE_MAP()
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    CStatic m_ctlIcon;
};
