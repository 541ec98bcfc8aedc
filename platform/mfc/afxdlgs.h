// CFileDialog: the open and save file dialogs of the class library, over
// GetOpenFileNameA / GetSaveFileNameA (answered by the window system's
// file-dialog script).
#pragma once

#include <string>

#include "platform/mfc/afxwin.h"
#include "platform/ui/commdlg.h"

// Several files may be chosen (not among the window system's constants).

using POSITION = void*;

class CFileDialog : public CDialog {
public:
    // The filter is "text|pattern|text|pattern||"; the default file name
    // starts the name buffer of 260 bytes (the class library's default).
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
    ~CFileDialog() override = default;

    // IDOK with a chosen path, IDCANCEL otherwise.
    INT_PTR DoModal() override;
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    // The chosen paths one by one (several with OFN_ALLOWMULTISELECT).
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAMEA m_ofn{};
    BOOL m_bOpenFileDialog;

private:
    std::string m_filter;
    std::string m_defExt;
    std::string m_fileBuffer;
    std::vector<std::string> Paths() const;
};
