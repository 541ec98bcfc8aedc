// Serial and parallel ports of the simulated machine. The device table
// <root>/devices.json maps port names to host devices ({"COM1": "/dev/pts/3",
// "LPT1": "/host/path"}); CreateFile of "\\.\COM1" or "\\.\LPT1" opens the
// mapped device, an unmapped port fails with ERROR_FILE_NOT_FOUND. The line
// settings of a serial port are the host terminal's (termios); reads and
// writes keep the port's time-outs in real milliseconds, as a line does.
#pragma once

#include <cstddef>
#include <string>
#include <termios.h>

#include "platform/core/handles.h"
#include "platform/core/wintypes.h"
#include "platform/sim/registry.h"

// The line settings of a serial port.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28);
static_assert(offsetof(DCB, BaudRate) == 4 && offsetof(DCB, wReserved) == 12 && offsetof(DCB, ByteSize) == 18 &&
              offsetof(DCB, Parity) == 19 && offsetof(DCB, StopBits) == 20 && offsetof(DCB, wReserved1) == 26);
using LPDCB = DCB*;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
static_assert(sizeof(COMMTIMEOUTS) == 20);
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE TWOSTOPBITS = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD MAXDWORD = 0xFFFFFFFF;
inline constexpr DWORD ERROR_SEM_TIMEOUT = 121;
inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);

namespace qx::sim {

// An open port: the host descriptor (non-blocking) and its time-outs.
struct SimDevice : core::KernelObject {
    ~SimDevice() override;
    int fd = -1;
    bool serial = false;  // COMn (line settings apply) rather than LPTn
    COMMTIMEOUTS timeouts{};
};

// Whether a Windows name is a port ("\\.\COM3", "\\.\lpt1"): its name in
// upper case ("COM3"), or empty.
std::string PortName(std::u16string_view winPath);
// Opens a port by its name through the device table of the current machine.
HANDLE OpenPort(const std::string& port, DWORD access);

// The line settings as the host terminal keeps them. DcbToTermios fails
// (false) for a baud rate or byte size the port does not offer; the line is
// always raw (no echo, canonical mode, signals, flow control or line-end
// mapping), without hardware flow control.
bool DcbToTermios(const DCB& dcb, termios& t);
void TermiosToDcb(const termios& t, DCB& dcb);

// Reads and writes of a port handle (ReadFile and WriteFile pass them on).
BOOL ReadPort(SimDevice& dev, void* buffer, DWORD n, DWORD* done);
BOOL WritePort(SimDevice& dev, const void* data, DWORD n, DWORD* done);

}  // namespace qx::sim
