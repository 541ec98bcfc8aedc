// File status through the class library: the times (to the second), size
// and attributes of a file, read and written back; failures to write are
// thrown as CFileException pointers, as the class library does.
#pragma once

#include <ctime>

#include "platform/core/wintypes.h"
#include "platform/mfc/afxwin.h"

class CTime {
public:
    CTime() = default;
    explicit CTime(std::time_t t) : t_(t) {}
    std::time_t GetTime() const { return t_; }
    bool operator==(const CTime& o) const { return t_ == o.t_; }
    bool operator!=(const CTime& o) const { return t_ != o.t_; }

private:
    std::time_t t_ = 0;
};

struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    char m_szFullName[MAX_PATH] = {};
};

class CException : public CObject {
public:
    void Delete() { delete this; }
};

class CFileException : public CException {
public:
    enum { none = 0, genericException = 1, fileNotFound = 2, badPath = 3, accessDenied = 5, sharingViolation = 11 };
    CFileException(int cause = none, LONG osError = -1) : m_cause(cause), m_lOsError(osError) {}
    int m_cause;
    LONG m_lOsError;
};

class CFile : public CObject {
public:
    enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10,
                     archive = 0x20 };
    // FALSE when the file cannot be read.
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
    // Writes the times that are not zero (opening the file for writing), then
    // the attributes; throws CFileException* when either fails.
    static void SetStatus(LPCSTR lpszFileName, const CFileStatus& status);
};
