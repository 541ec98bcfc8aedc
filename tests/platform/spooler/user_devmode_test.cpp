// A user's printing preferences: stored with SetPrinterW level 9 through a
// handle without administration, answered at levels 9 and 2 before the
// printer's default devmode (level 8), replaced whole, removed with a null
// devmode or the printer, and a refused save reported.
#include "platform/sim/registry.h"
#include "platform/sim/rootfiles.h"
#include "tests/platform/spooler/printer_devmode.h"
#include "tests/platform/spooler/spooler_fixture.h"

namespace qx::spooler::test {
namespace {

// A devmode of `extra` private bytes, each `fill`.
std::vector<BYTE> Preferences(WORD extra, BYTE fill) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, fill);
    WORD size = sizeof(DEVMODEW);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &size, 2);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
    return bytes;
}

class UserDevmodeTest : public SpoolerTest {
protected:
    BOOL Store(HANDLE h, std::vector<BYTE>* devmode) {
        PRINTER_INFO_9W info{devmode ? reinterpret_cast<LPDEVMODEW>(devmode->data()) : nullptr};
        return SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0);
    }
};

// Levels 8 and 9 keep the two-call protocol; the devmode lies inside the size
// the first call gives, and a level without one answers the bare record.
TEST_F(UserDevmodeTest, Levels8And9KeepTheSizeProtocol) {
    HANDLE h = Open();
    std::vector<BYTE> mine = Preferences(40, 0xA5);
    struct Case {
        DWORD level;
        bool stored;  // preferences stored first
        std::vector<BYTE> devmode;
    };
    const Case cases[] = {
        {8, false, MakeDevmode()},
        {9, false, {}},
        {9, true, mine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.stored ? " stored" : ""));
        ASSERT_TRUE(Store(h, c.stored ? &mine : nullptr));
        DWORD needed = 0;
        SetLastError(0);
        EXPECT_FALSE(GetPrinterW(h, c.level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        ASSERT_GE(needed, sizeof(PRINTER_INFO_9W) + c.devmode.size());
        std::vector<BYTE> buf(needed + 16, 0xCC);
        DWORD again = 0;
        EXPECT_FALSE(GetPrinterW(h, c.level, buf.data(), needed - 1, &again));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(buf[0], 0xCC);
        ASSERT_TRUE(GetPrinterW(h, c.level, buf.data(), needed, &again));
        EXPECT_EQ(buf[needed], 0xCC);
        PRINTER_INFO_9W info;
        std::memcpy(&info, buf.data(), sizeof info);
        if (c.devmode.empty()) {
            EXPECT_EQ(info.pDevMode, nullptr);
            EXPECT_EQ(needed, sizeof(PRINTER_INFO_9W));
            continue;
        }
        ASSERT_TRUE(Inside(info.pDevMode, c.devmode.size(), buf, needed));
        EXPECT_EQ(std::memcmp(info.pDevMode, c.devmode.data(), c.devmode.size()), 0);
    }
    EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(UserDevmodeTest, PreferencesComeBeforeThePrinterDefault) {
    HANDLE h = Open(PRINTER_ACCESS_USE);
    // None stored: level 9 answers no devmode, levels 2 and 8 the default.
    EXPECT_TRUE(PrinterDevmode(h, 9).empty());
    EXPECT_EQ(PrinterDevmode(h, 8), MakeDevmode());
    EXPECT_EQ(PrinterDevmode(h, 2), MakeDevmode());

    // A user without administration stores their own, whole.
    std::vector<BYTE> mine = Preferences(40, 0xA5);
    ASSERT_TRUE(Store(h, &mine)) << GetLastError();
    EXPECT_EQ(PrinterDevmode(h, 9), mine);
    EXPECT_EQ(PrinterDevmode(h, 2), mine);
    EXPECT_EQ(PrinterDevmode(h, 8), MakeDevmode());
    // Another handle (another program) sees them too.
    HANDLE other = Open();
    EXPECT_EQ(PrinterDevmode(other, 2), mine);
    ClosePrinter(other);

    // Replaced whole: a shorter record leaves nothing of the longer one.
    std::vector<BYTE> shorter = Preferences(4, 0x3C);
    ASSERT_TRUE(Store(h, &shorter));
    EXPECT_EQ(PrinterDevmode(h, 9), shorter);

    // The printer's own key is not where they live.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kPrintersKey) + u"\\" + kPrinter).c_str(), 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD size = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Default DevMode", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, MakeDevmode().size());
    RegCloseKey(key);

    // A null devmode removes them: the default again.
    ASSERT_TRUE(Store(h, nullptr));
    EXPECT_TRUE(PrinterDevmode(h, 9).empty());
    EXPECT_EQ(PrinterDevmode(h, 2), MakeDevmode());
    EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(UserDevmodeTest, RefusalsKeepWhatWasStored) {
    HANDLE h = Open();
    std::vector<BYTE> mine = Preferences(8, 0x11);
    ASSERT_TRUE(Store(h, &mine));
    std::vector<BYTE> next = Preferences(8, 0x22);
    PRINTER_INFO_9W info{reinterpret_cast<LPDEVMODEW>(next.data())};
    std::vector<BYTE> stub = next;
    WORD tiny = 8;
    std::memcpy(stub.data() + offsetof(DEVMODEW, dmSize), &tiny, 2);
    PRINTER_INFO_9W tooShort{reinterpret_cast<LPDEVMODEW>(stub.data())};
    struct Case {
        const char* what;
        HANDLE handle;
        DWORD level;
        PRINTER_INFO_9W* record;
        DWORD error;
    };
    const Case cases[] = {
        {"the default devmode is not set here", h, 8, &info, ERROR_INVALID_LEVEL},
        {"level 2", h, 2, &info, ERROR_INVALID_LEVEL},
        {"no record", h, 9, nullptr, ERROR_INVALID_PARAMETER},
        {"a devmode shorter than its header", h, 9, &tooShort, ERROR_INVALID_PARAMETER},
        {"a handle that is not open", reinterpret_cast<HANDLE>(0x5), 9, &info, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(SetPrinterW(c.handle, c.level, reinterpret_cast<LPBYTE>(c.record), 0)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // The user's hive refusing the write: the error, and the old record kept.
    qx::sim::DenyRegistryWrites(u"HKEY_CURRENT_USER\\Printers");
    SetLastError(0);
    EXPECT_FALSE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    qx::sim::ClearRegistryWriteDenials();
    EXPECT_EQ(PrinterDevmode(h, 9), mine);

    // A deleted printer takes them along: one made again under its name starts from its default.
    ASSERT_TRUE(DeletePrinter(h));
    EXPECT_TRUE(ClosePrinter(h));
    PrinterSetup again;
    again.name = kPrinter;
    again.driverName = kDriver;
    again.defaultDevmode = MakeDevmode();
    ASSERT_TRUE(AddTestPrinter(again));
    HANDLE fresh = Open();
    EXPECT_TRUE(PrinterDevmode(fresh, 9).empty());
    EXPECT_TRUE(ClosePrinter(fresh));
}

// The current user's preferences kept under a printer's name go with the
// printer: its deletion removes them in the same save (so a disk that fills
// after that one save loses neither), and a printer added under a name that
// still has some (left by a printer deleted before this rule) starts from
// its default, in the save that adds it.
TEST_F(UserDevmodeTest, PreferencesLiveAndDieWithTheirPrinter) {
    const std::u16string printers = std::u16string(kPrintersKey) + u"\\";
    auto savedPreferences = [&] {  // as another run reads the machine
        qx::sim::SimSystem reader(sys->Root());
        reader.MakeCurrent();
        HKEY key = nullptr;
        DWORD size = 0;
        bool found = RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModePerUser", 0, KEY_READ, &key) ==
                         ERROR_SUCCESS &&
                     RegQueryValueExW(key, kPrinter, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
        if (key) RegCloseKey(key);
        sys->MakeCurrent();
        return found;
    };
    std::vector<BYTE> first = Preferences(8, 0x33), mine = Preferences(8, 0x44);
    HANDLE h = Open(PRINTER_ALL_ACCESS);
    ASSERT_TRUE(Store(h, &first));  // the preferences' key made
    qx::sim::ResetWriteFailures();
    ASSERT_TRUE(Store(h, &mine));
    const size_t writesOfOneSave = qx::sim::WriteCount();
    ASSERT_TRUE(savedPreferences());

    const uint64_t saves = qx::sim::RegistrySaveCount();
    qx::sim::ResetWriteFailures();
    qx::sim::FailWritesAfter(writesOfOneSave);
    EXPECT_TRUE(DeletePrinter(h));
    qx::sim::ResetWriteFailures();
    EXPECT_TRUE(ClosePrinter(h));
    EXPECT_EQ(qx::sim::RegistrySaveCount(), saves + 1);
    EXPECT_FALSE(savedPreferences());
    EXPECT_TRUE(ListPrinters().empty());

    // Preferences left behind by a printer whose key alone went.
    PrinterSetup old;
    old.name = kPrinter;
    old.driverName = kDriver;
    ASSERT_TRUE(AddTestPrinter(old));
    h = Open();
    ASSERT_TRUE(Store(h, &mine));
    EXPECT_TRUE(ClosePrinter(h));
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (printers + kPrinter + u"\\PrinterDriverData").c_str()), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, (printers + kPrinter).c_str()), ERROR_SUCCESS);
    ASSERT_TRUE(savedPreferences());

    std::string name = "Label Printer 1", driver = "Label Driver", port = "LPT1:";
    PRINTER_INFO_2A info{};
    info.pPrinterName = name.data();
    info.pDriverName = driver.data();
    info.pPortName = port.data();
    const uint64_t before = qx::sim::RegistrySaveCount();
    h = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(qx::sim::RegistrySaveCount(), before + 1);
    EXPECT_FALSE(savedPreferences());
    EXPECT_TRUE(PrinterDevmode(h, 9).empty());
    EXPECT_TRUE(ClosePrinter(h));
}

}  // namespace
}  // namespace qx::spooler::test
