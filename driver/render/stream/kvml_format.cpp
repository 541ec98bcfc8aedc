// The bytes of every KVML command with parameters, each from plain
// arguments (no device), in the order of the job: job header, page header
// and body, page trailer, then positions and rules. Each formatter writes a
// terminated text into `dest` and answers its length; 0 with an empty text
// when the command is not sent for these arguments.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/common/options.h"
#include "driver/common/textconv.h"
#include "driver/common/units.h"
#include "driver/render/stream/kvml.h"

namespace {

char Sign(int v) { return v < 0 ? '-' : '+'; }

// A number written into a field of `digits` digits stays within the field:
// larger values are written as the largest it holds, negative ones as 0.
int Field(long long v, int digits) {
    long long largest = 1;
    for (int i = 0; i < digits; ++i) largest *= 10;
    return static_cast<int>(std::clamp<long long>(v, 0, largest - 1));
}

// The magnitude of a signed value for a field of `digits` digits.
int Magnitude(int v, int digits) { return Field(std::abs(static_cast<long long>(v)), digits); }

// The command characters of a table row for `value`, or `fallback` alone for
// a negative value (GetOptionCommand copies nothing then).
void OptionCommand(const OPTIONENTRY* table, int value, char* dest, char fallback) {
    std::memset(dest, 0, OPTION_COMMAND_BYTES + 1);
    dest[0] = fallback;
    GetOptionCommand(table, value, dest);
}

// `n` bytes of `text` into `dest` of `size`, cut to what it holds and
// terminated; answers the bytes kept.
int Bounded(char* dest, size_t size, const char* text, int n) {
    if (dest == nullptr || size == 0) return 0;
    const int kept = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), size - 1));
    std::memcpy(dest, text, static_cast<size_t>(kept));
    dest[kept] = 0;
    return kept;
}

int Nothing(char* dest, size_t size) {
    if (size) dest[0] = 0;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Job header.

int FormatSpeedCommand(char* dest, size_t size, int printSpeed, int headDensity) {
    if (printSpeed == SETTING_FOLLOW_PRINTER) return Nothing(dest, size);
    char cmd[OPTION_COMMAND_BYTES + 1];
    OptionCommand(GetSpeedTable(headDensity), printSpeed, cmd, '0');
    // Speeds from 10 up have a two-character command starting with '1'.
    if (cmd[0] == '1') return FormatStringA(dest, size, "\x1B" "CS%c%c", cmd[0], cmd[1]);
    return FormatStringA(dest, size, "\x1B" "CS%c", cmd[0]);
}

int FormatDensityCommand(char* dest, size_t size, int paperKind, int thickness) {
    if (paperKind == SETTING_FOLLOW_PRINTER) return Nothing(dest, size);
    char level[OPTION_COMMAND_BYTES + 1];
    char letter[OPTION_COMMAND_BYTES + 1];
    OptionCommand(DensityLevelTable, thickness, level, '0');
    OptionCommand(DensityLetterTable, paperKind, letter, 'A');
    return FormatStringA(dest, size, "\x1B#E%c%c", level[0], letter[0]);
}

int FormatBasePointCommand(char* dest, size_t size, int verticalBase, int horizonBase) {
    return FormatStringA(dest, size, "\x1B" "A3V%c%03dH%c%03d", Sign(verticalBase), Magnitude(verticalBase, 3),
                         Sign(horizonBase), Magnitude(horizonBase, 3));
}

int FormatMoveModeCommand(char* dest, size_t size, int moveMode, int mecha) {
    const OPTIONENTRY& row = IssueModeRow(moveMode, mecha);
    if (row.Value == SETTING_FOLLOW_PRINTER) return Nothing(dest, size);
    return FormatStringA(dest, size, "\x1BPM%c", row.Command[0]);
}

int FormatOffsetCommands(char* dest, size_t size, int mecha, const DRVEXTRA& ext) {
    int n = 0;
    // The stop offset of the mechanism: PO0 cut, PO1 peel, PO2 tear-off.
    switch (mecha) {
    case MECHA_TEAROFF:
        n = FormatStringA(dest, size, "\x1BPO2%c%02d", Sign(ext.TearOffset), Magnitude(ext.TearOffset, 2));
        break;
    case MECHA_CUTTER:
    case MECHA_NONSEPARATE:
        n = FormatStringA(dest, size, "\x1BPO0%c%02d", Sign(ext.CutOffset), Magnitude(ext.CutOffset, 2));
        break;
    case MECHA_PEEL:
        n = FormatStringA(dest, size, "\x1BPO1%c%02d", Sign(ext.PeelOffset), Magnitude(ext.PeelOffset, 2));
        break;
    default:
        break;
    }
    // The print-position (pitch) offset, always.
    return n + FormatStringA(dest + n, size - n, "\x1BPO3%c%02d", Sign(ext.PitchOffset), Magnitude(ext.PitchOffset, 2));
}

int FormatSensorCommand(char* dest, size_t size, int sensorKind) {
    if (sensorKind == SETTING_FOLLOW_PRINTER) return Nothing(dest, size);
    char cmd[OPTION_COMMAND_BYTES + 1];
    OptionCommand(SensorTable, sensorKind, cmd, '2');
    return FormatStringA(dest, size, "\x1BIG%c", cmd[0]);
}

int FormatLabelSizeCommand(char* dest, size_t size, const LABELSIZE& label) {
    return FormatStringA(dest, size, "\x1B" "A1%04d%04d", label.Length, label.Width);
}

int FormatGapCommand(char* dest, size_t size, int gapDots) { return FormatStringA(dest, size, "\x1BTG%02d", gapDots); }

// ---------------------------------------------------------------------------
// Page header and body.

int FormatJobNameCommand(char* dest, size_t size, const WCHAR* documentName, size_t chars) {
    char name[KVML_NAME_BYTES + 1];
    CutNameForPrinter(documentName, chars, name);
    return FormatStringA(dest, size, "\x1BWK%s", name);
}

int FormatRotationCommand(char* dest, size_t size, PageRotation rotation) {
    return FormatStringA(dest, size, "\x1B%%%c", static_cast<char>('0' + rotation));
}

int FormatRotationReset(char* dest, size_t size, int orient, int flip) {
    if (orient != DMORIENT_LANDSCAPE && flip == 0) return Nothing(dest, size);
    return FormatStringA(dest, size, "\x1B%%0");
}

// ---------------------------------------------------------------------------
// Page trailer.

int FormatOverlayCallCommand(char* dest, size_t size, int callKey) {
    return FormatStringA(dest, size, "\x1B/%02d", Field(callKey, 2));
}

int FormatCopiesCommand(char* dest, size_t size, DWORD copyCount) {
    return FormatStringA(dest, size, "\x1BQ%u", copyCount);
}

int FormatLabelStopCommand(char* dest, size_t size, int yoshi) {
    if (yoshi == 0) return Nothing(dest, size);
    return FormatStringA(dest, size, "\x1B" "EP");
}

int FormatOverlayRegisterCommand(char* dest, size_t size, int saveKey, const WCHAR* comment, size_t chars) {
    char cut[KVML_NAME_BYTES + 1];
    CutNameForPrinter(comment, chars, cut);
    return FormatStringA(dest, size, "\x1B&%02d%s", Field(saveKey, 2), cut);
}

// ---------------------------------------------------------------------------
// Positions and rules.

int PutDecimal(char* dest, int32_t value, int minDigits) {
    char digits[16];
    int n = 0;
    uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    int len = 0;
    if (value < 0) dest[len++] = '-';
    for (int k = n; k < minDigits; ++k) dest[len++] = '0';
    while (n > 0) dest[len++] = digits[--n];
    return len;
}

namespace {

// ESC, a letter and a number, kept within `size` as the formatter keeps it.
int FormatEscNumber(char* dest, size_t size, char letter, LONG value) {
    char text[16] = {'\x1B', letter};
    const int n = 2 + PutDecimal(text + 2, value);
    return Bounded(dest, size, text, n);
}

}  // namespace

int FormatHPosition(char* dest, size_t size, LONG column) {
    return FormatEscNumber(dest, size, 'H', std::max<LONG>(column, 0) + 1);
}

int FormatVPosition(char* dest, size_t size, LONG row) {
    return FormatEscNumber(dest, size, 'V', std::max<LONG>(row, 0) + 1);
}

namespace {

// Turns every control character (below 0x20, and 0x7F) of code page 932
// text into a space. Text in a field that the next command ends goes through
// this, so it can never carry ESC; a field whose length the command states
// may carry any byte and does not.
void BlankControlBytes(char* text, size_t length) {
    // Code page 932 trail bytes are 0x40 and above and never 0x7F, so a byte
    // below 0x20 or 0x7F is always a character of its own.
    for (size_t i = 0; i < length; ++i) {
        const BYTE b = static_cast<BYTE>(text[i]);
        if (b < 0x20 || b == 0x7F) text[i] = ' ';
    }
}

}  // namespace

int CutNameForPrinter(const WCHAR* text, size_t chars, char* dest) {
    dest[0] = 0;
    if (!text) return 0;
    const int length = static_cast<int>(BoundedLength(text, std::min<size_t>(chars, KVML_NAME_CHARS)));
    // Every character of code page 932 is at most two bytes.
    char converted[2 * KVML_NAME_CHARS + 2];
    const int bytes = WideToMultiByte(text, length, converted, sizeof converted, 932);
    // Walk the characters: a double-byte character that would end past the
    // 16th byte is left out whole.
    int cut = 0;
    while (cut < bytes) {
        int step = (IsDbcsLeadByte(static_cast<BYTE>(converted[cut])) && cut + 1 < bytes) ? 2 : 1;
        if (cut + step > KVML_NAME_BYTES) break;
        cut += step;
    }
    std::memcpy(dest, converted, cut);
    dest[cut] = 0;
    BlankControlBytes(dest, static_cast<size_t>(cut));
    return cut;
}

LABELSIZE ClampLabelSize(LONG pageWidthDots, LONG pageHeightDots, int orient, int headDensity) {
    LONG width = pageWidthDots;
    LONG length = pageHeightDots;
    if (orient != 1) std::swap(width, length);
    const LONG minimum = static_cast<LONG>(TenthMmToDots(10, headDensity));  // 1 mm
    width = std::clamp<LONG>(width, minimum, std::max(minimum, LABEL_WIDTH_MAX));
    length = std::clamp<LONG>(length, minimum, std::max(minimum, LABEL_LENGTH_MAX));
    return {length, width};
}

int FormatVLine(char* dest, size_t size, LONG width, LONG length) {
    return FormatStringA(dest, size, "\x1B" "FW%02dV%04d", Field(width, 2), Field(length, 4));
}

int FormatHLine(char* dest, size_t size, LONG width, LONG length) {
    return FormatStringA(dest, size, "\x1B" "FW%02dH%04d", Field(width, 2), Field(length, 4));
}

int FormatBox(char* dest, size_t size, LONG width, LONG verticalLength, LONG horizontalLength) {
    return FormatStringA(dest, size, "\x1B" "FW%02d%02dV%04dH%04d", Field(width, 2), Field(width, 2),
                         Field(verticalLength, 4), Field(horizontalLength, 4));
}

// ---------------------------------------------------------------------------
// Parameter rules.

int FormatCutCommand(char* dest, size_t size, int controlCut, int cutting, int cutNum, DWORD copyCount,
                     DWORD jobPageCount) {
    if (size) dest[0] = 0;
    if (controlCut != 0) return 0;
    if (cutting == 0) return FormatStringA(dest, size, "\x1B~0000");
    const DWORD every = static_cast<DWORD>(std::max(cutNum, 1));
    if (copyCount == 1) return FormatStringA(dest, size, "\x1B~%04d", jobPageCount % every == 0 ? 1 : 0);
    return FormatStringA(dest, size, "\x1B" "CT%04d", Field(every, 4));
}
