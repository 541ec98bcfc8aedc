// The life of a per-device block as the engine drives it: enabling (the
// block, its settings, the font module, the engine's records), disabling,
// and a reset that closes the old block's output and hands the job over.
// The per-device events reach the paper state and the font module here.
#include <new>

#include "driver/common/settings.h"
#include "driver/common/printerquery.h"
#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/fonts/fontmodule.h"
#include "driver/render/page/docflow.h"
#include "platform/core/error.h"
#include "platform/core/memory.h"

BOOL RaisePdevEvent(PDEV* pdev, PdevEvent event) {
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
        if (!FontModuleEvent(pdev, pdev->ImagePtr, PDEVEVENT_ENABLE_PDEV)) {
            ReleasePdevObjects(pdev);
            FreePdevBlock(pdev);
            return nullptr;
        }
        pdev->FontCount = ReportFontCount(&pdev->FontModule);
    }

    FillGdiInfo(pdev, cjCaps, reinterpret_cast<GDIINFO*>(pdevcaps));
    FillDevInfo(pdev, cjDevInfo, pdi);
    FillPatternHandles(cPat, phsurfPatterns);
    return reinterpret_cast<DHPDEV>(pdev);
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

    // The old block closes its open page and ends its job's packets; the
    // job goes on in the new block, which writes its own job header.
    CloseOutputForReset(oldPdev);
    HandOverJob(oldPdev, newPdev);
    return TRUE;
}
