// The barcode marker test of the stretching and copying hooks.
#include "driver/render/draw/barcode_marker.h"

#include <algorithm>
#include <cstring>

#include "driver/render/device/pdev.h"
#include "driver/render/stream/kvml.h"

namespace {

DWORD LoadU32(const BYTE* at) {
    return static_cast<DWORD>(at[0] | (at[1] << 8) | (at[2] << 16)) | (static_cast<DWORD>(at[3]) << 24);
}

// The barcode's origin, worked out without 16-bit wrapping, lies on the page
// and inside the printer's bounds: there a printer position can be written,
// whatever part of the destination rectangle reaches past the page. The
// marker's 16-bit arithmetic gives the same origin wherever this one holds.
bool MarkerBarcodeFits(PDEV* pdev, WORD rotate, const RECTL& dest, WORD a, WORD b) {
    const PAGEGEOMETRY& g = pdev->PageGeometry;
    const LONGLONG x = dest.left, y = dest.top;
    const LONGLONG w = LONGLONG{dest.right} - dest.left, h = LONGLONG{dest.bottom} - dest.top;
    LONGLONG ox = x, oy = y;
    switch (rotate) {
    case 0: ox = x + a, oy = y + b; break;
    case 1: ox = x + b, oy = y + h - a; break;
    case 2: ox = x + w - a, oy = y + h - b; break;
    case 3: ox = x + w - b, oy = y + a; break;
    default: break;
    }
    if (ox < 0 || oy < 0 || ox > g.PrintAreaWidthDots || oy > g.PrintAreaHeightDots) return false;
    POINTL o{static_cast<LONG>(ox), static_cast<LONG>(oy)};
    TransformPosition(pdev, &o.x, &o.y);
    const PRINTERBOUNDS bounds = GetPrinterBounds(pdev);
    return o.x >= 0 && o.y >= 0 && o.x < bounds.Width && o.y < bounds.Length;
}

}  // namespace

POINTL MarkerBarcodeOrigin(WORD rotate, WORD x, WORD y, WORD w, WORD h, WORD a, WORD b) {
    auto u16 = [](int v) { return static_cast<LONG>(static_cast<WORD>(v)); };
    switch (rotate) {
    case 0: return POINTL{u16(x + a), u16(y + b)};
    case 1: return POINTL{u16(x + b), u16(y + h - a)};
    case 2: return POINTL{u16(x + w - a), u16(y + h - b)};
    case 3: return POINTL{u16(x + w - b), u16(y + a)};
    default: return POINTL{x, y};
    }
}

namespace {

// A marker barcode placed in its destination rectangle (16-bit unsigned
// arithmetic, as the marker's fields).
void WriteMarkerBarcode(PDEV* pdev, const BYTE* param, WORD x, WORD y, WORD width, WORD height, WORD offsetX,
                        WORD offsetY, DWORD length, const BYTE* data) {
    const POINTL origin =
        MarkerBarcodeOrigin(BarParamWord(param, barparam::Rotate), x, y, width, height, offsetX, offsetY);
    WriteBarcode(pdev, param, static_cast<WORD>(origin.x), static_cast<WORD>(origin.y), length, data, nullptr,
                 BARDATA_BYTES);
}

}  // namespace

BOOL CheckBarcodeMarker(SURFOBJ* psoDest, SURFOBJ* psoSrc, const RECTL* prclDest) {
    PDEV* pdev = PdevOfSurface(psoDest);
    if (!IsValidPdev(pdev) || psoSrc == nullptr || prclDest == nullptr) return FALSE;
    if (pdev->MarkerSkip == 1) {
        pdev->MarkerSkip = 0;
        return TRUE;
    }
    // Only a bottom-up bitmap (negative stride) can carry the marker at the
    // start of its bits.
    const LONGLONG s = -static_cast<LONGLONG>(psoSrc->lDelta) * psoSrc->sizlBitmap.cy;
    const BYTE* bits = static_cast<const BYTE*>(psoSrc->pvBits);
    if (bits == nullptr || s <= static_cast<LONGLONG>(BARCODE_MARKER_BYTES)) return FALSE;
    if (std::memcmp(bits, BARCODE_MARKER, BARCODE_MARKER_BYTES) != 0 || s <= static_cast<LONGLONG>(BARCODEBITMAP_PARAM)) return FALSE;
    const DWORD p = LoadU32(bits + BARCODEBITMAP_PARAMLENGTH);
    const DWORD n = LoadU32(bits + BARCODEBITMAP_DATALENGTH);
    if (s < 44 + static_cast<LONGLONG>(p) + n) return FALSE;
    if (static_cast<LONGLONG>(LoadU32(bits + BARCODEBITMAP_WIDTH)) != psoSrc->sizlBitmap.cx ||
        static_cast<LONGLONG>(LoadU32(bits + BARCODEBITMAP_HEIGHT)) != psoSrc->sizlBitmap.cy)
        return FALSE;
    // The parameters as a whole record: a shorter block leaves the rest zero.
    BYTE param[BARCODEPARAM_BYTES] = {};
    std::memcpy(param, bits + BARCODEBITMAP_PARAM, std::min<size_t>(p, BARCODEPARAM_BYTES));
    const BYTE* data = bits + BARCODEBITMAP_PARAM + p;
    const BYTE* offsets = data + n;
    const WORD offsetX = static_cast<WORD>(offsets[0] | (offsets[1] << 8));
    const WORD offsetY = static_cast<WORD>(offsets[2] | (offsets[3] << 8));
    // A barcode whose origin lies off the page (or past the announced label)
    // cannot be placed by a printer position: the marker is not drawn, and the
    // application's own picture that follows prints as raster, cut to the
    // page as any drawing.
    if (!MarkerBarcodeFits(pdev, BarParamWord(param, barparam::Rotate), *prclDest, offsetX, offsetY)) return TRUE;
    // The rectangle's sizes in 16 bits, whatever its corners.
    WriteMarkerBarcode(pdev, param, static_cast<WORD>(prclDest->left), static_cast<WORD>(prclDest->top),
                       static_cast<WORD>(LONGLONG{prclDest->right} - prclDest->left),
                       static_cast<WORD>(LONGLONG{prclDest->bottom} - prclDest->top), offsetX, offsetY, n, data);
    pdev->MarkerSkip = 1;
    return TRUE;
}
