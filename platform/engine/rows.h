// Packed rows: the drawing services work on a row of a surface at a time,
// with whole bytes and 64-bit words instead of single pixels.
//
// A row of a surface packs pixel x at bit x * bpp counted from the most
// significant bit of the row's first byte (1 and 4 bits per pixel) or in
// bpp / 8 bytes of its own, lowest byte first (8 to 32 bits per pixel). A
// span [x0, x1) of a row thus covers the bits [x0 * bpp, x1 * bpp), and the
// raster operations, being bitwise, apply to those bits whatever the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/winddi.h"

namespace qx::engine::detail {

// The bytes of a span of pixels and the bits of its first and last byte
// that belong to it (the same byte when the span lies in one).
struct ByteSpan {
    size_t first = 0;        // first byte, counted from the row's start
    size_t count = 0;        // bytes touched
    uint8_t firstMask = 0;
    uint8_t lastMask = 0;
};
ByteSpan SpanBytes(LONG x0, LONG x1, ULONG bpp);

// Copies `bits` bits from `src` starting at bit `srcBit` to `dst` starting at
// bit `dstBit` (most significant bit first). Bits of `dst` outside the range
// in its first and last byte keep their value.
void CopyBits(const uint8_t* src, size_t srcBit, uint8_t* dst, size_t dstBit, size_t bits);

// Sets n bytes to v, in pieces small enough that the C library fills each
// with vector stores rather than a string instruction.
void FillBytes(uint8_t* p, uint8_t v, size_t n);

// Sets the pixels [x0, x1) of a packed row (the row's byte 0 holds pixel 0)
// to `value`; bits outside the span keep their value.
void FillPixels(uint8_t* row, ULONG bpp, LONG x0, LONG x1, ULONG value);

// Pixel values of a surface row from x, n of them; a point outside the
// surface reads 0, as GetPixel does.
void ReadPixels(const SURFOBJ* pso, LONG x, LONG y, LONG n, ULONG* out);

// Writes n pixel values into a packed row at pixel x.
void PackPixels(uint8_t* row, ULONG bpp, LONG x, LONG n, const ULONG* values);

// Applies ROP3 `rop3` to the bytes of `span` in `d`, reading the source `s`
// and the pattern `p` at the same byte offsets (either may be null when the
// operation does not read it); with a mask `m`, bits set in the mask take
// `rop3` and clear bits take `rop3Background`.
void RopSpan(ULONG rop3, ULONG rop3Background, uint8_t* d, const uint8_t* s, const uint8_t* p,
             const uint8_t* m, const ByteSpan& span);

// Where a drawing call's rows live: the destination row from byte `base`,
// with pixel x of the destination at pixel Local(x) of the row buffers.
struct RowFrame {
    ULONG bpp = 1;
    size_t base = 0;     // first destination byte of the area
    size_t bytes = 0;    // bytes of the area's rows
    LONG left = 0;       // the area's first pixel
    LONG lead = 0;       // pixels before it in its first byte

    RowFrame(ULONG bitsPerPixel, LONG x0, LONG x1) : bpp(bitsPerPixel), left(x0) {
        uint64_t bit0 = uint64_t(x0) * bpp;
        base = size_t(bit0 / 8);
        lead = LONG((bit0 & 7) / bpp);
        bytes = SpanBytes(Local(x0), Local(x1), bpp).count + 8;
    }
    LONG Local(LONG x) const { return x - left + lead; }
};

// The pointer to row y of a surface.
inline uint8_t* RowOf(const SURFOBJ* pso, LONG y) {
    return static_cast<uint8_t*>(pso->pvScan0) + intptr_t(y) * pso->lDelta;
}

// True when the pixel memory of two surfaces overlaps.
bool SharesMemory(const SURFOBJ* a, const SURFOBJ* b);

}  // namespace qx::engine::detail
