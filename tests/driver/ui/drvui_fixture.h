// A fresh machine with one printer of this driver, the user-interface module
// attached under a fixed instance handle, and a window system whose stalls
// and unexpected dialogs fail the test instead of aborting.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/common/devmode.h"
#include "driver/ui/drvui.h"
#include "platform/core/module.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"
#include "platform/ui/uitest.h"

namespace drvuitest {

inline constexpr const char16_t* kPrinter = u"Label";
inline constexpr const char16_t* kDriver = u"ZEPA PLAXEN";

inline HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x51A0)); }

class DrvUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::Reset();
        qx::ui::SetFailureHandler([this](const std::string& why) { failures.push_back(why); });
        qx::ui::SetStallTimeout(300);
        qx::ui::RegisterCommonPropertySheetModule();
        ASSERT_TRUE(DllMain(Instance(), DLL_PROCESS_ATTACH, nullptr));
        AddPrinter({});
    }

    void TearDown() override {
        CloseHandles();
        qx::spooler::ResetFaults();
        qx::ui::Reset();
        DllMain(Instance(), DLL_PROCESS_DETACH, nullptr);
        EXPECT_TRUE(failures.empty()) << failures.front();
    }

    void AddPrinter(const std::vector<BYTE>& defaultDevmode) {
        CloseHandles();
        qx::spooler::PrinterSetup setup;
        setup.name = kPrinter;
        setup.driverName = kDriver;
        setup.defaultDevmode = defaultDevmode;
        ASSERT_TRUE(qx::spooler::AddTestPrinter(setup));
        printer = Open(PRINTER_ALL_ACCESS);
        ASSERT_NE(printer, nullptr);
    }

    HANDLE Open(ACCESS_MASK access) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        std::u16string name = kPrinter;
        if (!OpenPrinterW(name.data(), &h, &defaults)) return nullptr;
        opened.push_back(h);
        return h;
    }

    void SetData(const char16_t* value, const void* data, DWORD size, DWORD type = REG_BINARY) {
        std::u16string name = value;
        ASSERT_EQ(SetPrinterDataW(printer, name.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
                  static_cast<DWORD>(ERROR_SUCCESS));
    }

    // The value's bytes; empty when it does not exist.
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
    bool HasData(const char16_t* value) {
        std::u16string name = value;
        DWORD type = 0, needed = 0;
        DWORD r = GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed);
        return r == ERROR_SUCCESS || r == ERROR_MORE_DATA;
    }

    void CloseHandles() {
        for (HANDLE h : opened) ClosePrinter(h);
        opened.clear();
        printer = nullptr;
    }

    std::u16string PrinterName() const { return kPrinter; }

    qx::sim::TempSimSystem sys;
    HANDLE printer = nullptr;
    std::vector<HANDLE> opened;
    std::vector<std::string> failures;
};

template <class T>
T At(const void* base, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(base) + offset, sizeof(T));
    return v;
}

}  // namespace drvuitest
