// A machine with one driver and one printer whose default devmode carries
// private bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"

namespace qx::spooler::test {

inline constexpr char16_t kPrinter[] = u"Label Printer 1";
inline constexpr char16_t kDriver[] = u"Label Driver";
// Private bytes placed after the public DEVMODEW in the fixture's default devmode.
inline constexpr WORD kDriverExtra = 12;

// Byte i holds i*7+1, wrapping at 256 (byte 0 is 1, byte 1 is 8), so a dropped or shifted byte
// shows in comparisons; dmSize and dmDriverExtra are then overwritten with the real sizes.
inline std::vector<BYTE> MakeDevmode() {
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + kDriverExtra);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 7 + 1);
    WORD size = sizeof(DEVMODEW), extra = kDriverExtra;
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmSize), &size, 2);
    std::memcpy(bytes.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
    return bytes;
}

// Each test gets its own simulated system holding the driver and the printer; SetUp asserts that
// both adds succeed.
class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriverSetup driver;
        driver.name = kDriver;
        driver.driverPath = u"QXDRV.DLL";
        driver.configFile = u"QXDRV1.DLL";
        driver.dataFile = u"QXDRV.INI";
        driver.helpFile = u"QXDRV.HLP";
        driver.dependentFiles = {u"QXRES.DLL", u"C:\\Other\\EXTRA.DAT"};
        ASSERT_TRUE(AddTestDriver(driver));
        PrinterSetup printer;
        printer.name = kPrinter;
        printer.driverName = kDriver;
        printer.port = u"USB001";
        printer.defaultDevmode = MakeDevmode();
        printer.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT;
        printer.comment = u"front desk";
        ASSERT_TRUE(AddTestPrinter(printer));
    }

    // Every handle a test opens must be closed by its end.
    void TearDown() override { EXPECT_EQ(OpenPrinterHandleCount(), 0u); }

    // Access 0 passes no defaults, so the open uses its default access.
    HANDLE Open(ACCESS_MASK access = 0, const char16_t* name = kPrinter) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        std::u16string copy = name;
        EXPECT_TRUE(OpenPrinterW(copy.data(), &h, access ? &defaults : nullptr));
        return h;
    }

    qx::sim::TempSimSystem sys;
};

// True when [p, p + bytes) lies inside the buffer's first `size` bytes.
inline bool Inside(const void* p, size_t bytes, const std::vector<BYTE>& buf, size_t size) {
    // A null pointer is never inside, and the whole range, not just its start, must fit within
    // size.
    auto at = static_cast<const BYTE*>(p);
    return p && at >= buf.data() && at + bytes <= buf.data() + size;
}

// The string must start on a two-byte boundary and its terminator must lie inside; the scan stops
// at the limit, so an unterminated string returns false.
inline bool StringInside(const WCHAR* s, const std::vector<BYTE>& buf, size_t size) {
    if (!Inside(s, 2, buf, size) || reinterpret_cast<uintptr_t>(s) % 2) return false;
    size_t n = 0;
    while (Inside(s + n, 2, buf, size) && s[n]) ++n;
    return Inside(s + n, 2, buf, size);
}

}  // namespace qx::spooler::test
