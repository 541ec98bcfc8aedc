// The main dialog run modally on a fresh simulated machine with a manual
// clock: a test acts on it once it is up, then it is closed; message boxes
// are answered OK unless an answer is queued, and read from the log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/sim/simsystem.h"
#include "platform/testkit/testkit.h"
#include "platform/ui/uitest.h"
#include "settool/main_dialog.h"
#include "settool/resource.h"

inline std::string U8(const std::u16string& s) { return qx::core::ToUtf8(s); }

// A sign goes only into an empty base-point edit: it is emptied first.
inline void Enter(qx::testkit::DialogDriver& d, int id, const std::string& text) {
    d.Replace(id, "");
    d.Type(id, text);
}

class MainDialog : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::Reset();
        RegisterSettoolResources();
        qx::ui::ClearMessageBoxLog();
    }
    void TearDown() override { qx::ui::Reset(); }

    // Runs the dialog; `body` acts on it once it is up, then it is closed.
    void Run(const std::function<void(CMorcleDlg&, qx::testkit::DialogDriver&)>& body) {
        qx::testkit::SessionOptions options;
        options.stallMs = 2000;
        qx::testkit::Session session(options);
        CMorcleDlg dlg;
        session.Dialog(IDD_MAIN, std::vector<qx::testkit::DialogAction>{
                                     [&](qx::testkit::DialogDriver& d) { body(dlg, d); },
                                     [](qx::testkit::DialogDriver& d) { d.Click(IDCANCEL); }});
        // Message boxes are answered as they come and read from the log.
        qx::ui::SetMessageBoxHandler([](const qx::ui::MessageBoxRecord&) { return IDOK; });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(session.Unexpected().empty()) << session.Unexpected().front();
    }
    // The texts of the message boxes shown so far, UTF-8, and forgets them.
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& r : qx::ui::MessageBoxLog()) out.push_back(U8(r.text));
        qx::ui::ClearMessageBoxLog();
        return out;
    }
    qx::sim::TempSimSystem sys;
    qx::core::ScopedClock clock{std::make_shared<qx::core::ManualClock>()};
};
