// The engine's font queries: the metrics of a face, the glyph set, and the
// advance and extents of a realised device font.
#include "driver/render/fonts/fontmodule_internal.h"
#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "platform/core/error.h"

namespace {

// An invalid device handle sets ERROR_INVALID_PARAMETER and yields null, and each caller then
// returns its own failure value.
FONTMODULE* ModuleOf(DHPDEV dhpdev) {
    if (!IsValidPdev(dhpdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &reinterpret_cast<PDEV*>(dhpdev)->FontModule;
}

// The face record of a 1-based face number, or null.
FACERECORD* FaceOf(FONTMODULE* module, ULONG iFace) {
    // Engine face numbers start at 1, so 0 names no face. FaceRecord takes the 0-based index,
    // builds the record on first request and gives null past FaceCount.
    if (iFace == 0) return nullptr;
    return FaceRecord(module, iFace - 1);
}

// Rounds a 28.4 value to whole pixels.
LONG RoundFix(int64_t v) { return static_cast<LONG>((v + 8) & ~int64_t{15}); }

// A failed transform gives the origin, so every length derived from it becomes 0 rather than
// garbage.
POINTL Apply(XFORMOBJ* pxo, ULONG mode, LONG x, LONG y) {
    POINTL in{x, y};
    POINTL out{0, 0};
    if (!XFORMOBJ_bApplyXform(pxo, mode, 1, &in, &out)) return POINTL{0, 0};
    return out;
}

// IntHypot rounds the length up to the next whole number and caps it at 0x7FFFFFFF, so lengths 3
// and 4 give 5, and 1 and 1 give 2.
LONG Hypot(const POINTL& p) { return IntHypot(p.x, p.y); }

// The ink top and bottom are the transformed font-box heights, carrying the sign of the font-unit
// value. The advance transforms 4096 units and then scales by the width, which keeps the fraction.
// Example: d.x = 8192 and w = 100 give 200, and RoundFix gives 208 (13 pixels).
void QueryGlyph(XFORMOBJ* pxo, const FACERECORD& face, HGLYPH hg, GLYPHDATA* pgd) {
    const IFIMETRICS& ifi = *face.Ifi;
    const int64_t w = GetCharWidth(&face, static_cast<WORD>(hg));
    *pgd = GLYPHDATA{};
    const LONG top = ifi.rclFontBox.top;
    const LONG bottom = ifi.rclFontBox.bottom;
    const LONG inkTop = Hypot(Apply(pxo, XF_LTOFX, 0, top));
    const LONG inkBottom = Hypot(Apply(pxo, XF_LTOFX, 0, bottom));
    pgd->fxInkTop = RoundFix(top < 0 ? -int64_t{inkTop} : inkTop);
    pgd->fxInkBottom = RoundFix(bottom < 0 ? -int64_t{inkBottom} : inkBottom);
    const POINTL d = Apply(pxo, XF_LTOFX, 4096, 0);
    // Only the whole part of each advance component is filled; the low part stays 0.
    pgd->ptqD.x.u.LowPart = 0;
    pgd->ptqD.x.u.HighPart = RoundFix((d.x * w) >> 12);
    pgd->ptqD.y.u.LowPart = 0;
    pgd->ptqD.y.u.HighPart = RoundFix((d.y * w) >> 12);
    pgd->fxD = RoundFix((int64_t{Hypot(d)} * w) >> 12);
    pgd->fxAB = pgd->fxD;
    // Each glyph starts at the origin and spans its whole advance (A = 0, AB = D).
    pgd->fxA = 0;
    pgd->hg = hg;
}

// The length is rounded up, so the result is slightly shorter than 1; a zero vector gives (0, 0)
// instead of dividing by zero.
POINTE Unit(const POINTL& p) {
    const LONG n = Hypot(p);
    if (n == 0) return POINTE{0.0f, 0.0f};
    return POINTE{static_cast<FLOATL>(p.x) / static_cast<FLOATL>(n), static_cast<FLOATL>(p.y) / static_cast<FLOATL>(n)};
}

// The base is one em along x and the side is one em along negative y, both turned into unit
// vectors. lD is the fixed advance only for constant-width faces, and 0 otherwise.
void QueryExtents(XFORMOBJ* pxo, const FACERECORD& face, FD_DEVICEMETRICS* dm) {
    const IFIMETRICS& ifi = *face.Ifi;
    *dm = FD_DEVICEMETRICS{};
    dm->flRealizedType = 0;
    dm->pteBase = Unit(Apply(pxo, XF_LTOL, FONT_UNITS_PER_EM, 0));
    dm->pteSide = Unit(Apply(pxo, XF_LTOL, 0, -FONT_UNITS_PER_EM));
    dm->lNonLinearExtLeading = 0;
    dm->lNonLinearIntLeading = 0;
    dm->cxMax = static_cast<ULONG>(Hypot(Apply(pxo, XF_LTOL, ifi.fwdMaxCharInc, 0)));
    dm->lD = (ifi.flInfo & FM_INFO_CONSTANT_WIDTH) ? static_cast<LONG>(dm->cxMax) : 0;
    const LONG top = ifi.rclFontBox.top;
    const LONG bottom = ifi.rclFontBox.bottom;
    dm->fxMaxAscender = RoundFix(Hypot(Apply(pxo, XF_LTOFX, 0, top)));
    dm->fxMaxDescender = RoundFix(Hypot(Apply(pxo, XF_LTOFX, 0, bottom < 0 ? -bottom : bottom)));
    dm->ptlUnderline1 = Apply(pxo, XF_LTOL, 0, -ifi.fwdUnderscorePosition);
    dm->ptlStrikeOut = Apply(pxo, XF_LTOL, 0, -ifi.fwdStrikeoutPosition);
    dm->ptlULThickness = Apply(pxo, XF_LTOL, 0, ifi.fwdUnderscoreSize);
    dm->ptlSOThickness = Apply(pxo, XF_LTOL, 0, ifi.fwdUnderscoreSize);
}

}  // namespace

// iFile is ignored and *pid is zeroed. The result is null for an out-of-range face, or for a face
// whose metrics block could not be allocated.
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR /*iFile*/, ULONG iFace, ULONG_PTR* pid) {
    FONTMODULE* module = ModuleOf(dhpdev);
    if (module == nullptr) return nullptr;
    if (pid != nullptr) *pid = 0;
    FACERECORD* face = FaceOf(module, iFace);
    return face != nullptr ? face->Ifi : nullptr;
}

// Every face shares the module's single glyph set; modes other than QFT_GLYPHSET get null.
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR /*iFile*/, ULONG /*iFace*/, ULONG iMode, ULONG_PTR* pid) {
    FONTMODULE* module = ModuleOf(dhpdev);
    if (module == nullptr) return nullptr;
    if (pid != nullptr) *pid = 0;
    return iMode == QFT_GLYPHSET ? module->GlyphSet : nullptr;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                      ULONG cjSize) {
    constexpr LONG kError = static_cast<LONG>(FD_ERROR);
    FONTMODULE* module = ModuleOf(dhpdev);
    if (module == nullptr) return kError;
    if (pfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kError;
    }
    FACERECORD* face = FaceOf(module, pfo->iFace);
    if (face == nullptr || face->Ifi == nullptr) return kError;
    if (iMode != QFD_GLYPHANDBITMAP && iMode != QFD_MAXEXTENTS) return kError;
    XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
    XFORML xform{};
    if (pxo == nullptr || XFORMOBJ_iGetXform(pxo, &xform) == DDI_ERROR) return kError;
    // The matrix is stored on the face record itself, so the latest query for a face overwrites
    // the previous one.
    face->Xform[0] = xform.eM11;
    face->Xform[1] = xform.eM12;
    face->Xform[2] = xform.eM21;
    face->Xform[3] = xform.eM22;
    const auto* family =
        reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(face->Ifi) + face->Ifi->dpwszFamilyName);
    // The object's own face (as the engine realises it) keeps its answer.
    const WORD id = FONTOBJ_pifi(pfo) == face->Ifi ? FindFontOfObject(module, pfo, family)
                                                    : FindFontByFace(module, family);
    // The face must map to a device font before any glyph data or extents are written.
    if (id == kNoDeviceFont) return kError;

    if (iMode == QFD_GLYPHANDBITMAP) {
        if (pgd != nullptr) QueryGlyph(pxo, *face, hg, pgd);
        // No bitmap is produced, so the answer is 0 bytes, and pgd may be null.
        return 0;
    }
    // A null buffer only asks for the size of the extents, which is returned below.
    if (pv != nullptr) {
        // A buffer too small for the extents is refused rather than overrun.
        if (cjSize < sizeof(FD_DEVICEMETRICS)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return kError;
        }
        QueryExtents(pxo, *face, static_cast<FD_DEVICEMETRICS*>(pv));
    }
    return static_cast<LONG>(sizeof(FD_DEVICEMETRICS));
}
