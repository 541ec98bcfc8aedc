// The part of the printer's coordinates that a job's drawing may reach: the
// label the job header announces. A label longer or wider than the printer
// takes is announced at the printer's maximum, and whatever lies beyond it on
// the page is left out of the raster and of the commands, instead of being
// sent to positions past the announced label.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "driver/render/device/pdev.h"
#include "driver/render/stream/kvml.h"

namespace {

constexpr LONG kOpenBound = PRINTERBOUNDS_OPEN;

// The printer coordinate (x when `acrossX`, else y) that a band column
// (`alongX`) or row moves.
LONG PrinterCoordinate(PDEV* pdev, LONG bandX, LONG bandY, bool acrossX) {
    TransformPosition(pdev, &bandX, &bandY);
    return acrossX ? bandX : bandY;
}

// The band columns (or rows) [*first, *end) of `count` whose printer
// position lies inside the bounds.
void KeptRange(PDEV* pdev, bool alongX, LONG count, const PRINTERBOUNDS& bounds, LONG* first, LONG* end) {
    const POINTL origin = BandPagePosition(pdev);
    // Which printer axis this band axis moves.
    const LONG a = PrinterCoordinate(pdev, origin.x, origin.y, true);
    const LONG b = alongX ? PrinterCoordinate(pdev, origin.x + 1, origin.y, true)
                          : PrinterCoordinate(pdev, origin.x, origin.y + 1, true);
    const bool acrossX = a != b;
    const LONG limit = acrossX ? bounds.Width : bounds.Length;
    auto position = [&](LONG i) {
        return alongX ? PrinterCoordinate(pdev, origin.x + i, origin.y, acrossX)
                      : PrinterCoordinate(pdev, origin.x, origin.y + i, acrossX);
    };
    // The printer position moves monotonically along a band axis (shifts,
    // mirrors and clamps at zero), so the kept positions are one run found
    // by halves: a few transforms a page, not one a row or column.
    *first = count;
    *end = count;
    if (count <= 0) return;
    const bool rising = position(count - 1) >= position(0);
    // The first index at or after `from` whose position has passed `edge`
    // in the direction it moves: p >= edge when rising, p < edge when not.
    auto firstPast = [&](LONG from, LONG edge) {
        LONG lo = from, hi = count;
        while (lo < hi) {
            const LONG mid = lo + (hi - lo) / 2;
            const LONG p = position(mid);
            if (rising ? p >= edge : p < edge)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // Rising: below 0, then kept, then at or past the limit; falling: the
    // other way round.
    *first = rising ? firstPast(0, 0) : firstPast(0, limit);
    *end = rising ? firstPast(*first, limit) : firstPast(*first, 0);
    if (*first == *end) *first = *end = count;
}

}  // namespace

PRINTERBOUNDS GetPrinterBounds(PDEV* pdev) {
    const PAGEGEOMETRY& g = pdev->PageGeometry;
    const int orient = pdev->ImagePtr ? pdev->ImagePtr->dev.ext.Orient : 1;
    const int density = pdev->ImagePtr ? pdev->ImagePtr->prn.HeadDensity : 0;
    const LABELSIZE label = ClampLabelSize(g.PageWidthDots, g.PageHeightDots, orient, density);
    LONG width = g.PageWidthDots, length = g.PageHeightDots;
    if (orient != 1) std::swap(width, length);
    return PRINTERBOUNDS{label.Width < width ? label.Width : kOpenBound, label.Length < length ? label.Length : kOpenBound};
}

void ClearOutsidePrinterBounds(PDEV* pdev) {
    const BANDBITMAP& bitmap = pdev->BandBitmap;
    if (!bitmap.Bits || bitmap.Format != 0) return;
    const PRINTERBOUNDS bounds = GetPrinterBounds(pdev);
    if (bounds.Width == kOpenBound && bounds.Length == kOpenBound) return;
    const LONG width = static_cast<LONG>(bitmap.BitmapWidth);
    const LONG rows = static_cast<LONG>(bitmap.Rows);
    LONG x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    KeptRange(pdev, true, width, bounds, &x0, &x1);
    KeptRange(pdev, false, rows, bounds, &y0, &y1);
    auto* bits = static_cast<BYTE*>(bitmap.Bits);
    const DWORD rowBytes = bitmap.RowBytes;
    // Every bit of every row kept: nothing to clear.
    if (x0 == 0 && static_cast<DWORD>(x1) == rowBytes * 8 && y0 == 0 && y1 == rows) return;
    for (LONG y = 0; y < rows; ++y) {
        BYTE* row = bits + static_cast<size_t>(y) * rowBytes;
        if (y < y0 || y >= y1 || x0 >= x1) {
            std::memset(row, 0, rowBytes);
            continue;
        }
        // Whole bytes before and after the kept columns, then the pixels of
        // the edge bytes (bit 7 is the leftmost pixel).
        std::memset(row, 0, static_cast<size_t>(x0 / 8));
        if (x0 % 8) row[x0 / 8] &= static_cast<BYTE>(0xFF >> (x0 % 8));
        const DWORD tail = static_cast<DWORD>((x1 + 7) / 8);
        if (x1 % 8) row[x1 / 8] &= static_cast<BYTE>(0xFF << (8 - x1 % 8));
        if (tail < rowBytes) std::memset(row + tail, 0, rowBytes - tail);
    }
}
