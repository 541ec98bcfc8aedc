// A handle's queries answer the printer as it stands: what a handle read
// before is never answered once the printer or its driver changed, whoever
// changed it.
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/core/text.h"
#include "platform/sim/registry.h"
#include "platform/spooler/winspool.h"
#include "tests/platform/spooler/spooler_fixture.h"

namespace qx::spooler::test {
namespace {

// One query's answer as text: "error N" when it fails.
using Query = std::function<std::string(HANDLE)>;

// Reads the thread's last error, so call it straight after the failed call, before anything else
// can overwrite that error.
std::string Failed() { return "error " + std::to_string(GetLastError()); }

// Uses the two-call size pattern: a null buffer of size zero learns the size, then a buffer of
// that size takes the answer. An empty result means either zero bytes were needed or the second
// call failed, and callers turn that into Failed().
std::vector<BYTE> Answer(const std::function<BOOL(BYTE*, DWORD, DWORD*)>& call) {
    DWORD needed = 0;
    call(nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    if (!needed || !call(buf.data(), needed, &needed)) return {};
    return buf;
}

std::string Port(HANDLE h) {
    auto buf = Answer([h](BYTE* p, DWORD n, DWORD* need) { return GetPrinterW(h, 5, p, n, need); });
    if (buf.empty()) return Failed();
    PRINTER_INFO_5W info;
    // Only the fixed struct is copied out. Its string pointers still point into buf, so they are
    // read before buf goes out of scope.
    std::memcpy(&info, buf.data(), sizeof info);
    return qx::core::ToUtf8(info.pPortName);
}

// The first private byte of the printer's default devmode.
std::string DefaultDevmode(HANDLE h) {
    auto buf = Answer([h](BYTE* p, DWORD n, DWORD* need) { return GetPrinterW(h, 8, p, n, need); });
    if (buf.empty()) return Failed();
    PRINTER_INFO_8W info;
    std::memcpy(&info, buf.data(), sizeof info);
    if (!info.pDevMode) return "none";
    // The devmode's public part takes dmSize bytes, so the private bytes start at that offset. The
    // byte is printed in decimal, so a mark of 0xA5 reads "165".
    return std::to_string(reinterpret_cast<const BYTE*>(info.pDevMode)[info.pDevMode->dmSize]);
}

std::string ConfigFile(HANDLE h) {
    auto buf = Answer([h](BYTE* p, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, p, n, need); });
    if (buf.empty()) return Failed();
    DRIVER_INFO_3W info;
    std::memcpy(&info, buf.data(), sizeof info);
    return qx::core::ToUtf8(info.pConfigFile);
}

std::string Data(HANDLE h) {
    std::u16string name = u"Kept";
    DWORD value = 0, needed = 0;
    // GetPrinterDataW returns its error rather than setting the last error, so rc is formatted
    // here instead of calling Failed(). A "Kept" value that was never set answers
    // ERROR_FILE_NOT_FOUND.
    DWORD rc = GetPrinterDataW(h, name.data(), nullptr, reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
    return rc == ERROR_SUCCESS ? std::to_string(value) : "error " + std::to_string(rc);
}

BOOL SetPort(HANDLE h, const char* port) {
    PRINTER_INFO_2A info{};
    // pPortName is a non-const pointer, so the port is copied into a writable string that lives
    // through the SetPrinterA call.
    std::string copy = port;
    info.pPortName = copy.data();
    return SetPrinterA(h, 2, reinterpret_cast<BYTE*>(&info), 0);
}

class HandleQueriesTest : public SpoolerTest {
protected:
    HANDLE OpenAll() { return Open(PRINTER_ALL_ACCESS); }

    // The printer as stored, with the default devmode's first private byte
    // set to `mark`, stored again as a program that keeps it whole does.
    void StoreDefaultDevmode(BYTE mark) {
        std::vector<PrinterSetup> printers = ListPrinters();
        ASSERT_EQ(printers.size(), 1u);
        // Indexing by sizeof(DEVMODEW) assumes the stored devmode's public part is exactly that
        // size. The ASSERT before it makes sure the fixture's single printer is the one changed.
        printers[0].defaultDevmode[sizeof(DEVMODEW)] = mark;
        ASSERT_TRUE(AddTestPrinter(printers[0]));
    }
};

TEST_F(HandleQueriesTest, AChangeIsAnsweredByTheNextQueryWhoeverMadeIt) {
    // The expected "before" answer is MakeDevmode's first private byte, so the fixture's printer
    // must carry that devmode as its default.
    const std::string privateByte = std::to_string(MakeDevmode()[sizeof(DEVMODEW)]);
    struct Case {
        const char* what;
        Query query;
        std::function<void(HANDLE)> change;
        std::string before, after;
    };
    const Case cases[] = {
        {"the port set through the handle", Port, [](HANDLE h) { ASSERT_TRUE(SetPort(h, "LPT1:")); }, "USB001",
         "LPT1:"},
        {"the port set through another handle", Port,
         [this](HANDLE) {
             HANDLE other = OpenAll();
             ASSERT_TRUE(SetPort(other, "COM2:"));
             ClosePrinter(other);
         },
         "USB001", "COM2:"},
        {"the port set by another program on the machine", Port,
         [this](HANDLE) {
             {
                 qx::sim::SimSystem other(sys->Root());
                 other.MakeCurrent();
                 HANDLE h = OpenAll();
                 // EXPECT rather than ASSERT, so a failure does not return from the lambda before
                 // sys is made current again.
                 EXPECT_TRUE(SetPort(h, "FILE:"));
                 ClosePrinter(h);
             }
             sys->MakeCurrent();
         },
         "USB001", "FILE:"},
        {"the default devmode stored anew", DefaultDevmode, [this](HANDLE) { StoreDefaultDevmode(0xA5); },
         privateByte, "165"},
        {"the driver replaced", ConfigFile,
         [](HANDLE) {
             DriverSetup driver;
             driver.name = kDriver;
             driver.configFile = u"QXDRV2.DLL";
             ASSERT_TRUE(AddTestDriver(driver));
         },
         "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV1.DLL",
         "C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QXDRV2.DLL"},
        {"the printer deleted through another handle", Port,
         [this](HANDLE) {
             HANDLE other = OpenAll();
             // h stays open on the deleted printer, and its next query must fail with
             // ERROR_INVALID_PRINTER_NAME.
             ASSERT_TRUE(DeletePrinter(other));
             ClosePrinter(other);
         },
         "USB001", "error " + std::to_string(ERROR_INVALID_PRINTER_NAME)},
        {"printer data set through the handle", Data,
         [](HANDLE h) {
             std::u16string name = u"Kept";
             DWORD seven = 7;
             ASSERT_EQ(SetPrinterDataW(h, name.data(), REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4),
                       DWORD(ERROR_SUCCESS));
         },
         "error " + std::to_string(ERROR_FILE_NOT_FOUND), "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is rebuilt for each case because earlier cases moved the port, replaced the
        // driver or deleted the printer.
        SetUp();  // the printer as the fixture made it
        HANDLE h = OpenAll();
        EXPECT_EQ(c.query(h), c.before);
        // The query is asked twice, so anything the handle kept from the first answer would be
        // returned after the change and fail the check.
        EXPECT_EQ(c.query(h), c.before);
        c.change(h);
        EXPECT_EQ(c.query(h), c.after);
        ClosePrinter(h);
    }
}

// WritePrinter finds the port through the handle too: a port changed to a
// file path while the handle is open takes the bytes written after it.
TEST_F(HandleQueriesTest, WritesFollowAPortChangedWhileTheHandleIsOpen) {
    HANDLE h = Open();
    DWORD written = 0;
    char one[] = "one", two[] = "two";
    // This first write goes to the original port, so the file must hold only what is written after
    // the port change.
    ASSERT_TRUE(WritePrinter(h, one, 3, &written));
    std::vector<PrinterSetup> printers = ListPrinters();
    ASSERT_EQ(printers.size(), 1u);
    printers[0].port = u"C:\\Out\\label.prn";
    ASSERT_TRUE(AddTestPrinter(printers[0]));
    // The folder must exist before the second write, which opens the port's file path at write
    // time.
    std::filesystem::create_directories(sys->HostPath(std::u16string_view(u"C:\\Out")));
    ASSERT_TRUE(WritePrinter(h, two, 3, &written));
    ClosePrinter(h);
    std::ifstream port(sys->HostPath(std::u16string_view(u"C:\\Out\\label.prn")), std::ios::binary);
    // Only "two" in the file shows the port was looked up again through the handle, not fixed when
    // it was opened.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(port), {}), "two");
}

}  // namespace
}  // namespace qx::spooler::test
