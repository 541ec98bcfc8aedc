// The per-device block's life: enabling (settings, derived values, module,
// palette, font module, the engine's records), completion, reset with the
// hand-over of the job's counters and names, and disabling.
#include <cstring>
#include <new>

#include "driver/common/options.h"
#include "driver/common/papers.h"
#include "driver/common/printerquery.h"
#include "driver/common/settings.h"
#include "driver/render/fonts/fontmodule.h"
#include "driver/render/draw/halftone.h"
#include "driver/render/device/hooks.h"
#include "driver/render/stream/kvml.h"
#include "driver/render/stream/output.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"

namespace {

// Copies at most PDEV_NAME_CHARS - 1 characters and terminates.
void CopyName(WCHAR* dest, const WCHAR* src) {
    size_t n = 0;
    if (src) {
        while (n < PDEV_NAME_CHARS - 1 && src[n]) {
            dest[n] = src[n];
            ++n;
        }
    }
    dest[n] = 0;
}

// Frees the block itself; the guards are cleared first so a stale pointer
// to it no longer validates.
void FreePdevBlock(PDEV* pdev) {
    pdev->Guard = 0;
    pdev->GuardEnd = 0;
    pdev->Size = 0;
    pdev->BlockToFree = nullptr;
    GlobalFree(pdev);
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings.

void InitPdevSettings(PDEV* pdev) {
    const DEVMODEIMAGE* image = pdev->ImagePtr;
    const DRVEXTRA& ext = image->dev.ext;

    std::memset(&pdev->Orientation, 0,
                offsetof(PDEV, PrinterName) - offsetof(PDEV, Orientation));
    pdev->Orientation = ext.Orient;
    pdev->ResolutionX = GetResolutionX();
    pdev->ResolutionY = GetResolutionY();
    pdev->AspectXY = GetModelConstant();
    StageHalftone(&pdev->StagedHalftone, ext.Dither, image->prn.HTInfo, ext.ColorAdjust);

    pdev->CopyCount = static_cast<WORD>(ext.Copies);
    pdev->OutputBufferSize = OUTPUT_BUFFER_SIZE;
    pdev->SurfaceKind = SURFACE_KIND_BAND;
    pdev->ColorMode = 0;
    pdev->DeviceFlags = DEVICE_FLAGS_DEFAULT | (ext.ColorText != 0 ? DEVFLAG_COLORTEXT : 0);
    pdev->FontFlags = FONT_FLAGS_DEFAULT;
    pdev->CommandFlags = COMMAND_FLAGS_DEFAULT;

    // The page image buffer: rows of whole 32-pixel groups, as the geometry
    // of the staged orientation gives them (never negative).
    const PAGEGEOMETRY g = GetPageGeometry(image, pdev->Orientation);
    const DWORD groups = (static_cast<DWORD>(g.PrintAreaWidthDots) + 31) / 32;
    pdev->ExtraBufferSizes[0] = groups * static_cast<DWORD>(g.PrintAreaHeightDots) * 8;
    pdev->ExtraBufferSizes[EB_RASTERSCRATCH] = RASTER_SCRATCH_SIZE;
}

BOOL InitPdev(PDEV* pdev, const DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName,
              const WCHAR* /*logAddress*/) {
    std::memset(pdev->PrinterName, 0, offsetof(PDEV, CurrentPaper) - offsetof(PDEV, PrinterName));
    pdev->ColorMode1Bit = pdev->ColorMode == 0;
    pdev->ColorMode8Bit = pdev->ColorMode == 1;
    pdev->ColorModeOther = pdev->ColorMode > 1;

    CopyName(pdev->PrinterName, printerName);
    pdev->PageGeometry = GetPageGeometry(image, pdev->Orientation);
    SetDefaultBandInfo(&pdev->BandParams);
    pdev->BandParams.BandOptions |= BANDOPT_ROUND_WIDTH;
    SetDefaultLogFonts(pdev->DefaultFonts, pdev->ResolutionX);

    pdev->hPrinter = hPrinter;
    pdev->hdev = nullptr;
    pdev->hPalette = nullptr;
    pdev->hSurface = nullptr;
    pdev->hOwnModule = nullptr;

    if (pdev->DeviceFlags & DEVFLAG_OWN_MODULE) {
        WCHAR path[MAX_PATH] = {};
        if (!GetOwnModulePath(path)) return FALSE;
        pdev->hOwnModule = EngLoadModule(path);
        if (!pdev->hOwnModule) return FALSE;
    }

    pdev->BlockToFree = pdev;
    if (!CreateDevicePalette(pdev)) return FALSE;

    ActivateHalftone(&pdev->Halftone, pdev->StagedHalftone);
    pdev->DeviceFonts = (pdev->FontFlags & FONTFLAG_DEVICE_FONTS) ? 1 : 0;
    pdev->PageSent = 0;
    return TRUE;
}

void ReleasePdevObjects(PDEV* pdev) {
    if (pdev->hPalette) {
        EngDeletePalette(pdev->hPalette);
        pdev->hPalette = nullptr;
    }
    if (pdev->hOwnModule) {
        EngFreeModule(pdev->hOwnModule);
        pdev->hOwnModule = nullptr;
    }
}

PVOID GetBuffer(PDEV* pdev, int slot) {
    if (!IsValidPdev(pdev) || slot < 0 || slot >= WORK_BUFFER_SLOTS) return nullptr;
    return pdev->WorkBuffers.Slots[slot].Buffer;
}

// ---------------------------------------------------------------------------
// Events.

void UpdatePaperState(PDEV* pdev, const DEVMODEIMAGE* image, int event) {
    const DRVEXTRA& ext = image->dev.ext;
    PAPERINFO paper;
    GetCurrentPaper(&paper, image);
    pdev->CurrentPaper = paper;
    ConvertPaperUnit(&pdev->CurrentPaper, image, UNIT_MM);
    pdev->CurrentPaperDots = paper;
    ConvertPaperUnit(&pdev->CurrentPaperDots, image, UNIT_DOT);

    const LONG density = image->prn.HeadDensity > 0 ? image->prn.HeadDensity : 0;
    pdev->MaxPrintWidth = static_cast<SHORT>(density * 1040 / 254);
    pdev->MaxPrintLength = static_cast<SHORT>(density * 2000 / 254);

    const bool flip = ext.Flip != 0;
    if (ext.Orient == DMORIENT_PORTRAIT) {
        pdev->RotationMode = flip ? 2 : 0;
    } else {
        pdev->RotationMode = flip ? 3 : 1;
    }
    pdev->OverlayRegister = ext.Overlay == 2 ? 1 : 0;
    pdev->OverlayCall = ext.Overlay == 1 ? 1 : 0;

    if (event == PDEVEVENT_ENABLE_PDEV || event == PDEVEVENT_END_DOC) {
        pdev->PacketMode = NPMODE_RASTER;
        pdev->MarkerSkip = 0;
    }
}

BOOL RaisePdevEvent(PDEV* pdev, int event) {
    UpdatePaperState(pdev, pdev->ImagePtr, event);
    if (pdev->DeviceFonts != 1) return TRUE;
    return FontModuleEvent(pdev, pdev->ImagePtr, event);
}

// ---------------------------------------------------------------------------
// Hooks.

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV /*hdev*/,
                     LPWSTR /*pwszDeviceName*/, HANDLE hDriver) {
    if ((cjCaps && !pdevcaps) || (cjDevInfo && !pdi) || (cPat && !phsurfPatterns)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    WCHAR printerName[PDEV_NAME_CHARS] = {};
    if (!GetPrinterInfo(hDriver, nullptr, printerName, sizeof printerName, PRNINFO_PRINTERNAME))
        return nullptr;

    void* block = GlobalAlloc(GPTR, sizeof(PDEV));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    PDEV* pdev = new (block) PDEV;

    if (!LoadDevmode(&pdev->Image, pdm, hDriver, printerName)) {
        FreePdevBlock(pdev);
        return nullptr;
    }
    pdev->Guard = PDEV_GUARD;
    pdev->GuardEnd = PDEV_GUARD;
    pdev->Size = sizeof(PDEV);
    pdev->ImagePtr = &pdev->Image;

    InitPdevSettings(pdev);
    if (!InitPdev(pdev, pdev->ImagePtr, hDriver, printerName, pwszLogAddress)) {
        ReleasePdevObjects(pdev);
        FreePdevBlock(pdev);
        return nullptr;
    }

    UpdatePaperState(pdev, pdev->ImagePtr, PDEVEVENT_ENABLE_PDEV);
    if (pdev->DeviceFonts == 1) {
        // A module that fails to open has released what it had built.
        if (!FontModuleEvent(pdev, pdev->ImagePtr, FONTEVENT_ENABLE_PDEV)) {
            ReleasePdevObjects(pdev);
            FreePdevBlock(pdev);
            return nullptr;
        }
        pdev->FontCount = ReportFontCount(&pdev->FontModule);
        pdev->FontCountFlags = 0;
    }

    FillGdiInfo(pdev, cjCaps, reinterpret_cast<GDIINFO*>(pdevcaps));
    FillDevInfo(pdev, cjDevInfo, pdi);
    FillPatternHandles(cPat, phsurfPatterns);
    return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    pdev->hdev = hdev;
}

void DrvDisablePDEV(DHPDEV dhpdev) {
    PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    RaisePdevEvent(pdev, PDEVEVENT_DISABLE_PDEV);
    ReleasePdevObjects(pdev);
    FreePdevBlock(pdev);
}

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    PDEV* oldPdev = reinterpret_cast<PDEV*>(dhpdevOld);
    PDEV* newPdev = reinterpret_cast<PDEV*>(dhpdevNew);
    if (!IsValidPdev(oldPdev) || !IsValidPdev(newPdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    // Close the old block's open page and end its job's packets.
    if (oldPdev->OutputState & OUTSTATE_PAGE_OPEN) {
        if (oldPdev->DeviceFonts == 1) FlushOutput(oldPdev);
        WritePageTrailer(oldPdev);
        oldPdev->OutputState &= ~OUTSTATE_PAGE_OPEN;
    }
    if (oldPdev->OutputState & OUTSTATE_JOB_HEADER) {
        FlushJobTrailer(oldPdev);
        oldPdev->OutputState &= ~OUTSTATE_JOB_HEADER;
    }
    FlushOutput(oldPdev);

    // The job goes on in the new block, which writes its own job header.
    newPdev->JobPageCount = oldPdev->JobPageCount;
    if (oldPdev->DocumentName[0] != 0) CopyName(newPdev->DocumentName, oldPdev->DocumentName);
    if (oldPdev->JobId != 0) newPdev->JobId = oldPdev->JobId;
    newPdev->PageSent = oldPdev->PageSent;
    return TRUE;
}
