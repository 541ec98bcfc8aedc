// qxenginebench OPERATION VARIANT
//
// Draws once on a full label page (1248 x 2400 dots, 1 bit per pixel) so
// that an instruction counter can compare the engine's row-wise drawing with
// the pixel-at-a-time reference. OPERATION: copy (a page-sized source,
// SRCCOPY), xor (SRCINVERT), fill (an 8 x 8 pattern brush, PATCOPY), erase
// (the whole page to white). VARIANT: rows, reference, or none (the set-up
// alone, to subtract).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/blit.h"
#include "platform/engine/engine.h"

using namespace qx::engine;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qxenginebench copy|xor|fill|erase rows|reference|none\n");
        return 1;
    }
    const std::string op = argv[1], variant = argv[2];
    constexpr LONG kWidth = 1248, kHeight = 2400;
    Bitmap page(kWidth, kHeight, BMF_1BPP), source(kWidth, kHeight, BMF_1BPP);
    auto* bits = static_cast<uint8_t*>(source.Obj()->pvBits);
    uint32_t seed = 1;
    for (ULONG i = 0; i < source.Obj()->cjBits; ++i) bits[i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    std::vector<ULONG> pattern(64);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = (i / 8 + i) & 1;
    BrushObject brush(8, 8, pattern);
    RECTL all{0, 0, kWidth, kHeight};
    POINTL origin{0, 0};
    ROP4 rop = op == "copy" ? ROP4_SRCCOPY : op == "xor" ? ROP4_SRCINVERT : ROP4_PATCOPY;
    bool ok = true;
    if (variant == "none") {
    } else if (op == "erase") {
        if (variant == "rows") {
            ok = EngEraseSurface(page.Obj(), &all, 1);
        } else {
            for (LONG y = 0; y < kHeight; ++y)
                for (LONG x = 0; x < kWidth; ++x) PutPixel(page.Obj(), x, y, 1);
        }
    } else {
        auto blt = variant == "rows" ? detail::BltCore : detail::BltCoreReference;
        ok = blt(page.Obj(), source.Obj(), nullptr, nullptr, nullptr, all, origin, origin, &brush, &origin, rop);
    }
    // A checksum of the page, so the drawing cannot be left out.
    uint32_t sum = 0;
    const auto* out = static_cast<const uint8_t*>(page.Obj()->pvBits);
    for (ULONG i = 0; i < page.Obj()->cjBits; ++i) sum = sum * 31 + out[i];
    std::printf("%s %s %08x\n", op.c_str(), variant.c_str(), sum);
    return ok ? 0 : 1;
}
