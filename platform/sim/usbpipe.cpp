/*
 * Gives the USB printer pipes listed in the current machine's devices.json a Windows-like handle
 * with read, write, overlapped completion and cancel. OpenUsbPipe matches the name against each
 * row, opens the host file non-blocking and registers a UsbPipe. Start tries the transfer at once;
 * when the host would block, it keeps one pending Transfer and either waits itself (plain handle)
 * or gives the OVERLAPPED's event a callback that drives Complete. Finish writes status and byte
 * count into the OVERLAPPED, then sets the event. mutex_ guards pending_, so at most one transfer
 * is pending per pipe.
 */
#include "platform/sim/usbpipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/sim/json_file.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

namespace {

// GetOverlappedResult never waits longer than this for a silent device.
constexpr int kLongestWaitMs = 60000;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// devices.json is read again on every call. No current system, or no "usb" array, gives no rows.
std::vector<UsbInterfaceRow> UsbInterfaceRows() {
    std::vector<UsbInterfaceRow> rows;
    SimSystem* sys = SimSystem::Current();
    if (!sys) return rows;
    nlohmann::json table = ReadJsonRecord(sys->Root() / "devices.json");
    if (!table.contains("usb") || !table["usb"].is_array()) return rows;
    for (const nlohmann::json& r : table["usb"]) {
        if (!r.is_object()) continue;
        // A key that is absent or not a string reads as empty, and an empty field drops the row.
        auto text = [&](const char* key) { return r.contains(key) && r[key].is_string() ? r[key].get<std::string>() : ""; };
        UsbInterfaceRow row{text("path"), text("interface"), text("pipes")};
        if (!row.path.empty() && !row.interfaceClass.empty() && !row.pipes.empty()) rows.push_back(row);
    }
    return rows;
}

std::optional<HANDLE> OpenUsbPipe(std::u16string_view name, DWORD access, DWORD flags) {
    if (name.substr(0, 4) != u"\\\\?\\") return std::nullopt;
    size_t slash = name.find_last_of(u'\\');
    std::string pipe = Upper(core::ToUtf8(std::u16string(name.substr(slash + 1))));
    // After upper-casing, the last component must be PIPE and two digits: "pipe03" becomes
    // "PIPE03" and passes; "PIPE3" fails.
    if (pipe.size() != 6 || pipe.compare(0, 4, "PIPE") != 0 || !std::isdigit(static_cast<unsigned char>(pipe[4])) ||
        !std::isdigit(static_cast<unsigned char>(pipe[5])))
        return std::nullopt;
    std::string device = Upper(core::ToUtf8(std::u16string(name.substr(0, slash))));
    for (const UsbInterfaceRow& row : UsbInterfaceRows()) {
        if (Upper(row.path) != device) continue;
        // Access with neither GENERIC_READ nor GENERIC_WRITE opens read-only. GENERIC_WRITE alone
        // gives O_WRONLY, and both give O_RDWR.
        bool write = (access & GENERIC_WRITE) != 0, read = (access & GENERIC_READ) != 0 || !write;
        int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
        // O_NONBLOCK makes a silent FIFO answer EAGAIN instead of blocking, which Start turns into
        // a pending transfer.
        int fd = ::open((row.pipes + "/" + pipe).c_str(), mode | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            // A matched row returns INVALID_HANDLE_VALUE rather than nullopt, so the name counts
            // as handled. Only ENOENT maps to file not found.
            SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        SetLastError(NO_ERROR);
        return core::AddHandle(std::make_shared<UsbPipe>(fd, (flags & FILE_FLAG_OVERLAPPED) != 0));
    }
    return std::nullopt;
}

UsbPipe::~UsbPipe() {
    // A transfer still in progress ends with the handle.
    if (pending_) Finish(*pending_, STATUS_CANCELLED, 0);
    ::close(fd_);
}

void UsbPipe::Finish(const Transfer& t, ULONG_PTR status, DWORD n) {
    if (t.ov) {
        t.ov->Internal = status;
        t.ov->InternalHigh = n;
    }
    if (t.event) t.event->Set();
}

BOOL UsbPipe::Read(void* buffer, DWORD n, DWORD* done, OVERLAPPED* ov) {
    return Start(true, static_cast<BYTE*>(buffer), n, done, ov);
}

BOOL UsbPipe::Write(const void* data, DWORD n, DWORD* done, OVERLAPPED* ov) {
    return Start(false, static_cast<BYTE*>(const_cast<void*>(data)), n, done, ov);
}

BOOL UsbPipe::Start(bool read, BYTE* data, DWORD n, DWORD* done, OVERLAPPED* ov) {
    // Zeroed first so every failure reports 0 bytes.
    if (done) *done = 0;
    if (overlapped_ && !ov) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A plain handle's transfer reports into a record of its own.
    OVERLAPPED local{};
    // The event is null when hEvent names no Event handle.
    Transfer t{read, data, n, ov ? ov : &local, ov ? core::LookupHandleAs<core::Event>(ov->hEvent) : nullptr};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second transfer while one is pending is refused.
        if (pending_) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Reset before the attempt, so a signal left by an earlier transfer cannot announce this
        // one.
        if (t.event) t.event->Reset();
        ssize_t r = read ? ::read(fd_, data, n) : ::write(fd_, data, n);
        // Success at once also holds for overlapped handles: TRUE, with the result in the
        // OVERLAPPED and the event set.
        if (r >= 0) {
            Finish(t, 0, static_cast<DWORD>(r));
            if (done) *done = static_cast<DWORD>(r);
            SetLastError(NO_ERROR);
            return TRUE;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        // For a plain handle this points at `local`. Start clears pending_ or lets Complete finish
        // it before returning, so the pointer never outlives `local`.
        pending_ = t;
        t.ov->Internal = STATUS_PENDING;
        t.ov->InternalHigh = 0;
    }
    if (!overlapped_) {
        // A plain handle waits for its transfer here.
        Complete(kLongestWaitMs);
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_) {
            Finish(*pending_, STATUS_CANCELLED, 0);
            pending_.reset();
            SetLastError(ERROR_SEM_TIMEOUT);
            return FALSE;
        }
        // A transfer that failed inside Complete is recorded as STATUS_CANCELLED, so this returns
        // FALSE.
        if (done) *done = static_cast<DWORD>(local.InternalHigh);
        return local.Internal == 0 ? TRUE : FALSE;
    }
    if (t.event) {
        // The weak pointer keeps the event from holding the pipe alive. After the pipe is gone,
        // waiting on the event drives nothing.
        std::weak_ptr<UsbPipe> self = weak_from_this();
        t.event->SetTransfer([self](DWORD ms) {
            if (auto pipe = self.lock()) pipe->Complete(ms == INFINITE ? kLongestWaitMs : static_cast<int>(ms));
        });
    }
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

bool UsbPipe::Complete(int ms) {
    // Complete(120) sets a deadline 120 ms away and polls at most 50 ms per round, so it takes
    // about three rounds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? kLongestWaitMs : ms);
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!pending_) return true;
        Transfer t = *pending_;
        ssize_t r = t.read ? ::read(fd_, t.data, t.n) : ::write(fd_, t.data, t.n);
        // A hard host error ends the transfer as cancelled with 0 bytes.
        if (r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            pending_.reset();
            Finish(t, r >= 0 ? 0 : STATUS_CANCELLED, r >= 0 ? static_cast<DWORD>(r) : 0);
            return true;
        }
        // Unlocked before polling so Cancel and the destructor are not blocked by the wait.
        lock.unlock();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, static_cast<short>(t.read ? POLLIN : POLLOUT), 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
}

bool UsbPipe::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pending_) return false;
    Finish(*pending_, STATUS_CANCELLED, 0);
    pending_.reset();
    return true;
}

}  // namespace qx::sim

// The handle is consulted only while the record is still pending. A handle that is not a UsbPipe
// then gives ERROR_IO_INCOMPLETE even when bWait is set.
BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
    if (!lpOverlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpOverlapped->Internal == STATUS_PENDING) {
        auto pipe = qx::core::LookupHandleAs<qx::sim::UsbPipe>(hFile);
        if (!bWait || !pipe || !pipe->Complete(-1)) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
    }
    // The count is reported even for cancelled or failed transfers.
    if (lpNumberOfBytesTransferred) *lpNumberOfBytesTransferred = static_cast<DWORD>(lpOverlapped->InternalHigh);
    if (lpOverlapped->Internal == STATUS_CANCELLED) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
    if (lpOverlapped->Internal != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    SetLastError(NO_ERROR);
    return TRUE;
}

// TRUE whether or not a transfer was pending on a valid handle.
BOOL CancelIo(HANDLE hFile) {
    auto pipe = qx::core::LookupHandleAs<qx::sim::UsbPipe>(hFile);
    if (!pipe) {
        // Other handles complete every transfer at once: nothing to cancel.
        if (!qx::core::LookupHandle(hFile)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        return TRUE;
    }
    pipe->Cancel();
    SetLastError(NO_ERROR);
    return TRUE;
}
