// The raster drawing hooks: each decides whether the call reaches the band
// surface at all, how colour images are reduced to one bit, and then hands
// the drawing to the engine on the destination surface.
#include <algorithm>
#include <cstdlib>

#include "driver/common/os_code_driver_dll.h"
#include "driver/render/draw/barcode_marker.h"
#include "driver/render/device/hooks.h"
#include "driver/render/device/pdev.h"
#include "driver/render/draw/surface.h"

namespace {

// Defined further down, beside their kin.
BOOL IsBlackWhiteSource(SURFOBJ* pso, XLATEOBJ* pxlo);

// The block of a destination surface when it is one of this driver's.
PDEV* DriverPdev(SURFOBJ* pso) {
    PDEV* pdev = PdevOfSurface(pso);
    return IsValidPdev(pdev) ? pdev : nullptr;
}

bool BandIsRaster(const PDEV* pdev) {
    if (pdev->CurrentBand < 0 || pdev->CurrentBand >= BAND_TABLE_ENTRIES) return false;
    return (pdev->BandTable[pdev->CurrentBand].Flags & BAND_RASTER) != 0;
}

// The colour adjustment of a stretch: the caller's while the device takes
// it, else the device's own halftone adjustment.
COLORADJUSTMENT* ChooseColorAdjust(PDEV* pdev, COLORADJUSTMENT* pca) {
    if ((pdev->DeviceFlags & DEVFLAG_CALLER_COLORADJ) && pca != nullptr) return pca;
    return &pdev->Halftone.HTColorAdjust;
}

// A black-and-white source keeps the caller's stretch mode (unless it is
// HALFTONE already); everything else is halftoned.
ULONG ChooseStretchMode(SURFOBJ* psoSrc, XLATEOBJ* pxlo, ULONG iMode) {
    if (IsBlackWhiteSource(psoSrc, pxlo) && iMode != HALFTONE) return iMode;
    return HALFTONE;
}

// Bitmaps are offered to the barcode marker test while the device asks for it.
bool MarkerTestOn(const PDEV* pdev) { return (pdev->FontFlags & FONTFLAG_MARKER_TEST) != 0; }

ULONG Rop3Pair(ROP4 rop4) { return rop4 & 0xFFFF; }

bool IsOneBit(const SURFOBJ* pso) { return pso != nullptr && pso->iBitmapFormat == BMF_1BPP; }

// The halftone pre-pass: the source is halftoned into a temporary 1-bit
// bitmap of the destination's size, which is then combined with the band
// surface by the caller's raster operation. Only the part of that bitmap
// that lands on the surface (and inside the clip) is made, so cost and memory
// follow what is visible, however large the destination rectangle.
BOOL StretchViaMonoBitmap(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                          XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                          RECTL* prclSrc, POINTL* pptlMask, BRUSHOBJ* pbo, DWORD rop4) {
    if (prclDest == nullptr || psoDest == nullptr) return FALSE;
    const RECTL d{std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
                  std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
    RECTL v{std::max<LONG>(d.left, 0), std::max<LONG>(d.top, 0), std::min(d.right, psoDest->sizlBitmap.cx),
            std::min(d.bottom, psoDest->sizlBitmap.cy)};
    if (pco != nullptr && pco->iDComplexity != DC_TRIVIAL) {
        v.left = std::max(v.left, pco->rclBounds.left);
        v.top = std::max(v.top, pco->rclBounds.top);
        v.right = std::min(v.right, pco->rclBounds.right);
        v.bottom = std::min(v.bottom, pco->rclBounds.bottom);
    }
    if (v.left >= v.right || v.top >= v.bottom) return TRUE;
    const LONG w = d.right - d.left, h = d.bottom - d.top;
    const LONG vw = v.right - v.left, vh = v.bottom - v.top;
    // Where the visible part starts in the whole halftoned bitmap (mirrored
    // when the destination is).
    const bool flipX = prclDest->left > prclDest->right, flipY = prclDest->top > prclDest->bottom;
    const LONG ox = flipX ? d.right - v.right : v.left - d.left;
    const LONG oy = flipY ? d.bottom - v.bottom : v.top - d.top;
    HSURF temp = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{vw, vh}, (vw + 7) / 8, BMF_1BPP, BMF_TOPDOWN, nullptr));
    if (temp == nullptr) return FALSE;
    SURFOBJ* tempObj = nullptr;
    if (!EngAssociateSurface(temp, psoDest->hdev, 0) || (tempObj = EngLockSurface(temp)) == nullptr) {
        EngDeleteSurface(temp);
        return FALSE;
    }
    const POINTL htOrg = pptlHTOrg != nullptr ? *pptlHTOrg : POINTL{0, 0};
    const POINTL maskOrg = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
    RECTL whole{-ox, -oy, w - ox, h - oy};
    POINTL tempHTOrg{htOrg.x - ox, htOrg.y - oy};
    BOOL result = EngStretchBlt(tempObj, psoSrc, psoMask, nullptr, pxlo, pca, &tempHTOrg, &whole, prclSrc,
                                pptlMask, HALFTONE);
    if (result) {
        RECTL part{0, 0, vw, vh};
        RECTL dest{flipX ? v.right : v.left, flipY ? v.bottom : v.top, flipX ? v.left : v.right,
                   flipY ? v.top : v.bottom};
        POINTL partMask{maskOrg.x + ox, maskOrg.y + oy};
        result = EngStretchBltROP(psoDest, tempObj, psoMask, pco, nullptr, pca, pptlHTOrg, &dest, &part,
                                  pptlMask != nullptr ? &partMask : nullptr, HALFTONE, pbo, rop4);
    }
    EngUnlockSurface(tempObj);
    EngDeleteSurface(temp);
    return result;
}

// A 1-bit source whose palette is exactly black and white (either order).
BOOL IsBlackWhiteSource(SURFOBJ* pso, XLATEOBJ* pxlo) {
    if (!IsOneBit(pso)) return FALSE;
    ULONG palette[2] = {0, 0};
    if (XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 2, palette) != 2) return FALSE;
    return (palette[0] == 0x000000 && palette[1] == 0xFFFFFF) ||
           (palette[0] == 0xFFFFFF && palette[1] == 0x000000);
}

}  // namespace

// ---------------------------------------------------------------------------

BOOL DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                   RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    PDEV* pdev = DriverPdev(psoDest);
    if (pdev != nullptr && IsBandSuppressed(pdev)) return TRUE;
    return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                     PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
    PDEV* pdev = DriverPdev(psoDest);
    if (pdev != nullptr && IsBandSuppressed(pdev)) return TRUE;
    return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg,
                           ulMode);
}

BOOL DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                       RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
    PDEV* pdev = DriverPdev(psoDst);
    if (pdev != nullptr && IsBandSuppressed(pdev)) return TRUE;
    return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
               COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
               ULONG iMode) {
    PDEV* pdev = DriverPdev(psoTrg);
    if (pdev == nullptr)
        return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
    if (IsBandSuppressed(pdev)) return TRUE;
    return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, ChooseColorAdjust(pdev, pca), pptlBrushOrg, pptfx, prcl,
                     pptl, HALFTONE);
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                   POINTL* pptlMask, ULONG iMode) {
    PDEV* pdev = DriverPdev(psoDest);
    if (pdev == nullptr)
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                             iMode);
    if (!BandIsRaster(pdev)) return TRUE;
    COLORADJUSTMENT* ca = ChooseColorAdjust(pdev, pca);
    const ULONG mode = ChooseStretchMode(psoSrc, pxlo, iMode);
    if (MarkerTestOn(pdev) && CheckBarcodeMarker(psoDest, psoSrc, prclDest)) return TRUE;
    if (IsBandSuppressed(pdev)) return TRUE;
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, ca, pptlHTOrg, prclDest, prclSrc, pptlMask, mode);
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    PDEV* pdev = DriverPdev(psoDest);
    if (pdev == nullptr)
        return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                pptlMask, iMode, pbo, rop4);
    if (IsBandSuppressed(pdev)) return TRUE;
    const ULONG mode = ChooseStretchMode(psoSrc, pxlo, iMode);
    if (psoSrc != nullptr && !IsOneBit(psoSrc)) {
        // Newer systems halftone a plain copy well themselves.
        const bool direct = GetOsVersionCode() >= OSVER_60 && Rop3Pair(rop4) == ROP4_SRCCOPY;
        if (!direct)
            return StretchViaMonoBitmap(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                        pptlMask, pbo, rop4);
    }
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                            mode, pbo, rop4);
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
    PDEV* pdev = DriverPdev(psoDest);
    if (pdev == nullptr) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    if (!BandIsRaster(pdev)) return TRUE;
    if (prclDest == nullptr || pptlSrc == nullptr) {
        if (IsBandSuppressed(pdev)) return TRUE;
        return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    }
    // The source rectangle has the destination's size at the source point;
    // it is kept inside the source bitmap, and the destination shrinks with it.
    RECTL dest = *prclDest;
    RECTL src{pptlSrc->x, pptlSrc->y, pptlSrc->x + (dest.right - dest.left),
              pptlSrc->y + (dest.bottom - dest.top)};
    if (psoSrc != nullptr) {
        if (src.right > psoSrc->sizlBitmap.cx) {
            dest.right -= src.right - psoSrc->sizlBitmap.cx;
            src.right = psoSrc->sizlBitmap.cx;
        }
        if (src.bottom > psoSrc->sizlBitmap.cy) {
            dest.bottom -= src.bottom - psoSrc->sizlBitmap.cy;
            src.bottom = psoSrc->sizlBitmap.cy;
        }
    }
    if (MarkerTestOn(pdev) && CheckBarcodeMarker(psoDest, psoSrc, &dest)) return TRUE;
    if (IsBandSuppressed(pdev)) return TRUE;
    if (IsBlackWhiteSource(psoSrc, pxlo)) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    POINTL origin{0, 0};
    return EngStretchBlt(psoDest, psoSrc, nullptr, pco, pxlo, &pdev->Halftone.HTColorAdjust, &origin, &dest, &src,
                         nullptr, HALFTONE);
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
    PDEV* pdev = DriverPdev(psoTrg);
    if (pdev == nullptr)
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    if ((pdev->CommandFlags & COMMANDFLAG_BOXES) && IsPlainRasterBand(pdev) &&
        BitBltToBox(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4))
        return TRUE;
    if (IsBandSuppressed(pdev)) return TRUE;
    if (!(pdev->DeviceFlags & DEVFLAG_COLORTEXT))
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);

    // Grey fills with the driver's own cells.
    if (Rop3Pair(rop4) == ROP4_PATCOPY && pbo != nullptr && pco != nullptr && prclTrg != nullptr) {
        BYTE grey = 0;
        if (pco->iDComplexity == DC_TRIVIAL) {
            if (GetBrushGray(pdev, pbo, &grey)) {
                RECTL inclusive{prclTrg->left, prclTrg->top, prclTrg->right - 1, prclTrg->bottom - 1};
                FillRectPattern(psoTrg, &inclusive, grey);
                return TRUE;
            }
        } else if (IsSolidBrush(pdev, pbo)) {
            // The clipped fill covers the destination within the clip.
            if (PaintGreyInClip(pdev, psoTrg, pco, pbo, prclTrg)) return TRUE;
            return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                             rop4);
        }
    }
    // Colour images are halftoned to one bit before they meet the band.
    const ULONG rop = Rop3Pair(rop4);
    if (psoSrc != nullptr && pptlSrc != nullptr && prclTrg != nullptr && !IsOneBit(psoSrc) &&
        (rop == ROP4_SRCAND || rop == ROP4_SRCCOPY || rop == ROP4_SRCPAINT)) {
        const LONG w = prclTrg->right - prclTrg->left;
        const LONG h = prclTrg->bottom - prclTrg->top;
        RECTL src{pptlSrc->x, pptlSrc->y, pptlSrc->x + w, pptlSrc->y + h};
        POINTL origin{0, 0};
        return StretchViaMonoBitmap(psoTrg, psoSrc, psoMask, pco, pxlo, &pdev->Halftone.HTColorAdjust, &origin,
                                    prclTrg, &src, pptlMask, pbo, rop4);
    }
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}
