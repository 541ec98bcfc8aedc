// The driver installer inside the test process: a fresh simulated machine,
// the installer's application object and resources in one language, its
// program and help file on the medium, and the window system reset before
// and after each test.
#pragma once

#include <gtest/gtest.h>

#include "installer/driver/app.h"
#include "installer/driver/resources.h"
#include "platform/core/module.h"
#include "platform/sim/simsystem.h"
#include "platform/ui/uitest.h"

class DenvikFixture : public ::testing::Test {
protected:
    // `language`: 0x411 Japanese, 0x409 English.
    explicit DenvikFixture(LANGID language = 0x411) : language_(language) {}
    void SetUp() override {
        qx::ui::Reset();
        qx::installer::RegisterDenvikResources(language_);
        qx::core::SetProgramPath(u"D:\\Setup\\Denvik.exe");
        app_.m_pszHelpFilePath = "D:\\Setup\\Denvik.HLP";
    }
    void TearDown() override { qx::ui::Reset(); }

    qx::sim::TempSimSystem machine_;
    CDenvikApp app_;

private:
    LANGID language_;
};
