/*
 * Checks GetPrinterDataW and SetPrinterDataW against the fixture's printer, which stores a
 * five-byte binary value and an empty one through an all-access handle. A table drives the read
 * answers on a use-only handle, checking for each case the return code, the reported size, the
 * type and exactly which buffer bytes change. Other tests cover write access and handle checks,
 * and show the data is the registry value under the printer's PrinterDriverData key in both
 * directions. The last test covers injected read and write faults aimed at one value, and a
 * registry write denial.
 */
#include "platform/sim/registry.h"
#include "tests/platform/spooler/spooler_fixture.h"

namespace qx::spooler::test {
namespace {

// Adds an administering handle and two stored values to the spooler fixture for every test here to
// use.
class PrinterData : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        admin = Open(PRINTER_ALL_ACCESS);
        std::u16string name = u"Settings";
        ASSERT_EQ(SetPrinterDataW(admin, name.data(), REG_BINARY, stored.data(), DWORD(stored.size())), ERROR_SUCCESS);
        name = u"Empty";
        // A null buffer with size zero stores a value of no bytes, which the zero-length read case
        // expects to find.
        ASSERT_EQ(SetPrinterDataW(admin, name.data(), REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    }
    void TearDown() override {
        // Closed before the base TearDown, which expects no printer handle left open.
        ClosePrinter(admin);
        SpoolerTest::TearDown();
    }

    // Five bytes, so every successful read must report 5 and copy exactly these.
    std::vector<BYTE> stored = {0x10, 0x20, 0x30, 0x40, 0x50};
    HANDLE admin = nullptr;
};

// Every answer of GetPrinterDataW, on a handle with default (use) access.
TEST_F(PrinterData, ReadAnswers) {
    HANDLE user = Open();
    struct Case {
        const char* what;
        std::u16string value;
        DWORD bufSize;
        bool typePointer;
        DWORD rc;
        DWORD needed;  // checked unless the value is missing
        // True when all five stored bytes must appear at the front of the buffer; false when no
        // byte may change.
        bool copied;
    } cases[] = {
        {"exact buffer", u"Settings", 5, true, ERROR_SUCCESS, 5, true},
        {"larger buffer", u"settings", 9, true, ERROR_SUCCESS, 5, true},
        {"null type pointer", u"Settings", 5, false, ERROR_SUCCESS, 5, true},
        {"short buffer", u"Settings", 4, true, ERROR_MORE_DATA, 5, false},
        {"size query", u"Settings", 0, true, ERROR_MORE_DATA, 5, false},
        {"zero-length value", u"Empty", 0, true, ERROR_SUCCESS, 0, false},
        {"missing value", u"Nope", 9, true, ERROR_FILE_NOT_FOUND, 0xFFFF, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled with 0xEE so that any byte the call writes beyond what the case allows shows up.
        std::vector<BYTE> buf(16, 0xEE);
        // 0xFFFF marks untouched outputs; in the missing-value case needed is never compared, so
        // its table entry is unused.
        DWORD type = 0xFFFF, needed = 0xFFFF;
        // A zero bufSize passes a null buffer, which is the size-query form; a false typePointer
        // shows the type pointer is optional.
        DWORD rc = GetPrinterDataW(user, c.value.data(), c.typePointer ? &type : nullptr, c.bufSize ? buf.data() : nullptr,
                                   c.bufSize, &needed);
        EXPECT_EQ(rc, c.rc);
        if (c.rc != ERROR_FILE_NOT_FOUND) {
            EXPECT_EQ(needed, c.needed);
        }
        if (c.rc == ERROR_SUCCESS && c.typePointer) {
            EXPECT_EQ(type, REG_BINARY);
        }
        // For "larger buffer", copied is 5: bytes 0-4 must equal stored and bytes 5-15 stay 0xEE,
        // so a call that wrote its full nine-byte size would fail.
        size_t copied = c.copied ? stored.size() : 0;
        EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + copied, buf.begin()));
        for (size_t i = copied; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xEE) << "byte " << i << " touched";
    }
    ClosePrinter(user);
}

TEST_F(PrinterData, WritesNeedAdministerAccessAndAGoodHandle) {
    HANDLE user = Open();
    std::u16string name = u"Settings";
    BYTE one = 1;
    // Open() gives only use access, so the write is refused even though the value exists.
    EXPECT_EQ(SetPrinterDataW(user, name.data(), REG_BINARY, &one, 1), ERROR_ACCESS_DENIED);
    ClosePrinter(user);

    DWORD needed = 0;
    BYTE buf[8];
    // The closed handle value must now be rejected by both calls, as must a value OpenPrinterW
    // never returned.
    EXPECT_EQ(GetPrinterDataW(user, name.data(), nullptr, buf, sizeof buf, &needed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetPrinterDataW(user, name.data(), REG_BINARY, &one, 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetPrinterDataW(reinterpret_cast<HANDLE>(0x1234), name.data(), nullptr, buf, sizeof buf, &needed),
              ERROR_INVALID_HANDLE);
}

// One store: what SetPrinterDataW writes is the registry value under the printer's key.
TEST_F(PrinterData, LivesInThePrintersRegistryKey) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Label Printer 1\\PrinterDriverData",
                            0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    std::vector<BYTE> buf(8);
    DWORD size = DWORD(buf.size()), type = 0;
    // The eight-byte buffer exceeds the five stored bytes; size comes back as the true length,
    // hence the resize before comparing.
    ASSERT_EQ(RegQueryValueExW(key, u"Settings", nullptr, &type, buf.data(), &size), ERROR_SUCCESS);
    buf.resize(size);
    EXPECT_EQ(buf, stored);
    DWORD value = 0x01020304;
    // A REG_DWORD written directly to the key must come back through GetPrinterDataW with its type
    // and value.
    ASSERT_EQ(RegSetValueExW(key, u"FromRegistry", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    std::u16string name = u"FromRegistry";
    DWORD read = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(admin, name.data(), &type, reinterpret_cast<BYTE*>(&read), 4, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(read, value);
}

TEST_F(PrinterData, InjectedFailuresAndDeniedRegistry) {
    std::u16string name = u"Settings";
    // The read fault is registered under a lower-case name yet hits the read of "Settings", so
    // fault matching ignores case as value lookup does.
    FailPrinterDataRead(kPrinter, u"settings", ERROR_NOT_ENOUGH_MEMORY);
    FailPrinterDataWrite(kPrinter, u"Settings", ERROR_WRITE_FAULT);
    BYTE buf[8];
    DWORD needed = 0;
    EXPECT_EQ(GetPrinterDataW(admin, name.data(), nullptr, buf, sizeof buf, &needed), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(SetPrinterDataW(admin, name.data(), REG_BINARY, buf, 1), ERROR_WRITE_FAULT);
    // Other values are untouched by the faults.
    std::u16string other = u"Other";
    EXPECT_EQ(SetPrinterDataW(admin, other.data(), REG_BINARY, buf, 1), ERROR_SUCCESS);
    // After ResetFaults the same read succeeds, so the injected fault does not outlive the reset.
    ResetFaults();
    EXPECT_EQ(GetPrinterDataW(admin, name.data(), nullptr, buf, sizeof buf, &needed), ERROR_SUCCESS);

    // Denying writes under the Printers key makes the write to "Other" fail, although it succeeded
    // just above; the denial is cleared before TearDown.
    qx::sim::DenyRegistryWrites(u"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers");
    EXPECT_EQ(SetPrinterDataW(admin, other.data(), REG_BINARY, buf, 1), ERROR_ACCESS_DENIED);
    qx::sim::ClearRegistryWriteDenials();
}

}  // namespace
}  // namespace qx::spooler::test
