// The channel to the printer: one of RS-232C (COM), IEEE 1284 (LPT), LAN
// (TCP) or USB, chosen by g_nInterface, with the port-settings blocks that say
// how the printer is reached. Commands and replies pass as they are, except
// that a reply under the LAN status 4 protocol arrives behind a 4-byte header
// that the channel removes. Every operation answers 1 for success, 0 for
// failure; callers report.
#pragma once

#include <cstdint>

#include "platform/core/wintypes.h"
#include "platform/net/winsock.h"
#include "platform/setup/setupapi.h"

using InterfaceKind = int32_t;
inline constexpr InterfaceKind kInterfaceCom = 0, kInterfaceLpt = 1, kInterfaceLan = 2, kInterfaceUsb = 3;

struct ComSettings {
    int32_t Port;      // 0..19: COM1..COM20
    int32_t BaudRate;  // index: 9600, 19200, 38400, 57600, 115200
    int32_t DataBits;  // index: 8, 7
    int32_t Parity;    // index: none, odd, even
    int32_t StopBits;  // index: one, two
    int32_t Timeout;   // write time-out, milliseconds
};
struct LptSettings {
    int32_t Port;  // 0..2: LPT1..LPT3
    int32_t Timeout;
};
struct LanSettings {
    uint8_t Address[4];  // the octets in dotted order
    int32_t SendPort;
    int32_t RecvPort;
    int32_t Timeout;
    int32_t Protocol;    // 0 status 3, 1 status 4
    int32_t SearchTime;  // seconds, 0..30
};
struct UsbSettings {
    char DeviceName[256];
    int32_t DeviceIndex;
    int32_t PipeOrder;
    int32_t Timeout;
};
static_assert(sizeof(ComSettings) == 24 && sizeof(LptSettings) == 8 && sizeof(LanSettings) == 24);
static_assert(sizeof(UsbSettings) == 268);

inline constexpr ComSettings kComDefaults{0, 1, 0, 0, 0, 500};
inline constexpr LptSettings kLptDefaults{0, 2000};
inline constexpr LanSettings kLanDefaults{{192, 168, 0, 1}, 1024, 1025, 100, 1, 3};
UsbSettings UsbDefaults();

// The line settings of the COM indices.
inline constexpr DWORD kBaudRates[5] = {9600, 19200, 38400, 57600, 115200};
inline constexpr BYTE kByteSizes[2] = {8, 7};
inline constexpr BYTE kParities[3] = {0, 1, 2};
inline constexpr BYTE kStopBits[2] = {0, 2};

// A time-out of 0 ms would let a silent printer hold the exchange for ever;
// it stands for this bound instead.
inline constexpr DWORD kZeroTimeoutBound = 5000;
inline DWORD BoundedTimeout(int32_t ms) { return ms > 0 ? static_cast<DWORD>(ms) : kZeroTimeoutBound; }

// Dropping what a printer sent unasked ends once the printer has been quiet
// for this long (or for the channel's time-out when that is shorter), or
// after kDiscardLimit bytes.
inline constexpr DWORD kDiscardQuietMs = 200;
inline constexpr DWORD kDiscardLimit = 1 << 20;

// The channel state of the program.
extern InterfaceKind g_nInterface;
extern ComSettings* g_pComSettings;
extern LptSettings* g_pLptSettings;
extern LanSettings* g_pLanSettings;
extern UsbSettings* g_pUsbSettings;
extern int32_t g_bRawReceive;

class CCOM {
public:
    virtual ~CCOM() = default;
    int Open(const char* path, DWORD baudRate, BYTE byteSize, BYTE parity, BYTE stopBits);
    int Read(BYTE* buffer, DWORD length, DWORD* count);
    HANDLE m_hPort = nullptr;
};

class CLPT {
public:
    virtual ~CLPT() = default;
    int SetTimeouts(DWORD ms);
    // Opens the device for one transfer and sets its time-outs; End closes it.
    bool Begin(DWORD access, DWORD attributes, DWORD ms);
    void End();
    int Write(const BYTE* data, DWORD length, DWORD ms);
    int Read(BYTE* buffer, DWORD length, DWORD* count, DWORD ms);
    HANDLE m_hTransfer = nullptr;
    char m_szPath[200] = {};
};

struct LanPortEntry {
    ULONG Address;  // network byte order
    uint16_t SendPort;
    uint16_t RecvPort;
    char Name[31];
};

class CLAN {
public:
    CLAN();
    virtual ~CLAN() = default;
    int AddPort(const char* name, ULONG address, uint16_t sendPort, uint16_t recvPort);
    int ConnectSend(DWORD ms);
    int ConnectReceive(DWORD ms);
    // The bytes received (up to length, NUL stored behind them); 0 when the
    // printer closed the connection or the time-out passed before any byte.
    DWORD ReceiveOnSendSocket(BYTE* buffer, DWORD length);
    DWORD ReceiveOnRecvSocket(BYTE* buffer, DWORD length);

    int m_nCurrent = 0;
    LanPortEntry m_Ports[50] = {};
    int m_nPortCount = 0;
    qx::winsock::SOCKET m_SendSocket = qx::winsock::INVALID_SOCKET;
    qx::winsock::SOCKET m_RecvSocket = qx::winsock::INVALID_SOCKET;

private:
    int Connect(qx::winsock::SOCKET& s, uint16_t port, DWORD ms);
};

// The USB channel: the attached USB printers (found through their device
// interfaces, named from the registry) and overlapped transfers on their
// pipes. The main dialog keeps the USB choice disabled.
struct UsbDeviceEntry {
    char Name[100];
    char Path[200];
    HANDLE ReadPipe;
    HANDLE WritePipe;
};
inline constexpr int kMaxUsbDevices = 50;
class CUSB {
public:
    virtual ~CUSB() = default;
    // Rebuilds the device table; 1 when it holds a device.
    int Enumerate();
    // One class's interfaces into the rows from firstRow on; the end of the
    // rows filled, 0 when none was or a device could not be named.
    int EnumInterfaces(HDEVINFO set, const GUID* interfaceClass, int firstRow);
    int IsSameDevice(int row);
    int OpenPipes(int row, int pipeOrder);
    int Write(int row, const BYTE* data, DWORD length, DWORD* count, DWORD ms);
    int Read(int row, BYTE* buffer, DWORD length, DWORD* count, DWORD ms);
    int m_nDeviceCount = 0;
    UsbDeviceEntry m_Devices[kMaxUsbDevices] = {};
};

// What an exchange needs of a channel.
class ExchangeChannel {
public:
    virtual ~ExchangeChannel() = default;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int Send(const BYTE* data, DWORD length) = 0;
    // Reads up to length bytes into a buffer of bufferSize bytes and stores
    // the number received; the buffer must hold length + 1 bytes, and
    // length + 5 under the LAN status 4 protocol without g_bRawReceive.
    virtual int Receive(BYTE* buffer, DWORD bufferSize, DWORD length, DWORD* count) = 0;
    // Drops what the printer has sent and nobody has read yet, reading until
    // it has been quiet for the gap, so that the next receive sees only what
    // comes after this call. 0 when the printer was still talking after
    // kDiscardLimit bytes.
    virtual int DiscardPending() = 0;
};

class CCommunication : public ExchangeChannel {
public:
    CCommunication();
    ~CCommunication() override;
    CCommunication(const CCommunication&) = delete;
    CCommunication& operator=(const CCommunication&) = delete;

    int Open() override;
    int Close() override;
    int Send(const BYTE* data, DWORD length) override;
    int Receive(BYTE* buffer, DWORD bufferSize, DWORD length, DWORD* count) override;
    int DiscardPending() override;

    CCOM m_Com;
    CLAN m_Lan;
    CLPT m_Lpt;
    CUSB m_Usb;
};
