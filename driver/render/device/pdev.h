// The per-device block (PDEV): one for every device context the graphics
// engine opens on a printer of this driver. It holds the device's settings
// image and what is derived from it, the job's names and counters, the page
// geometry, the output state, the band surface block and the device-font
// module. It is guarded by PDEV_GUARD at both ends and carries its own size,
// so every hook can tell a block of this driver from anything else
// (IsValidPdev).
#pragma once

#include <cstddef>

#include "driver/common/devmode.h"
#include "driver/render/device/fontmodule_types.h"
#include "driver/render/device/output_types.h"
#include "driver/render/device/surface_types.h"
#include "platform/core/wingdi.h"
#include "platform/core/wintypes.h"
#include "platform/engine/winddi.h"

inline constexpr WORD PDEV_GUARD = 0x0310;
inline constexpr int PDEV_NAME_CHARS = 260;

// Bits of OutputState: where the job's blocks stand.
inline constexpr DWORD OUTSTATE_JOB_HEADER = 0x1;  // the job header was sent
inline constexpr DWORD OUTSTATE_PAGE_OPEN = 0x2;   // a page header was sent, no trailer yet

// DeviceFlags.
inline constexpr DWORD DEVFLAG_COLORTEXT = 0x01;
inline constexpr DWORD DEVFLAG_PACKETS = 0x02;       // NP packet framing on
inline constexpr DWORD DEVFLAG_OWN_MODULE = 0x08;    // load the driver's own file (glyph set)
inline constexpr DWORD DEVFLAG_DRAW_10 = 0x10;       // set by default; no drawing hook reads it
inline constexpr DWORD DEVFLAG_CALLER_COLORADJ = 0x40;  // stretches accept the caller's colour adjustment
// Every flag but the colour text, which the device's settings decide.
inline constexpr DWORD DEVICE_FLAGS_DEFAULT =
    DEVFLAG_PACKETS | DEVFLAG_OWN_MODULE | DEVFLAG_DRAW_10 | DEVFLAG_CALLER_COLORADJ;
static_assert(DEVICE_FLAGS_DEFAULT == 0x5A);

// FontFlags.
inline constexpr DWORD FONTFLAG_DEVICE_FONTS = 0x1;
inline constexpr DWORD FONTFLAG_MARKER_TEST = 0x2;
inline constexpr DWORD FONT_FLAGS_DEFAULT = 3;

// CommandFlags: which drawing becomes ruled-line commands instead of raster.
inline constexpr DWORD COMMANDFLAG_BOXES = 0x10000;  // black rectangles of DrvBitBlt
inline constexpr DWORD COMMANDFLAG_LINES = 0x20000;  // DrvLineTo segments
inline constexpr DWORD COMMANDFLAG_PATHS = 0x40000;  // stroked paths
inline constexpr DWORD COMMAND_FLAGS_DEFAULT = COMMANDFLAG_BOXES | COMMANDFLAG_LINES | COMMANDFLAG_PATHS;

inline constexpr DWORD OUTPUT_BUFFER_SIZE = 61440;
inline constexpr DWORD SURFACE_KIND_BAND = 1;        // drawing goes into a band bitmap
inline constexpr DWORD SURFACE_KIND_NO_DRAWING = 2;  // a surface that takes no drawing
inline constexpr DWORD RASTER_SCRATCH_SIZE = 65536;


// The page of the selected paper for one orientation: sizes in 0.1 mm and
// in dots, and the offset of the printable area in dots.
struct PAGEGEOMETRY {
    LONG PageWidth;            // 0.1 mm
    LONG PageHeight;
    LONG PrintAreaWidth;       // 0.1 mm
    LONG PrintAreaHeight;
    LONG PageWidthDots;
    LONG PageHeightDots;
    LONG PrintAreaWidthDots;
    LONG PrintAreaHeightDots;
    LONG OffsetXDots;
    LONG OffsetYDots;
};
static_assert(sizeof(PAGEGEOMETRY) == 40);
static_assert(offsetof(PAGEGEOMETRY, PageWidthDots) == 16 && offsetof(PAGEGEOMETRY, OffsetXDots) == 32);

struct PDEV {
    // 1. Identity.
    WORD Guard;                     // PDEV_GUARD
    DWORD Size;                     // sizeof(PDEV)

    // 2. Settings.
    DEVMODEIMAGE Image;
    DEVMODEIMAGE* ImagePtr;         // the image every writer and event reads

    // 3. Staged device settings (fixed after initialisation but CopyCount).
    LONG Orientation;               // DRVEXTRA Orient: DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
    LONG ResolutionX;
    LONG ResolutionY;
    LONG AspectXY;
    HALFTONESTATE StagedHalftone;   // the Dither row's patterns, HTInfo, ColorAdjust
    DWORD CopyCount;                // DRVEXTRA Copies as unsigned 16-bit; SETCOPYCOUNT replaces it
    DWORD OutputBufferSize;         // 61440
    DWORD SurfaceKind;              // 1: drawing goes into a band bitmap
    DWORD ColorMode;                // 0: 1 bit per pixel
    DWORD DeviceFlags;              // DEVFLAG_*
    DWORD FontFlags;                // FONTFLAG_*
    DWORD CommandFlags;             // 0x70000
    DWORD ExtraBufferSizes[EXTRA_BUFFER_SLOTS];

    // 4. Names of the job.
    WCHAR PrinterName[PDEV_NAME_CHARS];
    WCHAR DocumentName[PDEV_NAME_CHARS];
    DWORD JobId;

    // 5. Page geometry for Orientation.
    PAGEGEOMETRY PageGeometry;

    // 6. Band parameters (fixed at initialisation).
    BANDPARAMS BandParams;

    // 7. Default fonts for DEVINFO: default, variable and fixed.
    LOGFONTW DefaultFonts[3];

    // 8. Device fonts reported to the engine.
    DWORD FontCount;

    // 9. Handles (the printer's is Output.Printer).
    HDEV hdev;
    HPALETTE hPalette;
    HSURF hSurface;                 // the band surface
    HANDLE hOwnModule;              // the driver's own file (glyph-set resource)
    PALETTEINFO PaletteInfo;

    // 10. Band and surface state, and the page counters.
    BANDLAYOUT BandLayout;
    BANDENTRY BandTable[BAND_TABLE_ENTRIES];
    LONG BandCount;
    LONG CurrentBand;
    POINTL BandOrigin;
    LONG IsBanding;
    DWORD DocPageCount;             // pages since the document began in this block
    DWORD JobPageCount;             // pages of the job (carried over by a reset)

    // 11. Work buffers (slot 9 packet-header scratch, slot 10 output buffer).
    WORKBUFFERS WorkBuffers;

    // 12. Output: the buffer, packet framing and printer handle, and where
    //     the job's blocks stand.
    OUTPUT Output;
    DWORD OutputState;              // OUTSTATE_*

    // 13. Extra buffers, the band bitmap and the active halftone.
    EXTRABUFFERS ExtraBuffers;
    BANDBITMAP BandBitmap;
    HALFTONESTATE Halftone;

    // 14. Colour switches derived from ColorMode.
    DWORD ColorMode1Bit;
    DWORD ColorMode8Bit;
    DWORD ColorModeOther;

    // 15. A page went out (DrvSendPage), cleared by DrvStartPage.
    DWORD PageSent;
    // The band surface's iUniq right after the erase that ended the last
    // page, 0 when there is none to rely on: DrvStartPage erases the band
    // again only when it changed since (the engine moves iUniq on with every
    // drawing; the driver's own direct drawing clears this).
    ULONG ErasedBandUniq;

    // 16. The font module's events are raised only when this is 1.
    DWORD DeviceFonts;

    // 17. Paper state (UpdatePaperState).
    PAPERINFO CurrentPaper;         // 0.1 mm
    PAPERINFO CurrentPaperDots;     // dots of HeadDensity
    SHORT RotationMode;             // PageRotation from Orient and Flip
    DWORD OverlayRegister;          // Overlay OVERLAY_REGISTER: this job registers an overlay
    DWORD OverlayCall;              // Overlay OVERLAY_CALL: pages call a stored overlay
    DWORD MarkerSkip;               // barcode-marker flag
    LONG MaxPrintWidth;             // dots
    LONG MaxPrintLength;

    // 18. Device-font context.
    FONTMODULE FontModule;

    // 19. Closing guard.
    WORD GuardEnd;                  // PDEV_GUARD
};
static_assert(offsetof(PDEV, Guard) == 0 && offsetof(PDEV, Size) == 4);
static_assert(offsetof(PDEV, GuardEnd) + sizeof(WORD) <= sizeof(PDEV));

// ---------------------------------------------------------------------------
// Validation and accessors.

// True when `pdev` is a live block of this driver: not null, first guard,
// size and last guard right (tested in that order).
bool IsValidPdev(const void* pdev);
// The block of a surface's device, or null when the surface is missing.
inline PDEV* PdevOfSurface(const SURFOBJ* pso) {
    return pso != nullptr ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
}
// The buffer of a work-buffer slot (0..10), or null for a foreign block or
// a slot out of range.
PVOID GetBuffer(PDEV* pdev, int slot);
// The raster writer's block buffer and its size (null and 0 for a foreign
// block or before the surface exists).
PVOID GetScratchBuffer(PDEV* pdev);
ULONG GetScratchBufferSize(PDEV* pdev);

// ---------------------------------------------------------------------------
// Per-device life cycle (pdev.cpp, geometry.cpp, palette.cpp; the hooks
// that drive it are in page/device_life.cpp).

// Staged settings from the image: orientation, resolutions, halftone, copy
// count, buffer sizes and switches.
void InitPdevSettings(PDEV* pdev);
// The rest of the block: names, geometry, bands, default fonts, handles,
// module, palette, cleared state, active halftone. FALSE when the module or
// the palette cannot be had.
BOOL InitPdev(PDEV* pdev, const DEVMODEIMAGE* image, HANDLE hPrinter, const WCHAR* printerName,
              const WCHAR* logAddress);
// Releases what InitPdev and the font module made (palette, own module,
// font module); harmless on a partly built block.
void ReleasePdevObjects(PDEV* pdev);
// Frees the block itself; the guards are cleared first so a stale pointer
// to it no longer validates.
void FreePdevBlock(PDEV* pdev);
// At a reset: the job goes on in the new block with the old block's page
// count, document name, job id and page-sent mark.
void HandOverJob(const PDEV* oldPdev, PDEV* newPdev);

PAGEGEOMETRY GetPageGeometry(const DEVMODEIMAGE* image, LONG orientation);
void SetDefaultBandInfo(BANDPARAMS* params);
void SetDefaultLogFonts(LOGFONTW fonts[3], LONG resolutionX);
// Fill the engine's records (zeroed, at most `size` bytes written).
void FillGdiInfo(PDEV* pdev, ULONG size, GDIINFO* gdi);
void FillDevInfo(PDEV* pdev, ULONG size, DEVINFO* devinfo);
void FillPatternHandles(ULONG count, HSURF* handles);

// Paper state, kept current at every per-device event.
void UpdatePaperState(PDEV* pdev, const DEVMODEIMAGE* image, PdevEvent event);

// ---------------------------------------------------------------------------
// Palette and engine description (palette.cpp).

// A two-entry indexed palette (black, white) stored in the PDEV.
BOOL CreateDevicePalette(PDEV* pdev);
void AdjustGdiInfo(GDIINFO* gdi, const PDEV* pdev);
void AdjustDevInfo(DEVINFO* devinfo, const PDEV* pdev);

inline constexpr FLONG SURFACE_GRAPHICS_CAPS = 0x00A0053F;
inline constexpr FLONG SURFACE_GRAPHICS_CAPS_COLORTEXT = 0x10A0853F;
