// What the device tells the engine about itself: the page geometry of the
// selected paper, the fixed band parameters, the default fonts, and the
// GDIINFO and DEVINFO records.
#include <algorithm>
#include <cstring>

#include "driver/common/options.h"
#include "driver/common/papers.h"
#include "driver/common/textconv.h"
#include "driver/common/units.h"
#include "driver/render/device/pdev.h"
#include "platform/core/wingdi.h"

namespace {

constexpr LONG kShortMax = 32767;

// A length kept between 0 and the largest signed 16-bit value: a paper
// record with negative or oversized fields gives an empty or bounded page,
// never a wrapped one.
LONG ClampLength(LONG v) { return std::clamp<LONG>(v, 0, kShortMax); }

// The lengths of the selected paper: in 0.1 mm, or in dots of the head
// (`density` dots per inch) for a paper kept in dots, which is never brought
// to 0.1 mm first (a round trip that can lose a dot).
struct PageLengths {
    PAPERINFO paper;
    LONG density;  // 0 when the paper is in 0.1 mm
};

PageLengths GetPageLengths(const DEVMODEIMAGE* image) {
    PageLengths lengths{};
    GetCurrentPaper(&lengths.paper, image);
    if (lengths.paper.Unit == UNIT_DOT) {
        lengths.density = PaperDotDensity(image);
    } else {
        ConvertPaperUnit(&lengths.paper, image, UNIT_MM);
    }
    return lengths;
}

// A page length to dots at `resolution` dots per inch, kept within the
// field: from 0.1 mm truncated, from dots of the head rounded (the count
// itself when the head has the page's resolution).
LONG PageDots(const PageLengths& lengths, LONG value, LONG resolution) {
    const LONG v = ClampLength(value);
    const int64_t dots =
        lengths.density == 0 ? TenthMmToDots(v, resolution) : DotsToDots(v, lengths.density, resolution);
    return ClampLength(static_cast<LONG>(std::min<int64_t>(dots, kShortMax)));
}

// A page length in 0.1 mm, kept within the field.
LONG PageTenthMm(const PageLengths& lengths, LONG value) {
    const LONG v = ClampLength(value);
    return lengths.density == 0 ? v : ClampLength(static_cast<LONG>(DotsToTenthMm(v, lengths.density)));
}

// The record is built whole and then copied: the engine's buffer is zeroed
// and receives at most the bytes it has.
template <class T>
void CopyToEngine(const T& record, ULONG size, void* dest) {
    if (!dest || size == 0) return;
    std::memset(dest, 0, size);
    std::memcpy(dest, &record, std::min<size_t>(size, sizeof record));
}

void SetFace(LOGFONTW* font, const char16_t* face) {
    std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
    CopyBounded(font->lfFaceName, LF_FACESIZE - 1, face, LF_FACESIZE - 1);
}

}  // namespace

PAGEGEOMETRY GetPageGeometry(const DEVMODEIMAGE* image, LONG orientation) {
    const PageLengths lengths = GetPageLengths(image);
    const PAPERINFO& paper = lengths.paper;
    const LONG resX = GetResolutionX();
    const LONG resY = GetResolutionY();

    LONG width, height, areaWidth, areaHeight, offsetX, offsetY, dpiX, dpiY;
    if (orientation == DMORIENT_PORTRAIT) {
        width = paper.LabelWidth;
        height = paper.LabelHeight;
        areaWidth = paper.PrintableWidth;
        areaHeight = paper.PrintableHeight;
        offsetX = paper.PrintableLeft;
        offsetY = paper.PrintableTop;
        dpiX = resX;
        dpiY = resY;
    } else {
        width = paper.LabelHeight;
        height = paper.LabelWidth;
        areaWidth = paper.PrintableHeight;
        areaHeight = paper.PrintableWidth;
        offsetX = LONG(paper.LabelHeight) - paper.PrintableTop - paper.PrintableHeight;
        offsetY = paper.PrintableLeft;
        dpiX = resY;
        dpiY = resX;
    }
    PAGEGEOMETRY g{};
    g.PageWidth = PageTenthMm(lengths, width);
    g.PageHeight = PageTenthMm(lengths, height);
    g.PrintAreaWidth = PageTenthMm(lengths, areaWidth);
    g.PrintAreaHeight = PageTenthMm(lengths, areaHeight);
    g.PageWidthDots = PageDots(lengths, width, dpiX);
    g.PageHeightDots = PageDots(lengths, height, dpiY);
    g.PrintAreaWidthDots = PageDots(lengths, areaWidth, dpiX);
    g.PrintAreaHeightDots = PageDots(lengths, areaHeight, dpiY);
    g.OffsetXDots = PageDots(lengths, offsetX, dpiX);
    g.OffsetYDots = PageDots(lengths, offsetY, dpiY);
    return g;
}

void SetDefaultBandInfo(BANDPARAMS* params) {
    *params = BANDPARAMS{};
    params->MinBands = 1;
    params->MaxBands = 1;
    params->BandUnitX = 4;
    params->BandUnitY = 8;
    params->BandDirection = 17;
    params->BandOptions = 0;
}

void SetDefaultLogFonts(LOGFONTW fonts[3], LONG resolutionX) {
    LOGFONTW f{};
    f.lfHeight = -((resolutionX * 10 + 71) / 72);  // 10 points, rounded up
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = SHIFTJIS_CHARSET;
    f.lfOutPrecision = 2;
    f.lfClipPrecision = 1;
    f.lfQuality = 0;
    f.lfPitchAndFamily = 0x11;
    SetFace(&f, u"\uFF2D\uFF33 \u660E\u671D");
    fonts[0] = f;

    f.lfCharSet = 0;
    f.lfPitchAndFamily = 0x22;
    SetFace(&f, u"Helvetica");
    fonts[1] = f;

    f.lfPitchAndFamily = 0x31;
    SetFace(&f, u"Courier");
    fonts[2] = f;
}

void FillGdiInfo(PDEV* pdev, ULONG size, GDIINFO* gdi) {
    const PAGEGEOMETRY& g = pdev->PageGeometry;
    const DEVHTINFO& ht = pdev->Halftone.HTInfo;
    const bool portrait = pdev->Orientation == DMORIENT_PORTRAIT;

    GDIINFO info{};
    info.ulVersion = 0x400;
    info.ulTechnology = DT_RASPRINTER;
    info.ulHorzSize = static_cast<ULONG>(g.PrintAreaWidth / 10);
    info.ulVertSize = static_cast<ULONG>(g.PrintAreaHeight / 10);
    info.ulHorzRes = static_cast<ULONG>(g.PrintAreaWidthDots);
    info.ulVertRes = static_cast<ULONG>(g.PrintAreaHeightDots);
    info.cPlanes = 1;
    const ULONG resX = static_cast<ULONG>(portrait ? pdev->ResolutionX : pdev->ResolutionY);
    const ULONG resY = static_cast<ULONG>(portrait ? pdev->ResolutionY : pdev->ResolutionX);
    info.ulLogPixelsX = resX;
    info.ulLogPixelsY = resY;
    info.ulAspectX = resX;
    info.ulAspectY = resY;
    info.ulAspectXY = static_cast<ULONG>(pdev->AspectXY);
    info.xStyleStep = 1;
    info.yStyleStep = 1;
    info.denStyleStep = static_cast<LONG>(info.ulLogPixelsX / 50);
    info.ptlPhysOffset.x = g.OffsetXDots;
    info.ptlPhysOffset.y = g.OffsetYDots;
    info.szlPhysSize.cx = g.PageWidthDots;
    info.szlPhysSize.cy = g.PageHeightDots;
    info.ciDevice = ht.ColorInfo;
    info.ulDevicePelsDPI = ht.DevPelsDPI;
    info.ulHTPatternSize = ht.HTPatternSize;
    info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    AdjustGdiInfo(&info, pdev);
    CopyToEngine(info, size, gdi);
}

void FillDevInfo(PDEV* pdev, ULONG size, DEVINFO* devinfo) {
    DEVINFO info{};
    info.flGraphicsCaps = 0;
    info.lfDefaultFont = pdev->DefaultFonts[0];
    info.lfAnsiVarFont = pdev->DefaultFonts[1];
    info.lfAnsiFixFont = pdev->DefaultFonts[2];
    info.cFonts = pdev->FontCount;
    info.hpalDefault = pdev->hPalette;
    AdjustDevInfo(&info, pdev);
    CopyToEngine(info, size, devinfo);
}

void FillPatternHandles(ULONG count, HSURF* handles) {
    if (!handles) return;
    for (ULONG i = 0; i < count && i < HS_DDI_MAX; ++i) handles[i] = nullptr;
}
