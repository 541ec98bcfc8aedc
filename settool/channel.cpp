// The channel to the printer and its port classes.
#include "settool/channel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/sim/devices.h"
#include "platform/sim/files.h"
#include "platform/sim/usbpipe.h"

namespace ws = qx::winsock;

// Carries bytes between the tool and the printer over one of four interfaces, chosen by
// g_nInterface. Settings come from shared blocks that the first CCommunication creates and the
// last one deletes. Open prepares the port class for the current interface, then Send, Receive and
// DiscardPending switch on the same global to reach that port, and Close releases it. The
// interface must stay the same from Open to Close, because Close also picks its port by the
// current value. CLPT differs from the others: it opens and closes the device around each
// transfer.
InterfaceKind g_nInterface = 0;
ComSettings* g_pComSettings = nullptr;
LptSettings* g_pLptSettings = nullptr;
LanSettings* g_pLanSettings = nullptr;
UsbSettings* g_pUsbSettings = nullptr;
int32_t g_bRawReceive = 0;

// A DeviceIndex of -1 selects no device: Open refuses it, and Close treats it as nothing to close.
UsbSettings UsbDefaults() {
    UsbSettings u{};
    u.DeviceIndex = -1;
    u.Timeout = 5000;
    return u;
}

namespace {

// Long writes (a firmware file) leave in pieces with a pause after each, so
// the printer's receive buffer drains before the next piece arrives.
constexpr DWORD kComPieceBytes = 1000;
constexpr DWORD kUsbPieceBytes = 4096;
constexpr DWORD kPiecePauseMs = 30;

// Up to four reads until length bytes are in; a failing read fails with
// count 0, otherwise success when anything came.
int ReadFourTimes(HANDLE h, BYTE* buffer, DWORD length, DWORD* count) {
    *count = 0;
    if (length == 0) return 0;
    DWORD got = 0;
    // Each ReadFile may return fewer bytes than asked when the handle's time-outs expire, so up to
    // four tries gather the rest: for length 10, reads of 6, 0 and 4 give count 10 and success.
    for (int i = 0; i < 4 && got < length; ++i) {
        DWORD n = 0;
        if (!ReadFile(h, buffer + got, length - got, &n, nullptr)) {
            *count = 0;
            return 0;
        }
        got += n;
    }
    *count = got;
    return got > 0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- COM

int CCOM::Open(const char* path, DWORD baudRate, BYTE byteSize, BYTE parity, BYTE stopBits) {
    // Sharing mode 0 opens the port exclusively, so a port that another program holds fails here
    // and leaves m_hPort null.
    m_hPort = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hPort == INVALID_HANDLE_VALUE) {
        m_hPort = nullptr;
        return 0;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    bool ok = GetCommState(m_hPort, &dcb);
    if (ok) {
        dcb.BaudRate = baudRate;
        dcb.ByteSize = byteSize;
        dcb.Parity = parity;
        dcb.StopBits = stopBits;
        dcb.fParity = 1;
        dcb.fOutxCtsFlow = 0;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        ok = SetCommState(m_hPort, &dcb);
    }
    if (!ok) {
        // A port whose line cannot be set is not left open.
        CloseHandle(m_hPort);
        m_hPort = nullptr;
        return 0;
    }
    return 1;
}

int CCOM::Read(BYTE* buffer, DWORD length, DWORD* count) { return ReadFourTimes(m_hPort, buffer, length, count); }

// ---------------------------------------------------------------- LPT

int CLPT::SetTimeouts(DWORD ms) {
    COMMTIMEOUTS to{};
    // Only the total read and write constants are set, so each ReadFile or WriteFile on the LPT
    // handle waits at most ms overall.
    if (!GetCommTimeouts(m_hTransfer, &to)) return 0;
    to.ReadIntervalTimeout = 0;
    to.ReadTotalTimeoutMultiplier = 0;
    to.WriteTotalTimeoutMultiplier = 0;
    to.ReadTotalTimeoutConstant = ms;
    to.WriteTotalTimeoutConstant = ms;
    return SetCommTimeouts(m_hTransfer, &to) ? 1 : 0;
}

bool CLPT::Begin(DWORD access, DWORD attributes, DWORD ms) {
    // Each transfer opens the device anew with its own time-out, and End closes it, so no LPT
    // handle stays open between calls.
    m_hTransfer = CreateFileA(m_szPath, access, 0, nullptr, OPEN_ALWAYS, attributes, nullptr);
    if (m_hTransfer == INVALID_HANDLE_VALUE) {
        m_hTransfer = nullptr;
        return false;
    }
    SetTimeouts(ms);
    return true;
}

void CLPT::End() {
    CloseHandle(m_hTransfer);
    m_hTransfer = nullptr;
}

int CLPT::Write(const BYTE* data, DWORD length, DWORD ms) {
    if (!Begin(GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL, ms)) return 0;
    DWORD written = 0;
    BOOL ok = WriteFile(m_hTransfer, data, length, &written, nullptr);
    End();
    return ok && written == length ? 1 : 0;
}

int CLPT::Read(BYTE* buffer, DWORD length, DWORD* count, DWORD ms) {
    *count = 0;
    if (!Begin(GENERIC_READ, 0, ms)) return 0;
    int ok = ReadFourTimes(m_hTransfer, buffer, length, count);
    End();
    return ok;
}

// ---------------------------------------------------------------- LAN

CLAN::CLAN() {
    m_Ports[0].Address = ws::inet_addr("192.168.1.1");
    m_Ports[0].SendPort = 1024;
    m_Ports[0].RecvPort = 1025;
    std::strcpy(m_Ports[0].Name, "Zepa Printer");
    m_nPortCount = 1;
}

int CLAN::AddPort(const char* name, ULONG address, uint16_t sendPort, uint16_t recvPort) {
    // The list holds at most 50 entries; a full list answers 0 and adds nothing, and the name is
    // cut to fit Name with its terminator.
    if (m_nPortCount >= 50) return 0;
    LanPortEntry& e = m_Ports[m_nPortCount];
    e = LanPortEntry{};
    e.Address = address;
    e.SendPort = sendPort;
    e.RecvPort = recvPort;
    std::snprintf(e.Name, sizeof e.Name, "%s", name);
    ++m_nPortCount;
    return 1;
}

int CLAN::Connect(ws::SOCKET& s, uint16_t port, DWORD ms) {
    // The same ms becomes both the send and the receive time-out of the socket, so later send and
    // recv calls on it wait at most that long.
    s = ws::socket(AF_INET, SOCK_STREAM, 0);
    if (s == ws::INVALID_SOCKET) return 0;
    const char* value = reinterpret_cast<const char*>(&ms);
    if (ws::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, value, sizeof ms) == ws::SOCKET_ERROR ||
        ws::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, value, sizeof ms) == ws::SOCKET_ERROR) {
        // The socket is closed here rather than left to leak.
        ws::closesocket(s);
        s = ws::INVALID_SOCKET;
        return 0;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = m_Ports[m_nCurrent].Address;
    // A failed connect closes the socket and leaves s invalid, so the caller is not left holding a
    // half-made socket.
    if (ws::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == ws::SOCKET_ERROR) {
        ws::closesocket(s);
        s = ws::INVALID_SOCKET;
        return 0;
    }
    return 1;
}

int CLAN::ConnectSend(DWORD ms) { return Connect(m_SendSocket, m_Ports[m_nCurrent].SendPort, ms); }

// A failed receive connection also closes the send socket, so a failing Open on the two-socket
// protocol leaves neither socket open.
int CLAN::ConnectReceive(DWORD ms) {
    if (Connect(m_RecvSocket, m_Ports[m_nCurrent].RecvPort, ms)) return 1;
    ws::closesocket(m_SendSocket);
    m_SendSocket = ws::INVALID_SOCKET;
    return 0;
}

namespace {

// Collects bytes until length arrive or the peer closes, or until an error or the socket's
// time-out stops it, keeping what it already has. The terminator at buffer[got] needs a buffer of
// at least length + 1 bytes, which Receive checks.
DWORD ReceiveOn(ws::SOCKET s, BYTE* buffer, DWORD length) {
    DWORD got = 0;
    while (got < length) {
        int n = ws::recv(s, reinterpret_cast<char*>(buffer + got), static_cast<int>(length - got), 0);
        if (n == 0 || n == ws::SOCKET_ERROR) break;
        got += static_cast<DWORD>(n);
    }
    if (got) buffer[got] = 0;
    return got;
}

}  // namespace

DWORD CLAN::ReceiveOnSendSocket(BYTE* buffer, DWORD length) { return ReceiveOn(m_SendSocket, buffer, length); }
DWORD CLAN::ReceiveOnRecvSocket(BYTE* buffer, DWORD length) { return ReceiveOn(m_RecvSocket, buffer, length); }

// ---------------------------------------------------------------- the channel

namespace {
// The program has one channel; the blocks live while any channel does.
int g_channels = 0;
}  // namespace

// Counts live channels: the first creates the four settings blocks and the last destructor deletes
// them. Every construction also resets the interface and the raw-receive switch to 0, and those
// globals are shared by channels that already exist.
CCommunication::CCommunication() {
    m_Com.m_hPort = nullptr;
    m_Usb.m_nDeviceCount = 0;
    if (g_channels++ == 0) {
        g_pComSettings = new ComSettings{};
        g_pLptSettings = new LptSettings{};
        g_pLanSettings = new LanSettings{};
        g_pUsbSettings = new UsbSettings{};
    }
    g_nInterface = 0;
    g_bRawReceive = 0;
}

CCommunication::~CCommunication() {
    if (--g_channels > 0) return;
    delete g_pComSettings;
    delete g_pLptSettings;
    delete g_pLanSettings;
    delete g_pUsbSettings;
    g_pComSettings = nullptr;
    g_pLptSettings = nullptr;
    g_pLanSettings = nullptr;
    g_pUsbSettings = nullptr;
}

int CCommunication::Open() {
    switch (g_nInterface) {
        case kInterfaceCom: {
            const ComSettings& c = *g_pComSettings;
            // The indexes are range-checked before they select entries of kBaudRates, kByteSizes,
            // kParities and kStopBits: baud 0–4, data bits 0–1, parity 0–2, stop bits 0–1.
            if (c.BaudRate < 0 || c.BaudRate > 4 || c.DataBits < 0 || c.DataBits > 1 || c.Parity < 0 ||
                c.Parity > 2 || c.StopBits < 0 || c.StopBits > 1)
                return 0;
            char path[32];
            std::snprintf(path, sizeof path, "\\\\.\\COM%d", c.Port + 1);
            if (!m_Com.Open(path, kBaudRates[c.BaudRate], kByteSizes[c.DataBits], kParities[c.Parity],
                            kStopBits[c.StopBits]))
                return 0;
            // Writes wait at most the bounded time-out; the read fields set here decide how long
            // each of ReadFourTimes' reads waits.
            COMMTIMEOUTS to{MAXDWORD, 0, 100, 0, BoundedTimeout(c.Timeout)};
            SetCommTimeouts(m_Com.m_hPort, &to);
            return 1;
        }
        case kInterfaceLpt:
            // Only the device path is recorded here; CLPT::Write and Read open the device for each
            // transfer, which is why Close has nothing to do for LPT.
            std::snprintf(m_Lpt.m_szPath, sizeof m_Lpt.m_szPath, "\\\\.\\LPT%d", g_pLptSettings->Port + 1);
            return 1;
        case kInterfaceLan: {
            const LanSettings& l = *g_pLanSettings;
            char text[32];
            std::snprintf(text, sizeof text, "%d.%d.%d.%d", l.Address[0], l.Address[1], l.Address[2], l.Address[3]);
            // The port list is cleared and gets one entry built from the settings, and index 0 is
            // made current for the connects.
            m_Lan.m_nPortCount = 0;
            m_Lan.AddPort("Send Port", ws::inet_addr(text), static_cast<uint16_t>(l.SendPort),
                          static_cast<uint16_t>(l.RecvPort));
            m_Lan.m_nCurrent = 0;
            if (!m_Lan.ConnectSend(BoundedTimeout(l.Timeout))) return 0;
            // Protocol 1 needs a second connection on RecvPort for replies; any other protocol
            // takes replies on the send socket.
            if (l.Protocol == 1 && !m_Lan.ConnectReceive(BoundedTimeout(l.Timeout))) return 0;
            return 1;
        }
        case kInterfaceUsb: {
            const UsbSettings& u = *g_pUsbSettings;
            // The index must lie within the freshly enumerated devices, and that device's name
            // must still equal the stored DeviceName. A device list that changed since the choice
            // was saved therefore fails rather than opening a different device.
            if (!m_Usb.IsSameDevice(u.DeviceIndex) || !m_Usb.Enumerate()) return 0;
            if (u.DeviceIndex < 0 || u.DeviceIndex >= m_Usb.m_nDeviceCount ||
                std::strcmp(m_Usb.m_Devices[u.DeviceIndex].Name, u.DeviceName) != 0)
                return 0;
            return m_Usb.OpenPipes(u.DeviceIndex, u.PipeOrder);
        }
        default: return 0;
    }
}

int CCommunication::Close() {
    switch (g_nInterface) {
        case kInterfaceCom:
            CloseHandle(m_Com.m_hPort);
            m_Com.m_hPort = nullptr;
            return 1;
        case kInterfaceLpt: return 1;
        case kInterfaceLan:
            // The receive socket exists only under protocol 1; both handles are set invalid so
            // DiscardPending finds no socket after Close.
            if (g_pLanSettings->Protocol == 1) ws::closesocket(m_Lan.m_RecvSocket);
            ws::closesocket(m_Lan.m_SendSocket);
            m_Lan.m_RecvSocket = m_Lan.m_SendSocket = ws::INVALID_SOCKET;
            return 1;
        case kInterfaceUsb: {
            int row = g_pUsbSettings->DeviceIndex;
            // With no device chosen (index -1) or an index past the table, there is nothing to
            // close and Close still succeeds.
            if (row < 0 || row >= kMaxUsbDevices) return 1;
            UsbDeviceEntry& d = m_Usb.m_Devices[row];
            for (HANDLE* pipe : {&d.WritePipe, &d.ReadPipe}) {
                if (!*pipe) continue;
                // Pending I/O on a pipe is cancelled before its handle closes; null pipes are
                // skipped, so a second Close does nothing.
                CancelIo(*pipe);
                CloseHandle(*pipe);
                *pipe = nullptr;
            }
            return 1;
        }
        default: return 0;
    }
}

int CCommunication::Send(const BYTE* data, DWORD length) {
    switch (g_nInterface) {
        case kInterfaceCom: {
            // A write of up to 1000 bytes goes out in one call; longer ones go in pieces. For 2500
            // bytes the pieces are 1000, 1000 and 500, each followed by a 30 ms pause.
            if (length <= kComPieceBytes) {
                DWORD written = 0;
                return WriteFile(m_Com.m_hPort, data, length, &written, nullptr) && written == length ? 1 : 0;
            }
            int result = 0;
            DWORD done = 0;
            while (done < length) {
                DWORD piece = length - done < kComPieceBytes ? length - done : kComPieceBytes, written = 0;
                BOOL ok = WriteFile(m_Com.m_hPort, data + done, piece, &written, nullptr);
                Sleep(kPiecePauseMs);
                // A piece that moves no byte fails the send; a short piece advances done by what
                // went out, and the rest is sent again. The return reflects the last piece only.
                if (written == 0) return 0;
                result = ok && written == piece ? 1 : 0;
                done += written;
            }
            return result;
        }
        case kInterfaceLpt: return m_Lpt.Write(data, length, BoundedTimeout(g_pLptSettings->Timeout));
        case kInterfaceLan: {
            // A send the system takes in part goes on with the rest.
            DWORD done = 0;
            while (done < length) {
                int n = ws::send(m_Lan.m_SendSocket, reinterpret_cast<const char*>(data + done),
                                 static_cast<int>(length - done), 0);
                if (n <= 0) return 0;
                done += static_cast<DWORD>(n);
            }
            return 1;
        }
        case kInterfaceUsb: {
            const UsbSettings& u = *g_pUsbSettings;
            int result = 0;
            DWORD done = 0;
            while (done < length) {
                // USB writes go in pieces of at most 4096 bytes, with a 30 ms pause after each
                // only when the whole send is longer than one piece: 10000 bytes go as 4096, 4096
                // and 1808.
                DWORD piece = length - done < kUsbPieceBytes ? length - done : kUsbPieceBytes, written = 0;
                result = m_Usb.Write(u.DeviceIndex, data + done, piece, &written, BoundedTimeout(u.Timeout));
                if (length > kUsbPieceBytes) Sleep(kPiecePauseMs);
                if (!result && written == 0) return 0;
                // A piece reported as successful with no count is taken as fully sent; the result
                // of the whole send is that of its last piece.
                done += written ? written : piece;
            }
            return result;
        }
        default: return 0;
    }
}

int CCommunication::DiscardPending() {
    BYTE scrap[256];
    // Reads until a read that waits the quiet gap brings nothing (a failing
    // read ends it too: the send that follows reports the channel); a printer
    // that is still talking after kDiscardLimit bytes answers 0.
    auto drain = [&](auto&& read) {
        for (DWORD dropped = 0, n = 0; read(n) && n > 0;)
            if ((dropped += n) >= kDiscardLimit) return 0;
        return 1;
    };
    // The wait that marks the line quiet is kDiscardQuietMs or the interface's own bounded
    // time-out, whichever is shorter.
    auto gap = [](int32_t timeout) { return std::min(kDiscardQuietMs, BoundedTimeout(timeout)); };
    switch (g_nInterface) {
        case kInterfaceCom: {
            COMMTIMEOUTS saved{};
            if (!GetCommTimeouts(m_Com.m_hPort, &saved)) return 1;
            COMMTIMEOUTS now = saved;
            // With the interval and the multiplier at 0, each ReadFile waits at most the gap in
            // total. The saved time-outs are put back afterwards, so Receive's reads keep their
            // own settings.
            now.ReadIntervalTimeout = now.ReadTotalTimeoutMultiplier = 0;
            now.ReadTotalTimeoutConstant = gap(g_pComSettings->Timeout);
            SetCommTimeouts(m_Com.m_hPort, &now);
            const int quiet =
                drain([&](DWORD& n) { return ReadFile(m_Com.m_hPort, scrap, sizeof scrap, &n, nullptr) != FALSE; });
            SetCommTimeouts(m_Com.m_hPort, &saved);
            return quiet;
        }
        case kInterfaceLpt: {
            // One open for the whole discard rather than one per read.
            if (!m_Lpt.Begin(GENERIC_READ, 0, gap(g_pLptSettings->Timeout))) return 1;
            const int quiet =
                drain([&](DWORD& n) { return ReadFile(m_Lpt.m_hTransfer, scrap, sizeof scrap, &n, nullptr) != FALSE; });
            m_Lpt.End();
            return quiet;
        }
        case kInterfaceLan: {
            // The reply's socket waits the gap for more, then its own time-out again.
            const LanSettings& l = *g_pLanSettings;
            // Replies arrive on the receive socket under protocol 1 and on the send socket
            // otherwise, so that socket is drained; with no socket there is nothing to drain.
            ws::SOCKET s = l.Protocol == 1 ? m_Lan.m_RecvSocket : m_Lan.m_SendSocket;
            if (s == ws::INVALID_SOCKET) return 1;
            const DWORD shortWait = gap(l.Timeout), wait = BoundedTimeout(l.Timeout);
            ws::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&shortWait), sizeof shortWait);
            const int quiet = drain([&](DWORD& n) {
                int got = ws::recv(s, reinterpret_cast<char*>(scrap), sizeof scrap, 0);
                n = got > 0 ? static_cast<DWORD>(got) : 0;
                return got > 0;
            });
            ws::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
            return quiet;
        }
        case kInterfaceUsb: {
            const UsbSettings& u = *g_pUsbSettings;
            return drain([&](DWORD& n) { return m_Usb.Read(u.DeviceIndex, scrap, sizeof scrap, &n, gap(u.Timeout)) != 0; });
        }
        default: return 1;
    }
}

int CCommunication::Receive(BYTE* buffer, DWORD bufferSize, DWORD length, DWORD* count) {
    *count = 0;
    // status4 marks the LAN protocol-1 reply that carries a 4-byte header, unless g_bRawReceive
    // asks for the bytes as they come.
    bool status4 = g_nInterface == kInterfaceLan && g_pLanSettings->Protocol == 1 && !g_bRawReceive;
    // The buffer must hold length plus the terminator that the LAN receive writes, and 4 more on
    // the header path: for length 10 it needs 11 bytes, or 15 with the header. A null buffer or a
    // length of 0 fails at once.
    if (!buffer || length == 0 || bufferSize < length + (status4 ? 5u : 1u)) return 0;
    switch (g_nInterface) {
        case kInterfaceCom: return m_Com.Read(buffer, length, count);
        case kInterfaceLpt: return m_Lpt.Read(buffer, length, count, BoundedTimeout(g_pLptSettings->Timeout));
        case kInterfaceLan: {
            if (g_pLanSettings->Protocol != 1) {
                *count = m_Lan.ReceiveOnSendSocket(buffer, length);
            } else if (g_bRawReceive) {
                *count = m_Lan.ReceiveOnRecvSocket(buffer, length);
            } else {
                // The reply behind its 4-byte header; the header alone is no reply.
                DWORD got = m_Lan.ReceiveOnRecvSocket(buffer, length + 4);
                *count = got > 4 ? got - 4 : 0;
                std::memmove(buffer, buffer + 4, *count);
                buffer[*count] = 0;
            }
            return *count ? 1 : 0;
        }
        case kInterfaceUsb: {
            const UsbSettings& u = *g_pUsbSettings;
            return m_Usb.Read(u.DeviceIndex, buffer, length, count, BoundedTimeout(u.Timeout));
        }
        default: return 0;
    }
}
