// A fresh machine, a clean window system, a manual clock and a failure
// handler that records instead of aborting.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/sim/simsystem.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"

namespace uitest {

// A fixed handle value the tests use as their module, under which templates and strings are
// registered and looked up.
inline HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7700)); }

// What a dialog procedure saw: (control id, notification code) of
// WM_COMMAND, and WM_NOTIFY codes with id -1 ... kept in order.
struct Event {
    // For WM_COMMAND this is LOWORD(wParam); for WM_NOTIFY it is the header's idFrom.
    int id;
    int code;
    // Equality and the stream operator let EXPECT_EQ compare vectors of events and print them on
    // failure.
    bool operator==(const Event& o) const { return id == o.id && code == o.code; }
};
inline std::ostream& operator<<(std::ostream& os, const Event& e) { return os << "{" << e.id << "," << e.code << "}"; }

// A function-local static shared by every test. SetUp and Modeless clear it.
inline std::vector<Event>& Events() {
    static std::vector<Event> events;
    return events;
}

// Extra behaviour of the recording dialog procedure, per test.
inline std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>& Hook() {
    // An empty hook means default handling. SetUp and TearDown both reset it, so no test sees
    // another's hook.
    static std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> hook;
    return hook;
}

inline INT_PTR RecordingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Events are recorded before the hook runs, so they are logged even when the hook handles the
    // message.
    if (msg == WM_COMMAND) Events().push_back({LOWORD(wParam), HIWORD(wParam)});
    if (msg == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMHDR*>(lParam);
        Events().push_back({static_cast<int>(nm->idFrom), static_cast<int>(nm->code)});
    }
    // With a hook installed, its result is returned for every message, WM_INITDIALOG included.
    if (Hook()) return Hook()(dlg, msg, wParam, lParam);
    if (msg == WM_INITDIALOG) return TRUE;
    return FALSE;
}

inline qx::ui::ControlTemplate Ctl(int id, const char16_t* cls, DWORD style, const char16_t* text = u"") {
    // y keeps its value across calls and tests. Each control moves 14 down, wrapping modulo 200:
    // after 196 comes 10.
    static int y = 0;
    y = (y + 14) % 200;
    return qx::ui::ControlTemplate{id, cls, text, style | WS_VISIBLE, RECT{10, y, 60, 12}, 0};
}

inline void Register(int id, std::vector<qx::ui::ControlTemplate> controls, DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE) {
    qx::ui::DialogTemplate t;
    t.id = id;
    // The title digit is the last decimal digit of the id: 901 gives "Dialog 1".
    t.title = u"Dialog " + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
    t.style = style;
    t.rect = RECT{0, 0, 200, 150};
    t.fontName = u"MS UI Gothic";
    t.controls = std::move(controls);
    // Registering under Module() lets CreateDialogParamW(Module(), ...) find the template.
    qx::ui::RegisterDialogTemplate(Module(), std::move(t));
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window system is reset first. The manual clock then starts at 1000 and is installed
        // through ScopedClock for the test's length.
        qx::ui::Reset();
        Events().clear();
        Hook() = nullptr;
        clock_ = std::make_shared<qx::core::ManualClock>(1000);
        scoped_ = std::make_unique<qx::core::ScopedClock>(clock_);
        // Failures go into failures_ instead of aborting. The lambda captures this, and the
        // fixture outlives the test body.
        qx::ui::SetFailureHandler([this](const std::string& why) { failures_.push_back(why); });
        qx::ui::SetStallTimeout(300);
    }
    void TearDown() override {
        // Windows are reset before the scoped clock is released.
        qx::ui::Reset();
        Hook() = nullptr;
        scoped_.reset();
    }
    HWND Modeless(int id) {
        // Events are cleared after creation, so only messages from the test's own actions are
        // seen.
        HWND dlg = CreateDialogParamW(Module(), MAKEINTRESOURCEW(id), nullptr, RecordingProc, 0);
        EXPECT_NE(dlg, nullptr);
        Events().clear();
        return dlg;
    }

    // Members are constructed before SetUp runs, so the simulated system exists when the window
    // system is reset.
    qx::sim::TempSimSystem sys_;
    std::shared_ptr<qx::core::ManualClock> clock_;
    std::unique_ptr<qx::core::ScopedClock> scoped_;
    std::vector<std::string> failures_;
};

}  // namespace uitest
