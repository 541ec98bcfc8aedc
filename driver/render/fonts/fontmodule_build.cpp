// Building the device-font tables from the built-in fonts, the create fonts,
// the download fonts and the printer-control fonts, and the two tables of
// TrueType faces that printer fonts replace.
#include "driver/render/fonts/fontmodule_internal.h"

#include <limits>

#include "driver/common/dlfont.h"
#include "driver/common/textconv.h"
#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/core/wingdi.h"

using namespace qx::fonts;

namespace {

// A download font may map each UTF-16 character at most once, so a larger
// code count is damaged data; the bound also keeps every size computed from
// it far from overflowing.
constexpr DWORD kMaxDownloadCodes = 0x10000;

// Whether a download font's record can be described to the engine: its code
// count is bounded, the metrics the face scaling divides by are not 0, and
// its character range is not reversed.
bool DownloadFontAccepted(const DLFONTDATA& data) {
    return data.CodeCount <= kMaxDownloadCodes && data.Height != 0 && data.AvgWidth != 0 &&
           data.FirstChar <= data.LastChar;
}

// A failed read and a rejected record both give false; callers then leave that font out instead of
// failing.
bool ReadDownloadFont(const FONTMODULE* module, int n, DLFONTDATA* data) {
    if (!ReadDownloadFontData(module->PrinterHandle, module->PrinterName, data, n)) return false;
    return DownloadFontAccepted(*data);
}

// Adds b to a, failing when the sum leaves size_t.
bool AddSize(size_t* a, size_t b) {
    // Tested as b > max − a so the test itself cannot wrap; with *a at max − 5, b 6 fails and *a
    // is left unchanged.
    if (b > std::numeric_limits<size_t>::max() - *a) return false;
    *a += b;
    return true;
}

// Writes records one after the other into a table, checking each record's
// measured size against the size its source has.
class TableWriter {
public:
    // Records start right after the offset array sized by the table's count, and capacity is the
    // total size stored in the header.
    explicit TableWriter(FONTTABLE* table) : table_(table), capacity_(FontTableSize(table)) {
        const size_t offsets = kFontTableOffsetsAt + size_t{LoadAt<WORD>(TableBytes(table))} * sizeof(ULONGLONG);
        next_ = offsets;
    }
    // Room for a record of `bytes`; null when the table is full.
    BYTE* Begin(size_t bytes) {
        // Written as next_ > capacity_ − bytes after checking bytes ≤ capacity_, so neither side
        // wraps. It also refuses once every offset slot is used. Begin reserves nothing: a second
        // Begin before End answers the same place.
        if (bytes > capacity_ || next_ > capacity_ - bytes || stored_ >= LoadAt<WORD>(TableBytes(table_)))
            return nullptr;
        return TableBytes(table_) + next_;
    }
    // Completes the record begun at `record`, which measured `measured` bytes
    // and should have `expected`.
    bool End(size_t measured, size_t expected) {
        // On a size mismatch nothing is recorded and next_ stays put, so the next record
        // overwrites those bytes and no offset points at them. On success the offset goes into
        // slot stored_, so slots fill in write order.
        if (measured != expected) return false;
        SetFontTableRecordOffset(table_, stored_, next_);
        next_ += measured;
        ++stored_;
        return true;
    }
    WORD Stored() const { return stored_; }

private:
    FONTTABLE* table_;
    // Total table bytes from the header, the bound next_ may not pass.
    size_t capacity_;
    // Offset from the table start where the next record goes.
    size_t next_;
    // Offset slots filled so far, one per record that ended successfully.
    WORD stored_ = 0;
};

// The entry is taken by value and RecordSize is set on the copy; writers call this last, once
// every part offset and the final size are known, and it overwrites the record's first bytes.
void PutEntryWithSize(BYTE* record, DEVFONTENTRY entry, size_t size) {
    entry.RecordSize = size;
    PutFontEntry(record, &entry);
}

NUMBERINGPARAM NumberingOf(const DECOFONT& d) {
    NUMBERINGPARAM p{};
    p.Mode = static_cast<WORD>(d.Mode);
    p.PrintNum = static_cast<WORD>(d.PrintNum);
    p.Incriment = static_cast<WORD>(d.Incriment);
    p.ActivateData = static_cast<WORD>(d.ActivateData);
    p.NegativeData = static_cast<WORD>(d.NegativeData);
    return p;
}

NUMBERINGPARAM NumberingOf(const BARFONT& b) {
    NUMBERINGPARAM p{};
    p.Mode = static_cast<WORD>(b.Mode);
    p.PrintNum = static_cast<WORD>(b.PrintNum);
    p.Incriment = static_cast<WORD>(b.Incriment);
    // The barcode source's ActiveData fills ActivateData.
    p.ActivateData = static_cast<WORD>(b.ActiveData);
    p.NegativeData = static_cast<WORD>(b.NegativeData);
    return p;
}

// The result is always zero-terminated: at most kFontCodeBytes − 1 characters are kept and the
// rest stay zero.
void SetCode(char* dest, const char* code) {
    std::memset(dest, 0, kFontCodeBytes);
    for (size_t i = 0; i < kFontCodeBytes - 1 && code[i] != 0; ++i) dest[i] = code[i];
}

// Only the first character of the code is tested.
bool IsKanjiCode(const char* code) { return code[0] == 'K' || code[0] == 'k' || code[0] == 'Y' || code[0] == 'y'; }

// Resident font: entry, attributes, widths.
bool WriteResident(TableWriter& w, const DEVFONTENTRY& row, SHORT resolution) {
    // Layout entry, attributes, widths, with attributes looked up at the module's resolution; a
    // measured size other than kResidentRecordBytes fails End and so the whole build.
    BYTE* record = w.Begin(kResidentRecordBytes);
    if (record == nullptr) return false;
    DEVFONTENTRY entry = row;
    size_t at = sizeof(DEVFONTENTRY);
    entry.AttrOffset = at;
    at += PutFontAttr(record + at, &LookupFontAttr(row.Id, resolution));
    entry.WidthOffset = at;
    at += PutWidthTable(record + at, &LookupWidthTable(row.Id));
    PutEntryWithSize(record, entry, at);
    return w.End(at, kResidentRecordBytes);
}

bool WriteDecorated(TableWriter& w, const DEVFONTENTRY& row, const DECOFONT& deco, SHORT resolution) {
    // Starts from the resident font's row and keeps its id, so attributes and widths are the
    // resident font's while the face name comes from the create font. Metrics are filled only for
    // a decorated font and numbering only when Range is nonzero; otherwise those parts are stored
    // as zeros, so every such record has the same five parts and fixed size.
    BYTE* record = w.Begin(kDecoratedRecordBytes);
    if (record == nullptr) return false;
    DEVFONTENTRY entry = row;
    CopyFaceName(entry.FaceName, deco.DecoFontName, FONTNAME_CHARS);
    if (deco.Decorate != 0) entry.Kind |= FONTKIND_DECORATED;
    if (deco.Range != 0) entry.Kind |= FONTKIND_NUMBERING;
    size_t at = sizeof(DEVFONTENTRY);
    entry.AttrOffset = at;
    at += PutFontAttr(record + at, &LookupFontAttr(row.Id, resolution));
    entry.WidthOffset = at;
    at += PutWidthTable(record + at, &LookupWidthTable(row.Id));
    DECOMETRICS m{};
    if (entry.Kind & FONTKIND_DECORATED) {
        // Sizes are given in deco.Unit and become dots at the head resolution.
        m.SizeX = ToDots(deco.Unit, resolution, deco.SizeX);
        m.SizeY = ToDots(deco.Unit, resolution, deco.SizeY);
        m.ExpandX = static_cast<WORD>(deco.ExpandX);
        m.ExpandY = static_cast<WORD>(deco.ExpandY);
        m.Rotate = static_cast<WORD>(deco.Rotate);
        m.Pitch = static_cast<WORD>(deco.Pitch);
        m.ColorRevolution = static_cast<WORD>(deco.ColorRevolution);
        m.OutlineStyle = static_cast<WORD>(deco.OutlineStyle);
        m.Smoothing = static_cast<WORD>(deco.Smoothing);
        m.Bold = static_cast<WORD>(deco.Bold);
    }
    entry.DecoMetricsOffset = at;
    at += PutFontMetrics(record + at, &m);
    const NUMBERINGPARAM p = (entry.Kind & FONTKIND_NUMBERING) ? NumberingOf(deco) : NUMBERINGPARAM{};
    entry.NumberingOffset = at;
    at += PutFontExtra(record + at, &p);
    PutEntryWithSize(record, entry, at);
    return w.End(at, kDecoratedRecordBytes);
}

bool IsOneDimensional(SHORT id, bool withEanUpc) {
    // True for 100, 200, … 1300 and, only when withEanUpc is set, for 2200 and 2300; 700 passes,
    // 750 does not.
    if (id >= 100 && id <= 1300 && id % 100 == 0) return true;
    return withEanUpc && (id == 2200 || id == 2300);
}

// A barcode create font or a barcode TrueType face.
bool WriteBarcode(TableWriter& w, const BARFONT& bar, bool longOneDimList) {
    // The entry starts from FallbackFontEntry and its Kind is replaced by FontCategory, not
    // combined with it. Create-font barcodes pass true and TrueType faces false, so ids 2200 and
    // 2300 clear CharSet only for create fonts.
    BYTE* record = w.Begin(kBarcodeRecordBytes);
    if (record == nullptr) return false;
    DEVFONTENTRY entry = FallbackFontEntry;
    CopyFaceName(entry.FaceName, bar.BarFontName, FONTNAME_CHARS);
    entry.Kind = static_cast<WORD>(bar.FontCategory);
    if (bar.Range != 0) entry.Kind |= FONTKIND_NUMBERING;
    FONTATTR attr = FallbackFontAttr;
    // The barcode id is the first SHORT of BarcodeParam.
    const SHORT barcodeId = LoadAt<SHORT>(bar.BarcodeParam);
    if (!(entry.Kind & FONTKIND_FILE) && IsOneDimensional(barcodeId, longOneDimList)) attr.CharSet = 0;
    size_t at = sizeof(DEVFONTENTRY);
    entry.AttrOffset = at;
    at += PutFontAttr(record + at, &attr);
    // The body is BarcodeKind followed by all of BarcodeParam; the assertion ties their sizes to
    // kCreateFontBodyBytes, so the body is filled completely.
    BYTE body[kCreateFontBodyBytes];
    StoreAt<SHORT>(body, bar.BarcodeKind);
    static_assert(sizeof bar.BarcodeParam == kCreateFontBodyBytes - sizeof(SHORT));
    std::memcpy(body + sizeof(SHORT), bar.BarcodeParam, sizeof bar.BarcodeParam);
    entry.BodyOffset = at;
    at += PutCreateFontBody(record + at, body);
    const NUMBERINGPARAM p = (entry.Kind & FONTKIND_NUMBERING) ? NumberingOf(bar) : NUMBERINGPARAM{};
    entry.NumberingOffset = at;
    at += PutFontExtra(record + at, &p);
    PutEntryWithSize(record, entry, at);
    return w.End(at, kBarcodeRecordBytes);
}

// A download font: entry, attributes, widths, code map. `written` tells
// whether a record was stored; false with `written` false leaves it out.
bool WriteDownload(TableWriter& w, const FONTMODULE* module, int n, bool* written) {
    *written = false;
    // True with `written` false means the font was skipped: unreadable, rejected, or fewer codes
    // read than declared. False means no memory or a record the table refused, which fails the
    // build.
    DLFONTDATA data;
    if (!ReadDownloadFont(module, n, &data)) return true;
    const DWORD count = data.CodeCount;
    DLFONTCODE* codes = nullptr;
    if (count > 0) {
        // count is at most kMaxDownloadCodes after the acceptance check, so the product cannot
        // overflow; count 0 skips the read and leaves codes null.
        codes = static_cast<DLFONTCODE*>(FontAlloc(size_t{count} * sizeof(DLFONTCODE)));
        if (codes == nullptr) return false;
        const int got = ReadDownloadFontCodes(module->PrinterHandle, module->PrinterName, codes,
                                              static_cast<int>(count), n);
        // A short read drops the font instead of failing the build.
        if (got < static_cast<int>(count)) {
            FontFree(codes);
            return true;
        }
    }
    // The expected size follows from the code count alone; End compares the bytes actually written
    // against it.
    const size_t size = DownloadRecordBytes(count);
    BYTE* record = w.Begin(size);
    if (record == nullptr) {
        FontFree(codes);
        return false;
    }
    DEVFONTENTRY entry = FallbackFontEntry;
    WCHAR name[MB_TO_WIDE_CHARS] = {};
    // One byte wider than FontName and zero-filled, so the text is terminated even when the name
    // fills its field.
    char raw[sizeof data.FontName + 1] = {};
    std::memcpy(raw, data.FontName, sizeof data.FontName);
    MultiByteToWide(raw, name, 932);
    CopyFaceName(entry.FaceName, name, MB_TO_WIDE_CHARS);
    if (data.LogoFont == 1) entry.Kind = FONTKIND_LOGO;
    else if (data.Word72 == 0) entry.Kind = FONTKIND_DOWNLOAD | FONTKIND_DLWORD72_ZERO;
    else entry.Kind = FONTKIND_DOWNLOAD | FONTKIND_DLWORD72_NONZERO;
    entry.CodeCount = count;
    // The code is 'R', 'F', then the font's two code bytes, then zeros; both directions get the
    // same code.
    const char code[kFontCodeBytes] = {'R', 'F', static_cast<char>(data.Code[0]), static_cast<char>(data.Code[1])};
    SetCode(entry.HorzCode, code);
    SetCode(entry.VertCode, code);

    FONTATTR attr{};
    attr.Pitch = (data.PitchBits & 1) ? 2 : 1;
    attr.Family = data.Family;
    attr.CharSet = data.CharSet;
    attr.Italic = data.Italic;
    attr.Weight = data.Weight;
    attr.AvgWidth = data.AvgWidth;
    attr.Ascent = data.Ascent;
    attr.FirstChar = data.FirstChar;
    attr.LastChar = data.LastChar;
    attr.Height = data.Height;
    attr.MaxWidth = data.MaxWidth;
    // A Shift-JIS character set converts characters with code page 932, any other with 1252.
    const UINT codePage = data.CharSet == SHIFTJIS_CHARSET ? 932 : 1252;

    WIDTHTABLE widths{};
    // The code map goes first, straight after the fixed-size widths, because the width table and
    // DoubleByte are known only after the loop; attributes and widths are stored afterwards into
    // the space skipped.
    size_t at = sizeof(DEVFONTENTRY) + sizeof(FONTATTR) + sizeof(WIDTHTABLE);
    entry.CodeMapOffset = count > 0 ? at : 0;
    bool allSingle = true;
    for (DWORD i = 0; i < count; ++i) {
        char bytes[2] = {};
        const WCHAR ch = codes[i].Char;
        // A character becomes up to two bytes, the first one the low byte of Code; the bytes start
        // zeroed, so a single-byte result has high byte 0. 'A' under 1252 gives 0x41 and 0, so
        // Code is 0x41 and its width lands in Widths[0x41].
        WideCharToMultiByte(codePage, 0, &ch, 1, bytes, 2, nullptr, nullptr);
        FONTCODEENTRY e{};
        e.Code = static_cast<WORD>(static_cast<BYTE>(bytes[0]) | (static_cast<BYTE>(bytes[1]) << 8));
        e.Second = codes[i].Word1;
        e.Width = codes[i].Width;
        e.Char = ch;
        // Only single-byte codes enter the width table; one code with a high byte marks the whole
        // font double-byte.
        if ((e.Code >> 8) == 0) widths.Widths[e.Code] = e.Width;
        else allSingle = false;
        std::memcpy(record + at, &e, sizeof e);
        at += sizeof e;
    }
    FontFree(codes);
    attr.DoubleByte = allSingle ? 0 : 1;
    size_t part = sizeof(DEVFONTENTRY);
    entry.AttrOffset = part;
    part += PutFontAttr(record + part, &attr);
    entry.WidthOffset = part;
    PutWidthTable(record + part, &widths);
    // RecordSize is the end of the code map, the same figure End checks.
    PutEntryWithSize(record, entry, at);
    if (!w.End(at, size)) return false;
    *written = true;
    return true;
}

bool WriteControl(TableWriter& w, const DEVFONTENTRY& row) {
    // Layout is the entry followed by ControlFontAttr, nothing more.
    BYTE* record = w.Begin(kControlRecordBytes);
    if (record == nullptr) return false;
    DEVFONTENTRY entry = row;
    size_t at = sizeof(DEVFONTENTRY);
    entry.AttrOffset = at;
    at += PutFontAttr(record + at, &ControlFontAttr);
    PutEntryWithSize(record, entry, at);
    return w.End(at, kControlRecordBytes);
}

// `position` is the face's index among the outline faces and picks its code in OutlineFontCodes
// for both directions.
bool WriteOutline(TableWriter& w, const DECOFONT& deco, size_t position) {
    BYTE* record = w.Begin(kOutlineRecordBytes);
    if (record == nullptr) return false;
    DEVFONTENTRY entry = FallbackFontEntry;
    CopyFaceName(entry.FaceName, deco.DecoFontName, FONTNAME_CHARS);
    entry.Kind = FONTKIND_OUTLINE;
    if (deco.Range != 0) entry.Kind |= FONTKIND_NUMBERING;
    // Only a Decorate of exactly 1 sets FONTKIND_OUTLINE_DECO, whereas WriteDecorated accepts any
    // nonzero value.
    if (deco.Decorate == 1) entry.Kind |= FONTKIND_OUTLINE_DECO;
    SetCode(entry.HorzCode, OutlineFontCodes[position]);
    SetCode(entry.VertCode, OutlineFontCodes[position]);
    size_t at = sizeof(DEVFONTENTRY);
    entry.AttrOffset = at;
    at += PutFontAttr(record + at, &FallbackFontAttr);
    const NUMBERINGPARAM p = (entry.Kind & FONTKIND_NUMBERING) ? NumberingOf(deco) : NUMBERINGPARAM{};
    entry.NumberingOffset = at;
    at += PutFontExtra(record + at, &p);
    PutEntryWithSize(record, entry, at);
    return w.End(at, kOutlineRecordBytes);
}

// A stored face may lack a terminator at kFaceNameChars; every stored character must match, and
// name must end where face ends.
bool FaceEquals(const WCHAR* face, const WCHAR* name) {
    size_t i = 0;
    for (; i < kFaceNameChars && face[i] != 0; ++i)
        if (face[i] != name[i]) return false;
    return name[i] == 0;
}

// True when name is a prefix of face; a name longer than kFaceNameChars never matches.
bool FaceBeginsWith(const WCHAR* face, const WCHAR* name) {
    for (size_t i = 0; name[i] != 0; ++i)
        if (i >= kFaceNameChars || face[i] != name[i]) return false;
    return true;
}

// Fills the barcode TrueType table (12 faces) or the outline table (4) from
// their printer data; an unreadable value leaves the table out.
void BuildTrueTypeTable(FONTMODULE* module, bool barcode) {
    // A reference to the module's own field, so dropping the table below also clears the module's
    // pointer.
    FONTTABLE*& table = barcode ? module->BarcodeTTTable : module->OutlineTable;
    if (table == nullptr) return;
    const size_t count = barcode ? kBarcodeTTFonts : kOutlineFonts;
    // Any failure here, whether no memory, unreadable data or a refused record, frees the whole
    // table; the device table is untouched and the build still succeeds.
    auto* records = static_cast<CREATEFONT*>(FontAlloc(count * sizeof(CREATEFONT)));
    bool ok = records != nullptr;
    if (ok) {
        ok = barcode ? ReadBarcodeTTFontTable(module->PrinterHandle, module->PrinterName, records)
                     : ReadAgfaFontTable(module->PrinterHandle, module->PrinterName, records);
    }
    // The writer is made even after a failed read, when the loop simply does not run. The table's
    // count stays the one NewFontTable gave it.
    TableWriter w(table);
    for (size_t i = 0; ok && i < count; ++i)
        ok = barcode ? WriteBarcode(w, records[i].Bar, false) : WriteOutline(w, records[i].Deco, i);
    FontFree(records);
    if (!ok) {
        FontFree(table);
        table = nullptr;
    }
}

// FindResidentFont: the DevFontTable row of a decorated font's resident
// font, or 0xFFFF.
WORD FindResidentFont(const DECOFONT* deco) {
    // The candidate is "ZEPA " plus the resident font name, plus 'P' when Pitch is 2, bounded by
    // kFaceNameChars; name "X" with Pitch 2 gives "ZEPA XP".
    WCHAR name[kFaceNameChars + 8] = u"ZEPA ";
    size_t n = 5;
    for (size_t i = 0; i < FONTNAME_CHARS && deco->ResiFontName[i] != 0 && n < kFaceNameChars; ++i)
        name[n++] = deco->ResiFontName[i];
    if (deco->Pitch == 2 && n < kFaceNameChars) name[n++] = u'P';
    name[n] = 0;
    const RESIDENTCELL* cell = LookupResidentCell(static_cast<WORD>(deco->Size));
    // Pass 0 wants the exact name and pass 1 accepts rows that begin with it, so an exact row wins
    // even when a prefix row comes earlier.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t row = 0; row < kDevFontRows && DevFontTable[row].Id != kFontTableEndId; ++row) {
            const DEVFONTENTRY& e = DevFontTable[row];
            WCHAR face[kFaceNameChars];
            std::memcpy(face, e.FaceName, sizeof face);
            if (!(pass == 0 ? FaceEquals(face, name) : FaceBeginsWith(face, name))) continue;
            // A Kanji-coded row must also match the size cell: the cell's width equals the row's
            // Height or Height + 1, and its height equals MaxWidth. Without a cell for deco->Size
            // every Kanji row is passed over.
            if (IsKanjiCode(e.HorzCode)) {
                const FONTATTR& a = LookupFontAttr(e.Id, 0);
                if (cell == nullptr) continue;
                if ((cell->Width != a.Height && cell->Width != a.Height + 1) || cell->Height != a.MaxWidth) continue;
            }
            return static_cast<WORD>(row);
        }
    }
    return 0xFFFF;
}

}  // namespace

// FREE releases the arrays but keeps DecoCount and BarCount, which is why the loops in
// BuildFontTables test the pointers as well. LOAD gives TRUE with no create fonts for zero,
// unreadable or out-of-range counts and for a short read, unless the last error is a memory
// shortage; a failed allocation gives FALSE.
BOOL LoadCreateFonts(FONTMODULE* module, int mode) {
    if (module == nullptr) return FALSE;
    if (mode == CREATEFONTS_FREE) {
        FontFree(module->DecoFonts);
        FontFree(module->BarFonts);
        module->DecoFonts = nullptr;
        module->BarFonts = nullptr;
        return TRUE;
    }
    if (mode != CREATEFONTS_LOAD) return FALSE;
    auto clear = [module] {
        FontFree(module->DecoFonts);
        FontFree(module->BarFonts);
        module->DecoFonts = nullptr;
        module->BarFonts = nullptr;
        module->DecoCount = 0;
        module->BarCount = 0;
    };
    // Create fonts that cannot be read leave the device without them; only a
    // shortage of memory fails the module.
    auto unreadable = [&clear] {
        clear();
        return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? FALSE : TRUE;
    };
    int deco = 0, bar = 0;
    // Cleared so that a stale error is not taken by `unreadable` for a memory shortage.
    SetLastError(ERROR_SUCCESS);
    // Negative counts, or a total above MAX_CREATE_FONTS, count as unreadable.
    if (!CountCreateFonts(module->PrinterHandle, module->PrinterName, &deco, &bar) || deco < 0 || bar < 0 ||
        deco + bar > MAX_CREATE_FONTS) {
        return unreadable();
    }
    if (deco + bar == 0) {
        clear();
        return TRUE;
    }
    module->DecoCount = static_cast<WORD>(deco);
    module->BarCount = static_cast<WORD>(bar);
    if (deco > 0) module->DecoFonts = static_cast<CREATEFONT*>(FontAlloc(size_t(deco) * sizeof(CREATEFONT)));
    if (bar > 0) module->BarFonts = static_cast<CREATEFONT*>(FontAlloc(size_t(bar) * sizeof(CREATEFONT)));
    if ((deco > 0 && module->DecoFonts == nullptr) || (bar > 0 && module->BarFonts == nullptr)) {
        clear();
        return FALSE;
    }
    // Cleared again, so only the read's own error decides.
    SetLastError(ERROR_SUCCESS);
    const int read = ReadCreateFonts(module->PrinterHandle, module->PrinterName, deco, bar, module->DecoFonts,
                                     module->BarFonts);
    // A partial read discards both arrays.
    if (read != deco + bar) return unreadable();
    return TRUE;
}

namespace {

// Counting stops at the first unreadable font, so a gap hides every later one: a count of 5 with
// font 3 unreadable gives 2.
int GetDownloadFontCount(const FONTMODULE* module) {
    DLFONTCOUNT count;
    ReadDownloadFontCount(module->PrinterHandle, module->PrinterName, &count);
    // The fonts are numbered from 1. A count naming fonts that are not there
    // is trimmed to those whose data can be read, as unreadable create fonts
    // are left out, so a damaged count never fails the device.
    int present = 0;
    DLFONTDATA data;
    while (present < count.FontCount &&
           ReadDownloadFontData(module->PrinterHandle, module->PrinterName, &data, present + 1))
        ++present;
    return present;
}

// n is 0-based here and font n + 1 is read; a rejected font adds no codes.
int GetDownloadFontCodeCount(const FONTMODULE* module, int n) {
    DLFONTDATA data;
    if (!ReadDownloadFont(module, n + 1, &data)) return 0;
    return static_cast<int>(data.CodeCount);
}

}  // namespace

BOOL AllocFontTables(FONTMODULE* module) {
    // `fonts` is an upper bound: residents, downloads, barcodes, decorated fonts, plus 2 for the
    // control rows that 2 × kControlRecordBytes pays for. Download fonts are sized at a resident
    // record each and every code adds one 8-byte slot; skipped fonts leave unused room, and
    // BuildFontTables lowers the count later.
    const int downloads = GetDownloadFontCount(module);
    size_t codes = 0;
    for (int n = 0; n < downloads; ++n) codes += static_cast<size_t>(GetDownloadFontCodeCount(module, n));
    const size_t fonts = kResidentFontCount + size_t(downloads) + module->BarCount + module->DecoCount + 2;
    // The table count is a WORD; more than 0xFFFF fonts is reported as a memory shortage.
    if (fonts > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    size_t bytes = 10;
    bool ok = AddSize(&bytes, (kResidentFontCount + size_t(downloads)) * kResidentRecordBytes) &&
              AddSize(&bytes, (fonts + codes) * sizeof(ULONGLONG)) &&
              AddSize(&bytes, size_t{module->BarCount} * kBarcodeRecordBytes) &&
              AddSize(&bytes, size_t{module->DecoCount} * kDecoratedRecordBytes) &&
              AddSize(&bytes, 2 * kControlRecordBytes);
    if (ok) {
        module->DeviceTable = NewFontTable(bytes, static_cast<WORD>(fonts));
        // The two TrueType tables have fixed sizes and counts.
        module->BarcodeTTTable = NewFontTable(kBarcodeTTTableBytes, kBarcodeTTFonts);
        module->OutlineTable = NewFontTable(kOutlineTableBytes, kOutlineFonts);
        ok = module->DeviceTable != nullptr && module->BarcodeTTTable != nullptr && module->OutlineTable != nullptr;
    }
    // Every failure here, including an overflowing size, is reported as ERROR_NOT_ENOUGH_MEMORY.
    if (!ok) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return ok ? TRUE : FALSE;
}

BOOL BuildFontTables(FONTMODULE* module) {
    if (module == nullptr || module->DeviceTable == nullptr) return FALSE;
    // Records go in this order: own resident rows, decorated fonts, barcode create fonts, download
    // fonts, control rows; a device id is the index in that order. Any refused record fails the
    // build.
    TableWriter w(module->DeviceTable);
    const SHORT resolution = module->Resolution;

    size_t rows = 0;
    for (size_t i = 0; i < kDevFontRows && DevFontTable[i].Id != kFontTableEndId; ++i) {
        // Only rows flagged FONTROW_OWN get a record.
        if (DevFontTable[i].Flag != FONTROW_OWN) continue;
        ++rows;
        if (!WriteResident(w, DevFontTable[i], resolution)) return FALSE;
    }
    // Every own row must have stored its record.
    if (w.Stored() != rows) return FALSE;

    for (WORD i = 0; i < module->DecoCount && module->DecoFonts != nullptr; ++i) {
        const DECOFONT& deco = module->DecoFonts[i].Deco;
        const WORD row = FindResidentFont(&deco);
        // A decorated font with no matching resident row is left out.
        if (row == 0xFFFF) continue;
        if (!WriteDecorated(w, DevFontTable[row], deco, resolution)) return FALSE;
    }
    for (WORD i = 0; i < module->BarCount && module->BarFonts != nullptr; ++i) {
        if (!WriteBarcode(w, module->BarFonts[i].Bar, true)) return FALSE;
    }
    // Counted and read afresh; n is 1-based in this loop.
    const int downloads = GetDownloadFontCount(module);
    for (int n = 1; n <= downloads; ++n) {
        bool written = false;
        if (!WriteDownload(w, module, n, &written)) return FALSE;
    }
    for (size_t i = 0; i < kControlFontRows && ControlFontTable[i].Id != kFontTableEndId; ++i) {
        if (!WriteControl(w, ControlFontTable[i])) return FALSE;
    }
    // The count drops to the records written, so skipped fonts leave no empty slots at the end.
    SetFontTableCount(module->DeviceTable, w.Stored());

    // Built last; a failure here only drops that table.
    BuildTrueTypeTable(module, true);
    BuildTrueTypeTable(module, false);
    return TRUE;
}
