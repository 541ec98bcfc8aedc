// The application deployment: the applications copied into the program
// folder with their shortcuts, the network client library copied into the
// system directory, and all of it removed again.
#include <cstring>
#include <string>

#include "installer/apps/main_dialog.h"
#include "installer/apps/os_code_app_installer.h"
#include "installer/common/fileutility.h"
#include "installer/common/strings.h"
#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/setup/com.h"
#include "platform/setup/shlobj.h"
#include "platform/sim/files.h"

using namespace qx::installer;

namespace {

constexpr int kProgramShortcut = 0;
constexpr int kStartupShortcut = 1;
constexpr int kStatusMonitor = 0;
constexpr int kSettingTool = 1;

// The folder of a shortcut: the group under the common Programs folder, or
// the common Startup folder.
CString ShortcutFolder(int kind, LPCSTR group) {
    char folder[MAX_PATH] = {};
    CWnd* owner = AfxGetMainWnd();
    SHGetSpecialFolderPathA(owner ? owner->GetSafeHwnd() : nullptr, folder,
                            kind == kProgramShortcut ? CSIDL_COMMON_PROGRAMS : CSIDL_COMMON_STARTUP, FALSE);
    CString path(folder);
    if (kind == kProgramShortcut) path += CString("\\") + group;
    return path;
}

// The Windows error a failed save carries (the result itself when it
// carries none).
DWORD ErrorOf(HRESULT result) {
    const auto bits = static_cast<DWORD>(result);
    return (bits & 0xFFFF0000u) == 0x80070000u ? bits & 0xFFFFu : bits;
}

// Whether the shell's task allocator can be had.
bool HasShellAllocator() {
    LPMALLOC allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return false;
    allocator->Release();
    return true;
}

}  // namespace

bool WendariDlg::HasShortcut(int slot) const {
    return !m_strAppGroup[slot].IsEmpty() && !m_strAppName[slot].IsEmpty();
}

bool WendariDlg::IsSafeFile(int slot) const {
    return IsSafeFileName(m_strAppFile[slot]) && IsSafeRelativeFolder(m_strAppInsDir);
}

bool WendariDlg::IsSafeShortcut(int slot) const {
    return IsSafeRelativeFolder(m_strAppGroup[slot]) && IsSafeFileName(m_strAppName[slot]);
}

int WendariDlg::InstallApplications(int osCode) {
    ReadInstallDescription();
    if (!qx::wendari::IsDeploymentOs(osCode)) return -1;
    FileUtility files;
    for (int i = 0; i < 10 && !m_strAppFile[i].IsEmpty(); ++i) {
        const int kind = m_nAppKind[i + 1];
        const bool chosen = kind == kSettingTool    ? m_chkSettingTool.GetCheck() == BST_CHECKED
                            : kind == kStatusMonitor ? m_chkInstallMonitor.GetCheck() == BST_CHECKED
                                                     : false;
        if (!chosen) continue;
        const CString& file = m_strAppFile[i];
        // A value that cannot be a bare name or relative folder fails like
        // a copy.
        const bool linked = HasShortcut(i);
        if (!IsSafeFile(i) || (linked && !IsSafeShortcut(i)) ||
            !files.CopyToProgramFolder(file, m_strSourceFolder, m_strAppInsDir)) {
            ShowCopyFailedMessage(file);
            return 0;
        }
        if (!linked) continue;
        if (kind == kSettingTool) {
            CreateShortcut(kProgramShortcut, file, m_strAppGroup[i], m_strAppName[i]);
        } else if (m_nAppFlag[i + 1] == 2) {
            CreateShortcut(kProgramShortcut, file, m_strAppGroup[i], m_strAppName[i]);
            if (m_chkStartupMonitor.GetCheck() == BST_CHECKED)
                CreateShortcut(kStartupShortcut, file, m_strAppGroup[i], m_strAppName[i]);
        }
    }
    return 1;
}

int WendariDlg::UninstallApplications(int osCode) {
    if (!qx::wendari::IsDeploymentOs(osCode)) return -1;
    for (int i = 0; i < 10 && !m_strAppFile[i].IsEmpty(); ++i) {
        if (!HasShortcut(i) || !IsSafeShortcut(i)) continue;
        RemoveShortcut(kProgramShortcut, m_strAppGroup[i], m_strAppName[i]);
        if (m_nAppStartUp[i] == 1) RemoveShortcut(kStartupShortcut, m_strAppGroup[i], m_strAppName[i]);
    }
    FileUtility files;
    int gone = 1;
    for (int i = 0; i < 10 && !m_strAppFile[i].IsEmpty(); ++i) {
        if (!IsSafeFile(i)) continue;
        if (!files.DeleteFromProgramFolder(m_strAppFile[i], m_strAppInsDir)) {
            // The file stays: say so, and go on with the others.
            ShowMessageBox(IDS_DELETE_FAILED, LoadText(IDS_DELETE_FAILED) + m_strAppFile[i] + LoadText(IDS_DELETE_FAILED_END),
                           LoadText(IDS_CAPTION));
            gone = 0;
        }
    }
    return gone;
}

void WendariDlg::CopyNetworkClientLibrary() {
    FileUtility files;
    if (!files.CopyToSystemFolder("KPXAPI32.DLL", m_strSourceFolder)) {
        const DWORD error = GetLastError();
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof system);
        NoteFailure(CString(system) + "\\KPXAPI32.DLL", error);
    }
}

int WendariDlg::CreateShortcut(int kind, LPCSTR file, LPCSTR group, LPCSTR name) {
    if (!HasShellAllocator()) return 0;
    CString folder = ShortcutFolder(kind, group);
    CreateDirectoryTree(folder);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SaveShortcutFile(folder, file, name);
    CoUninitialize();
    return 1;
}

int WendariDlg::SaveShortcutFile(LPCSTR folder, LPCSTR file, LPCSTR name) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return 0;
    link->SetPath(FileUtility::ProgramFolder(m_strAppInsDir) + "\\" + file);
    link->SetShowCmd(SW_SHOWNORMAL);
    CString path = CString(folder) + "\\" + name + LoadText(IDS_LINK_EXTENSION);
    WCHAR wide[MAX_PATH] = {};
    IPersistFile* persist = nullptr;
    // A path too long for the buffer is not saved.
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) <= 0) {
        NoteFailure(path, GetLastError());
    } else if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        const HRESULT saved = persist->Save(wide, TRUE);
        persist->Release();
        // A save that fails leaves the link that was there, or none.
        if (FAILED(saved)) NoteFailure(path, ErrorOf(saved));
    }
    link->Release();
    return 1;
}

int WendariDlg::RemoveShortcut(int kind, LPCSTR group, LPCSTR name) {
    if (!HasShellAllocator()) return 0;
    CString folder = ShortcutFolder(kind, group);
    const CString link = folder + "\\" + name + LoadText(IDS_LINK_EXTENSION);
    if (!DeleteFileA(link)) {
        // A link that was never there, or its folder, is gone all the same.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) NoteFailure(link, error);
    }
    if (kind == kProgramShortcut) {
        // The group goes with its last link; a folder that holds anything
        // else stays.
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(folder + "\\" + LoadText(IDS_LINK_PATTERN), &found);
        if (search == INVALID_HANDLE_VALUE) RemoveDirectoryA(folder);
        else FindClose(search);
    }
    return 1;
}

char* WendariDlg::SplitAtSeparator(const char* separator, char* text) {
    if (!text) return nullptr;
    for (char* p = text; *p; ++p) {
        // A lead byte and its trail byte are one character: a trail byte
        // equal to the separator never splits.
        if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1]) {
            const char pair[3] = {p[0], p[1], 0};
            if (std::strcmp(pair, separator) == 0) {
                *p = 0;
                return p[2] ? p + 2 : nullptr;
            }
            ++p;
            continue;
        }
        const char single[2] = {p[0], 0};
        if (std::strcmp(single, separator) == 0) {
            *p = 0;
            return p[1] ? p + 1 : nullptr;
        }
    }
    return nullptr;
}

int WendariDlg::CreateDirectoryTree(const char* path) {
    CString drive = CString(path).Left(2);
    std::string copy(path);
    CString built;
    char* component = copy.data();
    while (component) {
        char* rest = SplitAtSeparator("\\", component);
        if (*component) {
            built += component;
            // An existing folder or any other failure is left alone.
            if (built != drive) CreateDirectoryA(built, nullptr);
            built += "\\";
        }
        component = rest;
    }
    return 1;
}
