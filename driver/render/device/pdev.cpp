// The per-device block's own parts of its life: settings and derived values,
// the own module and the palette, release, validation, buffer slots, the
// paper state, and the hand-over of the job's counters and names at a
// reset. The hooks that tie these to the font module and the page flow are
// in page/device_life.cpp.
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "driver/common/devmode_values.h"
#include "driver/common/options.h"
#include "driver/common/papers.h"
#include "driver/common/printerquery.h"
#include "driver/common/settings.h"
#include "driver/common/textconv.h"
#include "driver/common/units.h"
#include "driver/render/device/halftone.h"
#include "driver/render/device/hooks.h"
#include "driver/render/device/module.h"
#include "driver/render/device/output_types.h"
#include "driver/render/device/pdev.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"

namespace {

// Copies at most PDEV_NAME_CHARS - 1 characters and terminates (a missing
// name gives an empty one).
void CopyName(WCHAR* dest, const WCHAR* src) {
    // The empty string is written first, so a null source still leaves a terminated name.
    dest[0] = 0;
    if (src) CopyBounded(dest, PDEV_NAME_CHARS - 1, src, PDEV_NAME_CHARS - 1);
}

}  // namespace

void FreePdevBlock(PDEV* pdev) {
    // IsValidPdev tests the first guard, then the size, then the last guard. Zeroing all three
    // makes each test fail on this block.
    pdev->Guard = 0;
    pdev->GuardEnd = 0;
    pdev->Size = 0;
    GlobalFree(pdev);
}

// ---------------------------------------------------------------------------
// Settings.

void InitPdevSettings(PDEV* pdev) {
    // ImagePtr must already point at the settings image before this runs.
    const DEVMODEIMAGE* image = pdev->ImagePtr;
    const DRVEXTRA& ext = image->dev.ext;

    // Relies on field order: every field from Orientation up to PrinterName (section 3) is
    // cleared. A field moved across PrinterName changes what is cleared here and by InitPdev.
    std::memset(&pdev->Orientation, 0,
                offsetof(PDEV, PrinterName) - offsetof(PDEV, Orientation));
    pdev->Orientation = ext.Orient;
    pdev->ResolutionX = GetResolutionX();
    pdev->ResolutionY = GetResolutionY();
    pdev->AspectXY = GetModelConstant();
    StageHalftone(&pdev->StagedHalftone, ext.Dither, image->prn.HTInfo, ext.ColorAdjust);

    // Truncated to 16 bits; for example, 70000 copies becomes 4464.
    pdev->CopyCount = static_cast<WORD>(ext.Copies);
    pdev->OutputBufferSize = OUTPUT_BUFFER_SIZE;
    pdev->SurfaceKind = SURFACE_KIND_BAND;
    pdev->ColorMode = 0;
    // This gives 0x5A, or 0x5B when the settings ask for colour text.
    pdev->DeviceFlags = DEVICE_FLAGS_DEFAULT | (ext.ColorText != 0 ? DEVFLAG_COLORTEXT : 0);
    pdev->FontFlags = FONT_FLAGS_DEFAULT;
    pdev->CommandFlags = COMMAND_FLAGS_DEFAULT;

    // The page image buffer: rows of whole 32-pixel groups, as the geometry
    // of the staged orientation gives them (never negative).
    const PAGEGEOMETRY g = GetPageGeometry(image, pdev->Orientation);
    // Width is rounded up to whole groups. For example, 100 by 200 dots gives 4 groups and 4 * 200
    // * 8 = 6400 bytes.
    const DWORD groups = (static_cast<DWORD>(g.PrintAreaWidthDots) + 31) / 32;
    pdev->ExtraBufferSizes[0] = groups * static_cast<DWORD>(g.PrintAreaHeightDots) * 8;
    pdev->ExtraBufferSizes[EB_RASTERSCRATCH] = RASTER_SCRATCH_SIZE;
}

BOOL InitPdev(PDEV* pdev, const DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName,
              const WCHAR* /*logAddress*/) {
    // Clears sections 4 to 16 (names through DeviceFonts) but keeps the staged settings before
    // PrinterName and the paper state and font module after it.
    std::memset(pdev->PrinterName, 0, offsetof(PDEV, CurrentPaper) - offsetof(PDEV, PrinterName));
    // Reads ColorMode as InitPdevSettings left it, since the clear above does not reach it.
    // InitPdevSettings must therefore run first.
    pdev->ColorMode1Bit = pdev->ColorMode == 0;
    pdev->ColorMode8Bit = pdev->ColorMode == 1;
    pdev->ColorModeOther = pdev->ColorMode > 1;

    CopyName(pdev->PrinterName, printerName);
    pdev->PageGeometry = GetPageGeometry(image, pdev->Orientation);
    SetDefaultBandInfo(&pdev->BandParams);
    pdev->BandParams.BandOptions |= BANDOPT_ROUND_WIDTH;
    // Uses ResolutionX from InitPdevSettings.
    SetDefaultLogFonts(pdev->DefaultFonts, pdev->ResolutionX);

    // Handles are set explicitly after the clear, so the release code can test them for null.
    pdev->Output.Printer = hPrinter;
    pdev->hdev = nullptr;
    pdev->hPalette = nullptr;
    pdev->hSurface = nullptr;
    pdev->hOwnModule = nullptr;

    // Set in the default flags, so the own file is normally loaded. A failure returns FALSE with
    // the palette not yet made.
    if (pdev->DeviceFlags & DEVFLAG_OWN_MODULE) {
        WCHAR path[MAX_PATH] = {};
        if (!GetOwnModulePath(path)) return FALSE;
        pdev->hOwnModule = EngLoadModule(path);
        if (!pdev->hOwnModule) return FALSE;
    }

    // On failure the module loaded above stays loaded. ReleasePdevObjects frees it.
    if (!CreateDevicePalette(pdev)) return FALSE;

    // Activation falls back to the default patterns and description when the staged row has no
    // types.
    ActivateHalftone(&pdev->Halftone, pdev->StagedHalftone);
    // FONT_FLAGS_DEFAULT (3) includes FONTFLAG_DEVICE_FONTS, so this is 1 unless FontFlags
    // changes.
    pdev->DeviceFonts = (pdev->FontFlags & FONTFLAG_DEVICE_FONTS) ? 1 : 0;
    pdev->PageSent = 0;
    return TRUE;
}

void ReleasePdevObjects(PDEV* pdev) {
    // Each handle is nulled after release, so a second call releases nothing twice.
    if (pdev->hPalette) {
        EngDeletePalette(pdev->hPalette);
        pdev->hPalette = nullptr;
    }
    if (pdev->hOwnModule) {
        EngFreeModule(pdev->hOwnModule);
        pdev->hOwnModule = nullptr;
    }
}

bool IsValidPdev(const void* block) {
    if (!block) return false;
    // Fields are read by offset with memcpy from an untyped block. The last guard is read only
    // after the stored size equals sizeof(PDEV).
    const auto* bytes = static_cast<const BYTE*>(block);
    WORD guard;
    std::memcpy(&guard, bytes + offsetof(PDEV, Guard), sizeof guard);
    if (guard != PDEV_GUARD) return false;
    DWORD size;
    std::memcpy(&size, bytes + offsetof(PDEV, Size), sizeof size);
    if (size != sizeof(PDEV)) return false;
    std::memcpy(&guard, bytes + offsetof(PDEV, GuardEnd), sizeof guard);
    return guard == PDEV_GUARD;
}

PVOID GetBuffer(PDEV* pdev, int slot) {
    // Valid slots are 0 to WORK_BUFFER_SLOTS - 1. Anything else, or a foreign block, gives null.
    if (!IsValidPdev(pdev) || slot < 0 || slot >= WORK_BUFFER_SLOTS) return nullptr;
    return pdev->WorkBuffers.Slots[slot].Buffer;
}

// ---------------------------------------------------------------------------
// Events.

void UpdatePaperState(PDEV* pdev, const DEVMODEIMAGE* image, PdevEvent event) {
    const DRVEXTRA& ext = image->dev.ext;
    PAPERINFO paper;
    // One paper record is converted twice in place: once to UNIT_MM and once to UNIT_DOT.
    GetCurrentPaper(&paper, image);
    pdev->CurrentPaper = paper;
    ConvertPaperUnit(&pdev->CurrentPaper, image, UNIT_MM);
    pdev->CurrentPaperDots = paper;
    ConvertPaperUnit(&pdev->CurrentPaperDots, image, UNIT_DOT);

    // In 32 bits and kept within the fields, whatever density was stored.
    const LONG density = std::clamp<LONG>(image->prn.HeadDensity, 0, SHRT_MAX);
    // The result is capped at SHRT_MAX before narrowing to SHORT, so a large density gives 32767
    // instead of wrapping.
    pdev->MaxPrintWidth = static_cast<SHORT>(std::min<int64_t>(TenthMmToDots(HEAD_WIDTH_TENTH_MM, density), SHRT_MAX));
    pdev->MaxPrintLength =
        static_cast<SHORT>(std::min<int64_t>(TenthMmToDots(PRINT_LENGTH_MAX_TENTH_MM, density), SHRT_MAX));

    pdev->RotationMode = RotationOf(ext);
    // Each Overlay value sets at most one of the two flags.
    pdev->OverlayRegister = ext.Overlay == OVERLAY_REGISTER ? 1 : 0;
    pdev->OverlayCall = ext.Overlay == OVERLAY_CALL ? 1 : 0;

    // Only enabling the device and ending a document reset the packet mode and marker flag. Other
    // events keep them.
    if (event == PDEVEVENT_ENABLE_PDEV || event == PDEVEVENT_END_DOC) {
        ResetPacketMode(pdev->Output);
        pdev->MarkerSkip = 0;
    }
}

void HandOverJob(const PDEV* oldPdev, PDEV* newPdev) {
    // Page count and page-sent mark always move over. The name and job id move only when the old
    // block has them, else the new block keeps its own.
    newPdev->JobPageCount = oldPdev->JobPageCount;
    if (oldPdev->DocumentName[0] != 0) CopyName(newPdev->DocumentName, oldPdev->DocumentName);
    if (oldPdev->JobId != 0) newPdev->JobId = oldPdev->JobId;
    newPdev->PageSent = oldPdev->PageSent;
}

PVOID GetScratchBuffer(PDEV* pdev) {
    // Reads the raster-scratch slot of ExtraBuffers, not WorkBuffers.
    if (!IsValidPdev(pdev)) return nullptr;
    return pdev->ExtraBuffers.Slots[EB_RASTERSCRATCH].Buffer;
}

ULONG GetScratchBufferSize(PDEV* pdev) {
    if (!IsValidPdev(pdev)) return 0;
    return pdev->ExtraBuffers.Slots[EB_RASTERSCRATCH].Size;
}

// ---------------------------------------------------------------------------
// Hooks.

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
    // A foreign block sets ERROR_INVALID_PARAMETER and changes nothing.
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    pdev->hdev = hdev;
}
