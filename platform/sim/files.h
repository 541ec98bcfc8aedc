// Files of the simulated machine: Windows paths mapped into the machine's
// root, the standard folders, and the kernel file calls (open, read, write,
// seek, size, attributes) over host files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/access.h"
#include "platform/core/handles.h"
#include "platform/core/wintypes.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Asynchronous-call record; the simulated files complete every call at once
// and only use the offset.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;
static_assert(sizeof(void*) != 8 || sizeof(OVERLAPPED) == 32);

inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_DIRECTORY = 267;

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAW) == 592 && offsetof(WIN32_FIND_DATAW, cFileName) == 44);
static_assert(sizeof(WIN32_FIND_DATAA) == 320 && offsetof(WIN32_FIND_DATAA, cFileName) == 44);
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

enum FINDEX_INFO_LEVELS { FindExInfoStandard = 0, FindExInfoBasic = 1 };
enum FINDEX_SEARCH_OPS { FindExSearchNameMatch = 0, FindExSearchLimitToDirectories = 1 };
inline constexpr DWORD FIND_FIRST_EX_CASE_SENSITIVE = 0x00000001;
inline constexpr DWORD FIND_FIRST_EX_LARGE_FETCH = 0x00000002;

namespace qx::sim {

// The machine's error code for a host errno (a full disk, a quota or a file
// size limit are all ERROR_DISK_FULL).
DWORD ErrorFromErrno(int err);

// Conversions between the programs' code page 932 text and UTF-16.
std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);

// A file opened with CreateFile: the host descriptor, the access asked and
// the sharing it allows others.
struct SimFile : core::KernelObject {
    ~SimFile() override;
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    bool isDirectory = false;
    DWORD shareMode = 0;
    std::filesystem::path hostPath;
};

// Whether the open files of the machine let a new user of the host file
// `host` have `access` (GENERIC_READ/GENERIC_WRITE, DELETE) while it allows
// `shareMode` to them: NO_ERROR or ERROR_SHARING_VIOLATION. For calls that
// replace or delete files as well as for CreateFile.
DWORD CheckSharing(const std::filesystem::path& host, DWORD access, DWORD shareMode);

}  // namespace qx::sim

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);

DWORD GetFileAttributesW(LPCWSTR lpFileName);
DWORD GetFileAttributesA(LPCSTR lpFileName);
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes);
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL DeleteFileW(LPCWSTR lpFileName);
BOOL DeleteFileA(LPCSTR lpFileName);

// Directory search: the last component of the path may hold the wildcards
// '*' and '?', matched without regard to ASCII case. Entries come in name
// order ("." and ".." first in a folder that is not a drive's root); the end
// is FALSE with ERROR_NO_MORE_FILES. A missing folder fails with 3, no match
// with 2. Search handles are closed with FindClose.
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
HANDLE FindFirstFileExA(LPCSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID lpFindFileData,
                        FINDEX_SEARCH_OPS fSearchOp, LPVOID lpSearchFilter, DWORD dwAdditionalFlags);
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

// Folder queries: the length stored (without terminator), or the size needed
// (with terminator) when the buffer is too small.
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize);
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x00000004;

// Copies a file with its last-write time and read-only attribute. An
// existing target fails with 80 under bFailIfExists (also one another run
// makes during the copy: it stays as that run made it) and with 5 when it is
// read-only; files open without the needed sharing fail with 32.
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
// Renames a file in one step; an existing new name fails with 183 unless
// MOVEFILE_REPLACE_EXISTING, and with 5 when it is open without delete
// sharing. With MOVEFILE_DELAY_UNTIL_REBOOT and no new name, registers the
// file's deletion for the next restart (restart_list.h).
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
// Removes an empty folder (145 when it is not empty).
BOOL RemoveDirectoryA(LPCSTR lpPathName);

namespace qx::sim {
// Stores `bytes` as the whole of the machine's file `name`, as the system
// saves a file it writes for a program (a shortcut, an INF's precompiled
// companion, a font resource file): refused as creating the file always
// would be (3 for a missing folder; 5 for a folder, device or read-only
// file; 32 for a file held open without write sharing; 80 for an existing file
// when `mustBeNew`), then replaced whole through a temporary file of the
// machine, so a failed or killed save leaves the old file, or none, and
// never a part. A file that must be new is published only where none
// stands, so of two runs making it one answers 80 and the other's file
// stays. TRUE, or FALSE with the last error (112 for a full disk).
BOOL StoreWholeFile(std::u16string_view name, std::string_view bytes, bool mustBeNew = false);

// Holds the machine's file `name` (code page 932), a copy a program writes
// before it takes another file's place, while this lives: a run ended by
// SIGINT, SIGTERM or SIGHUP, or by ExitNow, removes the file first. Made
// before the copy and ended once it is moved or removed. Where it cannot be
// held (no machine, no free place, a name too long to hold) the copy is left
// to the program's next sweep of its copies.
class HeldMachineCopy {
public:
    explicit HeldMachineCopy(std::string_view name);
    ~HeldMachineCopy();
    HeldMachineCopy(const HeldMachineCopy&) = delete;
    HeldMachineCopy& operator=(const HeldMachineCopy&) = delete;

private:
    int folder_ = -1;
    int hold_ = -1;
};
}  // namespace qx::sim
