/*
 * Tests GetPrinterInfo and GetJobDocumentName. For the fixture's printer, GetPrinterInfo fills a
 * caller buffer with a string, a DWORD or the devmode chosen by a selector, while
 * GetJobDocumentName reads a job's document name. The tests cover truncation, exact-fit buffers
 * and the zeroed buffer left by a failure. Driver files and jobs are registered through the
 * simulated spooler before they are queried.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/common/printerquery.h"
#include "tests/driver/support/printer_fixture.h"

namespace {

using qxtest::PrinterFixture;

class PrinterQuery : public PrinterFixture {
protected:
    // Passes a size in bytes and returns the string read, or "<false>" when the call fails.
    std::u16string Text(int selector, DWORD bytes = 520) {
        // One WCHAR beyond the size passed keeps the result terminated even if the call fills
        // every byte it was given.
        std::vector<WCHAR> buf(bytes / 2 + 1, 0);
        if (!GetPrinterInfo(printer, nullptr, buf.data(), bytes, selector)) return u"<false>";
        return std::u16string(buf.data());
    }
};

TEST_F(PrinterQuery, StringsOfThePrinter) {
    EXPECT_EQ(Text(PRNINFO_DRIVERNAME), u"ZEPA PLAXEN");
    EXPECT_EQ(Text(PRNINFO_DRIVERNAME_B), u"ZEPA PLAXEN");
    EXPECT_EQ(Text(PRNINFO_PRINTERNAME), u"Label");
    EXPECT_EQ(Text(PRNINFO_PORTNAME), u"USB001");
    EXPECT_EQ(Text(PRNINFO_PRINTPROCESSOR), u"winprint");
}

TEST_F(PrinterQuery, StringThatFillsTheBufferIsCutAndTerminated) {
    WCHAR buf[4] = {u'x', u'x', u'x', u'x'};
    // Six bytes hold three WCHARs: two characters and the terminator.
    ASSERT_TRUE(GetPrinterInfo(printer, nullptr, buf, 6, PRNINFO_DRIVERNAME));  // room for three characters
    EXPECT_EQ(std::u16string(buf), u"ZE");
    EXPECT_EQ(buf[3], u'x');  // nothing written past the buffer
}

TEST_F(PrinterQuery, UnknownSelectorAnswersFalseWithZeroedBuffer) {
    BYTE buf[16];
    std::memset(buf, 0xAA, sizeof(buf));
    // Selector 5 is unknown, so the call answers false and zeroes all 16 bytes.
    EXPECT_FALSE(GetPrinterInfo(printer, nullptr, buf, sizeof(buf), 5));
    for (BYTE b : buf) EXPECT_EQ(b, 0);
}

TEST_F(PrinterQuery, Attributes) {
    DWORD attributes = 0;
    for (int selector : {PRNINFO_ATTRIBUTES, PRNINFO_ATTRIBUTES4, PRNINFO_ATTRIBUTES5}) {
        SCOPED_TRACE(selector);
        ASSERT_TRUE(GetPrinterInfo(printer, nullptr, &attributes, 4, selector));
        EXPECT_EQ(attributes, PRINTER_ATTRIBUTE_LOCAL);
    }
    BYTE three[3];
    // Three bytes cannot hold the DWORD of attributes, so the call fails.
    EXPECT_FALSE(GetPrinterInfo(printer, nullptr, three, 3, PRNINFO_ATTRIBUTES));
}

TEST_F(PrinterQuery, DriverDirectoryWithAndWithoutTheThree) {
    std::u16string dir = Text(PRNINFO_DRIVERDIR);
    ASSERT_NE(dir, u"<false>");
    for (int selector : {PRNINFO_DRIVERDIR3, PRNINFO_DRIVERDIR3_B, PRNINFO_DRIVERDIR3_C}) {
        EXPECT_EQ(Text(selector), dir + u"\\3");
    }
    // The exact size covers the directory, the two characters "\3" and the terminator: (size + 3)
    // * 2 bytes.
    DWORD exact = static_cast<DWORD>((dir.size() + 3) * 2);
    EXPECT_EQ(Text(PRNINFO_DRIVERDIR3, exact), dir + u"\\3");
    // Room for the directory and its terminator, but not for "\3".
    EXPECT_EQ(Text(PRNINFO_DRIVERDIR3, static_cast<DWORD>((dir.size() + 1) * 2)), u"<false>");
    // One WCHAR less than the exact size makes the call fail instead of cutting the path.
    EXPECT_EQ(Text(PRNINFO_DRIVERDIR3, exact - 2), u"<false>");
}

TEST_F(PrinterQuery, DevmodeIsCopiedForItsOwnSizeAtMostTheBuffer) {
    std::vector<BYTE> devmode(sizeof(DRVDEVMODE), 0x5A);
    // A dmSize of 220 plus dmDriverExtra of 288 gives 508 bytes. Byte 507 is the devmode's last
    // byte and byte 508 lies past it.
    WORD size = 220, extra = 288;
    std::memcpy(devmode.data() + 68, &size, 2);
    std::memcpy(devmode.data() + 70, &extra, 2);
    AddPrinter(devmode);
    std::vector<BYTE> buf(600, 0xEE);
    ASSERT_TRUE(GetPrinterInfo(printer, nullptr, buf.data(), 600, PRNINFO_DEVMODE));
    EXPECT_EQ(buf[507], 0x5A);
    EXPECT_EQ(buf[508], 0);  // zeroed, not part of the devmode
    std::vector<BYTE> small(100, 0xEE);
    // A 100-byte buffer receives the first 100 bytes, so the copy is capped at the buffer size.
    ASSERT_TRUE(GetPrinterInfo(printer, nullptr, small.data(), 100, PRNINFO_DEVMODE));
    EXPECT_EQ(small[99], 0x5A);
}

TEST_F(PrinterQuery, DriverFiles) {
    qx::spooler::DriverSetup driver;
    driver.name = qxtest::kDriver;
    driver.driverPath = u"QXDRV.DLL";
    driver.configFile = u"QXDRV1.DLL";
    driver.dataFile = u"QXDATA.DAT";
    driver.helpFile = u"QXHELP.HLP";
    ASSERT_TRUE(qx::spooler::AddTestDriver(driver));
    std::u16string data = Text(PRNINFO_DATAFILE);
    std::u16string help = Text(PRNINFO_HELPFILE);
    // Only the endings are compared, because the directory in front of each file name comes from
    // the simulated system.
    ASSERT_GE(data.size(), 10u);
    ASSERT_GE(help.size(), 10u);
    EXPECT_EQ(data.substr(data.size() - 10), u"QXDATA.DAT");
    EXPECT_EQ(help.substr(help.size() - 10), u"QXHELP.HLP");
}

TEST_F(PrinterQuery, JobDocumentName) {
    qx::spooler::JobSetup job;
    job.printerName = qxtest::kPrinter;
    job.document = u"Shipping labels";
    DWORD id = qx::spooler::AddTestJob(job);
    WCHAR name[DOCUMENT_NAME_CHARS];
    ASSERT_TRUE(GetJobDocumentName(printer, nullptr, id, name));
    EXPECT_EQ(std::u16string(name), u"Shipping labels");

    // A 300-character document name comes back cut to 259 characters.
    job.document = std::u16string(300, u'd');
    id = qx::spooler::AddTestJob(job);
    ASSERT_TRUE(GetJobDocumentName(printer, nullptr, id, name));
    EXPECT_EQ(std::u16string(name), std::u16string(259, u'd'));

    // An unknown job id answers false and leaves an empty name.
    EXPECT_FALSE(GetJobDocumentName(printer, nullptr, 9999, name));
    EXPECT_EQ(name[0], 0);
}

}  // namespace
