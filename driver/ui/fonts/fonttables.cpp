// The resident fonts a decorated font is based on, their character cells,
// the barcode kinds of the barcode-font dialog, and the unit conversion of a
// decorated font's size.
#include <cstring>

#include "driver/common/units.h"
#include "driver/ui/fonts/fonts.h"
#include "driver/ui/sheet/toolkit.h"

namespace {

// One resident font as a template for a decorated font (a whole DECOFONT
// body with an empty DecoFontName).
struct RESIDENTFONT {
    // An empty Name ends ResidentFontTable, and GetResidentFontCount scans for it.
    const WCHAR* Name;
    // Size is a SizeCodeTable code, or SIZECODE_KANJI_SET for the two kanji rows. For example,
    // X22's 128 is the 24*24 cell, matching its SizeX and SizeY of 24.
    SHORT Size;  // size code
    SHORT SizeX;
    SHORT SizeY;
    SHORT Pitch;      // 0 fixed pitch only
    SHORT Smoothing;  // 0 none, 1 always, 3 when both expansions are at least 3
    SHORT Bold;       // 0 none, 5 when both expansions are at most 5
};
// This is the number of rows before the terminator; the functions below count them again by
// scanning and do not read this constant.
constexpr int RESIDENT_FONT_COUNT = 23;

constexpr SHORT SIZECODE_KANJI_SET = 1984;  // 64 + 128 + 256 + 512 + 1024

// Ended by an empty name.
constexpr RESIDENTFONT ResidentFontTable[RESIDENT_FONT_COUNT + 1] = {
    {u"X20", 1, 5, 9, 0, 0, 0},           {u"X21", 2, 17, 17, 1, 0, 0},
    {u"X22", 128, 24, 24, 1, 0, 0},       {u"X23", 4, 48, 48, 1, 3, 0},
    {u"X24", 4, 48, 48, 1, 3, 0},         {u"X1", 8, 30, 75, 1, 0, 0},
    {u"X2", 16, 12, 30, 1, 0, 0},         {u"X3", 32, 20, 32, 1, 0, 0},
    {u"WB", 33, 18, 30, 0, 3, 0},         {u"WL", 34, 28, 52, 0, 3, 0},
    {u"X80", 35, 42, 42, 1, 0, 0},        {u"X81", 4, 48, 48, 1, 0, 0},
    {u"X82", 36, 59, 59, 1, 0, 0},        {u"X83", 36, 59, 59, 1, 0, 0},
    {u"X84", 36, 59, 59, 1, 0, 0},        {u"X85", 36, 59, 59, 1, 0, 0},
    {u"X86", 37, 65, 65, 1, 0, 0},        {u"X87", 38, 89, 89, 1, 0, 0},
    {u"X88", 39, 118, 118, 1, 0, 0},      {u"X89", 40, 296, 296, 1, 0, 0},
    {u"OCR-B", 41, 30, 36, 0, 0, 0},      {u"漢字(横書)", 1984, 16, 16, 0, 3, 5},
    {u"漢字(縦書)", 1984, 16, 16, 0, 3, 5}, {u"", 0, 0, 0, 0, 0, 0},
};

// Ended by code 0.
constexpr SIZECODE SizeCodeTable[] = {
    {1, 5, 9, u"5*9"},          {2, 17, 17, u"17*17"},      {4, 48, 48, u"48*48"},      {8, 30, 75, u"30*75"},
    {16, 12, 30, u"12*30"},     {32, 20, 32, u"20*32"},     {33, 18, 30, u"18*30"},     {34, 28, 52, u"28*52"},
    {35, 42, 42, u"42*42"},     {36, 59, 59, u"59*59"},     {37, 65, 65, u"65*65"},     {38, 89, 89, u"89*89"},
    {39, 118, 118, u"118*118"}, {40, 296, 296, u"296*296"}, {41, 30, 36, u"30*36"},     {64, 16, 16, u"16*16"},
    {128, 24, 24, u"24*24"},    {256, 22, 22, u"22*22"},    {512, 32, 32, u"32*32"},    {1024, 40, 40, u"40*40"},
    {0, 0, 0, nullptr},
};

}  // namespace

// The table is ended by an empty Suffix, and FindBarDllRow stops there, so the last row's 65535
// kind is never found. Rows are not in Kind order (RSS 2500 comes before Book2 2200).
// OneDimensional is 1 for the first sixteen rows and 0 for the rest.
const BARDLLENTRY BarDllTable[BAR_DLL_ROWS + 1] = {
    {"UPCA", 100, 1},   {"UPCE", 200, 1},    {"JAN8", 300, 1},   {"JAN13", 400, 1},   {"CODE39", 500, 1},
    {"CODE93", 600, 1}, {"CODE128", 700, 1}, {"UCC128", 800, 1}, {"INT25", 900, 1},   {"IND25", 1000, 1},
    {"MAT25", 1100, 1}, {"NW7", 1200, 1},    {"CUSTOM", 1300, 1}, {"RSS", 2500, 1},   {"Book2", 2200, 1},
    {"Book5", 2300, 1}, {"QR1", 1400, 0},    {"QR2", 1500, 0},   {"QRM", 1600, 0},    {"PDF417", 1700, 0},
    {"MAXI", 1900, 0},  {"ECC", 2000, 0},    {"MPDF417", 2100, 0}, {"", 65535, 0},
};

// The count scans to the empty name on every call, so loops that use it as their bound walk the
// table again each time.
int GetResidentFontCount() {
    int n = 0;
    while (ResidentFontTable[n].Name[0] != 0) ++n;
    return n;
}

// The buffer is zeroed first, so an index outside the rows yields an empty name. At most
// FONTNAME_CHARS - 1 characters are copied.
void GetResidentFontName(int index, WCHAR* name) {
    std::memset(name, 0, FONTNAME_CHARS * sizeof(WCHAR));
    if (index < 0 || index >= GetResidentFontCount()) return;
    const WCHAR* from = ResidentFontTable[index].Name;
    for (int i = 0; i < FONTNAME_CHARS - 1 && from[i] != 0; ++i) name[i] = from[i];
}

// GetResidentFontName zero-fills all 32 characters, so a row matches only when the record's field
// holds the name followed by zeros up to the forced last one.
int GetResidentFontIndex(const CREATEFONT* record) {
    WCHAR wanted[FONTNAME_CHARS] = {};
    std::memcpy(wanted, record->Deco.ResiFontName, sizeof wanted);
    wanted[FONTNAME_CHARS - 1] = 0;
    WCHAR name[FONTNAME_CHARS];
    for (int i = 0; i < GetResidentFontCount(); ++i) {
        GetResidentFontName(i, name);
        if (std::memcmp(name, wanted, sizeof name) == 0) return i;
    }
    return -1;
}

// An index outside the rows leaves the whole template zero. A valid row starts as a decorated font
// in dots with expansions of 1 and no rotation. It takes its own pitch, smoothing and bold, and
// 65535 is stored into OutlineStyle as a SHORT.
void CopyResidentFont(int index, DECOFONT* templ) {
    std::memset(templ, 0, sizeof *templ);
    if (index < 0 || index >= GetResidentFontCount()) return;
    const RESIDENTFONT& row = ResidentFontTable[index];
    GetResidentFontName(index, templ->ResiFontName);
    templ->Decorate = 1;
    templ->Size = row.Size;
    templ->SizeX = row.SizeX;
    templ->SizeY = row.SizeY;
    templ->ExpandX = 1;
    templ->ExpandY = 1;
    templ->Unit = UNIT_DOT;
    templ->Pitch = row.Pitch;
    templ->Rotate = 0;
    templ->ColorRevolution = 1;
    templ->Smoothing = row.Smoothing;
    templ->Bold = row.Bold;
    templ->OutlineStyle = static_cast<SHORT>(65535);
    templ->Range = 1;
    templ->Mode = 0;
    templ->PrintNum = 1;
    templ->Incriment = 1;
    templ->ActivateData = 1;
    templ->NegativeData = 0;
}

// codes needs room for 5 values. 1984 expands to 64, 128, 256, 512 and 1024. Any other value, such
// as 128 for X22, is written as the only code.
int GetSizeCodes(SHORT templateSize, SHORT* codes) {
    if (templateSize != SIZECODE_KANJI_SET) {
        codes[0] = templateSize;
        return 1;
    }
    static constexpr SHORT kKanji[] = {64, 128, 256, 512, 1024};
    for (int i = 0; i < 5; ++i) codes[i] = kKanji[i];
    return 5;
}

// This is a linear scan up to the code-0 row. Codes not listed give nullptr, including 1984
// itself, which only GetSizeCodes expands.
const SIZECODE* FindSizeCode(SHORT code) {
    for (const SIZECODE* s = SizeCodeTable; s->Code != 0; ++s)
        if (s->Code == code) return s;
    return nullptr;
}

// The value is returned unchanged when the units match or dpi is 0 or less. Otherwise a value in
// inch or dots goes to 0.1 mm first, then out to inch or dots. So inch to dot takes two
// conversions and mm to dot takes one, and the result is narrowed back to SHORT.
SHORT ConvertFontSizeUnit(SHORT value, int from, int to, int dpi) {
    if (from == to || dpi <= 0) return value;
    int32_t v = value;
    // Through 0.1 mm whenever inch and dots meet.
    if (from == UNIT_INCH) v = static_cast<int32_t>(ThousandthInchToTenthMm(v));
    else if (from == UNIT_DOT) v = static_cast<int32_t>(DotsToTenthMm(v, dpi));
    if (to == UNIT_INCH) v = static_cast<int32_t>(TenthMmToThousandthInch(v));
    else if (to == UNIT_DOT) v = static_cast<int32_t>(TenthMmToDots(v, dpi));
    return static_cast<SHORT>(v);
}

// The result is -1 when no row before the empty Suffix has the kind.
int FindBarDllRow(int kind) {
    for (int i = 0; BarDllTable[i].Suffix[0] != 0; ++i)
        if (BarDllTable[i].Kind == kind) return i;
    return -1;
}
