// The application installer's main dialog: the install description's
// values that the deployment works from.
#pragma once

#include "installer/common/description.h"
#include "platform/mfc/afxwin.h"

inline constexpr int IDD_WENDARI = 155;

class WendariDlg : public CDialog {
public:
    explicit WendariDlg(CWnd* parent = nullptr);

    // Fills the members below from the model's install description (the
    // uninstall description in uninstall mode). 1 when a description was
    // read, also a missing or empty one; 0 when the model names none.
    int ReadInstallDescription();

    // Makes every missing level of a folder path; an existing level or a
    // failure is left alone. Always 1.
    static int CreateDirectoryTree(const char* path);
    // Cuts `text` at its first character equal to `separator` (double-byte
    // characters compared whole): the rest after it, or null when nothing
    // follows or no separator is found (the text then stays whole).
    static char* SplitAtSeparator(const char* separator, char* text);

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
};
