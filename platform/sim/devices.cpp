// Serial and parallel ports through the device table of the machine.
#include "platform/sim/devices.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/core/error.h"
#include "platform/sim/json_file.h"
#include "platform/sim/simsystem.h"

namespace qx::sim {

namespace {

// Maps each DCB baud rate this port layer supports to its termios speed constant; any rate absent
// here is refused by DcbToTermios and reads back as 0 from TermiosToDcb.
struct BaudRate {
    DWORD rate;
    speed_t speed;
};
constexpr BaudRate kBaudRates[] = {{9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

// Sets ERROR_INVALID_HANDLE itself, so callers only return FALSE on null.
std::shared_ptr<SimDevice> DeviceOf(HANDLE h) {
    auto dev = core::LookupHandleAs<SimDevice>(h);
    if (!dev) SetLastError(ERROR_INVALID_HANDLE);
    return dev;
}

// The host path the device table gives a port, or empty.
std::string MappedPath(const std::string& port) {
    SimSystem* sys = SimSystem::Current();
    if (!sys) return {};
    nlohmann::json table = ReadJsonRecord(sys->Root() / "devices.json");
    // Keys are upper-cased before comparison, so "com1" in devices.json matches the upper-case
    // name PortName produces; the first key in the object's order with a string value wins, and
    // non-string values are skipped.
    for (auto it = table.begin(); it != table.end(); ++it) {
        std::string key = it.key();
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (key == port && it.value().is_string()) return it.value().get<std::string>();
    }
    return {};
}

using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds left until a deadline for poll (-1: no deadline).
int PollSpan(const std::optional<Deadline>& deadline) {
    if (!deadline) return -1;
    // A deadline already passed gives 0, which callers take as the end of waiting instead of
    // polling; 250 ms still left gives 250.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::optional<Deadline> DeadlineAfter(DWORD ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

SimDevice::~SimDevice() {
    if (fd >= 0) ::close(fd);
}

std::string PortName(std::u16string_view winPath) {
    constexpr std::u16string_view prefix = u"\\\\.\\";
    if (winPath.substr(0, prefix.size()) != prefix) return {};
    std::string name;
    for (char16_t c : winPath.substr(prefix.size())) {
        if (c > 0x7F) return {};
        name += static_cast<char>(std::toupper(static_cast<int>(c)));
    }
    bool com = name.rfind("COM", 0) == 0, lpt = name.rfind("LPT", 0) == 0;
    if ((!com && !lpt) || name.size() < 4 || name.size() > 6) return {};
    for (size_t i = 3; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return {};
    return name;
}

HANDLE OpenPort(const std::string& port, DWORD access) {
    std::string path = MappedPath(port);
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Without GENERIC_WRITE the port opens read-only, access 0 included; O_NONBLOCK keeps open and
    // every read or write from blocking, leaving all waiting to the poll loops of ReadPort and
    // WritePort.
    bool write = (access & GENERIC_WRITE) != 0, read = (access & GENERIC_READ) != 0 || !write;
    int flags = (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    // A port is a terminal (a serial line or a pseudo-terminal): anything
    // else the table names, a file above all, is no port and is never
    // opened for writing.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // Any open failure other than a missing path is reported as access denied.
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Checked again on the open descriptor, since the path may have changed after stat, and isatty
    // refuses character devices that are no terminal.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) {
        ::close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto dev = std::make_shared<SimDevice>();
    dev->fd = fd;
    // Only COM ports count as serial; GetCommState and SetCommState refuse an LPT handle with
    // ERROR_INVALID_PARAMETER.
    dev->serial = port.rfind("COM", 0) == 0;
    return core::AddHandle(dev);
}

bool DcbToTermios(const DCB& dcb, termios& t) {
    const BaudRate* baud = nullptr;
    for (const BaudRate& b : kBaudRates)
        if (b.rate == dcb.BaudRate) baud = &b;
    // Validates everything before touching t, so a refused DCB leaves the caller's termios
    // unchanged: mark or space parity, 1.5 stop bits, byte sizes other than 7 or 8 and rates
    // missing from kBaudRates all fail.
    if (!baud || (dcb.ByteSize != 8 && dcb.ByteSize != 7) || dcb.Parity > EVENPARITY ||
        (dcb.StopBits != ONESTOPBIT && dcb.StopBits != TWOSTOPBITS))
        return false;
    // Raw: bytes such as 0x03, 0x04, 0x0D and 0x11 pass as they are.
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK |
                           IGNPAR);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL | (dcb.ByteSize == 7 ? CS7 : CS8);
    if (dcb.Parity != NOPARITY) t.c_cflag |= PARENB | (dcb.Parity == ODDPARITY ? PARODD : 0);
    if (dcb.StopBits == TWOSTOPBITS) t.c_cflag |= CSTOPB;
    // Parity generation follows Parity alone; input parity checking is turned on only when fParity
    // is set.
    if (dcb.fParity) t.c_iflag |= INPCK;
    // With VMIN and VTIME both 0 a read answers at once with whatever is buffered, which the
    // timeouts of ReadPort rely on.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, baud->speed);
    cfsetospeed(&t, baud->speed);
    return true;
}

void TermiosToDcb(const termios& t, DCB& dcb) {
    // Only these fields are set; GetCommState zeroes the rest of the DCB beforehand.
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = 0;
    for (const BaudRate& b : kBaudRates)
        if (cfgetospeed(&t) == b.speed) dcb.BaudRate = b.rate;
    dcb.fBinary = 1;
    dcb.fParity = (t.c_iflag & INPCK) ? 1 : 0;
    dcb.fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    dcb.fOutX = (t.c_iflag & IXON) ? 1 : 0;
    dcb.fInX = (t.c_iflag & IXOFF) ? 1 : 0;
    dcb.ByteSize = (t.c_cflag & CSIZE) == CS7 ? 7 : 8;
    dcb.Parity = !(t.c_cflag & PARENB) ? NOPARITY : (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    dcb.StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
}

BOOL ReadPort(SimDevice& dev, void* buffer, DWORD n, DWORD* done) {
    const COMMTIMEOUTS& to = dev.timeouts;
    // Windows-style total timeout: multiplier 10, constant 100 and n 50 give a deadline 600 ms
    // from now.
    DWORD total = to.ReadTotalTimeoutMultiplier * n + to.ReadTotalTimeoutConstant;
    std::optional<Deadline> deadline;
    if (total) deadline = DeadlineAfter(total);
    else if (to.ReadIntervalTimeout == MAXDWORD) deadline = DeadlineAfter(0);
    auto* out = static_cast<unsigned char*>(buffer);
    DWORD got = 0;
    while (got < n) {
        ssize_t r = ::read(dev.fd, out + got, n - got);
        if (r > 0) {
            got += static_cast<DWORD>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        // A raw line with nothing to read answers 0 or EAGAIN; poll tells a
        // hang-up apart (a pty whose other end is gone reads EIO).
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *done = got;
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        pollfd p{dev.fd, POLLIN, 0};
        int span = PollSpan(deadline);
        // Deadline passed: the read succeeds with fewer than n bytes in *done.
        if (span == 0) break;
        int k = ::poll(&p, 1, span);
        // EINTR loops back to read with a freshly computed span; any other poll error ends the
        // read as a success with the bytes so far.
        if (k < 0 && errno != EINTR) break;
        if (k == 0) break;
        // Everything readable was read above: a hang-up now ends the read.
        if (p.revents & (POLLHUP | POLLERR)) {
            *done = got;
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
    }
    *done = got;
    return TRUE;
}

BOOL WritePort(SimDevice& dev, const void* data, DWORD n, DWORD* done) {
    const COMMTIMEOUTS& to = dev.timeouts;
    // Writes have no immediate-return case: a zero total waits until every byte is written or the
    // line fails.
    DWORD total = to.WriteTotalTimeoutMultiplier * n + to.WriteTotalTimeoutConstant;
    std::optional<Deadline> deadline;
    if (total) deadline = DeadlineAfter(total);
    const auto* in = static_cast<const unsigned char*>(data);
    DWORD put = 0;
    while (put < n) {
        ssize_t w = ::write(dev.fd, in + put, n - put);
        if (w > 0) {
            put += static_cast<DWORD>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *done = put;
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        pollfd p{dev.fd, POLLOUT, 0};
        int span = PollSpan(deadline);
        if (span == 0) break;
        int k = ::poll(&p, 1, span);
        if (k == 0) break;
        // A hang-up flag still alongside POLLOUT keeps writing; a failed poll falls through and
        // retries the write.
        if (k > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLOUT)) {
            *done = put;
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
    }
    *done = put;
    return TRUE;
}

}  // namespace qx::sim

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
    auto dev = qx::sim::DeviceOf(hFile);
    if (!dev) return FALSE;
    termios t{};
    if (!lpDCB || !dev->serial || ::tcgetattr(dev->fd, &t) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpDCB = DCB{};
    qx::sim::TermiosToDcb(t, *lpDCB);
    return TRUE;
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
    auto dev = qx::sim::DeviceOf(hFile);
    if (!dev) return FALSE;
    termios t{};
    // Starting from the port's current termios keeps every flag DcbToTermios does not touch.
    if (!lpDCB || !dev->serial || ::tcgetattr(dev->fd, &t) != 0 || !qx::sim::DcbToTermios(*lpDCB, t) ||
        ::tcsetattr(dev->fd, TCSANOW, &t) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // RTS follows the setting where the line has the signal (a pty has none).
    int rts = TIOCM_RTS;
    ::ioctl(dev->fd, lpDCB->fRtsControl == RTS_CONTROL_DISABLE ? TIOCMBIC : TIOCMBIS, &rts);
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    auto dev = qx::sim::DeviceOf(hFile);
    if (!dev) return FALSE;
    if (!lpCommTimeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpCommTimeouts = dev->timeouts;
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
    auto dev = qx::sim::DeviceOf(hFile);
    if (!dev) return FALSE;
    if (!lpCommTimeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Stored only; the new values apply from the next read or write on the handle.
    dev->timeouts = *lpCommTimeouts;
    return TRUE;
}
