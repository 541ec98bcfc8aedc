// The driver's built-in device-font data.
#include "driver/render/fonts/devfont_tables.h"

#include "platform/core/wingdi.h"

namespace {

// This is the family byte that ResidentAttr writes into every resident attribute row.
constexpr BYTE kFamilySwiss = 0x20;
// An attribute row with Resolution 0 is accepted by LookupFontAttr at any resolution.
constexpr WORD kAnyResolution = 0;
// Rows carrying this resolution are matched by LookupFontAttr only when the caller passes exactly
// 305.
constexpr WORD kHeadDensity305 = 305;

// Builds one table row at compile time. The face name copies at most 31 characters, so the zero
// left by value-initialisation always ends it. Each code copies up to 8 bytes and is zero-padded,
// with no terminator when a code fills all 8. CodeCount and every offset stay 0.
constexpr DEVFONTENTRY Entry(WORD id, WORD flag, const char16_t* face, WORD kind, const char* horz,
                             const char* vert) {
    DEVFONTENTRY e{};
    e.Id = id;
    e.Flag = flag;
    for (size_t i = 0; face[i] != 0 && i + 1 < kFaceNameChars; ++i) e.FaceName[i] = face[i];
    e.Kind = kind;
    for (size_t i = 0; horz[i] != 0 && i < kFontCodeBytes; ++i) e.HorzCode[i] = horz[i];
    for (size_t i = 0; vert[i] != 0 && i < kFontCodeBytes; ++i) e.VertCode[i] = vert[i];
    return e;
}

// A resident row is an Entry with kind FONTKIND_RESIDENT.
constexpr DEVFONTENTRY Resident(WORD id, WORD flag, const char16_t* face, const char* horz, const char* vert) {
    return Entry(id, flag, face, FONTKIND_RESIDENT, horz, vert);
}

// The end row has id 0xFFFF and flag FONTROW_END, with empty name and codes and kind 0.
constexpr DEVFONTENTRY EndEntry() { return Entry(kFontTableEndId, FONTROW_END, u"", 0, "", ""); }

// Ascent, height, average width and maximum width, in dots, in the order ResidentAttr stores them.
struct Metrics {
    WORD ascent, height, avg, max;
};

// An attribute row of a resident font: swiss family, normal weight, upright,
// characters from 32.
constexpr FONTATTR ResidentAttr(WORD id, WORD resolution, BYTE pitch, BYTE charSet, Metrics m, WORD extra,
                                BYTE last, WORD doubleByte) {
    // Italic and Reserved stay 0 from value-initialisation, and FirstChar is always 32. LastChar
    // is passed in, for example 223 for the Shift-JIS rows and 92 for the id 21 row.
    FONTATTR a{};
    a.Id = id;
    a.Resolution = resolution;
    a.Pitch = pitch;
    a.Family = kFamilySwiss;
    a.CharSet = charSet;
    a.Weight = FW_NORMAL;
    a.ExtraHeight = extra;
    a.Ascent = m.ascent;
    a.Height = m.height;
    a.AvgWidth = m.avg;
    a.MaxWidth = m.max;
    a.FirstChar = 32;
    a.LastChar = last;
    a.DoubleByte = doubleByte;
    return a;
}

// Attributes that cover every code: the control fonts, the fallback and the
// answer for ids with 0x2000 set.
constexpr FONTATTR FixedAttr(BYTE pitch, BYTE charSet, Metrics m, WORD doubleByte) {
    // Starts from a resident row with id 0, any resolution, no extra height and last code 255,
    // then lowers FirstChar to 0 so that codes 0 to 255 are all covered.
    FONTATTR a = ResidentAttr(0, kAnyResolution, pitch, charSet, m, 0, 255, doubleByte);
    a.FirstChar = 0;
    return a;
}

// Only Id is set; every other field stays 0.
constexpr FONTATTR EndAttr() {
    FONTATTR a{};
    a.Id = kFontTableEndId;
    return a;
}

// Proportional X2xP fonts, X80P-X89P and their fixed-pitch twins.
constexpr Metrics kX2x[5] = {{7, 9, 5, 10}, {13, 17, 10, 20}, {19, 22, 17, 34}, {37, 47, 26, 52}, {34, 42, 26, 52}};
// Each size matches kX2x in ascent, height and maximum width; only the average width differs. For
// example, the second size has 17 here and 10 in kX2x.
constexpr Metrics kX2xFixed[5] = {{7, 9, 5, 10}, {13, 17, 17, 20}, {19, 22, 24, 34}, {37, 47, 48, 52}, {34, 42, 48, 52}};
// Extra height by size index, shared by the proportional and fixed X2x rows. For example, index 4
// adds 6 dots.
constexpr WORD kX2xExtra[5] = {0, 0, 2, 1, 6};
constexpr Metrics kX8x[10] = {{38, 42, 38, 42}, {46, 48, 46, 48}, {46, 59, 46, 59}, {52, 59, 52, 59},
                              {53, 59, 53, 59}, {57, 59, 57, 59}, {55, 65, 55, 65}, {69, 89, 89, 89},
                              {102, 118, 118, 118}, {228, 296, 296, 296}};
// Differs from kX8x[0] only in average width: 32 here against 38 there.
constexpr Metrics kX80Fixed = {38, 42, 32, 42};
// In every size the average width is half the maximum, for example 8 against 16. These metrics
// serve all three kanji groups.
constexpr Metrics kKanji[5] = {{16, 16, 8, 16}, {24, 24, 12, 24}, {22, 22, 11, 22}, {32, 32, 16, 32}, {40, 40, 20, 40}};
// Extra height per kanji size index, used alike by the three groups that Kanji builds.
constexpr WORD kKanjiExtra[5] = {0, 1, 0, 1, 1};
// Metrics for ids 37 to 39, in that order.
constexpr Metrics kX123[3] = {{75, 75, 30, 32}, {30, 30, 12, 12}, {32, 32, 20, 20}};
// Metrics for ids 40 and 41.
constexpr Metrics kWbWl[2] = {{18, 30, 18, 20}, {28, 52, 28, 30}};

// Builds ids 1 to 5: pitch 2, any resolution. For example, X2xP(2) gives id 3 with metrics {19,
// 22, 17, 34} and 2 dots of extra height.
constexpr FONTATTR X2xP(int i) {
    return ResidentAttr(WORD(1 + i), kAnyResolution, 2, SHIFTJIS_CHARSET, kX2x[i], kX2xExtra[i], 223, 0);
}
// Builds ids 6 to 15: proportional, resolution 305, no extra height.
constexpr FONTATTR X8xP(int i) {
    return ResidentAttr(WORD(6 + i), kHeadDensity305, 2, SHIFTJIS_CHARSET, kX8x[i], 0, 223, 0);
}
// Builds ids 16 to 20: pitch 1, kX2xFixed metrics, and the same extra height as the proportional
// twin of the same index.
constexpr FONTATTR X2x(int i) {
    return ResidentAttr(WORD(16 + i), kAnyResolution, 1, SHIFTJIS_CHARSET, kX2xFixed[i], kX2xExtra[i], 223, 0);
}
// firstId picks the group, 22, 27 or 32, so Kanji(27, 1) is id 28. These are the only resident
// rows with DoubleByte 1.
constexpr FONTATTR Kanji(WORD firstId, int i) {
    return ResidentAttr(WORD(firstId + i), kAnyResolution, 1, SHIFTJIS_CHARSET, kKanji[i], kKanjiExtra[i], 223, 1);
}
// Builds ids 37 to 39 at resolution 305.
constexpr FONTATTR X123(int i) {
    return ResidentAttr(WORD(37 + i), kHeadDensity305, 1, SHIFTJIS_CHARSET, kX123[i], 0, 223, 0);
}
// Builds ids 40 and 41 at any resolution.
constexpr FONTATTR WbWl(int i) {
    return ResidentAttr(WORD(40 + i), kAnyResolution, 1, SHIFTJIS_CHARSET, kWbWl[i], 0, 223, 0);
}
// Builds ids 42 to 51 at resolution 305. Index 0 takes kX80Fixed, and indexes 1 to 9 share kX8x
// with the proportional rows.
constexpr FONTATTR X8x(int i) {
    return ResidentAttr(WORD(42 + i), kHeadDensity305, 1, SHIFTJIS_CHARSET, i == 0 ? kX80Fixed : kX8x[i], 0, 223, 0);
}

// Widths of the proportional X2xP fonts for codes 0x20-0x7F, then 0xA0-0xDF;
// codes 0x80-0x9F have none.
struct ProportionalWidths {
    // Matches the id of an attribute row, so LookupWidthTable finds it.
    WORD id;
    // Holds 96 widths for codes 0x20 to 0x7F, then 64 for codes 0xA0 to 0xDF.
    BYTE w[160];
};

// Spreads the packed widths over the 256 codes. For example, p.w[95] goes to 0x7F and p.w[96] to
// 0xA0. Codes 0x00 to 0x1F, 0x80 to 0x9F and 0xE0 to 0xFF stay 0, which means the average width
// applies.
constexpr WIDTHTABLE Widths(const ProportionalWidths& p) {
    WIDTHTABLE t{};
    t.Id = p.id;
    for (int i = 0; i < 96; ++i) t.Widths[0x20 + i] = p.w[i];
    for (int i = 0; i < 64; ++i) t.Widths[0xA0 + i] = p.w[96 + i];
    return t;
}

// Widths of the X8xP fonts, for these 16 characters only.
constexpr BYTE kNumeralCodes[16] = {',', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 0x5C, '~'};

// Only the 16 codes of kNumeralCodes get widths. For example, w[1] goes to '0' and w[14] to code
// 0x5C; all other codes stay 0.
constexpr WIDTHTABLE NumeralWidths(WORD id, const BYTE (&w)[16]) {
    WIDTHTABLE t{};
    t.Id = id;
    for (int i = 0; i < 16; ++i) t.Widths[kNumeralCodes[i]] = w[i];
    return t;
}

// The end row, with every width 0, is what LookupWidthTable returns for an id without a table.
constexpr WIDTHTABLE EndWidths() {
    WIDTHTABLE t{};
    t.Id = kFontTableEndId;
    return t;
}

// Id 1 ties these widths to the X20P row, and each following table carries the next id up to 5.
constexpr ProportionalWidths kX20PWidths = {1, {
    /* 0x20 */ 3, 1, 3, 5, 5, 5, 5, 2, 3, 3, 5, 5, 2, 5, 2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2, 2, 4, 5, 4, 5,
    /* 0x40 */ 5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    /* 0x60 */ 5, 5, 5, 5, 5, 5, 4, 5, 5, 1, 3, 4, 2, 5, 5, 5, 5, 5, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 2, 5,
    /* 0xA0 */ 5, 5, 5, 5, 5, 2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    /* 0xC0 */ 5, 5, 5, 5, 3, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 5, 5, 5, 4, 3,
}};
constexpr ProportionalWidths kX21PWidths = {2, {
    /* 0x20 */ 9, 3, 9, 12, 10, 14, 13, 3, 4, 4, 8, 10, 3, 10, 3, 9, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 3, 3, 10, 10, 10, 9,
    /* 0x40 */ 16, 11, 9, 9, 9, 8, 7, 9, 9, 3, 8, 9, 7, 13, 10, 9, 9, 10, 9, 9, 9, 9, 10, 17, 10, 11, 9, 4, 11, 4, 8, 13,
    /* 0x60 */ 3, 8, 8, 8, 8, 8, 5, 8, 8, 3, 4, 8, 3, 13, 8, 8, 8, 8, 6, 8, 5, 8, 8, 14, 9, 8, 6, 5, 3, 5, 8, 17,
    /* 0xA0 */ 9, 7, 7, 7, 6, 6, 13, 12, 12, 11, 13, 13, 13, 14, 11, 12, 15, 15, 13, 12, 15, 16, 14, 14, 13, 17, 13, 17, 15, 15, 16, 14,
    /* 0xC0 */ 13, 16, 15, 16, 9, 16, 16, 13, 14, 12, 17, 13, 13, 17, 15, 15, 10, 15, 14, 16, 16, 17, 13, 14, 10, 17, 12, 13, 13, 14, 8, 7,
}};
constexpr ProportionalWidths kX22PWidths = {3, {
    /* 0x20 */ 12, 7, 14, 23, 18, 24, 21, 7, 11, 11, 16, 19, 7, 19, 7, 24, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 7, 7, 24, 19, 24, 16,
    /* 0x40 */ 24, 18, 16, 19, 17, 15, 15, 17, 17, 5, 13, 17, 15, 22, 17, 19, 16, 20, 16, 16, 19, 17, 20, 24, 20, 19, 17, 11, 19, 11, 12, 24,
    /* 0x60 */ 12, 14, 14, 15, 14, 15, 13, 14, 14, 5, 10, 15, 6, 23, 14, 15, 14, 14, 11, 14, 12, 13, 15, 20, 16, 16, 14, 9, 5, 9, 24, 12,
    /* 0xA0 */ 12, 9, 9, 10, 9, 7, 19, 18, 17, 17, 21, 19, 20, 20, 15, 18, 23, 23, 21, 19, 24, 24, 21, 22, 20, 23, 19, 24, 22, 23, 23, 21,
    /* 0xC0 */ 20, 24, 22, 23, 14, 23, 23, 19, 23, 29, 24, 18, 20, 24, 23, 23, 18, 23, 20, 23, 24, 23, 17, 20, 15, 24, 19, 19, 19, 22, 10, 9,
}};
constexpr ProportionalWidths kX23PWidths = {4, {
    /* 0x20 */ 24, 8, 21, 29, 23, 36, 32, 9, 14, 14, 21, 32, 9, 32, 6, 19, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 6, 9, 22, 28, 22, 19,
    /* 0x40 */ 45, 30, 25, 25, 26, 21, 19, 25, 25, 8, 22, 27, 19, 37, 26, 26, 24, 29, 24, 24, 24, 26, 29, 46, 28, 28, 24, 14, 28, 14, 16, 42,
    /* 0x60 */ 9, 20, 20, 21, 20, 21, 15, 20, 20, 7, 10, 22, 7, 35, 20, 21, 20, 20, 14, 20, 14, 20, 22, 38, 24, 22, 18, 15, 6, 15, 18, 48,
    /* 0xA0 */ 24, 17, 18, 18, 17, 9, 33, 32, 29, 29, 33, 34, 34, 34, 26, 32, 42, 37, 34, 33, 40, 40, 33, 39, 32, 40, 33, 43, 39, 40, 39, 37,
    /* 0xC0 */ 33, 41, 38, 40, 23, 39, 38, 33, 39, 33, 45, 31, 34, 45, 41, 39, 27, 42, 36, 39, 40, 41, 31, 34, 25, 45, 32, 32, 34, 38, 14, 11,
}};
constexpr ProportionalWidths kX24PWidths = {5, {
    /* 0x20 */ 24, 6, 16, 31, 23, 36, 29, 7, 15, 15, 22, 30, 7, 26, 5, 29, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 5, 7, 33, 26, 33, 24,
    /* 0x40 */ 34, 32, 28, 29, 28, 27, 24, 30, 27, 4, 22, 27, 23, 38, 28, 30, 26, 31, 28, 27, 28, 28, 33, 46, 30, 30, 28, 12, 30, 12, 16, 36,
    /* 0x60 */ 7, 24, 24, 23, 26, 24, 16, 22, 22, 4, 13, 21, 4, 34, 22, 24, 23, 23, 15, 20, 16, 21, 24, 37, 24, 21, 20, 16, 4, 16, 31, 48,
    /* 0xA0 */ 24, 15, 15, 15, 14, 6, 30, 29, 26, 26, 30, 30, 32, 31, 23, 29, 40, 34, 30, 30, 38, 39, 31, 36, 31, 38, 31, 40, 34, 38, 36, 34,
    /* 0xC0 */ 32, 38, 35, 37, 20, 36, 36, 29, 35, 29, 42, 28, 31, 41, 36, 37, 25, 38, 34, 37, 37, 38, 28, 32, 22, 41, 29, 28, 32, 35, 12, 9,
}};

}  // namespace

// Row i has id i + 1, checked below. Rows 22 to 26 hold different horizontal and vertical codes.
// The variant rows 27 to 36 repeat one code in both, upper-case in 27 to 31 and lower-case in 32
// to 36.
constexpr DEVFONTENTRY DevFontTable[kDevFontRows + 1] = {
    Resident(1, FONTROW_OWN, u"ZEPA X20P", "X20", "X20"),
    Resident(2, FONTROW_OWN, u"ZEPA X21P", "X21", "X21"),
    Resident(3, FONTROW_OWN, u"ZEPA X22P", "X22", "X22"),
    Resident(4, FONTROW_OWN, u"ZEPA X23P", "X23", "X23"),
    Resident(5, FONTROW_OWN, u"ZEPA X24P", "X24", "X24"),
    Resident(6, FONTROW_OWN, u"ZEPA X80P", "X80", "X80"),
    Resident(7, FONTROW_OWN, u"ZEPA X81P", "X81", "X81"),
    Resident(8, FONTROW_OWN, u"ZEPA X82P", "X82", "X82"),
    Resident(9, FONTROW_OWN, u"ZEPA X83P", "X83", "X83"),
    Resident(10, FONTROW_OWN, u"ZEPA X84P", "X84", "X84"),
    Resident(11, FONTROW_OWN, u"ZEPA X85P", "X85", "X85"),
    Resident(12, FONTROW_OWN, u"ZEPA X86P", "X86", "X86"),
    Resident(13, FONTROW_OWN, u"ZEPA X87P", "X87", "X87"),
    Resident(14, FONTROW_OWN, u"ZEPA X88P", "X88", "X88"),
    Resident(15, FONTROW_OWN, u"ZEPA X89P", "X89", "X89"),
    Resident(16, FONTROW_OWN, u"ZEPA X20", "X20", "X20"),
    Resident(17, FONTROW_OWN, u"ZEPA X21", "X21", "X21"),
    Resident(18, FONTROW_OWN, u"ZEPA X22", "X22", "X22"),
    Resident(19, FONTROW_OWN, u"ZEPA X23", "X23", "X23"),
    Resident(20, FONTROW_OWN, u"ZEPA X24", "X24", "X24"),
    Resident(21, FONTROW_OWN, u"ZEPA OCR-B", "OB", "OB"),
    Resident(22, FONTROW_OWN, u"ZEPA 漢字 16", "K8", "k8"),
    Resident(23, FONTROW_OWN, u"ZEPA 漢字 24", "K9", "k9"),
    Resident(24, FONTROW_OWN, u"ZEPA 漢字 22", "KA", "kA"),
    Resident(25, FONTROW_OWN, u"ZEPA 漢字 32", "KB", "kB"),
    Resident(26, FONTROW_OWN, u"ZEPA 漢字 40", "KD", "kD"),
    Resident(27, FONTROW_VARIANT, u"ZEPA 漢字(横書)16", "K8", "K8"),
    Resident(28, FONTROW_VARIANT, u"ZEPA 漢字(横書)24", "K9", "K9"),
    Resident(29, FONTROW_VARIANT, u"ZEPA 漢字(横書)22", "KA", "KA"),
    Resident(30, FONTROW_VARIANT, u"ZEPA 漢字(横書)32", "KB", "KB"),
    Resident(31, FONTROW_VARIANT, u"ZEPA 漢字(横書)40", "KD", "KD"),
    Resident(32, FONTROW_VARIANT, u"ZEPA 漢字(縦書)16", "k8", "k8"),
    Resident(33, FONTROW_VARIANT, u"ZEPA 漢字(縦書)24", "k9", "k9"),
    Resident(34, FONTROW_VARIANT, u"ZEPA 漢字(縦書)22", "kA", "kA"),
    Resident(35, FONTROW_VARIANT, u"ZEPA 漢字(縦書)32", "kB", "kB"),
    Resident(36, FONTROW_VARIANT, u"ZEPA 漢字(縦書)40", "kD", "kD"),
    Resident(37, FONTROW_OWN, u"ZEPA X1", "X1", "X1"),
    Resident(38, FONTROW_OWN, u"ZEPA X2", "X2", "X2"),
    Resident(39, FONTROW_OWN, u"ZEPA X3", "X3", "X3"),
    Resident(40, FONTROW_OWN, u"ZEPA WB", "WB", "WB"),
    Resident(41, FONTROW_OWN, u"ZEPA WL", "WL", "WL"),
    Resident(42, FONTROW_OWN, u"ZEPA X80", "X80", "X80"),
    Resident(43, FONTROW_OWN, u"ZEPA X81", "X81", "X81"),
    Resident(44, FONTROW_OWN, u"ZEPA X82", "X82", "X82"),
    Resident(45, FONTROW_OWN, u"ZEPA X83", "X83", "X83"),
    Resident(46, FONTROW_OWN, u"ZEPA X84", "X84", "X84"),
    Resident(47, FONTROW_OWN, u"ZEPA X85", "X85", "X85"),
    Resident(48, FONTROW_OWN, u"ZEPA X86", "X86", "X86"),
    Resident(49, FONTROW_OWN, u"ZEPA X87", "X87", "X87"),
    Resident(50, FONTROW_OWN, u"ZEPA X88", "X88", "X88"),
    Resident(51, FONTROW_OWN, u"ZEPA X89", "X89", "X89"),
    EndEntry(),
};

// Both pseudo fonts have id 0 and no codes. Their kinds join FONTKIND_CONTROL with either
// FONTKIND_DATA or FONTKIND_FILE.
constexpr DEVFONTENTRY ControlFontTable[kControlFontRows + 1] = {
    Entry(0, FONTROW_OWN, u"ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ｺﾏﾝﾄﾞ)", FONTKIND_DATA | FONTKIND_CONTROL, "", ""),
    Entry(0, FONTROW_OWN, u"ZEPA ﾌﾟﾘﾝﾀｺﾝﾄﾛｰﾙ(ﾌｧｲﾙ)", FONTKIND_FILE | FONTKIND_CONTROL, "", ""),
    EndEntry(),
};

// An empty row with id 0, kind 0 and no name or codes.
constexpr DEVFONTENTRY FallbackFontEntry = Entry(0, FONTROW_OWN, u"", 0, "", "");

// The rows follow id order 1 to 51, row for row with DevFontTable. The id 21 row is the only ANSI
// resident row: resolution 305, codes 32 to 92.
constexpr FONTATTR FontAttrTable[kFontAttrRows + 1] = {
    X2xP(0), X2xP(1), X2xP(2), X2xP(3), X2xP(4),
    X8xP(0), X8xP(1), X8xP(2), X8xP(3), X8xP(4), X8xP(5), X8xP(6), X8xP(7), X8xP(8), X8xP(9),
    X2x(0), X2x(1), X2x(2), X2x(3), X2x(4),
    ResidentAttr(21, kHeadDensity305, 1, ANSI_CHARSET, {35, 36, 30, 30}, 0, 92, 0),
    Kanji(22, 0), Kanji(22, 1), Kanji(22, 2), Kanji(22, 3), Kanji(22, 4),
    Kanji(27, 0), Kanji(27, 1), Kanji(27, 2), Kanji(27, 3), Kanji(27, 4),
    Kanji(32, 0), Kanji(32, 1), Kanji(32, 2), Kanji(32, 3), Kanji(32, 4),
    X123(0), X123(1), X123(2),
    WbWl(0), WbWl(1),
    X8x(0), X8x(1), X8x(2), X8x(3), X8x(4), X8x(5), X8x(6), X8x(7), X8x(8), X8x(9),
    EndAttr(),
};

// Fixed pitch, Shift-JIS and double-byte, covering codes 0 to 255. The fallback is the same value.
constexpr FONTATTR ControlFontAttr = FixedAttr(1, SHIFTJIS_CHARSET, {33, 33, 22, 33}, 1);
constexpr FONTATTR FallbackFontAttr = ControlFontAttr;
// Answered for any id with kFontIdOutline set: pitch 2, ANSI, codes 0 to 255, single-byte.
constexpr FONTATTR OutlineIdFontAttr = FixedAttr(2, ANSI_CHARSET, {40, 50, 17, 30}, 0);

// Full tables for ids 1 to 5, then numeral-only tables for ids 6 to 15. The fixed-pitch and other
// ids have no row and get the end row.
constexpr WIDTHTABLE WidthTables[kWidthTableRows + 1] = {
    Widths(kX20PWidths),
    Widths(kX21PWidths),
    Widths(kX22PWidths),
    Widths(kX23PWidths),
    Widths(kX24PWidths),
    NumeralWidths(6, {9, 28, 23, 28, 28, 30, 28, 28, 27, 28, 28, 33, 26, 24, 35, 34}),
    NumeralWidths(7, {16, 37, 16, 34, 34, 34, 34, 34, 36, 33, 34, 45, 38, 31, 43, 42}),
    NumeralWidths(8, {8, 24, 16, 22, 23, 25, 22, 23, 23, 24, 23, 27, 21, 17, 27, 28}),
    NumeralWidths(9, {23, 51, 38, 53, 51, 53, 52, 51, 51, 53, 51, 53, 40, 26, 51, 53}),
    NumeralWidths(10, {15, 53, 51, 50, 52, 51, 53, 53, 53, 54, 55, 46, 35, 24, 45, 51}),
    NumeralWidths(11, {13, 57, 56, 56, 57, 55, 56, 57, 55, 56, 56, 57, 41, 28, 49, 57}),
    NumeralWidths(12, {17, 46, 29, 47, 44, 46, 44, 41, 39, 43, 43, 61, 49, 30, 58, 55}),
    NumeralWidths(13, {18, 83, 58, 81, 80, 83, 79, 79, 77, 79, 80, 71, 60, 50, 80, 76}),
    NumeralWidths(14, {39, 88, 47, 92, 87, 98, 87, 93, 99, 101, 93, 100, 81, 61, 93, 104}),
    NumeralWidths(15, {41, 118, 79, 112, 115, 127, 115, 117, 118, 119, 116, 135, 108, 83, 138, 141}),
    EndWidths(),
};

// Each entry is {Size, Width, Height}. For example, size code 8 gives a cell 30 wide and 75 high.
// Lookup compares Size only, first match first.
constexpr RESIDENTCELL ResidentCellTable[kResidentCellRows] = {
    {1, 5, 9},      {2, 17, 17},    {4, 48, 48},    {8, 30, 75},     {16, 12, 30},
    {32, 20, 32},   {33, 18, 30},   {34, 28, 52},   {35, 42, 42},    {36, 59, 59},
    {37, 65, 65},   {38, 89, 89},   {39, 118, 118}, {40, 296, 296},  {41, 30, 36},
    {64, 16, 16},   {128, 24, 24},  {256, 22, 22},  {512, 32, 32},   {1024, 40, 40},
};

// Four codes, each short enough to keep a terminating zero within its 8 bytes.
constexpr char OutlineFontCodes[kOutlineFonts][kFontCodeBytes] = {"RDA", "RDB", "RDj", "RDJ"};

namespace {

// The end row is counted too, but its flag FONTROW_END never equals the flag being asked for.
constexpr size_t CountRows(WORD flag) {
    size_t n = 0;
    for (const DEVFONTENTRY& e : DevFontTable) n += e.Flag == flag ? 1 : 0;
    return n;
}

// Checks both tables at once: row i of each must carry id i + 1 for the first 51 rows.
constexpr bool RowIdsInOrder() {
    for (size_t i = 0; i < kDevFontRows; ++i)
        if (DevFontTable[i].Id != i + 1 || FontAttrTable[i].Id != i + 1) return false;
    return true;
}

// There are 41 rows of flag 1 and 10 of flag 3. Changing the table without kResidentFontCount and
// kDevFontRows stops the build.
static_assert(CountRows(FONTROW_OWN) == kResidentFontCount);
static_assert(CountRows(FONTROW_VARIANT) == kDevFontRows - kResidentFontCount);
static_assert(RowIdsInOrder());
// Each end row must sit exactly at its row-count index, which the lookups rely on to stop.
static_assert(DevFontTable[kDevFontRows].Id == kFontTableEndId && DevFontTable[kDevFontRows].Flag == FONTROW_END);
static_assert(ControlFontTable[kControlFontRows].Id == kFontTableEndId);
static_assert(FontAttrTable[kFontAttrRows].Id == kFontTableEndId);
static_assert(WidthTables[kWidthTableRows].Id == kFontTableEndId);

}  // namespace

// The outline flag is checked first, so id 0x2005 gets OutlineIdFontAttr. Otherwise the scan stops
// at the end row, and only the first row with the id is considered. For example, id 6 with
// resolution 305 returns its row, while id 6 at 300 gets FallbackFontAttr.
const FONTATTR& LookupFontAttr(WORD id, SHORT resolution) {
    if (id & kFontIdOutline) return OutlineIdFontAttr;
    for (const FONTATTR& row : FontAttrTable) {
        if (row.Id == kFontTableEndId) break;
        if (row.Id != id) continue;
        // A negative resolution turns into a large WORD, so it matches only rows of resolution 0.
        if (row.Resolution == kAnyResolution || row.Resolution == static_cast<WORD>(resolution)) return row;
        break;
    }
    return FallbackFontAttr;
}

// The end row always stops the loop. For example, id 16 gets the end row, so every width is 0 and
// the average width applies.
const WIDTHTABLE& LookupWidthTable(WORD id) {
    for (const WIDTHTABLE& row : WidthTables)
        if (row.Id == id || row.Id == kFontTableEndId) return row;
    return WidthTables[kWidthTableRows];
}

// Size codes not in the table, such as 3, get null.
const RESIDENTCELL* LookupResidentCell(WORD size) {
    for (const RESIDENTCELL& cell : ResidentCellTable)
        if (cell.Size == size) return &cell;
    return nullptr;
}
