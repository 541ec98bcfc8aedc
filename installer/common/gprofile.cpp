/*
 * Binds an INI path at construction and sends every read and write through the Windows
 * private-profile functions to that path. The Get*Section* calls reuse the section stored by
 * SetSection, so SetSection must come first; until then they pass an empty section.
 * GetDefaultFolder finds the folder by cutting the bare module name off the full module path.
 * ReadMaxCount chains these steps: it gets the program folder from FileUtility, opens a profile
 * there, takes the section and key names from the string table, and parses the value as a decimal
 * number.
 */
#include "installer/common/gprofile.h"

#include <cstdlib>
#include <cstring>

#include "installer/common/fileutility.h"
#include "installer/common/strings.h"
#include "platform/core/mbstring.h"
#include "platform/core/module.h"
#include "platform/sim/profile.h"

GProfile::GProfile(LPCSTR iniName, LPCSTR folder) {
    CString name;
    if (iniName) {
        name = iniName;
    } else {
        CWinApp* app = AfxGetApp();
        // Without an application object or exe name, the file name is just ".INI".
        name = app && app->m_pszExeName ? app->m_pszExeName : "";
        name += ".INI";
    }
    CString dir = folder ? CString(folder) : GetDefaultFolder();
    // The IsEmpty check guards the last-character index. An empty folder gives "\" plus the name,
    // and "C:\Tools\" gives "C:\Tools\app.INI" without a doubled backslash.
    if (!dir.IsEmpty() && dir[dir.GetLength() - 1] == '\\')
        m_strPath = dir + name;
    else
        m_strPath = dir + "\\" + name;
}

void GProfile::SetSection(LPCSTR section) { m_strSection = section ? section : ""; }

CString GProfile::GetString(LPCSTR section, LPCSTR key, LPCSTR defaultValue) const {
    char buffer[260];
    // Values longer than 259 characters are cut by the buffer. A null default is replaced by ""
    // before the call.
    GetPrivateProfileStringA(section, key, defaultValue ? defaultValue : "", buffer, sizeof buffer, m_strPath);
    return CString(buffer);
}

CString GProfile::GetSectionString(LPCSTR key, LPCSTR defaultValue) const {
    return GetString(m_strSection, key, defaultValue);
}

UINT GProfile::GetInt(LPCSTR section, LPCSTR key, int defaultValue) const {
    // A negative default comes back converted to UINT.
    return GetPrivateProfileIntA(section, key, defaultValue, m_strPath);
}

UINT GProfile::GetSectionInt(LPCSTR key, int defaultValue) const { return GetInt(m_strSection, key, defaultValue); }

BOOL GProfile::WriteString(LPCSTR section, LPCSTR key, LPCSTR value) const {
    return WritePrivateProfileStringA(section, key, value, m_strPath);
}

CString GProfile::GetModuleName(BOOL fullPath) {
    char buffer[256] = {};
    GetModuleFileNameA(AfxGetInstanceHandle(), buffer, sizeof buffer);
    if (fullPath) return CString(buffer);
    // _mbsrchr reads the buffer as multibyte text, so a trail byte that equals a backslash inside
    // a double-byte character is not taken for a separator.
    auto* last = _mbsrchr(reinterpret_cast<unsigned char*>(buffer), '\\');
    return CString(last ? reinterpret_cast<char*>(last) + 1 : buffer);
}

CString GProfile::GetDefaultFolder() {
    CString full = GetModuleName(TRUE);
    // With full path "D:\Setup\inst.exe" (17 characters) and name "inst.exe" (8), this keeps
    // "D:\Setup\" (9), final backslash included.
    return full.Left(full.GetLength() - GetModuleName(FALSE).GetLength());
}

namespace qx::installer {

int ReadMaxCount(CWinApp* app) {
    char folder[257] = {};
    FileUtility files;
    files.GetModuleFolder(app, folder);
    // The drive is put in front because GetModuleFolder gives the folder without its drive letter.
    GProfile start(LoadText(1500), FileUtility::GetModuleDrive(app) + folder);
    char section[261] = {};
    // strncpy never writes the final byte of the zeroed buffer, so the section stays terminated
    // even when the text is 260 characters or longer.
    std::strncpy(section, LoadText(2050), sizeof section - 1);
    start.SetSection(section);
    // strtol gives 0 for a missing or non-numeric value and stops at the first non-digit, so "12x"
    // gives 12.
    return static_cast<int>(std::strtol(start.GetSectionString(LoadText(1502)), nullptr, 10));
}

}  // namespace qx::installer
