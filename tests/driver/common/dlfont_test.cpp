/*
 * Tests the readers for download-font records stored as printer data, the generic printer-data
 * setters and getters, and the bounded copy of message text. There are three kinds of font record:
 * a six-byte count record, a per-font data record, and per-font code arrays split into numbered
 * parts. Each fixture test stores values with SetData on the fixture's printer and then calls a
 * reader. It checks both the returned result and what the reader leaves in the caller's buffer
 * when a read fails or stops early.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/common/dlfont.h"
#include "driver/common/messages.h"
#include "driver/common/printerdata.h"
#include "tests/driver/support/printer_fixture.h"

namespace {

using qxtest::PrinterFixture;

// Fixture that adds a helper to lay out font 1's code parts the way the reader expects to find
// them.
class DownloadFonts : public PrinterFixture {
protected:
    // Stores font 1's codes in parts of the given sizes (0: the part is
    // missing); code i carries i + 1 as its character.
    void StoreCodes(const std::vector<int>& partSizes) {
        // The part count is stored as a two-byte WORD and counts every part, including those with
        // size 0 that are never written.
        WORD parts = static_cast<WORD>(partSizes.size());
        SetData(u"FONT1_CODE_NUM", &parts, 2);
        int next = 0;
        for (size_t m = 0; m < partSizes.size(); ++m) {
            std::vector<DLFONTCODE> part(partSizes[m]);
            // Char runs on across parts, so the code at absolute index i holds i + 1. For example,
            // index 4000 (the first code of part 02) holds 4001.
            for (DLFONTCODE& c : part) c = {static_cast<WCHAR>(++next), 0, 24};
            // Appends one character '1' + m after "FONT1_CODE0", so part m = 0 is FONT1_CODE01 and
            // m = 1 is FONT1_CODE02. This naming only works for up to nine parts.
            std::u16string name = u"FONT1_CODE0" + std::u16string(1, static_cast<char16_t>(u'1' + m));
            // Each DLFONTCODE is stored as 6 bytes. An empty part is skipped, which leaves a gap
            // that the reader must treat as missing.
            if (!part.empty()) SetData(name.c_str(), part.data(), static_cast<DWORD>(part.size() * 6));
        }
    }
};

TEST_F(DownloadFonts, CountNeedsExactlySixBytes) {
    DLFONTCOUNT count;
    ASSERT_TRUE(ReadDownloadFontCount(printer, nullptr, &count));
    EXPECT_EQ(count.FontCount, 0);
    // A four-byte value is rejected. The reader still answers true, but it leaves the whole record
    // zeroed, Word0 included.
    WORD four[2] = {1, 2};
    SetData(u"FONT_NUM", four, 4);
    ASSERT_TRUE(ReadDownloadFontCount(printer, nullptr, &count));
    EXPECT_EQ(count.Word0, 0);
    EXPECT_EQ(count.FontCount, 0);
    DWORD none = 0xFFFFFFFF;  // what restoring an empty settings section stores
    // A REG_DWORD of four bytes is also the wrong size and reads as zero fonts.
    SetData(u"FONT_NUM", &none, 4, REG_DWORD);
    ASSERT_TRUE(ReadDownloadFontCount(printer, nullptr, &count));
    EXPECT_EQ(count.FontCount, 0);
    // With exactly six bytes the record is taken as is. Its second WORD, 3, becomes FontCount.
    WORD six[3] = {1, 3, 0};
    SetData(u"FONT_NUM", six, 6);
    ASSERT_TRUE(ReadDownloadFontCount(printer, nullptr, &count));
    EXPECT_EQ(count.FontCount, 3);
}

TEST_F(DownloadFonts, DataReportsWhetherItWasRead) {
    DLFONTDATA data;
    // Filling the record with 0xCC first makes it visible that a failed read zeroes it.
    std::memset(&data, 0xCC, sizeof(data));
    EXPECT_FALSE(ReadDownloadFontData(printer, nullptr, &data, 1));
    EXPECT_EQ(data.CodeCount, 0u);  // zeroed, not left as it was

    // The 100-byte record holds LogoFont at byte 2, the name from byte 4 and the DWORD code count
    // at byte 60.
    BYTE stored[100] = {};
    stored[2] = 1;
    std::memcpy(stored + 4, "LOGO", 4);
    DWORD codes = 9000;
    std::memcpy(stored + 60, &codes, 4);
    SetData(u"FONT2_DATA", stored, 100);
    // Font number 2 selects the FONT2_DATA value.
    ASSERT_TRUE(ReadDownloadFontData(printer, nullptr, &data, 2));
    EXPECT_EQ(data.LogoFont, 1);
    EXPECT_STREQ(data.FontName, "LOGO");
    EXPECT_EQ(data.CodeCount, 9000u);
}

TEST_F(DownloadFonts, CodesAreReadInPartsOf4000) {
    // 9000 codes in parts of 4000, 4000 and 1000. The checks at 3999 and 4000 show that part 02
    // continues exactly where part 01 ended.
    StoreCodes({4000, 4000, 1000});
    std::vector<DLFONTCODE> codes(9000);
    EXPECT_EQ(ReadDownloadFontCodes(printer, nullptr, codes.data(), 9000, 1), 9000);
    EXPECT_EQ(codes[0].Char, 1);
    EXPECT_EQ(codes[3999].Char, 4000);
    EXPECT_EQ(codes[4000].Char, 4001);
    EXPECT_EQ(codes[8999].Char, 9000);
    EXPECT_EQ(codes[8999].Width, 24);
}

TEST_F(DownloadFonts, CodesReportWhatWasReallyRead) {
    struct Case {
        std::vector<int> parts;  // stored codes per part; 0: the part is missing
        int asked;
        int expected;
    } cases[] = {
        {{4000, 0, 1000}, 9000, 4000},     // a missing part ends the read
        {{4000, 4000, 500}, 9000, 8500},   // a short last part
        {{4000, 4000}, 9000, 8000},        // fewer parts than the codes need
        {{4000, 4000, 1000}, 5000, 4000},  // part 02 holds more than the 1000 still wanted: its read fails
        {{4000, 4000, 1000}, 3000, 0},     // part 01 larger than asked: its read fails
        {{}, 10, 0},                       // part count 0
    };
    // Trace of the fourth case: part 01 gives 4000 codes and 1000 are still wanted. Part 02 holds
    // 4000, more than the 1000 wanted, so its read fails and 4000 is returned.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Tearing down and adding the printer again gives each case empty printer data, so no part
        // stored by an earlier case is found.
        qxtest::PrinterFixture::TearDown();
        AddPrinter({});
        StoreCodes(c.parts);
        std::vector<DLFONTCODE> codes(c.asked);
        // The 0xCC fill lets the check below tell a zeroed remainder from one left untouched.
        std::memset(codes.data(), 0xCC, codes.size() * 6);
        int read = ReadDownloadFontCodes(printer, nullptr, codes.data(), c.asked, 1);
        EXPECT_EQ(read, c.expected);
        if (c.expected < c.asked) {
            // Only the first unread entry is checked.
            EXPECT_EQ(codes[c.expected].Char, 0);  // the unread rest is zero
        }
    }
}

// The part count written as a single byte is accepted as well as the two-byte form.
TEST_F(DownloadFonts, OneBytePartCountIsRead) {
    StoreCodes({10});
    BYTE one = 1;
    SetData(u"FONT1_CODE_NUM", &one, 1);
    std::vector<DLFONTCODE> codes(10);
    EXPECT_EQ(ReadDownloadFontCodes(printer, nullptr, codes.data(), 10, 1), 10);
}

// Tests the printer-data helpers directly against the fixture's printer.
class PrinterDataAccess : public PrinterFixture {};

TEST_F(PrinterDataAccess, ValueTypesAndSizes) {
    DWORD dword = 0;
    // With an explicit type, the type and byte size are stored as given and read back through
    // GetPrinterDataW below.
    EXPECT_TRUE(SetPrinterDataValue(printer, u"SyncPrint", &dword, 4, REG_DWORD));
    EXPECT_TRUE(SetPrinterDataValue(printer, u"SPLUserModePrinterDriver", u"QXDRV2", 12, REG_SZ));
    BYTE blob[3] = {1, 2, 3};
    // No type argument stores the value as REG_BINARY, as the expectation table shows.
    EXPECT_TRUE(SetPrinterDataValue(printer, u"Blob", blob, 3));
    struct Expect {
        std::u16string name;
        DWORD type;
        DWORD size;
    } expects[] = {{u"SyncPrint", REG_DWORD, 4}, {u"SPLUserModePrinterDriver", REG_SZ, 12}, {u"Blob", REG_BINARY, 3}};
    for (Expect& e : expects) {
        DWORD type = 0, needed = 0;
        BYTE buf[32];
        ASSERT_EQ(GetPrinterDataW(printer, e.name.data(), &type, buf, sizeof(buf), &needed),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(type, e.type);
        EXPECT_EQ(needed, e.size);
    }

    BYTE big[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    DWORD needed = 0;
    // A larger buffer receives the 3 stored bytes, and needed reports 3.
    ASSERT_TRUE(GetPrinterDataValue(printer, nullptr, u"Blob", big, sizeof(big), &needed));
    EXPECT_EQ(needed, 3u);
    EXPECT_EQ(big[2], 3);
    EXPECT_EQ(big[3], 9);  // bytes after the value are left alone
    BYTE small[2];
    // A buffer that is too small makes the call answer false while still reporting the 3 bytes
    // needed.
    EXPECT_FALSE(GetPrinterDataValue(printer, nullptr, u"Blob", small, sizeof(small), &needed));
    EXPECT_EQ(needed, 3u);

    // A handle opened with use-only access cannot set data.
    HANDLE readOnly = Open(PRINTER_ACCESS_USE);
    EXPECT_FALSE(SetPrinterDataValue(readOnly, u"Blob", blob, 3));
}

// Checks that message text is copied whole into a large buffer and cut with a terminator into a
// small one.
TEST(MessageText, BoundedCopy) {
    WCHAR text[512];
    ASSERT_TRUE(GetMessageText(text, 512, MSG_OVERLAY_SENT));
    std::u16string s = text;
    const std::u16string head = u"ﾌｫｰﾑｵｰﾊﾞｰﾚｲﾃﾞｰﾀを送信";
    EXPECT_EQ(s.substr(0, head.size()), head);
    EXPECT_NE(s.find(u"しました。\n\n正常に"), std::u16string::npos);
    const std::u16string tail = u"ﾎﾞﾀﾝを押してください。";
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail);

    WCHAR small[8];
    // An 8-character buffer receives the first 7 characters plus the terminator.
    ASSERT_TRUE(GetMessageText(small, 8, MSG_OVERLAY_SENT));
    EXPECT_EQ(std::u16string(small), s.substr(0, 7));

    // An unknown message id answers false and leaves an empty string.
    EXPECT_FALSE(GetMessageText(small, 8, 1234));
    EXPECT_EQ(small[0], 0);
}

}  // namespace
