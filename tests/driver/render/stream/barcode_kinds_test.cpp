// The barcode command of every kind, its count form and its data limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "driver/render/stream/barcode.h"

namespace {

using namespace barparam;

// One parameter word to write into the block at a byte offset.
struct Field {
    size_t offset;
    int value;
};

// One table row. command is the expected Prefix bytes. countForm is checked only when a command is
// expected. limit is checked against MaxBytes on every row, including rows that produce no
// command.
struct KindCase {
    const char* name;
    WORD kind;
    std::vector<Field> fields;
    const char* text;        // a text field's bytes (ZipCode, Cipher), or null
    size_t textAt;
    std::string command;     // empty: no command
    SHORT countForm;
    DWORD limit;
};

// Every writer receives 305 dpi, which converts sizes given in tenths of a millimetre. For
// example, Height 6000 with Unit 0 is (6000 x 305 + 127) / 254 = 7205 dots, which the writer caps
// at 600, giving BH03600.
constexpr int kDpi = 305;
const std::string E = "\x1B";

std::vector<BYTE> Param(const KindCase& c) {
    // The block starts zeroed, then gets the kind and Unit 2. The case fields are written after
    // that in order, so a case's Unit or a repeated offset overrides what came before. Text is
    // copied without its terminator, so the zeroed bytes behind it end it.
    std::vector<BYTE> p(BARCODEPARAM_BYTES, 0);
    SetBarParamWord(p.data(), BarcodeID, c.kind);
    SetBarParamWord(p.data(), Unit, 2);  // dots unless a case says otherwise
    for (const Field& f : c.fields) SetBarParamWord(p.data(), f.offset, static_cast<WORD>(f.value));
    if (c.text) std::memcpy(p.data() + c.textAt, c.text, std::strlen(c.text));
    return p;
}

// Shared base for the ratio kinds. Ratio, CharacterGap and the other limits are varied on top of
// it.
const std::vector<Field> kRatio2525 = {{Expand, 2}, {Height, 80}, {NarrowSpace, 2}, {WideSpace, 5},
                                       {NarrowBar, 2}, {WideBar, 5}, {CharacterGap, 3}};

// Both lists are taken by value. The extra fields come last, so Param writes them over any
// same-offset field in the base.
std::vector<Field> With(std::vector<Field> base, std::vector<Field> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// QrCellInTenthMm turns 10 tenths of a millimetre into (10 x 305 + 127) / 254 = 12 cells, and
// QrCellCapped clamps 33 to 32. Int25HasNoGap emits no gap command even for a gap of 500, while
// Code39 refuses a gap over 99. Rows ending in DS, DS2, or DR1, expect count form 0, and the other
// two-dimensional rows expect -4. Rejected rows keep their kind's limit, except RssSegment11 and
// RssType12, which expect 0. Maxi2 keeps the first 5 zip characters that MaxiZipSize allows.
const KindCase kCases[] = {
    // Linear kinds: 10 mm at 305 dpi is (100 x 305 + 127) / 254 = 120 dots.
    {"UpcA", BARCODE_UPCA, {{Unit, 0}, {Height, 100}, {Expand, 3}}, nullptr, 0, E + "BH03120", 0, 11},
    {"UpcAHeightCapped", BARCODE_UPCA, {{Unit, 0}, {Height, 6000}, {Expand, 3}}, nullptr, 0, E + "BH03600", 0, 11},
    {"UpcAExpandTooBig", BARCODE_UPCA, {{Height, 100}, {Expand, 13}}, nullptr, 0, "", 0, 11},
    {"UpcAHeightZero", BARCODE_UPCA, {{Height, 0}, {Expand, 3}}, nullptr, 0, "", 0, 11},
    {"Jan13Guide1", BARCODE_JAN13, {{Height, 120}, {Expand, 3}, {Guide, 1}}, nullptr, 0, E + "D303120", 0, 13},
    {"Jan8Guide2", BARCODE_JAN8, {{Height, 120}, {Expand, 3}, {Guide, 2}}, nullptr, 0, E + "BD403120", 0, 8},
    {"UpcAGuide3", BARCODE_UPCA, {{Height, 120}, {Expand, 3}, {Guide, 3}}, nullptr, 0, E + "BMH03120", 0, 11},
    {"UpcAGuide4", BARCODE_UPCA, {{Height, 120}, {Expand, 3}, {Guide, 4}}, nullptr, 0, E + "BLH03120", 0, 11},
    {"UpcAGuide5", BARCODE_UPCA, {{Height, 120}, {Expand, 3}, {Guide, 5}}, nullptr, 0, "", 0, 11},
    {"UpcE", BARCODE_UPCE, {{Height, 1}, {Expand, 12}}, nullptr, 0, E + "BE12001", 0, 6},
    {"Code93CountsTwoDigits", BARCODE_CODE93, {{Height, 50}, {Expand, 2}}, nullptr, 0, E + "BC02050", 2, 99},
    {"Code128", BARCODE_CODE128, {{Height, 50}, {Expand, 1}}, nullptr, 0, E + "BG01050", 0, 128},
    {"Ucc128CommentChar", BARCODE_UCC128, {{Height, 80}, {Expand, 2}, {CommentChar, 1}}, nullptr, 0,
     E + "BI020801", 0, 17},
    {"Nw7Ratio3", BARCODE_NW7, With(kRatio2525, {{Ratio, 3}}), nullptr, 0,
     E + "BT002050205" + E + "P3" + E + "BW02080", 0, BARDATA_ALL},
    {"Code39Ratio0", BARCODE_CODE39, With(kRatio2525, {{Ratio, 0}}), nullptr, 0, E + "P3" + E + "D102080", 0,
     BARDATA_ALL},
    {"Ind25Ratio1", BARCODE_IND25, With(kRatio2525, {{Ratio, 1}}), nullptr, 0, E + "P3" + E + "B502080", 0,
     BARDATA_ALL},
    {"Mat25Ratio2", BARCODE_MAT25, With(kRatio2525, {{Ratio, 2}}), nullptr, 0, E + "P3" + E + "BD602080", 0,
     BARDATA_ALL},
    {"Int25HasNoGap", BARCODE_INT25, With(kRatio2525, {{CharacterGap, 500}}), nullptr, 0, E + "D202080", 0,
     BARDATA_ALL},
    {"Ratio4", BARCODE_NW7, With(kRatio2525, {{Ratio, 4}}), nullptr, 0, "", 0, BARDATA_ALL},
    {"GapOver99", BARCODE_CODE39, With(kRatio2525, {{CharacterGap, 100}}), nullptr, 0, "", 0, BARDATA_ALL},
    {"NarrowSpaceZero", BARCODE_CODE39, With(kRatio2525, {{NarrowSpace, 0}}), nullptr, 0, "", 0, BARDATA_ALL},
    {"WideBar100", BARCODE_NW7, With(kRatio2525, {{WideBar, 100}}), nullptr, 0, "", 0, BARDATA_ALL},
    {"CustomerCode", BARCODE_CUSTOM, {}, "1234567", CustomZipCode, E + "BZ1234567,", 0, 13},
    // Two-dimensional kinds.
    {"Qr2", BARCODE_QR2, {{ErrCollectLebel, 1}, {CellSize, 5}}, nullptr, 0, E + "2D30,M,05,0,0" + E + "DN", -4,
     2953},
    {"Qr1Connected", BARCODE_QR1,
     {{ErrCollectLebel, 3}, {CellSize, 5}, {ConnectMode, 1}, {ConnectNum, 2}, {ConnectCur, 1}, {ConnectParity, 37}},
     nullptr, 0, E + "2D31,H,05,0,1,02,01,37" + E + "DN", -4, 486},
    {"Qr1ErrorLevelOutside", BARCODE_QR1, {{ErrCollectLebel, 4}, {CellSize, 7}}, nullptr, 0,
     E + "2D31,L,07,0,0" + E + "DN", -4, 486},
    {"Qr2DataMode", BARCODE_QR2, {{ErrCollectLebel, 2}, {CellSize, 5}, {QRDataMode, 2}}, nullptr, 0,
     E + "2D30,Q,05,0,0" + E + "DS2,", 0, 2953},
    {"Qr2DataModeNeedsEstablish0", BARCODE_QR2, {{CellSize, 5}, {EstablishMode, 1}, {QRDataMode, 2}}, nullptr, 0,
     E + "2D30,L,05,1,0" + E + "DN", -4, 2953},
    {"MicroQrNeverConnects", BARCODE_QRM, {{CellSize, 5}, {ConnectMode, 1}, {ConnectNum, 2}}, nullptr, 0,
     E + "2D32,L,05,0" + E + "DN", -4, 15},
    {"QrCellInTenthMm", BARCODE_QR2, {{Unit, 0}, {CellSize, 10}}, nullptr, 0, E + "2D30,L,12,0,0" + E + "DN", -4,
     2953},
    {"QrCellCapped", BARCODE_QR2, {{CellSize, 33}}, nullptr, 0, E + "2D30,L,32,0,0" + E + "DN", -4, 2953},
    {"Pdf417", BARCODE_PDF417,
     {{ModuleWidth, 3}, {ModuleHeight, 10}, {PdfSecurityLevel, 2}, {CodeWordNum, 5}, {SymbolLineNum, 20},
      {PdfCodeType, 1}},
     nullptr, 0, E + "2D10,03,10,2,05,20,1" + E + "DN", -4, 2681},
    {"Pdf417ModuleWidth10", BARCODE_PDF417, {{ModuleWidth, 10}, {ModuleHeight, 10}}, nullptr, 0, "", 0, 2681},
    {"Pdf417Security9", BARCODE_PDF417, {{ModuleWidth, 1}, {ModuleHeight, 1}, {PdfSecurityLevel, 9}}, nullptr, 0,
     "", 0, 2681},
    {"Matrix1800", BARCODE_1800, {{MatrixSecurityLevel, 1}, {MatrixSize, 20}, {CellWidth, 3}, {CellHeight, 10}},
     nullptr, 0, E + "2D40,1,03,10" + E + "DN", -4, 196},
    {"Matrix1800SizeOutside", BARCODE_1800, {{MatrixSize, 49}, {CellWidth, 3}, {CellHeight, 4}}, nullptr, 0, "", 0,
     196},
    {"Maxi2", BARCODE_MAXI, {{MaxiCodeType, 2}, {ServiceCode, 840}, {CountryCode, 1}, {MaxiZipSize, 5}},
     "123456789", MaxiZipCode, E + "2D20,2,840,001,12345" + E + "DN", -4, 123},
    {"Maxi3", BARCODE_MAXI, {{MaxiCodeType, 3}, {ServiceCode, 1}, {CountryCode, 999}, {MaxiZipSize, 9}},
     "ABCDEFGHI", MaxiZipCode, E + "2D20,3,001,999,ABCDEF" + E + "DN", -4, 123},
    {"Maxi4", BARCODE_MAXI, {{MaxiCodeType, 4}}, nullptr, 0, E + "2D20,4" + E + "DN", -4, 123},
    {"Maxi5", BARCODE_MAXI, {{MaxiCodeType, 5}}, nullptr, 0, "", 0, 123},
    {"Maxi2ZipSize0", BARCODE_MAXI, {{MaxiCodeType, 2}, {ServiceCode, 1}, {CountryCode, 1}}, nullptr, 0, "", 0,
     123},
    {"Ecc", BARCODE_ECC, {{EccWidth, 16}, {EccHeight, 1}, {EccLine, 148}}, nullptr, 0,
     E + "2D50,16,01,148,000" + E + "DN", -4, 3116},
    {"EccLine149", BARCODE_ECC, {{EccWidth, 1}, {EccHeight, 1}, {EccLine, 149}}, nullptr, 0, "", 0, 3116},
    {"MicroPdfText", BARCODE_MPDF417, {{ModuleWidth, 2}, {ModuleHeight, 4}, {ColsWordNum, 3}, {RowsLineNum, 10}},
     nullptr, 0, E + "2D12,02,04,3,10,0" + E + "DS", 0, 366},
    {"MicroPdfBinary", BARCODE_MPDF417,
     {{ModuleWidth, 9}, {ModuleHeight, 24}, {ColsWordNum, 30}, {RowsLineNum, 44}, {BynalyType, 1}}, nullptr, 0,
     E + "2D12,09,24,30,44,1" + E + "DN", -4, 366},
    {"MicroPdfRows3", BARCODE_MPDF417, {{ModuleWidth, 2}, {ModuleHeight, 4}, {RowsLineNum, 3}}, nullptr, 0, "", 0,
     366},
    {"AddOn2", BARCODE_BOOK2, {{Expand, 2}, {Height, 100}}, nullptr, 0, E + "BF02100", 0, 2},
    {"AddOn5Capped", BARCODE_BOOK5, {{Expand, 2}, {Height, 700}}, nullptr, 0, E + "BF02600", 0, 5},
    {"AddOnHeight0", BARCODE_BOOK5, {{Expand, 2}}, nullptr, 0, "", 0, 5},
    {"RssSegments", BARCODE_RSS, {{Expand, 3}, {Segment, 3}, {BarType, 5}}, nullptr, 0, E + "EU060308", 0, 120},
    {"RssSegment10", BARCODE_RSS, {{Expand, 3}, {Segment, 10}, {BarType, 5}}, nullptr, 0, E + "EU060322", 0, 120},
    {"RssSegment11", BARCODE_RSS, {{Expand, 3}, {Segment, 11}, {BarType, 5}}, nullptr, 0, "", 0, 0},
    {"RssType0", BARCODE_RSS, {{Expand, 2}}, nullptr, 0, E + "EU0102", 0, 120},
    {"RssType9", BARCODE_RSS, {{Expand, 2}, {BarType, 9}}, nullptr, 0, E + "EU1002", 0, 120},
    {"RssType10", BARCODE_RSS, {{Expand, 2}, {BarType, 10}, {Height, 600}}, nullptr, 0, E + "EU1102500", 0, 338},
    {"RssType11", BARCODE_RSS, {{Expand, 2}, {BarType, 11}, {Height, 40}}, nullptr, 0, E + "EU1202040", 0, 2361},
    {"RssType12", BARCODE_RSS, {{Expand, 2}, {BarType, 12}}, nullptr, 0, "", 0, 0},
    {"Keyed", BARCODE_2700, {{ErrCollectLebel, 2}, {CellSize, 4}}, "0123456789ABCDEF", Cipher,
     E + "2D33,Q,04,0,0" + E + "DK0123456789ABCDEF" + E + "DJ", -4, 2953},
    {"KeyedDataMode", BARCODE_2700, {{CellSize, 4}, {KeyedDataMode, 1}}, "0123456789ABCDEF", Cipher,
     E + "2D33,L,04,0,0" + E + "DK0123456789ABCDEF" + E + "DR1,", 0, 2953},
};

// Each KindCase runs as its own parameterised test.
class BarcodeKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(BarcodeKinds, ComposeTheirCommand) {
    const KindCase& c = GetParam();
    std::vector<BYTE> param = Param(c);
    // Every row's kind must have a writer, including rows whose parameters are rejected. Those
    // rows produce an empty prefix instead.
    BARCODEWRITER writer = FindBarcodeWriter(c.kind);
    ASSERT_NE(writer, nullptr);
    NPFILEHEADER record{};
    writer(kDpi, param.data(), &record);
    // The prefix is compared by its recorded length, since it holds ESC bytes and is read through
    // record.Prefix rather than as a terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.Prefix), record.PrefixLength), c.command);
    if (!c.command.empty()) {
        EXPECT_EQ(record.CountFormat, c.countForm);
    }
    EXPECT_EQ(record.MaxBytes, c.limit);
}

// Each test is named after its row's name, so the names must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(EveryKind, BarcodeKinds, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Kind 0 and these other kinds have no writer at all, and FindBarcodeWriter returns null for them.
TEST(BarcodeKindsTable, KindsWithoutWriter) {
    for (WORD kind : {0, 50, 2400, 2600, 2800, 1350})
        EXPECT_EQ(FindBarcodeWriter(kind), nullptr) << kind;
}

}  // namespace
