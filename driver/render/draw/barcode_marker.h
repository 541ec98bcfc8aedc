// Bitmaps that carry the barcode marker: an application draws a 1-bit
// bottom-up bitmap whose bits begin with the marker, the barcode's
// parameters, its data and its placement; the stretching and copying hooks
// turn it into a barcode command instead of raster.
#pragma once

#include <cstddef>

#include "driver/render/stream/barcode.h"
#include "platform/core/wintypes.h"
#include "platform/engine/winddi.h"

// The first 24 bytes of a marked bitmap's bits.
inline constexpr char BARCODE_MARKER[] = "ABCdef123789zZxXyYQ0w1Pr";
inline constexpr size_t BARCODE_MARKER_BYTES = 24;
static_assert(sizeof BARCODE_MARKER == BARCODE_MARKER_BYTES + 1);

// Layout of a marked bitmap's bits (little-endian).
inline constexpr size_t BARCODEBITMAP_WIDTH = 24;       // u32
inline constexpr size_t BARCODEBITMAP_HEIGHT = 28;      // u32
inline constexpr size_t BARCODEBITMAP_PARAMLENGTH = 32; // u32
inline constexpr size_t BARCODEBITMAP_DATALENGTH = 36;  // u32
inline constexpr size_t BARCODEBITMAP_PARAM = 40;       // then the data, OffsetX and OffsetY (u16 each)

// The origin of a marker barcode for its Rotate value.
POINTL MarkerBarcodeOrigin(WORD rotate, WORD x, WORD y, WORD width, WORD height, WORD offsetX, WORD offsetY);

// Offered every bitmap the stretching and copying hooks draw: TRUE when the
// call is finished (a marker became a barcode, or the call after one is
// swallowed), FALSE to draw as usual.
BOOL CheckBarcodeMarker(SURFOBJ* psoDest, SURFOBJ* psoSrc, const RECTL* prclDest);
