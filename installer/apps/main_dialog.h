// The application installer's main dialog. In install mode it offers the
// applications and installs them on OK; in uninstall mode it asks once and
// removes them while it opens. It holds the install description's values
// that the deployment works from.
#pragma once

#include "installer/apps/resource.h"
#include "installer/common/description.h"
#include "platform/mfc/afxwin.h"

class WendariDlg : public CDialog {
    DECLARE_DYNAMIC(WendariDlg)

public:
    explicit WendariDlg(CWnd* parent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnBnClickedOk();
    void OnBnClickedStartupMonitor();
    void OnBnClickedInstallMonitor();
    void OnBnClickedSettingTool();

    // The text of the help line 1057.
    void ShowHelpText(UINT id);
    // "ファイル『" + file + "』のコピーに失敗しました。"
    void ShowCopyFailedMessage(LPCSTR file);
    // Every message box of the install and uninstall runs, owned by the
    // dialog; answers the button pressed. `id` names the message (the id of
    // its first string): a failure box marks the try (the install, or the
    // uninstall) failed, so the program ends with kExitRunFailed.
    int ShowMessageBox(UINT id, LPCSTR text, LPCSTR caption, UINT style = MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
    // The try completed: the program ends with kExitDone unless the try
    // showed a failure box.
    void RunCompleted();
    // A run's first file or Uninstall entry that could not be stored or
    // removed, by its name and the Windows error; later ones are not kept.
    void NoteFailure(LPCSTR name, DWORD error);
    bool HasFailure() const { return !m_strFailedName.IsEmpty(); }
    // The noted failure as one exclamation box: its caption names the file
    // or entry, its text is the error number.
    void ShowNotedFailure();

    // Fills the members below from the model's install description (the
    // uninstall description in uninstall mode). 1 when a description was
    // read, also a missing or empty one; 0 when the model names none.
    int ReadInstallDescription();

    // The application set's Uninstall entry: present (1/0), written when
    // absent, deleted; the writer and the deletion answer the registry's code.
    int IsUninstallEntryPresent();
    LONG WriteUninstallEntry();
    LONG DeleteUninstallEntry();

    // Deployment. On a system outside OS codes 5 to 12 both loops do nothing
    // and answer -1; otherwise 1 when every chosen file was copied (every
    // file of the pass is gone), 0 after a failure, whose message was shown.
    // A shortcut that cannot be saved or deleted is noted (NoteFailure).
    int InstallApplications(int osCode);
    int UninstallApplications(int osCode);
    // KPXAPI32.DLL into the system directory, replacing a copy there; a copy
    // that fails is noted.
    void CopyNetworkClientLibrary();
    // A shortcut to the entry's program: kind 0 in the group under the common
    // Programs folder, kind 1 in the common Startup folder. 0 only when the
    // shell's allocator cannot be had.
    int CreateShortcut(int kind, LPCSTR file, LPCSTR group, LPCSTR name);
    // 1 when the shell link object was made; a save that fails is noted and
    // leaves no link file.
    int SaveShortcutFile(LPCSTR folder, LPCSTR file, LPCSTR name);
    // Deletes the shortcut (one that stays is noted), and for kind 0 its
    // group folder once it holds no link. 0 only when the shell's allocator
    // cannot be had.
    int RemoveShortcut(int kind, LPCSTR group, LPCSTR name);

    // Makes every missing level of a folder path; an existing level or a
    // failure is left alone. Always 1.
    static int CreateDirectoryTree(const char* path);
    // Cuts `text` at its first character equal to `separator` (double-byte
    // characters compared whole): the rest after it, or null when nothing
    // follows or no separator is found (the text then stays whole).
    static char* SplitAtSeparator(const char* separator, char* text);

    HICON m_hIcon = nullptr;
    CString m_strDescriptionPath;
    CString m_strSourceFolder;
    CString m_strAppInsDir;
    int m_nAppKind[11] = {};      // entry n in slot n
    int m_nAppFlag[11] = {};
    CString m_strAppFile[10];     // entry n in slot n-1
    CString m_strAppSection[10];
    CString m_strAppGroup[10];
    CString m_strAppName[10];
    int m_nAppStartUp[10] = {};
    CString m_strCopySysFiles[30];

    CString m_strDriverName[20];
    CString m_strDriverSection[20];
    int m_nDriverCount = 0;
    CString m_strProvider;
    CString m_strOriginalInf;

    bool m_bCopyNetworkClient = false;
    CButton m_chkInstallMonitor;
    CButton m_chkStartupMonitor;
    CButton m_chkSettingTool;
    CButton m_btnOK;

    CString m_strFailedName;
    DWORD m_nFailedError = 0;

    DECLARE_MESSAGE_MAP()

private:
    // Shortcuts are made and removed for entries whose section gives both a
    // group and a name.
    bool HasShortcut(int slot) const;
    // Whether the slot's values may become part of a path: its file a bare
    // name in a relative program folder; its group a relative folder and its
    // name a bare name.
    bool IsSafeFile(int slot) const;
    bool IsSafeShortcut(int slot) const;
};
