// Reading PBM, PGM and PPM files, plain and raw, into engine bitmaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qxprint/support/qxprint_fixture.h"
#include "tools/qxprint/job/pnm.h"

using namespace qxprint;

namespace {

// Parses from memory and records a test failure with the parser's message if it refuses. It
// returns img as it stands, even after a failure.
PnmImage Parse(const std::string& bytes) {
    PnmImage img;
    std::string error;
    EXPECT_TRUE(ParsePnm(bytes, &img, &error)) << error;
    return img;
}

// Every pixel value, row by row.
std::vector<ULONG> Values(const PnmImage& img) {
    // Reads pixel values through the bitmap's Get in row order.
    std::vector<ULONG> out;
    // With no bitmap the list is empty, so two failed parses compare equal.
    if (!img.bitmap) return out;
    for (uint32_t y = 0; y < img.info.height; ++y)
        for (uint32_t x = 0; x < img.info.width; ++x) out.push_back(img.bitmap->Get(LONG(x), LONG(y)));
    return out;
}

TEST(Pnm, PlainAndRawFormsGiveTheSameBitmap) {
    // 10 x 2 bitmap: the raw rows are padded to whole bytes; a set bit is
    // black, index 0 of the engine's black-and-white palette.
    const std::string plainBits = "P1\n# two rows\n10 2\n1000000001\n0 1 0 0 0 0 0 0 1 0\n";
    // Raw rows pad 10 bits to two bytes: 0x80 0x40 is 10000000 01 and 0x40 0x80 is 01000000 10,
    // the same rows as the plain form.
    const std::string rawBits = std::string("P4 10 2\n") + "\x80\x40" + "\x40\x80";
    PnmImage a = Parse(plainBits), b = Parse(rawBits);
    EXPECT_EQ(a.info.kind, PnmInfo::Kind::Bits);
    EXPECT_EQ(a.info.width, 10u);
    ASSERT_TRUE(a.bitmap && b.bitmap);
    EXPECT_EQ(a.bitmap->Obj()->iBitmapFormat, BMF_1BPP);
    // A set bit shows as index 0 and a clear bit as 1, so row 1000000001 becomes 0111111110.
    EXPECT_EQ(a.bitmap->Picture(), "0111111110\n1011111101");
    EXPECT_EQ(b.bitmap->Picture(), a.bitmap->Picture());

    // Grey with maxval 15 is scaled to 0..255 (15 -> 255, 5 -> 85).
    PnmImage g = Parse("P2 3 1 15 0 5 15");
    PnmImage rg = Parse(std::string("P5 3 1 15\n") + std::string("\x00\x05\x0f", 3));
    EXPECT_EQ(g.bitmap->Obj()->iBitmapFormat, BMF_8BPP);
    EXPECT_EQ(Values(g), (std::vector<ULONG>{0, 85, 255}));
    EXPECT_EQ(Values(rg), Values(g));

    // Pixel maps keep blue in the lowest byte.
    PnmImage c = Parse("P3\n2 1\n255\n255 0 0  1 2 3\n");
    PnmImage rc = Parse(std::string("P6 2 1 255\n") + std::string("\xff\x00\x00\x01\x02\x03", 6));
    EXPECT_EQ(c.info.kind, PnmInfo::Kind::Rgb);
    EXPECT_EQ(c.bitmap->Obj()->iBitmapFormat, BMF_24BPP);
    // Red 255, 0, 0 becomes 0xFF0000 because blue is stored in the lowest byte. ToRgb turns pixel
    // 0x010203 into 0x030201 with red lowest.
    EXPECT_EQ(Values(c), (std::vector<ULONG>{0xFF0000, 0x010203}));
    EXPECT_EQ(Values(rc), Values(c));
    EXPECT_EQ(qx::engine::SurfacePalette(c.bitmap->Obj()).ToRgb(Values(c)[1]), 0x030201u);
}

class PnmFileTest : public qxtest::QxprintFixture {};

// The second argument to ReadPnmFile is the size limit, 1 MiB here. The raw file is 90300 pixel
// bytes and the plain one is longer still.
TEST_F(PnmFileTest, FilesReadInBlocksGiveTheSameBitmapAsMemory) {
    // Both beyond one read block, so rows and numbers cross block edges.
    std::string raw = "P5 301 300 200\n", plain = "P2 173 151 255\n";
    for (int i = 0; i < 301 * 300; ++i) raw += char(i % 201);
    // After every 19th number a newline ends the line, starting with the first.
    for (int i = 0; i < 173 * 151; ++i) plain += std::to_string(i * 7 % 256) + (i % 19 ? " " : "\n");
    for (const std::string& bytes : {raw, plain}) {
        PnmImage fromFile;
        std::string error;
        ASSERT_TRUE(ReadPnmFile(Write("big.pgm", bytes), 1 << 20, &fromFile, &error)) << error;
        PnmImage fromMemory = Parse(bytes);
        // For pixel 302, raw 101 at maxval 200 gives (101 x 255 + 100) / 200 = 129, rounded to
        // nearest. The plain value 66 is already on 0..255.
        EXPECT_EQ(Values(fromFile), Values(fromMemory));
        // Pixel 302: raw 302 % 201 = 101 scaled by 255 / 200; plain 302 * 7 % 256 = 66.
        EXPECT_EQ(Values(fromFile)[302], bytes == raw ? (101u * 255 + 100) / 200 : 66u);
    }
}

// 77 dots need ceil(77 / 8) = 10 bytes a row. Only the 5 high bits of the tenth byte are pixels.
TEST(Pnm, WideRawBitmapRowsMatchThePlainForm) {
    // 77 dots: ten bytes a row, the last one padded.
    std::string raw = "P4 77 3\n", plain = "P1 77 3\n";
    for (int y = 0; y < 3; ++y)
        for (int b = 0; b < 10; ++b) {
            uint8_t byte = uint8_t(y * 37 + b * 11 + 5);
            raw += char(byte);
            // The bit < 77 bound skips the padding bits, so the plain form holds exactly 77 values
            // a row.
            for (int bit = 0; bit < 8 && b * 8 + bit < 77; ++bit) plain += (byte & (0x80 >> bit)) ? "1 " : "0 ";
        }
    EXPECT_EQ(Values(Parse(raw)), Values(Parse(plain)));
}

// The probe reads the whole file to check its pixels but keeps no bitmap. "P4 9 2" needs 2 bytes a
// row, 4 in all, so 3 are short. "P6 1 2" needs 6 and gets 5. 0x65 is 101, above maxval 100.
TEST_F(PnmFileTest, ProbeChecksTheWholeFileWithoutKeepingIt) {
    struct Case {
        std::string bytes;
        const char* error;  // null: accepted
    };
    const Case cases[] = {
        {"P4 9 2\n\xff\xff\xff\xff", nullptr},
        {"P4 9 2\n\xff\xff\xff", "pixel data short"},
        {"P6 1 2 255\n\x01\x02\x03\x04\x05", "pixel data short"},
        {"P5 2 1 100\n\x01\x65", "above maxval"},
        {"P2 2 1 100\n1 x", "malformed"},
        {"P3 1 1 9 1 2 3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        PnmInfo info;
        std::string error;
        bool ok = ProbePnmFile(Write("probe.pnm", c.bytes), 1 << 20, &info, &error);
        EXPECT_EQ(ok, c.error == nullptr) << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    PnmInfo info;
    std::string error;
    EXPECT_FALSE(ProbePnmFile(dir / "absent.pgm", 1 << 20, &info, &error));
    EXPECT_NE(error.find("no such file"), std::string::npos);
    // The limit of 8 bytes is below this 12-byte file, so it is refused before parsing.
    EXPECT_FALSE(ProbePnmFile(Write("long.pgm", "P5 1 1 255\n\x01"), 8, &info, &error));
    EXPECT_NE(error.find("too large"), std::string::npos);
}

// Raw forms need one whitespace byte after maxval, so "P5 1 1 255" with nothing after it is a
// malformed header. The width limit passes at 16384 but 16385 fails, and 16384 x 16384 is refused
// as too large. In P1 data, "2" is not a bit.
TEST(Pnm, RefusesMalformedFiles) {
    struct Case {
        std::string bytes;
        const char* fragment;
    };
    const Case cases[] = {
        {"", "magic"},
        {"P7 1 1 255\n\x01", "magic"},
        {"Q5 1 1 255\n\x01", "magic"},
        {"P51 1 255\n\x01", "malformed header"},
        {"P5 0 1 255\n", "bad width"},
        {"P5 1 0 255\n", "bad height"},
        {"P5 16385 1 255\n", "bad width"},
        {"P5 99999999999999999999 1 255\n", "bad width"},
        {"P5 16384 16384 255\n", "too large"},
        {"P5 1 1 256\n\x01", "bad maxval"},
        {"P5 1 1 0\n\x01", "bad maxval"},
        {"P5 2 1 255\n\x01", "pixel data short"},
        {"P5 1 1 255", "malformed header"},
        {"P5 1 1 100\n\xc8", "above maxval"},
        {"P2 2 1 100 5", "pixel data short"},
        {"P2 1 1 100 101", "above maxval"},
        {"P2 1 1 100 x", "malformed"},
        {"P1 2 1 1 2", "short or malformed"},
        {"P4 9 2\n\xff\xff\xff", "pixel data short"},
        {"P6 1 1 255\n\x01\x02", "pixel data short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        PnmImage img;
        std::string error;
        EXPECT_FALSE(ParsePnm(c.bytes, &img, &error));
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

}  // namespace
