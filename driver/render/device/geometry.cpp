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

// A page length in 0.1 mm to dots at `resolution` dots per inch,
// truncated and kept within the field.
LONG PageDots(LONG value, LONG resolution) {
    const int64_t dots = TenthMmToDots(ClampLength(value), resolution);
    return ClampLength(static_cast<LONG>(std::min<int64_t>(dots, kShortMax)));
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
    PAPERINFO paper;
    GetCurrentPaper(&paper, image);
    ConvertPaperUnit(&paper, image, UNIT_MM);
    const LONG resX = GetResolutionX();
    const LONG resY = GetResolutionY();

    PAGEGEOMETRY g{};
    LONG offsetX, offsetY, dpiX, dpiY;
    if (orientation == DMORIENT_PORTRAIT) {
        g.PageWidth = ClampLength(paper.LabelWidth);
        g.PageHeight = ClampLength(paper.LabelHeight);
        g.PrintAreaWidth = ClampLength(paper.PrintableWidth);
        g.PrintAreaHeight = ClampLength(paper.PrintableHeight);
        offsetX = paper.PrintableLeft;
        offsetY = paper.PrintableTop;
        dpiX = resX;
        dpiY = resY;
    } else {
        g.PageWidth = ClampLength(paper.LabelHeight);
        g.PageHeight = ClampLength(paper.LabelWidth);
        g.PrintAreaWidth = ClampLength(paper.PrintableHeight);
        g.PrintAreaHeight = ClampLength(paper.PrintableWidth);
        offsetX = LONG(paper.LabelHeight) - paper.PrintableTop - paper.PrintableHeight;
        offsetY = paper.PrintableLeft;
        dpiX = resY;
        dpiY = resX;
    }
    g.PageWidthDots = PageDots(g.PageWidth, dpiX);
    g.PageHeightDots = PageDots(g.PageHeight, dpiY);
    g.PrintAreaWidthDots = PageDots(g.PrintAreaWidth, dpiX);
    g.PrintAreaHeightDots = PageDots(g.PrintAreaHeight, dpiY);
    g.OffsetXDots = PageDots(offsetX, dpiX);
    g.OffsetYDots = PageDots(offsetY, dpiY);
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
