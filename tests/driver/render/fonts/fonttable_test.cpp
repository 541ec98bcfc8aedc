// The device-font tables: built-in, create, download and control fonts, the
// TrueType faces that printer fonts replace, the lookups and the text queues.
#include "tests/driver/render/fonts/font_fixture.h"

#include "platform/core/memory.h"

namespace qxtest {
namespace {

using FontTable = FontModuleFixture;

// Copies a field of a packed record before it is compared.
template <class T>
T Val(T v) {
    return v;
}

std::string Code(const char* code) { return std::string(code, strnlen(code, kFontCodeBytes)); }

TEST_F(FontTable, WithoutPrinterDataHoldsTheResidentAndControlFonts) {
    // Open reads no printer data here, so the table holds the built-in rows and the control fonts.
    ASSERT_TRUE(Open());
    // The 43 rows are the 41 own rows followed by 2 control fonts.
    ASSERT_EQ(Count(), 43);
    // The 41 own rows in table order: ids 1-26 and 37-51.
    std::vector<WORD> ids;
    // Entry takes a table index, while Id is the stored font id. Ids 27-36 are absent, so index 26
    // carries id 37.
    for (WORD i = 0; i < 41; ++i) ids.push_back(Entry(i).Id);
    std::vector<WORD> expected;
    for (WORD id = 1; id <= 26; ++id) expected.push_back(id);
    for (WORD id = 37; id <= 51; ++id) expected.push_back(id);
    EXPECT_EQ(ids, expected);

    DEVFONTENTRY first = Entry(0);
    EXPECT_EQ(Face(0), u"ZEPA X20P");
    EXPECT_EQ(Code(first.HorzCode), "X20");
    EXPECT_EQ(Val(first.Kind), FONTKIND_RESIDENT);
    EXPECT_EQ(Val(first.AttrOffset), 146u);
    EXPECT_EQ(Val(first.WidthOffset), 172u);
    EXPECT_EQ(Val(first.RecordSize), 686u);
    // Consecutive records lie exactly RecordSize apart, so a record's stored size must match the
    // spacing the offset lookup uses.
    EXPECT_EQ(FontTableRecordOffset(module.DeviceTable, 1) - FontTableRecordOffset(module.DeviceTable, 0), 686u);
    FONTATTR a = Attr(0);
    EXPECT_EQ(std::vector<int>({a.Ascent, a.Height, a.AvgWidth, a.MaxWidth, a.CharSet, a.Pitch}),
              std::vector<int>({7, 9, 5, 10, 128, 2}));
    WIDTHTABLE w{};
    // Widths are indexed by character code: 'A' (0x41) is 5 dots and 'I' (0x49) is 1.
    ASSERT_TRUE(GetFontWidths(&module, &w, 0));
    EXPECT_EQ(w.Widths[0x41], 5);
    EXPECT_EQ(w.Widths[0x49], 1);

    // Index 41 is the first row after the own rows, so the first control font sits there when no
    // created or downloaded fonts exist.
    EXPECT_EQ(Face(41), u"ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)");
    EXPECT_EQ(Val(Entry(41).Kind), 0x2010);
    EXPECT_EQ(Val(Entry(42).Kind), 0x4010);
    EXPECT_EQ(Val(Entry(42).RecordSize), 172u);
    // The second control font's record is only 172 bytes, and GetFontWidths reports false for it.
    EXPECT_FALSE(GetFontWidths(&module, &w, 42));
    FONTATTR c = Attr(42);
    // This control font is double-byte and spans codes 0-255.
    EXPECT_EQ(std::vector<int>({c.Ascent, c.Height, c.AvgWidth, c.MaxWidth, c.FirstChar, c.LastChar, c.DoubleByte}),
              std::vector<int>({33, 33, 22, 33, 0, 255, 1}));

    // No "Barcode Truetype Font": that table is absent; the outline table
    // has the four default faces with their codes.
    EXPECT_EQ(module.BarcodeTTTable, nullptr);
    // With no printer data the outline table is still built, holding four default faces.
    ASSERT_NE(module.OutlineTable, nullptr);
    const char* codes[] = {"RDA", "RDB", "RDj", "RDJ"};
    const char16_t* faces[] = {u"CG Times", u"CG Triumvirate", u"HG明朝L", u"HGゴシックB"};
    for (WORD i = 0; i < 4; ++i) {
        // Outline rows are addressed by OR-ing kFontIdOutline with the row number, not by table
        // index.
        DEVFONTENTRY e = Entry(kFontIdOutline | i);
        EXPECT_EQ(Face(kFontIdOutline | i), faces[i]);
        EXPECT_EQ(Code(e.HorzCode), codes[i]);
        // The two Latin faces have kind 0x40 and the two Japanese faces 0x840.
        EXPECT_EQ(Val(e.Kind), i < 2 ? 0x40 : 0x840) << i;
        EXPECT_EQ(Val(e.RecordSize), 182u);
    }
    // A fifth outline row does not exist, so the record lookup returns null.
    EXPECT_EQ(GetFontRecord(&module, kFontIdOutline | 4), nullptr);
}

TEST_F(FontTable, ResolutionChoosesTheAttributeRow) {
    struct Case {
        SHORT dpi;
        // Indices 0, 5, 20 and 26 name the rows of these four fonts.
        WORD index;  // X20P, X80P, OCR-B, X1
        std::vector<int> attr;  // ascent, height, average, maximum, character set
    } cases[] = {
        {305, 0, {7, 9, 5, 10, 128}},   {203, 0, {7, 9, 5, 10, 128}},
        {305, 5, {38, 42, 38, 42, 128}}, {203, 5, {33, 33, 22, 33, 128}},
        {305, 20, {35, 36, 30, 30, 0}},  {203, 20, {33, 33, 22, 33, 128}},
        {203, 26, {33, 33, 22, 33, 128}},
    };
    for (const Case& c : cases) {
        // Each case reopens the module at its own resolution, so the attribute row is chosen anew.
        ASSERT_TRUE(Open(c.dpi));
        FONTATTR a = Attr(c.index);
        EXPECT_EQ(std::vector<int>({a.Ascent, a.Height, a.AvgWidth, a.MaxWidth, a.CharSet}), c.attr)
            << c.dpi << " " << c.index;
    }
}

TEST_F(FontTable, CreateFontsFollowTheResidentFonts) {
    CREATEFONT deco1 = DecoFont(u"Deco1", u"X21", 2, 0);
    deco1.Deco.Decorate = 1;
    deco1.Deco.Range = 1;
    deco1.Deco.SizeX = 100;  // 0.1 mm: (100 * 305 + 127) / 254 = 120 dots
    deco1.Deco.SizeY = 50;   // 60 dots
    deco1.Deco.Bold = 3;
    deco1.Deco.Mode = 2;
    deco1.Deco.PrintNum = 5;
    deco1.Deco.NegativeData = 1;
    // Deco3 is dropped, so only two decorated fonts and four barcode fonts reach the table.
    std::vector<CREATEFONT> fonts = {
        deco1,
        DecoFont(u"Deco2", u"漢字", 1, 128),  // cell 24 x 24: "ZEPA 漢字 24" by the prefix pass
        DecoFont(u"Deco3", u"漢字", 1, 1),    // cell 5 x 9: no kanji row fits, left out
        BarFont(u"Bar1", 0x2008, 100),
        BarFont(u"Bar2", 0x4008, 100),
        BarFont(u"Bar3", 0x2008, 2200),
        BarFont(u"Bar4", 0x2008, 1800),
    };
    PutCreateFonts(fonts);
    ASSERT_TRUE(Open());
    // 41 own rows, Deco1 and Deco2, four barcode fonts and the two control fonts.
    ASSERT_EQ(Count(), 41 + 2 + 4 + 2);

    DEVFONTENTRY d1 = Entry(41);
    EXPECT_EQ(Face(41), u"Deco1");
    EXPECT_EQ(Code(d1.HorzCode), "X21");
    // Deco1 had its Decorate flag and numbering fields set above, and its kind combines the
    // resident, decorated and numbering flags.
    EXPECT_EQ(Val(d1.Kind), FONTKIND_RESIDENT | FONTKIND_DECORATED | FONTKIND_NUMBERING);
    // 716 is 30 bytes more than the 686 of a plain resident record.
    EXPECT_EQ(Val(d1.RecordSize), 716u);
    EXPECT_EQ(Attr(41).AvgWidth, 10);  // the attributes of "ZEPA X21P"
    DECOMETRICS m{};
    ASSERT_TRUE(GetFontMetrics(&module, &m, 41));
    // SizeY of 50 gives (50 * 305 + 127) / 254 = 60 dots, and Bold passes through unchanged.
    EXPECT_EQ(std::vector<int>({m.SizeX, m.SizeY, m.Bold}), std::vector<int>({120, 60, 3}));
    NUMBERINGPARAM p{};
    ASSERT_TRUE(GetFontExtra(&module, &p, 41));
    EXPECT_EQ(std::vector<int>({p.Mode, p.PrintNum, p.NegativeData}), std::vector<int>({2, 5, 1}));

    DEVFONTENTRY d2 = Entry(42);
    EXPECT_EQ(Face(42), u"Deco2");
    // The vertical code is the horizontal code with a lower-case letter.
    EXPECT_EQ(Code(d2.HorzCode), "K9");
    EXPECT_EQ(Code(d2.VertCode), "k9");
    EXPECT_EQ(Val(d2.Kind), FONTKIND_RESIDENT);

    // Barcode fonts: the fallback attributes; a one-dimensional kind whose
    // text is the data itself takes character set 0.
    const int charsets[] = {0, 128, 0, 128};
    for (WORD i = 0; i < 4; ++i) {
        DEVFONTENTRY e = Entry(43 + i);
        // Every barcode record has the same size, 3174 bytes, whatever its parameters.
        EXPECT_EQ(Val(e.RecordSize), 3174u);
        EXPECT_EQ(Attr(43 + i).CharSet, charsets[i]) << i;
        BYTE body[kCreateFontBodyBytes];
        ASSERT_TRUE(GetCreateFontBody(&module, body, 43 + i));
        // The body begins with the barcode kind as a SHORT.
        EXPECT_EQ(At<SHORT>(body, 0), fonts[3 + i].Bar.BarcodeKind);
        EXPECT_EQ(At<SHORT>(body, 2), fonts[3 + i].Bar.BarcodeKind);  // BarcodeID opens the parameters
    }
    EXPECT_EQ(Val(Entry(43).Kind), 0x2008);
    // The control fonts always come last, here after the 41 + 2 + 4 created rows.
    EXPECT_EQ(Face(47), u"ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)");
}

TEST_F(FontTable, BarcodeTrueTypeFacesKeepTheirCharacterSetForEanAndUpcKinds) {
    std::vector<CREATEFONT> faces;
    // All twelve faces start with the same kind and third argument.
    for (int i = 0; i < 12; ++i) faces.push_back(BarFont(BarcodeFaceTable[i].FaceName, 0x2008, 100));
    // Only face 1 gets 2200. Unlike Bar3 in the create-font table, it ends with character set 128.
    faces[1] = BarFont(BarcodeFaceTable[1].FaceName, 0x2008, 2200);
    Put(u"Barcode Truetype Font", faces.data(), faces.size() * sizeof(CREATEFONT));
    ASSERT_TRUE(Open());
    ASSERT_NE(module.BarcodeTTTable, nullptr);
    EXPECT_EQ(FontTableCount(module.BarcodeTTTable), 12);
    EXPECT_EQ(Attr(kFontIdBarcodeTT | 0).CharSet, 0);
    EXPECT_EQ(Attr(kFontIdBarcodeTT | 1).CharSet, 128);
    // Lookup by face also reaches the barcode TrueType rows, here the last of the twelve.
    EXPECT_EQ(FindFontByFace(&module, BarcodeFaceTable[11].FaceName), kFontIdBarcodeTT | 11);
}

// Builds a download record with code "01" and fixed, valid metrics that the tests then damage or
// override.
DLFONTDATA DownloadFont(const char* name, BYTE charset, DWORD codes) {
    DLFONTDATA d{};
    d.Code[0] = '0';
    d.Code[1] = '1';
    // The copy is bounded by the field, so a name that fills it is left without a terminator; d{}
    // makes shorter names end in zeros.
    std::memcpy(d.FontName, name, strnlen(name, sizeof d.FontName));
    d.CharSet = charset;
    d.CodeCount = codes;
    d.PitchBits = 1;
    d.Family = 0x20;
    d.Weight = 400;
    d.Height = 24;
    d.MaxWidth = 20;
    d.AvgWidth = 12;
    d.Ascent = 20;
    d.FirstChar = 32;
    d.LastChar = 126;
    return d;
}

TEST_F(FontTable, DownloadFontsComeFromTheirRecordsAndCodes) {
    DLFONTDATA logo = DownloadFont("Logo", 0, 2);
    logo.LogoFont = 1;
    DLFONTDATA kana = DownloadFont("\x82\xa0" "Font", 128, 2);  // "あFont" in code page 932
    DLFONTDATA short_ = DownloadFont("Short", 0, 3);
    short_.Word72 = 1;
    // Three fonts are announced, but the third gets fewer codes than its CodeCount of 3.
    PutDownloadFontCount(3);
    PutDownloadFont(1, logo, {{u'A', 1, 7}, {u'B', 2, 9}});
    PutDownloadFont(2, kana, {{u'A', 0, 11}, {u'あ', 0, 24}});
    PutDownloadFont(3, short_, {{u'A', 0, 11}, {u'B', 0, 11}});  // fewer codes than its count
    ASSERT_TRUE(Open());
    // Only Logo and the kana font survive: the third font is left out, and the two control rows
    // follow.
    ASSERT_EQ(Count(), 41 + 2 + 2);

    DEVFONTENTRY e = Entry(41);
    EXPECT_EQ(Face(41), u"Logo");
    EXPECT_EQ(Val(e.Kind), FONTKIND_LOGO);
    // The horizontal code is "RF" followed by the record's two code bytes "01".
    EXPECT_EQ(Code(e.HorzCode), "RF01");
    EXPECT_EQ(Val(e.CodeCount), 2u);
    // The record is 16 bytes longer than a resident record's 686.
    EXPECT_EQ(Val(e.RecordSize), 686u + 16u);
    FONTATTR a = Attr(41);
    // PitchBits 1 comes back as Pitch 2, and character set 0 gives DoubleByte 0.
    EXPECT_EQ(std::vector<int>({a.Pitch, a.Height, a.MaxWidth, a.AvgWidth, a.Ascent, a.DoubleByte}),
              std::vector<int>({2, 24, 20, 12, 20, 0}));
    WIDTHTABLE w{};
    ASSERT_TRUE(GetFontWidths(&module, &w, 41));
    EXPECT_EQ(w.Widths[u'A'], 7);
    EXPECT_EQ(w.Widths[u'B'], 9);
    // Characters not listed in the codes have width 0.
    EXPECT_EQ(w.Widths[u'C'], 0);
    FONTCODEENTRY c{};
    ASSERT_TRUE(GetFontCodeEntry(&module, &c, 41, 1));
    // Code entry 1 is the second tuple given: 'B' with second value 2 and width 9.
    EXPECT_EQ(std::vector<int>({c.Code, c.Second, c.Width, c.Char}), std::vector<int>({0x42, 2, 9, u'B'}));
    // Index 2 is past the two codes, so the lookup fails.
    EXPECT_FALSE(GetFontCodeEntry(&module, &c, 41, 2));

    EXPECT_EQ(Face(42), u"あFont");
    // Word72 was never set on this record, and the kind carries FONTKIND_DLWORD72_ZERO.
    EXPECT_EQ(Val(Entry(42).Kind), FONTKIND_DOWNLOAD | FONTKIND_DLWORD72_ZERO);
    // Character set 128 makes the font double-byte.
    EXPECT_EQ(Attr(42).DoubleByte, 1);
    ASSERT_TRUE(GetFontCodeEntry(&module, &c, 42, 1));
    EXPECT_EQ(c.Code, 0xA082);  // 0x82 0xA0, first byte in the low half
    ASSERT_TRUE(GetFontWidths(&module, &w, 42));
    EXPECT_EQ(w.Widths[0x41], 11);
    // 0x82 is the lead byte of "あ" and has no width of its own.
    EXPECT_EQ(w.Widths[0x82], 0);
}

TEST_F(FontTable, DamagedDownloadFontsAreLeftOut) {
    struct Case {
        const char* what;
        void (*damage)(DLFONTDATA&);
    } cases[] = {
        {"height 0", [](DLFONTDATA& d) { d.Height = 0; }},
        {"average width 0", [](DLFONTDATA& d) { d.AvgWidth = 0; }},
        {"first above last", [](DLFONTDATA& d) { d.FirstChar = 200; d.LastChar = 100; }},
        {"code count beyond any character set", [](DLFONTDATA& d) { d.CodeCount = 0xFFFFFFF0u; }},
    };
    // One slot for each damaged font plus one for "Good".
    PutDownloadFontCount(static_cast<WORD>(std::size(cases) + 1));
    int n = 1;
    for (const Case& c : cases) {
        DLFONTDATA d = DownloadFont(c.what, 0, 1);
        c.damage(d);
        PutDownloadFont(n++, d, {{u'A', 0, 5}});
    }
    PutDownloadFont(n, DownloadFont("Good", 0, 1), {{u'A', 0, 5}});
    ASSERT_TRUE(Open());
    // Every damaged font is dropped, leaving only "Good" and the two control rows.
    ASSERT_EQ(Count(), 41 + 1 + 2);
    EXPECT_EQ(Face(41), u"Good");
}

// A count naming fonts that are not there describes only those that are.
TEST_F(FontTable, DownloadFontCountIsTrimmedToTheFontsThere) {
    // 65535 fonts are announced but only two are stored.
    PutDownloadFontCount(65535);
    PutDownloadFont(1, DownloadFont("One", 0, 1), {{u'A', 0, 5}});
    PutDownloadFont(2, DownloadFont("Two", 0, 1), {{u'A', 0, 5}});
    ASSERT_TRUE(Open());
    ASSERT_EQ(Count(), 41 + 2 + 2);
    EXPECT_EQ(Face(41), u"One");
    EXPECT_EQ(Face(42), u"Two");
}

TEST_F(FontTable, StoredNamesAreCutToTheirFields) {
    // A decorated font name and a download font name that fill their fields
    // with no terminator become face names of 31 characters.
    CREATEFONT deco = DecoFont(u"", u"X20", 2, 0);
    // The name field is filled completely, with no terminating zero.
    for (WCHAR& c : deco.Deco.DecoFontName) c = u'D';
    PutCreateFonts({deco});
    DLFONTDATA font = DownloadFont("", 0, 0);
    std::memset(font.FontName, 'L', sizeof font.FontName);
    PutDownloadFontCount(1);
    PutDownloadFont(1, font, {});
    ASSERT_TRUE(Open());
    // One decorated font, one download font and the two control rows.
    ASSERT_EQ(Count(), 41 + 1 + 1 + 2);
    EXPECT_EQ(Face(41), std::u16string(31, u'D'));
    EXPECT_EQ(Face(42), std::u16string(31, u'L'));
    DEVFONTENTRY e = Entry(42);
    // The face field keeps a terminator at index 31 after the 31 copied characters.
    EXPECT_EQ(Val(e.FaceName[31]), 0);
    // A download font with no codes has no code map, so its offset stays 0.
    EXPECT_EQ(Val(e.CodeMapOffset), 0u);
}

// Each case stores records whose count disagrees with the announced count, or whose count exceeds
// the limit.
TEST_F(FontTable, UnreadableCreateFontsLeaveTheDeviceWithoutThem) {
    struct Case {
        const char* what;
        size_t records;
        SHORT announced;
    } cases[] = {
        {"shorter than announced", 2, 3},
        {"longer than announced", 3, 2},
        {"count above the limit", 1, 71},
    };
    for (const Case& c : cases) {
        std::vector<CREATEFONT> fonts(c.records, BarFont(u"Bar", 0x2008, 100));
        // The second argument is the announced count, checked against the records stored.
        PutCreateFonts(fonts, c.announced);
        ASSERT_TRUE(Open()) << c.what;
        EXPECT_EQ(Count(), 43) << c.what;
        // A rejected create-font table leaves both the decorated and the barcode lists null, not
        // just one of them.
        EXPECT_EQ(module.DecoFonts, nullptr);
        EXPECT_EQ(module.BarFonts, nullptr);
    }
}

// Results are table indices (0 for the first row, 41 for Deco1) or outline ids. Matching is
// case-sensitive, a leading '@' is ignored, and "ZEPA X" matches nothing.
TEST_F(FontTable, FindFontByFace) {
    PutCreateFonts({DecoFont(u"Deco1", u"X21", 2, 0)});
    ASSERT_TRUE(Open());
    struct Case {
        const char16_t* face;
        WORD id;
    } cases[] = {
        {u"ZEPA X20P", 0},
        {u"@ZEPA X20P", 0},
        {u"zepa x20p", kNoDeviceFont},
        {u"ZEPA X20", 15},
        {u"ZEPA X2", 27},
        {u"ZEPA X", kNoDeviceFont},
        {u"Deco1", 41},
        {u"CG Triumvirate", kFontIdOutline | 1},
        {u"@HGゴシックB", kFontIdOutline | 3},
        {u"ZEPA UPC-A", kNoDeviceFont},  // no barcode TrueType table
        {u"", kNoDeviceFont},
    };
    for (const Case& c : cases) EXPECT_EQ(FindFontByFace(&module, c.face), c.id) << std::string(c.face, c.face + 3);
}

// Unit 0 rounds (value * resolution + 127) / 254. Unit 1 rounds to nearest: 500 × 305 / 1000 =
// 152.5 gives 153, and 203 / 1000 gives 0. Units 2 and 3 pass the value through unchanged.
TEST(FontUnits, ToDots) {
    struct Case {
        int unit, resolution, value;
        WORD dots;
    } cases[] = {
        {0, 305, 254, 305}, {0, 305, 100, 120}, {0, 203, 1, 1}, {0, 305, 0, 0},
        {1, 305, 1000, 305}, {1, 305, 500, 153}, {1, 203, 1, 0},
        {2, 305, 77, 77},   {3, 305, 77, 77},
    };
    for (const Case& c : cases) EXPECT_EQ(ToDots(c.unit, c.resolution, c.value), c.dots) << c.unit << " " << c.value;
}

TEST_F(FontTable, PageStartEmptiesTheTextQueues) {
    ASSERT_TRUE(Open());
    ASSERT_NE(module.TextQueues[0], nullptr);
    module.TextQueues[0]->Count = 3;
    module.TextQueues[0]->Items[2].ByteCount = 9;
    // Queue numbers 0 to 99 are accepted; 100 and -1 are refused.
    ASSERT_TRUE(LoadTextQueue(&module, 1, TEXTQUEUE_ALLOC));
    ASSERT_TRUE(LoadTextQueue(&module, 99, TEXTQUEUE_ALLOC));
    EXPECT_FALSE(LoadTextQueue(&module, 100, TEXTQUEUE_ALLOC));
    EXPECT_FALSE(LoadTextQueue(&module, -1, TEXTQUEUE_ALLOC));

    const size_t before = qx::core::LiveBlockCount();
    // Resetting frees queues 1 and 99, two blocks, but keeps queue 0 and clears its count and
    // items.
    ASSERT_TRUE(ResetFontModule(&module));
    EXPECT_EQ(qx::core::LiveBlockCount(), before - 2);
    EXPECT_EQ(module.TextQueues[1], nullptr);
    EXPECT_EQ(module.TextQueues[99], nullptr);
    ASSERT_NE(module.TextQueues[0], nullptr);
    EXPECT_EQ(module.TextQueues[0]->Count, 0);
    EXPECT_EQ(module.TextQueues[0]->Items[2].ByteCount, 0);
}

TEST_F(FontTable, AFailedAllocationFailsTheOpenAndReleasesEverything) {
    PutCreateFonts({DecoFont(u"Deco1", u"X21", 2, 0), BarFont(u"Bar1", 0x2008, 100)});
    PutDownloadFontCount(1);
    PutDownloadFont(1, DownloadFont("Font", 0, 1), {{u'A', 0, 5}});
    ASSERT_TRUE(Open());
    // The baseline is the live-block count after a full open and close, and every later close must
    // return to it.
    CloseFontModule(&module);
    const size_t baseline = qx::core::LiveBlockCount();
    qx::core::ResetAllocationFailures();
    ASSERT_TRUE(Open());
    // The allocations of one complete open bound the injected failures: each k fails the k-th
    // allocation after the reset.
    const size_t allocations = qx::core::AllocationCount();
    CloseFontModule(&module);
    ASSERT_EQ(qx::core::LiveBlockCount(), baseline);

    for (size_t k = 0; k < allocations; ++k) {
        qx::core::FailAllocationAfter(k);
        // Clearing the error first keeps a stale value from passing for an out-of-memory report.
        SetLastError(ERROR_SUCCESS);
        const BOOL opened = Open();
        const DWORD error = GetLastError();
        // Failures are switched off before closing, so the close itself cannot fail an allocation.
        qx::core::ResetAllocationFailures();
        if (opened) {
            // An open that survives a failed allocation must still have its faces and glyph set.
            EXPECT_GE(module.FaceCount, 340) << k;
            EXPECT_NE(module.GlyphSet, nullptr) << k;
        } else {
            EXPECT_EQ(error, ERROR_NOT_ENOUGH_MEMORY) << k;
            // A failed open must leave no device table, faces or first text queue behind.
            EXPECT_EQ(module.DeviceTable, nullptr) << k;
            EXPECT_EQ(module.Faces, nullptr) << k;
            EXPECT_EQ(module.TextQueues[0], nullptr) << k;
        }
        CloseFontModule(&module);
        EXPECT_EQ(qx::core::LiveBlockCount(), baseline) << k;
    }
}

}  // namespace
}  // namespace qxtest
