// The KVML commands of the job and page blocks, each written with its
// parameters taken from the device's settings image and paper state. The
// bytes of every command come from its formatter (kvml_format.cpp); a
// writer only picks the arguments.
#include <algorithm>
#include <cstring>

#include "driver/common/messages.h"
#include "driver/common/textconv.h"
#include "driver/render/device/pdev.h"
#include "driver/render/stream/kvml.h"
#include "driver/render/stream/output.h"

namespace {

// Extra and Printer read through ImagePtr without a check, so every writer here needs a device
// whose settings image is attached.
const DRVEXTRA& Extra(const PDEV* pdev) { return pdev->ImagePtr->dev.ext; }
const PRINTEREXTRA& Printer(const PDEV* pdev) { return pdev->ImagePtr->prn; }

// Formats one command into a small buffer and appends it (nothing when the
// formatter sends nothing).
template <class Formatter, class... A>
void Emit(PDEV* pdev, Formatter format, const A&... args) {
    // 128 bytes covers the longest text these formatters build (the job name is ESC WK plus at
    // most 16 bytes); a result of 0 appends nothing.
    char text[128];
    const int n = format(text, sizeof text, args...);
    if (n > 0) WriteOutput(pdev, text, static_cast<DWORD>(n));
}

}  // namespace

// Commands without parameters.
void WriteBlockStart(PDEV* pdev) { WriteOutput(pdev, "\x1B" "A"); }
// Z, K and Y are not hex digits, so they can follow \x1B in one literal; the block start's A is
// one, which is why its literal is split.
void WriteBlockEnd(PDEV* pdev) { WriteOutput(pdev, "\x1BZ"); }
void WriteKC1Command(PDEV* pdev) { WriteOutput(pdev, "\x1BKC1"); }
void WriteEndCutCommand(PDEV* pdev) { WriteOutput(pdev, "\x1BYC"); }

// Job header.
void WriteSpeedCommand(PDEV* pdev) {
    Emit(pdev, FormatSpeedCommand, Extra(pdev).PrintSpeed, Printer(pdev).HeadDensity);
}
void WriteDensityCommand(PDEV* pdev) {
    // Density comes from the current paper, not the settings image.
    Emit(pdev, FormatDensityCommand, pdev->CurrentPaper.PaperKind, pdev->CurrentPaper.Thickness);
}
void WriteBasePointCommand(PDEV* pdev) {
    Emit(pdev, FormatBasePointCommand, Extra(pdev).VerticalBase, Extra(pdev).HorizonBase);
}
void WriteMoveModeCommand(PDEV* pdev) {
    Emit(pdev, FormatMoveModeCommand, Extra(pdev).MoveMode, Printer(pdev).Mecha);
}
void WriteOffsetCommand(PDEV* pdev) {
    Emit(pdev, FormatOffsetCommands, Printer(pdev).Mecha, Extra(pdev));
}
void WriteSensorCommand(PDEV* pdev) { Emit(pdev, FormatSensorCommand, Extra(pdev).SensorKind); }
void WriteLabelSizeCommand(PDEV* pdev) {
    // This is the same clamp GetPrinterBounds applies, so the announced label and the raster
    // clearing agree on where the label ends.
    const LABELSIZE size = ClampLabelSize(pdev->PageGeometry.PageWidthDots, pdev->PageGeometry.PageHeightDots,
                                          Extra(pdev).Orient, Printer(pdev).HeadDensity);
    Emit(pdev, FormatLabelSizeCommand, size);
}
void WriteGapCommand(PDEV* pdev) { Emit(pdev, FormatGapCommand, pdev->CurrentPaperDots.GapSize); }

// Page header and body.
void WriteJobNameCommand(PDEV* pdev) {
    // The name is read up to PDEV_NAME_CHARS characters, and CutNameForPrinter also stops at a
    // terminator and at 32 characters.
    Emit(pdev, FormatJobNameCommand, pdev->DocumentName, PDEV_NAME_CHARS);
}
void WriteRotationCommand(PDEV* pdev) { Emit(pdev, FormatRotationCommand, RotationOf(Extra(pdev))); }
// This undoes the page rotation set before the raster, and is sent only for landscape or flipped
// pages.
void WriteRotationReset(PDEV* pdev) {
    Emit(pdev, FormatRotationReset, Extra(pdev).Orient, Extra(pdev).Flip);
}

// Page trailer.
void WriteOverlayCallCommand(PDEV* pdev) { Emit(pdev, FormatOverlayCallCommand, Extra(pdev).CallKey); }
// CopyCount is the value the copy-count escape stores, already clamped to 1..32767.
void WriteCopiesCommand(PDEV* pdev) { Emit(pdev, FormatCopiesCommand, pdev->CopyCount); }
// For example, with Cutting set, CutNum 3 and one copy, page 6 gives ESC ~0001 and page 5 gives
// ESC ~0000; with more copies the command is ESC CT0003.
void WriteCutCommand(PDEV* pdev) {
    const DRVEXTRA& ext = Extra(pdev);
    Emit(pdev, FormatCutCommand, ext.ControlCut, ext.Cutting, ext.CutNum, pdev->CopyCount,
         pdev->JobPageCount);
}
void WriteLabelStopCommand(PDEV* pdev) { Emit(pdev, FormatLabelStopCommand, pdev->CurrentPaper.Yoshi); }
void WriteOverlayRegisterCommand(PDEV* pdev) {
    Emit(pdev, FormatOverlayRegisterCommand, Extra(pdev).SaveKey,
         Extra(pdev).SaveComment, SAVECOMMENT_CHARS);
}

void WriteOverlayMessage(PDEV* pdev) {
    WCHAR text[256];
    GetMessageText(text, 256, MSG_OVERLAY_SENT);
    // The count includes the terminator and is at most 256, so the little-endian UTF-16 copy fits
    // the 512-byte array.
    const DWORD chars = static_cast<DWORD>(BoundedLength(text, 255)) + 1;
    BYTE bytes[2 * 256];
    for (DWORD i = 0; i < chars; ++i) {
        bytes[2 * i] = static_cast<BYTE>(text[i]);
        bytes[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
    }
    char header[NP_HEADER_MAX + 1];
    const int n = FormatMessagePacketHeader(header, 2 * chars);
    // The message packet carries its own header, so raw packets keep it from being framed again as
    // data.
    RawPackets raw(pdev);
    WriteOutput(pdev, header, static_cast<DWORD>(n));
    WriteOutput(pdev, bytes, 2 * chars);
}

// Positions and rules.
void WriteHPosition(PDEV* pdev, LONG column) { Emit(pdev, FormatHPosition, column); }
void WriteVPosition(PDEV* pdev, LONG row) { Emit(pdev, FormatVPosition, row); }
void WriteVLine(PDEV* pdev, LONG width, LONG length) { Emit(pdev, FormatVLine, width, length); }
void WriteHLine(PDEV* pdev, LONG width, LONG length) { Emit(pdev, FormatHLine, width, length); }
void WriteBox(PDEV* pdev, LONG width, LONG verticalLength, LONG horizontalLength) {
    Emit(pdev, FormatBox, width, verticalLength, horizontalLength);
}

POINTL BandPagePosition(const PDEV* pdev) {
    // A band origin above or left of the page counts from 0.
    return POINTL{std::max<LONG>(pdev->BandOrigin.x, 0), std::max<LONG>(pdev->BandOrigin.y, 0)};
}

void TransformPosition(PDEV* pdev, LONG* x, LONG* y) {
    const PAPERINFO& paper = pdev->CurrentPaperDots;
    // The paper and settings are copied into plain input so that TransformPoint needs no device.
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
