// INI-file access for the installers: an object bound to one file, with a
// current section so a reader can set it once and read key after key.
// Every read and write goes to the file through the profile functions.
#pragma once

#include "platform/mfc/afxwin.h"

class GProfile {
public:
    // No name: the program's name with ".INI"; no folder: the program's
    // folder. The path is the folder, a backslash unless the folder ends
    // with one, and the name.
    explicit GProfile(LPCSTR iniName = nullptr, LPCSTR folder = nullptr);
    virtual ~GProfile() = default;

    void SetSection(LPCSTR section);
    // The value (at most 259 characters); the default, or empty, when missing.
    CString GetString(LPCSTR section, LPCSTR key, LPCSTR defaultValue = nullptr) const;
    CString GetSectionString(LPCSTR key, LPCSTR defaultValue = nullptr) const;
    // The value as an unsigned decimal number; the default when missing.
    UINT GetInt(LPCSTR section, LPCSTR key, int defaultValue) const;
    UINT GetSectionInt(LPCSTR key, int defaultValue) const;
    BOOL WriteString(LPCSTR section, LPCSTR key, LPCSTR value) const;

    // The program file's full path, or only its name.
    static CString GetModuleName(BOOL fullPath);
    // The program's folder with its final backslash.
    static CString GetDefaultFolder();

    CString m_strPath;
    CString m_strSection;
};

namespace qx::installer {

// MaxCount of the section Printer of the start-up file Denvik.ini (strings
// 1500, 2050 and 1502) beside the program, on the program's own drive, as a
// decimal number; 0 when missing.
int ReadMaxCount(CWinApp* app);

}  // namespace qx::installer
