// The driver's face to the graphics engine: the exported driver functions,
// the hook table and the empty hooks. The hook table only names the hooks;
// each is defined in the layer that owns its work (see device/hooks.h).
#include "driver/render/entry/entry.h"

#include <cstring>

#include "platform/core/error.h"

// ---------------------------------------------------------------------------
// Exports.

extern "C" QX_DRIVER_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    // An engine older than DRIVER_DDI_VERSION, or a buffer smaller than this build's
    // DRVENABLEDATA, is refused with ERROR_INVALID_LEVEL_VERSION. This happens before pded is
    // checked for null.
    if (iEngineVersion < DRIVER_DDI_VERSION || cj < sizeof(DRVENABLEDATA)) {
        SetLastError(ERROR_INVALID_LEVEL_VERSION);
        return FALSE;
    }
    if (!pded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pded->iDriverVersion = DRIVER_DDI_VERSION;
    pded->c = DRIVER_HOOK_COUNT;
    // The table itself is const. The cast only matches the field's type, and the engine is told
    // that DRIVER_HOOK_COUNT rows follow.
    pded->pdrvfn = const_cast<DRVFN*>(g_DriverHooks);
    return TRUE;
}

extern "C" QX_DRIVER_EXPORT BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                                    PDWORD pcbNeeded) {
    // Only the user-mode query is answered. pcbNeeded is required because it is written before the
    // buffer is checked.
    if (dwMode != DRVQUERY_USERMODE || !pcbNeeded) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcbNeeded = sizeof(DWORD);
    // With a null or short buffer the needed size (4 bytes) has already been stored, so the caller
    // can retry with enough room.
    if (!pBuffer || cbBuf < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // The value 1 is the whole answer to the user-mode query.
    const DWORD userMode = 1;
    std::memcpy(pBuffer, &userMode, sizeof userMode);
    return TRUE;
}

// Unloading has nothing to release here.
extern "C" QX_DRIVER_EXPORT void DrvDisableDriver() {}

// ---------------------------------------------------------------------------
// Hooks of the entry.

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

// The hook is listed in the table but does no work, so a synchronisation request returns at once
// whatever the rectangle.
void DrvSynchronize(DHPDEV, RECTL*) {}

// The hook is empty in the same way for a single surface, whatever the flags.
void DrvSynchronizeSurface(SURFOBJ*, RECTL*, FLONG) {}

// ---------------------------------------------------------------------------
// The hook table, by the engine's hook index.

template <class F>
constexpr DRVFN Hook(ULONG index, F* routine) {
    // Each row pairs an engine index with a routine. Because of the template, each routine keeps
    // its own type where the table names it, and that type is erased to the generic PFN only here.
    return DRVFN{index, reinterpret_cast<PFN>(routine)};
}

// The array is sized by DRIVER_HOOK_COUNT (36), and 36 rows are listed. A hook added here needs
// that constant raised, or the build fails on too many initialisers. Rows left without an
// initialiser would be zero.
const DRVFN g_DriverHooks[DRIVER_HOOK_COUNT] = {
    Hook(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    Hook(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    Hook(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    Hook(INDEX_DrvEnableSurface, DrvEnableSurface),
    Hook(INDEX_DrvDisableSurface, DrvDisableSurface),
    Hook(INDEX_DrvResetPDEV, DrvResetPDEV),
    Hook(INDEX_DrvDisableDriver, DrvDisableDriver),
    Hook(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    Hook(INDEX_DrvDitherColor, DrvDitherColor),
    Hook(INDEX_DrvStrokePath, DrvStrokePath),
    Hook(INDEX_DrvFillPath, DrvFillPath),
    Hook(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    Hook(INDEX_DrvPaint, DrvPaint),
    Hook(INDEX_DrvBitBlt, DrvBitBlt),
    Hook(INDEX_DrvCopyBits, DrvCopyBits),
    Hook(INDEX_DrvStretchBlt, DrvStretchBlt),
    Hook(INDEX_DrvTextOut, DrvTextOut),
    Hook(INDEX_DrvEscape, DrvEscape),
    Hook(INDEX_DrvQueryFont, DrvQueryFont),
    Hook(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    Hook(INDEX_DrvQueryFontData, DrvQueryFontData),
    Hook(INDEX_DrvLineTo, DrvLineTo),
    Hook(INDEX_DrvSendPage, DrvSendPage),
    Hook(INDEX_DrvStartPage, DrvStartPage),
    Hook(INDEX_DrvEndDoc, DrvEndDoc),
    Hook(INDEX_DrvStartDoc, DrvStartDoc),
    Hook(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    Hook(INDEX_DrvSynchronize, DrvSynchronize),
    Hook(INDEX_DrvStartBanding, DrvStartBanding),
    Hook(INDEX_DrvNextBand, DrvNextBand),
    Hook(INDEX_DrvGradientFill, DrvGradientFill),
    Hook(INDEX_DrvStretchBltROP, DrvStretchBltROP),
    Hook(INDEX_DrvPlgBlt, DrvPlgBlt),
    Hook(INDEX_DrvAlphaBlend, DrvAlphaBlend),
    Hook(INDEX_DrvTransparentBlt, DrvTransparentBlt),
    Hook(INDEX_DrvSynchronizeSurface, DrvSynchronizeSurface),
};
