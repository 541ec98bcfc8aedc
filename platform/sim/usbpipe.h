// USB printer pipes of the simulated machine. The device table's "usb" rows
// name a device interface, its class and a host folder holding its pipes:
//   "usb": [{"path": "\\?\usb#vid_1234&pid_5678#ABC123#{28d78fad-...}",
//            "interface": "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", "pipes": "/host/folder"}]
// CreateFile of "<path>\PIPE00" (any case) opens <pipes>/PIPE00 on the host,
// read and write. Opened with FILE_FLAG_OVERLAPPED, a transfer that cannot
// finish at once answers FALSE with ERROR_IO_PENDING and completes while its
// OVERLAPPED's event is waited for (or GetOverlappedResult waits); CancelIo
// completes it with ERROR_OPERATION_ABORTED. Host FIFOs make pipes that stay
// silent; regular files answer at once.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/handles.h"
#include "platform/sim/devices.h"
#include "platform/sim/files.h"

inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr ULONG_PTR STATUS_PENDING = 0x00000103;
inline constexpr ULONG_PTR STATUS_CANCELLED = 0xC0000120;

// The transfer's result: FALSE with ERROR_IO_INCOMPLETE while it runs and
// bWait is FALSE, ERROR_OPERATION_ABORTED when it was cancelled.
BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred, BOOL bWait);
// Completes the handle's transfer in progress as cancelled.
BOOL CancelIo(HANDLE hFile);

namespace qx::sim {

struct UsbInterfaceRow {
    std::string path;            // the device interface's path
    std::string interfaceClass;  // "{...}"
    std::string pipes;           // host folder
};
// The rows of the current machine's device table; rows that are not objects
// of three strings are left out.
std::vector<UsbInterfaceRow> UsbInterfaceRows();

class UsbPipe : public core::KernelObject, public std::enable_shared_from_this<UsbPipe> {
public:
    UsbPipe(int fd, bool overlapped) : fd_(fd), overlapped_(overlapped) {}
    ~UsbPipe() override;
    BOOL Read(void* buffer, DWORD n, DWORD* done, OVERLAPPED* ov);
    BOOL Write(const void* data, DWORD n, DWORD* done, OVERLAPPED* ov);
    // Lets the transfer in progress complete within `ms` real milliseconds
    // (-1: no limit); true when none is in progress any more.
    bool Complete(int ms);
    // Completes the transfer in progress as cancelled; false when none was.
    bool Cancel();

private:
    struct Transfer {
        bool read;
        BYTE* data;
        DWORD n;
        OVERLAPPED* ov;
        std::shared_ptr<core::Event> event;
    };
    BOOL Start(bool read, BYTE* data, DWORD n, DWORD* done, OVERLAPPED* ov);
    static void Finish(const Transfer& t, ULONG_PTR status, DWORD n);
    int fd_;
    bool overlapped_;
    std::mutex mutex_;
    std::optional<Transfer> pending_;
};

// Opens "<path>\PIPEnn" of a row: the handle, or INVALID_HANDLE_VALUE with
// the error; nullopt when the name is no row's pipe.
std::optional<HANDLE> OpenUsbPipe(std::u16string_view name, DWORD access, DWORD flags);

}  // namespace qx::sim
