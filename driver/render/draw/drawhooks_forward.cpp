// Path, line and text hooks: drawing that reaches the band surface through
// the engine. Text in device fonts is captured for the page's text
// commands; lines and stroked paths are first offered to the line
// conversion (printer rules and boxes) while the device allows it; then the
// drawing is skipped while the band takes none, otherwise the engine draws
// it.
#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"
#include "driver/render/fonts/textcapture.h"
#include "platform/core/error.h"

namespace {

// True when the call is for a device of this driver whose band takes no
// drawing now.
bool Suppressed(SURFOBJ* pso) {
    PDEV* pdev = PdevOfSurface(pso);
    return IsValidPdev(pdev) && IsBandSuppressed(pdev);
}

// The line conversion of a call: a plain raster band, and the device's
// command flag for it.
bool Convertible(SURFOBJ* pso, DWORD flag) {
    PDEV* pdev = PdevOfSurface(pso);
    return IsValidPdev(pdev) && (pdev->CommandFlags & flag) && IsPlainRasterBand(pdev);
}

}  // namespace

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
    if (Convertible(pso, COMMANDFLAG_PATHS) && PathToCommands(pso, ppo, pxo, pbo, plineattrs)) return TRUE;
    if (Suppressed(pso)) return TRUE;
    return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
    if (Suppressed(pso)) return TRUE;
    return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
    // A converted outline leaves the fill to the engine.
    if (Convertible(pso, COMMANDFLAG_PATHS) && PathToCommands(pso, ppo, pxo, pboStroke, plineattrs))
        return EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions);
    if (Suppressed(pso)) return TRUE;
    return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                flOptions);
}

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
    if (Convertible(pso, COMMANDFLAG_LINES) && LineToCommand(pso, pbo, x1, y1, x2, y2)) return TRUE;
    if (Suppressed(pso)) return TRUE;
    return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    // Text in a device font (or a face the printer's tables replace) is
    // captured for the page's text commands. Such text that the page's
    // queues cannot hold has no glyph bits to draw either: the call fails
    // rather than lose it.
    PDEV* pdev = PdevOfSurface(pso);
    if (IsValidPdev(pdev) && pdev->DeviceFonts == 1) {
        const int captured = DeviceTextOut(pso, pstro, pfo, pco);
        if (captured == TEXTCAPTURE_NO_ROOM) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        if (captured != 0) return TRUE;
    }
    if (Suppressed(pso)) return TRUE;
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}
