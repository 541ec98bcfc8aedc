// The built-in device-font tables: rows, attributes, widths, cells, codes,
// and the stored layout of the entry record.
#include "driver/render/fonts/devfont_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Reads the face name by byte offset from the start of the entry instead of through the member, so
// no pointer or reference to a field of the packed record is formed. The returned string ends at
// the first zero character in the copied array.
std::u16string FaceOf(const DEVFONTENTRY& e) {
    WCHAR name[kFaceNameChars];
    std::memcpy(name, reinterpret_cast<const BYTE*>(&e) + offsetof(DEVFONTENTRY, FaceName), sizeof name);
    return std::u16string(name, std::char_traits<char16_t>::length(name));
}

// Fields of the packed entry are copied before gtest binds references to them.
template <typename T>
T Val(T v) {
    return v;
}

// The code field is a fixed kFontCodeBytes array with no required terminator. strnlen stops at the
// first zero or at the end of the field, so a code that fills every byte is still read within the
// array. For example, "X80" followed by zeros gives "X80".
std::string CodeOf(const char (&code)[kFontCodeBytes]) { return std::string(code, strnlen(code, kFontCodeBytes)); }

// One expected row of DevFontTable: the index it sits at, then the Id, Flag, face and horizontal
// and vertical codes that row must hold.
struct RowCase {
    size_t index;
    WORD id;
    WORD flag;
    const char16_t* face;
    const char* horz;
    const char* vert;
};

// In every sampled row the Id is the index plus one, the Kind is resident and CodeCount is 0. Rows
// 21 to 25 pair an upper-case horizontal code with a lower-case vertical one. The sampled rows 26
// to 35 use a single code for both directions and have Flag 3 instead of 1.
TEST(DevFontTable, RowsMatchTheResidentFontList) {
    const RowCase cases[] = {
        {0, 1, 1, u"ZEPA X20P", "X20", "X20"},
        {4, 5, 1, u"ZEPA X24P", "X24", "X24"},
        {5, 6, 1, u"ZEPA X80P", "X80", "X80"},
        {14, 15, 1, u"ZEPA X89P", "X89", "X89"},
        {15, 16, 1, u"ZEPA X20", "X20", "X20"},
        {20, 21, 1, u"ZEPA OCR-B", "OB", "OB"},
        {21, 22, 1, u"ZEPA 漢字 16", "K8", "k8"},
        {22, 23, 1, u"ZEPA 漢字 24", "K9", "k9"},
        {25, 26, 1, u"ZEPA 漢字 40", "KD", "kD"},
        {26, 27, 3, u"ZEPA 漢字(横書)16", "K8", "K8"},
        {28, 29, 3, u"ZEPA 漢字(横書)22", "KA", "KA"},
        {31, 32, 3, u"ZEPA 漢字(縦書)16", "k8", "k8"},
        {35, 36, 3, u"ZEPA 漢字(縦書)40", "kD", "kD"},
        {36, 37, 1, u"ZEPA X1", "X1", "X1"},
        {38, 39, 1, u"ZEPA X3", "X3", "X3"},
        {39, 40, 1, u"ZEPA WB", "WB", "WB"},
        {40, 41, 1, u"ZEPA WL", "WL", "WL"},
        {41, 42, 1, u"ZEPA X80", "X80", "X80"},
        {50, 51, 1, u"ZEPA X89", "X89", "X89"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.index);
        // The row is copied to a local first, so Val and FaceOf work on the copy and not on the
        // table.
        const DEVFONTENTRY e = DevFontTable[c.index];
        EXPECT_EQ(Val(e.Id), c.id);
        EXPECT_EQ(Val(e.Flag), c.flag);
        EXPECT_EQ(FaceOf(e), c.face);
        EXPECT_EQ(Val(e.Kind), FONTKIND_RESIDENT);
        EXPECT_EQ(CodeOf(e.HorzCode), c.horz);
        EXPECT_EQ(CodeOf(e.VertCode), c.vert);
        EXPECT_EQ(Val(e.CodeCount), 0u);
    }
}

// Each of the kDevFontRows rows adds 1 only when its Flag is exactly 1, so rows with Flag 3 and
// the end row's Flag 4 are not counted. Row 51 ends the table with Id 0xFFFF and Flag 4.
TEST(DevFontTable, FortyOneOwnFontsThenTheEndRow) {
    size_t own = 0;
    for (size_t i = 0; i < kDevFontRows; ++i) own += DevFontTable[i].Flag == 1;
    EXPECT_EQ(own, 41u);
    EXPECT_EQ(Val(DevFontTable[51].Id), 0xFFFF);
    EXPECT_EQ(Val(DevFontTable[51].Flag), 4);
}

// The two control entries differ only in face and Kind. Both have Id 0, Flag 1 and empty codes,
// and an end row follows them in the same form as in the main table. The single fallback entry has
// Id 0, Flag 1 and Kind 0.
TEST(DevFontTable, ControlAndFallbackEntries) {
    EXPECT_EQ(FaceOf(ControlFontTable[0]), u"ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)");
    EXPECT_EQ(Val(ControlFontTable[0].Kind), 0x2010);
    EXPECT_EQ(FaceOf(ControlFontTable[1]), u"ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)");
    EXPECT_EQ(Val(ControlFontTable[1].Kind), 0x4010);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Val(ControlFontTable[i].Id), 0);
        EXPECT_EQ(Val(ControlFontTable[i].Flag), 1);
        // Only the first byte of each code is checked; a zero there makes the code empty for
        // CodeOf and for any reader that stops at a terminator.
        EXPECT_EQ(ControlFontTable[i].HorzCode[0], 0);
        EXPECT_EQ(ControlFontTable[i].VertCode[0], 0);
    }
    EXPECT_EQ(Val(ControlFontTable[2].Id), 0xFFFF);
    EXPECT_EQ(Val(ControlFontTable[2].Flag), 4);

    EXPECT_EQ(Val(FallbackFontEntry.Id), 0);
    EXPECT_EQ(Val(FallbackFontEntry.Flag), 1);
    EXPECT_EQ(FaceOf(FallbackFontEntry), u"");
    EXPECT_EQ(Val(FallbackFontEntry.Kind), 0);
    EXPECT_EQ(FallbackFontEntry.HorzCode[0], 0);
}

// The entry is stored with the packed little-endian layout that records in
// the font tables have.
TEST(DevFontTable, EntryBytesFollowTheStoredLayout) {
    // 146 bytes cover the whole entry: the last field checked, RecordSize, starts at 138 and is 8
    // bytes long. Id is at 0 and Flag at 2, each stored low byte first. The face starts at 4 as
    // two-byte characters, so character 5 (after the five characters "ZEPA ") lies at 4 + 5 × 2 =
    // 14 and 15. The 8-byte codes are at 74 and 82.
    BYTE raw[146];
    std::memcpy(raw, &DevFontTable[21], sizeof raw);  // "ZEPA 漢字 16"
    EXPECT_EQ(raw[0], 22);
    EXPECT_EQ(raw[1], 0);
    EXPECT_EQ(raw[2], 1);
    EXPECT_EQ(raw[4], 'Z');
    EXPECT_EQ(raw[5], 0);
    EXPECT_EQ(raw[14], 0x22);  // U+6F22 at character 5, low byte first
    EXPECT_EQ(raw[15], 0x6F);
    EXPECT_EQ(raw[68], 1);
    // The literal supplies "K8" and six zero bytes, so the eight bytes after the code's text must
    // also be zero.
    EXPECT_EQ(std::memcmp(raw + 74, "K8\0\0\0\0\0\0", 8), 0);
    EXPECT_EQ(std::memcmp(raw + 82, "k8\0\0\0\0\0\0", 8), 0);

    // The unaligned 64-bit fields round-trip through memcpy.
    DEVFONTENTRY e = DevFontTable[0];
    const ULONGLONG size = 686, attr = 146;
    // Offsets 138 and 90 are not multiples of 8, so these fields sit unaligned in the packed
    // record. The two values are distinct, so if the offsets of RecordSize and AttrOffset were
    // swapped the reads below would show it.
    std::memcpy(reinterpret_cast<BYTE*>(&e) + 138, &size, 8);
    std::memcpy(reinterpret_cast<BYTE*>(&e) + 90, &attr, 8);
    EXPECT_EQ(Val(e.RecordSize), 686u);
    EXPECT_EQ(Val(e.AttrOffset), 146u);
}

// Per-id expectations. Values shared by every row (Family 0x20, Weight 400, Italic 0, FirstChar
// 32) are checked as constants in the loop instead.
struct AttrCase {
    WORD id;
    WORD resolution;
    BYTE pitch;
    BYTE charSet;
    WORD ascent, height, avg, max;
    WORD extra;
    BYTE last;
    WORD doubleByte;
};

TEST(FontAttrTable, RowsMatchTheResidentFontList) {
    const AttrCase cases[] = {
        {1, 0, 2, 128, 7, 9, 5, 10, 0, 223, 0},
        {3, 0, 2, 128, 19, 22, 17, 34, 2, 223, 0},
        {5, 0, 2, 128, 34, 42, 26, 52, 6, 223, 0},
        {6, 305, 2, 128, 38, 42, 38, 42, 0, 223, 0},
        {13, 305, 2, 128, 69, 89, 89, 89, 0, 223, 0},
        {15, 305, 2, 128, 228, 296, 296, 296, 0, 223, 0},
        {17, 0, 1, 128, 13, 17, 17, 20, 0, 223, 0},
        {20, 0, 1, 128, 34, 42, 48, 52, 6, 223, 0},
        {21, 305, 1, 0, 35, 36, 30, 30, 0, 92, 0},
        {22, 0, 1, 128, 16, 16, 8, 16, 0, 223, 1},
        {23, 0, 1, 128, 24, 24, 12, 24, 1, 223, 1},
        {29, 0, 1, 128, 22, 22, 11, 22, 0, 223, 1},
        {36, 0, 1, 128, 40, 40, 20, 40, 1, 223, 1},
        {37, 305, 1, 128, 75, 75, 30, 32, 0, 223, 0},
        {39, 305, 1, 128, 32, 32, 20, 20, 0, 223, 0},
        {41, 0, 1, 128, 28, 52, 28, 30, 0, 223, 0},
        {42, 305, 1, 128, 38, 42, 32, 42, 0, 223, 0},
        {43, 305, 1, 128, 46, 48, 46, 48, 0, 223, 0},
        {51, 305, 1, 128, 228, 296, 296, 296, 0, 223, 0},
    };
    for (const AttrCase& c : cases) {
        SCOPED_TRACE(c.id);
        // FontAttrTable is indexed by id minus one, so id 1 is row 0; the cases only use ids from
        // 1 upward.
        const FONTATTR& a = FontAttrTable[c.id - 1];
        EXPECT_EQ(a.Id, c.id);
        EXPECT_EQ(a.Resolution, c.resolution);
        EXPECT_EQ(a.Pitch, c.pitch);
        EXPECT_EQ(a.Family, 0x20);
        EXPECT_EQ(a.CharSet, c.charSet);
        EXPECT_EQ(a.Weight, 400);
        EXPECT_EQ(a.Italic, 0);
        EXPECT_EQ(a.ExtraHeight, c.extra);
        EXPECT_EQ(a.Ascent, c.ascent);
        EXPECT_EQ(a.Height, c.height);
        EXPECT_EQ(a.AvgWidth, c.avg);
        EXPECT_EQ(a.MaxWidth, c.max);
        EXPECT_EQ(a.FirstChar, 32);
        // Rows with CharSet 128 end at 223. Id 21, the only listed row with CharSet 0, ends at 92.
        EXPECT_EQ(a.LastChar, c.last);
        EXPECT_EQ(a.DoubleByte, c.doubleByte);
    }
    // Row 51 is the end row, marked by Id 0xFFFF.
    EXPECT_EQ(FontAttrTable[51].Id, 0xFFFF);
}

// Checks an attribute record that has no table row: Id, Resolution and ExtraHeight are 0 and the
// character range is the full 0 to 255. The caller supplies the metrics.
void ExpectFixedAttr(const FONTATTR& a, BYTE pitch, BYTE charSet, WORD ascent, WORD height, WORD avg, WORD max,
                     WORD doubleByte) {
    EXPECT_EQ(a.Id, 0);
    EXPECT_EQ(a.Resolution, 0);
    EXPECT_EQ(a.Pitch, pitch);
    EXPECT_EQ(a.Family, 0x20);
    EXPECT_EQ(a.CharSet, charSet);
    EXPECT_EQ(a.Weight, 400);
    EXPECT_EQ(a.Italic, 0);
    EXPECT_EQ(a.ExtraHeight, 0);
    EXPECT_EQ(a.Ascent, ascent);
    EXPECT_EQ(a.Height, height);
    EXPECT_EQ(a.AvgWidth, avg);
    EXPECT_EQ(a.MaxWidth, max);
    EXPECT_EQ(a.FirstChar, 0);
    EXPECT_EQ(a.LastChar, 255);
    EXPECT_EQ(a.DoubleByte, doubleByte);
}

// The control and fallback records hold the same values. The record for ids with bit 0x2000
// differs in pitch 2, character set 0 and DoubleByte 0.
TEST(FontAttrTable, FixedAttributes) {
    {
        SCOPED_TRACE("control");
        ExpectFixedAttr(ControlFontAttr, 1, 128, 33, 33, 22, 33, 1);
    }
    {
        SCOPED_TRACE("fallback");
        ExpectFixedAttr(FallbackFontAttr, 1, 128, 33, 33, 22, 33, 1);
    }
    {
        SCOPED_TRACE("id with 0x2000");
        ExpectFixedAttr(OutlineIdFontAttr, 2, 0, 40, 50, 17, 30, 0);
    }
}

TEST(FontAttrTable, LookupByIdAndResolution) {
    // Rows for any resolution answer at every resolution.
    EXPECT_EQ(&LookupFontAttr(1, 203), &FontAttrTable[0]);
    EXPECT_EQ(&LookupFontAttr(41, 609), &FontAttrTable[40]);
    // Rows held for 305 dpi answer only at 305; elsewhere the fallback.
    EXPECT_EQ(&LookupFontAttr(6, 305), &FontAttrTable[5]);
    // These rows all have Resolution 305. Asked at 203, each lookup gives metrics 33, 33, 22, 33
    // and character set 128. Those values are shared by FallbackFontAttr and ControlFontAttr; the
    // loop checks values, not the address.
    for (WORD id : {6, 15, 21, 37, 39, 42, 51}) {
        SCOPED_TRACE(id);
        const FONTATTR& a = LookupFontAttr(id, 203);
        EXPECT_EQ(a.Ascent, 33);
        EXPECT_EQ(a.Height, 33);
        EXPECT_EQ(a.AvgWidth, 22);
        EXPECT_EQ(a.MaxWidth, 33);
        EXPECT_EQ(a.CharSet, 128);
    }
    // Ids without a row, and ids with 0x2000 set.
    EXPECT_EQ(&LookupFontAttr(0, 305), &FallbackFontAttr);
    EXPECT_EQ(&LookupFontAttr(52, 305), &FallbackFontAttr);
    EXPECT_EQ(&LookupFontAttr(4096, 305), &FallbackFontAttr);
    EXPECT_EQ(&LookupFontAttr(0x2001, 305), &OutlineIdFontAttr);
    EXPECT_EQ(&LookupFontAttr(0x2000, 203), &OutlineIdFontAttr);
}

// Widths are indexed by the character's byte value. In the sampled fonts, codes below 0x20, codes
// from 0x80 to 0x9F and codes above 0xDF have width 0.
TEST(WidthTables, ProportionalFonts) {
    struct Case {
        WORD id;
        int code;
        WORD width;
    };
    const Case cases[] = {
        {1, 0x20, 3},  {1, 0x21, 1},  {1, 0x7F, 5},  {1, 0xA0, 5},  {1, 0xDF, 3},  {2, 0x40, 16},
        {2, 0x77, 14}, {3, 0xC9, 29}, {4, 0x7F, 48}, {4, 0xCE, 41}, {5, 0x20, 24}, {5, 0xDF, 9},
        {5, 0x49, 4},  {1, 0x1F, 0},  {3, 0x80, 0},  {3, 0x9F, 0},  {5, 0xE0, 0},  {5, 0xFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "id " << c.id << " code " << c.code);
        // For each of these ids, the table returned carries the same Id that was asked for.
        const WIDTHTABLE& t = LookupWidthTable(c.id);
        EXPECT_EQ(t.Id, c.id);
        EXPECT_EQ(t.Widths[c.code], c.width);
    }
}

// Ids 6 and 15 hold widths for the same 16 codes only: the comma, the ten digits, A to C, 0x5C and
// the tilde.
TEST(WidthTables, NumeralFonts) {
    const int codes[16] = {',', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 0x5C, '~'};
    const WORD id6[16] = {9, 28, 23, 28, 28, 30, 28, 28, 27, 28, 28, 33, 26, 24, 35, 34};
    const WORD id15[16] = {41, 118, 79, 112, 115, 127, 115, 117, 118, 119, 116, 135, 108, 83, 138, 141};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(LookupWidthTable(6).Widths[codes[i]], id6[i]) << codes[i];
        EXPECT_EQ(LookupWidthTable(15).Widths[codes[i]], id15[i]) << codes[i];
    }
    // Indexing with BYTE avoids a negative index from a plain char.
    EXPECT_EQ(LookupWidthTable(10).Widths[BYTE{','}], 15);
    EXPECT_EQ(LookupWidthTable(14).Widths[BYTE{'8'}], 101);
    // Every other code is 0.
    int nonZero = 0;
    // All 256 slots of id 9 are scanned; exactly 16 are non-zero, the same count as the numeral
    // codes above.
    for (int code = 0; code < 256; ++code) nonZero += LookupWidthTable(9).Widths[code] != 0;
    EXPECT_EQ(nonZero, 16);
    EXPECT_EQ(LookupWidthTable(9).Widths[BYTE{'D'}], 0);
    EXPECT_EQ(LookupWidthTable(9).Widths[BYTE{' '}], 0);
}

// Ids with no width row get the end row, whose Id is 0xFFFF and whose widths are all zero, so a
// caller reads width 0 rather than getting no table. ASSERT stops at the first non-zero width
// instead of reporting up to 256 failures per id.
TEST(WidthTables, IdsWithoutARowGetTheEndRow) {
    for (WORD id : {0, 16, 22, 51, 4096}) {
        const WIDTHTABLE& t = LookupWidthTable(id);
        EXPECT_EQ(t.Id, 0xFFFF) << id;
        for (WORD w : t.Widths) ASSERT_EQ(w, 0) << id;
    }
}

// Size codes map to a cell width and height. The known codes are scattered, among them 128 and
// 1024, and a code with no cell, such as 0, 3 or 2048, gives nullptr.
TEST(ResidentCells, SizeCodes) {
    struct Case {
        WORD size, width, height;
    };
    const Case cases[] = {{1, 5, 9},     {8, 30, 75},   {16, 12, 30},   {33, 18, 30},
                          {40, 296, 296}, {41, 30, 36}, {128, 24, 24}, {1024, 40, 40}};
    for (const Case& c : cases) {
        const RESIDENTCELL* cell = LookupResidentCell(c.size);
        // ASSERT ends this test before the cell is dereferenced when no cell is found.
        ASSERT_NE(cell, nullptr) << c.size;
        EXPECT_EQ(cell->Width, c.width) << c.size;
        EXPECT_EQ(cell->Height, c.height) << c.size;
    }
    for (WORD size : {0, 3, 42, 63, 2048, 0xFFFF}) EXPECT_EQ(LookupResidentCell(size), nullptr) << size;
}

// Entries 2 and 3 differ only in letter case, so EXPECT_STREQ, which is case-sensitive, tells them
// apart.
TEST(OutlineFontCodes, ByPosition) {
    EXPECT_STREQ(OutlineFontCodes[0], "RDA");
    EXPECT_STREQ(OutlineFontCodes[1], "RDB");
    EXPECT_STREQ(OutlineFontCodes[2], "RDj");
    EXPECT_STREQ(OutlineFontCodes[3], "RDJ");
}

}  // namespace
