// The stream lister. It reads bytes that may be damaged or cut short, so
// every length it takes from the stream is checked against what is there.
#include "tools/qxprint/list/lister.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "driver/common/nppacket.h"

namespace qxprint {
namespace {

// The byte that starts every command; any other byte begins a run of plain data.
constexpr uint8_t ESC = 0x1B;
// Command text is cut after this many bytes. The listing then gives the full length, so a long or
// binary command does not flood it.
constexpr size_t kShownTextBytes = 64;   // longer commands are cut in the listing
constexpr size_t kShownBinaryBytes = 8;  // bytes of a binary payload shown

struct ModeName {
    char mode;
    const char* name;
};
constexpr ModeName kModes[] = {
    {'0', "data"}, {'3', "page header"}, {'4', "job end"}, {'A', "message"}, {'B', "file"},
};

// A linear search of kModes; a mode byte that is not in the table is named "unknown mode" instead
// of failing.
const char* NameOf(char mode) {
    for (const ModeName& m : kModes)
        if (m.mode == mode) return m.name;
    return "unknown mode";
}

// Shows at most `shown` bytes as two-digit hex separated by spaces, then " ..." if more remain; 10
// bytes with shown 8 give eight pairs and " ...". Four chars of buf hold two digits and the
// terminator.
std::string Hex(std::span<const uint8_t> b, size_t shown) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < b.size() && i < shown; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        if (i) s += ' ';
        s += buf;
    }
    if (b.size() > shown) s += " ...";
    return s;
}

// Printable ASCII as it is, everything else as \xNN.
std::string Text(std::span<const uint8_t> b) {
    // Only the first kShownTextBytes bytes are rendered; an escape turns one byte into four
    // characters, so the result can be longer than that.
    std::string s;
    size_t shown = std::min(b.size(), kShownTextBytes);
    for (size_t i = 0; i < shown; ++i) {
        uint8_t c = b[i];
        // A backslash is doubled so that a literal backslash in the data cannot be read as the
        // start of a \xNN escape.
        if (c == '\\') {
            s += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            s += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            s += buf;
        }
    }
    // A 100-byte span shows its first 64 bytes and then "... (100 bytes)".
    if (b.size() > shown) s += "... (" + std::to_string(b.size()) + " bytes)";
    return s;
}

// Exactly `n` decimal digits starting at `at`; the bounds test comes first so the parser never
// reads past the span.
bool Digits(std::span<const uint8_t> b, size_t at, size_t n, uint64_t* value) {
    DWORD v = 0;
    if (at + n > b.size() || !ParseDecimalDigits(b.data() + at, n, &v)) return false;
    *value = v;
    return true;
}

// Returns b.size() when no ESC follows, so callers can always take subspan(from, result - from).
size_t NextEsc(std::span<const uint8_t> b, size_t from) {
    while (from < b.size() && b[from] != ESC) ++from;
    return from;
}

// Fills `head` when one is given, otherwise a local scratch head, so callers that only need a yes
// or no can pass nothing.
bool IsPacketAt(std::span<const uint8_t> b, size_t at, NpPacketHead* head = nullptr) {
    NpPacketHead unused;
    return at < b.size() && ReadNpPacketHead(b.data() + at, b.size() - at, head ? head : &unused);
}

// Tries every offset in turn, so a packet head is found even when it is not aligned to anything
// before it; b.size() means none.
size_t NextPacket(std::span<const uint8_t> b, size_t from) {
    for (size_t i = from; i < b.size(); ++i)
        if (IsPacketAt(b, i)) return i;
    return b.size();
}

std::string Utf16Text(std::span<const uint8_t> b) {
    std::string s;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        unsigned c = b[i] | unsigned(b[i + 1]) << 8;
        if (c == 0) break;
        if (c >= 0x20 && c < 0x7F) {
            s += char(c);
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            s += buf;
        }
    }
    return s;
}

// A little-endian signed 16-bit value; the caller must make sure bytes `at` and `at + 1` exist.
int16_t I16(std::span<const uint8_t> b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }

// The fixed 74-byte header holds the prefix length at 0, the prefix text from 2, the count format
// at 66, the max bytes at 68 and the path byte count at 72. The UTF-16 path follows from 74. A
// shorter payload is only dumped in hex.
std::string ListFilePacket(std::span<const uint8_t> p, const std::string& indent) {
    constexpr size_t kHeader = 74;
    if (p.size() < kHeader) return indent + "file header short: " + Hex(p, kShownBinaryBytes) + "\n";
    int prefixLength = I16(p, 0);
    int countFormat = I16(p, 66);
    uint32_t maxBytes = p[68] | p[69] << 8 | p[70] << 16 | uint32_t(p[71]) << 24;
    unsigned pathBytes = p[72] | p[73] << 8;
    std::string s = indent + "prefix " + std::to_string(prefixLength) + " bytes";
    // The prefix is shown only for lengths 1 to 64, which keeps bytes 2..65 inside the 74-byte
    // header already checked.
    if (prefixLength > 0 && prefixLength <= 64) s += " \"" + Text(p.subspan(2, size_t(prefixLength))) + "\"";
    s += ", count format " + std::to_string(countFormat) + ", max bytes " +
         (maxBytes == 0xFFFFFFFF ? std::string("all") : std::to_string(maxBytes)) + "\n";
    // The path is clipped to the bytes actually present after the header, so a path length larger
    // than the payload lists what is there.
    size_t pathAvail = std::min<size_t>(pathBytes, p.size() - kHeader);
    s += indent + "path \"" + Utf16Text(p.subspan(kHeader, pathAvail)) + "\"\n";
    return s;
}

}  // namespace

std::string ListCommands(std::span<const uint8_t> p, const std::string& indent) {
    std::string s;
    size_t i = 0;
    while (i < p.size()) {
        if (p[i] != ESC) {
            size_t end = NextEsc(p, i);
            s += indent + "data \"" + Text(p.subspan(i, end - i)) + "\"\n";
            i = end;
            continue;
        }
        // The raster block command carries w x 8 binary bytes per row group.
        uint64_t w = 0, g = 0;
        // The raster command is ESC 'G' 'B' followed by three digits w and three digits g, nine
        // bytes in all. ESC GB010002 gives w=10 and g=2, so it wants 10 x 8 x 2 = 160 bytes. The
        // successful Digits calls prove that i + 9 is within the span.
        if (i + 3 <= p.size() && p[i + 1] == 'G' && p[i + 2] == 'B' && Digits(p, i + 3, 3, &w) &&
            Digits(p, i + 6, 3, &g)) {
            size_t head = 9;
            size_t want = size_t(w) * 8 * size_t(g);
            // Clipped to what remains, so a stream cut inside the raster data still lists the part
            // that is there.
            size_t have = std::min(want, p.size() - (i + head));
            s += indent + "ESC " + Text(p.subspan(i + 1, head - 1)) + " + " + std::to_string(want) +
                 " raster bytes: " + Hex(p.subspan(i + head, have), kShownBinaryBytes);
            if (have < want) s += " (only " + std::to_string(have) + " present)";
            s += "\n";
            // Skips the raster bytes as a block, so binary bytes that happen to equal ESC are not
            // taken for commands.
            i += head + have;
            continue;
        }
        // Any other command runs up to the next ESC, parameters included.
        size_t end = NextEsc(p, i + 1);
        s += indent + "ESC " + Text(p.subspan(i + 1, end - i - 1)) + "\n";
        i = end;
    }
    return s;
}

std::string ListStream(std::span<const uint8_t> b, std::span<const DWORD> callSizes) {
    std::string s;
    size_t call = 0, callStart = 0;
    // Calls are announced before the first item that starts inside them.
    auto announceCalls = [&](size_t upTo, bool all) {
        // Announces every call whose start offset is at most `upTo`; callStart is the running sum
        // of the sizes. With sizes 100 and 50, call #1 is announced before the item at 0 and call
        // #2 before an item at 120. `all` flushes the rest.
        while (call < callSizes.size() && (all || callStart <= upTo)) {
            s += "WritePrinter #" + std::to_string(call + 1) + ": " + std::to_string(callSizes[call]) + " bytes";
            // The offset is shown only when it is nonzero, which leaves it off the first call.
            if (callStart) s += " (stream offset " + std::to_string(callStart) + ")";
            s += "\n";
            callStart += callSizes[call];
            ++call;
        }
    };

    size_t i = 0;
    while (i < b.size()) {
        announceCalls(i, false);
        NpPacketHead head;
        // Bytes that do not start a packet are listed as commands up to the next packet head, or
        // to the end.
        if (!IsPacketAt(b, i, &head)) {
            size_t end = NextPacket(b, i);
            s += "  outside packets, " + std::to_string(end - i) + " bytes\n";
            s += ListCommands(b.subspan(i, end - i), "    ");
            i = end;
            continue;
        }
        const char mode = head.Mode;
        // The head claims a length that cannot be read. Searching from i + 1 guarantees progress,
        // and the bytes up to the next head are listed raw.
        if (head.LengthCarried && !head.LengthValid) {
            s += "  NP '" + std::string(1, mode) + "' with a malformed length\n";
            size_t end = NextPacket(b, i + 1);
            s += ListCommands(b.subspan(i, end - i), "    ");
            i = end;
            continue;
        }
        // Without a length only modes 'A' and 'B' are understood; any other mode byte, shown from
        // offset 6 of the head, is listed raw up to the next head.
        if (!head.LengthCarried && mode != 'A' && mode != 'B') {
            size_t end = NextPacket(b, i + 1);
            s += "  NP mode '" + Text(b.subspan(i + 6, 1)) + "' (unknown), " + std::to_string(end - i) + " bytes\n";
            s += ListCommands(b.subspan(i, end - i), "    ");
            i = end;
            continue;
        }
        const uint64_t length = head.PayloadBytes;
        size_t start = i + head.HeadBytes;
        // The stated length is clipped to the bytes that remain, and the listing notes how many
        // are missing.
        size_t have = size_t(std::min<uint64_t>(length, b.size() - start));
        s += "  NP '" + std::string(1, mode) + "' " + NameOf(mode) + ", " + std::to_string(length) + " bytes";
        if (have < length) s += " (only " + std::to_string(have) + " present)";
        s += "\n";
        auto payload = b.subspan(start, have);
        // A mode 'A' payload is a UTF-16 message, a mode 'B' payload is a file packet, and every
        // other mode carries commands.
        if (mode == 'A')
            s += "    message \"" + Utf16Text(payload) + "\"\n";
        else if (mode == 'B')
            s += ListFilePacket(payload, "    ");
        else
            s += ListCommands(payload, "    ");
        i = start + have;
    }
    // At the end every call not yet announced is listed, including those whose start lies past the
    // last byte.
    announceCalls(b.size(), true);
    return s;
}

}  // namespace qxprint
