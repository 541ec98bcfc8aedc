// The five KVML blocks of a job and the raster image of a page. Each block
// opens with ESC A and closes with ESC Z; the page header's block stays open
// until the page trailer closes it. Each block says how its bytes are
// framed: data packets for the job header, one page-header packet ('3') for
// the page header, one job-end packet ('4') for the job end, and raw
// packets the raster writer frames itself for the page image.
#include <algorithm>
#include <cstring>

#include "driver/render/stream/kvml.h"
#include "driver/render/stream/textout.h"
#include "driver/render/stream/output.h"
#include "driver/render/device/pdev.h"

namespace {

const DRVEXTRA& Extra(const PDEV* pdev) { return pdev->ImagePtr->dev.ext; }

// Inverts every bit of the band bitmap (black is 0 in the band and 1 for the
// printer).
void InvertBitmap(PDEV* pdev) {
    BANDBITMAP& bitmap = pdev->BandBitmap;
    if (!bitmap.Bits || bitmap.Format != 0) return;
    auto* bytes = static_cast<BYTE*>(bitmap.Bits);
    const size_t count = static_cast<size_t>(bitmap.RowBytes) * bitmap.Rows;
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(~bytes[i]);
}

// Writes the band bitmap as raster blocks in '0' packets it frames itself
// (inside RawPackets).
void WriteRasterImage(PDEV* pdev) {
    const BANDBITMAP& bitmap = pdev->BandBitmap;
    if (!bitmap.Bits || bitmap.Format != 0) return;
    RASTERSOURCE source{static_cast<const BYTE*>(bitmap.Bits), bitmap.BitmapWidth, bitmap.Rows, bitmap.RowBytes};
    auto* scratch = static_cast<BYTE*>(GetScratchBuffer(pdev));
    const DWORD scratchSize = GetScratchBufferSize(pdev);
    // Band rows are page rows below the band's origin.
    const POINTL origin = BandPagePosition(pdev);
    EncodeRaster(
        source, scratch, scratchSize,
        [&](LONG* x, LONG* y) {
            *x += origin.x;
            *y += origin.y;
            TransformPosition(pdev, x, y);
        },
        [&](const BYTE* bytes, DWORD length) { WriteDataPacket(pdev, bytes, length); });
}

}  // namespace

void WriteJobHeader(PDEV* pdev) {
    if (pdev->OverlayRegister) return;
    UseDataPackets(pdev);
    WriteBlockStart(pdev);
    WriteSpeedCommand(pdev);
    WriteDensityCommand(pdev);
    WriteBasePointCommand(pdev);
    WriteMoveModeCommand(pdev);
    WriteOffsetCommand(pdev);
    WriteSensorCommand(pdev);
    WriteLabelSizeCommand(pdev);
    WriteGapCommand(pdev);
    WriteBlockEnd(pdev);
    FlushOutput(pdev);
}

void WritePageHeader(PDEV* pdev) {
    SendNextBlockAs(pdev, NPMODE_PAGE);
    WriteBlockStart(pdev);
    WriteJobNameCommand(pdev);
    WriteKC1Command(pdev);
}

void WritePageBody(PDEV* pdev) {
    // Queued device-font text and barcodes come first.
    WriteQueuedText(pdev);
    InvertBitmap(pdev);
    ClearOutsidePrinterBounds(pdev);
    WriteRotationCommand(pdev);
    {
        RawPackets raw(pdev);
        WriteRasterImage(pdev);
    }
    WriteRotationReset(pdev);
}

void WritePageTrailer(PDEV* pdev) {
    if (!pdev->OverlayRegister) {
        if (pdev->OverlayCall) WriteOverlayCallCommand(pdev);
        WriteCopiesCommand(pdev);
        if (pdev->ImagePtr->prn.Mecha != MECHA_NONSEPARATE) WriteCutCommand(pdev);
        WriteLabelStopCommand(pdev);
    } else {
        WriteOverlayRegisterCommand(pdev);
        WriteOverlayMessage(pdev);
    }
    WriteBlockEnd(pdev);
    FlushOutput(pdev);
}

namespace {

// Whether the job trailer (end cut) applies to the job so far.
bool JobTrailerApplies(const PDEV* pdev) {
    const DRVEXTRA& ext = Extra(pdev);
    if (pdev->OverlayRegister || ext.ControlCut != 0 || ext.EndCut == 0) return false;
    if (ext.Cutting == 0) return true;
    const DWORD every = static_cast<DWORD>(std::max<int>(ext.CutNum, 1));
    return pdev->CopyCount == 1 && pdev->JobPageCount % every != 0;
}

}  // namespace

void WriteJobTrailer(PDEV* pdev) {
    if (!JobTrailerApplies(pdev)) return;
    SendNextBlockAs(pdev, NPMODE_JOBEND);
    WriteBlockStart(pdev);
    WriteEndCutCommand(pdev);
    WriteBlockEnd(pdev);
    FlushOutput(pdev);
}

void FlushJobTrailer(PDEV* pdev) {
    if (!JobTrailerApplies(pdev)) return;
    SendNextBlockAs(pdev, NPMODE_JOBEND);
    FlushOutput(pdev);
}
