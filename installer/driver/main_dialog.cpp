/*
 * Runs the installer's main dialog. Construction loads the model's icon and USB hardware ids and
 * builds the port list. OnInitDialog reads the install description, picks the title by OS code,
 * and fills the list with the description's driver names, or in uninstall mode with the installed
 * printers that use them. ReadDriverSection then loads one driver's files, monitors, WDM packages
 * and barcode fonts into the members that the install and removal steps read. Every message box
 * goes through ShowMessageBox, which hands the shown id and the failure list to the application's
 * run status.
 */
#include "installer/driver/main_dialog.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "installer/common/exit_status.h"
#include "installer/common/fileutility.h"
#include "installer/common/gprofile.h"
#include "installer/common/models.h"
#include "installer/common/uninstall_entry.h"
#include "installer/driver/app.h"
#include "installer/driver/port_dialogs.h"
#include "installer/driver/port_utility.h"
#include "installer/driver/resource.h"
#include "installer/driver/system_utility.h"
#include "platform/core/handles.h"
#include "platform/core/memory.h"
#include "platform/core/module.h"
#include "platform/core/text.h"
#include "platform/setup/security.h"
#include "platform/sim/registry.h"
#include "platform/spooler/spooler.h"

// Barcode faces keyed by the number that BarTTFInfo keys give. The row with a null face and number
// -1 ends the table.
const BarcodeFace g_BarcodeFaceTable[5] = {
    {"CG Times", 5000},
    {"CG Triumvirate", 5100},
    {"HG\x96\xbe\x92\xa9L", 5200},           // HG明朝L in code page 932
    {"HG\x83\x53\x83\x56\x83\x62\x83\x4e" "B", 5300},  // HGゴシックB
    {nullptr, -1},
};

// Whether the language monitor is installed: 1 until the Special dialog stores the user's choice.
int g_bInstallLanguageMonitor = 1;
int g_bUsbInterface = 0;
// The model's three USB hardware ids, each up to 29 characters plus its zero, with an empty string
// where the model has none at that place.
char g_szUsbHardwareIds[3][30] = {};

namespace {

using namespace qx::installer;

// The main dialog's title by OS code: install and uninstall string ids.
struct TitleIds {
    int osCode;
    UINT install;
    UINT uninstall;
};
// Looked up in OnInitDialog. OS code 7 in install mode gives string 410; an OS code missing from
// the table leaves the title empty.
constexpr TitleIds kTitles[] = {{3, 398, 399},  {5, 402, 404},  {6, 405, 406},  {7, 410, 411},
                                {8, 420, 421},  {9, 425, 426},  {10, 422, 423}, {11, 428, 429},
                                {12, 431, 432}, {13, 434, 435}, {14, 437, 438}};

// The messages shown in place of a run's completion: those of a step that
// failed (files, monitors, driver, printers, their removal, the USB
// package, the barcode fonts, a spooler command) and the uninstall's
// closing failure 134. The prompts that send the user back with nothing
// changed (116, 109, 126, 128, a refused name) and the questions are not
// among them.
constexpr unsigned kFailureMessages[] = {110,  111,  129,  134,  137,  390,  1002, 1006, 1008,
                                         1010, 1012, 1014, 1016, 1018, 1020, 1022, 1024};

CString Load(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// The program's folder as the description readers take it: on the
// program's own drive, without final backslash.
CString ProgramFolderOnItsDrive() {
    char folder[257] = {};
    FileUtility files;
    files.GetModuleFolder(AfxGetApp(), folder);
    // The drive from GetModuleDrive, followed by the folder that GetModuleFolder writes.
    return FileUtility::GetModuleDrive(AfxGetApp()) + folder;
}

CString ProgramFolder() {
    char folder[257] = {};
    FileUtility files;
    files.GetModuleFolder(AfxGetApp(), folder);
    return CString(folder);
}

}  // namespace

// Losing focus in either the driver list or the name edit shows the default help line again.
BEGIN_MESSAGE_MAP(CDenvikDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_LBN_SELCHANGE(IDC_DRIVER_LIST, &CDenvikDlg::OnLbnSelchangeDriverList)
    ON_LBN_SETFOCUS(IDC_DRIVER_LIST, &CDenvikDlg::OnLbnSetfocusDriverList)
    ON_LBN_KILLFOCUS(IDC_DRIVER_LIST, &CDenvikDlg::OnKillfocusShowDefaultHelp)
    ON_EN_SETFOCUS(IDC_PRINTER_NAME, &CDenvikDlg::OnEnSetfocusPrinterName)
    ON_EN_KILLFOCUS(IDC_PRINTER_NAME, &CDenvikDlg::OnKillfocusShowDefaultHelp)
    ON_BN_CLICKED(IDC_SPECIAL, &CDenvikDlg::OnBnClickedSpecial)
    ON_BN_CLICKED(IDCANCEL, &CDenvikDlg::OnBnClickedCancel)
END_MESSAGE_MAP()

CDenvikDlg::CDenvikDlg(CWnd* parent) : CDialog(IDD_DENVIK, parent) {
    // An invalid model index leaves the icon and the USB ids untouched.
    const int model = DenvikApp()->m_nModelIndex;
    if (IsModelIndex(model)) {
        const auto row = static_cast<size_t>(model);
        m_hIcon = AfxGetApp()->LoadIcon(static_cast<UINT>(kDialogIcon[row]));
        for (int i = 0; i < 3; ++i) {
            g_szUsbHardwareIds[i][0] = 0;
            if (int id = kUsbHardwareIds[row][static_cast<size_t>(i)]) {
                // strncpy writes no zero when the id has 29 characters or more, so the last byte
                // is set by hand.
                std::strncpy(g_szUsbHardwareIds[i], Load(static_cast<UINT>(id)), 29);
                g_szUsbHardwareIds[i][29] = 0;
            }
        }
    }
    std::memset(m_BarcodeFonts, 0, sizeof m_BarcodeFonts);
    // The port list exists before the dialog is shown, and the destructor frees it.
    BuildPortList();
}

CDenvikDlg::~CDenvikDlg() { delete[] m_strPortList; }

void CDenvikDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_ctlProgress);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_STATUS, m_ctlStatus);
    DDX_Control(pDX, IDC_DRIVER_LIST, m_lstDrivers);
}

BOOL CDenvikDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CDenvikApp* app = DenvikApp();
    const bool uninstall = app->m_nMode == kModeUninstall;

    if (CMenu* menu = GetSystemMenu(FALSE)) {
        CString about = Load(IDS_ABOUT_MENU);
        if (!about.IsEmpty()) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    CString title;
    // When the description cannot be read, the title stays empty. In uninstall mode, any answer
    // but Yes shows a warning and posts a quit message to end the run.
    if (ReadInstallDescription() == 1) {
        if (uninstall && MessageBox(Load(IDS_SAVED_QUESTION), Load(IDS_CAUTION), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            MessageBox(Load(IDS_SAVE_FIRST), Load(IDS_CAUTION), MB_OK | MB_ICONEXCLAMATION);
            PostQuitMessage(0);
        }
        for (const TitleIds& t : kTitles)
            if (t.osCode == app->m_nOsCode) title = Load(uninstall ? t.uninstall : t.install);
    }

    // Names are read up to 20, or up to the first empty one. In uninstall mode the printer list is
    // loaded afresh for each driver. A printer is listed when its driver name equals the driver's
    // exactly, case included.
    for (int i = 0; i < 20 && !m_strDriverName[i].IsEmpty(); ++i) {
        if (!uninstall) {
            m_lstDrivers.AddString(m_strDriverName[i]);
            continue;
        }
        PrinterList printers;
        printers.Load();
        for (unsigned n = 0; n < printers.GetCount(); ++n)
            if (std::strcmp(printers.GetDriverName(n), m_strDriverName[i]) == 0)
                m_lstDrivers.AddString(printers.GetPrinterName(n));
        printers.Free();
    }
    SetWindowText(title);

    CRect dialog;
    GetWindowRect(dialog);
    if (uninstall) {
        SetDlgItemText(IDC_LIST_LABEL, Load(IDS_UNINSTALL_LABEL));
        CRect line;
        GetDlgItem(IDC_LINE_INSTALL)->GetWindowRect(line);
        // Uninstall cuts the dialog off at the top of the IDC_LINE_INSTALL line, hiding whatever
        // lies below it. Install only moves the dialog to x 10, y 0.
        SetWindowPos(nullptr, 0, 0, dialog.Width(), line.top - dialog.top, SWP_NOMOVE | SWP_NOZORDER);
    } else {
        SetWindowPos(nullptr, 10, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    m_ctlProgress.SetPos(0);
    return TRUE;
}

void CDenvikDlg::OnCancel() { CDialog::OnCancel(); }

void CDenvikDlg::OnBnClickedCancel() { EndDialog(IDCANCEL); }

// A number of 0 shows the text as loaded. Any other number uses the text as a format string, so a
// %d in it shows the number.
void CDenvikDlg::ShowMessage(UINT id, int number) {
    CString text = Load(id);
    if (number != 0) {
        CString formatted;
        formatted.Format(text, number);
        text = formatted;
    }
    ShowMessageBox(id, text);
}

// Joins string first, the name, string second and, when third is non-zero, string third.
CString CDenvikDlg::NamedText(UINT first, LPCSTR name, UINT second, UINT third) {
    CString text = Load(first) + name + Load(second);
    if (third) text += Load(third);
    return text;
}

void CDenvikDlg::ShowNamedMessage(UINT first, LPCSTR name, UINT second, UINT third) {
    ShowMessageBox(first, NamedText(first, name, second, third));
}

// The id reported is the message's own id, not the caption's. It goes to the run status along with
// kFailureMessages after the box closes.
int CDenvikDlg::ShowMessageBox(UINT id, LPCSTR text, UINT captionId, UINT style) {
    const int answer = MessageBox(text, Load(captionId), style);
    DenvikApp()->m_status.MessageShown(kFailureMessages, id);
    return answer;
}

void CDenvikDlg::RunCompleted() { DenvikApp()->m_status.Completed(); }

bool CDenvikDlg::TryFailed() const { return DenvikApp()->m_status.TryFailed(); }

void CDenvikDlg::ShowHelpText(UINT id) { SetDlgItemText(IDC_HELP_LINE, Load(id)); }

// Enables one named privilege in the process token, and closes the token handle when one was
// opened.
void CDenvikDlg::EnablePrivilege(LPCSTR privilege) {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token);
    TOKEN_PRIVILEGES state{};
    LookupPrivilegeValueA(nullptr, privilege, &state.Privileges[0].Luid);
    state.PrivilegeCount = 1;
    state.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr);
    if (token) CloseHandle(token);
}

// ---------------------------------------------------------------- handlers
void CDenvikDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Windows reserves the low four bits of a system command id, so they are masked before the
    // comparison.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CDenvikDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    CRect client;
    GetClientRect(client);
    const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    // Centres the icon, rounding half up: a client area 41 wide and an icon 32 wide put it at x 5.
    dc.DrawIcon((client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_hIcon);
}

HCURSOR CDenvikDlg::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CDenvikDlg::OnLbnSelchangeDriverList() {
    const int caret = m_lstDrivers.GetCaretIndex();
    // Only install mode acts, and a caret below 20 keeps the index inside m_strDriverName. The
    // printer name starts as the driver name, fully selected for overtyping.
    if (caret >= 0 && DenvikApp()->m_nMode == kModeInstall && caret < 20) {
        m_nDriverIndex = caret;
        SetDlgItemText(IDC_PRINTER_NAME, m_strDriverName[caret]);
        SendDlgItemMessage(IDC_PRINTER_NAME, EM_SETSEL, 0, -1);
        SendDlgItemMessage(IDC_PRINTER_NAME, EM_SCROLLCARET, 0, 0);
        // Install mode works with one driver.
        if (m_lstDrivers.GetSelCount() > 1) {
            // SetSel with -1 clears every selection, then only the caret's item is selected again.
            m_lstDrivers.SetSel(-1, FALSE);
            m_lstDrivers.SetSel(caret, TRUE);
        }
    }
    Invalidate();
}

void CDenvikDlg::OnLbnSetfocusDriverList() {
    ShowHelpText(IDS_HELP_LIST);
    // LB_SETCURSEL with -1 clears the current selection when the list gets focus.
    m_lstDrivers.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(-1));
}

void CDenvikDlg::OnKillfocusShowDefaultHelp() { ShowHelpText(IDS_HELP_DEFAULT); }

void CDenvikDlg::OnEnSetfocusPrinterName() { ShowHelpText(IDS_HELP_NAME); }

void CDenvikDlg::OnBnClickedSpecial() {
    SpecialDlg special(g_bInstallLanguageMonitor, this);
    // Cancel keeps the earlier choice.
    if (special.DoModal() == IDOK) g_bInstallLanguageMonitor = special.GetInstallLanguageMonitor();
}

// ---------------------------------------------------------------- install description
int CDenvikDlg::ReadInstallDescription() {
    for (int i = 0; i < 20; ++i) {
        m_strDriverName[i].Empty();
        m_strDriverSection[i].Empty();
    }
    // Cleared before the model check, so an invalid model leaves no drivers and returns 0.
    m_nDriverCount = 0;
    CDenvikApp* app = DenvikApp();
    if (!IsModelIndex(app->m_nModelIndex)) return 0;
    const DescriptionIds ids = kDescriptionPath[static_cast<size_t>(app->m_nModelIndex)];
    // The description's file name comes from a string chosen by model and mode.
    m_strDescriptionPath = Load(static_cast<UINT>(app->m_nMode == kModeUninstall ? ids.uninstall : ids.install));
    GProfile description(m_strDescriptionPath, ProgramFolderOnItsDrive());
    ReadDriverNames(description, m_strDriverName, m_strDriverSection, m_nDriverCount);
    // An empty SourceFilePath leaves the program folder with a trailing backslash.
    m_strSourceFolder = ProgramFolder() + "\\" + description.GetSectionString("SourceFilePath", "");
    return 1;
}

// Clears every per-driver field first, so nothing of an earlier section remains, then reads the
// named section of the description. It always returns 1.
int CDenvikDlg::ReadDriverSection(CString section) {
    CDenvikApp* app = DenvikApp();
    for (int i = 0; i < 10; ++i) {
        m_strPortMonitor[i].Empty();
        m_strPortMonitorBase[i].Empty();
        m_strPortMonitorDll[i].Empty();
        app->m_strInterfaces[i].Empty();
        m_strWdmSys[i].Empty();
        m_strWdmInf[i].Empty();
        m_strWdmFolder[i].Empty();
    }
    for (auto& s : m_strCopyFiles) s.Empty();
    for (auto& s : m_strCopySysFiles) s.Empty();
    for (auto& s : m_strOldFiles) s.Empty();
    m_strLanguageMonitor.Empty();
    m_strLanguageMonitorDll.Empty();

    const CString folder = ProgramFolder();
    GProfile description(m_strDescriptionPath, ProgramFolderOnItsDrive());
    description.SetSection(section);
    m_strDriverFile = description.GetSectionString("DriverFile", "");
    m_strConfigFile = description.GetSectionString("ConfigFile", "");
    m_strHelpFile = description.GetSectionString("HelpFile", "");
    m_strDefaultDataType = description.GetSectionString("DefaultDataType", "");
    CString monitor = description.GetSectionString("LanguageMonitor", "");
    if (!monitor.IsEmpty()) SplitQuotedPair(monitor, m_strLanguageMonitor, m_strLanguageMonitorDll);
    // PortMonitor1 to PortMonitor10 are read until the first missing one. Each gives a monitor
    // name, its DLL and an interface word; the word goes to the application's m_strInterfaces at
    // the same place.
    for (int n = 1; n <= 10; ++n) {
        CString key;
        key.Format("PortMonitor%d", n);
        CString value = description.GetSectionString(key, "");
        if (value.IsEmpty()) break;
        CString interfaceWord;
        SplitThreeFields(value, m_strPortMonitor[n - 1], m_strPortMonitorDll[n - 1], interfaceWord);
        GetBaseName(m_strPortMonitorDll[n - 1], m_strPortMonitorBase[n - 1]);
        app->m_strInterfaces[n - 1] = interfaceWord;
    }
    // The comma lists are filled up to 30, 30 and 15 entries.
    SplitCommaList(description.GetSectionString("CopyFiles", ""), m_strCopyFiles, 30);
    SplitCommaList(description.GetSectionString("CopySysFiles", ""), m_strCopySysFiles, 30);
    SplitCommaList(description.GetSectionString("OldFiles", ""), m_strOldFiles, 15);
    for (int n = 1; n <= 10; ++n) {
        CString key;
        key.Format("WDM%d", n);
        CString value = description.GetSectionString(key, "");
        if (value.IsEmpty()) break;
        CString subFolder, kind;
        SplitFourFields(value, m_strWdmSys[n - 1], m_strWdmInf[n - 1], subFolder, kind);
        // WDM folders become absolute paths below the program folder.
        m_strWdmFolder[n - 1] = folder + "\\" + subFolder;
    }

    description.SetSection("BARTTF_SEC");
    // A missing or zero BarTTFInst sets m_bNoBarcodeFonts, and InstallBarcodeFont then treats a
    // missing source font file as success.
    m_bNoBarcodeFonts = description.GetSectionInt("BarTTFInst", 0) == 0 ? 1 : 0;
    const int keys = IsModelIndex(app->m_nModelIndex) ? kBarcodeFontKeys[static_cast<size_t>(app->m_nModelIndex)] : 0;
    std::memset(m_BarcodeFonts, 0, sizeof m_BarcodeFonts);
    m_nBarcodeFontCount = 0;
    // BarTTFInfo keys run from 1 to the model's key count, and a missing key is skipped rather
    // than ending the loop. Each value is number,file. A value without a comma gives an empty
    // number, with the whole value as the file name.
    for (int i = 1; i <= keys; ++i) {
        CString key;
        key.Format("BarTTFInfo%d", i);
        CString value = description.GetSectionString(key, "");
        if (value.IsEmpty()) continue;
        std::string v(static_cast<LPCSTR>(value));
        size_t comma = v.find(',');
        std::string numberText = comma == std::string::npos ? std::string() : v.substr(0, comma);
        std::string file = comma == std::string::npos ? v : v.substr(comma + 1);
        const auto number = static_cast<short>(ParseDecimal(numberText.c_str()));
        // Rows are compared while their index is below keys minus 12 and the -1 end row is not
        // reached; with 14 keys only rows 0 and 1 are tried. The first row with the same number
        // gives the face, and at most 16 fonts are kept.
        for (int row = 0; row < keys - 12 && g_BarcodeFaceTable[row].number >= 0; ++row) {
            if (g_BarcodeFaceTable[row].number != number) continue;
            if (m_nBarcodeFontCount < 16) {
                BarcodeFontEntry& entry = m_BarcodeFonts[m_nBarcodeFontCount++];
                // The entries were zeroed above, and at most size minus one characters are copied,
                // so each name stays terminated.
                std::strncpy(entry.szFile, file.c_str(), sizeof entry.szFile - 1);
                std::strncpy(entry.szFace, g_BarcodeFaceTable[row].face, sizeof entry.szFace - 1);
            }
            break;
        }
    }
    return 1;
}

void CDenvikDlg::BuildPortList() {
    delete[] m_strPortList;
    m_strPortList = nullptr;
    PortUtility ports;
    PORT_INFO_2A* list = ports.EnumPortList(&m_nPortCount);
    // At least one element is allocated, so m_strPortList is never null after a build. A port
    // without a description keeps an empty entry.
    m_strPortList = new CString[m_nPortCount ? m_nPortCount : 1];
    m_strPortNames.assign(m_nPortCount, CString());
    for (DWORD i = 0; i < m_nPortCount; ++i) {
        m_strPortNames[i] = list[i].pPortName ? list[i].pPortName : "";
        if (list[i].pDescription)
            m_strPortList[i] = m_strPortNames[i] + "(" + list[i].pDescription + ")";
    }
    SystemUtility system;
    system.FreeEnumBuffer(list);
}

// ---------------------------------------------------------------- Uninstall entry
int CDenvikDlg::IsUninstallEntryPresent() { return IsModelUninstallEntryPresent(DenvikApp()->m_nModelIndex); }

LONG CDenvikDlg::WriteUninstallEntry() {
    // Written with the program's version string.
    return WriteModelUninstallEntry(DenvikApp()->m_nModelIndex, Load(IDS_VERSION));
}

// The entry goes only while no printer of the description's drivers is
// left, decided as its deletion is saved: a printer another run installs
// meanwhile keeps it (ERROR_PRINTER_DRIVER_IN_USE).
LONG CDenvikDlg::DeleteUninstallEntry() {
    qx::sim::RegistryBatch batch;
    LONG rc = ERROR_SUCCESS;
    // The count is capped at the 20 names the array holds. The first driver still in use stops the
    // checks and keeps the entry.
    const int drivers = std::min(m_nDriverCount, static_cast<int>(std::size(m_strDriverName)));
    for (int d = 0; d < drivers && rc == ERROR_SUCCESS; ++d)
        rc = static_cast<LONG>(qx::spooler::RequireDriverUnused(qx::core::FromAnsi(m_strDriverName[d].GetString())));
    if (rc == ERROR_SUCCESS) rc = DeleteModelUninstallEntry(DenvikApp()->m_nModelIndex);
    return batch.Finish(rc);
}

LONG CDenvikDlg::DeleteRegistryTree(HKEY root, LPCSTR path) { return qx::installer::DeleteRegistryTree(root, path); }

// ---------------------------------------------------------------- about box
CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_ICON, m_ctlIcon);
}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const int model = DenvikApp()->m_nModelIndex;
    // An invalid model leaves the about box without its icon and text.
    if (!IsModelIndex(model)) return FALSE;
    const auto row = static_cast<size_t>(model);
    m_ctlIcon.SetIcon(AfxGetApp()->LoadIcon(static_cast<UINT>(kDialogIcon[row])));
    SetDlgItemText(IDC_ABOUT_TEXT, Load(static_cast<UINT>(kAboutText[row])));
    return TRUE;
}
