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
#include "tests/driver/support/printer_fixture.h"

namespace drvuitest {

using qxtest::At;
using qxtest::kDriver;
using qxtest::kPrinter;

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
