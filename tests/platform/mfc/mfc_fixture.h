// Shared set-up of the class-library tests: a clean window system, a manual
// clock, dialog templates made from a short list, and code-page-932 texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/codepage.h"
#include "platform/mfc/afxwin.h"
#include "platform/ui/uitest.h"

namespace mfctest {

inline qx::ui::ControlTemplate Ctl(int id, const char16_t* cls, DWORD style, const char16_t* text = u"") {
    qx::ui::ControlTemplate c;
    c.id = id;
    c.className = cls;
    c.text = text;
    c.style = style | WS_VISIBLE;
    c.rect = RECT{10, 10 + id % 100 * 14, 80, 12};
    return c;
}

inline void Register(int id, std::vector<qx::ui::ControlTemplate> controls, const char16_t* title = u"test") {
    qx::ui::DialogTemplate t;
    t.id = id;
    t.title = title;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.rect = RECT{0, 0, 200, 150};
    t.controls = std::move(controls);
    qx::ui::RegisterDialogTemplate(nullptr, t);
}

// UTF-16 to code page 932 bytes.
inline std::string Sjis(const std::u16string& s) {
    int n = WideCharToMultiByte(932, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(932, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

class MfcTest : public ::testing::Test {
protected:
    void SetUp() override { qx::ui::Reset(); }
    void TearDown() override { qx::ui::Reset(); }
    qx::core::ScopedClock clock_{std::make_shared<qx::core::ManualClock>(1000)};
};

}  // namespace mfctest
