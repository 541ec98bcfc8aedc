/*
 * Reads the stored create-font records and the two TrueType mapping tables from printer data.
 * "CreateFont Number" gates everything: its version word must equal DRIVER_VERSION before
 * "CreateFont Data" is trusted. Callers first use CountCreateFonts to learn the decorated and
 * barcode counts, then size arrays and pass those counts to ReadCreateFonts. ReadCreateFonts
 * insists the stored value is exactly that many records long. The Agfa table read falls back to
 * four built-in defaults, which it also tries to write back.
 */
#include "driver/common/createfont.h"

#include <cstring>
#include <string>

#include "driver/common/devmode.h"
#include "driver/common/globalblock.h"
#include "driver/common/printerdata.h"
#include "driver/common/textconv.h"
#include "platform/core/memory.h"

// Every field of the stored records at its offset.
static_assert(offsetof(DECOFONT, Size) == 130 && offsetof(DECOFONT, SizeX) == 132);
static_assert(offsetof(DECOFONT, SizeY) == 134 && offsetof(DECOFONT, ExpandX) == 136);
static_assert(offsetof(DECOFONT, ExpandY) == 138 && offsetof(DECOFONT, Rotate) == 144);
static_assert(offsetof(DECOFONT, ColorRevolution) == 146 && offsetof(DECOFONT, Smoothing) == 148);
static_assert(offsetof(DECOFONT, Bold) == 150 && offsetof(DECOFONT, OutlineStyle) == 152);
static_assert(offsetof(DECOFONT, Mode) == 156 && offsetof(DECOFONT, PrintNum) == 158);
static_assert(offsetof(DECOFONT, Incriment) == 160 && offsetof(DECOFONT, ActivateData) == 162);
static_assert(offsetof(BARFONT, Range) == 68 && offsetof(BARFONT, Mode) == 70);
static_assert(offsetof(BARFONT, PrintNum) == 72 && offsetof(BARFONT, Incriment) == 74);
static_assert(offsetof(BARFONT, ActiveData) == 76);
static_assert(offsetof(CREATEFONT, Deco) == 66 && offsetof(CREATEFONT, Bar) == 66);
static_assert(offsetof(CREATEFONTCOUNT, Version) == 2 && offsetof(CREATEFONTCOUNT, Reserved) == 4);

// Maps each face name to a linear barcode kind (100 to 1200). The last entry has an empty name and
// kind BARCODEFACE_END, which marks the end.
const BARCODEFACE BarcodeFaceTable[] = {
    {u"ZEPA UPC-A", 100},
    {u"ZEPA UPC-E", 200},
    {u"ZEPA JAN/EAN-8", 300},
    {u"ZEPA JAN/EAN-13", 400},
    {u"ZEPA CODE39", 500},
    {u"ZEPA CODE93", 600},
    {u"ZEPA CODE128", 700},
    {u"ZEPA UCC/EAN-128", 800},
    {u"ZEPA ｲﾝﾀｰﾘﾌﾞﾄﾞ2of5", 900},
    {u"ZEPA ｲﾝﾀﾞｽﾄﾘｱﾙ2of5", 1000},
    {u"ZEPA ﾏﾄﾘｯｸｽ2of5", 1100},
    {u"ZEPA NW-7", 1200},
    {u"", BARCODEFACE_END},
};

namespace {

// Copies FontKind out of the raw bytes at offset 64, so a record inside a byte block is read
// without treating the block as an aligned CREATEFONT.
SHORT KindOf(const BYTE* record) {
    SHORT kind;
    std::memcpy(&kind, record + offsetof(CREATEFONT, FontKind), sizeof(kind));
    return kind;
}

// The count is zeroed first and filled only when an exact 6-byte read succeeds. After a failure,
// Count and Version are both 0.
bool ReadCount(HANDLE hPrinter, CREATEFONTCOUNT* count) {
    std::memset(count, 0, sizeof(*count));
    BYTE raw[sizeof(CREATEFONTCOUNT)] = {};
    if (!GetPrinterDataExact(hPrinter, VALUE_CREATEFONT_NUMBER, raw, sizeof(raw))) return false;
    std::memcpy(count, raw, sizeof(raw));
    return true;
}

// Copies at most FONTNAME_CHARS - 1 = 31 characters and writes no terminator. It relies on the
// destination being zeroed beforehand, as InitAgfaRecord does.
void SetFaceName(WCHAR* dest, const WCHAR* face) {
    for (int i = 0; i < FONTNAME_CHARS - 1 && face[i] != 0; ++i) dest[i] = face[i];
}

// Zeroing the whole record first leaves every size, unit and style field at 0 and gives the three
// copied names their terminators.
void InitAgfaRecord(CREATEFONT* rec, const WCHAR* face, SHORT decorate) {
    std::memset(rec, 0, sizeof(*rec));
    rec->FontKind = CREATEFONT_KIND_TRUETYPE;
    SetFaceName(rec->FontName, face);
    SetFaceName(rec->Deco.DecoFontName, face);
    SetFaceName(rec->Deco.ResiFontName, face);
    rec->Deco.Decorate = decorate;
    rec->Deco.Range = 0;
    rec->Deco.Mode = 0;
    rec->Deco.PrintNum = 1;
    rec->Deco.Incriment = 1;
    rec->Deco.ActivateData = 1;
    rec->Deco.NegativeData = 0;
}

// Latin faces get Decorate 0 and the kanji faces get Decorate 1; otherwise the records are
// identical.
void InitAgfaRecordLatin(CREATEFONT* rec, const WCHAR* face) { InitAgfaRecord(rec, face, 0); }
void InitAgfaRecordKanji(CREATEFONT* rec, const WCHAR* face) { InitAgfaRecord(rec, face, 1); }

}  // namespace

BOOL CheckCreateFontVersion(HANDLE hPrinter) {
    CREATEFONTCOUNT count;
    // && binds tighter than ?:, so a failed read yields FALSE without looking at Version.
    return ReadCount(hPrinter, &count) && count.Version == DRIVER_VERSION ? TRUE : FALSE;
}

// Count is a signed SHORT and may be negative or too large. CountCreateFonts discards anything
// outside 1 to 70.
int ReadCreateFontCount(HANDLE hPrinter, const WCHAR* /*printerName*/) {
    CREATEFONTCOUNT count;
    return ReadCount(hPrinter, &count) ? count.Count : 0;
}

BOOL CountCreateFonts(HANDLE hPrinter, const WCHAR* printerName, int* decoCount, int* barCount) {
    *decoCount = 0;
    *barCount = 0;
    // A version mismatch reports success with zero records, so stale data reads as empty rather
    // than as an error.
    if (!CheckCreateFontVersion(hPrinter)) return TRUE;
    int count = ReadCreateFontCount(hPrinter, printerName);
    if (count <= 0 || count > MAX_CREATE_FONTS) return TRUE;
    // At most 70 * 3136 = 219520 bytes.
    DWORD bytes = static_cast<DWORD>(count) * sizeof(CREATEFONT);
    GlobalBlock block(bytes);
    if (block.get() == nullptr) return FALSE;
    DWORD needed = 0;
    if (!GetPrinterDataValue(hPrinter, printerName, VALUE_CREATEFONT_DATA, block.get(), bytes, &needed)) return FALSE;
    // Records missing from a shorter value read as zero, that is decorated.
    for (int i = 0; i < count; ++i) {
        // Record i starts at byte i * 3136.
        SHORT kind = KindOf(block.get() + i * sizeof(CREATEFONT));
        if (kind == CREATEFONT_KIND_DECORATED) ++*decoCount;
        else if (kind == CREATEFONT_KIND_BARCODE) ++*barCount;
    }
    return TRUE;
}

int ReadCreateFonts(HANDLE hPrinter, const WCHAR* printerName, int decoCount, int barCount, CREATEFONT* decoArray,
                    CREATEFONT* barArray) {
    // Negative counts are rejected, and the total must lie between 1 and 70.
    if (decoCount < 0 || barCount < 0) return 0;
    int total = decoCount + barCount;
    if (total <= 0 || total > MAX_CREATE_FONTS) return 0;
    DWORD bytes = static_cast<DWORD>(total) * sizeof(CREATEFONT);
    GlobalBlock block(bytes);
    if (block.get() == nullptr) return 0;
    DWORD needed = 0;
    // The stored size must match exactly. For example, 2 decorated plus 1 barcode record needs
    // exactly 3 * 3136 = 9408 bytes.
    if (!GetPrinterDataValue(hPrinter, printerName, VALUE_CREATEFONT_DATA, block.get(), bytes, &needed) ||
        needed != bytes) {
        return 0;
    }
    int deco = 0, bar = 0;
    for (int i = 0; i < total; ++i) {
        const BYTE* rec = block.get() + i * sizeof(CREATEFONT);
        SHORT kind = KindOf(rec);
        // TrueType records (kind 2) are skipped. Once an array is full, or if it is null, further
        // records of that kind are dropped, so the result can be below total.
        if (kind == CREATEFONT_KIND_DECORATED && deco < decoCount && decoArray != nullptr) {
            std::memcpy(&decoArray[deco++], rec, sizeof(CREATEFONT));
        } else if (kind == CREATEFONT_KIND_BARCODE && bar < barCount && barArray != nullptr) {
            std::memcpy(&barArray[bar++], rec, sizeof(CREATEFONT));
        }
    }
    return deco + bar;
}

void SetAgfaFontDefaults(CREATEFONT* table) {
    // The table must hold at least AGFA_FONT_COUNT (4) records.
    InitAgfaRecordLatin(&table[0], u"CG Times");
    InitAgfaRecordLatin(&table[1], u"CG Triumvirate");
    InitAgfaRecordKanji(&table[2], u"HG明朝L");
    InitAgfaRecordKanji(&table[3], u"HGゴシックB");
}

BOOL WriteAgfaFontTable(HANDLE hPrinter, const WCHAR* /*printerName*/, const CREATEFONT* table) {
    return SetPrinterDataValue(hPrinter, VALUE_AGFA_TABLE, table, AGFA_TABLE_BYTES);
}

BOOL ReadAgfaFontTable(HANDLE hPrinter, const WCHAR* printerName, CREATEFONT* table) {
    // Only a value of exactly 12544 bytes is taken as is. Any other size, or a missing value,
    // installs the defaults.
    if (GetPrinterDataExact(hPrinter, VALUE_AGFA_TABLE, table, AGFA_TABLE_BYTES)) return TRUE;
    SetAgfaFontDefaults(table);
    // A refused write-back (a read-only handle) still leaves the defaults in use.
    WriteAgfaFontTable(hPrinter, printerName, table);
    return TRUE;
}

BOOL ReadBarcodeTTFontTable(HANDLE hPrinter, const WCHAR* /*printerName*/, CREATEFONT* table) {
    // No defaults are used here. A value that is not exactly 37632 bytes yields the failure
    // result.
    return GetPrinterDataExact(hPrinter, VALUE_BARCODE_TT_TABLE, table, BARCODE_TT_TABLE_BYTES);
}
