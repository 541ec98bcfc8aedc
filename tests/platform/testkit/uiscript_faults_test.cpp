// Scripts from outside: every fault is a refusal with a reason, never an
// abort or an endless run.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <nlohmann/json.hpp>

#include "platform/testkit/testkit.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/uitest.h"
#include "run_folder.h"

using nlohmann::json;

namespace {

TEST(UiScriptFaults, BadTextAndOutOfRangeNumbersAreRefused) {
    const std::string deep65 = std::string(65, '[') + std::string(65, ']');
    const std::string deep3000 = std::string(3000, '[') + std::string(3000, ']');
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    } const cases[] = {
        {"invalid UTF-8", "[{\"messagebox\": \"\xff\xfe\", \"answer\": 1}]", "not UTF-8"},
        {"truncated", "[{\"dialog\": 600", "not JSON"},
        {"number beyond a double", "[{\"dialog\": 2222020E222222202222222222]", "not JSON"},
        {"65 levels", deep65, "deeper than 64"},
        {"3000 levels", deep3000, "deeper than 64"},
        {"id above 32 bits", R"([{"dialog": 600, "do": [{"click": 4294967297}]}])", "out of range"},
        {"id above int", R"([{"dialog": 2147483648}])", "out of range"},
        {"id below int", R"([{"dialog": 600, "do": [{"spin": [1, -2147483649]}]}])", "out of range"},
        {"answer above int", R"([{"messagebox": "x", "answer": 18446744073709551615}])", "out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qx::testkit::Session session;
        try {
            qx::testkit::LoadUiScript(session, qx::testkit::ParseUiScript(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    // The extremes of an int are taken as they are.
    qx::testkit::Session session;
    EXPECT_NO_THROW(qx::testkit::LoadUiScript(
        session, qx::testkit::ParseUiScript(R"([{"dialog": 600, "do": [{"spin": [1, -2147483648]}, {"spin": [1, 2147483647]}]}])")));
}

INT_PTR CALLBACK Plain(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Spinning an up-down by any int: clicks stop where more would change nothing.
TEST(UiScriptFaults, SpinIsBoundedByTheRange) {
    qx::ui::Reset();
    constexpr int kBuddy = 1001, kSpin = 1002;
    struct Case {
        DWORD style;
        int delta;
        int expected;
    } const cases[] = {
        {0, INT_MAX, 9},
        {0, INT_MIN, 0},
        {0, 4, 7},  // from 3
        {UDS_WRAP, 23, 6},
        {UDS_WRAP, INT_MAX, 0},  // 2147483647 clicks are 7 clicks round 10 places
        {UDS_WRAP, INT_MIN, 5},  // 2147483648 clicks back are 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        qx::ui::DialogTemplate t;
        t.id = 700;
        t.style = WS_POPUP | WS_VISIBLE;
        t.rect = RECT{0, 0, 100, 40};
        qx::ui::ControlTemplate buddy, spin;
        buddy.id = kBuddy;
        buddy.className = u"Edit";
        buddy.style = WS_VISIBLE;
        spin.id = kSpin;
        spin.className = u"msctls_updown32";
        spin.style = WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | c.style;
        t.controls = {buddy, spin};
        qx::ui::RegisterDialogTemplate(nullptr, t);
        HWND dlg = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(700), nullptr, Plain, 0);
        ASSERT_NE(dlg, nullptr);
        HWND h = GetDlgItem(dlg, kSpin);
        SendMessageW(h, UDM_SETRANGE32, 0, 9);
        SendMessageW(h, UDM_SETPOS32, 0, 3);
        qx::testkit::DialogDriver(dlg).Spin(kSpin, c.delta);
        EXPECT_EQ(SendMessageW(h, UDM_GETPOS32, 0, 0), c.expected);
        DestroyWindow(dlg);
    }
    qx::ui::Reset();
}

// A program given a script it cannot read ends with status 2 and one line
// naming the script, whatever bytes were in the way; its transcript, an
// earlier run's, stays as it was.
TEST(UiScriptFaults, UnreadableScriptEndsTheProgramAndLeavesTheTranscript) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto dir = testkittest::RunFolder("qx_uiscript_faults");
    std::filesystem::create_directories(dir);
    auto script = dir / "script.json", transcript = dir / "transcript.jsonl";
    std::ofstream(script, std::ios::binary) << "[{\"messagebox\": \"\x83\xff\", \"answer\": 1}]";
    std::ofstream(transcript, std::ios::binary) << "an earlier run's\n";
    ::setenv("QX_UI_SCRIPT", script.c_str(), 1);
    ::setenv("QX_UI_TRANSCRIPT", transcript.c_str(), 1);
    EXPECT_EXIT(qx::testkit::InstallUiScriptFromEnvironment("prog"), ::testing::ExitedWithCode(2),
                "^prog: UI script: .*script\\.json.*not UTF-8[^\n]*\n$");
    // A transcript that cannot be written is a set-up fault, said on standard error.
    ::setenv("QX_UI_TRANSCRIPT", (dir / "no" / "transcript.jsonl").c_str(), 1);
    EXPECT_EXIT(qx::testkit::InstallUiScriptFromEnvironment("prog"), ::testing::ExitedWithCode(1),
                "^prog: cannot write the transcript .*/no/transcript\\.jsonl: No such file or directory\n$");
    ::unsetenv("QX_UI_SCRIPT");
    ::unsetenv("QX_UI_TRANSCRIPT");
    std::ifstream in(transcript, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier run's\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
