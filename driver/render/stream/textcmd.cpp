// The text commands of the page body.
#include "driver/render/stream/textcmd.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "driver/common/textconv.h"
#include "driver/render/fonts/devfont_tables.h"
#include "driver/render/fonts/textcapture.h"
#include "driver/render/stream/kvml.h"
#include "driver/render/stream/output.h"
#include "driver/render/device/pdev.h"

namespace {

template <class... A>
void Write(PDEV* pdev, const char* format, A... args) {
    char text[64];
    const int n = FormatStringA(text, sizeof text, format, args...);
    WriteOutput(pdev, text, static_cast<DWORD>(n));
}

bool StartsWith(const char* code, const char* prefix) {
    return std::strncmp(code, prefix, std::strlen(prefix)) == 0;
}

// Angles are in tenths of a degree, so a full turn is 3600 and every rotation sum below is reduced
// modulo it.
constexpr int kFullTurn = 3600;
// Font codes are cut to this many characters before they go into a command.
constexpr size_t kFontCodeChars = 7;

// ESC "%" and the digit of an angle in tenths of a degree (0, 900, 1800,
// 2700; any other angle "0").
void WriteItemRotation(PDEV* pdev, int angle) {
    // Each exact quarter turn moves the digit on by one, so 900 gives '1' and 2700 gives '3'; any
    // other angle, such as 450, falls back to '0'.
    char digit = '0';
    switch (angle) {
    case 900: digit = '1'; break;
    case 1800: digit = '2'; break;
    case 2700: digit = '3'; break;
    default: break;
    }
    // These three bytes have no terminator, and sizeof writes exactly those three.
    const char text[] = {KVML_ESC, '%', digit};
    WriteOutput(pdev, text, sizeof text);
}

// The horizontal and vertical position commands of a band position, mapped
// to printer coordinates.
void WriteItemPositionHV(PDEV* pdev, LONG x, LONG y) {
    // The transform works on the by-value copies, so the caller's band coordinates are untouched.
    TransformPosition(pdev, &x, &y);
    WriteHPosition(pdev, x);
    WriteVPosition(pdev, y);
}

}  // namespace

void WriteExpansionCommand(PDEV* pdev, int ex, int ey) {
    // Both factors are clamped before formatting so each fits two digits: ex 15 and ey 0 give
    // "L1201" after ESC.
    Write(pdev, "\x1BL%02d%02d", std::clamp(ex, 1, 12), std::clamp(ey, 1, 12));
}

void WriteCmdPSPR(PDEV* pdev, int pitchMode) { WriteOutput(pdev, pitchMode == PITCH_PROPORTIONAL ? "\x1BPS" : "\x1BPR"); }

void WriteCmdPS(PDEV* pdev) { WriteOutput(pdev, "\x1BPS"); }

void WritePitchCommand(PDEV* pdev, int pitch) { Write(pdev, "\x1BP%d", pitch); }

int FormatOutlineFontCommand(char* dest, size_t size, int pitchMode, int width, int height, int style) {
    // A rejected style leaves an empty string in dest, and the zero return makes the matching
    // Write form output nothing.
    if (size) dest[0] = 0;
    if (style < 0 || style > 9) return 0;
    // The width is rescaled so that 550 maps to 999 (275 gives 499), then clamped with the height
    // to 50-999. Proportional mode picks 'A' and any other mode picks 'B'.
    return FormatStringA(dest, size, "\x1B$%c,%d,%d,%d", pitchMode == PITCH_PROPORTIONAL ? 'A' : 'B',
                         std::clamp(width * 999 / 550, 50, 999), std::clamp(height * 999 / 999, 50, 999), style);
}

void WriteOutlineFontCommand(PDEV* pdev, int pitchMode, int width, int height, int style) {
    char text[48];
    WriteOutput(pdev, text, static_cast<DWORD>(FormatOutlineFontCommand(text, sizeof text, pitchMode, width, height, style)));
}

int FormatSequenceCommand(char* dest, size_t size, const NUMBERINGPARAM& numbering) {
    if (size) dest[0] = 0;
    // Reading the increment and the negative count as SHORT keeps a stored negative value
    // negative, so an increment of -5 is written as "-0005".
    const int step = static_cast<SHORT>(numbering.Incriment);
    const int magnitude = std::abs(step);
    const int negative = static_cast<SHORT>(numbering.NegativeData);
    // Any of these rejects the whole command: a zero increment, an activation outside 1-99, a
    // negative count outside 0-99, or a print number above 9999. Then dest stays empty and 0 is
    // answered.
    if (magnitude < 1 || magnitude > 9999 || numbering.ActivateData < 1 || numbering.ActivateData > 99 ||
        negative < 0 || negative > 99 || numbering.PrintNum > 9999)
        return 0;
    return FormatStringA(dest, size, "\x1B" "F%04d%c%04d,%02d,%02d,%1d", numbering.PrintNum, step < 0 ? '-' : '+',
                         magnitude, numbering.ActivateData, negative, numbering.Mode);
}

void WriteSequenceCommand(PDEV* pdev, const NUMBERINGPARAM& numbering) {
    char text[48];
    WriteOutput(pdev, text, static_cast<DWORD>(FormatSequenceCommand(text, sizeof text, numbering)));
}

void WriteCmdParen(PDEV* pdev, int length, int height) { Write(pdev, "\x1B(%d,%d", length, height); }

void WriteItemPosition(PDEV* pdev, LONG x, LONG y, int angle, int, int cellHeight, int rotate, WORD kind,
                       int doubleByte) {
    const WORD sideways = FONTKIND_DOWNLOAD | FONTKIND_DLWORD72_NONZERO;
    // For sideways download fonts, only double-byte characters without rotate are corrected. The
    // origin moves one cell height along the angle, then the angle turns back a quarter (2700 is
    // -900).
    if ((kind & sideways) == sideways) {
        // Double-byte characters of these download fonts stand on their side.
        if (rotate == 0 && doubleByte) {
            AdvancePosition(&x, &y, cellHeight, angle);
            angle = (angle + 2700) % kFullTurn;
        }
    } else if (rotate) {
        // For other fonts with rotate, the angle turns a quarter first, then the origin steps back
        // one cell height along the new angle.
        angle = (angle + 900) % kFullTurn;
        AdvancePosition(&x, &y, -cellHeight, angle);
    }
    // The page rotation adds its quarter turns last. For example, angle 900 with Rotation 3 gives
    // 3600, reduced to 0, so the digit written is '0'.
    angle = (angle + 900 * (pdev->FontModule.Rotation % 4)) % kFullTurn;
    WriteItemRotation(pdev, angle);
    WriteItemPositionHV(pdev, x, y);
}

// Formats after the `n` bytes that `dest` of `size` holds and counts them in.
static void Append(char* dest, size_t size, int& n, const char* format, ...) __attribute__((format(printf, 4, 5)));
static void Append(char* dest, size_t size, int& n, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The room left is size minus what is already held, so each piece continues the same
    // zero-terminated string.
    n += FormatStringVA(dest + n, size - static_cast<size_t>(n), format, args);
    va_end(args);
}

int FormatFontSelectHead(char* dest, size_t size, const FONTSELECT& select, DWORD textLength) {
    // The zero initializer keeps the eighth byte zero, so a longer code is cut to seven characters
    // and stays terminated.
    char code[kFontCodeChars + 1] = {};
    std::strncpy(code, select.Code, kFontCodeChars);
    const bool large = select.ExpandX >= 3 && select.ExpandY >= 3;
    int n = FormatStringA(dest, size, "\x1B%s", code);
    if (code[0] == 'X') Append(dest, size, n, ",");
    // These codes carry the digit only when both expansions are at least 3; otherwise they carry
    // 0.
    if (StartsWith(code, "X23") || StartsWith(code, "X24") || StartsWith(code, "WB") || StartsWith(code, "WL"))
        Append(dest, size, n, "%d", large ? select.Digit : 0);
    // K, k, Y and y codes end in one letter. Bold needs both expansions at most 5, and smoothing
    // needs a nonzero Digit and a large size. Bold 1 and Digit 1 at 4x4 give 'E', the same at 6x4
    // give 'C', and neither gives 'B'.
    if (code[0] == 'K' || code[0] == 'k' || code[0] == 'Y' || code[0] == 'y') {
        const bool bold = select.Bold && select.ExpandX <= 5 && select.ExpandY <= 5;
        const bool smooth = select.Digit && large;
        Append(dest, size, n, "%c", bold ? (smooth ? 'E' : 'D') : (smooth ? 'C' : 'B'));
    }
    // Outline codes take the simulation after a '0', then the height twice as three digits each:
    // height 48 writes "048,048,".
    if (StartsWith(code, "RD")) Append(dest, size, n, "0%d,%03d,%03d,", select.Simulation, select.Height, select.Height);
    // The length written is the full length passed in, before WriteFontSelect caps the text.
    if (StartsWith(code, "RF")) Append(dest, size, n, "%04d,", static_cast<int>(textLength));
    return n;
}

void WriteFontSelect(PDEV* pdev, const FONTSELECT& select, const BYTE* text, DWORD length) {
    char head[64];
    const int n = FormatFontSelectHead(head, sizeof head, select, length);
    // One buffer, one write: the command and its text stay together.
    BYTE buffer[sizeof head + 2 * TEXTITEM_BYTES_MAX];
    // The text is capped so the copy fits the buffer; bytes beyond 2 * TEXTITEM_BYTES_MAX are
    // dropped.
    length = std::min<DWORD>(length, 2 * TEXTITEM_BYTES_MAX);
    std::memcpy(buffer, head, static_cast<size_t>(n));
    std::memcpy(buffer + n, text, length);
    // Download fonts state the text's length; any other text ends at the
    // next command.
    if (!StartsWith(select.Code, "RF")) BlankEscapes(buffer + n, length);
    WriteOutput(pdev, buffer, static_cast<DWORD>(n) + length);
}

int WriteLargeData(PDEV* pdev, const void* data, DWORD length) {
    // Data below LARGE_DATA_BYTES goes through normal output; exactly 32768 bytes or more takes
    // the packet path.
    if (length < LARGE_DATA_BYTES) {
        WriteOutput(pdev, data, length);
        return 1;
    }
    // The RawPackets object lives until the return, so the data packet is written inside its
    // scope.
    RawPackets raw(pdev);
    WriteDataPacket(pdev, data, length);
    return 1;
}

void WriteFilePacket(PDEV* pdev, NPFILEHEADER record, const BYTE* path, DWORD pathBytes) {
    constexpr DWORD kPathBytesMax = 510;   // without the terminator
    // Clearing the low bit keeps whole UTF-16 units: 601 bytes become 510, and 7 become 6.
    const DWORD cut = std::min(pathBytes, kPathBytesMax) & ~DWORD{1};
    // The two extra bytes are the terminator, which the zero-initialized packet already holds
    // after the copied path; 6 path bytes give PathBytes 8.
    record.PathBytes = static_cast<WORD>(cut + 2);
    BYTE packet[NPFILEHEADER_SIZE + kPathBytesMax + 2] = {};
    StoreFileHeader(packet, record);
    std::memcpy(packet + NPFILEHEADER_SIZE, path, cut);
    char header[NP_HEADER_MAX + 1];
    const int headerLength = FormatFilePacketHeader(header, record.PathBytes + NPFILEHEADER_SIZE);
    // The header and the packet are both written while raw is in scope.
    RawPackets raw(pdev);
    WriteOutput(pdev, header, static_cast<DWORD>(headerLength));
    WriteOutput(pdev, packet, static_cast<DWORD>(NPFILEHEADER_SIZE) + record.PathBytes);
}

void BlankEscapes(BYTE* text, DWORD length) {
    // Every ESC byte in the range is replaced in place; a zero length changes nothing.
    std::replace(text, text + length, static_cast<BYTE>(KVML_ESC), static_cast<BYTE>(' '));
}
