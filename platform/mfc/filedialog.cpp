// CFileDialog over the A file dialogs.
#include <cstring>

#include "platform/mfc/afxdlgs.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : m_bOpenFileDialog(bOpenFileDialog) {
    m_pParentWnd = pParentWnd;
    if (lpszFilter) {
        // '|' separates the parts; the list ends with an empty part.
        m_filter = lpszFilter;
        // "Text (*.txt)|*.txt|" becomes "Text (*.txt)\0*.txt\0" plus two more nulls, so the list
        // ends in an empty part even without a trailing '|'.
        for (char& c : m_filter)
            if (c == '|') c = '\0';
        m_filter.push_back('\0');
        m_filter.push_back('\0');
    }
    if (lpszDefExt) m_defExt = lpszDefExt;
    // The buffer holds MAX_PATH characters and is zero-filled, so the copied name is always
    // terminated; lpstrFile points into it, so it must not be reallocated.
    m_fileBuffer.assign(MAX_PATH, '\0');
    if (lpszFileName) std::strncpy(m_fileBuffer.data(), lpszFileName, MAX_PATH - 1);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFilter = lpszFilter ? m_filter.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrDefExt = lpszDefExt ? m_defExt.c_str() : nullptr;
    // Explorer style is always added, so a multiple selection comes back as a folder followed by
    // names, each ending in a null.
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
}

INT_PTR CFileDialog::DoModal() {
    // An owner the caller set beforehand is kept.
    if (!m_ofn.hwndOwner) {
        CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
        m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
    }
    // The answer must leave the list's second terminator in place.
    if (m_ofn.lpstrFile && m_ofn.nMaxFile > 0) {
        size_t used = std::strlen(m_ofn.lpstrFile);
        std::memset(m_ofn.lpstrFile + used, 0, m_ofn.nMaxFile - used);
    }
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

std::vector<std::string> CFileDialog::Paths() const {
    std::vector<std::string> out;
    const char* p = m_ofn.lpstrFile;
    if (!p || !*p) return out;
    std::string first = p;
    const char* next = p + first.size() + 1;
    // One path is returned unless multiple selection is on and a second name follows the first
    // inside the buffer; "C:\dir\0a.txt\0b.txt\0\0" gives C:\dir\a.txt and C:\dir\b.txt.
    if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT) || static_cast<DWORD>(next - p) >= m_ofn.nMaxFile || !*next) {
        out.push_back(first);
        return out;
    }
    // A folder followed by names.
    while (static_cast<DWORD>(next - p) < m_ofn.nMaxFile && *next) {
        std::string name = next;
        // A folder that already ends in a backslash, such as a drive root, gets no second one.
        out.push_back(first + (first.empty() || first.back() == '\\' ? "" : "\\") + name);
        next += name.size() + 1;
    }
    return out;
}

CString CFileDialog::GetPathName() const {
    auto paths = Paths();
    return paths.empty() ? CString() : CString(paths.front().c_str());
}

CString CFileDialog::GetFileName() const {
    CString path = GetPathName();
    int slash = path.ReverseFind('\\');
    // A path without a backslash is returned whole.
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // Only the last dot counts, so "a.tar.gz" gives "gz", and a name without a dot gives an empty
    // string.
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

POSITION CFileDialog::GetStartPosition() const {
    // A POSITION holds the index of the next path plus one, so null can stand for the end.
    return Paths().empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    auto paths = Paths();
    // Each call parses the buffer again; pos 1 returns the first path and becomes 2, or null once
    // the last path is returned.
    size_t i = static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1;
    if (!pos || i >= paths.size()) {
        pos = nullptr;
        return CString();
    }
    pos = i + 1 < paths.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(i + 2)) : nullptr;
    return CString(paths[i].c_str());
}
