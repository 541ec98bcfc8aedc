// The barcode commands of every kind, composed into the command record.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <iterator>

#include "driver/common/textconv.h"
#include "driver/render/stream/barcode.h"
#include "driver/render/fonts/fontmodule.h"

namespace {

using namespace barparam;

// The command bytes as they are composed; at most 64 reach the record.
class Command {
public:
    // Appends printf-style text at the current end, passing the room left in the buffer as the
    // bound; the length grows by whatever FormatStringVA reports.
    Command& Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        length_ += FormatStringVA(bytes_ + length_, sizeof bytes_ - length_, format, args);
        va_end(args);
        return *this;
    }
    Command& Esc() { return Bytes("\x1B", 1); }
    // The count is cut to the room left less one byte, so the last byte of the buffer is never
    // filled by raw bytes.
    Command& Bytes(const void* bytes, size_t n) {
        n = std::min(n, sizeof bytes_ - 1 - length_);
        std::memcpy(bytes_ + length_, bytes, n);
        length_ += n;
        return *this;
    }
    // PrefixLength takes the full composed length while only the first NPFILE_PREFIX_BYTES are
    // copied. A command longer than the record holds therefore fails HasCommand in the data step,
    // and nothing is written for it. Writers call Store last, so every earlier return leaves the
    // cleared record's PrefixLength at 0.
    void Store(NPFILEHEADER* record, SHORT countFormat) const {
        record->PrefixLength = static_cast<SHORT>(length_);
        std::memcpy(record->Prefix, bytes_, std::min(length_, NPFILE_PREFIX_BYTES));
        record->CountFormat = countFormat;
    }

private:
    // Twice the record's prefix, so a command that runs over can still be composed and its length
    // measured.
    char bytes_[2 * NPFILE_PREFIX_BYTES] = {};
    size_t length_ = 0;
};

WORD Field(const BYTE* param, size_t offset) { return BarParamWord(param, offset); }

// Inclusive at both ends.
bool In(WORD v, int low, int high) { return v >= low && v <= high; }

// A length field in dots of the head density.
LONG LengthDots(int density, const BYTE* param, size_t offset) {
    return ToDots(Field(param, Unit), density, Field(param, offset));
}

// The linear kinds: type letter and data limit.
struct LINEARKIND {
    WORD Kind;
    char Letter;
    DWORD Limit;
};
constexpr LINEARKIND kLinearKinds[] = {
    {BARCODE_UPCA, 'H', 11},          {BARCODE_UPCE, 'E', 6},           {BARCODE_JAN8, '4', 8},
    {BARCODE_JAN13, '3', 13},         {BARCODE_CODE39, '1', BARDATA_ALL}, {BARCODE_CODE93, 'C', 99},
    {BARCODE_CODE128, 'G', 128},      {BARCODE_UCC128, 'I', 17},        {BARCODE_INT25, '2', BARDATA_ALL},
    {BARCODE_IND25, '5', BARDATA_ALL}, {BARCODE_MAT25, '6', BARDATA_ALL}, {BARCODE_NW7, '0', BARDATA_ALL},
    {BARCODE_CUSTOM, 'Z', 13},
};

// Kinds whose bar and space widths come from the NarrowSpace, WideSpace, NarrowBar and WideBar
// fields and the Ratio field. All of them except BARCODE_INT25 also send a character gap command.
bool IsRatioKind(WORD kind) {
    return kind == BARCODE_CODE39 || kind == BARCODE_INT25 || kind == BARCODE_IND25 || kind == BARCODE_MAT25 ||
           kind == BARCODE_NW7;
}
// Kinds whose command form is picked by the Guide field, 0 to 4.
bool IsGuidedKind(WORD kind) { return kind == BARCODE_UPCA || kind == BARCODE_JAN8 || kind == BARCODE_JAN13; }

// The bar command formats by Guide (100, 300, 400) and by Ratio (ratio kinds);
// Ratio 3 carries no type letter.
constexpr const char* kGuideFormats[] = {"B%c%02d%03d", "D%c%02d%03d", "BD%c%02d%03d", "BM%c%02d%03d",
                                         "BL%c%02d%03d"};
// Indexed by Ratio 0 to 2; Ratio 3 uses the BW form, and the widths are sent first in a BT
// command.
constexpr const char* kRatioFormats[] = {"D%c%02d%03d", "B%c%02d%03d", "BD%c%02d%03d"};

// Error levels of the QR kinds, by ErrCollectLebel; any other value "L,".
constexpr const char* kErrorLevels[] = {"L,", "M,", "Q,", "H,"};
// For example, level 2 gives "Q," and level 7 gives "L,".
const char* ErrorLevel(WORD level) { return level < 4 ? kErrorLevels[level] : kErrorLevels[0]; }

// The cell size in dots, never above 32.
LONG CellDots(int density, const BYTE* param) { return std::min<LONG>(LengthDots(density, param, CellSize), 32); }

struct KINDWRITER {
    WORD Kind;
    BARCODEWRITER Writer;
};

void Write1DBarcode(int density, const BYTE* param, NPFILEHEADER* record) {
    const WORD kind = Field(param, BarcodeID);
    const LINEARKIND* row = std::find_if(std::begin(kLinearKinds), std::end(kLinearKinds),
                                         [&](const LINEARKIND& k) { return k.Kind == kind; });
    // A kind that FindBarcodeWriter routed here but that the table lacks leaves the record as it
    // was cleared.
    if (row == std::end(kLinearKinds)) return;
    // Set before the range checks, so a later rejection still leaves PrefixLength 0 and no
    // command.
    record->MaxBytes = row->Limit;
    const char letter = row->Letter;
    Command c;
    // The custom kind sends ESC, "BZ", the CustomZipCode bytes and a comma. It has no height or
    // width checks and no count before its data.
    if (kind == BARCODE_CUSTOM) {
        c.Esc().Add("B%c", letter).Bytes(param + CustomZipCode, CustomZipCodeBytes).Add(",");
        c.Store(record, COUNT_NONE);
        return;
    }
    LONG h = LengthDots(density, param, Height);
    const WORD expand = Field(param, Expand);
    const bool ratioKind = IsRatioKind(kind);
    const WORD narrowSpace = Field(param, NarrowSpace), wideSpace = Field(param, WideSpace);
    const WORD narrowBar = Field(param, NarrowBar), wideBar = Field(param, WideBar);
    const WORD gap = Field(param, CharacterGap);
    // Any ratio width outside 1 to 99 leaves no command, and so does a gap above 99; the gap is
    // not tested for BARCODE_INT25, which sends no gap.
    if (ratioKind && (!In(narrowSpace, 1, 99) || !In(wideSpace, 1, 99) || !In(narrowBar, 1, 99) ||
                      !In(wideBar, 1, 99) || (kind != BARCODE_INT25 && gap > 99)))
        return;
    // The height is clamped before the zero test, so a large height becomes 600 dots instead of
    // failing.
    h = std::min<LONG>(h, 600);
    if (h == 0 || !In(expand, 1, 12)) return;

    const WORD ratio = Field(param, Ratio);
    // For ratio 3 the four widths go first: letter '1' with widths 2, 5, 2 and 5 gives ESC
    // "BT102050205".
    if (ratioKind && ratio == 3)
        c.Esc().Add("BT%c%02d%02d%02d%02d", letter, narrowSpace, wideSpace, narrowBar, wideBar);
    if (ratioKind && kind != BARCODE_INT25) c.Esc().Add("P%d", gap);
    c.Esc();
    // Example: BARCODE_JAN13 with Guide 2, Expand 3 and a 120-dot height gives ESC "BD303120".
    if (IsGuidedKind(kind)) {
        const WORD guide = Field(param, Guide);
        if (guide > 4) return;
        c.Add(kGuideFormats[guide], letter, expand, h);
    } else if (kind == BARCODE_UCC128) {
        c.Add("B%c%02d%03d%01d", letter, expand, h, Field(param, CommentChar));
    } else if (ratioKind) {
        // This check comes after the BT and P commands were added, but a return here skips Store,
        // so they are never kept.
        if (ratio > 3) return;
        if (ratio == 3) c.Add("BW%02d%03d", expand, h);
        else c.Add(kRatioFormats[ratio], letter, expand, h);
    } else {
        c.Add("B%c%02d%03d", letter, expand, h);
    }
    // Only BARCODE_CODE93 puts a two-digit count before its data; the other linear kinds send
    // their data uncounted, ended by the next command.
    c.Store(record, kind == BARCODE_CODE93 ? COUNT_2 : COUNT_NONE);
}

void WriteQRBarcode(int density, const BYTE* param, NPFILEHEADER* record) {
    const WORD kind = Field(param, BarcodeID);
    // QR1 and QR2 pick their own command and data limit (486 or 2953); any other kind routed here,
    // such as BARCODE_QRM, gets "2D32," and 15.
    const char* command = kind == BARCODE_QR1 ? "2D31," : kind == BARCODE_QR2 ? "2D30," : "2D32,";
    record->MaxBytes = kind == BARCODE_QR1 ? 486 : kind == BARCODE_QR2 ? 2953 : 15;
    const LONG cell = CellDots(density, param);
    const WORD establish = Field(param, EstablishMode), connect = Field(param, ConnectMode);
    const WORD dataMode = Field(param, QRDataMode);
    Command c;
    c.Esc().Add("%s%s", command, ErrorLevel(Field(param, ErrCollectLebel)));
    // BARCODE_QRM sends no connect fields.
    if (kind == BARCODE_QRM) {
        c.Add("%02d,%01d", cell, establish);
    } else {
        c.Add("%02d,%01d,%01d", cell, establish, connect);
        // The connect number, current position and parity are added only when ConnectMode is
        // non-zero.
        if (connect != 0)
            c.Add(",%02d,%02d,%02d", Field(param, ConnectNum), Field(param, ConnectCur), Field(param, ConnectParity));
    }
    c.Esc();
    // Example: QR2 with level 1, a 4-dot cell, establish 0, connect 0 and QRDataMode 0 gives ESC
    // "2D30,M,04,0,0" ESC "DN". The data step then puts "0012," before 12 data bytes. With
    // establish 0 and a non-zero mode, the data go uncounted after "DS<mode>,".
    if (establish == 0 && dataMode != 0) {
        c.Add("DS%1d,", dataMode);
        c.Store(record, COUNT_NONE);
    } else {
        c.Add("DN");
        c.Store(record, COUNT_4_COMMA);
    }
}

void WritePDF417Barcode(int, const BYTE* param, NPFILEHEADER* record) {
    record->MaxBytes = 2681;
    const WORD width = Field(param, ModuleWidth), height = Field(param, ModuleHeight);
    const WORD security = Field(param, PdfSecurityLevel), words = Field(param, CodeWordNum);
    const WORD lines = Field(param, SymbolLineNum), type = Field(param, PdfCodeType);
    // Any field out of range leaves no command.
    if (!In(width, 1, 9) || !In(height, 1, 24) || security > 8 || words > 30 || lines > 90 || type > 1) return;
    Command c;
    c.Esc().Add("2D10,%02d,%02d,%01d,%02d,%02d,%01d", width, height, security, words, lines, type).Esc().Add("DN");
    c.Store(record, COUNT_4_COMMA);
}

void Write2D40Barcode(int, const BYTE* param, NPFILEHEADER* record) {
    record->MaxBytes = 196;
    const WORD cellWidth = Field(param, CellWidth), cellHeight = Field(param, CellHeight);
    // MatrixSize must be 10 to 48, but it is not itself written into the command.
    if (!In(Field(param, MatrixSize), 10, 48) || !In(cellWidth, 1, 10) || !In(cellHeight, 1, 10)) return;
    Command c;
    c.Esc().Add("2D40,%01d,%02d,%02d", Field(param, MatrixSecurityLevel), cellWidth, cellHeight).Esc().Add("DN");
    c.Store(record, COUNT_4_COMMA);
}

void WriteMaxiBarcode(int, const BYTE* param, NPFILEHEADER* record) {
    record->MaxBytes = 123;
    const WORD type = Field(param, MaxiCodeType);
    // Only types 2, 3, 4 and 6 compose a command. The postal types 2 and 3 also need service and
    // country codes of 1 to 999 and a zip size of 1 to 9.
    if (type != 2 && type != 3 && type != 4 && type != 6) return;
    const bool postal = type == 2 || type == 3;
    const WORD service = Field(param, ServiceCode), country = Field(param, CountryCode);
    const WORD zipSize = Field(param, MaxiZipSize);
    if (postal && (!In(service, 1, 999) || !In(country, 1, 999) || !In(zipSize, 1, 9))) return;
    Command c;
    c.Esc().Add("2D20,%01d", type);
    // Type 3 copies six zip bytes whatever MaxiZipSize holds. Example: type 2, service 840,
    // country 1 and zip size 5 give ESC "2D20,2,840,001," and five zip bytes, then ESC "DN".
    if (postal) c.Add(",%03d,%03d,", service, country).Bytes(param + MaxiZipCode, type == 3 ? 6 : zipSize);
    c.Esc().Add("DN");
    c.Store(record, COUNT_4_COMMA);
}

void WriteEccBarcode(int, const BYTE* param, NPFILEHEADER* record) {
    record->MaxBytes = 3116;
    const WORD width = Field(param, EccWidth), height = Field(param, EccHeight);
    const WORD line = Field(param, EccLine), linesu = Field(param, EccLinesu);
    if (!In(width, 1, 16) || !In(height, 1, 16) || line > 148 || linesu > 148) return;
    Command c;
    c.Esc().Add("2D50,%02d,%02d,%03d,%03d", width, height, line, linesu).Esc().Add("DN");
    c.Store(record, COUNT_4_COMMA);
}

void WriteMicroPDFBarcode(int, const BYTE* param, NPFILEHEADER* record) {
    record->MaxBytes = 366;
    const WORD width = Field(param, ModuleWidth), height = Field(param, ModuleHeight);
    const WORD cols = Field(param, ColsWordNum), rows = Field(param, RowsLineNum);
    const WORD binary = Field(param, BynalyType);
    if (!In(width, 1, 9) || !In(height, 1, 24) || cols > 30 || !In(rows, 4, 44) || binary > 1) return;
    Command c;
    c.Esc().Add("2D12,%02d,%02d,%01d,%02d,%01d", width, height, cols, rows, binary).Esc();
    // Binary data are counted after DN; otherwise DS sends them uncounted.
    if (binary == 1) {
        c.Add("DN");
        c.Store(record, COUNT_4_COMMA);
    } else {
        c.Add("DS");
        c.Store(record, COUNT_NONE);
    }
}

// Both add-on kinds share one BF command of expand and height, clamped to 600 dots; they differ
// only in the data limit, 2 or 5 bytes.
void WriteAddOnBarcode(int density, const BYTE* param, NPFILEHEADER* record, DWORD limit) {
    record->MaxBytes = limit;
    const WORD expand = Field(param, Expand);
    const LONG h = std::min<LONG>(LengthDots(density, param, Height), 600);
    if (!In(expand, 1, 12) || h < 1) return;
    Command c;
    c.Esc().Add("BF%02d%03d", expand, h);
    c.Store(record, COUNT_NONE);
}
void WriteBook2Barcode(int density, const BYTE* param, NPFILEHEADER* record) {
    WriteAddOnBarcode(density, param, record, 2);
}

void WriteBook5Barcode(int density, const BYTE* param, NPFILEHEADER* record) {
    WriteAddOnBarcode(density, param, record, 5);
}

void WriteRSSBarcode(int density, const BYTE* param, NPFILEHEADER* record) {
    // RSS heights are clamped to 500 dots, and only types 10 and 11 send the height.
    const LONG h = std::min<LONG>(LengthDots(density, param, Height), 500);
    const WORD type = Field(param, BarType), expand = Field(param, Expand), segment = Field(param, Segment);
    Command c;
    c.Esc();
    // Types 0 to 9, other than 5, send the type plus one: type 3 with Expand 2 gives ESC "EU0402".
    if (type <= 9 && type != 5) {
        c.Add("EU%02d%02d", type + 1, expand);
        record->MaxBytes = 120;
    } else if (type == 5 && segment <= 10) {
        // Type 5 sends the segment count as 2 × (Segment + 1): Segment 3 with Expand 2 gives ESC
        // "EU060208".
        c.Add("EU%02d%02d%02d", 6, expand, 2 * (segment + 1));
        record->MaxBytes = 120;
    } else if (type == 10 || type == 11) {
        c.Add("EU%02d%02d%03d", type + 1, expand, h);
        record->MaxBytes = type == 10 ? 338 : 2361;
    } else {
        return;  // no segment count or bar type: no command, not a lone ESC
    }
    c.Store(record, COUNT_NONE);
}

// The error level, cell size, establish mode and a fixed 0 go first, then the Cipher bytes after
// ESC "DK". The same establish and KeyedDataMode test as in Write2D33Data picks DR (uncounted) or
// DJ (counted), so the command and the plain text agree on the data form.
void Write2D33Barcode(int density, const BYTE* param, NPFILEHEADER* record) {
    record->MaxBytes = 2953;
    const LONG cell = CellDots(density, param);
    const WORD establish = Field(param, EstablishMode), dataMode = Field(param, KeyedDataMode);
    Command c;
    c.Esc().Add("2D33,%s", ErrorLevel(Field(param, ErrCollectLebel))).Add("%02d,%01d,%01d", cell, establish, 0);
    c.Esc().Add("DK").Bytes(param + Cipher, CipherBytes).Esc();
    if (establish == 0 && dataMode != 0) {
        c.Add("DR%1d,", dataMode);
        c.Store(record, COUNT_NONE);
    } else {
        c.Add("DJ");
        c.Store(record, COUNT_4_COMMA);
    }
}

}  // namespace

BARCODEWRITER FindBarcodeWriter(WORD kind) {
    static constexpr KINDWRITER kWriters[] = {
        {BARCODE_QR1, WriteQRBarcode},         {BARCODE_QR2, WriteQRBarcode},      {BARCODE_QRM, WriteQRBarcode},
        {BARCODE_PDF417, WritePDF417Barcode},  {BARCODE_1800, Write2D40Barcode},   {BARCODE_MAXI, WriteMaxiBarcode},
        {BARCODE_ECC, WriteEccBarcode},        {BARCODE_MPDF417, WriteMicroPDFBarcode},
        {BARCODE_BOOK2, WriteBook2Barcode},    {BARCODE_BOOK5, WriteBook5Barcode}, {BARCODE_RSS, WriteRSSBarcode},
        {BARCODE_2700, Write2D33Barcode},
    };
    // Linear kinds are matched by range, and by being a multiple of 100, before the table is
    // searched. Write1DBarcode leaves no command for a value in that range that it does not list.
    if (kind >= BARCODE_UPCA && kind <= BARCODE_CUSTOM && kind % 100 == 0) return Write1DBarcode;
    for (const KINDWRITER& w : kWriters)
        if (w.Kind == kind) return w.Writer;
    return nullptr;
}
