/*
 * File operations of the installers on the system, printer-driver and program folders. File names
 * and folders taken from a description are checked with IsSafeFileName or IsSafeRelativeFolder
 * before joining, failing with ERROR_INVALID_NAME. Deletions in the driver and system folders run
 * through UnlessInstalledNames, so a file that an installed driver or monitor names is left in
 * place. A successful copy ends with KeepAtReboot registering the placed file with the machine's
 * restart list. g_rules, set by UseRules and shared by all calls, decides how DeleteFileForced
 * clears the read-only bit and whether CopyFileClearReadOnly overwrites an existing target.
 */
#include "installer/common/fileutility.h"

#include <cstring>
#include <functional>
#include <string>

#include "installer/common/description.h"
#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/core/mbstring.h"
#include "platform/mfc/afxfile.h"
#include "platform/sim/files.h"
#include "platform/sim/restart_list.h"
#include "platform/spooler/files_in_use.h"
#include "platform/spooler/winspool.h"

namespace {

// Driver-installer rules apply until UseRules is called.
FileRules g_rules = FileRules::DriverInstaller;

// A path as the machine's calls take it; empty when it does not convert.
std::u16string Wide(const CString& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0) return {};
    std::u16string wide(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
    // The converted length counts the terminating NUL, which the string does not keep.
    wide.pop_back();
    return wide;
}

// Runs a deletion of a driver's or the system's file while no installed
// driver or monitor names it: a file one names is in use (0, access denied).
int UnlessInstalledNames(const CString& path, const std::function<int()>& deletion) {
    return qx::spooler::UnlessInstalledNames(Wide(path), [&] { return deletion() ? TRUE : FALSE; }) ? 1 : 0;
}

}  // namespace

void FileUtility::UseRules(FileRules rules) { g_rules = rules; }

int FileUtility::GetModuleFolder(CWinApp* app, char* folder) {
    char dir[_MAX_DIR] = {};
    // The help file path stands in for the module path; with no app it is empty. The dir part
    // excludes the drive, so "C:\\Setup\\App.hlp" gives "\\Setup" once the trailing backslash is
    // cut. folder must hold 257 bytes.
    _splitpath(app && app->m_pszHelpFilePath ? app->m_pszHelpFilePath : "", nullptr, dir, nullptr, nullptr);
    std::strncpy(folder, dir, 256);
    folder[256] = 0;
    size_t n = std::strlen(folder);
    if (n > 0 && folder[n - 1] == '\\') folder[n - 1] = 0;
    return 1;
}

CString FileUtility::GetModuleDrive(CWinApp* app) {
    char drive[_MAX_DRIVE] = {};
    // Gives "C:" from the same path, or an empty string when there is no app or no drive.
    _splitpath(app && app->m_pszHelpFilePath ? app->m_pszHelpFilePath : "", drive, nullptr, nullptr, nullptr);
    return CString(drive);
}

int FileUtility::FileExists(LPCSTR path) {
    WIN32_FIND_DATAA data;
    // Wildcards in path match, and so do folders: any match counts as existing.
    HANDLE h = FindFirstFileExA(path, FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FindClose(h);
    return 1;
}

int FileUtility::ClearReadOnly(LPCSTR path) {
    CFileStatus status;
    if (!CFile::GetStatus(path, status)) return 0;
    // Only the read-only bit is cleared; the other attributes are kept.
    status.m_attribute &= static_cast<BYTE>(~CFile::readOnly);
    try {
        CFile::SetStatus(path, status);
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

int FileUtility::DeleteFileForced(LPCSTR path) {
    // A file that does not exist counts as deleted.
    if (!FileExists(path)) return 1;
    // A status that cannot be read says nothing about the file being gone.
    CFileStatus status;
    if (!CFile::GetStatus(path, status)) return 0;
    // Under application rules the exception leaves this function, and DeleteFromProgramFolder
    // catches it.
    if (g_rules == FileRules::ApplicationInstaller) {
        // A failed attribute write reaches the caller as the exception.
        status.m_attribute &= static_cast<BYTE>(~CFile::readOnly);
        CFile::SetStatus(path, status);
    } else if (!ClearReadOnly(path)) {
        return 0;
    }
    return DeleteFileA(path) ? 1 : 0;
}

CString FileUtility::SystemFolder() {
    char buffer[260] = {};
    // If the call fails, the zeroed buffer gives an empty folder.
    GetSystemDirectoryA(buffer, sizeof buffer);
    return CString(buffer);
}

CString FileUtility::DriverFolder() {
    char buffer[260] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(buffer), sizeof buffer, &needed);
    return CString(buffer);
}

int FileUtility::DeleteDriverFile(LPCSTR name) {
    if (!qx::installer::IsSafeFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const CString path = DriverFolder() + "\\" + name;
    // The deletion runs only while no installed driver or monitor names the path; V3 variants use
    // the "3" subfolder.
    return UnlessInstalledNames(path, [&] { return DeleteFileForced(path); });
}

int FileUtility::DeleteDriverFileV3(LPCSTR name) {
    if (!qx::installer::IsSafeFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const CString path = DriverFolder() + "\\3\\" + name;
    return UnlessInstalledNames(path, [&] { return DeleteFileForced(path); });
}

int FileUtility::DeleteSystemFile(LPCSTR name) {
    if (!qx::installer::IsSafeFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const CString path = SystemFolder() + "\\" + name;
    return UnlessInstalledNames(path, [&] { return DeleteFileForced(path); });
}

int FileUtility::DeleteAtReboot(const CString& path) {
    if (!FileExists(path)) return 1;
    // A null target with MOVEFILE_DELAY_UNTIL_REBOOT schedules the deletion for the next restart;
    // a missing file counts as done.
    return MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 1 : 0;
}

int FileUtility::KeepAtReboot(const CString& path) {
    const std::u16string placed = Wide(path);
    if (placed.empty()) return 0;
    if (const LONG rc = qx::sim::KeepAtRestart(placed); rc != ERROR_SUCCESS) {
        // The machine's code becomes the last error, so callers read it as they would a Windows
        // failure.
        SetLastError(static_cast<DWORD>(rc));
        return 0;
    }
    return 1;
}

int FileUtility::DeleteDriverFileV3AtReboot(LPCSTR name) {
    if (!qx::installer::IsSafeFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const CString path = DriverFolder() + "\\3\\" + name;
    return UnlessInstalledNames(path, [&] { return DeleteAtReboot(path); });
}

int FileUtility::DeleteSystemFileAtReboot(LPCSTR name) {
    if (!qx::installer::IsSafeFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const CString path = SystemFolder() + "\\" + name;
    return UnlessInstalledNames(path, [&] { return DeleteAtReboot(path); });
}

int FileUtility::CopyFileClearReadOnly(LPCSTR sourceName, LPCSTR targetName, LPCSTR sourceFolder, LPCSTR targetFolder,
                                       int* unused) {
    if (unused) *unused = 0;
    if (!qx::installer::IsSafeFileName(sourceName) || !qx::installer::IsSafeFileName(targetName)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    CString source = CString(sourceFolder) + "\\" + sourceName;
    CString target = CString(targetFolder) + "\\" + targetName;
    DWORD attributes = GetFileAttributesA(target);
    // CopyFileA cannot overwrite a read-only target, so the bit is cleared before the copy.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) ClearReadOnly(target);
    // Under driver-installer rules an existing target is not overwritten; it is only registered
    // for the restart.
    if (g_rules == FileRules::DriverInstaller && FileExists(target)) return KeepAtReboot(target);
    if (!CopyFileA(source, target, FALSE)) return 0;
    CFileStatus status;
    if (!CFile::GetStatus(target, status)) return 0;
    // The copy carries the source's attributes, so the read-only bit is cleared again on the new
    // file.
    ClearReadOnly(target);
    return KeepAtReboot(target);
}

int FileUtility::CopyToSystemFolder(LPCSTR name, LPCSTR sourceFolder) {
    int unused = 0;
    // sourceFolder is drive-relative, for example "\\Setup\\Sys", and is joined to the module's
    // drive.
    CString source = GetModuleDrive(AfxGetApp()) + sourceFolder;
    return CopyFileClearReadOnly(name, name, source, SystemFolder(), &unused);
}

int FileUtility::CopyToDriverFolder(LPCSTR name, LPCSTR sourceFolder, int* unused) {
    if (unused) *unused = 0;
    if (!qx::installer::IsSafeFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    CString source = GetModuleDrive(AfxGetApp()) + sourceFolder + "\\" + name;
    char temp[260] = {};
    GetTempPathA(sizeof temp, temp);
    // GetTempPathA ends its path with a backslash, so the name is appended directly.
    CString staged = CString(temp) + name;
    // A leftover of an earlier run never stands in for the source: the
    // staged copy is made afresh.
    DWORD stagedAttributes = GetFileAttributesA(staged);
    if (stagedAttributes != INVALID_FILE_ATTRIBUTES) {
        if (stagedAttributes & FILE_ATTRIBUTE_READONLY) ClearReadOnly(staged);
        DeleteFileA(staged);
    }
    if (!CopyFileA(source, staged, FALSE)) return 0;
    CFileStatus status;
    if (!CFile::GetStatus(staged, status)) return 0;
    ClearReadOnly(staged);
    CString target = DriverFolder() + "\\" + name;
    if (GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES) {
        CFileStatus targetStatus;
        if (CFile::GetStatus(target, targetStatus)) {
            // Normal attributes drop read-only, hidden and system. A failure is swallowed and left
            // for CopyFileA to report.
            targetStatus.m_attribute = CFile::normal;
            try {
                CFile::SetStatus(target, targetStatus);
            } catch (CFileException* e) {
                e->Delete();
            }
        }
    }
    BOOL copied = CopyFileA(staged, target, FALSE);
    // The copy's error is saved across the staged file's deletion, so the caller sees the error of
    // the copy.
    DWORD error = GetLastError();
    DeleteFileA(staged);
    SetLastError(error);
    return copied ? KeepAtReboot(target) : 0;
}

CString FileUtility::ProgramFolder(LPCSTR appInsDir) {
    // The drive comes from the system folder: with "C:\\Windows\\system32" and "Tools", the result
    // is "C:\\Program files\\Tools".
    return SystemFolder().Left(2) + "\\Program files\\" + appInsDir;
}

int FileUtility::CopyToProgramFolder(LPCSTR name, LPCSTR sourceFolder, LPCSTR appInsDir) {
    if (!qx::installer::IsSafeRelativeFolder(appInsDir)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    CString target = ProgramFolder(appInsDir);
    // One level only; an existing folder or a failure is left to the copy.
    CreateDirectoryA(target, nullptr);
    int unused = 0;
    return CopyFileClearReadOnly(name, name, GetModuleDrive(AfxGetApp()) + sourceFolder, target, &unused) ? 1 : 0;
}

int FileUtility::DeleteFromProgramFolder(LPCSTR name, LPCSTR appInsDir) {
    if (!qx::installer::IsSafeRelativeFolder(appInsDir) || !qx::installer::IsSafeFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    CString folder = ProgramFolder(appInsDir);
    CString path = folder + "\\" + name;
    try {
        // The deletion's own result is ignored; success is judged by the file's absence at the
        // end.
        DeleteFileForced(path);
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
    // Fails, silently, while the folder holds anything.
    RemoveDirectoryA(folder);
    // Returns 1 whenever the file is gone, whether it was deleted now or was already missing.
    return FileExists(path) ? 0 : 1;
}
