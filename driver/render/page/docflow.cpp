// Document, page and band flow: the hooks through which the engine marks a
// document's and each page's start and end, and which decide when each KVML
// block is written. Every page is one band covering the whole printable
// area, so a page is rendered at DrvSendPage; the band walk hooks serve a
// surface marked for banding only.
#include "driver/render/page/docflow.h"

#include <cstring>

#include "driver/common/os_code_driver_dll.h"
#include "driver/common/printerquery.h"
#include "driver/common/textconv.h"
#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/page/bands.h"
#include "driver/render/stream/kvml.h"
#include "driver/render/stream/output.h"
#include "platform/core/error.h"

namespace {

// The device block of a surface, or null with error 87.
PDEV* ValidPdev(SURFOBJ* pso) {
    PDEV* pdev = PdevOfSurface(pso);
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev;
}

void WriteJobHeaderOnce(PDEV* pdev) {
    if (pdev->DocPageCount == 1 && !(pdev->OutputState & OUTSTATE_JOB_HEADER)) {
        WriteJobHeader(pdev);
        pdev->OutputState |= OUTSTATE_JOB_HEADER;
    }
}

// Closes the page: the page trailer and the final flush.
void EndPageOutput(PDEV* pdev) {
    WritePageTrailer(pdev);
    pdev->OutputState &= ~OUTSTATE_PAGE_OPEN;
    FlushOutput(pdev);
    pdev->PageSent = 1;
}

// Renders the current band when it is a plain raster band: the surface's
// bits become the band bitmap and the page body is written.
void RenderBand(PDEV* pdev, SURFOBJ* pso) {
    if (!IsPlainRasterBand(pdev)) return;
    // The raster writer walks rows downwards from the first row.
    pdev->BandBitmap.Bits = (pso && pso->lDelta > 0) ? pso->pvScan0 : nullptr;
    WritePageBody(pdev);
}

// The page header, and the page marked open.
void StartPageOutput(PDEV* pdev) {
    WritePageHeader(pdev);
    pdev->OutputState |= OUTSTATE_PAGE_OPEN;
}

}  // namespace

void CloseOutputForReset(PDEV* pdev) {
    if (pdev->OutputState & OUTSTATE_PAGE_OPEN) {
        if (pdev->DeviceFonts == 1) FlushOutput(pdev);
        WritePageTrailer(pdev);
        pdev->OutputState &= ~OUTSTATE_PAGE_OPEN;
    }
    if (pdev->OutputState & OUTSTATE_JOB_HEADER) {
        FlushJobTrailer(pdev);
        pdev->OutputState &= ~OUTSTATE_JOB_HEADER;
    }
    FlushOutput(pdev);
}

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    if (pwszDocName && pwszDocName[0])
        CopyBounded(pdev->DocumentName, PDEV_NAME_CHARS - 1, pwszDocName, PDEV_NAME_CHARS - 1);
    if (dwJobId != 0) pdev->JobId = dwJobId;
    if (GetOsVersionCode() == OSVER_2000 && dwJobId != 0 && pdev->PrinterName[0]) {
        // That system hands the engine a generic name; the spooler knows the
        // document's own. A failed query keeps the name there was.
        WCHAR name[DOCUMENT_NAME_CHARS];
        if (GetJobDocumentName(pdev->Output.Printer, pdev->PrinterName, dwJobId, name))
            CopyBounded(pdev->DocumentName, PDEV_NAME_CHARS - 1, name, DOCUMENT_NAME_CHARS);
    }
    FlushOutput(pdev);
    return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    ResetPassThrough(pdev);
    ++pdev->DocPageCount;
    ++pdev->JobPageCount;
    pdev->PageSent = 0;
    RaisePdevEvent(pdev, PDEVEVENT_START_PAGE);
    WriteJobHeaderOnce(pdev);
    StartPageOutput(pdev);
    MoveToBand(pdev, 0);
    // The band is still as the last page's end left it, erased, unless
    // something drew on it since.
    if (pdev->ErasedBandUniq == 0 || pso->iUniq != pdev->ErasedBandUniq) EraseBand(pso);
    pdev->ErasedBandUniq = 0;
    return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    RenderBand(pdev, pso);
    pdev->ErasedBandUniq = EraseBand(pso) ? pso->iUniq : 0;
    if (pdev->DeviceFonts) FlushOutput(pdev);
    EndPageOutput(pdev);
    // A page whose output could not be spooled is not printed.
    return !OutputFailed(pdev);
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    if (pdev->OutputState & OUTSTATE_JOB_HEADER) {
        WriteJobTrailer(pdev);
        pdev->OutputState &= ~OUTSTATE_JOB_HEADER;
    }
    FlushOutput(pdev);
    pdev->DocPageCount = 0;
    pdev->JobPageCount = 0;
    pdev->OutputState = 0;
    ClearOutputFailure(pdev);
    RaisePdevEvent(pdev, PDEVEVENT_END_DOC);
    return TRUE;
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    if (!pptl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MoveToBand(pdev, 0);
    *pptl = pdev->BandOrigin;
    EraseBand(pso);
    return TRUE;
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    if (!pptl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pdev->CurrentBand == 0) {
        // DrvStartPage has normally written both already.
        WriteJobHeaderOnce(pdev);
        if (!(pdev->OutputState & OUTSTATE_PAGE_OPEN)) StartPageOutput(pdev);
    }
    RenderBand(pdev, pso);
    EraseBand(pso);
    const LONG next = pdev->CurrentBand + 1;
    if (next < pdev->BandCount && next < BAND_TABLE_ENTRIES && (pdev->BandTable[next].Flags & BAND_RASTER)) {
        MoveToBand(pdev, next);
        *pptl = pdev->BandOrigin;
        return TRUE;
    }
    if (pdev->DeviceFonts) FlushOutput(pdev);
    EndPageOutput(pdev);
    MoveToBand(pdev, 0);
    pptl->x = -1;
    pptl->y = -1;
    return TRUE;
}
