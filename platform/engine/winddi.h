// The interface between the graphics engine and a printer driver: the handle
// types, the engine objects handed to the driver's hooks, the records the
// driver fills for the engine, the hook index numbers, the constants, and the
// engine services (Eng*) and object accessors (BRUSHOBJ_*, CLIPOBJ_*, ...)
// that a driver may call.
//
// Layouts follow the 64-bit form of the driver interface: pointers and
// pointer-sized values are 8 bytes, LONG/ULONG are 4 bytes, FLOATL is a
// 32-bit float (the user-mode form, in which a driver may use floating point).
// Records whose sizes or offsets matter to a driver carry static_asserts.
//
// Engine objects (SURFOBJ, BRUSHOBJ, CLIPOBJ, XLATEOBJ, PATHOBJ, STROBJ,
// FONTOBJ, XFORMOBJ) are always made by the engine; the public part declared
// here is the first member of a larger engine record (see engine_objects.h).
// A driver reads the public fields and calls the accessors; it never makes
// one of these objects itself and never writes into it.
//
// The driver's own resources (EngFindResource) are described in
// platform/engine/resource.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/wingdi.h"
#include "platform/core/wintypes.h"
#include "platform/engine/resource.h"

// ---------------------------------------------------------------------------
// Scalar types and handles.

using FLONG = ULONG;
using ROP4 = ULONG;
using MIX = ULONG;
using HGLYPH = ULONG;
using FIX = LONG;       // 28.4 fixed point: 16 units to a pixel
using FLOATL = FLOAT;
using FWORD = SHORT;    // font design units
using FSHORT = USHORT;
using PTRDIFF = LONG;   // byte offset from the start of the record holding it
using COLOR16 = USHORT;
// A hook routine in the hook table. Declared with no parameters and no
// result so that any routine converts to it and back without a warning; the
// engine converts it back to the hook's own type (PFN_Drv*) before calling.
using PFN = void (*)();
template <class F>
inline F HookAs(PFN pfn) { return reinterpret_cast<F>(pfn); }
template <class F>
inline PFN ToPfn(F f) { return reinterpret_cast<PFN>(f); }
using PFIX = FIX*;
using PHGLYPH = HGLYPH*;

#define QX_DDI_HANDLE(name) \
    struct name##__;        \
    using name = name##__*
QX_DDI_HANDLE(HSURF);   // an engine surface
QX_DDI_HANDLE(DHSURF);  // the driver's block for a device surface
QX_DDI_HANDLE(DHPDEV);  // the driver's per-device block, as the engine holds it
QX_DDI_HANDLE(HDEV);    // the engine's device
#undef QX_DDI_HANDLE
using HPALETTE = HPALETTE_;

// ---------------------------------------------------------------------------
// The logical font record and the stretching modes are in platform/core/wingdi.h.
static_assert(sizeof(LOGFONTW) == 92 && offsetof(LOGFONTW, lfFaceName) == 28);
static_assert(BLACKONWHITE == 1 && WHITEONBLACK == 2 && COLORONCOLOR == 3 && HALFTONE == 4);

// ---------------------------------------------------------------------------
// Geometry in fixed and floating point.

struct POINTFIX { FIX x; FIX y; };
struct RECTFX { FIX xLeft; FIX yTop; FIX xRight; FIX yBottom; };
struct POINTE { FLOATL x; FLOATL y; };
struct RECTFL { FLOATL xLeft; FLOATL yTop; FLOATL xRight; FLOATL yBottom; };
// A point in 64-bit values; the font queries write a 32.32 value in each
// coordinate (high part whole units, low part fraction).
struct POINTQF { LARGE_INTEGER x; LARGE_INTEGER y; };
using PPOINTFIX = POINTFIX*;
using PRECTFX = RECTFX*;
using PPOINTQF = POINTQF*;
static_assert(sizeof(POINTFIX) == 8 && sizeof(RECTFL) == 16 && sizeof(POINTQF) == 16);

union FLOAT_LONG {
    FLOATL e;
    LONG l;
};
using PFLOAT_LONG = FLOAT_LONG*;

// A 2x2 transform and the full one with its offset.
struct FD_XFORM { FLOATL eXX; FLOATL eXY; FLOATL eYX; FLOATL eYY; };
struct XFORML { FLOATL eM11; FLOATL eM12; FLOATL eM21; FLOATL eM22; FLOATL eDx; FLOATL eDy; };
using PXFORML = XFORML*;
static_assert(sizeof(FD_XFORM) == 16 && sizeof(XFORML) == 24);

// ---------------------------------------------------------------------------
// Engine objects.

// A drawing surface. For an engine bitmap pvScan0 is the first row as drawn
// (the top row of a top-down bitmap) and lDelta the signed distance in bytes
// from one row to the next; cjBits is the size of the pixel block.
struct SURFOBJ {
    DHSURF dhsurf;
    HSURF hsurf;
    DHPDEV dhpdev;         // the driver's block of the device it is associated with
    HDEV hdev;
    SIZEL sizlBitmap;
    ULONG cjBits;
    PVOID pvBits;
    PVOID pvScan0;
    LONG lDelta;
    ULONG iUniq;
    ULONG iBitmapFormat;   // BMF_*
    USHORT iType;          // STYPE_*
    USHORT fjBitmap;       // BMF_TOPDOWN, ...
};
using PSURFOBJ = SURFOBJ*;
static_assert(sizeof(SURFOBJ) == 80);
static_assert(offsetof(SURFOBJ, dhpdev) == 16 && offsetof(SURFOBJ, hdev) == 24);
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32 && offsetof(SURFOBJ, pvScan0) == 56);
static_assert(offsetof(SURFOBJ, lDelta) == 64 && offsetof(SURFOBJ, iBitmapFormat) == 72);
static_assert(offsetof(SURFOBJ, iType) == 76 && offsetof(SURFOBJ, fjBitmap) == 78);

// A brush. iSolidColor is the colour index in the destination's format for a
// solid brush, 0xFFFFFFFF for a pattern or hatch; pvRbrush is the driver's
// realisation once there is one.
struct BRUSHOBJ {
    ULONG iSolidColor;
    PVOID pvRbrush;
    FLONG flColorType;     // BR_*
};
using PBRUSHOBJ = BRUSHOBJ*;
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8);

// A clip region: rclBounds bounds it (exclusive right/bottom); iDComplexity
// says whether there is nothing to clip (DC_TRIVIAL), one rectangle (DC_RECT,
// the bounds) or a list of rectangles to enumerate (DC_COMPLEX).
struct CLIPOBJ {
    ULONG iUniq;
    RECTL rclBounds;
    BYTE iDComplexity;
    BYTE iFComplexity;
    BYTE iMode;
    BYTE fjOptions;
};
using PCLIPOBJ = CLIPOBJ*;
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20);

struct ENUMRECTS {
    ULONG c;
    RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20);

// A colour translation from a source's colour indices to a destination's.
// With XO_TABLE, pulXlate holds cEntries destination indices.
struct XLATEOBJ {
    ULONG iUniq;
    FLONG flXlate;         // XO_*
    USHORT iSrcType;
    USHORT iDstType;
    ULONG cEntries;
    ULONG* pulXlate;
};
using PXLATEOBJ = XLATEOBJ*;
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, pulXlate) == 16);

// A path: records of points in 28.4 fixed point, read with PATHOBJ_bEnum.
struct PATHOBJ {
    FLONG fl;              // PO_*
    ULONG cCurves;
};
using PPATHOBJ = PATHOBJ*;
static_assert(sizeof(PATHOBJ) == 8);

struct PATHDATA {
    FLONG flags;           // PD_*
    ULONG count;
    POINTFIX* pptfx;
};
using PPATHDATA = PATHDATA*;
static_assert(sizeof(PATHDATA) == 16);

// One glyph's bitmap: 1 bit per pixel, rows padded to whole bytes, bit 7 of
// a byte leftmost, 1 = ink; ptlOrigin is the bitmap's top-left relative to
// the glyph's position on the baseline.
struct GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    BYTE aj[1];
};
static_assert(offsetof(GLYPHBITS, aj) == 16);

union GLYPHDEF {
    GLYPHBITS* pgb;
    PATHOBJ* ppo;
};

struct GLYPHPOS {
    HGLYPH hg;
    GLYPHDEF* pgdf;
    POINTL ptl;            // position of the glyph's origin on the surface
};
using PGLYPHPOS = GLYPHPOS*;
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, pgdf) == 8 && offsetof(GLYPHPOS, ptl) == 16);

struct GLYPHDATA {
    GLYPHDEF gdf;
    HGLYPH hg;
    FIX fxD;
    FIX fxA;
    FIX fxAB;
    FIX fxInkTop;
    FIX fxInkBottom;
    RECTL rclInk;
    POINTQF ptqD;
};
using PGLYPHDATA = GLYPHDATA*;
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, hg) == 8 && offsetof(GLYPHDATA, ptqD) == 48);

// A string of glyphs ready to draw.
struct STROBJ {
    ULONG cGlyphs;
    FLONG flAccel;         // SO_*
    ULONG ulCharInc;       // fixed advance, 0 when the glyphs have their own
    RECTL rclBkGround;
    GLYPHPOS* pgp;         // all positions at hand, or null: enumerate
    LPWSTR pwszOrg;        // the characters
};
using PSTROBJ = STROBJ*;
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, pgp) == 32 && offsetof(STROBJ, pwszOrg) == 40);

// A realised font. iFace is the 1-based face number of a device font.
struct FONTOBJ {
    ULONG iUniq;
    ULONG iFace;
    ULONG cxMax;
    FLONG flFontType;      // FO_*
    ULONG_PTR iTTUniq;
    ULONG_PTR iFile;
    SIZE sizLogResPpi;
    ULONG ulStyleSize;
    PVOID pvConsumer;
    PVOID pvProducer;
};
using PFONTOBJ = FONTOBJ*;
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, iFace) == 4 && offsetof(FONTOBJ, pvConsumer) == 48);

struct FONTINFO {
    ULONG cjThis;
    FLONG flCaps;
    ULONG cGlyphsSupported;
    ULONG cjMaxGlyph1;
    ULONG cjMaxGlyph4;
    ULONG cjMaxGlyph8;
    ULONG cjMaxGlyph32;
};
using PFONTINFO = FONTINFO*;
static_assert(sizeof(FONTINFO) == 28);

// A transform, read with XFORMOBJ_iGetXform and applied with
// XFORMOBJ_bApplyXform.
struct XFORMOBJ {
    ULONG ulReserved;
};
using PXFORMOBJ = XFORMOBJ*;

struct LINEATTRS {
    FLONG fl;              // LA_*
    ULONG iJoin;           // JOIN_*
    ULONG iEndCap;         // ENDCAP_*
    FLOAT_LONG elWidth;    // FLOATL for a geometric pen, LONG for a cosmetic one
    FLOATL eMiterLimit;
    ULONG cstyle;
    FLOAT_LONG* pstyle;
    FLOAT_LONG elStyleState;
};
using PLINEATTRS = LINEATTRS*;
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24);

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
struct BLENDOBJ {
    BLENDFUNCTION BlendFunction;
};
using PBLENDOBJ = BLENDOBJ*;
static_assert(sizeof(BLENDOBJ) == 4);
inline constexpr BYTE AC_SRC_OVER = 0x00;
inline constexpr BYTE AC_SRC_ALPHA = 0x01;

struct TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red;           // 0x0000 to 0xFF00
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};
using PTRIVERTEX = TRIVERTEX*;
struct GRADIENT_RECT { ULONG UpperLeft; ULONG LowerRight; };
struct GRADIENT_TRIANGLE { ULONG Vertex1; ULONG Vertex2; ULONG Vertex3; };
static_assert(sizeof(TRIVERTEX) == 16 && sizeof(GRADIENT_RECT) == 8 && sizeof(GRADIENT_TRIANGLE) == 12);
inline constexpr ULONG GRADIENT_FILL_RECT_H = 0x00;
inline constexpr ULONG GRADIENT_FILL_RECT_V = 0x01;
inline constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x02;

// ---------------------------------------------------------------------------
// Records the driver fills for the engine.

// What the device is: sizes, resolution, colour and halftone description.
struct GDIINFO {
    ULONG ulVersion;
    ULONG ulTechnology;
    ULONG ulHorzSize;
    ULONG ulVertSize;
    ULONG ulHorzRes;
    ULONG ulVertRes;
    ULONG cBitsPixel;
    ULONG cPlanes;
    ULONG ulNumColors;
    ULONG flRaster;
    ULONG ulLogPixelsX;
    ULONG ulLogPixelsY;
    ULONG flTextCaps;
    ULONG ulDACRed;
    ULONG ulDACGreen;
    ULONG ulDACBlue;
    ULONG ulAspectX;
    ULONG ulAspectY;
    ULONG ulAspectXY;
    LONG xStyleStep;
    LONG yStyleStep;
    LONG denStyleStep;
    POINTL ptlPhysOffset;
    SIZEL szlPhysSize;
    ULONG ulNumPalReg;
    COLORINFO ciDevice;
    ULONG ulDevicePelsDPI;
    ULONG ulPrimaryOrder;
    ULONG ulHTPatternSize;
    ULONG ulHTOutputFormat;
    ULONG flHTFlags;
    ULONG ulVRefresh;
    ULONG ulBltAlignment;
    ULONG ulPanningHorzRes;
    ULONG ulPanningVertRes;
    ULONG xPanningAlignment;
    ULONG yPanningAlignment;
    ULONG cxHTPat;
    ULONG cyHTPat;
    LPBYTE pHTPatA;
    LPBYTE pHTPatB;
    LPBYTE pHTPatC;
    ULONG flShadeBlend;
    ULONG ulPhysicalPixelCharacteristics;
    ULONG ulPhysicalPixelGamma;
};
using PGDIINFO = GDIINFO*;
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, szlPhysSize) == 96);
static_assert(offsetof(GDIINFO, ulNumPalReg) == 104 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulDevicePelsDPI) == 228 && offsetof(GDIINFO, ulHTPatternSize) == 236);
static_assert(offsetof(GDIINFO, ulHTOutputFormat) == 240 && offsetof(GDIINFO, flHTFlags) == 244);
static_assert(offsetof(GDIINFO, pHTPatA) == 280 && sizeof(GDIINFO) == 320);

// What the device can do and its default fonts and palette.
struct DEVINFO {
    FLONG flGraphicsCaps;  // GCAPS_*
    LOGFONTW lfDefaultFont;
    LOGFONTW lfAnsiVarFont;
    LOGFONTW lfAnsiFixFont;
    ULONG cFonts;          // number of device fonts (faces 1..cFonts)
    ULONG iDitherFormat;
    USHORT cxDither;
    USHORT cyDither;
    HPALETTE hpalDefault;
    FLONG flGraphicsCaps2;
};
using PDEVINFO = DEVINFO*;
static_assert(offsetof(DEVINFO, lfDefaultFont) == 4 && offsetof(DEVINFO, lfAnsiVarFont) == 96);
static_assert(offsetof(DEVINFO, lfAnsiFixFont) == 188 && offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, iDitherFormat) == 284 && offsetof(DEVINFO, cxDither) == 288);
static_assert(offsetof(DEVINFO, hpalDefault) == 296 && sizeof(DEVINFO) == 312);

// One hook: its index (INDEX_Drv*) and its routine.
struct DRVFN {
    ULONG iFunc;
    PFN pfn;
};
using PDRVFN = DRVFN*;
static_assert(sizeof(DRVFN) == 16 && offsetof(DRVFN, pfn) == 8);

// Filled by DrvEnableDriver: the driver's interface version and its hooks.
struct DRVENABLEDATA {
    ULONG iDriverVersion;
    ULONG c;
    DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;
static_assert(sizeof(DRVENABLEDATA) == 16 && offsetof(DRVENABLEDATA, pdrvfn) == 8);

// ---------------------------------------------------------------------------
// Font description records.

struct PANOSE {
    BYTE bFamilyType;
    BYTE bSerifStyle;
    BYTE bWeight;
    BYTE bProportion;
    BYTE bContrast;
    BYTE bStrokeVariation;
    BYTE bArmStyle;
    BYTE bLetterform;
    BYTE bMidline;
    BYTE bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

// Metrics of one face. The dpwsz*/dp* members are byte offsets from the start
// of the record to the names and to the FONTSIM that follow the structure.
struct IFIMETRICS {
    ULONG cjThis;
    ULONG cjIfiExtra;
    PTRDIFF dpwszFamilyName;
    PTRDIFF dpwszStyleName;
    PTRDIFF dpwszFaceName;
    PTRDIFF dpwszUniqueName;
    PTRDIFF dpFontSim;
    LONG lEmbedId;
    LONG lItalicAngle;
    LONG lCharBias;
    PTRDIFF dpCharSets;
    BYTE jWinCharSet;
    BYTE jWinPitchAndFamily;
    USHORT usWinWeight;
    ULONG flInfo;          // FM_INFO_*
    USHORT fsSelection;    // FM_SEL_*
    USHORT fsType;
    FWORD fwdUnitsPerEm;
    FWORD fwdLowestPPEm;
    FWORD fwdWinAscender;
    FWORD fwdWinDescender;
    FWORD fwdMacAscender;
    FWORD fwdMacDescender;
    FWORD fwdMacLineGap;
    FWORD fwdTypoAscender;
    FWORD fwdTypoDescender;
    FWORD fwdTypoLineGap;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    FWORD fwdCapHeight;
    FWORD fwdXHeight;
    FWORD fwdSubscriptXSize;
    FWORD fwdSubscriptYSize;
    FWORD fwdSubscriptXOffset;
    FWORD fwdSubscriptYOffset;
    FWORD fwdSuperscriptXSize;
    FWORD fwdSuperscriptYSize;
    FWORD fwdSuperscriptXOffset;
    FWORD fwdSuperscriptYOffset;
    FWORD fwdUnderscoreSize;
    FWORD fwdUnderscorePosition;
    FWORD fwdStrikeoutSize;
    FWORD fwdStrikeoutPosition;
    BYTE chFirstChar;
    BYTE chLastChar;
    BYTE chDefaultChar;
    BYTE chBreakChar;
    WCHAR wcFirstChar;
    WCHAR wcLastChar;
    WCHAR wcDefaultChar;
    WCHAR wcBreakChar;
    POINTL ptlBaseline;
    POINTL ptlAspect;
    POINTL ptlCaret;
    RECTL rclFontBox;
    BYTE achVendId[4];
    ULONG cKerningPairs;
    ULONG ulPanoseCulture;
    PANOSE panose;
    PVOID Align;           // keeps the record a multiple of 8 bytes
};
using PIFIMETRICS = IFIMETRICS*;
static_assert(sizeof(IFIMETRICS) == 192);
static_assert(offsetof(IFIMETRICS, dpFontSim) == 24 && offsetof(IFIMETRICS, jWinCharSet) == 44);
static_assert(offsetof(IFIMETRICS, flInfo) == 48 && offsetof(IFIMETRICS, fwdUnitsPerEm) == 56);
static_assert(offsetof(IFIMETRICS, fwdAveCharWidth) == 76 && offsetof(IFIMETRICS, fwdStrikeoutPosition) == 106);
static_assert(offsetof(IFIMETRICS, chFirstChar) == 108 && offsetof(IFIMETRICS, wcFirstChar) == 112);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 120 && offsetof(IFIMETRICS, rclFontBox) == 144);
static_assert(offsetof(IFIMETRICS, achVendId) == 160 && offsetof(IFIMETRICS, panose) == 172);

// Extra metrics a face may carry after IFIMETRICS (cjIfiExtra bytes).
struct IFIEXTRA {
    ULONG ulIdentifier;
    PTRDIFF dpFontSig;
    ULONG cig;
    PTRDIFF dpDesignVector;
    PTRDIFF dpAxesInfoW;
    ULONG aulReserved[1];
};
static_assert(sizeof(IFIEXTRA) == 24);

// Simulated faces: offsets, counted from the FONTSIM, of a FONTDIFF each.
struct FONTSIM {
    PTRDIFF dpBold;
    PTRDIFF dpItalic;
    PTRDIFF dpBoldItalic;
};
struct FONTDIFF {
    BYTE jReserved1;
    BYTE jReserved2;
    BYTE jReserved3;
    BYTE bWeight;          // panose weight
    USHORT usWinWeight;
    FSHORT fsSelection;
    FWORD fwdAveCharWidth;
    FWORD fwdMaxCharInc;
    POINTL ptlCaret;
};
static_assert(sizeof(FONTSIM) == 12 && sizeof(FONTDIFF) == 20 && offsetof(FONTDIFF, ptlCaret) == 12);

// A run of consecutive characters and their glyph handles.
struct WCRUN {
    WCHAR wcLow;
    USHORT cGlyphs;
    HGLYPH* phg;
};
static_assert(sizeof(WCRUN) == 16 && offsetof(WCRUN, phg) == 8);

// The characters a font supports and their glyph handles.
struct FD_GLYPHSET {
    ULONG cjThis;
    FLONG flAccel;
    ULONG cGlyphsSupported;
    ULONG cRuns;
    WCRUN awcrun[1];
};
using PFD_GLYPHSET = FD_GLYPHSET*;
static_assert(offsetof(FD_GLYPHSET, awcrun) == 16 && sizeof(FD_GLYPHSET) == 32);

// Extents of a realised font (DrvQueryFontData, QFD_MAXEXTENTS).
struct FD_DEVICEMETRICS {
    FLONG flRealizedType;
    POINTE pteBase;
    POINTE pteSide;
    LONG lD;
    FIX fxMaxAscender;
    FIX fxMaxDescender;
    POINTL ptlUnderline1;
    POINTL ptlStrikeOut;
    POINTL ptlULThickness;
    POINTL ptlSOThickness;
    ULONG cxMax;
    ULONG cyMax;
    ULONG cjGlyphMax;
    FD_XFORM fdxQuantized;
    LONG lNonLinearExtLeading;
    LONG lNonLinearIntLeading;
    LONG lNonLinearMaxCharWidth;
    LONG lNonLinearAvgCharWidth;
    LONG lMinA;
    LONG lMinC;
    LONG lMinD;
    LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && offsetof(FD_DEVICEMETRICS, cxMax) == 64);

// ---------------------------------------------------------------------------
// Versions.

// The engine's interface version handed to DrvEnableDriver, and the driver
// interface version a driver answers in DRVENABLEDATA.
inline constexpr ULONG ENGINE_VERSION = 0x00030101;
inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01_SP1 = 0x00030101;

// DrvQueryDriverInfo modes.
inline constexpr DWORD DRVQUERY_USERMODE = 1;

// ---------------------------------------------------------------------------
// Hook index numbers (DRVFN.iFunc).

inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
inline constexpr ULONG INDEX_DrvAssertMode = 5;
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
inline constexpr ULONG INDEX_DrvDisableDriver = 8;
inline constexpr ULONG INDEX_DrvCreateDeviceBitmap = 10;
inline constexpr ULONG INDEX_DrvDeleteDeviceBitmap = 11;
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvPaint = 17;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvSetPalette = 22;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvDrawEscape = 25;
inline constexpr ULONG INDEX_DrvQueryFont = 26;
inline constexpr ULONG INDEX_DrvQueryFontTree = 27;
inline constexpr ULONG INDEX_DrvQueryFontData = 28;
inline constexpr ULONG INDEX_DrvSetPointerShape = 29;
inline constexpr ULONG INDEX_DrvMovePointer = 30;
inline constexpr ULONG INDEX_DrvLineTo = 31;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvSynchronize = 38;
inline constexpr ULONG INDEX_DrvSaveScreenBits = 40;
inline constexpr ULONG INDEX_DrvGetModes = 41;
inline constexpr ULONG INDEX_DrvFree = 42;
inline constexpr ULONG INDEX_DrvDestroyFont = 43;
inline constexpr ULONG INDEX_DrvQueryFontCaps = 44;
inline constexpr ULONG INDEX_DrvLoadFontFile = 45;
inline constexpr ULONG INDEX_DrvUnloadFontFile = 46;
inline constexpr ULONG INDEX_DrvFontManagement = 47;
inline constexpr ULONG INDEX_DrvQueryTrueTypeTable = 48;
inline constexpr ULONG INDEX_DrvQueryTrueTypeOutline = 49;
inline constexpr ULONG INDEX_DrvGetTrueTypeFile = 50;
inline constexpr ULONG INDEX_DrvQueryFontFile = 51;
inline constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;
inline constexpr ULONG INDEX_DrvQuerySpoolType = 62;
inline constexpr ULONG INDEX_DrvGradientFill = 68;
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
inline constexpr ULONG INDEX_DrvPlgBlt = 70;
inline constexpr ULONG INDEX_DrvAlphaBlend = 71;
inline constexpr ULONG INDEX_DrvTransparentBlt = 74;
inline constexpr ULONG INDEX_DrvSynchronizeSurface = 88;
inline constexpr ULONG INDEX_LAST = 89;

// ---------------------------------------------------------------------------
// Constants.

// Bitmap formats (SURFOBJ.iBitmapFormat, EngCreateBitmap).
inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
inline constexpr ULONG BMF_4RLE = 7;
inline constexpr ULONG BMF_8RLE = 8;
inline constexpr ULONG BMF_JPEG = 9;
inline constexpr ULONG BMF_PNG = 10;

// Bitmap flags (EngCreateBitmap fl, SURFOBJ.fjBitmap).
inline constexpr FLONG BMF_TOPDOWN = 0x0001;
inline constexpr FLONG BMF_NOZEROINIT = 0x0002;
inline constexpr FLONG BMF_DONTCACHE = 0x0004;
inline constexpr FLONG BMF_USERMEM = 0x0008;
inline constexpr FLONG BMF_KMSECTION = 0x0010;
inline constexpr FLONG BMF_NOTSYSMEM = 0x0020;

// Surface kinds (SURFOBJ.iType).
inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT STYPE_DEVBITMAP = 3;

// Hooks a surface takes over (EngAssociateSurface).
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
inline constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
inline constexpr FLONG HOOK_SYNCHRONIZEACCESS = 0x00004000;
inline constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
inline constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
inline constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;

// Graphics capabilities (DEVINFO.flGraphicsCaps).
inline constexpr FLONG GCAPS_BEZIERS = 0x00000001;
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr FLONG GCAPS_HALFTONE = 0x00000010;
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
inline constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
inline constexpr FLONG GCAPS_ASYNCCHANGE = 0x00000800;
inline constexpr FLONG GCAPS_ASYNCMOVE = 0x00001000;
inline constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
inline constexpr FLONG GCAPS_DIRECTDRAW = 0x00004000;
inline constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
inline constexpr FLONG GCAPS_PANNING = 0x00010000;
inline constexpr FLONG GCAPS_HIGHRESTEXT = 0x00040000;
inline constexpr FLONG GCAPS_PALMANAGED = 0x00080000;
inline constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
inline constexpr FLONG GCAPS_NO64BITMEMACCESS = 0x00400000;
inline constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
inline constexpr FLONG GCAPS_GRAY16 = 0x01000000;
inline constexpr FLONG GCAPS_ICM = 0x02000000;
inline constexpr FLONG GCAPS_CMYKCOLOR = 0x04000000;
inline constexpr FLONG GCAPS_LAYERED = 0x08000000;
inline constexpr FLONG GCAPS_ARBRUSHTEXT = 0x10000000;
inline constexpr FLONG GCAPS_SCREENPRECISION = 0x20000000;
inline constexpr FLONG GCAPS_FONT_RASTERIZER = 0x40000000;

// Device technology (GDIINFO.ulTechnology) and halftone formats.
inline constexpr ULONG DT_PLOTTER = 0;
inline constexpr ULONG DT_RASDISPLAY = 1;
inline constexpr ULONG DT_RASPRINTER = 2;
inline constexpr ULONG HT_FORMAT_1BPP = 0;
inline constexpr ULONG HT_FORMAT_4BPP = 2;
inline constexpr ULONG HT_FORMAT_4BPP_IRGB = 3;
inline constexpr ULONG HT_FORMAT_8BPP = 4;
inline constexpr ULONG HT_FORMAT_16BPP = 5;
inline constexpr ULONG HT_FORMAT_24BPP = 6;
inline constexpr ULONG HT_FORMAT_32BPP = 7;
inline constexpr ULONG HT_FLAG_SQUARE_DEVICE_PEL = 0x00000001;
inline constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;
inline constexpr ULONG HT_PATSIZE_DEFAULT = 17;

// Standard pattern handles the engine hands DrvEnablePDEV.
inline constexpr ULONG HS_DDI_MAX = 6;

// Clip complexity, enumeration kinds and directions.
inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;
inline constexpr BYTE OC_BANK_CLIP = 1;
inline constexpr ULONG CT_RECTANGLES = 0;
inline constexpr ULONG CD_RIGHTDOWN = 0;
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_LEFTUP = 3;
inline constexpr ULONG CD_ANY = 4;

// Colour translation kinds and palette selectors.
inline constexpr FLONG XO_TRIVIAL = 0x00000001;
inline constexpr FLONG XO_TABLE = 0x00000002;
inline constexpr FLONG XO_TO_MONO = 0x00000004;
inline constexpr FLONG XO_FROM_CMYK = 0x00000008;
inline constexpr FLONG XO_DEVICE_ICM = 0x00000010;
inline constexpr FLONG XO_HOST_ICM = 0x00000020;
inline constexpr ULONG XO_SRCPALETTE = 1;
inline constexpr ULONG XO_DESTPALETTE = 2;
inline constexpr ULONG XO_DESTDCPALETTE = 3;
inline constexpr ULONG XO_SRCBITFIELDS = 4;
inline constexpr ULONG XO_DESTBITFIELDS = 5;

// Palette kinds (EngCreatePalette). Palette entries are 0x00BBGGRR (red in
// the lowest byte, as RGB() builds them).
inline constexpr ULONG PAL_INDEXED = 0x00000001;
inline constexpr ULONG PAL_BITFIELDS = 0x00000002;
inline constexpr ULONG PAL_RGB = 0x00000004;
inline constexpr ULONG PAL_BGR = 0x00000008;
inline constexpr ULONG PAL_CMYK = 0x00000010;

// Brushes.
inline constexpr FLONG BR_DEVICE_ICM = 0x00000001;
inline constexpr FLONG BR_HOST_ICM = 0x00000002;
inline constexpr FLONG BR_CMYKCOLOR = 0x00000004;
inline constexpr FLONG BR_ORIGCOLOR = 0x00000008;
inline constexpr ULONG RB_DITHERCOLOR = 0x80000000;
inline constexpr ULONG DCR_SOLID = 0;
inline constexpr ULONG DCR_DRIVER = 1;
inline constexpr ULONG DCR_HALFTONE = 2;
inline constexpr ULONG DM_DEFAULT = 0x00000001;
inline constexpr ULONG DM_MONOCHROME = 0x00000002;
inline constexpr ULONG HS_HORIZONTAL = 0;
inline constexpr ULONG HS_VERTICAL = 1;
inline constexpr ULONG HS_FDIAGONAL = 2;
inline constexpr ULONG HS_BDIAGONAL = 3;
inline constexpr ULONG HS_CROSS = 4;
inline constexpr ULONG HS_DIAGCROSS = 5;

// Raster operations as the drawing services take them: a ROP4 holds the
// foreground ROP3 (where the mask is 1) in its low byte and the background
// ROP3 (where the mask is 0) in the next byte. A ROP3 is the truth table of
// pattern P, source S and destination D: bit (P*4 + S*2 + D) is the result.
inline constexpr ROP4 ROP4_BLACKNESS = 0x0000;
inline constexpr ROP4 ROP4_NOTSRCERASE = 0x1111;
inline constexpr ROP4 ROP4_NOTSRCCOPY = 0x3333;
inline constexpr ROP4 ROP4_SRCERASE = 0x4444;
inline constexpr ROP4 ROP4_DSTINVERT = 0x5555;
inline constexpr ROP4 ROP4_PATINVERT = 0x5A5A;
inline constexpr ROP4 ROP4_SRCINVERT = 0x6666;
inline constexpr ROP4 ROP4_SRCAND = 0x8888;
inline constexpr ROP4 ROP4_MERGEPAINT = 0xBBBB;
inline constexpr ROP4 ROP4_MERGECOPY = 0xC0C0;
inline constexpr ROP4 ROP4_SRCCOPY = 0xCCCC;
inline constexpr ROP4 ROP4_SRCPAINT = 0xEEEE;
inline constexpr ROP4 ROP4_PATCOPY = 0xF0F0;
inline constexpr ROP4 ROP4_PATPAINT = 0xFBFB;
inline constexpr ROP4 ROP4_WHITENESS = 0xFFFF;

// Mixes: the low byte is the foreground binary raster operation (R2_*), the
// next byte the background one. R2 code r combines pen P and destination D
// with the truth table r - 1: bit (P*2 + D) is the result.
inline constexpr ULONG R2_BLACK = 1;
inline constexpr ULONG R2_NOTMERGEPEN = 2;
inline constexpr ULONG R2_MASKNOTPEN = 3;
inline constexpr ULONG R2_NOTCOPYPEN = 4;
inline constexpr ULONG R2_MASKPENNOT = 5;
inline constexpr ULONG R2_NOT = 6;
inline constexpr ULONG R2_XORPEN = 7;
inline constexpr ULONG R2_NOTMASKPEN = 8;
inline constexpr ULONG R2_MASKPEN = 9;
inline constexpr ULONG R2_NOTXORPEN = 10;
inline constexpr ULONG R2_NOP = 11;
inline constexpr ULONG R2_MERGENOTPEN = 12;
inline constexpr ULONG R2_COPYPEN = 13;
inline constexpr ULONG R2_MERGEPENNOT = 14;
inline constexpr ULONG R2_MERGEPEN = 15;
inline constexpr ULONG R2_WHITE = 16;

// Stretching modes (EngStretchBlt iMode): BLACKONWHITE, WHITEONBLACK,
// COLORONCOLOR, HALFTONE, declared with the logical font record above.

// Paths and lines.
inline constexpr FLONG PO_BEZIERS = 0x00000001;
inline constexpr FLONG PO_ELLIPSE = 0x00000002;
inline constexpr FLONG PO_ALL_INTEGERS = 0x00000004;
inline constexpr FLONG PO_ENUM_AS_INTEGERS = 0x00000008;
inline constexpr FLONG PD_BEGINSUBPATH = 0x00000001;
inline constexpr FLONG PD_ENDSUBPATH = 0x00000002;
inline constexpr FLONG PD_RESETSTYLE = 0x00000004;
inline constexpr FLONG PD_CLOSEFIGURE = 0x00000008;
inline constexpr FLONG PD_BEZIERS = 0x00000010;
inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;
inline constexpr FLONG LA_GEOMETRIC = 0x00000001;
inline constexpr FLONG LA_ALTERNATE = 0x00000002;
inline constexpr FLONG LA_STARTGAP = 0x00000004;
inline constexpr FLONG LA_STYLED = 0x00000008;
inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// Strings.
inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
inline constexpr FLONG SO_HORIZONTAL = 0x00000002;
inline constexpr FLONG SO_VERTICAL = 0x00000004;
inline constexpr FLONG SO_REVERSED = 0x00000008;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x00000010;
inline constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x00000020;
inline constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x00000040;
inline constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x00000080;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000100;
inline constexpr FLONG SO_ESC_NOT_ORIENT = 0x00000200;
inline constexpr FLONG SO_DXDY = 0x00000400;
inline constexpr FLONG SO_CHARACTER_EXTRA = 0x00000800;
inline constexpr FLONG SO_BREAK_EXTRA = 0x00001000;

// Fonts.
inline constexpr FLONG FO_TYPE_RASTER = 0x00000001;
inline constexpr FLONG FO_TYPE_DEVICE = 0x00000002;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x00000004;
inline constexpr FLONG FO_TYPE_OPENTYPE = 0x00000008;
inline constexpr FLONG FO_SIM_BOLD = 0x00002000;
inline constexpr FLONG FO_SIM_ITALIC = 0x00004000;
inline constexpr FLONG FO_EM_HEIGHT = 0x00008000;
inline constexpr FLONG FO_GRAY16 = 0x00010000;
inline constexpr FLONG FO_NOGRAY16 = 0x00020000;
inline constexpr FLONG FO_NOHINTS = 0x00040000;
inline constexpr FLONG FO_NO_CHOICE = 0x00080000;
inline constexpr FLONG FO_VERT_FACE = 0x00800000;
inline constexpr FLONG FO_DBCS_FONT = 0x01000000;
inline constexpr ULONG FO_HGLYPHS = 0;        // DrvGetGlyphMode answers
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;
inline constexpr FLONG FO_DEVICE_FONT = 1;    // FONTINFO.flCaps
inline constexpr FLONG FO_OUTLINE_CAPABLE = 2;
inline constexpr ULONG QC_OUTLINES = 0x00000001;
inline constexpr ULONG QC_1BIT = 0x00000002;
inline constexpr ULONG QC_4BIT = 0x00000004;
inline constexpr ULONG QFT_LIGATURES = 1;
inline constexpr ULONG QFT_KERNPAIRS = 2;
inline constexpr ULONG QFT_GLYPHSET = 3;
inline constexpr ULONG QFD_GLYPHANDBITMAP = 1;
inline constexpr ULONG QFD_GLYPHANDOUTLINE = 2;
inline constexpr ULONG QFD_MAXEXTENTS = 3;
inline constexpr ULONG QFD_TT_GLYPHANDBITMAP = 4;
inline constexpr ULONG FD_ERROR = 0xFFFFFFFF;
inline constexpr ULONG DDI_ERROR = 0xFFFFFFFF;
inline constexpr ULONG GCAPS2_JPEGSRC = 0x00000001;

// IFIMETRICS flags.
inline constexpr ULONG FM_INFO_TECH_TRUETYPE = 0x00000001;
inline constexpr ULONG FM_INFO_TECH_BITMAP = 0x00000002;
inline constexpr ULONG FM_INFO_TECH_STROKE = 0x00000004;
inline constexpr ULONG FM_INFO_TECH_OUTLINE_NOT_TRUETYPE = 0x00000008;
inline constexpr ULONG FM_INFO_ARB_XFORMS = 0x00000010;
inline constexpr ULONG FM_INFO_1BPP = 0x00000020;
inline constexpr ULONG FM_INFO_4BPP = 0x00000040;
inline constexpr ULONG FM_INFO_8BPP = 0x00000080;
inline constexpr ULONG FM_INFO_16BPP = 0x00000100;
inline constexpr ULONG FM_INFO_24BPP = 0x00000200;
inline constexpr ULONG FM_INFO_32BPP = 0x00000400;
inline constexpr ULONG FM_INFO_INTEGER_WIDTH = 0x00000800;
inline constexpr ULONG FM_INFO_CONSTANT_WIDTH = 0x00001000;
inline constexpr ULONG FM_INFO_NOT_CONTIGUOUS = 0x00002000;
inline constexpr ULONG FM_INFO_TECH_MM = 0x00004000;
inline constexpr ULONG FM_INFO_RETURNS_OUTLINES = 0x00008000;
inline constexpr ULONG FM_INFO_RETURNS_STROKES = 0x00010000;
inline constexpr ULONG FM_INFO_RETURNS_BITMAPS = 0x00020000;
inline constexpr ULONG FM_INFO_DSIG = 0x00040000;
inline constexpr ULONG FM_INFO_RIGHT_HANDED = 0x00080000;
inline constexpr ULONG FM_INFO_INTEGRAL_SCALING = 0x00100000;
inline constexpr ULONG FM_INFO_90DEGREE_ROTATIONS = 0x00200000;
inline constexpr ULONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
inline constexpr ULONG FM_INFO_DO_NOT_ENUMERATE = 0x00800000;
inline constexpr ULONG FM_INFO_ISOTROPIC_SCALING_ONLY = 0x01000000;
inline constexpr ULONG FM_INFO_ANISOTROPIC_SCALING_ONLY = 0x02000000;
inline constexpr ULONG FM_INFO_TECH_CFF = 0x04000000;
inline constexpr ULONG FM_INFO_FAMILY_EQUIV = 0x08000000;
inline constexpr ULONG FM_INFO_DBCS_FIXED_PITCH = 0x10000000;
inline constexpr ULONG FM_INFO_NONNEGATIVE_AC = 0x20000000;
inline constexpr ULONG FM_INFO_IGNORE_TC_RA_ABLE = 0x40000000;
inline constexpr ULONG FM_INFO_TECH_TYPE1 = 0x80000000;
inline constexpr USHORT FM_SEL_ITALIC = 0x0001;
inline constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
inline constexpr USHORT FM_SEL_NEGATIVE = 0x0004;
inline constexpr USHORT FM_SEL_OUTLINED = 0x0008;
inline constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
inline constexpr USHORT FM_SEL_BOLD = 0x0020;
inline constexpr USHORT FM_SEL_REGULAR = 0x0040;

// Transforms.
inline constexpr ULONG GX_IDENTITY = 0;
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;
inline constexpr ULONG XF_LTOL = 0;       // POINTL to POINTL
inline constexpr ULONG XF_INV_LTOL = 1;   // POINTL to POINTL, inverse transform
inline constexpr ULONG XF_LTOFX = 2;      // POINTL to POINTFIX
inline constexpr ULONG XF_INV_FXTOL = 3;  // POINTFIX to POINTL, inverse transform

// DrvEndDoc flags.
inline constexpr ULONG ED_ABORTDOC = 1;

// ---------------------------------------------------------------------------
// Driver entry points and hooks, as the engine calls them.

using PFN_DllMain = BOOL (*)(HINSTANCE hModule, DWORD reason, LPVOID reserved);
using PFN_DrvEnableDriver = BOOL (*)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                     HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                     ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                     LPWSTR pwszDeviceName, HANDLE hDriver);
using PFN_DrvCompletePDEV = void (*)(DHPDEV dhpdev, HDEV hdev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV dhpdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV dhpdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV dhpdev);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* pso, FLONG fl);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ* pso, POINTL* pptl);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ* pso, POINTL* pptl);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                PVOID pvOut);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                     SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                         ULONG_PTR* pid);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                       ULONG_PTR* pid);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                                      GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* pfo);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                               BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 RECTL* prclDest, POINTL* pptlSrc);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// ---------------------------------------------------------------------------
// Engine services.

// Bitmaps and surfaces. EngCreateBitmap makes an engine bitmap of sizl with
// rows of lWidth bytes (rounded up to 4 bytes; 0 or too small: the minimum for
// the format), BMF_TOPDOWN or bottom-up, its bits allocated by the engine
// (zeroed unless BMF_NOZEROINIT) or pvBits when given (then the caller owns
// them). It answers the bitmap's handle, usable as an HSURF, or null with
// error 87 (bad size or format) or 8 (no memory).
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Ties a surface to an engine device: its SURFOBJ then carries the device's
// hdev and the driver block the device was enabled with (dhpdev), and flHooks
// records which drawing calls the driver takes over. FALSE with error 87 for
// an unknown surface or device.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
// Marks a surface as banded. FALSE with error 87 for an unknown surface.
BOOL EngMarkBandingSurface(HSURF hsurf);
// The surface's SURFOBJ (valid until EngUnlockSurface), or null.
SURFOBJ* EngLockSurface(HSURF hsurf);
void EngUnlockSurface(SURFOBJ* pso);
// Deletes a surface made by EngCreateBitmap; FALSE for an unknown handle.
BOOL EngDeleteSurface(HSURF hsurf);
// Fills a rectangle of a surface (clipped to it) with one colour index.
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Palettes. PAL_INDEXED takes cColors entries from pulColors; PAL_BITFIELDS
// takes the three masks; PAL_RGB and PAL_BGR need nothing. Null with error 87
// for a bad request.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                          FLONG flGreen, FLONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);

// Modules and resources. EngLoadModule opens a module file (a host path, or a
// path of the simulated machine) and answers a handle for EngFindResource;
// EngFindResource answers the data of resource (iType, iName) and its size in
// *pulSize, or null; EngFreeModule closes the handle.
HANDLE EngLoadModule(LPWSTR pwsz);
PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);
void EngFreeModule(HANDLE h);

// Drawing services: they draw into engine bitmaps and never call the
// driver's drawing hooks. Each answers TRUE when it drew (or had nothing to
// draw), FALSE with error 87 for arguments it cannot use.
//
// Common rules:
// - Rectangles have exclusive right and bottom edges; drawing is limited to
//   the surface and to the clip (DC_TRIVIAL: none; DC_RECT: rclBounds;
//   DC_COMPLEX: the clip's rectangles).
// - A source pixel value goes through the XLATEOBJ (null: unchanged) to the
//   destination's format. A source that overlaps the destination is read
//   before anything is written.
// - The ROP4's low byte applies where the mask is 1, its second byte where it
//   is 0; without a mask the low byte applies everywhere. Raster operations
//   act on the bits of the pixel values.
// - A brush gives a solid colour index, a pattern tiled from the brush
//   origin, or (a colour the surface lacks) that colour halftoned.
// - Halftone (HALFTONE mode, gradients, colour brushes on 1 bit per pixel):
//   the grey level (5R + 9G + 2B) / 16 of the colour, adjusted by the
//   COLORADJUSTMENT (CA_NEGATIVE inverts; contrast c scales the distance
//   from 128 by (100 + c) / 100; brightness b adds b * 255 / 100; kept to
//   0..255), is compared with an 8 x 8 ordered-dither (Bayer) matrix of
//   thresholds 2, 6, ..., 254 anchored at the halftone origin: at or above
//   the threshold the pixel is the palette's white, below it its black.
//   Shrinking averages the source pixels a destination pixel covers first.
//   A destination of more bits takes the nearest palette colour.
// - BLACKONWHITE and WHITEONBLACK combine the source pixels a shrunk
//   destination pixel covers by AND and by OR; COLORONCOLOR samples one.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
               POINTL* pptlBrush, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 RECTL* prclDest, POINTL* pptlSrc);
BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                      XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                      RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
               COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl,
               POINTL* pptl, ULONG iMode);
BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                     ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                     POINTL* pptlDitherOrg, ULONG ulMode);
BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
BOOL EngPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                MIX mix);
BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
               RECTL* prclBounds, MIX mix);
BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                 MIX mix, FLONG flOptions);
BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                          BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);

// Object accessors.

// The driver's realisation of a brush: allocated by the driver's
// DrvRealizeBrush through BRUSHOBJ_pvAllocRbrush. BRUSHOBJ_pvGetRbrush asks
// the driver of the brush's target device to realise it when there is none
// yet, and answers null when the driver refuses.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// The brush's colour as RGB (0x00BBGGRR), 0xFFFFFFFF for a pattern brush.
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Clip enumeration: CLIPOBJ_cEnumStart starts over and answers the number of
// rectangles, or 0xFFFFFFFF when more than cLimit (0: no limit);
// CLIPOBJ_bEnum fills an ENUMRECTS of cj bytes and answers TRUE while more
// rectangles remain.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);

// Colour translation: one index, or a palette of the translation's source or
// destination (cPal entries copied to pPal; null pPal asks for the count).
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// Paths.
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);

// Strings: STROBJ_vEnumStart starts over; STROBJ_bEnum hands out the glyph
// positions in runs and answers TRUE while more remain.
void STROBJ_vEnumStart(STROBJ* pstro);
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);

// Fonts.
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);

// Transforms: XFORMOBJ_iGetXform copies the matrix (when pxform is given) and
// answers its kind (GX_*), DDI_ERROR for no transform; XFORMOBJ_bApplyXform
// maps cPoints points by iMode (XF_*), rounding to the nearest unit.
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

// Memory for drivers.
inline constexpr ULONG FL_ZERO_MEMORY = 0x00000001;
