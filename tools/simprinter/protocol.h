// What the simulated label printer understands of the setting tool's
// traffic: the settings block, the settings and version queries and the
// online test print, each recognised from the start of a link's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace simprinter {

using Bytes = std::vector<uint8_t>;

enum class Command {
    None,
    SettingsExecute,
    SettingsQuery,
    VersionQuery,
    TestPrint,
    SerialSettings,
    SerialQuery,
    ParallelSettings,
    ParallelQuery,
    FirmwareRequest,
    FirmwareFrame,
    Unknown
};

// The command's name in the log and in configuration rules.
const char* CommandName(Command c);
Command CommandFromName(const std::string& name);

inline constexpr size_t kSettingsPayload = 30;  // bytes between ESC 'P' 'G' and ESC 'Z'
inline constexpr size_t kVersionPayload = 50;   // bytes between STX and ETX of the version reply
inline constexpr size_t kSerialPayload = 5;     // baud rate, data bits, parity, stop bits, flow control
inline constexpr size_t kParallelPayload = 2;   // receive mode, ACK width in 50 ns

// One command cut from the front of a link's input. `need` more bytes are
// wanted when the input is the start of a command and not all of it is in
// (command None); bytes that begin no command are one Unknown command.
struct Parsed {
    Command command = Command::None;
    size_t length = 0;  // bytes of the input it takes
};
Parsed ParseCommand(const Bytes& input);

// A firmware frame (STX, the file, ETX) has no length of its own: it runs
// from its STX until the link falls quiet. Input that starts with STX waits
// for that (ParseCommand answers None); once the link is quiet, the whole
// input is one FirmwareFrame when it ends with ETX, else Unknown.
inline constexpr uint8_t kFrameStart = 0x02, kFrameEnd = 0x03;
Parsed ParseQuietFrame(const Bytes& input);

// The acknowledgement of a frame as the receive connection of the status 4
// protocol carries it: its 4-byte header and these 6 bytes, so that the ACK
// is byte 8 of the 10 that arrive.
inline constexpr uint8_t kStatus4Ack[6] = {0x00, 0x00, 0x00, 0x00, 0x06, 0x00};

// The printer's state that the commands read and write.
struct PrinterState {
    Bytes settings;  // kSettingsPayload bytes, as the last settings block carried them
    Bytes version;   // kVersionPayload bytes
    Bytes serial;    // kSerialPayload byte values
    Bytes parallel;  // kParallelPayload byte values
    PrinterState();
};

// Applies a command (settings and interface blocks stored) and answers the
// reply payload it asks for: STX + data + ETX for the queries, the permission
// 00 80 and 8 zero bytes for a firmware request, ACK and 9 zero bytes for a
// firmware frame, nothing otherwise.
Bytes Answer(PrinterState& state, Command c, const Bytes& command);

// The reply as it goes on the receive connection of the status 4 protocol:
// 'S' '4', the payload length big-endian, the payload.
Bytes Status4Frame(const Bytes& payload);

std::string Hex(const uint8_t* data, size_t n);
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }
// Reads hex digits (blanks allowed between bytes); false for anything else.
bool FromHex(const std::string& text, Bytes& out);

}  // namespace simprinter
