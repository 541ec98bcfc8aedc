// The printer's side of the setting tool's commands.
#include "tools/simprinter/protocol.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace simprinter {

namespace {

// One recognised command: it is known by its fixed prefix, and it always takes exactly `length`
// bytes of input, prefix included.
struct Known {
    Command command;
    const char* name;
    Bytes prefix;  // what identifies it
    size_t length;  // its whole length
};

// Built once on first use. No prefix in it is a whole prefix of another, so at most one entry can
// match a complete command.
const std::vector<Known>& KnownCommands() {
    static const std::vector<Known> known = {
        {Command::SettingsExecute, "settings-execute", {0x1B, 0x41, 0x1B, 0x50, 0x47}, 5 + kSettingsPayload + 2},
        {Command::SettingsQuery, "settings-query", {0x01, 0x4D, 0x47}, 3},
        {Command::VersionQuery, "version-query", {0x01, 0x53, 0x42}, 3},
        {Command::TestPrint, "test-print", {0x1B, 0x41, 0x1B, 0x54, 0x50, 0x31, 0x1B, 0x5A}, 8},
        {Command::SerialSettings, "serial-settings", {0x1B, 0x41, 0x1B, 0x49, 0x32}, 5 + kSerialPayload + 2},
        {Command::SerialQuery, "serial-query", {0x01, 0x48, 0x32}, 3},
        {Command::ParallelSettings, "parallel-settings", {0x1B, 0x41, 0x1B, 0x49, 0x31}, 5 + 4 + 2},
        {Command::ParallelQuery, "parallel-query", {0x01, 0x48, 0x31}, 3},
        {Command::FirmwareRequest, "firmware-request", {0x04, 0x80}, 2},
    };
    return known;
}

}  // namespace

// The frame and the two non-commands are not in the table. Any other value falls to "none".
const char* CommandName(Command c) {
    for (const Known& k : KnownCommands())
        if (k.command == c) return k.name;
    if (c == Command::FirmwareFrame) return "firmware-frame";
    return c == Command::Unknown ? "unknown" : "none";
}

// The inverse of CommandName; a name it does not know yields None.
Command CommandFromName(const std::string& name) {
    for (const Known& k : KnownCommands())
        if (name == k.name) return k.command;
    if (name == "firmware-frame") return Command::FirmwareFrame;
    return name == "unknown" ? Command::Unknown : Command::None;
}

// Takes the whole quiet input either way. STX followed directly by ETX, two bytes, already counts
// as a frame.
Parsed ParseQuietFrame(const Bytes& input) {
    if (input.size() >= 2 && input.front() == kFrameStart && input.back() == kFrameEnd)
        return {Command::FirmwareFrame, input.size()};
    return {Command::Unknown, input.size()};
}

// Input that starts with STX answers None with length 0, so the caller waits for the link to fall
// quiet and then uses ParseQuietFrame.
Parsed ParseCommand(const Bytes& input) {
    if (input.empty() || input.front() == kFrameStart) return {};
    bool waiting = false;
    for (const Known& k : KnownCommands()) {
        // Only the bytes present are compared, so a short input can match several prefixes at
        // once. For example, 1B 41 matches every ESC-led block.
        size_t common = std::min(input.size(), k.prefix.size());
        if (!std::equal(k.prefix.begin(), k.prefix.begin() + common, input.begin())) continue;
        // A partial match marks the input as possibly incomplete. The loop goes on in case another
        // entry matches in full.
        if (input.size() < k.length) {
            waiting = true;
            continue;
        }
        // A block must end with ESC 'Z'; the interface blocks carry digits.
        if (input[0] == 0x1B && (input[k.length - 2] != 0x1B || input[k.length - 1] != 0x5A))
            return {Command::Unknown, k.length};
        // Checks the bytes between the 5-byte prefix and ESC 'Z': five digits for serial and four
        // for parallel. Answer relies on this check.
        if ((k.command == Command::SerialSettings || k.command == Command::ParallelSettings) &&
            !std::all_of(input.begin() + 5, input.begin() + static_cast<long>(k.length) - 2,
                         [](uint8_t b) { return b >= '0' && b <= '9'; }))
            return {Command::Unknown, k.length};
        return {k.command, k.length};
    }
    // None means that some prefix matched partly and none matched whole.
    if (waiting) return {};
    // Bytes that begin no command: everything up to the next byte that could.
    size_t end = 1;
    while (end < input.size() && input[end] != 0x1B && input[end] != 0x01 && input[end] != 0x04 &&
           input[end] != kFrameStart)
        ++end;
    return {Command::Unknown, end};
}

PrinterState::PrinterState() {
    // The printer's factory settings.
    settings = {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x41, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x09, 0x60, 0x04, 0xE0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00};
    // Zero-filled first. Each memcpy leaves out the terminating NUL, so the texts sit at offsets 0
    // and 20 with zero padding.
    version.assign(kVersionPayload, 0);
    const char firmware[] = "SIM-FW 1.00";
    const char font[] = "FONT 2.1";
    std::memcpy(version.data(), firmware, sizeof firmware - 1);
    std::memcpy(version.data() + 20, font, sizeof font - 1);
    serial = {0x01, 0x00, 0x00, 0x00, 0x03};
    parallel = {0x00, 0x0A};
}

namespace {

// STX, the data, ETX.
Bytes Framed(const Bytes& data) {
    Bytes reply = {0x02};
    reply.insert(reply.end(), data.begin(), data.end());
    reply.push_back(0x03);
    return reply;
}

}  // namespace

Bytes Answer(PrinterState& state, Command c, const Bytes& command) {
    Bytes reply;
    switch (c) {
        case Command::SettingsExecute:
            // The 30 bytes between the prefix and ESC 'Z'. ParseCommand has already checked that
            // the length is complete.
            state.settings.assign(command.begin() + 5, command.begin() + 5 + kSettingsPayload);
            break;
        case Command::SettingsQuery: reply = Framed(state.settings); break;
        case Command::VersionQuery: reply = Framed(state.version); break;
        case Command::SerialSettings:
            // Each ASCII digit is stored as its value: '3' becomes 3.
            for (size_t i = 0; i < kSerialPayload; ++i) state.serial[i] = static_cast<uint8_t>(command[5 + i] - '0');
            break;
        case Command::SerialQuery: reply = Framed(state.serial); break;
        case Command::ParallelSettings:
            // The mode digit, then the ACK width as three decimal digits.
            state.parallel[0] = static_cast<uint8_t>(command[5] - '0');
            // The digits '2' '0' '1' '5' give mode 2 and width 0*100 + 1*10 + 5 = 15.
            state.parallel[1] = static_cast<uint8_t>((command[6] - '0') * 100 + (command[7] - '0') * 10 + command[8] - '0');
            break;
        case Command::ParallelQuery: reply = Framed(state.parallel); break;
        case Command::FirmwareRequest:
            // Ten bytes with 0x80 at index 1. The frame acknowledgement below puts ACK at index 0
            // instead.
            reply.assign(10, 0x00);
            reply[1] = 0x80;
            break;
        case Command::FirmwareFrame:
            reply.assign(10, 0x00);
            reply[0] = 0x06;
            break;
        default: break;
    }
    return reply;
}

Bytes Status4Frame(const Bytes& payload) {
    // A query reply of 32 bytes (STX, 30 bytes, ETX) gets the header 53 34 00 20.
    Bytes frame = {0x53, 0x34, static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// Uppercase, high nibble first, with no separators: 0x0A becomes "0A".
std::string Hex(const uint8_t* data, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

bool FromHex(const std::string& text, Bytes& out) {
    out.clear();
    int high = -1;
    for (char ch : text) {
        // A blank is skipped only between bytes. A blank between the two digits of one byte fails
        // at the isxdigit test.
        if (ch == ' ' && high < 0) continue;
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
        int v = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (std::toupper(ch) - 'A' + 10);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    // An odd count of digits fails. On failure, `out` keeps the bytes already read. For example,
    // "0A 1b" gives 0A 1B.
    return high < 0;
}

}  // namespace simprinter
