// Shared pieces of the engine's implementation files.
#pragma once

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "platform/engine/engine.h"

namespace qx::engine::detail {

// The set of live objects of one kind, so an accessor can tell an engine
// object from a bare public record.
template <class T>
class LiveSet {
public:
    void Add(T* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.insert(p);
    }
    void Remove(T* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.erase(p);
    }
    bool Has(const void* p) {
        std::lock_guard<std::mutex> lock(mutex_);
        return live_.count(static_cast<T*>(const_cast<void*>(p))) != 0;
    }

private:
    std::mutex mutex_;
    std::set<T*> live_;
};

// Intersection of two rectangles (exclusive right and bottom); false when
// empty.
inline bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
    RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return false;
    *out = r;
    return true;
}

// Left/top no greater than right/bottom.
inline RECTL Ordered(const RECTL& r) {
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

// The rectangles a drawing may touch: the clip's rectangles intersected with
// `area` (which the caller has already limited to the surface).
std::vector<RECTL> ClipRects(CLIPOBJ* pco, const RECTL& area);

// The colours a translation's source pixels mean: the translation's own
// source palette when it has one, else the source surface's.
Palette SourcePalette(XLATEOBJ* pxlo, const SURFOBJ* src);
// Likewise for the destination.
Palette DestPalette(XLATEOBJ* pxlo, const SURFOBJ* dst);

// Translated pixel (null translation: unchanged).
ULONG Xlate(XLATEOBJ* pxlo, ULONG pixel);

// True for an engine bitmap the drawing services can draw into or read.
bool IsBitmap(const SURFOBJ* pso);

// Every drawing service marks its destination changed: SURFOBJ.iUniq moves
// on (never to 0, which says that nothing of the surface may be kept).
inline void MarkChanged(SURFOBJ* pso) {
    if (pso != nullptr && ++pso->iUniq == 0) pso->iUniq = 1;
}

// Applies a ROP3 to pattern, source and destination pixel values.
inline ULONG ApplyRop3(ULONG rop3, ULONG p, ULONG s, ULONG d) {
    ULONG result = 0;
    for (ULONG i = 0; i < 8; ++i) {
        if (!((rop3 >> i) & 1)) continue;
        ULONG term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        result |= term;
    }
    return result;
}

// The ROP3 that a binary mix code (R2_*) makes: pattern = pen.
inline ULONG Rop3FromR2(ULONG r2) {
    ULONG t = (r2 - 1) & 0xF;  // bit (P*2 + D)
    ULONG rop3 = 0;
    for (ULONG i = 0; i < 8; ++i) {
        ULONG p = (i >> 2) & 1, d = i & 1;
        if ((t >> (p * 2 + d)) & 1) rop3 |= 1u << i;
    }
    return rop3;
}

// Grey level after a colour adjustment: CA_NEGATIVE inverts, then the
// contrast c (-100..100) scales the distance from mid grey by (100 + c) / 100
// and the brightness b (-100..100) adds b * 255 / 100; the result is kept to
// 0..255.
ULONG AdjustGrey(ULONG grey, const COLORADJUSTMENT* pca);

// The engine's halftone cell: an 8 x 8 ordered-dither (Bayer) matrix of
// thresholds 2..254. A grey level g at surface point (x, y), with the
// halftone origin (ox, oy), is white when g >= threshold[(y-oy)&7][(x-ox)&7].
bool HalftoneWhite(ULONG grey, LONG x, LONG y, const POINTL* origin);

// UTF-16 to UTF-8.
std::string ToUtf8(const char16_t* s);

}  // namespace qx::engine::detail
