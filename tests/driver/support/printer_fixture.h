// A fresh machine with one printer of this driver, opened with full access,
// and helpers to put printer data and a default devmode in place.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/common/devmode.h"
#include "platform/sim/osversion.h"
#include "platform/sim/registry.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"

namespace qxtest {

// The name every helper opens; AddPrinter registers it under kDriver.
inline constexpr const char16_t* kPrinter = u"Label";
inline constexpr const char16_t* kDriver = u"ZEPA PLAXEN";

// SetUp makes the printer with no default devmode bytes. TearDown closes every handle this fixture
// opened, then clears any faults a test injected into the spooler.
class PrinterFixture : public ::testing::Test {
protected:
    void SetUp() override { AddPrinter({}); }

    void TearDown() override {
        CloseHandles();
        qx::spooler::ResetFaults();
    }

    // (Re)creates the printer with the given default devmode bytes.
    void AddPrinter(const std::vector<BYTE>& defaultDevmode) {
        CloseHandles();
        qx::spooler::PrinterSetup setup;
        setup.name = kPrinter;
        setup.driverName = kDriver;
        setup.defaultDevmode = defaultDevmode;
        // An ASSERT in a void function returns at once, so on failure printer stays null and no
        // handle is opened.
        ASSERT_TRUE(qx::spooler::AddTestPrinter(setup));
        printer = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer, nullptr);
    }

    // On failure Open returns null and records nothing. Each handle it does open is kept in opened
    // so that CloseHandles closes it; printer itself is set only by AddPrinter.
    HANDLE Open(ACCESS_MASK access) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        std::u16string name = kPrinter;
        if (!OpenPrinterW(name.data(), &h, &defaults)) return nullptr;
        opened.push_back(h);
        return h;
    }

    // Fails the test unless the spooler accepts the value. The const_cast is needed only because
    // the call takes a non-const LPBYTE.
    void SetData(const char16_t* value, const void* data, DWORD size, DWORD type = REG_BINARY) {
        std::u16string name = value;
        ASSERT_EQ(SetPrinterDataW(printer, name.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    // The first call, with no buffer, asks only for the size. A missing or empty value, or a
    // failed second read, gives an empty vector, so empty and absent values look the same here.
    std::vector<BYTE> GetData(const char16_t* value) {
        std::u16string name = value;
        DWORD type = 0, needed = 0;
        GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed);
        std::vector<BYTE> bytes(needed);
        if (needed == 0 ||
            GetPrinterDataW(printer, name.data(), &type, bytes.data(), needed, &needed) != ERROR_SUCCESS) {
            return {};
        }
        return bytes;
    }

    // Replaces the simulated system's version for the whole run, so it needs no fixture state; the
    // platform defaults to NT.
    static void SetOs(DWORD major, DWORD minor, BYTE productType, DWORD platform = VER_PLATFORM_WIN32_NT) {
        qx::sim::OsVersion v;
        v.major = major;
        v.minor = minor;
        v.productType = productType;
        v.platformId = platform;
        qx::sim::SetCurrentOsVersion(v);
    }

    // True when the value exists, whatever its size.
    bool HasData(const char16_t* value) {
        std::u16string name = value;
        DWORD type = 0, needed = 0;
        // A zero-sized query of a value with content answers ERROR_MORE_DATA, so both codes mean
        // the value exists.
        DWORD r = GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed);
        return r == ERROR_SUCCESS || r == ERROR_MORE_DATA;
    }

    // Afterwards printer is null, so a test that needs it again must call AddPrinter.
    void CloseHandles() {
        for (HANDLE h : opened) ClosePrinter(h);
        opened.clear();
        printer = nullptr;
    }

    qx::sim::TempSimSystem sys;
    HANDLE printer = nullptr;
    std::vector<HANDLE> opened;
};

// The raw object bytes of v, for example a devmode to hand to AddPrinter.
template <class T>
std::vector<BYTE> Bytes(const T& v) {
    std::vector<BYTE> b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}

// Reads a T through memcpy, so an offset need not be aligned for T.
template <class T>
T At(const void* base, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof(T));
    return v;
}

}  // namespace qxtest
