/*
 * Reads and writes the status of files under the simulated system. A Windows-style name gives its
 * attributes through GetFileAttributesA and is mapped by the current SimSystem to a host path,
 * whose stat supplies the times and the size. GetStatus reports failure as FALSE with the last
 * error set, while SetStatus throws a heap-allocated CFileException carrying the Windows error
 * code.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/core/error.h"
#include "platform/mfc/afxfile.h"
#include "platform/sim/files.h"
#include "platform/sim/paths.h"

namespace {

// Error codes without a cause of their own become genericException; the code itself still travels
// as the exception's OS error.
int CauseOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return CFileException::fileNotFound;
        case ERROR_PATH_NOT_FOUND: return CFileException::badPath;
        case ERROR_ACCESS_DENIED: return CFileException::accessDenied;
        case ERROR_SHARING_VIOLATION: return CFileException::sharingViolation;
        default: return CFileException::genericException;
    }
}

[[noreturn]] void Throw(DWORD error) {
    SetLastError(error);
    // Thrown by pointer, so the catch site owns the exception object and must free it.
    throw new CFileException(CauseOf(error), static_cast<LONG>(error));
}

}  // namespace

BOOL CFile::GetStatus(LPCSTR name, CFileStatus& status) {
    qx::sim::SimSystem* sys = qx::sim::SimSystem::Current();
    if (!sys || !name || !*name) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    DWORD attributes = GetFileAttributesA(name);
    // The last error stays as GetFileAttributesA set it.
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    struct stat st {};
    if (::stat(sys->HostPath(std::string_view(name)).c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    status = CFileStatus{};
    // On the host, st_ctim is the time of the last status change, and it becomes m_ctime.
    status.m_ctime = CTime(st.st_ctim.tv_sec);
    status.m_mtime = CTime(st.st_mtim.tv_sec);
    status.m_atime = CTime(st.st_atim.tv_sec);
    status.m_size = static_cast<ULONGLONG>(st.st_size);
    status.m_attribute = static_cast<BYTE>(attributes & 0xFF);
    std::u16string full = qx::sim::FullWindowsPath(*sys, qx::sim::AnsiToWide(name));
    std::string fullAnsi = qx::sim::WideToAnsi(full);
    // The structure was zeroed above, so the name stays terminated even when it is cut at MAX_PATH
    // - 1.
    std::strncpy(status.m_szFullName, fullAnsi.c_str(), MAX_PATH - 1);
    return TRUE;
}

void CFile::SetStatus(LPCSTR name, const CFileStatus& status) {
    qx::sim::SimSystem* sys = qx::sim::SimSystem::Current();
    if (!sys || !name) Throw(ERROR_FILE_NOT_FOUND);
    DWORD current = GetFileAttributesA(name);
    if (current == INVALID_FILE_ATTRIBUTES) Throw(GetLastError());
    std::filesystem::path host = sys->HostPath(std::string_view(name));
    if (status.m_mtime.GetTime() != 0 || status.m_atime.GetTime() != 0) {
        // Times are written through a handle opened for writing, which a
        // read-only file and a file held without write sharing refuse.
        if (current & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(name, current & ~FILE_ATTRIBUTE_READONLY);
        if (DWORD e = qx::sim::CheckSharing(host, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE)) Throw(e);
        struct timespec times[2];
        // A zero time means leave it as it is. With only mtime given, say 1000, both times become
        // 1000; with only atime given, mtime is omitted.
        times[0].tv_sec = status.m_atime.GetTime() ? status.m_atime.GetTime() : status.m_mtime.GetTime();
        times[0].tv_nsec = status.m_atime.GetTime() || status.m_mtime.GetTime() ? 0 : UTIME_OMIT;
        times[1].tv_sec = status.m_mtime.GetTime();
        times[1].tv_nsec = status.m_mtime.GetTime() ? 0 : UTIME_OMIT;
        ::utimensat(AT_FDCWD, host.c_str(), times, 0);
    }
    // Writing the attributes last also puts back or drops the read-only bit cleared above, as
    // status asks.
    if (!SetFileAttributesA(name, status.m_attribute)) Throw(GetLastError());
}
