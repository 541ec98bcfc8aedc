// The engine's own side of the objects it hands to drivers, and the hooks
// that tests and the print host use to build them and to look inside.
//
// Every engine object is a public DDI record (CLIPOBJ, XLATEOBJ, ...) as its
// first base, followed by what the engine needs. The accessors of winddi.h
// recognise only objects made here (each registers itself while it lives);
// a bare record handed to them is read through its public fields only.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/winddi.h"

namespace qx::engine {

// ---------------------------------------------------------------------------
// Colours.

// RGB packed as 0x00BBGGRR (RGB()).
inline BYTE RedOf(ULONG rgb) { return static_cast<BYTE>(rgb); }
inline BYTE GreenOf(ULONG rgb) { return static_cast<BYTE>(rgb >> 8); }
inline BYTE BlueOf(ULONG rgb) { return static_cast<BYTE>(rgb >> 16); }
// Grey level 0 (black) to 255 (white): (5R + 9G + 2B) / 16, truncated.
inline ULONG GreyOf(ULONG rgb) {
    return (5u * RedOf(rgb) + 9u * GreenOf(rgb) + 2u * BlueOf(rgb)) / 16u;
}

// The colours of a surface's pixel values.
struct Palette {
    ULONG mode = PAL_INDEXED;       // PAL_INDEXED, PAL_BITFIELDS, PAL_RGB, PAL_BGR
    std::vector<ULONG> colors;      // PAL_INDEXED: RGB of each index
    ULONG masks[3] = {0, 0, 0};     // PAL_BITFIELDS: red, green, blue masks

    // RGB of a pixel value.
    ULONG ToRgb(ULONG pixel) const;
    // Pixel value of an RGB: the nearest entry of an indexed palette (first
    // of equals), the encoded value of a direct one.
    ULONG FromRgb(ULONG rgb) const;
    bool operator==(const Palette&) const = default;

    static Palette Indexed(std::vector<ULONG> colors);
    static Palette BitFields(ULONG red, ULONG green, ULONG blue);
    static Palette Direct(ULONG mode);
    // The palette a bitmap of a format has when nobody gave it one:
    // 1 bpp black, white; 4 bpp the 16 standard colours; 8 bpp a grey ramp
    // (index i is grey i); 16 bpp 5-5-5 bit fields; 24 and 32 bpp blue in the
    // lowest byte (PAL_BGR).
    static Palette DefaultFor(ULONG iBitmapFormat);
};

// The palette behind an EngCreatePalette handle, or null.
const Palette* LookupPalette(HPALETTE hpal);
// Number of live palettes (tests check that they balance).
size_t PaletteCount();

// ---------------------------------------------------------------------------
// Surfaces.

// Gives an engine bitmap the palette its pixel values mean (the translation
// and the halftone read it when no colour translation says otherwise).
// A surface associated with a device takes the device's default palette.
bool SetSurfacePalette(HSURF hsurf, const Palette& palette);
// The palette of a surface (its own, else the default of its format).
Palette SurfacePalette(const SURFOBJ* pso);
// The hooks and banding mark recorded for a surface.
FLONG SurfaceHooks(HSURF hsurf);
bool SurfaceIsBanding(HSURF hsurf);
// Number of live engine surfaces.
size_t SurfaceCount();

// Pixel access on an engine bitmap (no bounds check beyond the bitmap: a
// point outside answers 0 and is not written).
ULONG GetPixel(const SURFOBJ* pso, LONG x, LONG y);
void PutPixel(SURFOBJ* pso, LONG x, LONG y, ULONG value);
ULONG BitsPerPixel(ULONG iBitmapFormat);

// An engine bitmap owned by a C++ object (tests, temporary bitmaps).
class Bitmap {
public:
    Bitmap(LONG width, LONG height, ULONG format, FLONG fl = BMF_TOPDOWN);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    HSURF Handle() const { return hsurf_; }
    SURFOBJ* Obj() const { return so_; }
    ULONG Get(LONG x, LONG y) const { return GetPixel(so_, x, y); }
    void Put(LONG x, LONG y, ULONG v) { PutPixel(so_, x, y, v); }
    void Fill(ULONG v);
    // Rows as text: one character per pixel, '0'-'9' then 'a'-'z' for larger
    // values ('#' beyond), rows joined by '\n'.
    std::string Picture() const;
    // Sets pixels from rows of the same text form.
    void Draw(const std::vector<std::string>& rows);

private:
    HSURF hsurf_ = nullptr;
    SURFOBJ* so_ = nullptr;
};

// ---------------------------------------------------------------------------
// Devices the engine knows (the print host registers each enabled one).

struct DeviceInfo {
    DHPDEV dhpdev = nullptr;
    std::vector<DRVFN> hooks;       // the driver's hook table
    HPALETTE palette = nullptr;     // DEVINFO.hpalDefault
};
void RegisterDevice(HDEV hdev, const DeviceInfo& info);
void UnregisterDevice(HDEV hdev);
bool LookupDevice(HDEV hdev, DeviceInfo* out);
// The routine of hook `index` in a hook table, or null.
PFN FindHook(const std::vector<DRVFN>& hooks, ULONG index);

// ---------------------------------------------------------------------------
// Engine objects.

class ClipObject : public CLIPOBJ {
public:
    // No clipping.
    ClipObject();
    // One rectangle (exclusive right and bottom).
    explicit ClipObject(const RECTL& rect);
    // A list of rectangles; one rectangle makes DC_RECT, none an empty DC_RECT.
    explicit ClipObject(std::vector<RECTL> rects);
    ~ClipObject();
    ClipObject(const ClipObject&) = delete;
    ClipObject& operator=(const ClipObject&) = delete;

    const std::vector<RECTL>& Rects() const { return rects_; }
    static ClipObject* From(CLIPOBJ* pco);

    // Enumeration state of CLIPOBJ_cEnumStart / CLIPOBJ_bEnum.
    std::vector<RECTL> order;
    size_t next = 0;

private:
    std::vector<RECTL> rects_;
};

// A colour translation between two palettes. Translating a source pixel
// takes its RGB in the source palette and finds it in the destination
// palette (XO_TABLE with a prepared table when the source is indexed); the
// monochrome form maps the background colour to the destination's white and
// every other colour to its black.
class XlateObject : public XLATEOBJ {
public:
    // Pixel values unchanged.
    XlateObject();
    // An explicit table of destination indices (XO_TABLE).
    explicit XlateObject(std::vector<ULONG> table);
    XlateObject(const Palette& source, const Palette& destination);
    static std::unique_ptr<XlateObject> ToMono(const Palette& source, const Palette& destination,
                                              ULONG backgroundRgb);
    ~XlateObject();
    XlateObject(const XlateObject&) = delete;
    XlateObject& operator=(const XlateObject&) = delete;

    ULONG Translate(ULONG pixel) const;
    bool hasPalettes = false;
    Palette source;
    Palette destination;
    ULONG background = 0;
    std::vector<ULONG> table;
    static XlateObject* From(XLATEOBJ* pxlo);
};

// A brush: solid (a colour index of the target's format and its RGB), a
// colour the target must dither (solid index 0xFFFFFFFF with its RGB: the
// drawing services halftone it from the brush origin), or a pattern (pixel
// values of the target's format, tiled from the brush origin).
// A driver realisation is made on request through the target device's
// DrvRealizeBrush and freed with the brush.
class BrushObject : public BRUSHOBJ {
public:
    BrushObject(ULONG solidIndex, ULONG rgb);
    BrushObject(LONG width, LONG height, std::vector<ULONG> pattern);
    ~BrushObject();
    BrushObject(const BrushObject&) = delete;
    BrushObject& operator=(const BrushObject&) = delete;

    ULONG rgb = 0xFFFFFFFF;
    LONG patternWidth = 0;
    LONG patternHeight = 0;
    std::vector<ULONG> pattern;
    // For the driver's realisation: the surface drawn on and the value
    // handed to DrvRealizeBrush as its hatch (RB_DITHERCOLOR | RGB for a
    // dither request).
    SURFOBJ* target = nullptr;
    ULONG iHatch = 0xFFFFFFFF;
    int realizeCalls = 0;
    // The pattern value at a surface point, for a brush origin.
    ULONG At(LONG x, LONG y, const POINTL* origin) const;
    static BrushObject* From(BRUSHOBJ* pbo);
    // Zeroed memory for the driver's realisation (replacing an earlier one).
    void* AllocRealization(ULONG cj);

private:
    std::unique_ptr<uint8_t[]> realization_;
};

// A path of subpaths in 28.4 fixed point.
class PathObject : public PATHOBJ {
public:
    PathObject();
    ~PathObject();
    PathObject(const PathObject&) = delete;
    PathObject& operator=(const PathObject&) = delete;
    // Starts a subpath with its points (PD_BEGINSUBPATH | PD_ENDSUBPATH, plus
    // PD_CLOSEFIGURE when closed, PD_BEZIERS for Bezier points).
    void AddSubpath(std::vector<POINTFIX> points, bool closed, bool beziers = false);
    struct Record {
        FLONG flags;
        std::vector<POINTFIX> points;
    };
    std::vector<Record> records;
    size_t next = 0;
    static PathObject* From(PATHOBJ* ppo);
};

// A transform: x' = eM11 x + eM21 y + eDx, y' = eM12 x + eM22 y + eDy.
class XformObject : public XFORMOBJ {
public:
    XformObject();
    explicit XformObject(const XFORML& m);
    ~XformObject();
    XformObject(const XformObject&) = delete;
    XformObject& operator=(const XformObject&) = delete;
    XFORML m{1, 0, 0, 1, 0, 0};
    static XformObject* From(XFORMOBJ* pxo);
};

// A realised font: its face, metrics and transform.
class FontObject : public FONTOBJ {
public:
    FontObject(ULONG face, IFIMETRICS* ifi, const XFORML& m);
    ~FontObject();
    FontObject(const FontObject&) = delete;
    FontObject& operator=(const FontObject&) = delete;
    IFIMETRICS* ifi = nullptr;
    XformObject xform;
    static FontObject* From(FONTOBJ* pfo);
};

// A string of glyphs; each glyph may carry its GLYPHBITS.
class StrObject : public STROBJ {
public:
    StrObject(std::u16string text, std::vector<GLYPHPOS> positions, bool positionsAtHand = true,
              ULONG runLength = 0);
    ~StrObject();
    StrObject(const StrObject&) = delete;
    StrObject& operator=(const StrObject&) = delete;
    std::u16string text;
    std::vector<GLYPHPOS> positions;
    ULONG runLength = 0;     // glyphs per STROBJ_bEnum run; 0: all at once
    size_t next = 0;
    // Glyph bitmaps the string owns (their GLYPHDEFs are what pgdf points at).
    std::vector<std::unique_ptr<uint8_t[]>> glyphBits;
    std::vector<std::unique_ptr<GLYPHDEF>> glyphDefs;
    static StrObject* From(STROBJ* pstro);
};

// ---------------------------------------------------------------------------
// Recording of the drawing services.

struct CallRecord {
    std::string name;       // "EngBitBlt", ...
    std::string args;       // deciding arguments as "key=value" words
};

// Every Eng* drawing service appends one record while recording is on.
class CallLog {
public:
    static void Start();             // clears and turns recording on
    static void Stop();
    static bool Active();
    static std::vector<CallRecord> Records();
    static size_t Count(const std::string& name);
    static void Add(std::string name, std::string args);
};

// Formatting helpers for the records.
std::string FormatRect(const RECTL* r);
std::string FormatPoint(const POINTL* p);
std::string FormatClip(const CLIPOBJ* pco);

}  // namespace qx::engine
