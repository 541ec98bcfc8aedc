/*
 * Exercises the spooler's query calls against the fixture's printer and driver. Each GetPrinterW
 * level goes through the two-call protocol: a size query, a call one byte short that must leave
 * the buffer alone, then a full call. In that answer every string and the devmode must lie inside
 * the reported size and carry the fixture's data. Later tests cover bad handles and levels,
 * case-insensitive and ANSI names, padding of a short stored devmode, the access each handle
 * records, and denied administration. The last ones cover driver level 3 and its directory, a
 * level 1 job, and a printer kept across two runs on one root.
 */
#include <functional>

#include "tests/platform/spooler/spooler_fixture.h"

namespace qx::spooler::test {
namespace {

using Check = std::function<void(const BYTE* record, const std::vector<BYTE>& buf, DWORD needed)>;

// A level, the size of its fixed record, and the checks run on its answer.
struct LevelCase {
    DWORD level;
    size_t structSize;
    Check check;
};

// Each level's record: strings and the devmode point inside the buffer and hold the printer's data.
const LevelCase kLevels[] = {
    {1, sizeof(PRINTER_INFO_1W),
     [](const BYTE* r, const std::vector<BYTE>& buf, DWORD needed) {
         PRINTER_INFO_1W info;
         // Copied out rather than cast, so the record is read without relying on the byte buffer's
         // alignment.
         std::memcpy(&info, r, sizeof info);
         // Each string must start, and end with its terminator, within the first needed bytes.
         ASSERT_TRUE(StringInside(info.pName, buf, needed));
         ASSERT_TRUE(StringInside(info.pDescription, buf, needed));
         ASSERT_TRUE(StringInside(info.pComment, buf, needed));
         EXPECT_EQ(std::u16string(info.pName), kPrinter);
         EXPECT_EQ(std::u16string(info.pComment), u"front desk");
     }},
    {2, sizeof(PRINTER_INFO_2W),
     [](const BYTE* r, const std::vector<BYTE>& buf, DWORD needed) {
         PRINTER_INFO_2W info;
         std::memcpy(&info, r, sizeof info);
         // Every string pointer of the level 2 record must lie inside the answer.
         for (const WCHAR* s : {info.pPrinterName, info.pPortName, info.pDriverName, info.pPrintProcessor,
                                info.pDatatype, info.pShareName, info.pComment, info.pLocation})
             ASSERT_TRUE(StringInside(s, buf, needed));
         EXPECT_EQ(std::u16string(info.pPrinterName), kPrinter);
         EXPECT_EQ(std::u16string(info.pPortName), u"USB001");
         EXPECT_EQ(std::u16string(info.pDriverName), kDriver);
         EXPECT_EQ(info.Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT);
         std::vector<BYTE> devmode = MakeDevmode();
         // The devmode is copied whole, private bytes included: sizeof(DEVMODEW) + kDriverExtra
         // bytes inside the buffer, on an 8-byte boundary, and byte-equal to the fixture's.
         ASSERT_TRUE(Inside(info.pDevMode, devmode.size(), buf, needed));
         EXPECT_EQ(reinterpret_cast<uintptr_t>(info.pDevMode) % 8, 0u);
         EXPECT_EQ(info.pDevMode->dmSize, sizeof(DEVMODEW));
         EXPECT_EQ(info.pDevMode->dmDriverExtra, kDriverExtra);
         EXPECT_EQ(std::memcmp(info.pDevMode, devmode.data(), devmode.size()), 0);
     }},
    {4, sizeof(PRINTER_INFO_4W),
     [](const BYTE* r, const std::vector<BYTE>& buf, DWORD needed) {
         PRINTER_INFO_4W info;
         std::memcpy(&info, r, sizeof info);
         ASSERT_TRUE(StringInside(info.pPrinterName, buf, needed));
         EXPECT_EQ(std::u16string(info.pPrinterName), kPrinter);
         // The expected local printer answers a null server name.
         EXPECT_EQ(info.pServerName, nullptr);
         EXPECT_EQ(info.Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT);
     }},
    {5, sizeof(PRINTER_INFO_5W),
     [](const BYTE* r, const std::vector<BYTE>& buf, DWORD needed) {
         PRINTER_INFO_5W info;
         std::memcpy(&info, r, sizeof info);
         ASSERT_TRUE(StringInside(info.pPrinterName, buf, needed));
         ASSERT_TRUE(StringInside(info.pPortName, buf, needed));
         EXPECT_EQ(std::u16string(info.pPortName), u"USB001");
     }},
};

TEST_F(SpoolerTest, GetPrinterTwoCallProtocolPerLevel) {
    HANDLE h = Open();
    for (const auto& c : kLevels) {
        SCOPED_TRACE(c.level);
        DWORD needed = 0;
        // Cleared so the error checked next can only come from this call.
        SetLastError(0);
        EXPECT_FALSE(GetPrinterW(h, c.level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        // Strictly greater, because the strings follow the fixed record in the same buffer.
        ASSERT_GT(needed, c.structSize);

        // The 64 spare bytes of 0xCC give the full call more room than it asked for while still
        // showing any write past needed.
        std::vector<BYTE> buf(needed + 64, 0xCC);
        DWORD again = 0;
        // One byte short must fail again, report the same size and leave byte 0 unwritten.
        EXPECT_FALSE(GetPrinterW(h, c.level, buf.data(), needed - 1, &again));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(again, needed);
        EXPECT_EQ(buf[0], 0xCC);  // a short buffer is left alone

        ASSERT_TRUE(GetPrinterW(h, c.level, buf.data(), DWORD(buf.size()), &again));
        EXPECT_EQ(again, needed);
        // Checks are bounded by needed rather than the larger vector, so pointers into the spare
        // tail fail.
        c.check(buf.data(), buf, needed);
        EXPECT_EQ(buf[needed], 0xCC);  // nothing written past the size it asked for
    }
    EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolerTest, BadHandlesLevelsAndNames) {
    HANDLE h = Open();
    DWORD needed = 0;
    // Level 3 is not answered by GetPrinterW, nor level 2 by GetPrinterDriverW.
    EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    EXPECT_TRUE(ClosePrinter(h));
    // A second close fails, and the closed handle is then refused by GetPrinterW as well.
    EXPECT_FALSE(ClosePrinter(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    HANDLE none = nullptr;
    std::u16string missing = u"No Such Printer";
    EXPECT_FALSE(OpenPrinterW(missing.data(), &none, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST_F(SpoolerTest, OpenIgnoresCaseAndAnsiNamesConvert) {
    // Opened by an upper-case name, yet level 4 answers the name in its stored case.
    HANDLE h = Open(0, u"LABEL PRINTER 1");
    PRINTER_INFO_4W info{};
    std::vector<BYTE> buf(512);
    DWORD needed = 0;
    // The 512 bytes are expected to hold the whole level 4 answer; the assertion fails otherwise.
    ASSERT_TRUE(GetPrinterW(h, 4, buf.data(), DWORD(buf.size()), &needed));
    std::memcpy(&info, buf.data(), sizeof info);
    EXPECT_EQ(std::u16string(info.pPrinterName), kPrinter);  // the stored case
    ClosePrinter(h);

    PrinterSetup jp;
    jp.name = u"\u30e9\u30d9\u30eb";  // katakana "label"
    jp.driverName = kDriver;
    ASSERT_TRUE(AddTestPrinter(jp));
    // OpenPrinterA is expected to convert these ANSI bytes into the name of the printer just
    // added.
    char sjis[] = "\x83\x89\x83\x78\x83\x8b";
    HANDLE a = nullptr;
    ASSERT_TRUE(OpenPrinterA(sjis, &a, nullptr));
    EXPECT_TRUE(ClosePrinter(a));
}

// A stored devmode shorter than its header declares still gives the reader
// dmSize + dmDriverExtra bytes inside the buffer.
TEST_F(SpoolerTest, ShortStoredDevmodeIsPaddedToItsDeclaredSize) {
    PrinterSetup p;
    p.name = u"Short";
    p.driverName = kDriver;
    p.defaultDevmode = MakeDevmode();
    // Cut to the public part while the header still declares kDriverExtra private bytes.
    p.defaultDevmode.resize(sizeof(DEVMODEW));  // the private bytes are missing
    ASSERT_TRUE(AddTestPrinter(p));
    HANDLE h = Open(0, u"Short");
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
    PRINTER_INFO_2W info;
    std::memcpy(&info, buf.data(), sizeof info);
    // The answer must still hold the declared sizeof(DEVMODEW) + 12 bytes, with the 12 missing
    // bytes supplied as zeros.
    ASSERT_TRUE(Inside(info.pDevMode, sizeof(DEVMODEW) + kDriverExtra, buf, needed));
    const BYTE* extra = reinterpret_cast<const BYTE*>(info.pDevMode) + sizeof(DEVMODEW);
    for (WORD i = 0; i < kDriverExtra; ++i) EXPECT_EQ(extra[i], 0);
    ClosePrinter(h);
}

TEST_F(SpoolerTest, HandlesRememberTheirAccess) {
    HANDLE plain = Open();
    HANDLE all = Open(PRINTER_ALL_ACCESS);
    // Open() with access 0 passes no defaults and the handle records use access; all access is
    // recorded as asked.
    EXPECT_EQ(PrinterHandleAccess(plain), PRINTER_ACCESS_USE);
    EXPECT_EQ(PrinterHandleAccess(all), PRINTER_ALL_ACCESS);
    ClosePrinter(plain);
    ClosePrinter(all);
    // A closed handle reports no access.
    EXPECT_EQ(PrinterHandleAccess(all), 0u);
}

TEST_F(SpoolerTest, AdministrationCanBeDenied) {
    // With administration denied, asking for all access fails at open while use access still
    // opens.
    DenyPrinterAdministration(true);
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = kPrinter;
    EXPECT_FALSE(OpenPrinterW(name.data(), &h, &all));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    HANDLE use = Open(PRINTER_ACCESS_USE);
    EXPECT_TRUE(ClosePrinter(use));
}

TEST_F(SpoolerTest, DriverLevel3IsSelfContained) {
    HANDLE h = Open();
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    std::u16string env = u"Windows x64";
    // Passes "Windows x64" explicitly, reusing the size from the null-environment query.
    ASSERT_TRUE(GetPrinterDriverW(h, env.data(), 3, buf.data(), needed, &needed));
    DRIVER_INFO_3W info;
    std::memcpy(&info, buf.data(), sizeof info);
    EXPECT_EQ(info.cVersion, 3u);
    for (const WCHAR* s : {info.pName, info.pEnvironment, info.pDriverPath, info.pDataFile, info.pConfigFile,
                           info.pHelpFile, info.pDependentFiles, info.pMonitorName, info.pDefaultDataType})
        ASSERT_TRUE(StringInside(s, buf, needed));
    EXPECT_EQ(std::u16string(info.pName), kDriver);
    EXPECT_EQ(std::u16string(info.pEnvironment), u"Windows x64");
    // Bare file names from the fixture come back joined to the x64 version-3 driver directory; a
    // full path in the dependent list is kept as given.
    EXPECT_EQ(std::u16string(info.pDriverPath), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV.DLL");
    EXPECT_EQ(std::u16string(info.pConfigFile), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV1.DLL");
    // The dependent files: a list ended by an empty string.
    const WCHAR* dep = info.pDependentFiles;
    EXPECT_EQ(std::u16string(dep), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXRES.DLL");
    // Steps past the string and its terminator to the next entry.
    dep += std::char_traits<char16_t>::length(dep) + 1;
    ASSERT_TRUE(StringInside(dep, buf, needed));
    EXPECT_EQ(std::u16string(dep), u"C:\\Other\\EXTRA.DAT");
    dep += std::char_traits<char16_t>::length(dep) + 1;
    // The list ends with an empty string, so its two-byte terminator must also lie inside.
    ASSERT_TRUE(Inside(dep, 2, buf, needed));
    EXPECT_EQ(*dep, 0);

    std::u16string other = u"Windows NT x86";
    // A different environment gets no driver answer.
    EXPECT_FALSE(GetPrinterDriverW(h, other.data(), 3, buf.data(), needed, &needed));
    ClosePrinter(h);
}

TEST_F(SpoolerTest, DriverDirectory) {
    const std::u16string expected = u"C:\\Windows\\System32\\spool\\drivers\\x64";
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Size in bytes: the path plus its terminator, at two bytes per character.
    EXPECT_EQ(needed, (expected.size() + 1) * 2);
    std::vector<WCHAR> buf(needed / 2);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(buf.data()), needed, &needed));
    EXPECT_EQ(std::u16string(buf.data()), expected);
    // The directory must exist on the host through the simulated system's path mapping.
    EXPECT_TRUE(std::filesystem::is_directory(sys->HostPath(std::u16string_view(expected))));
}

TEST_F(SpoolerTest, JobLevel1) {
    JobSetup job;
    job.printerName = kPrinter;
    job.document = u"labels.txt";
    job.status = JOB_STATUS_PRINTING;
    job.totalPages = 3;
    // 0 means the job was not added.
    DWORD id = AddTestJob(job);
    ASSERT_NE(id, 0u);
    HANDLE h = Open();
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(h, id, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetJobW(h, id, 1, buf.data(), needed, &needed));
    JOB_INFO_1W info;
    std::memcpy(&info, buf.data(), sizeof info);
    EXPECT_EQ(info.JobId, id);
    ASSERT_TRUE(StringInside(info.pDocument, buf, needed));
    ASSERT_TRUE(StringInside(info.pPrinterName, buf, needed));
    EXPECT_EQ(std::u16string(info.pDocument), u"labels.txt");
    EXPECT_EQ(info.Status, JOB_STATUS_PRINTING);
    EXPECT_EQ(info.TotalPages, 3u);
    // An id with no job is refused as a parameter error.
    EXPECT_FALSE(GetJobW(h, id + 100, 1, buf.data(), needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ClosePrinter(h);
}

TEST(SpoolerPersistence, PrintersSurviveIntoTheNextRun) {
    // A random directory under the temp path, removed at the end.
    auto root = std::filesystem::temp_directory_path() / ("qxspool-" + std::to_string(std::random_device{}()));
    {
        // Each SimSystem on the same root is a separate run; the first adds a printer and ends,
        // and the second must find it by a differently cased name.
        qx::sim::SimSystem first(root);
        first.MakeCurrent();
        PrinterSetup p;
        p.name = u"Kept";
        p.driverName = u"D";
        ASSERT_TRUE(AddTestPrinter(p));
    }
    {
        qx::sim::SimSystem second(root);
        second.MakeCurrent();
        HANDLE h = nullptr;
        std::u16string name = u"kept";
        EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
        EXPECT_TRUE(ClosePrinter(h));
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace qx::spooler::test
