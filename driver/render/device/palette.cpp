// The device palette and what the device tells the engine about its
// surface: one bit per pixel, black and white, dithered by the driver.
#include "driver/render/device/pdev.h"

BOOL CreateDevicePalette(PDEV* pdev) {
    PALETTEINFO& info = pdev->PaletteInfo;
    info.EntryCount = DEVICE_PALETTE_ENTRIES;
    info.Entries[0] = 0x000000;  // index 0: black, a printed dot
    info.Entries[1] = 0xFFFFFF;  // index 1: white
    pdev->hPalette = EngCreatePalette(PAL_INDEXED, info.EntryCount, info.Entries, 0, 0, 0);
    return pdev->hPalette != nullptr;
}

void AdjustGdiInfo(GDIINFO* gdi, const PDEV* pdev) {
    gdi->cBitsPixel = 1;
    gdi->ulNumColors = pdev->PaletteInfo.EntryCount != 0 ? pdev->PaletteInfo.EntryCount : DEVICE_PALETTE_ENTRIES;
    gdi->ulNumPalReg = gdi->ulNumColors;
    gdi->ulHTOutputFormat = HT_FORMAT_1BPP;
}

void AdjustDevInfo(DEVINFO* devinfo, const PDEV* pdev) {
    devinfo->flGraphicsCaps = (pdev->DeviceFlags & DEVFLAG_COLORTEXT) ? SURFACE_GRAPHICS_CAPS_COLORTEXT
                                                                     : SURFACE_GRAPHICS_CAPS;
    devinfo->iDitherFormat = BMF_1BPP;
    devinfo->cxDither = 32;
    devinfo->cyDither = 16;
}
