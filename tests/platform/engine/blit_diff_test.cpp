// The row-wise block transfer and stretch against their pixel-at-a-time
// references: random surfaces of every format, odd sizes and origins, all
// 256 ROP3 codes, every stretching mode, flips, masks, brushes, clip lists
// and overlapping sources must give the same bits through both.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/engine/blit.h"
#include "platform/engine/engine.h"
#include "platform/engine/stretch.h"

using namespace qx::engine;

namespace {

// The six formats Rng::Format picks from, by index 0 to 5.
constexpr ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

// A seeded Mersenne Twister, so each test replays the same cases and a failure can be reproduced;
// In includes both bounds.
class Rng {
public:
    explicit Rng(uint32_t seed) : gen_(seed) {}
    LONG In(LONG lo, LONG hi) { return std::uniform_int_distribution<LONG>(lo, hi)(gen_); }
    ULONG Bits() { return gen_(); }
    // True with the given chance in percent: In(0, 99) has 100 values, so Chance(40) is true for 0
    // to 39.
    bool Chance(int percent) { return In(0, 99) < percent; }
    ULONG Format() { return kFormats[In(0, 5)]; }

private:
    std::mt19937 gen_;
};

// The default palette of a format, or for an indexed one now and then
// random colours (so pixel 0 need not be black).
Palette SomePalette(Rng& rng, ULONG format) {
    Palette p = Palette::DefaultFor(format);
    if (p.mode == PAL_INDEXED && rng.Chance(40))
        for (ULONG& c : p.colors) c = rng.Bits() & 0xFFFFFF;
    return p;
}

void Randomize(Bitmap& bm, Rng& rng) {
    SURFOBJ* so = bm.Obj();
    auto* bytes = static_cast<uint8_t*>(so->pvBits);
    // Every byte is random, padding included, so both paths must also leave the padding bytes
    // alike.
    for (ULONG i = 0; i < so->cjBits; ++i) bytes[i] = uint8_t(rng.Bits());
}

// Copies the bytes raw, so both bitmaps must share size, format and orientation.
void CopyInto(Bitmap& to, const Bitmap& from) {
    std::memcpy(to.Obj()->pvBits, from.Obj()->pvBits, from.Obj()->cjBits);
}

// The whole bit buffer as one string, so ASSERT_EQ compares every byte.
std::string Bytes(const Bitmap& bm) {
    const SURFOBJ* so = bm.Obj();
    return std::string(static_cast<const char*>(so->pvBits), so->cjBits);
}

// Left and top may start up to 4 before the surface or 2 past it, and width and height may be zero
// or overrun it. This exercises clipping to the surface and empty rectangles.
RECTL RandomRect(Rng& rng, LONG w, LONG h) {
    LONG l = rng.In(-4, w + 2), t = rng.In(-4, h + 2);
    return RECTL{l, t, l + rng.In(0, w + 4), t + rng.In(0, h + 4)};
}

// One random transfer: the operands it uses and a text that names them for
// a failure message.
struct Case {
    std::unique_ptr<Bitmap> dst, src, mask;
    std::unique_ptr<XlateObject> xlate;
    // Backs a bare XLATEOBJ. pxlo points at it or at xlate, or stays null for no translation.
    XLATEOBJ rawXlate{};
    std::vector<ULONG> rawTable;
    XLATEOBJ* pxlo = nullptr;
    std::unique_ptr<BrushObject> brush;
    std::unique_ptr<ClipObject> clip;
    RECTL rect{};
    POINTL srcOrg{}, maskOrg{}, brushOrg{};
    ROP4 rop4 = 0;
    // The source is the destination itself, so copies within one surface are compared.
    bool overlap = false;
    std::string what;
};

// Fills c for one transfer with the given foreground ROP3. Every choice draws from rng, so the
// order of the calls fixes which cases a seed produces.
void Build(Case& c, Rng& rng, ULONG rop3) {
    ULONG dfmt = rng.Format();
    LONG w = rng.In(1, 150), h = rng.In(1, 9);
    FLONG fl = rng.Chance(50) ? BMF_TOPDOWN : 0;
    c.dst = std::make_unique<Bitmap>(w, h, dfmt, fl);
    Randomize(*c.dst, rng);
    c.what = "dst " + std::to_string(dfmt) + " " + std::to_string(w) + "x" + std::to_string(h);

    // 40% of sources share the destination's format; the rest take any format.
    ULONG sfmt = rng.Chance(40) ? dfmt : rng.Format();
    c.overlap = rng.Chance(15);
    if (!c.overlap) {
        c.src = std::make_unique<Bitmap>(rng.In(1, 150), rng.In(1, 9), sfmt, rng.Chance(50) ? BMF_TOPDOWN : 0);
        Randomize(*c.src, rng);
        c.what += " src " + std::to_string(sfmt);
    } else {
        c.what += " src=dst";
    }
    // With overlap the source is the destination, so the palettes are built for its format.
    ULONG srcFormat = c.overlap ? dfmt : sfmt;
    // Translation: none, a default XlateObject, palette to palette, a to-mono translation given
    // white or black, or a bare table.
    switch (rng.In(0, 4)) {
    case 0: break;
    case 1: c.xlate = std::make_unique<XlateObject>(); break;
    case 2:
        c.xlate = std::make_unique<XlateObject>(SomePalette(rng, srcFormat), SomePalette(rng, dfmt));
        break;
    case 3:
        c.xlate = XlateObject::ToMono(Palette::DefaultFor(srcFormat), Palette::DefaultFor(dfmt),
                                      rng.Chance(50) ? RGB(255, 255, 255) : RGB(0, 0, 0));
        break;
    default:
        // A bare table shorter than the source's values (the rest read 0).
        c.rawTable.resize(size_t(rng.In(1, 20)));
        for (ULONG& v : c.rawTable) v = rng.Bits();
        c.rawXlate.flXlate = XO_TABLE;
        c.rawXlate.cEntries = ULONG(c.rawTable.size());
        c.rawXlate.pulXlate = c.rawTable.data();
        c.pxlo = &c.rawXlate;
        break;
    }
    if (c.xlate) c.pxlo = c.xlate.get();
    c.what += " xlate " + qx::engine::detail::DescribeXlate(c.pxlo);

    ULONG bg = rop3;
    if (rng.Chance(30)) {
        c.mask = std::make_unique<Bitmap>(rng.In(1, 150), rng.In(1, 9), rng.Chance(70) ? BMF_1BPP : rng.Format());
        Randomize(*c.mask, rng);
        bg = ULONG(rng.In(0, 255));
        c.what += " mask bg " + std::to_string(bg);
    }
    // Without a mask both halves of the ROP4 are the ROP3. With one, the background half is
    // random: rop3 0xCC and bg 0x0F give 0x0FCC.
    c.rop4 = rop3 | (bg << 8);

    // Brush: two solid forms built from random values, or a random pattern of 1 to 11 by 1 to 11
    // values.
    switch (rng.In(0, 3)) {
    case 0: c.brush = std::make_unique<BrushObject>(rng.Bits(), RGB(1, 2, 3)); break;
    case 1: c.brush = std::make_unique<BrushObject>(0xFFFFFFFF, rng.Bits() & 0xFFFFFF); break;
    default: {
        LONG pw = rng.In(1, 11), ph = rng.In(1, 11);
        std::vector<ULONG> pattern(size_t(pw * ph));
        for (ULONG& v : pattern) v = rng.Bits();
        c.brush = std::make_unique<BrushObject>(pw, ph, std::move(pattern));
        break;
    }
    }
    c.brushOrg = POINTL{rng.In(-20, 20), rng.In(-20, 20)};

    // Clip: none, one random rectangle, or 2 to 5 that may overlap and lie partly off the surface.
    switch (rng.In(0, 2)) {
    case 0: break;
    case 1: c.clip = std::make_unique<ClipObject>(RandomRect(rng, w, h)); break;
    default: {
        std::vector<RECTL> rects(size_t(rng.In(2, 5)));
        for (RECTL& r : rects) r = RandomRect(rng, w, h);
        c.clip = std::make_unique<ClipObject>(std::move(rects));
        break;
    }
    }
    c.rect = RandomRect(rng, w, h);
    // Origins may be negative or past the source's size, so transfers that read outside the source
    // are compared too.
    c.srcOrg = POINTL{rng.In(-10, 40), rng.In(-3, 8)};
    c.maskOrg = POINTL{rng.In(-10, 40), rng.In(-3, 8)};
    c.what += " rect " + FormatRect(&c.rect) + " clip " + FormatClip(c.clip.get()) + " src at " +
              FormatPoint(&c.srcOrg);
}

// Ten random cases for each of the 256 ROP3 codes, 2560 in all. Each runs through the row-wise
// BltCore and the pixel-at-a-time BltCoreReference on identical copies, and the success flags and
// every byte must agree.
TEST(BlitDifferential, RowWiseMatchesThePixelReferenceBitForBit) {
    Rng rng(20261214);
    for (ULONG rop3 = 0; rop3 < 256; ++rop3) {
        for (int round = 0; round < 10; ++round) {
            Case c;
            Build(c, rng, rop3);
            // Same size, format and orientation as dst, so CopyInto can duplicate its bytes.
            Bitmap expected(c.dst->Obj()->sizlBitmap.cx, c.dst->Obj()->sizlBitmap.cy, c.dst->Obj()->iBitmapFormat,
                            c.dst->Obj()->fjBitmap & BMF_TOPDOWN);
            CopyInto(expected, *c.dst);
            SURFOBJ* src = c.overlap ? c.dst->Obj() : c.src->Obj();
            // With overlap each path reads its own destination, so the reference sees the same
            // in-place source as the row-wise path.
            SURFOBJ* refSrc = c.overlap ? expected.Obj() : c.src->Obj();
            SURFOBJ* mask = c.mask ? c.mask->Obj() : nullptr;
            bool ok = qx::engine::detail::BltCore(c.dst->Obj(), src, mask, c.clip.get(), c.pxlo, c.rect, c.srcOrg,
                                                  c.maskOrg, c.brush.get(), &c.brushOrg, c.rop4);
            bool refOk = qx::engine::detail::BltCoreReference(expected.Obj(), refSrc, mask, c.clip.get(), c.pxlo,
                                                              c.rect, c.srcOrg, c.maskOrg, c.brush.get(),
                                                              &c.brushOrg, c.rop4);
            // The case's description names its operands, so a failure can be traced without
            // rerunning.
            ASSERT_EQ(ok, refOk) << "rop3 " << rop3 << ": " << c.what;
            ASSERT_EQ(Bytes(*c.dst), Bytes(expected)) << "rop3 " << rop3 << ": " << c.what;
        }
    }
}

// Swaps the left and right or the top and bottom edges, each a quarter of the time, covering flips
// on either axis.
RECTL MaybeFlipped(Rng& rng, RECTL r) {
    if (rng.Chance(25)) std::swap(r.left, r.right);
    if (rng.Chance(25)) std::swap(r.top, r.bottom);
    return r;
}

// 1500 rounds, half of them onto 1-bit destinations. Source palettes, translation, mask, clip,
// colour adjustment, halftone origin and a mode from BLACKONWHITE to HALFTONE are all drawn at
// random.
TEST(StretchDifferential, RowWiseMatchesThePixelReferenceBitForBit) {
    Rng rng(4242);
    for (int round = 0; round < 1500; ++round) {
        ULONG dfmt = rng.Chance(50) ? BMF_1BPP : rng.Format();
        LONG w = rng.In(1, 70), h = rng.In(1, 12);
        Bitmap dst(w, h, dfmt, rng.Chance(50) ? BMF_TOPDOWN : 0), expected(w, h, dfmt, dst.Obj()->fjBitmap & BMF_TOPDOWN);
        Randomize(dst, rng);
        CopyInto(expected, dst);
        bool overlap = rng.Chance(10);
        ULONG sfmt = rng.Format();
        // No orientation flag is passed, so these sources always take the default orientation.
        Bitmap srcBitmap(rng.In(1, 40), rng.In(1, 12), sfmt);
        Randomize(srcBitmap, rng);
        SetSurfacePalette(srcBitmap.Handle(), SomePalette(rng, sfmt));
        SURFOBJ* src = overlap ? dst.Obj() : srcBitmap.Obj();
        SURFOBJ* refSrc = overlap ? expected.Obj() : srcBitmap.Obj();
        // Taken from the surface actually read, so with overlap the translation fits the
        // destination's format.
        ULONG srcFormat = src->iBitmapFormat;
        std::unique_ptr<XlateObject> xlate;
        switch (rng.In(0, 3)) {
        case 0: break;
        case 1: xlate = std::make_unique<XlateObject>(SomePalette(rng, srcFormat), SomePalette(rng, dfmt)); break;
        case 2: xlate = XlateObject::ToMono(Palette::DefaultFor(srcFormat), Palette::DefaultFor(dfmt), RGB(255, 255, 255)); break;
        default: xlate = std::make_unique<XlateObject>(); break;
        }
        std::unique_ptr<Bitmap> mask;
        if (rng.Chance(25)) {
            mask = std::make_unique<Bitmap>(rng.In(1, 40), rng.In(1, 12), BMF_1BPP);
            Randomize(*mask, rng);
        }
        std::unique_ptr<ClipObject> clip;
        if (rng.Chance(40)) {
            std::vector<RECTL> rects(size_t(rng.In(1, 3)));
            for (RECTL& r : rects) r = RandomRect(rng, w, h);
            clip = std::make_unique<ClipObject>(std::move(rects));
        }
        COLORADJUSTMENT ca{};
        ca.caContrast = SHORT(rng.In(-120, 120));
        ca.caBrightness = SHORT(rng.In(-120, 120));
        ca.caFlags = rng.Chance(30) ? CA_NEGATIVE : 0;
        // Half the rounds pass no colour adjustment at all.
        const COLORADJUSTMENT* pca = rng.Chance(50) ? &ca : nullptr;
        RECTL D = MaybeFlipped(rng, RandomRect(rng, w, h));
        LONG sw = src->sizlBitmap.cx, sh = src->sizlBitmap.cy;
        RECTL S = MaybeFlipped(rng, RECTL{rng.In(-3, sw), rng.In(-3, sh), 0, 0});
        // The source rectangle may run up to 6 past the source's size, so stretches reading past
        // its edges are covered.
        S.right = S.left + rng.In(0, sw + 6);
        S.bottom = S.top + rng.In(0, sh + 6);
        POINTL htOrg{rng.In(-9, 9), rng.In(-9, 9)}, maskOrg{rng.In(-5, 5), rng.In(-5, 5)};
        ULONG mode = ULONG(rng.In(BLACKONWHITE, HALFTONE));
        SURFOBJ* m = mask ? mask->Obj() : nullptr;
        bool ok = qx::engine::detail::StretchCore(dst.Obj(), src, m, clip.get(), xlate.get(), pca, htOrg, D, S,
                                                  maskOrg, mode);
        bool refOk = qx::engine::detail::StretchCoreReference(expected.Obj(), refSrc, m, clip.get(), xlate.get(),
                                                              pca, htOrg, D, S, maskOrg, mode);
        std::string what = "round " + std::to_string(round) + " mode " + std::to_string(mode) + " dst " +
                           std::to_string(dfmt) + " src " + std::to_string(srcFormat) + " D " + FormatRect(&D) +
                           " S " + FormatRect(&S) + (m ? " mask" : "") + (overlap ? " overlap" : "");
        ASSERT_EQ(ok, refOk) << what;
        ASSERT_EQ(Bytes(dst), Bytes(expected)) << what;
    }
}

// Each erase with a random colour must match setting every pixel of the rectangle, clipped to the
// surface, through Put, including spans that start or end mid-byte.
TEST(BlitDifferential, EraseFillsOddSpansOfEveryFormat) {
    Rng rng(7);
    for (int round = 0; round < 300; ++round) {
        ULONG fmt = rng.Format();
        LONG w = rng.In(1, 150), h = rng.In(1, 5);
        Bitmap bm(w, h, fmt), expected(w, h, fmt);
        Randomize(bm, rng);
        CopyInto(expected, bm);
        RECTL r = RandomRect(rng, w, h);
        ULONG color = rng.Bits();
        ASSERT_TRUE(EngEraseSurface(bm.Obj(), &r, color));
        for (LONG y = std::max<LONG>(r.top, 0); y < std::min(r.bottom, h); ++y)
            for (LONG x = std::max<LONG>(r.left, 0); x < std::min(r.right, w); ++x) expected.Put(x, y, color);
        ASSERT_EQ(Bytes(bm), Bytes(expected)) << "format " << fmt << " rect " << FormatRect(&r);
    }
    // Whole rows without padding, top-down and bottom-up, some rows or all.
    for (ULONG fmt : {ULONG(BMF_1BPP), ULONG(BMF_4BPP), ULONG(BMF_8BPP)})
        for (FLONG fl : {FLONG(BMF_TOPDOWN), FLONG(0)})
            for (RECTL r : {RECTL{0, 0, 64, 7}, RECTL{-3, 2, 90, 5}, RECTL{0, 4, 64, 5}}) {
                // 64 pixels fill whole bytes in the 1, 4 and 8 bit formats, so the rows carry no
                // padding. The rectangles cover all rows, rows cut off at both ends, and a single
                // row.
                Bitmap bm(64, 7, fmt, fl), expected(64, 7, fmt, fl);
                Randomize(bm, rng);
                CopyInto(expected, bm);
                ASSERT_TRUE(EngEraseSurface(bm.Obj(), &r, 1));
                for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, 7); ++y)
                    for (LONG x = 0; x < 64; ++x) expected.Put(x, y, 1);
                ASSERT_EQ(Bytes(bm), Bytes(expected)) << "format " << fmt << " rect " << FormatRect(&r);
            }
}

// 1-bit sources on a 1-bit destination drawn 1:1: where source and
// destination bits line up the rows come straight from the source, and every
// other case (shifted bits, spans leaving the source, masks, brushes,
// translations that are neither identity nor inversion, other formats) takes
// the general path. Each must give the reference's bits.
TEST(BlitDifferential, OneBitSourcesDrawnOneToOneMatchTheReference) {
    Rng rng(1248);
    // Tables for 1-bit translations: inverting maps 0 to 1 and 1 to 0, while zeros and ones send
    // every pixel to one value.
    std::vector<ULONG> invert{1, 0}, zeros{0, 0}, ones{1, 1};
    struct Translation {
        const char* name;
        std::vector<ULONG>* table;   // null: none
    } translations[] = {{"none", nullptr}, {"inverting", &invert}, {"all 0", &zeros}, {"all 1", &ones}};
    // 0xCC copies the source unchanged; the rest combine it with the destination or the brush in
    // other ways.
    const ULONG rops[] = {0xCC, 0x33, 0x66, 0x88, 0xEE, 0x44, 0x00, 0xC0 /* needs the brush */, 0xB8};
    // 4 translations, 9 rops, 4 destination offsets, 8 source offsets and 8 widths give 9216
    // transfers.
    for (const Translation& t : translations)
        for (ULONG rop3 : rops)
            for (LONG dstX : {0, 3, 8, 13})
                for (LONG srcX : {0, 3, 5, 8, 11, 16, 150, -2})
                    for (LONG width : {1, 5, 8, 9, 23, 64, 70, 130}) {
                        const LONG w = 160, h = 6;
                        Bitmap dst(w, h, BMF_1BPP, rng.Chance(50) ? BMF_TOPDOWN : 0);
                        // The source has two more rows than the destination and is 4-bit about one
                        // time in five, which must take the general path.
                        Bitmap src(w, h + 2, rng.Chance(80) ? BMF_1BPP : BMF_4BPP, rng.Chance(50) ? BMF_TOPDOWN : 0);
                        Randomize(dst, rng);
                        Randomize(src, rng);
                        Bitmap expected(w, h, BMF_1BPP, dst.Obj()->fjBitmap & BMF_TOPDOWN);
                        CopyInto(expected, dst);
                        XLATEOBJ xlate{};
                        if (t.table) {
                            xlate.flXlate = XO_TABLE;
                            xlate.cEntries = ULONG(t.table->size());
                            xlate.pulXlate = t.table->data();
                        }
                        XLATEOBJ* pxlo = t.table ? &xlate : nullptr;
                        std::unique_ptr<ClipObject> clip;
                        switch (rng.In(0, 3)) {
                        case 0: break;
                        case 1: clip = std::make_unique<ClipObject>(RECTL{rng.In(0, 20), 1, rng.In(20, 160), 5}); break;
                        case 2:
                            clip = std::make_unique<ClipObject>(
                                std::vector<RECTL>{RECTL{1, 0, 9, 3}, RECTL{17, 2, 90, 6}, RECTL{100, 0, 101, 6}});
                            break;
                        // An empty clip rectangle; the transfer must still report success.
                        default: clip = std::make_unique<ClipObject>(RECTL{0, 0, 0, 0}); break;
                        }
                        std::unique_ptr<Bitmap> mask;
                        ULONG bg = rop3;
                        if (rng.Chance(10)) {
                            mask = std::make_unique<Bitmap>(w, h, BMF_1BPP);
                            Randomize(*mask, rng);
                            // With a mask, the background half of the ROP4 is 0xAA instead of the
                            // ROP3.
                            bg = 0xAA;
                        }
                        BrushObject brush(1, RGB(255, 255, 255));
                        // Top may be -1 so a row above the surface is clipped off; the rectangle
                        // always reaches the last row.
                        const RECTL rect{dstX, rng.In(-1, 1), dstX + width, h};
                        const POINTL srcOrg{srcX, rng.In(0, 2)}, maskOrg{0, 0}, brushOrg{0, 0};
                        const ROP4 rop4 = rop3 | (bg << 8);
                        SURFOBJ* m = mask ? mask->Obj() : nullptr;
                        const bool ok = qx::engine::detail::BltCore(dst.Obj(), src.Obj(), m, clip.get(), pxlo, rect,
                                                                    srcOrg, maskOrg, &brush, &brushOrg, rop4);
                        const bool refOk = qx::engine::detail::BltCoreReference(
                            expected.Obj(), src.Obj(), m, clip.get(), pxlo, rect, srcOrg, maskOrg, &brush, &brushOrg,
                            rop4);
                        const std::string what = std::string(t.name) + " rop3 " + std::to_string(rop3) + " at " +
                                                 std::to_string(dstX) + " from " + std::to_string(srcX) + " width " +
                                                 std::to_string(width) + " clip " + FormatClip(clip.get()) +
                                                 (mask ? " masked" : "") + " src format " +
                                                 std::to_string(src.Obj()->iBitmapFormat);
                        // Every one of these transfers must succeed, even when nothing is left
                        // after clipping.
                        ASSERT_TRUE(ok) << what;
                        ASSERT_EQ(ok, refOk) << what;
                        ASSERT_EQ(Bytes(dst), Bytes(expected)) << what;
                    }
}

}  // namespace
