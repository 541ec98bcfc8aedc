// The installers' file toolbox: the program's folder, finding files, copies
// from the installation media into the system and printer-driver
// directories, and deletions at once or at the next restart. A file a copy
// places (or keeps, as done) is also taken off the deletions registered for
// the next restart, so a restart after an uninstall and a new install keeps
// it. Operations answer 1 or 0; after a failed copy or deletion the last
// error is that of the Windows call that failed.
#pragma once

#include "platform/mfc/afxwin.h"

// The two installers carry this class and differ in two operations, so each
// program names its rules once at start-up:
// - DriverInstaller: a copy keeps a target that exists (and counts it as
//   done); a deletion whose attribute write fails answers 0;
// - ApplicationInstaller: a copy replaces the target; a deletion whose
//   attribute write fails deletes nothing and throws the CFileException.
enum class FileRules { DriverInstaller, ApplicationInstaller };

class FileUtility {
public:
    static void UseRules(FileRules rules);

    // The program's folder without drive letter and without final backslash
    // (the root of a drive gives the empty string); `folder` holds 257 bytes.
    int GetModuleFolder(CWinApp* app, char* folder);
    // The drive of the program's path ("D:"), empty when it has none.
    static CString GetModuleDrive(CWinApp* app);
    int FileExists(LPCSTR path);
    // 1 when the file is gone (or never was); 0 when its attributes (see
    // FileRules) or the deletion failed. A file whose status cannot be read
    // is not taken for gone: 0 with the error of that read.
    int DeleteFileForced(LPCSTR path);
    // Deletions of a driver's or the system's file, at once or at the next
    // restart: only while, under the machine's lock, no installed driver or
    // monitor names the file; a file one names is in use (0, access denied).
    int DeleteDriverFile(LPCSTR name);
    int DeleteDriverFileV3(LPCSTR name);
    int DeleteSystemFile(LPCSTR name);
    int DeleteDriverFileV3AtReboot(LPCSTR name);
    int DeleteSystemFileAtReboot(LPCSTR name);
    // Copies the source to the target (an existing target: see FileRules);
    // clears the copy's read-only attribute.
    int CopyFileClearReadOnly(LPCSTR sourceName, LPCSTR targetName, LPCSTR sourceFolder, LPCSTR targetFolder,
                              int* unused);
    // From the program's drive and the given folder into the system directory.
    int CopyToSystemFolder(LPCSTR name, LPCSTR sourceFolder);
    // From the program's drive and the given folder into the printer-driver
    // directory, staged through the temporary folder; replaces the target.
    int CopyToDriverFolder(LPCSTR name, LPCSTR sourceFolder, int* unused);
    // The program folder of the applications: the system drive, "\Program
    // files\" and a relative folder.
    static CString ProgramFolder(LPCSTR appInsDir);
    // From the program's drive and the given folder into the program folder,
    // made first (its last level only). 1 copied, 0 failed; a file or folder
    // that is no bare name or relative folder fails with 123.
    int CopyToProgramFolder(LPCSTR name, LPCSTR sourceFolder, LPCSTR appInsDir);
    // Deletes the file from the program folder, then the folder when it is
    // empty. 0 when the file stays (or a name is refused), else 1.
    int DeleteFromProgramFolder(LPCSTR name, LPCSTR appInsDir);

private:
    static CString SystemFolder();
    static CString DriverFolder();
    int DeleteAtReboot(const CString& path);
    // Takes the deletions of `path` registered for the next restart back
    // (however the path is written there); renames and other files'
    // deletions stay. 1, or 0 with the registry's error.
    int KeepAtReboot(const CString& path);
    // Clears the read-only attribute keeping the times; 0 when it failed.
    int ClearReadOnly(LPCSTR path);
};
