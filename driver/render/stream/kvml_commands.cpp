// The KVML commands of the job and page blocks, each written with its
// parameters taken from the device's settings image and paper state.
#include <cstdlib>
#include <cstring>

#include "driver/common/messages.h"
#include "driver/common/options.h"
#include "driver/common/textconv.h"
#include "driver/render/stream/kvml.h"
#include "driver/render/stream/output.h"
#include "driver/render/device/pdev.h"

namespace {

const DRVEXTRA& Extra(const PDEV* pdev) { return pdev->ImagePtr->dev.ext; }
const PRINTEREXTRA& Printer(const PDEV* pdev) { return pdev->ImagePtr->prn; }

char Sign(int v) { return v < 0 ? '-' : '+'; }
int Magnitude(int v) { return std::abs(v); }

// Formats into a small buffer and appends it.
template <class... A>
void Write(PDEV* pdev, const char* format, A... args) {
    char text[128];
    const int n = FormatStringA(text, sizeof text, format, args...);
    WriteOutput(pdev, text, static_cast<DWORD>(n));
}

// The first command character of a table row, or `fallback` for a negative
// value (GetOptionCommand copies nothing then).
void OptionCommand(const OPTIONENTRY* table, int value, char* dest, char fallback) {
    std::memset(dest, 0, OPTION_COMMAND_BYTES + 1);
    dest[0] = fallback;
    GetOptionCommand(table, value, dest);
}

constexpr SHORT kFollowPrinter = 255;   // "use the printer's own setting"

}  // namespace

void WriteBlockStart(PDEV* pdev) { WriteOutput(pdev, "\x1B" "A"); }
void WriteBlockEnd(PDEV* pdev) { WriteOutput(pdev, "\x1BZ"); }

void WriteSpeedCommand(PDEV* pdev) {
    const int speed = Extra(pdev).PrintSpeed;
    if (speed == kFollowPrinter) return;
    char cmd[OPTION_COMMAND_BYTES + 1];
    OptionCommand(GetSpeedTable(Printer(pdev).HeadDensity), speed, cmd, '0');
    char text[8] = {'\x1B', 'C', 'S', cmd[0], 0};
    DWORD length = 4;
    if (cmd[0] == '1') text[length++] = cmd[1];
    WriteOutput(pdev, text, length);
}

void WriteDensityCommand(PDEV* pdev) {
    const PAPERINFO& paper = pdev->CurrentPaper;
    if (paper.PaperKind == kFollowPrinter) return;
    char level[OPTION_COMMAND_BYTES + 1];
    char letter[OPTION_COMMAND_BYTES + 1];
    OptionCommand(DensityLevelTable, paper.Thickness, level, '0');
    OptionCommand(DensityLetterTable, paper.PaperKind, letter, 'A');
    const char text[] = {'\x1B', '#', 'E', level[0], letter[0]};
    WriteOutput(pdev, text, sizeof text);
}

void WriteBasePointCommand(PDEV* pdev) {
    const DRVEXTRA& ext = Extra(pdev);
    Write(pdev, "\x1B" "A3V%c%03dH%c%03d", Sign(ext.VerticalBase), Magnitude(ext.VerticalBase),
          Sign(ext.HorizonBase), Magnitude(ext.HorizonBase));
}

void WriteMoveModeCommand(PDEV* pdev) {
    const int mode = Extra(pdev).MoveMode;
    const int mecha = Printer(pdev).Mecha;
    if (mode == kFollowPrinter) return;
    char cmd[OPTION_COMMAND_BYTES + 1] = {'0', 0};
    if (mecha >= 0 && mecha < MECHA_COUNT && mode >= 0) OptionCommand(MoveModeTables[mecha], mode, cmd, '0');
    Write(pdev, "\x1BPM%c", cmd[0]);
}

void WriteOffsetCommand(PDEV* pdev) {
    const DRVEXTRA& ext = Extra(pdev);
    int kind = -1;
    int value = 0;
    switch (Printer(pdev).Mecha) {
    case 1: kind = 2; value = ext.TearOffset; break;
    case 2:
    case 4: kind = 0; value = ext.CutOffset; break;
    case 3: kind = 1; value = ext.PeelOffset; break;
    default: break;
    }
    if (kind >= 0) Write(pdev, "\x1BPO%d%c%02d", kind, Sign(value), Magnitude(value));
    Write(pdev, "\x1BPO3%c%02d", Sign(ext.PitchOffset), Magnitude(ext.PitchOffset));
}

void WriteSensorCommand(PDEV* pdev) {
    const int sensor = Extra(pdev).SensorKind;
    if (sensor == kFollowPrinter) return;
    char cmd[OPTION_COMMAND_BYTES + 1];
    OptionCommand(SensorTable, sensor, cmd, '2');
    Write(pdev, "\x1BIG%c", cmd[0]);
}

void WriteLabelSizeCommand(PDEV* pdev) {
    const LABELSIZE size = ClampLabelSize(pdev->PageGeometry.PageWidthDots, pdev->PageGeometry.PageHeightDots,
                                          Extra(pdev).Orient, Printer(pdev).HeadDensity);
    Write(pdev, "\x1B" "A1%04d%04d", size.Length, size.Width);
}

void WriteGapCommand(PDEV* pdev) { Write(pdev, "\x1BTG%02d", static_cast<int>(pdev->CurrentPaperDots.GapSize)); }

void WriteJobNameCommand(PDEV* pdev) {
    char name[KVML_NAME_BYTES + 1];
    CutNameForPrinter(pdev->DocumentName, PDEV_NAME_CHARS, name);
    Write(pdev, "\x1BWK%s", name);
}

void WriteKC1Command(PDEV* pdev) { WriteOutput(pdev, "\x1BKC1"); }

void WriteRotationCommand(PDEV* pdev) {
    const DRVEXTRA& ext = Extra(pdev);
    const int rotation = (ext.Orient == 1 ? 0 : 1) + (ext.Flip != 0 ? 2 : 0);
    Write(pdev, "\x1B%%%c", static_cast<char>('0' + rotation));
}

void WriteRotationReset(PDEV* pdev) {
    const DRVEXTRA& ext = Extra(pdev);
    if (ext.Orient == 2 || ext.Flip != 0) WriteOutput(pdev, "\x1B%0");
}

void WriteOverlayCallCommand(PDEV* pdev) { Write(pdev, "\x1B/%02d", static_cast<int>(Extra(pdev).CallKey)); }

void WriteCopiesCommand(PDEV* pdev) { Write(pdev, "\x1BQ%u", pdev->CopyCount); }

void WriteCutCommand(PDEV* pdev) {
    const DRVEXTRA& ext = Extra(pdev);
    char text[32];
    const int n = FormatCutCommand(text, sizeof text, ext.ControlCut, ext.Cutting, ext.CutNum, pdev->CopyCount,
                                   pdev->JobPageCount);
    WriteOutput(pdev, text, static_cast<DWORD>(n));
}

void WriteLabelStopCommand(PDEV* pdev) {
    if (pdev->CurrentPaper.Yoshi != 0) WriteOutput(pdev, "\x1B" "EP");
}

void WriteOverlayRegisterCommand(PDEV* pdev) {
    const DRVEXTRA& ext = Extra(pdev);
    char comment[KVML_NAME_BYTES + 1];
    CutNameForPrinter(ext.SaveComment, SAVECOMMENT_CHARS, comment);
    Write(pdev, "\x1B&%02d%s", static_cast<int>(ext.SaveKey), comment);
}

void WriteOverlayMessage(PDEV* pdev) {
    WCHAR text[256];
    GetMessageText(text, 256, MSG_OVERLAY_SENT);
    const DWORD chars = static_cast<DWORD>(BoundedLength(text, 255)) + 1;
    BYTE bytes[2 * 256];
    for (DWORD i = 0; i < chars; ++i) {
        bytes[2 * i] = static_cast<BYTE>(text[i]);
        bytes[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
    FlushOutput(pdev);
    pdev->PacketMode = NPMODE_RASTER;
    char header[NP_HEADER_MAX + 1];
    const int n = FormatMessagePacketHeader(header, 2 * chars);
    WriteOutput(pdev, header, static_cast<DWORD>(n));
    WriteOutput(pdev, bytes, 2 * chars);
    FlushOutput(pdev);
    pdev->PacketMode = NPMODE_DATA;
}

void WriteEndCutCommand(PDEV* pdev) { WriteOutput(pdev, "\x1BYC"); }

void WriteHPosition(PDEV* pdev, LONG column) {
    char text[24];
    WriteOutput(pdev, text, static_cast<DWORD>(FormatHPosition(text, sizeof text, column)));
}

void WriteVPosition(PDEV* pdev, LONG row) {
    char text[24];
    WriteOutput(pdev, text, static_cast<DWORD>(FormatVPosition(text, sizeof text, row)));
}

void WriteVLine(PDEV* pdev, LONG width, LONG length) { Write(pdev, "\x1B" "FW%02dV%04d", width, length); }

void WriteHLine(PDEV* pdev, LONG width, LONG length) { Write(pdev, "\x1B" "FW%02dH%04d", width, length); }

void WriteBox(PDEV* pdev, LONG width, LONG verticalLength, LONG horizontalLength) {
    Write(pdev, "\x1B" "FW%02d%02dV%04dH%04d", width, width, verticalLength, horizontalLength);
}

void TransformPosition(PDEV* pdev, LONG* x, LONG* y) {
    const PAPERINFO& paper = pdev->CurrentPaperDots;
    TRANSFORMINPUT in{};
    in.PrintableLeft = paper.PrintableLeft;
    in.PrintableTop = paper.PrintableTop;
    in.PrintableWidth = paper.PrintableWidth;
    in.LabelWidth = paper.LabelWidth;
    in.LabelHeight = paper.LabelHeight;
    in.GapSize = paper.GapSize;
    in.MaxPrintWidth = pdev->MaxPrintWidth;
    in.Position = Extra(pdev).Position;
    in.SensorKind = Extra(pdev).SensorKind;
    in.RotationMode = pdev->RotationMode;
    in.HeadDensity = Printer(pdev).HeadDensity;
    TransformPoint(in, x, y);
}
