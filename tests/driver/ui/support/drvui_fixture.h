// A fresh machine with one printer of this driver, the user-interface module
// attached under a fixed instance handle, and a window system whose stalls
// and unexpected dialogs fail the test instead of aborting.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/common/devmode.h"
#include "driver/ui/module/drvui.h"
#include "platform/core/codepage.h"
#include "platform/core/module.h"
#include "platform/sim/simsystem.h"
#include "platform/spooler/spooler.h"
#include "platform/spooler/winspool.h"
#include "platform/ui/uitest.h"
#include "tests/driver/support/printer_fixture.h"

namespace drvuitest {

using qxtest::At;
using qxtest::kDriver;
using qxtest::kPrinter;

// `text` in code page 932.
inline std::string Cp932(std::u16string_view text) {
    std::string out(text.size() * 2, '\0');
    int n = WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<size_t>(n));
    return out;
}

// `text` with the first `from` replaced; a missing `from` fails the test.
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

inline HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x51A0)); }

class DrvUiTest : public qxtest::PrinterFixture {
protected:
    void SetUp() override {
        qx::ui::Reset();
        qx::ui::SetFailureHandler([this](const std::string& why) { failures.push_back(why); });
        qx::ui::SetStallTimeout(300);
        qx::ui::RegisterCommonPropertySheetModule();
        ASSERT_TRUE(DllMain(Instance(), DLL_PROCESS_ATTACH, nullptr));
        PrinterFixture::SetUp();
    }

    void TearDown() override {
        PrinterFixture::TearDown();
        qx::ui::Reset();
        DllMain(Instance(), DLL_PROCESS_DETACH, nullptr);
        EXPECT_TRUE(failures.empty()) << failures.front();
    }

    std::u16string PrinterName() const { return kPrinter; }

    std::vector<std::string> failures;
};

}  // namespace drvuitest
