// Brushes: the driver realises dither-colour requests as a grey level, and
// dithers a colour into its own 32 x 16 pattern for the engine.
#include <cstring>

#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"
#include "platform/core/error.h"

// The two asserts fix the reported capability set: the colour-text set must equal the base set
// plus exactly the two brush-text flags, so changing either constant without the other stops the
// build.
static_assert(SURFACE_GRAPHICS_CAPS ==
              (GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL |
               GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_OPAQUERECT | GCAPS_MONO_DITHER |
               GCAPS_DITHERONREALIZE | GCAPS_FORCEDITHER));
static_assert(SURFACE_GRAPHICS_CAPS_COLORTEXT ==
              (SURFACE_GRAPHICS_CAPS | GCAPS_ARBRUSHOPAQUE | GCAPS_ARBRUSHTEXT));

// A brush is solid when its solid colour is anything but 0xFFFFFFFF. A null brush is never solid,
// and the PDEV is not read.
BOOL IsSolidBrush(const PDEV*, const BRUSHOBJ* pbo) {
    return pbo != nullptr && pbo->iSolidColor != 0xFFFFFFFF;
}

namespace {

// When the PDEV's palette reports no entry count, DEVICE_PALETTE_ENTRIES is the bound. For
// example, a count of 0 and an index of 5 are compared against that constant.
BOOL IsPaletteIndex(const PDEV* pdev, ULONG index) {
    const ULONG count = pdev->PaletteInfo.EntryCount != 0 ? pdev->PaletteInfo.EntryCount : DEVICE_PALETTE_ENTRIES;
    return index < count;
}

}  // namespace

// An already realised brush is used as it is. Otherwise the engine is asked to realise it, which
// goes through DrvRealizeBrush below. A solid colour beyond the palette range is refused before
// realising. The result is FALSE for a null brush, a failed realisation or a record whose Valid is
// 0. A null grey only tests the brush.
BOOL GetBrushGray(PDEV* pdev, BRUSHOBJ* pbo, BYTE* grey) {
    if (pbo == nullptr) return FALSE;
    void* realized = pbo->pvRbrush;
    if (realized == nullptr) {
        if (IsSolidBrush(pdev, pbo) && !IsPaletteIndex(pdev, pbo->iSolidColor)) return FALSE;
        realized = BRUSHOBJ_pvGetRbrush(pbo);
    }
    if (realized == nullptr) return FALSE;
    REALBRUSH rb;
    // The realised bytes are copied into a local REALBRUSH before Valid and Grey are read.
    std::memcpy(&rb, realized, sizeof(rb));
    if (rb.Valid == 0) return FALSE;
    if (grey != nullptr) *grey = static_cast<BYTE>(rb.Grey);
    return TRUE;
}

// The brush and a target surface whose PDEV passes IsValidPdev are both required. Each refusal
// sets a last error before returning FALSE.
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG iHatch) {
    if (pbo == nullptr || !IsValidPdev(PdevOfSurface(psoTarget))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only colours the engine asks the driver to dither are realised;
    // patterns and hatches are left to the engine.
    if (!(iHatch & RB_DITHERCOLOR) || iHatch == 0xFFFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // This engine-owned block is what GetBrushGray later reaches through pvRbrush.
    void* memory = BRUSHOBJ_pvAllocRbrush(pbo, sizeof(REALBRUSH));
    if (memory == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    REALBRUSH rb{};
    rb.Color = iHatch;
    // Only the low 24 bits feed the grey level. Flag bits such as RB_DITHERCOLOR are dropped from
    // Grey but kept in Color.
    rb.Grey = static_cast<USHORT>(GreyLevel(iHatch & 0xFFFFFF));
    rb.Valid = 1;
    std::memset(memory, 0, sizeof(REALBRUSH));
    std::memcpy(memory, &rb, sizeof(rb));
    return TRUE;
}

// On a bad PDEV or a null output buffer, DCR_SOLID is returned and pul is not written.
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG rgb, ULONG* pul) {
    PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (!IsValidPdev(pdev) || pul == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return DCR_SOLID;
    }
    const ULONG grey = GreyLevel(rgb & 0xFFFFFF);
    DITHERCELL built;
    // A cached cell from the WB_DITHERCELLS set is preferred. When there is none, a cell is built
    // on the stack from the PDEV's halftone pattern for the same grey.
    const DITHERCELL* cell = GetDitherCell(pdev, WB_DITHERCELLS, grey);
    if (cell == nullptr) {
        const HTPATTERN& pattern = pdev->Halftone.Pattern;
        BuildDitherCell(&built, grey, pattern.PatternData, pattern.PatternType);
        cell = &built;
    }
    // 16 rows of 32 pixels: the cell's two bytes, twice.
    for (int r = 0; r < 16; ++r) {
        // The four bytes make 32 one-bit pixels, so pul must hold 16 ULONGs, one per row.
        const BYTE row[4] = {cell->Rows[r][0], cell->Rows[r][1], cell->Rows[r][0], cell->Rows[r][1]};
        std::memcpy(&pul[r], row, sizeof(row));
    }
    return DCR_DRIVER;
}
