// The font module's part in the per-device events.
#include "driver/render/fonts/fontmodule.h"
#include "driver/render/device/pdev.h"

BOOL FontModuleEvent(PDEV* pdev, const DEVMODEIMAGE* image, int event) {
    if (pdev == nullptr) return FALSE;
    switch (event) {
    case FONTEVENT_ENABLE_PDEV:
        return OpenFontModule(&pdev->FontModule, pdev->PrinterName, pdev->hPrinter, image, pdev->hOwnModule);
    case FONTEVENT_DISABLE_PDEV:
        CloseFontModule(&pdev->FontModule);
        return TRUE;
    case FONTEVENT_START_PAGE:
        return ResetFontModule(&pdev->FontModule);
    case FONTEVENT_END_DOC:
    case FONTEVENT_ENABLE_SURFACE:
    case FONTEVENT_DISABLE_SURFACE:
        return TRUE;
    default:
        return FALSE;
    }
}
