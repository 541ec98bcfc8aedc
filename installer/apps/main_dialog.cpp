#include "installer/apps/main_dialog.h"
#include "installer/apps/os_code_app_installer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "installer/apps/app.h"
#include "installer/common/exit_status.h"
#include "installer/common/fileutility.h"
#include "installer/common/strings.h"
#include "installer/common/gprofile.h"
#include "installer/common/models.h"
#include "installer/common/uninstall_entry.h"
#include "platform/core/module.h"
#include "platform/setup/shlobj.h"
#include "platform/sim/version.h"

using namespace qx::installer;

namespace {

// The description files of each model row: install and uninstall; 0 where
// the row names none. Row 9 is this product.
struct AppDescriptionIds {
    int install;
    int uninstall;
};
constexpr ModelColumn<AppDescriptionIds> kAppDescription = detail::MakeColumn<AppDescriptionIds>([](int i) {
    if (i == 11 || i == 18 || i == 19) return AppDescriptionIds{0, 0};
    int first = IDS_APP_DESCRIPTION + 2 * (i - 9);
    return AppDescriptionIds{first, first + 1};
});
static_assert(kAppDescription[9].install == 1342 && kAppDescription[9].uninstall == 1343);

CString ProgramFolder() {
    char folder[257] = {};
    FileUtility files;
    files.GetModuleFolder(AfxGetApp(), folder);
    return CString(folder);
}

// The file version of a program file as "a.b.c.d"; empty when the file has
// no version resource.
CString FileVersionText(LPCSTR path) {
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return CString();
    std::vector<BYTE> block(size);
    LPVOID fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoA(path, handle, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", &fixed, &length) || length < sizeof(VS_FIXEDFILEINFO))
        return CString();
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, fixed, sizeof info);
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(info.dwFileVersionMS >> 16),
                  static_cast<int>(info.dwFileVersionMS & 0xFFFF), static_cast<int>(info.dwFileVersionLS >> 16),
                  static_cast<int>(info.dwFileVersionLS & 0xFFFF));
    return CString(text);
}

// The boxes shown in place of a run's completion: a file that cannot be
// copied or deleted, and a noted failure.
constexpr unsigned kFailureMessages[] = {IDS_COPY_FAILED, IDS_DELETE_FAILED, IDMSG_NOTED_FAILURE};

}  // namespace

IMPLEMENT_DYNAMIC(WendariDlg, CDialog)

BEGIN_MESSAGE_MAP(WendariDlg, CDialog)
    ON_BN_CLICKED(IDOK, &WendariDlg::OnBnClickedOk)
    ON_BN_CLICKED(IDC_STARTUP_MONITOR, &WendariDlg::OnBnClickedStartupMonitor)
    ON_BN_CLICKED(IDC_INSTALL_MONITOR, &WendariDlg::OnBnClickedInstallMonitor)
    ON_BN_CLICKED(IDC_SETTING_TOOL, &WendariDlg::OnBnClickedSettingTool)
END_MESSAGE_MAP()

WendariDlg::WendariDlg(CWnd* parent) : CDialog(IDD_WENDARI, parent) {}

void WendariDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INSTALL_MONITOR, m_chkInstallMonitor);
    DDX_Control(pDX, IDC_STARTUP_MONITOR, m_chkStartupMonitor);
    DDX_Control(pDX, IDC_SETTING_TOOL, m_chkSettingTool);
    DDX_Control(pDX, IDOK, m_btnOK);
}

BOOL WendariDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CDenvikApp* app = WendariApp();
    const bool uninstall = app->m_nMode == kModeUninstall;
    const int osCode = app->m_nOsCode;
    m_bCopyNetworkClient = false;
    ReadInstallDescription();

    m_hIcon = AfxGetApp()->LoadIcon(IDI_WENDARI);
    CString title = LoadText(uninstall ? IDS_TITLE_UNINSTALL : IDS_TITLE_INSTALL);
    if (!uninstall) m_bCopyNetworkClient = true;
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetWindowText(title);

    if (!uninstall) {
        ShowHelpText(IDS_HELP_CHOOSE);
        m_chkSettingTool.SetCheck(BST_CHECKED);
        OnBnClickedSettingTool();
        return TRUE;
    }

    // Uninstall runs here, once confirmed, and the dialog ends itself.
    m_chkInstallMonitor.EnableWindow(FALSE);
    m_chkStartupMonitor.EnableWindow(FALSE);
    m_chkSettingTool.EnableWindow(FALSE);
    ShowHelpText(IDS_HELP_UNINSTALL);
    app->m_status.BeginTry(qx::installer::Try::Uninstall);
    if (ShowMessageBox(IDS_HELP_UNINSTALL, LoadText(IDS_HELP_UNINSTALL), LoadText(IDS_UNINSTALL_CAPTION),
                       MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND) == IDOK) {
        if (!qx::wendari::IsDeploymentOs(osCode)) {
            // Nothing can be removed here: the entry stays.
            ShowUnsupportedSystem();
        } else {
            // The entry goes only with the last file and link, so that a run
            // that leaves anything can be repeated.
            const bool filesGone = UninstallApplications(osCode) == 1;
            if (filesGone && !HasFailure() && IsUninstallEntryPresent() == 1) {
                const LONG rc = DeleteUninstallEntry();
                if (!IsGone(rc)) NoteFailure(ModelUninstallEntryName(WendariApp()->m_nModelIndex), static_cast<DWORD>(rc));
            }
            // A file that stays has said so; else the first noted failure is
            // said in place of the completion.
            if (filesGone && !HasFailure()) {
                RunCompleted();
                ShowMessageBox(IDS_UNINSTALL_DONE, LoadText(IDS_UNINSTALL_DONE), LoadText(IDS_UNINSTALL_CAPTION));
            } else if (filesGone) {
                ShowNotedFailure();
            }
        }
    }
    CDialog::OnOK();
    return TRUE;
}

void WendariDlg::OnBnClickedOk() {
    WendariApp()->m_status.BeginTry(qx::installer::Try::Install);
    const int osCode = WendariApp()->m_nOsCode;
    if (!qx::wendari::IsDeploymentOs(osCode)) {
        // Nothing is installed on such a system, so nothing is registered.
        ShowUnsupportedSystem();
        CDialog::OnOK();
        return;
    }
    const bool copied = InstallApplications(osCode) == 1;
    // After a failed copy the library and the entry still follow, so the
    // partial installation can be removed.
    if (m_bCopyNetworkClient) CopyNetworkClientLibrary();
    if (IsUninstallEntryPresent() == 0) {
        const LONG rc = WriteUninstallEntry();
        if (rc != ERROR_SUCCESS)
            NoteFailure(ModelUninstallEntryName(WendariApp()->m_nModelIndex), static_cast<DWORD>(rc));
    }
    // The completion comes with everything stored; otherwise one failure is
    // said: the failed copy's own message, or the first noted failure.
    if (copied && !HasFailure()) {
        RunCompleted();
        ShowMessageBox(IDS_INSTALL_DONE, LoadText(IDS_INSTALL_DONE), LoadText(IDS_INSTALL_CAPTION));
    } else if (copied) {
        ShowNotedFailure();
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    CDialog::OnOK();
}

// 1055 only together with 1054.
void WendariDlg::OnBnClickedInstallMonitor() {
    if (m_chkStartupMonitor.GetCheck() == BST_CHECKED && m_chkInstallMonitor.GetCheck() != BST_CHECKED)
        m_chkStartupMonitor.SetCheck(BST_UNCHECKED);
}

void WendariDlg::OnBnClickedStartupMonitor() {
    if (m_chkStartupMonitor.GetCheck() == BST_CHECKED && m_chkInstallMonitor.GetCheck() != BST_CHECKED)
        m_chkInstallMonitor.SetCheck(BST_CHECKED);
}

// OK is usable exactly while the setting tool is chosen.
void WendariDlg::OnBnClickedSettingTool() { m_btnOK.EnableWindow(m_chkSettingTool.GetCheck() == BST_CHECKED); }

void WendariDlg::ShowHelpText(UINT id) { SetDlgItemText(IDC_HELP_TEXT, LoadText(id)); }

void WendariDlg::ShowCopyFailedMessage(LPCSTR file) {
    ShowMessageBox(IDS_COPY_FAILED, LoadText(IDS_COPY_FAILED) + file + LoadText(IDS_COPY_FAILED_END),
                   LoadText(IDS_CAPTION));
}

int WendariDlg::ShowMessageBox(UINT id, LPCSTR text, LPCSTR caption, UINT style) {
    const int answer = MessageBox(text, caption, style);
    WendariApp()->m_status.MessageShown(kFailureMessages, id);
    return answer;
}

void WendariDlg::RunCompleted() { WendariApp()->m_status.Completed(); }

void WendariDlg::NoteFailure(LPCSTR name, DWORD error) {
    if (HasFailure()) return;
    m_strFailedName = name;
    m_nFailedError = error;
}

void WendariDlg::ShowNotedFailure() {
    CString number;
    number.Format("%lu", static_cast<unsigned long>(m_nFailedError));
    ShowMessageBox(IDMSG_NOTED_FAILURE, number, m_strFailedName);
}

int WendariDlg::ReadInstallDescription() {
    for (int i = 0; i < 20; ++i) {
        m_strDriverName[i].Empty();
        m_strDriverSection[i].Empty();
    }
    m_nDriverCount = 0;
    CDenvikApp* app = WendariApp();
    if (!IsModelIndex(app->m_nModelIndex)) return 0;
    const AppDescriptionIds ids = kAppDescription[static_cast<size_t>(app->m_nModelIndex)];
    if (ids.install == 0) return 0;
    m_strDescriptionPath.LoadString(static_cast<UINT>(app->m_nMode == kModeUninstall ? ids.uninstall : ids.install));
    // The program's folder without its drive, as the driver installer reads it.
    GProfile description(m_strDescriptionPath, ProgramFolder());
    ReadDriverNames(description, m_strDriverName, m_strDriverSection, m_nDriverCount);
    m_strSourceFolder = ProgramFolder() + "\\" + description.GetSectionString("SourceFilePath", "");
    m_strProvider = description.GetSectionString("Provider", "");
    m_strOriginalInf = description.GetSectionString("OriginalInf", "");

    AppFileEntry entries[10];
    ReadApplicationSection(description, m_strAppInsDir, entries);
    for (int n = 1; n <= 10; ++n) {
        const AppFileEntry& e = entries[n - 1];
        m_nAppKind[n] = e.kind;
        m_nAppFlag[n] = e.flag;
        m_strAppFile[n - 1] = e.file;
        m_strAppSection[n - 1] = e.section;
        m_strAppGroup[n - 1] = e.group;
        m_strAppName[n - 1] = e.name;
        m_nAppStartUp[n - 1] = e.startUp;
    }
    // CopySysFiles of the section the entries left current.
    for (CString& item : m_strCopySysFiles) item.Empty();
    SplitCommaList(description.GetSectionString("CopySysFiles", ""), m_strCopySysFiles, 30);
    return 1;
}

int WendariDlg::IsUninstallEntryPresent() { return IsModelUninstallEntryPresent(WendariApp()->m_nModelIndex); }

// The version is the running program file's own.
LONG WendariDlg::WriteUninstallEntry() {
    char module[260] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    return WriteModelUninstallEntry(WendariApp()->m_nModelIndex, FileVersionText(module));
}

LONG WendariDlg::DeleteUninstallEntry() { return DeleteModelUninstallEntry(WendariApp()->m_nModelIndex); }
