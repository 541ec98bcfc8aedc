// Enabling and disabling the band surface of a device.
#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"
#include "driver/render/page/docflow.h"
#include "platform/core/error.h"

HSURF DrvEnableSurface(DHPDEV dhpdev) {
    PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!CreateSurfaceObjects(pdev)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The paper state and the font module learn that the surface exists.
    if (!RaisePdevEvent(pdev, PDEVEVENT_ENABLE_SURFACE)) {
        DeleteSurfaceObjects(pdev);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return pdev->hSurface;
}

void DrvDisableSurface(DHPDEV dhpdev) {
    PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    DeleteSurfaceObjects(pdev);
    RaisePdevEvent(pdev, PDEVEVENT_DISABLE_SURFACE);
}
