/*
 * Tests of how a printer's stored create-font values are counted and read. A six-byte count value
 * with a driver version, together with the stored record array, decide the decorated and barcode
 * counts, and ReadCreateFonts copies records only when the stored size matches what the caller
 * asks for. Further tests cover the four-record outline-font table, which is defaulted and written
 * back when missing, the twelve-record barcode table, which is read only when whole, and the order
 * of BarcodeFaceTable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/common/createfont.h"
#include "platform/core/memory.h"
#include "tests/driver/support/printer_fixture.h"

namespace {

using qxtest::At;
using qxtest::PrinterFixture;

// The name is copied without its terminator, so the zero fill ends it; the name must be shorter
// than the field.
CREATEFONT Record(SHORT kind, const char16_t* name) {
    CREATEFONT r;
    std::memset(&r, 0, sizeof(r));
    r.FontKind = kind;
    std::memcpy(r.FontName, name, std::char_traits<char16_t>::length(name) * 2);
    return r;
}

class CreateFonts : public PrinterFixture {
protected:
    // Stores the six-byte count block. The default version 0x0B00 is one the version check
    // accepts, while 0x0A00 is refused.
    void SetCount(SHORT count, WORD version = 0x0B00) {
        CREATEFONTCOUNT c{count, version, 0};
        SetData(u"CreateFont Number", &c, sizeof(c));
    }
    void SetRecords(const std::vector<CREATEFONT>& records) {
        SetData(u"CreateFont Data", records.data(), static_cast<DWORD>(records.size() * sizeof(CREATEFONT)));
    }
    std::pair<int, int> Count(BOOL* ok = nullptr) {
        // The -1 starting values show whether CountCreateFonts wrote the counts.
        int deco = -1, bar = -1;
        BOOL r = CountCreateFonts(printer, nullptr, &deco, &bar);
        if (ok) *ok = r;
        return {deco, bar};
    }
};

TEST_F(CreateFonts, CountNeedsSixBytesAndTheDriverVersion) {
    SetRecords({Record(0, u"A"), Record(1, u"B")});
    // Kind 0 is counted as decorated and kind 1 as barcode, but only once a valid count value
    // exists.
    EXPECT_EQ(Count(), std::make_pair(0, 0));  // no count value at all

    SHORT twoBytes = 2;
    // A two-byte count value is refused both as a count and for its version.
    SetData(u"CreateFont Number", &twoBytes, 2);
    EXPECT_EQ(ReadCreateFontCount(printer, nullptr), 0);
    EXPECT_FALSE(CheckCreateFontVersion(printer));
    EXPECT_EQ(Count(), std::make_pair(0, 0));

    SetCount(2, 0x0A00);
    EXPECT_EQ(ReadCreateFontCount(printer, nullptr), 2);
    EXPECT_FALSE(CheckCreateFontVersion(printer));
    EXPECT_EQ(Count(), std::make_pair(0, 0));

    SetCount(2);
    EXPECT_TRUE(CheckCreateFontVersion(printer));
    EXPECT_EQ(Count(), std::make_pair(1, 1));
}

// Counts of 0, negative or 71 give no fonts yet still succeed, and 70 is the largest count used.
TEST_F(CreateFonts, CountsOutsideOneTo70MeanNone) {
    std::vector<CREATEFONT> many(71, Record(1, u"Bar"));
    SetRecords(many);
    for (SHORT count : {0, -1, -32768, 71}) {
        SetCount(count);
        BOOL ok = FALSE;
        EXPECT_EQ(Count(&ok), std::make_pair(0, 0)) << count;
        EXPECT_TRUE(ok);
    }
    many.pop_back();
    SetRecords(many);
    SetCount(70);
    EXPECT_EQ(Count(), std::make_pair(0, 70));
}

TEST_F(CreateFonts, MissingRecordsCountAsDecoratedButAreNeverRead) {
    SetCount(3);
    SetRecords({Record(1, u"Bar"), Record(0, u"Deco")});
    // Count 3 with two stored records gives 2 and 1: the record that is not stored is counted as
    // decorated.
    EXPECT_EQ(Count(), std::make_pair(2, 1));
    // The stored value is one record short of the counts: nothing is copied.
    std::vector<CREATEFONT> deco(2), bar(1);
    EXPECT_EQ(ReadCreateFonts(printer, nullptr, 2, 1, deco.data(), bar.data()), 0);
}

// More stored records than the count makes the whole count fail.
TEST_F(CreateFonts, DataLargerThanTheCountFails) {
    SetCount(1);
    SetRecords({Record(0, u"A"), Record(0, u"B")});
    BOOL ok = TRUE;
    Count(&ok);
    EXPECT_FALSE(ok);
}

TEST_F(CreateFonts, ReadCopiesInStoredOrder) {
    SetCount(4);
    SetRecords({Record(0, u"D1"), Record(1, u"B1"), Record(0, u"D2"), Record(2, u"TT")});
    // The kind-2 record is counted in neither group, yet it still counts toward the stored size.
    EXPECT_EQ(Count(), std::make_pair(2, 1));
    std::vector<CREATEFONT> deco(2), bar(1);
    // Four stored records, but only three are wanted: the size must match.
    EXPECT_EQ(ReadCreateFonts(printer, nullptr, 2, 1, deco.data(), bar.data()), 0);

    SetCount(3);
    SetRecords({Record(0, u"D1"), Record(1, u"B1"), Record(0, u"D2")});
    // The return is the number of records copied, and decorated and barcode records keep their
    // stored order within each array.
    ASSERT_EQ(ReadCreateFonts(printer, nullptr, 2, 1, deco.data(), bar.data()), 3);
    EXPECT_EQ(std::u16string(deco[0].FontName), u"D1");
    EXPECT_EQ(std::u16string(deco[1].FontName), u"D2");
    EXPECT_EQ(std::u16string(bar[0].FontName), u"B1");
}

TEST_F(CreateFonts, DataChangedBetweenCountAndReadNeverOverfillsTheArrays) {
    SetCount(2);
    SetRecords({Record(0, u"D"), Record(1, u"B")});
    auto counts = Count();
    ASSERT_EQ(counts, std::make_pair(1, 1));
    // Both records are decorated now; the arrays hold one record each.
    SetRecords({Record(0, u"D1"), Record(0, u"D2")});
    auto deco = std::make_unique<CREATEFONT[]>(1);
    auto bar = std::make_unique<CREATEFONT[]>(1);
    // Records beyond an array's stated size are dropped, so only D1 is copied and the result is 1.
    EXPECT_EQ(ReadCreateFonts(printer, nullptr, 1, 1, deco.get(), bar.get()), 1);
    EXPECT_EQ(std::u16string(deco[0].FontName), u"D1");

    // Grown to three records: the read fails.
    SetRecords({Record(0, u"D1"), Record(1, u"B1"), Record(1, u"B2")});
    EXPECT_EQ(ReadCreateFonts(printer, nullptr, 1, 1, deco.get(), bar.get()), 0);
    // Shrunk to one record: the read fails rather than use a stale tail.
    SetRecords({Record(1, u"B1")});
    EXPECT_EQ(ReadCreateFonts(printer, nullptr, 1, 1, deco.get(), bar.get()), 0);
}

// Every allocation fails until the reset, which comes before the expectations so the test
// framework itself can allocate.
TEST_F(CreateFonts, OutOfMemory) {
    SetCount(1);
    SetRecords({Record(0, u"D")});
    qx::core::FailAllocationAfter(0, qx::core::kFailForever);
    int deco = -1, bar = -1;
    BOOL ok = CountCreateFonts(printer, nullptr, &deco, &bar);
    CREATEFONT one;
    int read = ReadCreateFonts(printer, nullptr, 1, 0, &one, nullptr);
    qx::core::ResetAllocationFailures();
    EXPECT_FALSE(ok);
    EXPECT_EQ(read, 0);
}

// Checks raw bytes: the name at 0, the short at 64, two name copies at 66 and 130, fields from
// offset 66 + 128, and zeros to the end of the record. Only the last two faces have Decorate set.
void ExpectAgfaDefaults(const CREATEFONT* table) {
    const char16_t* faces[] = {u"CG Times", u"CG Triumvirate", u"HG明朝L", u"HGゴシックB"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const BYTE* r = reinterpret_cast<const BYTE*>(&table[i]);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r)), faces[i]);
        EXPECT_EQ(At<SHORT>(r, 64), 2);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r + 66)), faces[i]);       // DecoFontName
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(r + 66 + 64)), faces[i]);  // ResiFontName
        EXPECT_EQ(At<SHORT>(r, 66 + 128), i < 2 ? 0 : 1);  // Decorate
        EXPECT_EQ(At<SHORT>(r, 66 + 130), 0);              // Size
        EXPECT_EQ(At<SHORT>(r, 66 + 154), 0);              // Range
        EXPECT_EQ(At<SHORT>(r, 66 + 156), 0);              // Mode
        EXPECT_EQ(At<SHORT>(r, 66 + 158), 1);              // PrintNum
        EXPECT_EQ(At<SHORT>(r, 66 + 160), 1);              // Incriment
        EXPECT_EQ(At<SHORT>(r, 66 + 162), 1);              // ActivateData
        EXPECT_EQ(At<SHORT>(r, 66 + 164), 0);              // NegativeData
        for (size_t off = 66 + 166; off < sizeof(CREATEFONT); ++off) ASSERT_EQ(r[off], 0) << off;
    }
}

TEST_F(CreateFonts, MissingOutlineTableIsDefaultedAndWrittenBack) {
    std::vector<CREATEFONT> table(4);
    ASSERT_TRUE(ReadAgfaFontTable(printer, nullptr, table.data()));
    ExpectAgfaDefaults(table.data());
    std::vector<BYTE> stored = GetData(u"Agfa TrueType Font");
    // 12544 bytes is four records of 3136 bytes.
    ASSERT_EQ(stored.size(), 12544u);
    EXPECT_EQ(std::memcmp(stored.data(), table.data(), 12544), 0);

    // A stored table is used as it is.
    table[0].Deco.Size = 77;
    SetData(u"Agfa TrueType Font", table.data(), 12544);
    std::vector<CREATEFONT> again(4);
    ASSERT_TRUE(ReadAgfaFontTable(printer, nullptr, again.data()));
    EXPECT_EQ(again[0].Deco.Size, 77);

    // One of the wrong size is replaced.
    SetData(u"Agfa TrueType Font", table.data(), 12543);
    ASSERT_TRUE(ReadAgfaFontTable(printer, nullptr, again.data()));
    ExpectAgfaDefaults(again.data());
    EXPECT_EQ(GetData(u"Agfa TrueType Font").size(), 12544u);
}

TEST_F(CreateFonts, RefusedWriteBackStillUsesTheDefaults) {
    // A handle opened only for use cannot store the value. The read still fills the defaults over
    // the 0xCC pattern and returns true, while the write returns false.
    HANDLE readOnly = Open(PRINTER_ACCESS_USE);
    ASSERT_NE(readOnly, nullptr);
    std::vector<CREATEFONT> table(4);
    std::memset(table.data(), 0xCC, 12544);
    EXPECT_TRUE(ReadAgfaFontTable(readOnly, nullptr, table.data()));
    ExpectAgfaDefaults(table.data());
    EXPECT_TRUE(GetData(u"Agfa TrueType Font").empty());
    EXPECT_FALSE(WriteAgfaFontTable(readOnly, nullptr, table.data()));
}

TEST_F(CreateFonts, BarcodeTableIsReadOnlyWhenWhole) {
    std::vector<CREATEFONT> table(12);
    std::memset(table.data(), 0xCC, 37632);
    // With nothing stored, the read fails and the 0xCC first byte shows the table was left
    // untouched.
    EXPECT_FALSE(ReadBarcodeTTFontTable(printer, nullptr, table.data()));
    EXPECT_EQ(reinterpret_cast<BYTE*>(table.data())[0], 0xCC);

    std::vector<CREATEFONT> stored(12);
    for (int i = 0; i < 12; ++i) {
        stored[i] = Record(1, BarcodeFaceTable[i].FaceName);
        stored[i].Bar.BarcodeKind = static_cast<SHORT>(BarcodeFaceTable[i].BarcodeKind);
    }
    // 37632 bytes is twelve 3136-byte records, and two bytes short is refused the same way.
    SetData(u"Barcode Truetype Font", stored.data(), 37632 - 2);
    EXPECT_FALSE(ReadBarcodeTTFontTable(printer, nullptr, table.data()));
    EXPECT_EQ(reinterpret_cast<BYTE*>(table.data())[0], 0xCC);

    SetData(u"Barcode Truetype Font", stored.data(), 37632);
    ASSERT_TRUE(ReadBarcodeTTFontTable(printer, nullptr, table.data()));
    EXPECT_EQ(std::u16string(table[11].FontName), u"ZEPA NW-7");
    EXPECT_EQ(table[11].Bar.BarcodeKind, 1200);
    EXPECT_TRUE(GetData(u"Agfa TrueType Font").empty());  // never written by this reader
}

TEST(BarcodeFaces, TwelveFacesInKindOrder) {
    int n = 0;
    // Kinds run 100, 200, up to 1200, ending at BARCODEFACE_END after twelve entries.
    while (BarcodeFaceTable[n].BarcodeKind != BARCODEFACE_END) {
        EXPECT_EQ(BarcodeFaceTable[n].BarcodeKind, 100 * (n + 1));
        ++n;
    }
    EXPECT_EQ(n, 12);
    EXPECT_EQ(std::u16string(BarcodeFaceTable[8].FaceName), u"ZEPA ｲﾝﾀｰﾘﾌﾞﾄﾞ2of5");
}

}  // namespace
