// Packed-row primitives of the drawing services.
#include "platform/engine/rows.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/engine.h"

namespace qx::engine::detail {
namespace {

// Packed surface rows are filled, read, written, bit-copied and combined by ROP3 here, touching
// the edge bytes of a span under masks and its middle bytes in whole 64-bit words. SpanBytes turns
// a pixel range into those bytes and masks: FillPixels uses it directly and RopSpan takes its
// result. RopSpan hands unmasked work to RunRop and Run, and walks masked spans itself. ReadPixels
// and PackPixels convert between rows and arrays of pixel values, and SharesMemory tests whether
// two surfaces' pixel memory overlaps. Load and Store go through memcpy so a word may start at any
// byte offset.
inline uint64_t Load(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void Store(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// A ROP3 on whole words: the sum of the minterms its bits select
// (bit P*4 + S*2 + D).
inline uint64_t Rop3Word(ULONG rop3, uint64_t p, uint64_t s, uint64_t d) {
    // Example: 0xC0 selects minterms 6 and 7, so r = (p & s & ~d) | (p & s & d) = p & s, matching
    // RunRop's 0xC0 case.
    uint64_t r = 0;
    if (rop3 & 0x01) r |= ~p & ~s & ~d;
    if (rop3 & 0x02) r |= ~p & ~s & d;
    if (rop3 & 0x04) r |= ~p & s & ~d;
    if (rop3 & 0x08) r |= ~p & s & d;
    if (rop3 & 0x10) r |= p & ~s & ~d;
    if (rop3 & 0x20) r |= p & ~s & d;
    if (rop3 & 0x40) r |= p & s & ~d;
    if (rop3 & 0x80) r |= p & s & d;
    return r;
}

// Runs `f(p, s, d)` over a span: the edge bytes under their masks, the
// middle in 64-bit words.
template <class F>
void Run(F f, uint8_t* d, const uint8_t* s, const uint8_t* p, const ByteSpan& sp) {
    size_t a = sp.first, n = sp.count;
    auto byteAt = [&](size_t i, uint8_t mask) {
        // Bitwise operations keep each bit in place, so the low byte of the word result is the
        // byte result.
        uint8_t v = uint8_t(f(uint64_t(p[i]), uint64_t(s[i]), uint64_t(d[i])));
        d[i] = uint8_t((d[i] & ~mask) | (v & mask));
    };
    if (n == 0) return;
    byteAt(a, sp.firstMask);
    // With a single byte, SpanBytes has already merged both masks into firstMask.
    if (n == 1) return;
    size_t i = a + 1, end = a + n - 1;
    // Words cover the middle bytes [a + 1, end) while eight still fit before end; e.g. a = 0, n =
    // 20 gives words at bytes 1 and 9, then bytes 17 and 18 singly and byte 19 under lastMask.
    for (; i + 8 <= end; i += 8) Store(d + i, f(Load(p + i), Load(s + i), Load(d + i)));
    for (; i < end; ++i) byteAt(i, 0xFF);
    byteAt(end, sp.lastMask);
}

void RunRop(ULONG rop3, uint8_t* d, const uint8_t* s, const uint8_t* p, const ByteSpan& sp) {
    using W = uint64_t;
    // Only the low byte names the ROP3. Frequent codes get fixed lambdas; any other evaluates its
    // minterms per word.
    switch (rop3 & 0xFF) {
    case 0x00: return Run([](W, W, W) { return W(0); }, d, s, p, sp);
    case 0xFF: return Run([](W, W, W) { return ~W(0); }, d, s, p, sp);
    case 0xCC: return Run([](W, W s, W) { return s; }, d, s, p, sp);
    case 0x33: return Run([](W, W s, W) { return ~s; }, d, s, p, sp);
    case 0xF0: return Run([](W p, W, W) { return p; }, d, s, p, sp);
    case 0x0F: return Run([](W p, W, W) { return ~p; }, d, s, p, sp);
    case 0x55: return Run([](W, W, W d) { return ~d; }, d, s, p, sp);
    // 0xAA yields d itself, so the destination is left untouched.
    case 0xAA: return;
    case 0x66: return Run([](W, W s, W d) { return s ^ d; }, d, s, p, sp);
    case 0x88: return Run([](W, W s, W d) { return s & d; }, d, s, p, sp);
    case 0xEE: return Run([](W, W s, W d) { return s | d; }, d, s, p, sp);
    case 0x44: return Run([](W, W s, W d) { return s & ~d; }, d, s, p, sp);
    case 0xBB: return Run([](W, W s, W d) { return ~s | d; }, d, s, p, sp);
    case 0x11: return Run([](W, W s, W d) { return ~(s | d); }, d, s, p, sp);
    case 0x5A: return Run([](W p, W, W d) { return p ^ d; }, d, s, p, sp);
    case 0xA0: return Run([](W p, W, W d) { return p & d; }, d, s, p, sp);
    case 0xFA: return Run([](W p, W, W d) { return p | d; }, d, s, p, sp);
    case 0xC0: return Run([](W p, W s, W) { return p & s; }, d, s, p, sp);
    default: return Run([rop3](W p, W s, W d) { return Rop3Word(rop3, p, s, d); }, d, s, p, sp);
    }
}

}  // namespace

// An empty range gives count 0. Example, 1 bpp, x0 = 3, x1 = 10: bits [3, 10), first 0, count 2,
// firstMask 0x1F, lastMask 0xC0; x0 = 2, x1 = 5 fits one byte, so both masks become 0x3F & 0xF8 =
// 0x38.
ByteSpan SpanBytes(LONG x0, LONG x1, ULONG bpp) {
    ByteSpan sp;
    if (x1 <= x0) return sp;
    // The bit offsets are computed in 64 bits so x * bpp cannot overflow LONG.
    uint64_t bit0 = uint64_t(x0) * bpp, bit1 = uint64_t(x1) * bpp;
    sp.first = size_t(bit0 / 8);
    sp.count = size_t((bit1 - 1) / 8) - sp.first + 1;
    sp.firstMask = uint8_t(0xFF >> (bit0 & 7));
    sp.lastMask = (bit1 & 7) ? uint8_t(0xFF << (8 - (bit1 & 7))) : uint8_t(0xFF);
    if (sp.count == 1) sp.firstMask = sp.lastMask = uint8_t(sp.firstMask & sp.lastMask);
    return sp;
}

void CopyBits(const uint8_t* src, size_t srcBit, uint8_t* dst, size_t dstBit, size_t bits) {
    if (!bits) return;
    size_t k0 = dstBit / 8, k1 = (dstBit + bits - 1) / 8;
    uint8_t firstMask = uint8_t(0xFF >> (dstBit & 7));
    size_t endBits = (dstBit + bits) & 7;
    uint8_t lastMask = endBits ? uint8_t(0xFF << (8 - endBits)) : uint8_t(0xFF);
    if (k0 == k1) firstMask = lastMask = uint8_t(firstMask & lastMask);
    int64_t delta = int64_t(srcBit) - int64_t(dstBit);
    int64_t sFirst = int64_t(srcBit / 8), sLast = int64_t((srcBit + bits - 1) / 8);
    // Source byte i, or 0 outside the bytes the range touches (those bits are
    // masked off at the edges).
    auto at = [&](int64_t i) -> unsigned { return (i >= sFirst && i <= sLast) ? src[i] : 0u; };
    auto sourceByte = [&](size_t k, bool edge) -> uint8_t {
        // q is the source bit that lands at the first bit of destination byte k.
        int64_t q = int64_t(k) * 8 + delta;
        // Floor division, so a destination byte starting before the source gets sb = -1 and takes
        // those high bits as 0 from at(). Example, srcBit 0, dstBit 5: q = -5, sb = -1, sh = 3, so
        // byte 0 gets src[0] >> 5 in its low three bits, which firstMask 0x07 keeps.
        int64_t sb = q >= 0 ? q / 8 : -((-q + 7) / 8);
        unsigned sh = unsigned(q - sb * 8);
        if (edge) return uint8_t((at(sb) << sh) | (sh ? at(sb + 1) >> (8 - sh) : 0u));
        return uint8_t((unsigned(src[sb]) << sh) | (sh ? unsigned(src[sb + 1]) >> (8 - sh) : 0u));
    };
    dst[k0] = uint8_t((dst[k0] & ~firstMask) | (sourceByte(k0, true) & firstMask));
    if (k0 == k1) return;
    // With a byte-aligned shift the middle bytes copy straight, and memmove allows the two ranges
    // to overlap.
    if ((delta & 7) == 0) {
        if (k1 > k0 + 1) std::memmove(dst + k0 + 1, src + (int64_t(k0 + 1) * 8 + delta) / 8, k1 - k0 - 1);
    } else {
        // delta & 7 is the floor remainder even for negative delta, and subtracting it makes the
        // division exact; e.g. delta = -5 gives sh = 3 and, for k0 = 0, s = src, so dst[1] =
        // src[0] << 3 | src[1] >> 5.
        unsigned sh = unsigned(delta & 7);
        const uint8_t* s = src + (int64_t(k0 + 1) * 8 + delta - int64_t(sh)) / 8;
        for (size_t k = k0 + 1; k < k1; ++k, ++s) dst[k] = uint8_t((unsigned(s[0]) << sh) | (unsigned(s[1]) >> (8 - sh)));
    }
    // The last byte reads through at(), so a source byte past the range reads as 0.
    dst[k1] = uint8_t((dst[k1] & ~lastMask) | (sourceByte(k1, true) & lastMask));
}

void FillBytes(uint8_t* p, uint8_t v, size_t n) {
    constexpr size_t kPiece = 1024;
    // Through a pointer the compiler cannot see through, so the call stays
    // the library's (which it would otherwise expand to a string instruction).
    static void* (*const volatile fill)(void*, int, size_t) = std::memset;
    // Pieces of at most 1024 bytes: 2500 bytes go as 1024, 1024 and 452; n = 0 does nothing.
    while (n > 0) {
        const size_t piece = std::min(n, kPiece);
        fill(p, v, piece);
        p += piece;
        n -= piece;
    }
}

void FillPixels(uint8_t* row, ULONG bpp, LONG x0, LONG x1, ULONG value) {
    if (x1 <= x0) return;
    if (bpp <= 8) {
        // A byte holding the value in every pixel slot: at 4 bpp the value 0x5 gives 0x55, at 1
        // bpp any odd value gives 0xFF.
        uint8_t b = bpp == 1 ? ((value & 1) ? 0xFF : 0x00) : bpp == 4 ? uint8_t((value & 0x0F) * 0x11) : uint8_t(value);
        ByteSpan sp = SpanBytes(x0, x1, bpp);
        row[sp.first] = uint8_t((row[sp.first] & ~sp.firstMask) | (b & sp.firstMask));
        if (sp.count == 1) return;
        // count is at least 2 here, so count - 2 middle bytes is never negative.
        std::memset(row + sp.first + 1, b, sp.count - 2);
        size_t last = sp.first + sp.count - 1;
        row[last] = uint8_t((row[last] & ~sp.lastMask) | (b & sp.lastMask));
        return;
    }
    // Whole bytes per pixel: the first pixel, then doubled.
    size_t bytes = bpp / 8;
    uint8_t* p = row + size_t(x0) * bytes;
    size_t total = size_t(x1 - x0) * bytes;
    uint8_t px[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::memcpy(p, px, bytes);
    // Each pass copies what is already filled, doubling it; n never exceeds done, so source and
    // destination never overlap. Example, 24 bpp and 5 pixels (15 bytes): 3, then 6, 12, 15.
    for (size_t done = bytes; done < total;) {
        size_t n = std::min(done, total - done);
        std::memcpy(p + done, p, n);
        done += n;
    }
}

void ReadPixels(const SURFOBJ* pso, LONG x, LONG y, LONG n, ULONG* out) {
    // out is zeroed first, so columns off the surface, and whole calls on a missing or off-surface
    // row, read 0.
    std::fill(out, out + n, 0u);
    if (!pso || !pso->pvScan0 || y < 0 || y >= pso->sizlBitmap.cy) return;
    int64_t from = std::max<int64_t>(x, 0), to = std::min<int64_t>(int64_t(x) + n, pso->sizlBitmap.cx);
    if (from >= to) return;
    const uint8_t* row = RowOf(pso, y);
    // out[i] stays pixel x + i: with x = -2, n = 5 and width 10, columns 0 to 2 land in out[2..4].
    ULONG* o = out + (from - x);
    switch (pso->iBitmapFormat) {
    case BMF_1BPP:
        // Pixel i is bit 7 - (i & 7) of byte i / 8, most significant first.
        for (int64_t i = from; i < to; ++i) *o++ = (row[i >> 3] >> (7 - (i & 7))) & 1;
        break;
    case BMF_4BPP:
        // The even pixel of a byte is its high nibble.
        for (int64_t i = from; i < to; ++i) *o++ = (i & 1) ? (row[i >> 1] & 0x0F) : (row[i >> 1] >> 4);
        break;
    case BMF_8BPP:
        for (int64_t i = from; i < to; ++i) *o++ = row[i];
        break;
    case BMF_16BPP:
        for (int64_t i = from; i < to; ++i) *o++ = ULONG(row[2 * i]) | (ULONG(row[2 * i + 1]) << 8);
        break;
    case BMF_24BPP:
        for (int64_t i = from; i < to; ++i)
            *o++ = ULONG(row[3 * i]) | (ULONG(row[3 * i + 1]) << 8) | (ULONG(row[3 * i + 2]) << 16);
        break;
    case BMF_32BPP:
        for (int64_t i = from; i < to; ++i) std::memcpy(o++, row + 4 * i, 4);
        break;
    default:
        break;
    }
}

void PackPixels(uint8_t* row, ULONG bpp, LONG x, LONG n, const ULONG* values) {
    // 1 and 4 bpp rewrite only their own bits, keeping neighbouring pixels of the same byte.
    switch (bpp) {
    case 1:
        for (LONG i = 0; i < n; ++i) {
            size_t at = size_t(x + i);
            uint8_t bit = uint8_t(0x80 >> (at & 7));
            row[at >> 3] = (values[i] & 1) ? uint8_t(row[at >> 3] | bit) : uint8_t(row[at >> 3] & ~bit);
        }
        break;
    case 4:
        for (LONG i = 0; i < n; ++i) {
            size_t at = size_t(x + i);
            uint8_t& b = row[at >> 1];
            b = (at & 1) ? uint8_t((b & 0xF0) | (values[i] & 0x0F)) : uint8_t((b & 0x0F) | ((values[i] & 0x0F) << 4));
        }
        break;
    default: {
        // Other depths store bpp / 8 bytes per pixel, lowest first.
        size_t bytes = bpp / 8;
        uint8_t* p = row + size_t(x) * bytes;
        for (LONG i = 0; i < n; ++i, p += bytes) {
            ULONG v = values[i];
            for (size_t b = 0; b < bytes; ++b) p[b] = uint8_t(v >> (8 * b));
        }
        break;
    }
    }
}

void RopSpan(ULONG rop3, ULONG rop3Background, uint8_t* d, const uint8_t* s, const uint8_t* p, const uint8_t* m,
             const ByteSpan& span) {
    // An operand the operation does not read: any bytes do; the span's own
    // offsets are kept by pointing at the destination.
    if (!s) s = d;
    if (!p) p = d;
    // Without a mask, or when both operations agree, the mask cannot change the result.
    if (!m || rop3 == rop3Background) return RunRop(rop3, d, s, p, span);
    // Two operations chosen by the mask, word by word.
    auto masked = [&](uint64_t pw, uint64_t sw, uint64_t dw, uint64_t mw) {
        // Both ROP3s are evaluated in full and the mask selects bit by bit, so 0xCC over 0xAA
        // copies the source where m is set and keeps d elsewhere.
        return (Rop3Word(rop3, pw, sw, dw) & mw) | (Rop3Word(rop3Background, pw, sw, dw) & ~mw);
    };
    size_t a = span.first, n = span.count;
    if (n == 0) return;
    auto byteAt = [&](size_t i, uint8_t mask) {
        uint8_t v = uint8_t(masked(p[i], s[i], d[i], m[i]));
        d[i] = uint8_t((d[i] & ~mask) | (v & mask));
    };
    byteAt(a, span.firstMask);
    if (n == 1) return;
    size_t i = a + 1, end = a + n - 1;
    for (; i + 8 <= end; i += 8) Store(d + i, masked(Load(p + i), Load(s + i), Load(d + i), Load(m + i)));
    for (; i < end; ++i) byteAt(i, 0xFF);
    byteAt(end, span.lastMask);
}

bool SharesMemory(const SURFOBJ* a, const SURFOBJ* b) {
    auto range = [](const SURFOBJ* s, uintptr_t* lo, uintptr_t* hi) {
        uintptr_t scan0 = reinterpret_cast<uintptr_t>(s->pvScan0);
        // A negative lDelta places later rows below pvScan0; e.g. cy = 3, lDelta = -100 gives
        // [scan0 - 200, scan0 + 100).
        intptr_t last = intptr_t(s->sizlBitmap.cy - 1) * s->lDelta;
        uintptr_t rowBytes = uintptr_t(s->lDelta < 0 ? -intptr_t(s->lDelta) : s->lDelta);
        *lo = last < 0 ? scan0 + last : scan0;
        *hi = (last < 0 ? scan0 : scan0 + last) + rowBytes;
    };
    uintptr_t alo, ahi, blo, bhi;
    range(a, &alo, &ahi);
    range(b, &blo, &bhi);
    // Half-open ranges overlap exactly when each starts before the other ends.
    return alo < bhi && blo < ahi;
}

}  // namespace qx::engine::detail
