// Engine bitmaps, palettes and the devices the engine knows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/error.h"
#include "platform/engine/internal.h"
#include "platform/engine/rows.h"

namespace qx::engine {
namespace {

// The record behind a surface handle. The SURFOBJ handed out is the one embedded here, so its
// address stays fixed while the record stays in the store's map.
struct Surface {
    SURFOBJ so{};
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // Set only when the engine allocated the pixels with calloc, hence std::free. It stays null
    // for caller-supplied pvBits, which are never freed here.
    std::unique_ptr<uint8_t, Free> bits;
    FLONG hooks = 0;
    bool banding = false;
    // Tells an explicitly set palette from none. Without one, SurfacePalette falls back to the
    // default for the bitmap's format.
    bool hasPalette = false;
    Palette palette;
};

// One mutex guards both counters and all three maps. Handles come from counters that only
// increase, so a deleted handle's value is not handed out again by the same counter.
struct Store {
    std::mutex mutex;
    uintptr_t nextSurface = 0x5000;
    uintptr_t nextPalette = 0x7000;
    std::map<uintptr_t, std::unique_ptr<Surface>> surfaces;
    std::map<uintptr_t, Palette> palettes;
    std::map<HDEV, DeviceInfo> devices;
};

Store& S() {
    static Store* store = new Store;  // lives to the end of the process
    return *store;
}

// Called with the store's mutex held. The pointer stays valid only until the entry is erased.
Surface* FindSurfaceLocked(HSURF hsurf) {
    auto it = S().surfaces.find(reinterpret_cast<uintptr_t>(hsurf));
    return it == S().surfaces.end() ? nullptr : it->second.get();
}

// Also requires pso to be the SURFOBJ embedded in the record found. A SURFOBJ that merely carries
// a valid hsurf therefore yields null.
Surface* FindSurfaceLocked(const SURFOBJ* pso) {
    if (!pso) return nullptr;
    Surface* s = FindSurfaceLocked(pso->hsurf);
    return (s && &s->so == pso) ? s : nullptr;
}

// The 16 standard colours of a 4-bit bitmap.
constexpr ULONG kStandard16[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// Rounds bits up to whole bytes. Example: width 3 at 4 bpp is 12 bits, so (12 + 7) / 8 = 2 bytes.
ULONG MinRowBytes(LONG width, ULONG format) {
    return static_cast<ULONG>((static_cast<uint64_t>(width) * BitsPerPixel(format) + 7) / 8);
}

// Value of a field under a mask, scaled to 0..255.
ULONG Extract(ULONG pixel, ULONG mask) {
    // A zero mask returns before the shift loop, which would otherwise never find a set bit.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    ULONG max = mask >> shift;
    ULONG v = (pixel & mask) >> shift;
    // shift reaches the mask's lowest set bit and max is the field's largest value. Example: mask
    // 0x7C00 gives shift 10 and max 31; field value 16 gives (4080 + 15) / 31 = 132.
    return (v * 255 + max / 2) / max;
}

ULONG Insert(ULONG value, ULONG mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    ULONG max = mask >> shift;
    // Inverse of Extract with rounding. Example: 132 under 0x7C00 gives (4092 + 127) / 255 = 16,
    // shifted back to bit 10.
    return (((value * max + 127) / 255) << shift) & mask;
}

}  // namespace

// ---------------------------------------------------------------------------
// Palettes.

ULONG Palette::ToRgb(ULONG pixel) const {
    switch (mode) {
    case PAL_INDEXED:
        // An index past the table gives black, and the entry's top byte is dropped.
        return pixel < colors.size() ? (colors[pixel] & 0xFFFFFF) : 0;
    case PAL_BITFIELDS:
        return RGB(Extract(pixel, masks[0]), Extract(pixel, masks[1]), Extract(pixel, masks[2]));
    case PAL_RGB:
        return pixel & 0xFFFFFF;
    case PAL_BGR:
    default:
        // PAL_RGB keeps the low 24 bits as they are. PAL_BGR and any unknown mode take the byte at
        // bits 16-23 as red and the low byte as blue.
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
}

ULONG Palette::FromRgb(ULONG rgb) const {
    switch (mode) {
    case PAL_INDEXED: {
        // Nearest colour by squared RGB distance. The strict < keeps the lowest index on a tie,
        // and an empty table yields index 0.
        ULONG best = 0;
        int64_t bestDistance = INT64_MAX;
        for (ULONG i = 0; i < colors.size(); ++i) {
            int64_t dr = int64_t(RedOf(colors[i])) - RedOf(rgb);
            int64_t dg = int64_t(GreenOf(colors[i])) - GreenOf(rgb);
            int64_t db = int64_t(BlueOf(colors[i])) - BlueOf(rgb);
            int64_t distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }
    case PAL_BITFIELDS:
        return Insert(RedOf(rgb), masks[0]) | Insert(GreenOf(rgb), masks[1]) |
               Insert(BlueOf(rgb), masks[2]);
    case PAL_RGB:
        return rgb & 0xFFFFFF;
    case PAL_BGR:
    default:
        return (ULONG(RedOf(rgb)) << 16) | (ULONG(GreenOf(rgb)) << 8) | BlueOf(rgb);
    }
}

Palette Palette::Indexed(std::vector<ULONG> c) {
    Palette p;
    p.mode = PAL_INDEXED;
    p.colors = std::move(c);
    return p;
}

Palette Palette::BitFields(ULONG red, ULONG green, ULONG blue) {
    Palette p;
    p.mode = PAL_BITFIELDS;
    p.masks[0] = red;
    p.masks[1] = green;
    p.masks[2] = blue;
    return p;
}

Palette Palette::Direct(ULONG m) {
    Palette p;
    p.mode = m;
    return p;
}

Palette Palette::DefaultFor(ULONG format) {
    switch (format) {
    case BMF_1BPP:
        return Indexed({RGB(0, 0, 0), RGB(255, 255, 255)});
    case BMF_4BPP:
        return Indexed(std::vector<ULONG>(std::begin(kStandard16), std::end(kStandard16)));
    case BMF_8BPP: {
        std::vector<ULONG> grey(256);
        for (ULONG i = 0; i < 256; ++i) grey[i] = RGB(i, i, i);
        return Indexed(std::move(grey));
    }
    case BMF_16BPP:
        // 5-5-5 masks. 24 bpp, 32 bpp and unknown formats fall through to PAL_BGR.
        return BitFields(0x7C00, 0x03E0, 0x001F);
    default:
        return Direct(PAL_BGR);
    }
}

const Palette* LookupPalette(HPALETTE hpal) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().palettes.find(reinterpret_cast<uintptr_t>(hpal));
    // Points into the map after the lock is released. A map node stays put until EngDeletePalette
    // erases that handle.
    return it == S().palettes.end() ? nullptr : &it->second;
}

size_t PaletteCount() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().palettes.size();
}

// ---------------------------------------------------------------------------
// Pixels.

ULONG BitsPerPixel(ULONG format) {
    switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
    }
}

ULONG GetPixel(const SURFOBJ* pso, LONG x, LONG y) {
    if (!pso || !pso->pvScan0 || x < 0 || y < 0 || x >= pso->sizlBitmap.cx ||
        y >= pso->sizlBitmap.cy)
        return 0;
    // A negative lDelta steps upward in memory for bottom-up bitmaps. Coordinates outside the
    // bitmap, or a null surface, read as 0.
    const uint8_t* row = static_cast<const uint8_t*>(pso->pvScan0) + intptr_t(y) * pso->lDelta;
    switch (pso->iBitmapFormat) {
    // At 1 bpp the leftmost pixel is the byte's top bit; at 4 bpp an even x takes the high nibble.
    // Wider formats are stored low byte first.
    case BMF_1BPP: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case BMF_8BPP: return row[x];
    case BMF_16BPP: return ULONG(row[2 * x]) | (ULONG(row[2 * x + 1]) << 8);
    case BMF_24BPP:
        return ULONG(row[3 * x]) | (ULONG(row[3 * x + 1]) << 8) | (ULONG(row[3 * x + 2]) << 16);
    case BMF_32BPP: {
        ULONG v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    default: return 0;
    }
}

void PutPixel(SURFOBJ* pso, LONG x, LONG y, ULONG v) {
    // Writes outside the bitmap are dropped. Only the bits the format holds are kept from v.
    if (!pso || !pso->pvScan0 || x < 0 || y < 0 || x >= pso->sizlBitmap.cx ||
        y >= pso->sizlBitmap.cy)
        return;
    uint8_t* row = static_cast<uint8_t*>(pso->pvScan0) + intptr_t(y) * pso->lDelta;
    switch (pso->iBitmapFormat) {
    case BMF_1BPP: {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (v & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
        break;
    }
    case BMF_4BPP:
        if (x & 1) row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
        else row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
        break;
    case BMF_8BPP: row[x] = uint8_t(v); break;
    case BMF_16BPP:
        row[2 * x] = uint8_t(v);
        row[2 * x + 1] = uint8_t(v >> 8);
        break;
    case BMF_24BPP:
        row[3 * x] = uint8_t(v);
        row[3 * x + 1] = uint8_t(v >> 8);
        row[3 * x + 2] = uint8_t(v >> 16);
        break;
    case BMF_32BPP: std::memcpy(row + 4 * x, &v, 4); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Surface hooks for tests and the host.

bool SetSurfacePalette(HSURF hsurf, const Palette& palette) {
    std::lock_guard<std::mutex> lock(S().mutex);
    Surface* s = FindSurfaceLocked(hsurf);
    if (!s) return false;
    s->palette = palette;
    s->hasPalette = true;
    return true;
}

Palette SurfacePalette(const SURFOBJ* pso) {
    // A null surface gets the 1-bpp default. A surface unknown to the store gets the default for
    // its own format.
    if (!pso) return Palette::DefaultFor(BMF_1BPP);
    std::lock_guard<std::mutex> lock(S().mutex);
    Surface* s = FindSurfaceLocked(pso);
    if (s && s->hasPalette) return s->palette;
    return Palette::DefaultFor(pso->iBitmapFormat);
}

FLONG SurfaceHooks(HSURF hsurf) {
    std::lock_guard<std::mutex> lock(S().mutex);
    Surface* s = FindSurfaceLocked(hsurf);
    return s ? s->hooks : 0;
}

bool SurfaceIsBanding(HSURF hsurf) {
    std::lock_guard<std::mutex> lock(S().mutex);
    Surface* s = FindSurfaceLocked(hsurf);
    return s && s->banding;
}

size_t SurfaceCount() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().surfaces.size();
}

namespace detail {
bool IsBitmap(const SURFOBJ* pso) {
    // A bitmap needs pixels and a format whose bits per pixel are known.
    return pso && pso->iType == STYPE_BITMAP && pso->pvScan0 && BitsPerPixel(pso->iBitmapFormat);
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Devices.

void RegisterDevice(HDEV hdev, const DeviceInfo& info) {
    std::lock_guard<std::mutex> lock(S().mutex);
    // Registering the same hdev again replaces its earlier info.
    S().devices[hdev] = info;
}

void UnregisterDevice(HDEV hdev) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().devices.erase(hdev);
}

bool LookupDevice(HDEV hdev, DeviceInfo* out) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().devices.find(hdev);
    if (it == S().devices.end()) return false;
    // out may be null to test for existence only.
    if (out) *out = it->second;
    return true;
}

PFN FindHook(const std::vector<DRVFN>& hooks, ULONG index) {
    // Returns the first entry with a matching index, or null.
    for (const DRVFN& fn : hooks)
        if (fn.iFunc == index) return fn.pfn;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Bitmap owned by a C++ object.

Bitmap::Bitmap(LONG width, LONG height, ULONG format, FLONG fl) {
    HBITMAP hbm = EngCreateBitmap(SIZEL{width, height}, 0, format, fl, nullptr);
    hsurf_ = reinterpret_cast<HSURF>(hbm);
    // If creation failed, both handle and SURFOBJ stay null; the destructor checks each before
    // releasing.
    so_ = hsurf_ ? EngLockSurface(hsurf_) : nullptr;
}

Bitmap::~Bitmap() {
    if (so_) EngUnlockSurface(so_);
    if (hsurf_) EngDeleteSurface(hsurf_);
}

void Bitmap::Fill(ULONG v) {
    ULONG bpp = BitsPerPixel(so_->iBitmapFormat);
    // RowOf follows lDelta, so bottom-up layouts fill the same way.
    for (LONG y = 0; y < so_->sizlBitmap.cy; ++y) detail::FillPixels(detail::RowOf(so_, y), bpp, 0, so_->sizlBitmap.cx, v);
}

std::string Bitmap::Picture() const {
    std::string out;
    for (LONG y = 0; y < so_->sizlBitmap.cy; ++y) {
        if (y) out += '\n';
        for (LONG x = 0; x < so_->sizlBitmap.cx; ++x) {
            ULONG v = GetPixel(so_, x, y);
            // Values 0-9 print as digits and 10-35 as 'a'-'z', so 11 prints 'b'; anything larger
            // prints '#'.
            out += v < 10 ? char('0' + v) : v < 36 ? char('a' + v - 10) : '#';
        }
    }
    return out;
}

void Bitmap::Draw(const std::vector<std::string>& rows) {
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            char c = rows[y][x];
            // The inverse of Picture for digits and lower-case letters. Pixels past a short row,
            // or below the last row, are left as they were.
            ULONG v = (c >= '0' && c <= '9') ? ULONG(c - '0') : ULONG(c - 'a' + 10);
            PutPixel(so_, LONG(x), LONG(y), v);
        }
}

}  // namespace qx::engine

using namespace qx::engine;

// ---------------------------------------------------------------------------
// Engine services: bitmaps and surfaces.

HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    ULONG bpp = BitsPerPixel(iFormat);
    // Each side must lie in 1..0x10000, and the format must have a known bit depth.
    if (!bpp || sizl.cx <= 0 || sizl.cy <= 0 || sizl.cx > 0x10000 || sizl.cy > 0x10000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ULONG minRow = MinRowBytes(sizl.cx, iFormat);
    ULONG rowBytes;
    if (pvBits) {
        // Caller rows are used at exactly lWidth bytes, which must cover minRow; they are not
        // rounded.
        if (lWidth < 0 || ULONG(lWidth) < minRow) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        rowBytes = ULONG(lWidth);
    } else {
        rowBytes = std::max<ULONG>(minRow, lWidth > 0 ? ULONG(lWidth) : 0);
        // Engine rows take the larger of minRow and lWidth, rounded up to 4 bytes. Example: width
        // 3 at 24 bpp gives 9 bytes, then 12.
        rowBytes = (rowBytes + 3) & ~3u;
    }
    auto s = std::make_unique<Surface>();
    // With at most 0x10000 rows, computing in size_t keeps the product from wrapping in 32 bits.
    size_t size = size_t(rowBytes) * size_t(sizl.cy);
    uint8_t* base = static_cast<uint8_t*>(pvBits);
    if (!base) {
        // Zeroed even with BMF_NOZEROINIT: nothing may read stale memory. A
        // large block comes as fresh pages that are zero already.
        s->bits.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
        if (!s->bits) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        base = s->bits.get();
    }
    SURFOBJ& so = s->so;
    so.sizlBitmap = sizl;
    so.cjBits = ULONG(size);
    so.pvBits = base;
    if (fl & BMF_TOPDOWN) {
        so.pvScan0 = base;
        so.lDelta = LONG(rowBytes);
    } else {
        // Bottom-up: row 0 is the last row in memory. Example: rowBytes 12 and cy 2 put pvScan0 at
        // base + 12 with lDelta -12.
        so.pvScan0 = base + size - rowBytes;
        so.lDelta = -LONG(rowBytes);
    }
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    // Only these four flags are kept in fjBitmap.
    so.fjBitmap = USHORT(fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE | BMF_USERMEM));
    so.iUniq = 1;
    std::lock_guard<std::mutex> lock(S().mutex);
    // The handle is drawn and the record published under one lock, so no other thread sees the
    // handle before its surface exists.
    uintptr_t handle = S().nextSurface++;
    so.hsurf = reinterpret_cast<HSURF>(handle);
    S().surfaces[handle] = std::move(s);
    return reinterpret_cast<HBITMAP>(handle);
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    DeviceInfo device;
    // LookupDevice and LookupPalette each take the store's mutex themselves. They run before this
    // function locks it, since std::mutex is not recursive.
    if (!LookupDevice(hdev, &device)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Palette devicePalette;
    bool hasPalette = false;
    if (const Palette* p = LookupPalette(device.palette)) {
        // The device's palette is copied, so the surface keeps it after that palette handle is
        // deleted.
        devicePalette = *p;
        hasPalette = true;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    Surface* s = FindSurfaceLocked(hsurf);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->so.hdev = hdev;
    s->so.dhpdev = device.dhpdev;
    s->hooks = flHooks;
    // A palette already set on the surface wins; the device's palette only fills in when none was
    // set.
    if (hasPalette && !s->hasPalette) {
        s->palette = devicePalette;
        s->hasPalette = true;
    }
    return TRUE;
}

BOOL EngMarkBandingSurface(HSURF hsurf) {
    std::lock_guard<std::mutex> lock(S().mutex);
    Surface* s = FindSurfaceLocked(hsurf);
    if (!s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s->banding = true;
    return TRUE;
}

SURFOBJ* EngLockSurface(HSURF hsurf) {
    std::lock_guard<std::mutex> lock(S().mutex);
    Surface* s = FindSurfaceLocked(hsurf);
    return s ? &s->so : nullptr;
}

// Nothing to release: the SURFOBJ lives in the store until EngDeleteSurface.
void EngUnlockSurface(SURFOBJ*) {}

BOOL EngDeleteSurface(HSURF hsurf) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().surfaces.find(reinterpret_cast<uintptr_t>(hsurf));
    if (it == S().surfaces.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Destroys the record and any engine-owned pixels, so SURFOBJ pointers from EngLockSurface
    // must not be used afterwards.
    S().surfaces.erase(it);
    return TRUE;
}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    qx::engine::detail::MarkChanged(pso);
    if (CallLog::Active())
        CallLog::Add("EngEraseSurface", "rect=" + FormatRect(prcl) + " color=" + std::to_string(iColor));
    if (!detail::IsBitmap(pso)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL bounds{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    RECTL r;
    // With no prcl the whole bitmap is erased. Otherwise the rectangle is ordered and clipped to
    // the bitmap, and an empty result still succeeds.
    if (!detail::Intersect(prcl ? detail::Ordered(*prcl) : bounds, bounds, &r)) return TRUE;
    ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
    // Whole rows of whole bytes that follow one another: one fill of them all.
    const uint64_t rowBits = uint64_t(pso->sizlBitmap.cx) * bpp;
    const bool wholeRows = r.left == 0 && r.right == pso->sizlBitmap.cx && rowBits % 8 == 0 &&
                           uint64_t(pso->lDelta < 0 ? -int64_t(pso->lDelta) : pso->lDelta) == rowBits / 8;
    // At 1, 4 and 8 bpp a byte holds whole pixels, so once a row is filled every byte repeats its
    // first. Example: 4 bpp colour 5 gives 0x55. The single-row case takes the loop below.
    if (wholeRows && bpp <= 8 && r.bottom - r.top > 1) {
        // With a negative lDelta the bottom row has the lower address, so the min is where the
        // contiguous block starts.
        uint8_t* first = std::min(detail::RowOf(pso, r.top), detail::RowOf(pso, r.bottom - 1));
        const size_t bytes = size_t(r.bottom - r.top) * size_t(rowBits / 8);
        // The first row as FillPixels packs the value, then copied byte for byte.
        detail::FillPixels(first, bpp, 0, pso->sizlBitmap.cx, iColor);
        detail::FillBytes(first, first[0], bytes);
        return TRUE;
    }
    // Partial rows, padded rows or wider pixels are filled row by row between r.left and r.right.
    for (LONG y = r.top; y < r.bottom; ++y) detail::FillPixels(detail::RowOf(pso, y), bpp, r.left, r.right, iColor);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Palettes.

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                          FLONG flGreen, FLONG flBlue) {
    Palette p;
    switch (iMode) {
    case PAL_INDEXED:
        // An indexed palette takes 1 to 65536 colours from a non-null array.
        if (cColors == 0 || cColors > 65536 || !pulColors) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        p = Palette::Indexed(std::vector<ULONG>(pulColors, pulColors + cColors));
        break;
    case PAL_BITFIELDS:
        // Each of the three masks must be nonzero, so Extract and Insert always get a field.
        if (!flRed || !flGreen || !flBlue) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        p = Palette::BitFields(flRed, flGreen, flBlue);
        break;
    case PAL_RGB:
    case PAL_BGR:
        p = Palette::Direct(iMode);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    uintptr_t handle = S().nextPalette++;
    S().palettes[handle] = std::move(p);
    return reinterpret_cast<HPALETTE>(handle);
}

BOOL EngDeletePalette(HPALETTE hpal) {
    std::lock_guard<std::mutex> lock(S().mutex);
    // erase returns the number removed, so 0 means the handle was unknown.
    if (!S().palettes.erase(reinterpret_cast<uintptr_t>(hpal))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Memory.
