// Kernel file calls over host files inside the simulated machine's root.
// Each call that makes, writes, moves or removes a file or folder counts as
// a store of the machine (SimSystem::NoteStored).

#include "platform/sim/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/sim/loaded_modules.h"
#include "platform/sim/machine.h"
#include "platform/sim/devices.h"
#include "platform/sim/paths.h"
#include "platform/sim/restart_list.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/temporary_copy.h"
#include "platform/sim/usbpipe.h"

namespace qx::sim {

// Closes the host descriptor only when one was opened (zero or above); a folder handle from
// OpenFile never sets it.
SimFile::~SimFile() {
    if (fd >= 0) ::close(fd);
}

namespace {

// Open files by host identity, for the sharing rules.
struct OpenEntry {
    // One entry per open data handle, found by host identity (device and inode from fstat), so two
    // paths naming the same file meet here. The access flags hold what this opener does, shareMode
    // what it lets others do. The weak pointer lets the entry lapse once the last reference to its
    // SimFile goes, without any unregister call.
    dev_t dev;
    ino_t ino;
    bool reads, writes, deletes;
    DWORD shareMode;
    std::weak_ptr<SimFile> file;
};
// Guards g_open; OpenFile holds it from its sharing check to RegisterOpenLocked, so two openers
// cannot both pass the check before either is recorded.
std::mutex g_openMutex;
std::vector<OpenEntry> g_open;

// GENERIC_ALL counts as reading, writing and deleting at once.
bool Reads(DWORD access) { return (access & (GENERIC_READ | GENERIC_ALL)) != 0; }
bool Writes(DWORD access) { return (access & (GENERIC_WRITE | GENERIC_ALL)) != 0; }
bool Deletes(DWORD access) { return (access & (DELETE | GENERIC_ALL)) != 0; }

// Callers hold g_openMutex.
// The files the machine records as held open by another process, as open
// entries of their own: read access, sharing reading only.
struct HeldFiles {
    // Names that do not exist on the host are skipped. Each held file acts like a handle that
    // reads and shares reading only, so another opener may read but not write or delete it, and
    // asking for read access is refused unless the new share mode admits reading.
    explicit HeldFiles(SimSystem& sys) {
        for (const auto& name : ReadMachineInfo(sys).heldFiles) {
            struct stat st {};
            if (::stat(sys.HostPath(std::u16string_view(name)).c_str(), &st) == 0)
                entries.push_back({st.st_dev, st.st_ino, true, false, false, FILE_SHARE_READ, {}});
        }
    }
    std::vector<OpenEntry> entries;
};

// Checks both ways: the new access against each existing share mode, and each existing access
// against the new share mode. Example: a handle opened GENERIC_READ with FILE_SHARE_READ only,
// then a second open asking GENERIC_READ with FILE_SHARE_READ passes, but one asking GENERIC_WRITE
// fails with ERROR_SHARING_VIOLATION. The first conflict found decides.
DWORD CheckSharingLocked(const struct stat& st, DWORD access, DWORD shareMode) {
    std::erase_if(g_open, [](const OpenEntry& e) { return e.file.expired(); });
    // Held-file entries carry an empty weak pointer, which counts as expired, so they join only
    // this local copy and never g_open, where the prune above would drop them.
    std::vector<OpenEntry> open = g_open;
    if (SimSystem* sys = SimSystem::Current()) {
        const auto& held = sys->State<HeldFiles>().entries;
        open.insert(open.end(), held.begin(), held.end());
    }
    for (const OpenEntry& e : open) {
        if (e.dev != st.st_dev || e.ino != st.st_ino) continue;
        bool conflict = (Reads(access) && !(e.shareMode & FILE_SHARE_READ)) ||
                        (Writes(access) && !(e.shareMode & FILE_SHARE_WRITE)) ||
                        (Deletes(access) && !(e.shareMode & FILE_SHARE_DELETE)) ||
                        (e.reads && !(shareMode & FILE_SHARE_READ)) ||
                        (e.writes && !(shareMode & FILE_SHARE_WRITE)) ||
                        (e.deletes && !(shareMode & FILE_SHARE_DELETE));
        if (conflict) return ERROR_SHARING_VIOLATION;
    }
    return NO_ERROR;
}

// Callers pass the stat of the opened descriptor, so the entry names the file actually opened
// rather than what the path showed before.
void RegisterOpenLocked(const struct stat& st, DWORD access, DWORD shareMode, const std::shared_ptr<SimFile>& file) {
    g_open.push_back({st.st_dev, st.st_ino, Reads(access), Writes(access), Deletes(access), shareMode, file});
}

}  // namespace

// A path that lstat cannot see has no handles and so no conflict. Takes g_openMutex itself, so a
// caller that already holds it must use CheckSharingLocked instead.
DWORD CheckSharing(const std::filesystem::path& host, DWORD access, DWORD shareMode) {
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) return NO_ERROR;
    std::lock_guard<std::mutex> lock(g_openMutex);
    return CheckSharingLocked(st, access, shareMode);
}

// Errors not listed fall back to ERROR_INVALID_FUNCTION. ELOOP is what O_NOFOLLOW answers for a
// link, so a link reads as access denied.
DWORD ErrorFromErrno(int err) {
    switch (err) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ELOOP: return ERROR_ACCESS_DENIED;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_INVALID_NAME;
        default: return ERROR_INVALID_FUNCTION;
    }
}

}  // namespace qx::sim

namespace {

using qx::sim::ErrorFromErrno;
using qx::sim::SimFile;
using qx::sim::SimSystem;

constexpr char16_t kWindowsDirectory[] = u"C:\\Windows";
constexpr char16_t kSystemDirectory[] = u"C:\\Windows\\System32";
constexpr char16_t kTempPath[] = u"C:\\Windows\\Temp\\";

// Which of 2 (file not found) or 3 (path not found) fits a missing path.
DWORD MissingError(const std::filesystem::path& host) {
    // A missing last part in an existing folder answers 2, a missing folder on the way answers 3.
    // Example: with C:\a present, C:\a\b.txt answers 2 and C:\x\b.txt answers 3.
    std::error_code ec;
    return std::filesystem::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Without a current machine, every call here fails with error 3.
SimSystem* SystemOrFail() {
    SimSystem* sys = SimSystem::Current();
    if (!sys) SetLastError(ERROR_PATH_NOT_FOUND);
    return sys;
}

// Answers a fixed text into a caller's buffer with the folder-query protocol.
template <class Ch>
DWORD CopyOut(const std::basic_string<Ch>& text, Ch* buffer, DWORD size) {
    // Too small a buffer (or none) gets nothing written and the count with the terminator; success
    // gives the count without it. Example: "C:\Windows" is 10 units; a size of 10 answers 11, a
    // size of 11 gets the text and a 0 and answers 10.
    DWORD need = static_cast<DWORD>(text.size());
    if (!buffer || size <= need) return need + 1;
    std::memcpy(buffer, text.data(), text.size() * sizeof(Ch));
    buffer[need] = 0;
    return need;
}

// A null name becomes an empty one, which the callers turn into their own empty-name error.
std::u16string WideArg(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }
std::u16string AnsiArg(LPCSTR s) { return s ? qx::sim::AnsiToWide(s) : std::u16string(); }

// Any handle that is not a SimFile (a find handle, a port, a pipe) fails here with
// ERROR_INVALID_HANDLE.
std::shared_ptr<SimFile> FileOf(HANDLE h) {
    auto file = qx::core::LookupHandleAs<SimFile>(h);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Read-only means the owner's write bit is clear; SetAttributes sets and clears it the same way.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Order matters: port names and USB pipes are tried before the empty-name and disposition checks,
// so they take none of those checks, and any other "\\.\" name is refused afterwards. Only regular
// files get a data handle, and only folders opened with FILE_FLAG_BACKUP_SEMANTICS get a folder
// handle.
HANDLE OpenFile(const std::u16string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return INVALID_HANDLE_VALUE;
    if (std::string port = qx::sim::PortName(name); !port.empty()) return qx::sim::OpenPort(port, access);
    if (std::optional<HANDLE> pipe = qx::sim::OpenUsbPipe(name, access, flags)) return *pipe;
    if (name.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The five dispositions lie in one run of values from CREATE_NEW to TRUNCATE_EXISTING;
    // anything outside it is refused.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Access asking neither for reading nor for writing still opens the host file read-only below,
    // but the handle then allows neither ReadFile nor WriteFile.
    const bool wantRead = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
    const bool wantWrite = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    if (name.size() >= 4 && name.compare(0, 4, u"\\\\.\\") == 0) {
        // Device names ("\\.\COM1") name no file of the machine.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::filesystem::path host = sys->HostPath(std::u16string_view(name));

    // From the sharing check to the registration of the new handle.
    std::lock_guard<std::mutex> openLock(qx::sim::g_openMutex);
    struct stat st {};
    // lstat, not stat: a link is seen as itself and refused below as neither folder nor regular
    // file.
    const bool existed = ::lstat(host.c_str(), &st) == 0;
    if (existed) {
        // The folder handle gets no descriptor and no g_open entry, so sharing rules never apply
        // to folders and reads through it fail in Transfer.
        if (S_ISDIR(st.st_mode)) {
            // A folder opens only for its own handle, never for data.
            if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
                disposition == TRUNCATE_EXISTING) {
                SetLastError(disposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
                return INVALID_HANDLE_VALUE;
            }
            auto file = std::make_shared<SimFile>();
            file->isDirectory = true;
            file->hostPath = host;
            // OPEN_ALWAYS on something already there reports ERROR_ALREADY_EXISTS while still
            // succeeding, as for files below.
            SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : NO_ERROR);
            return qx::core::AddHandle(file);
        }
        if (!S_ISREG(st.st_mode)) {
            // Devices, pipes and links of the host are not part of the machine.
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (disposition == CREATE_NEW) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        // A read-only file refuses any write or truncation before sharing is looked at, so such a
        // request answers 5 even where it would also conflict.
        if ((wantWrite || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && IsReadOnly(st)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // Only an existing file has handles to conflict with; a new one is made with O_EXCL below.
        if (DWORD e = qx::sim::CheckSharingLocked(st, access, share)) {
            SetLastError(e);
            return INVALID_HANDLE_VALUE;
        }
    } else {
        if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
            SetLastError(MissingError(host));
            return INVALID_HANDLE_VALUE;
        }
        std::error_code ec;
        // A create disposition still needs the parent folder; without it the answer is 3.
        if (!std::filesystem::is_directory(host.parent_path(), ec)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    // Checked after the existence tests, so a missing file answers 2 or 3 and a read-only one
    // answers 5 before this 87.
    if (disposition == TRUNCATE_EXISTING && !wantWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    // O_NONBLOCK keeps the open of a FIFO put in place after the lstat from waiting for a writer,
    // and fstat below then refuses it; the flag is cleared once the file is known to be regular.
    int oflags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    oflags |= wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    // O_EXCL makes a file created by another opener since the lstat fail with EEXIST, which
    // answers ERROR_FILE_EXISTS.
    if (!existed) oflags |= O_CREAT | O_EXCL;
    // O_TRUNC needs a write mode, so truncation opens the host file writable even for read-only
    // access. Example: GENERIC_READ with CREATE_ALWAYS on an existing file opens O_RDWR | O_TRUNC,
    // yet the handle's canWrite stays false.
    if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)) {
        oflags = (oflags & ~(O_RDONLY | O_WRONLY | O_RDWR)) | (wantRead ? O_RDWR : O_WRONLY) | O_TRUNC;
    }
    // A new file asked for as read-only gets no write bits; the creating open may still write it,
    // as POSIX allows, and the process umask trims both modes.
    mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    int fd = ::open(host.c_str(), oflags, mode);
    if (fd < 0) {
        // ENOENT here means the path vanished meanwhile, so it gets the same 2 or 3 as a missing
        // path found above.
        SetLastError(errno == ENOENT ? MissingError(host) : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat opened {};
    // Checks the file actually opened, not the one lstat saw.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Only a created or truncated file counts as a store; opening an existing file as it stands
    // does not.
    if (oflags & (O_CREAT | O_TRUNC)) sys->NoteStored();
    auto file = std::make_shared<SimFile>();
    file->fd = fd;
    file->canRead = wantRead;
    file->canWrite = wantWrite;
    file->shareMode = share;
    file->hostPath = host;
    qx::sim::RegisterOpenLocked(opened, access, share, file);
    // Only CREATE_ALWAYS and OPEN_ALWAYS report an existing file through the last error while
    // succeeding.
    const bool reportsExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : NO_ERROR);
    return qx::core::AddHandle(file);
}

// A folder answers FILE_ATTRIBUTE_DIRECTORY, plus read-only where its owner write bit is clear; a
// regular file answers read-only or archive, never both. Links and devices fail with 5.
DWORD Attributes(const std::u16string& name) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return INVALID_FILE_ATTRIBUTES;
    if (name.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::filesystem::path host = sys->HostPath(std::u16string_view(name));
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) {
        SetLastError(MissingError(host));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | (IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : 0);
    if (!S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_FILE_ATTRIBUTES;
    }
    return IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
}

BOOL SetAttributes(const std::u16string& name, DWORD attributes) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return FALSE;
    std::filesystem::path host = sys->HostPath(std::u16string_view(name));
    struct stat st {};
    if (name.empty() || ::lstat(host.c_str(), &st) != 0) {
        SetLastError(name.empty() ? ERROR_PATH_NOT_FOUND : MissingError(host));
        return FALSE;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Read-only is the one attribute the machine keeps: the owner's write bit.
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears all three write bits, clearing it restores only the owner's.
    // Example: 0664 becomes 0444, and clearing then gives 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    if (::chmod(host.c_str(), mode) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    // Counts as a store even when the mode did not change.
    sys->NoteStored();
    return TRUE;
}

// Anything already at the path, file or folder, answers ERROR_ALREADY_EXISTS; a missing parent
// answers 3. The new folder's mode is trimmed by the umask.
BOOL MakeDirectory(const std::u16string& name) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return FALSE;
    std::filesystem::path host = sys->HostPath(std::u16string_view(name));
    struct stat st {};
    if (name.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (::lstat(host.c_str(), &st) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::mkdir(host.c_str(), 0755) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FALSE;
    }
    sys->NoteStored();
    return TRUE;
}

BOOL RemoveFile(const std::u16string& name) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return FALSE;
    std::filesystem::path host = sys->HostPath(std::u16string_view(name));
    struct stat st {};
    if (name.empty() || ::lstat(host.c_str(), &st) != 0) {
        SetLastError(name.empty() ? ERROR_PATH_NOT_FOUND : MissingError(host));
        return FALSE;
    }
    // Only a writable regular file that is not a loaded module may go; folders, links and
    // read-only files answer 5.
    if (!S_ISREG(st.st_mode) || IsReadOnly(st) || qx::sim::IsLoadedModule(qx::sim::FullWindowsPath(*sys, name))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::lock_guard<std::mutex> openLock(qx::sim::g_openMutex);
    // Deleting asks DELETE access and shares everything, so it conflicts only with a handle opened
    // without FILE_SHARE_DELETE, such as one sharing reading only, or a held file. The lock stays
    // held through unlink, so no new handle can register in between.
    if (DWORD e = qx::sim::CheckSharingLocked(st, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
        SetLastError(e);
        return FALSE;
    }
    if (::unlink(host.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    sys->NoteStored();
    return TRUE;
}

// Stores the full Windows path, so later relative names resolve from it even if the machine's
// current folder moves. An empty name answers 87; a file or a link answers ERROR_DIRECTORY.
BOOL ChangeDirectory(const std::u16string& name) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return FALSE;
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string full = qx::sim::FullWindowsPath(*sys, name);
    std::filesystem::path host = sys->HostPath(std::u16string_view(full));
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) {
        SetLastError(MissingError(host));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    sys->currentDirectory = full;
    return TRUE;
}

std::u16string CurrentDirectory() {
    SimSystem* sys = SimSystem::Current();
    // Without a machine the current folder reads as the root of drive C.
    return sys ? qx::sim::FullWindowsPath(*sys, sys->currentDirectory) : std::u16string(u"C:\\");
}

void EnsureFolders() {
    // Runs before each standard folder query below and does nothing without a machine.
    if (SimSystem* sys = SimSystem::Current()) qx::sim::EnsureStandardFolders(*sys);
}

}  // namespace

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    // The security attributes and template handle are taken but not used.
    return OpenFile(WideArg(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    return OpenFile(AnsiArg(lpFileName), dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

namespace {

// Moves bytes between the buffer and a pipe, a port or a file: at the
// file's position, or at the overlapped block's offset. `Byte` is const for
// a write. A read stops at the end of the file; a failed write reports the
// bytes it wrote.
template <typename Byte>
BOOL Transfer(HANDLE hFile, Byte* buffer, DWORD size, LPDWORD transferred, LPOVERLAPPED overlapped) {
    // The count is zeroed first, so a failure reports 0 bytes except where a write fails partway.
    constexpr bool kWrite = std::is_const_v<Byte>;
    if (transferred) *transferred = 0;
    if (auto pipe = qx::core::LookupHandleAs<qx::sim::UsbPipe>(hFile)) {
        if constexpr (kWrite) return pipe->Write(buffer, size, transferred, overlapped);
        else return pipe->Read(buffer, size, transferred, overlapped);
    }
    // A port has no file position; the overlapped block is not passed on.
    if (auto dev = qx::core::LookupHandleAs<qx::sim::SimDevice>(hFile)) {
        DWORD done = 0;
        BOOL ok;
        if constexpr (kWrite) ok = qx::sim::WritePort(*dev, buffer, size, &done);
        else ok = qx::sim::ReadPort(*dev, buffer, size, &done);
        if (transferred) *transferred = done;
        return ok;
    }
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    if (file->isDirectory) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // The handle's own rights decide, not the host descriptor's mode, which may be wider after a
    // truncating open.
    if (!(kWrite ? file->canWrite : file->canRead)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A null buffer is accepted only for a transfer of zero bytes, which then succeeds with 0.
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if constexpr (kWrite) {
        // The injected failure answers as the host would with that errno, before any byte is
        // written.
        if (int err = qx::sim::InjectedWriteFailure()) {
            SetLastError(ErrorFromErrno(err));
            return FALSE;
        }
    }
    DWORD done = 0;
    // The overlapped offset is a 64-bit position built from two halves. Example: OffsetHigh 1 and
    // Offset 16 give 4294967312. With pread and pwrite the file's own position stays where it was;
    // without an overlapped block, read and write move it.
    off_t at = overlapped ? static_cast<off_t>((uint64_t(overlapped->OffsetHigh) << 32) | overlapped->Offset) : 0;
    // Short reads and writes are repeated until the whole size is done; a read stops early only at
    // the end of the file.
    while (done < size) {
        ssize_t n;
        if constexpr (kWrite)
            n = overlapped ? ::pwrite(file->fd, buffer + done, size - done, at + done)
                           : ::write(file->fd, buffer + done, size - done);
        else
            n = overlapped ? ::pread(file->fd, buffer + done, size - done, at + done)
                           : ::read(file->fd, buffer + done, size - done);
        // An interrupted call is retried. A failed read answers ERROR_READ_FAULT with 0 bytes
        // reported; a failed write keeps ERROR_DISK_FULL and turns other errors into
        // ERROR_WRITE_FAULT, reporting the bytes already written.
        if (n < 0) {
            if (errno == EINTR) continue;
            if (!kWrite) {
                SetLastError(ERROR_READ_FAULT);
                return FALSE;
            }
            const DWORD error = ErrorFromErrno(errno);
            SetLastError(error == ERROR_DISK_FULL ? error : ERROR_WRITE_FAULT);
            if (transferred) *transferred = done;
            return FALSE;
        }
        if (n == 0 && !kWrite) break;
        done += static_cast<DWORD>(n);
    }
    if (transferred) *transferred = done;
    // The count is also left in InternalHigh for a caller that reads it from the overlapped block.
    if (overlapped) overlapped->InternalHigh = done;
    // A write of zero bytes does not count as a store.
    if (kWrite && done > 0)
        if (SimSystem* sys = SimSystem::Current()) sys->NoteStored();
    return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
    return Transfer(hFile, static_cast<char*>(lpBuffer), nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
    return Transfer(hFile, static_cast<const char*>(lpBuffer), nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                    lpOverlapped);
}

namespace {
// FILE_END measures from the size fstat reports now; a target past the end is allowed, one below
// zero is refused with ERROR_NEGATIVE_SEEK and the position stays. Example: a 100-byte file with
// FILE_END and -10 gives 90.
bool Seek(HANDLE hFile, int64_t distance, DWORD method, int64_t* newPosition) {
    auto file = FileOf(hFile);
    if (!file) return false;
    if (file->isDirectory) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(file->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st {};
        ::fstat(file->fd, &st);
        base = st.st_size;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int64_t target = base + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    ::lseek(file->fd, static_cast<off_t>(target), SEEK_SET);
    *newPosition = target;
    return true;
}
}  // namespace

// With a high part the two halves form one 64-bit distance (high -1 with low 0xFFFFFFF6 gives
// -10); the new position's high half goes back through the same pointer.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    // Without a high part the distance is a signed 32-bit number.
    int64_t distance = lpDistanceToMoveHigh
                           ? static_cast<int64_t>((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) |
                                                  uint32_t(lDistanceToMove))
                           : lDistanceToMove;
    int64_t pos = 0;
    if (!Seek(hFile, distance, dwMoveMethod, &pos)) return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(pos >> 32);
    // Success clears the last error, so a position whose low half equals INVALID_SET_FILE_POINTER
    // can be told apart from a failure.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    int64_t size = 0;
    if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(uint64_t(size) >> 32);
    // A size whose low part is all ones is told apart by the last error.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size);
}

// A folder handle answers size 0. An out pointer that is null is refused only after the handle and
// fstat are checked.
BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto file = FileOf(hFile);
    if (!file) return FALSE;
    if (file->isDirectory) {
        if (lpFileSize) *lpFileSize = 0;
        return TRUE;
    }
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpFileSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpFileSize = st.st_size;
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) { return Attributes(WideArg(lpFileName)); }
DWORD GetFileAttributesA(LPCSTR lpFileName) { return Attributes(AnsiArg(lpFileName)); }
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD a) { return SetAttributes(WideArg(lpFileName), a); }
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD a) { return SetAttributes(AnsiArg(lpFileName), a); }
BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) { return MakeDirectory(WideArg(lpPathName)); }
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) { return MakeDirectory(AnsiArg(lpPathName)); }
BOOL DeleteFileW(LPCWSTR lpFileName) { return RemoveFile(WideArg(lpFileName)); }
BOOL DeleteFileA(LPCSTR lpFileName) { return RemoveFile(AnsiArg(lpFileName)); }

// Each query makes sure the standard folders exist before naming them; the ANSI forms convert the
// text first, so the count is that of the ANSI text.
UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    EnsureFolders();
    return CopyOut(std::u16string(kSystemDirectory), lpBuffer, uSize);
}
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    EnsureFolders();
    return CopyOut(qx::sim::WideToAnsi(kSystemDirectory), lpBuffer, uSize);
}
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    EnsureFolders();
    return CopyOut(std::u16string(kWindowsDirectory), lpBuffer, uSize);
}
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    EnsureFolders();
    return CopyOut(qx::sim::WideToAnsi(kWindowsDirectory), lpBuffer, uSize);
}
// GetTempPath takes its size before its buffer, unlike the other queries; the path it answers ends
// with a backslash.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    EnsureFolders();
    return CopyOut(std::u16string(kTempPath), lpBuffer, nBufferLength);
}
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    EnsureFolders();
    return CopyOut(qx::sim::WideToAnsi(kTempPath), lpBuffer, nBufferLength);
}
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    return CopyOut(qx::sim::WideToAnsi(CurrentDirectory()), lpBuffer, nBufferLength);
}
BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) { return ChangeDirectory(WideArg(lpPathName)); }
BOOL SetCurrentDirectoryA(LPCSTR lpPathName) { return ChangeDirectory(AnsiArg(lpPathName)); }

// ---- Directory search -----------------------------------------------------

namespace {

// A folder keeps size 0; the times come straight from lstat.
struct FoundEntry {
    std::u16string name;
    DWORD attributes = 0;
    uint64_t size = 0;
    FILETIME created{}, accessed{}, written{};
};

// Search builds every entry at once; next is the index FindNext hands out, and FindFirst has
// already taken index 0.
struct FindObject : qx::core::KernelObject {
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

// Folds only ASCII a to z; any other unit compares as it is, so "É" and "é" differ.
char16_t FoldUnit(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// '*' takes any run of characters, '?' any one.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view name) {
    // On a mismatch after a '*', the star takes one more unit of the name and matching resumes
    // just after it. Example: "*.txt" against "a.b.txt" fails at the first '.' tried, retries from
    // each later unit, and matches once the star has taken "a.b".
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || FoldUnit(pattern[p]) == FoldUnit(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Trailing stars match nothing, so "a*" matches "a".
    return p == pattern.size();
}

// 11644473600 is the count of seconds from 1601 to the Unix epoch. Example: tv_sec 0 and tv_nsec 0
// give 116444736000000000, split into a low and a high DWORD.
FILETIME ToFileTime(const struct timespec& ts) {
    // 100-nanosecond steps since 1601-01-01.
    uint64_t t = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + static_cast<uint64_t>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

std::u16string FromUtf8Name(const std::string& name) {
    // The first call only measures; a name that converts to nothing (n of zero or below) gives an
    // empty name.
    int n = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(std::max(n, 0)), u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), out.data(), n);
    return out;
}

bool Describe(const std::filesystem::path& host, std::u16string name, FoundEntry& entry) {
    struct stat st {};
    // lstat again, so links and devices are left out of listings.
    if (::lstat(host.c_str(), &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) return false;
    entry.name = std::move(name);
    if (S_ISDIR(st.st_mode)) {
        entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        entry.attributes = IsReadOnly(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
        entry.size = static_cast<uint64_t>(st.st_size);
    }
    // The creation time is the host's status-change time, the nearest time stat offers.
    entry.created = ToFileTime(st.st_ctim);
    entry.accessed = ToFileTime(st.st_atim);
    entry.written = ToFileTime(st.st_mtim);
    return true;
}

template <class Data>
void FillHead(Data* data, const FoundEntry& e) {
    data->dwFileAttributes = e.attributes;
    data->ftCreationTime = e.created;
    data->ftLastAccessTime = e.accessed;
    data->ftLastWriteTime = e.written;
    data->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(e.size);
    data->dwReserved0 = data->dwReserved1 = 0;
}

void Fill(LPWIN32_FIND_DATAA data, const FoundEntry& e) {
    // Everything is zeroed first, so a name cut to MAX_PATH - 1 bytes stays terminated and the
    // short name stays empty.
    std::memset(data, 0, sizeof *data);
    FillHead(data, e);
    std::string name = qx::sim::WideToAnsi(e.name);
    std::memcpy(data->cFileName, name.data(), std::min<size_t>(name.size(), MAX_PATH - 1));
}

// The pattern is the part after the last separator: "C:\dir\*.txt" searches "C:\dir\", "C:*.txt"
// searches "C:", a bare "*.txt" searches ".". An empty path or one ending in a separator answers
// 2, and "*.*" becomes "*" so names without a dot match.
std::shared_ptr<FindObject> Search(const std::u16string& path) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return nullptr;
    size_t cut = path.find_last_of(u"\\/");
    if (path.empty() || cut == path.size() - 1) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::u16string folder;
    std::u16string pattern;
    if (cut != std::u16string::npos) {
        folder = path.substr(0, cut + 1);
        pattern = path.substr(cut + 1);
    } else if (path.size() >= 2 && path[1] == u':') {
        folder = path.substr(0, 2);
        pattern = path.substr(2);
    } else {
        folder = u".";
        pattern = path;
    }
    if (pattern == u"*.*") pattern = u"*";
    std::u16string folderWin = qx::sim::FullWindowsPath(*sys, folder);
    std::filesystem::path hostFolder = sys->HostPath(std::u16string_view(folderWin));
    std::error_code ec;
    // is_directory follows links and is_symlink does not, so a link to a folder is refused with 3.
    if (!std::filesystem::is_directory(hostFolder, ec) || std::filesystem::is_symlink(hostFolder, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    auto found = std::make_shared<FindObject>();
    std::vector<FoundEntry> named;
    // "." and ".." are listed first and everywhere except a drive root ("C:\", three units); both
    // take the searched folder's own status.
    const bool driveRoot = folderWin.size() == 3 && folderWin[1] == u':';
    if (!driveRoot) {
        for (const char16_t* dot : {u".", u".."}) {
            FoundEntry e;
            if (WildcardMatch(pattern, dot) && Describe(hostFolder, dot, e)) found->entries.push_back(e);
        }
    }
    // An error while listing ends the listing quietly with what was found so far.
    for (std::filesystem::directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::u16string name = FromUtf8Name(it->path().filename().string());
        FoundEntry e;
        if (WildcardMatch(pattern, name) && Describe(it->path(), name, e)) named.push_back(std::move(e));
    }
    // Names are sorted with case folded; std::sort is not stable, so names differing only in case
    // come in no set order. The dot entries stay ahead because they were placed first.
    std::sort(named.begin(), named.end(), [](const FoundEntry& a, const FoundEntry& b) {
        return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                            [](char16_t x, char16_t y) { return FoldUnit(x) < FoldUnit(y); });
    });
    for (auto& e : named) found->entries.push_back(std::move(e));
    // No match gives no handle and ERROR_FILE_NOT_FOUND.
    if (found->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return found;
}

template <class Data>
HANDLE FindFirst(const std::u16string& path, Data* data) {
    // A null buffer is refused before any search is made.
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto found = Search(path);
    if (!found) return INVALID_HANDLE_VALUE;
    Fill(data, found->entries[found->next++]);
    SetLastError(NO_ERROR);
    return qx::core::AddHandle(found);
}

template <class Data>
BOOL FindNext(HANDLE h, Data* data) {
    auto found = qx::core::LookupHandleAs<FindObject>(h);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The end of the list is reported before a null buffer is looked at.
    if (found->next >= found->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Fill(data, found->entries[found->next++]);
    return TRUE;
}

// The level and search op are only checked; FindFirst receives neither.
bool ValidLevels(FINDEX_INFO_LEVELS level, FINDEX_SEARCH_OPS op) {
    if ((level != FindExInfoStandard && level != FindExInfoBasic) ||
        (op != FindExSearchNameMatch && op != FindExSearchLimitToDirectories)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    return FindFirst(AnsiArg(lpFileName), lpFindFileData);
}
HANDLE FindFirstFileExA(LPCSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID lpFindFileData,
                        FINDEX_SEARCH_OPS fSearchOp, LPVOID, DWORD) {
    if (!ValidLevels(fInfoLevelId, fSearchOp)) return INVALID_HANDLE_VALUE;
    return FindFirst(AnsiArg(lpFileName), static_cast<LPWIN32_FIND_DATAA>(lpFindFileData));
}
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) { return FindNext(hFindFile, lpFindFileData); }
BOOL FindClose(HANDLE hFindFile) {
    // Only find handles close here; a file handle given to FindClose fails with
    // ERROR_INVALID_HANDLE.
    if (!qx::core::LookupHandleAs<FindObject>(hFindFile) || !qx::core::RemoveHandle(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- copying, moving, folders

namespace {

// Whether the file at `dst` may be written whole, as creating it always
// would be allowed: 0, or the refusal's error (80 for an existing file under
// `failIfExists`, 5 for a folder, device or read-only file, 32 for a file
// another handle holds open without write sharing, 3 for a missing folder).
// `existing` receives the status of a file that is there (zeroed otherwise).
DWORD StoreRefusal(const std::filesystem::path& dst, bool failIfExists, struct stat& existing) {
    // stat follows links, so a link to a regular file is judged by that file. Sharing asks write
    // access while sharing reading only: another handle that writes, deletes or does not share
    // writing refuses it. Example: a handle opened GENERIC_WRITE sharing reading and writing
    // answers 32.
    if (::stat(dst.c_str(), &existing) != 0) {
        existing = {};
        std::error_code ec;
        return std::filesystem::is_directory(dst.parent_path(), ec) ? NO_ERROR : ERROR_PATH_NOT_FOUND;
    }
    if (failIfExists) return ERROR_FILE_EXISTS;
    if (!S_ISREG(existing.st_mode) || IsReadOnly(existing)) return ERROR_ACCESS_DENIED;
    return qx::sim::CheckSharing(dst, GENERIC_WRITE, FILE_SHARE_READ);
}

BOOL CopyOne(const std::u16string& from, const std::u16string& to, BOOL failIfExists) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return FALSE;
    if (from.empty() || to.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::filesystem::path src = sys->HostPath(std::u16string_view(from));
    std::filesystem::path dst = sys->HostPath(std::u16string_view(to));
    struct stat st {}, dt {};
    // Failing here runs stat a second time only to tell a missing source (2 or 3) from one that is
    // not a regular file (5).
    if (::stat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(::stat(src.c_str(), &st) != 0 ? MissingError(src) : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Reading the source while sharing reading only, so a handle that writes or deletes it, or one
    // not sharing reading, refuses the copy with 32.
    if (DWORD e = qx::sim::CheckSharing(src, GENERIC_READ, FILE_SHARE_READ)) {
        SetLastError(e);
        return FALSE;
    }
    if (DWORD e = StoreRefusal(dst, failIfExists, dt)) {
        SetLastError(e);
        return FALSE;
    }
    // st_nlink is zero only for a missing target, since StoreRefusal zeroes it; otherwise a target
    // that is the source itself answers 32.
    if (dt.st_nlink && st.st_dev == dt.st_dev && st.st_ino == dt.st_ino) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // The copy is written beside the target and renamed over it once whole,
    // so a failed copy (a full disk) leaves the old target and no part of a
    // file; under `failIfExists` it is published only as a new file, so a
    // target another run made meanwhile stays and the answer is 80. It keeps
    // the source's last-write time and read-only attribute.
    int source = qx::sim::OpenRegular(src, O_RDONLY);
    if (source < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The source's permission bits carry its read-only attribute over to the copy.
    qx::sim::ReplaceOptions options = qx::sim::MachineFileOptions(*sys, static_cast<mode_t>(st.st_mode & 07777));
    options.mustBeNew = failIfExists != FALSE;
    int err = qx::sim::ReplaceFile(
        dst,
        [&](int fd) {
            // Returns 0 or an errno; the access and write times of the source are set on the copy
            // before it takes the target's name.
            if (int e = qx::sim::CopyContent(source, fd)) return e;
            struct timespec times[2] = {st.st_atim, st.st_mtim};
            return ::futimens(fd, times) == 0 ? 0 : errno;
        },
        options);
    ::close(source);
    // Under failIfExists a target made meanwhile fails with EEXIST, which ErrorFromErrno turns
    // into 80.
    if (err) {
        SetLastError(ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

BOOL MoveOne(const std::u16string& from, LPCWSTR to, DWORD flags) {
    // Delay-until-reboot supports only deletion (no target); a move with a target answers
    // ERROR_NOT_SUPPORTED.
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        if (to) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        return qx::sim::DeleteAtRestart(from);
    }
    // A null target without delay deletes under RemoveFile's rules.
    if (!to) return RemoveFile(from);
    SimSystem* sys = SystemOrFail();
    if (!sys) return FALSE;
    std::filesystem::path src = sys->HostPath(std::u16string_view(from));
    std::filesystem::path dst = sys->HostPath(std::u16string_view(std::u16string(to)));
    struct stat st {}, dt {};
    // lstat: a link is moved as itself.
    if (::lstat(src.c_str(), &st) != 0) {
        SetLastError(MissingError(src));
        return FALSE;
    }
    const bool replacing = ::lstat(dst.c_str(), &dt) == 0;
    // An existing target without MOVEFILE_REPLACE_EXISTING answers 183.
    if (replacing && !(flags & MOVEFILE_REPLACE_EXISTING)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // A file that another handle holds open without delete sharing cannot be replaced.
    if (replacing &&
        qx::sim::CheckSharing(dst, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) != NO_ERROR) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The source's conflict answers 32, unlike the target's, which answers 5.
    if (DWORD e = qx::sim::CheckSharing(src, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
        SetLastError(e);
        return FALSE;
    }
    // A rename across host file systems fails with EXDEV, which maps to ERROR_INVALID_FUNCTION.
    if (::rename(src.c_str(), dst.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    sys->NoteStored();
    return TRUE;
}

// Removes only an empty folder; one with entries answers ERROR_DIR_NOT_EMPTY, a file or link
// ERROR_DIRECTORY.
BOOL RemoveFolder(const std::u16string& name) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return FALSE;
    std::filesystem::path host = sys->HostPath(std::u16string_view(name));
    struct stat st {};
    if (name.empty() || ::lstat(host.c_str(), &st) != 0) {
        SetLastError(name.empty() ? ERROR_PATH_NOT_FOUND : MissingError(host));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (::rmdir(host.c_str()) != 0) {
        SetLastError(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFromErrno(errno));
        return FALSE;
    }
    sys->NoteStored();
    return TRUE;
}

}  // namespace

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    return CopyOne(WideArg(lpExistingFileName), WideArg(lpNewFileName), bFailIfExists);
}
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    return CopyOne(AnsiArg(lpExistingFileName), AnsiArg(lpNewFileName), bFailIfExists);
}
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    return MoveOne(WideArg(lpExistingFileName), lpNewFileName, dwFlags);
}
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    std::u16string to = AnsiArg(lpNewFileName);
    // The converted target lives in a local for the whole call so its pointer stays valid; a null
    // target stays null, keeping the delete and delay cases.
    return MoveOne(AnsiArg(lpExistingFileName), lpNewFileName ? to.c_str() : nullptr, dwFlags);
}
BOOL RemoveDirectoryA(LPCSTR lpPathName) { return RemoveFolder(AnsiArg(lpPathName)); }

namespace qx::sim {

// Writes the bytes as a whole new file under the same refusals as a copy, with the machine's
// default file options.
BOOL StoreWholeFile(std::u16string_view name, std::string_view bytes, bool mustBeNew) {
    SimSystem* sys = SystemOrFail();
    if (!sys) return FALSE;
    if (name.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::filesystem::path host = sys->HostPath(name);
    struct stat existing {};
    if (DWORD e = StoreRefusal(host, mustBeNew, existing)) {
        SetLastError(e);
        return FALSE;
    }
    ReplaceOptions options = MachineFileOptions(*sys);
    options.mustBeNew = mustBeNew;
    if (int err = ReplaceFile(host, bytes, options)) {
        SetLastError(ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

// Holds the file name in its opened parent folder so an ending signal or ExitNow removes it.
// Without a machine, with an empty name or an unopened folder, nothing is held.
HeldMachineCopy::HeldMachineCopy(std::string_view name) {
    SimSystem* sys = SimSystem::Current();
    if (!sys || name.empty()) return;
    const std::filesystem::path host = sys->HostPath(name);
    folder_ = ::open(host.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // HoldCopy answers -1 where every place is taken; ReleaseCopy ignores such a hold.
    if (folder_ >= 0) hold_ = HoldCopy(folder_, host.filename().string());
}

// The hold is released before the folder closes, because the signal handler unlinks through that
// descriptor while the hold is ready.
HeldMachineCopy::~HeldMachineCopy() {
    ReleaseCopy(hold_);
    if (folder_ >= 0) ::close(folder_);
}

}  // namespace qx::sim
