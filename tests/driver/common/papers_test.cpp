/*
 * Tests the paper helpers on an image built by TwoPaperImage. They cover unit conversion of a
 * paper's seven size fields with rounding and saturation, the mapping from paper id to index, and
 * accessors that fall back to the free paper for any index outside the registered papers. Sizes
 * are in tenths of a millimetre, thousandths of an inch, or dots at the image's HeadDensity of
 * 305.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/common/papers.h"

namespace {

// An image with the two built-in papers and a free-size paper of 50 x 40 mm.
DEVMODEIMAGE TwoPaperImage() {
    DEVMODEIMAGE image;
    // Zeroing first leaves unused paper slots and all other fields at 0.
    std::memset(&image, 0, sizeof(image));
    image.prn.PaperNum = 2;
    image.prn.Papers[0] = DefaultPaperTable[0];
    image.prn.Papers[1] = DefaultPaperTable[1];
    // 305 is the dots-per-inch figure that dot conversions divide or multiply by.
    image.prn.HeadDensity = 305;
    image.dev.ext.FreePaper = DefaultPaperTable[0];
    // 500 x 400 tenths of a millimetre is the 50 x 40 mm free paper the accessor tests expect.
    image.dev.ext.FreePaper.LabelWidth = 500;
    image.dev.ext.FreePaper.LabelHeight = 400;
    return image;
}

// Setting all seven size fields to one value lets a single expected number check every field.
PAPERINFO PaperOf(int unit, SHORT v) {
    PAPERINFO p;
    std::memset(&p, 0, sizeof(p));
    p.Unit = static_cast<SHORT>(unit);
    p.LabelWidth = p.LabelHeight = p.GapSize = p.PrintableLeft = p.PrintableTop = p.PrintableWidth =
        p.PrintableHeight = v;
    return p;
}

void ExpectAllSizes(const PAPERINFO& p, int unit, int v) {
    EXPECT_EQ(p.Unit, unit);
    for (SHORT f : {p.LabelWidth, p.LabelHeight, p.GapSize, p.PrintableLeft, p.PrintableTop, p.PrintableWidth,
                    p.PrintableHeight}) {
        EXPECT_EQ(f, v);
    }
}

TEST(ConvertPaperUnit, ConvertsTheSevenSizeFields) {
    DEVMODEIMAGE image = TwoPaperImage();
    struct Case {
        int from;
        SHORT value;
        int to;
        int expectedUnit;
        int expected;
    } cases[] = {
        {UNIT_MM, 630, UNIT_INCH, UNIT_INCH, 2480},  // (630000 + 127) / 254
        {UNIT_INCH, 2480, UNIT_MM, UNIT_MM, 630},    // (629920 + 500) / 1000
        {UNIT_MM, 630, UNIT_DOT, UNIT_DOT, 756},     // 192150 / 254
        {UNIT_INCH, 2480, UNIT_DOT, UNIT_DOT, 756},  // (756400 + 500) / 1000
        {UNIT_DOT, 756, UNIT_MM, UNIT_DOT, 756},     // dots are never converted
        {UNIT_MM, 630, UNIT_MM, UNIT_MM, 630},
        {UNIT_MM, 630, UNIT_PLAIN, UNIT_MM, 630},    // unknown target: unchanged
    };
    for (const Case& c : cases) {
        PAPERINFO p = PaperOf(c.from, c.value);
        ConvertPaperUnit(&p, &image, c.to);
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
        ExpectAllSizes(p, c.expectedUnit, c.expected);
    }
    // Non-size fields such as PaperKind and Yoshi must survive a conversion unchanged.
    PAPERINFO p = PaperOf(UNIT_MM, 630);
    p.PaperKind = 4;
    p.Yoshi = 1;
    ConvertPaperUnit(&p, &image, UNIT_INCH);
    EXPECT_EQ(p.PaperKind, 4);
    EXPECT_EQ(p.Yoshi, 1);
}

// A stored size too large (or small) for its field after conversion stays at
// the field's limit instead of wrapping to the other sign.
TEST(ConvertPaperUnit, ResultsSaturateInsteadOfWrapping) {
    // 32767 tenths of a millimetre would be 32767 * 305 / 254 = 39346 dots, which is beyond SHORT,
    // so the result is clamped at 32767.
    DEVMODEIMAGE image = TwoPaperImage();
    struct Case {
        int from;
        SHORT value;
        int to;
        int expected;
    } cases[] = {
        {UNIT_MM, 32767, UNIT_DOT, 32767},    // 39346 dots
        {UNIT_MM, -32768, UNIT_DOT, -32768},  // -39347 dots
        {UNIT_MM, 32767, UNIT_INCH, 32767},   // 129004 thousandths
        {UNIT_MM, 27000, UNIT_DOT, 32421},    // fits: 8235000 / 254
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.from << "->" << c.to);
        PAPERINFO p = PaperOf(c.from, c.value);
        ConvertPaperUnit(&p, &image, c.to);
        ExpectAllSizes(p, c.to, c.expected);
    }
}

TEST(ConvertPaperUnit, ToMillimetresAlsoConvertsDots) {
    DEVMODEIMAGE image = TwoPaperImage();
    PAPERINFO p = PaperOf(UNIT_DOT, 756);
    ConvertPaperToMM(&p, &image);
    // Dots to millimetres rounds: 756 * 254 = 192024, plus 152 gives 192176, and 192176 / 305 =
    // 630.
    ExpectAllSizes(p, UNIT_MM, 630);  // (756 * 254 + 152) / 305 = 630
    p = PaperOf(UNIT_INCH, 2480);
    ConvertPaperToMM(&p, &image);
    ExpectAllSizes(p, UNIT_MM, 630);
}

TEST(PaperIndex, FollowsPaperIdNumbering) {
    DEVMODEIMAGE image = TwoPaperImage();
    // The count is the two registered papers plus the free paper.
    EXPECT_EQ(GetPaperCount(&image), 3);
    // As tested, id 257 maps to the free paper at index PaperNum (2), and ids 258, 259 and 261 map
    // to id - 258. Ids 256 and 262 give -1.
    EXPECT_EQ(GetPaperIndex(&image, 257), 2);
    EXPECT_EQ(GetPaperIndex(&image, 258), 0);
    EXPECT_EQ(GetPaperIndex(&image, 259), 1);
    EXPECT_EQ(GetPaperIndex(&image, 261), 3);
    EXPECT_EQ(GetPaperIndex(&image, 262), -1);
    EXPECT_EQ(GetPaperIndex(&image, 256), -1);
}

TEST(PaperAccessors, IndexesOutsideTheRegisteredPapersSelectTheFreePaper) {
    DEVMODEIMAGE image = TwoPaperImage();
    // Every index here, negative or past the registered papers, reads the free paper's 500 x 400
    // and its name.
    for (int index : {2, 3, -1, 25, 1000}) {
        SCOPED_TRACE(index);
        int w = 0, l = 0;
        GetPaperSize(&image, index, &w, &l);
        EXPECT_EQ(w, 500);
        EXPECT_EQ(l, 400);
        WCHAR name[32];
        GetPaperName(&image, index, name);
        EXPECT_EQ(std::u16string(name), FreePaperName);
    }
    // A stored PaperID beyond the registered papers.
    image.dev.ext.PaperID = 300;
    PAPERINFO current;
    GetCurrentPaper(&current, &image);
    EXPECT_EQ(current.LabelWidth, 500);
    // PaperNum larger than the array still never reaches past it.
    image.prn.PaperNum = 30;
    int w = 0, l = 0;
    GetPaperSize(&image, 25, &w, &l);
    EXPECT_EQ(w, 500);
}

TEST(PaperAccessors, RegisteredPaperSizesAreInTenthMillimetres) {
    DEVMODEIMAGE image = TwoPaperImage();
    int w = 0, l = 0;
    GetPaperSize(&image, 1, &w, &l);
    EXPECT_EQ(w, 1070);
    EXPECT_EQ(l, 2000);

    image.prn.Papers[1].Unit = UNIT_INCH;
    image.prn.Papers[1].LabelWidth = 2480;
    image.prn.Papers[1].LabelHeight = 1000;
    // Inch sizes come back in tenths of a millimetre: 2480 * 254 = 629920, and (629920 + 500) /
    // 1000 = 630.
    GetPaperSize(&image, 1, &w, &l);
    EXPECT_EQ(w, 630);
    EXPECT_EQ(l, 254);  // (254000 + 500) / 1000

    image.prn.Papers[1].Unit = UNIT_DOT;
    image.prn.Papers[1].LabelWidth = 756;
    image.prn.Papers[1].LabelHeight = 305;
    // Dots convert at HeadDensity 305: 756 gives 630, and 305 dots give 254.
    GetPaperSize(&image, 1, &w, &l);
    EXPECT_EQ(w, 630);
    EXPECT_EQ(l, 254);  // one inch of dots
}

TEST(PaperAccessors, NameIsCutTo31CharactersEvenWithoutTerminator) {
    DEVMODEIMAGE image = TwoPaperImage();
    for (WCHAR& c : image.prn.Papers[0].PaperName) c = u'N';  // no terminator in the field
    WCHAR name[32];
    // The 0xff fill makes the check fail unless GetPaperName writes its own terminator after 31
    // characters.
    std::memset(name, 0xff, sizeof(name));
    GetPaperName(&image, 0, name);
    EXPECT_EQ(std::u16string(name), std::u16string(31, u'N'));
    GetPaperName(&image, 1, name);
    EXPECT_EQ(std::u16string(name), u"標準ラベル２ 107 x 200 mm");
}

}  // namespace
