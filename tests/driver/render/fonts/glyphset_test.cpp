// The Shift-JIS glyph-set resource: the committed image against its
// generator, and its layout and sample mappings.
#include "driver/render/fonts/glyphset_932.h"
#include "driver/render/fonts/fontmodule.h"
#include "driver/render/fonts/fontmodule_internal.h"
#include "platform/core/codepage.h"
#include "platform/engine/textfont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

uint32_t Read16(DWORD at) { return g_GlyphSet932[at] | g_GlyphSet932[at + 1] << 8; }

uint32_t Read32(DWORD at) { return Read16(at) | Read16(at + 2) << 16; }

constexpr DWORD kRuns = 4247;
constexpr DWORD kGlyphs = 7484;
constexpr DWORD kImageBytes = 16 + kRuns * 16 + kGlyphs * 4;

DWORD RunAt(DWORD run) { return kGlyphSetHeaderBytes + run * kGlyphRunBytes; }

// The handle of a character, found by walking the runs as the engine does.
std::optional<uint32_t> HandleOf(char16_t ch) {
    DWORD handleAt = kGlyphSetHeaderBytes + Read32(12) * kGlyphRunBytes;
    for (DWORD r = 0; r < Read32(12); ++r) {
        const uint32_t low = Read16(RunAt(r));
        const uint32_t count = Read16(RunAt(r) + 2);
        if (ch >= low && ch < low + count) return Read32(handleAt + (ch - low) * kGlyphHandleBytes);
        handleAt += count * kGlyphHandleBytes;
    }
    return std::nullopt;
}

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GlyphSet932, GeneratorReproducesCommittedFile) {
    const auto out = std::filesystem::temp_directory_path() /
                     ("glyphset_932_regen_" + std::to_string(::getpid()) + ".cpp");
    const std::string cmd = std::string("\"") + GEN_GLYPHSET + "\" \"" + out.string() + "\" 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string regenerated = Slurp(out);
    std::filesystem::remove(out);
    const std::string committed = Slurp(GLYPHSET_SOURCE);
    ASSERT_FALSE(committed.empty());
    EXPECT_TRUE(regenerated == committed)
        << "driver/render/fonts/glyphset_932.cpp differs from what tools/gen_glyphset writes now";
}

TEST(GlyphSet932, HeaderAndLayout) {
    ASSERT_EQ(g_GlyphSet932Size, kImageBytes);
    EXPECT_EQ(Read32(0), kImageBytes);  // cjThis
    EXPECT_EQ(Read32(4), 0u);           // flAccel
    EXPECT_EQ(Read32(8), kGlyphs);      // cGlyphsSupported
    EXPECT_EQ(Read32(12), kRuns);       // cRuns

    // Runs ascend, never touch (else they would be one run), hold their
    // reserved bytes and pointers as 0, and account for every glyph.
    uint32_t glyphs = 0;
    uint32_t nextFree = 0;
    for (DWORD r = 0; r < kRuns; ++r) {
        const DWORD at = RunAt(r);
        const uint32_t low = Read16(at);
        const uint32_t count = Read16(at + 2);
        ASSERT_GT(count, 0u) << "run " << r;
        ASSERT_GT(low, nextFree) << "run " << r;
        ASSERT_LE(low + count, 0x10000u) << "run " << r;
        for (DWORD i = 4; i < kGlyphRunBytes; ++i) ASSERT_EQ(g_GlyphSet932[at + i], 0) << "run " << r;
        glyphs += count;
        nextFree = low + count;
    }
    EXPECT_EQ(glyphs, kGlyphs);
}

TEST(GlyphSet932, HandlesAreCodePage932Codes) {
    // Every handle is a single byte of the glyph set's ranges or a double-byte
    // code with a valid lead and trail byte outside the user-defined area.
    for (DWORD at = kGlyphSetHeaderBytes + kRuns * kGlyphRunBytes; at < kImageBytes; at += kGlyphHandleBytes) {
        const uint32_t h = Read32(at);
        if (h <= 0xFF) {
            ASSERT_TRUE((h >= 0x20 && h <= 0x7E) || (h >= 0xA1 && h <= 0xDF)) << std::hex << h;
            continue;
        }
        const uint32_t lead = h >> 8, trail = h & 0xFF;
        ASSERT_TRUE((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) << std::hex << h;
        ASSERT_TRUE(trail >= 0x40 && trail <= 0xFC && trail != 0x7F) << std::hex << h;
        ASSERT_FALSE(h >= 0xF040 && h <= 0xF9FC) << std::hex << h;
    }
}

TEST(GlyphSet932, FirstRunIsPrintableAscii) {
    EXPECT_EQ(Read16(RunAt(0)), 0x20u);
    EXPECT_EQ(Read16(RunAt(0) + 2), 95u);
    const DWORD handles = kGlyphSetHeaderBytes + kRuns * kGlyphRunBytes;
    for (uint32_t i = 0; i < 95; ++i) EXPECT_EQ(Read32(handles + i * 4), 0x20 + i);
}

TEST(GlyphSet932, SampleMappings) {
    struct Case {
        char16_t ch;
        uint32_t handle;
    };
    const Case cases[] = {
        {u'\u3042', 0x82A0},  // hiragana a
        {u'\u2170', 0xFA40},  // small roman numeral one: 0xEEEF and 0xFA40 decode to it
        {u'\uFFE2', 0x81CA},  // fullwidth not sign: 0x81CA, 0xEEF9 and 0xFA54 decode to it
        {u'\u2252', 0x81E0},  // approximately equal: 0x81E0 and 0x8790
        {u'\uFF61', 0xA1},    // first halfwidth katakana, a single byte
        {u'\uFF9F', 0xDF},    // last halfwidth katakana
        {u'\u4E9C', 0x889F},  // first kanji of level 1
        {u'\u9ED1', 0xFC4B},  // last double-byte code
    };
    for (const Case& c : cases) {
        const auto h = HandleOf(c.ch);
        ASSERT_TRUE(h.has_value()) << std::hex << uint32_t(c.ch);
        EXPECT_EQ(*h, c.handle) << std::hex << uint32_t(c.ch);
    }
}

// A glyph's handle is what the driver's own conversion to code page 932 gives
// for its character, so the codes the engine hands back match the text the
// driver converts itself.
TEST(GlyphSet932, HandlesAgreeWithWideCharToMultiByte) {
    DWORD handleAt = kGlyphSetHeaderBytes + kRuns * kGlyphRunBytes;
    for (DWORD r = 0; r < kRuns; ++r) {
        const uint32_t low = Read16(RunAt(r));
        const uint32_t count = Read16(RunAt(r) + 2);
        for (uint32_t i = 0; i < count; ++i, handleAt += kGlyphHandleBytes) {
            const WCHAR ch = static_cast<WCHAR>(low + i);
            char out[4] = {};
            BOOL usedDefault = 0;
            const int n = WideCharToMultiByte(932, 0, &ch, 1, out, sizeof out, nullptr, &usedDefault);
            uint32_t code = 0;
            for (int k = 0; k < n; ++k) code = code << 8 | static_cast<BYTE>(out[k]);
            ASSERT_FALSE(usedDefault) << std::hex << uint32_t(ch);
            ASSERT_EQ(code, Read32(handleAt)) << std::hex << "U+" << uint32_t(ch);
        }
    }
}

TEST(GlyphSet932, LeavesOutUndecodedCharacters) {
    // Controls, the single bytes 0x7F-0xA0, and the private-use characters of
    // the user-defined area have no glyph.
    for (char16_t ch : {u'\u0000', u'\u001F', u'\u007F', u'\u0080', u'\u00A0', u'\uE000', u'\uE757', u'\uFFFF'})
        EXPECT_FALSE(HandleOf(ch).has_value()) << std::hex << uint32_t(ch);
}

// The engine searches the loaded set by halves; every character must get
// the handle the runs of the image give it, and 0 outside them.
TEST(GlyphSet932, TheEnginesSearchFindsEveryCharacterOfTheRuns) {
    std::vector<uint32_t> expected(0x10000, 0);
    DWORD handleAt = kGlyphSetHeaderBytes + kRuns * kGlyphRunBytes;
    for (DWORD r = 0; r < kRuns; ++r)
        for (uint32_t k = 0, low = Read16(RunAt(r)), count = Read16(RunAt(r) + 2); k < count; ++k) {
            expected[low + k] = Read32(handleAt);
            handleAt += kGlyphHandleBytes;
        }
    FD_GLYPHSET* set = LoadGlyphSet(g_GlyphSet932, g_GlyphSet932Size);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(qx::engine::RunsAreOrdered(set));
    for (uint32_t c = 0; c <= 0xFFFF; ++c)
        ASSERT_EQ(qx::engine::GlyphOf(set, char16_t(c), true), expected[c]) << "U+" << std::hex << c;
    qx::fonts::FontFree(set);
}

}  // namespace
