// The font module's part in the per-device events.
#include "driver/render/fonts/fontmodule.h"
#include "driver/render/device/pdev.h"

// Sends each device event to the font module: opening on enable, closing on disable, and resetting
// at each page start. End-of-document and surface events need no work and succeed; a null device
// or an unknown event answers FALSE.
BOOL FontModuleEvent(PDEV* pdev, const DEVMODEIMAGE* image, PdevEvent event) {
    if (pdev == nullptr) return FALSE;
    switch (event) {
    case PDEVEVENT_ENABLE_PDEV:
        return OpenFontModule(&pdev->FontModule, pdev->PrinterName, pdev->Output.Printer, image, pdev->hOwnModule);
    case PDEVEVENT_DISABLE_PDEV:
        CloseFontModule(&pdev->FontModule);
        return TRUE;
    case PDEVEVENT_START_PAGE:
        return ResetFontModule(&pdev->FontModule);
    case PDEVEVENT_END_DOC:
    case PDEVEVENT_ENABLE_SURFACE:
    case PDEVEVENT_DISABLE_SURFACE:
        return TRUE;
    default:
        return FALSE;
    }
}
