// The exchange engine over a channel that records its calls: progress
// positions, the order of open, send, receive, close, message boxes and the
// end message, for success and for each failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/uitest.h"
#include "settool/app.h"
#include "settool/resource.h"

namespace {

// Points at the fixture's log during a test, so the fake channel and EndProc can append to it. It
// is null between tests.
std::vector<std::string>* g_log = nullptr;

struct FakeChannel : ExchangeChannel {
    std::string failing;  // "open", "send", "receive" or "close"
    std::vector<BYTE> reply;
    // Logs the step's name and fails only when failing equals that name. Send adds its byte count,
    // so "send3" names the three-byte command.
    int Step(const std::string& what) {
        g_log->push_back(what);
        return failing == what ? 0 : 1;
    }
    int Open() override { return Step("open"); }
    int Close() override { return Step("close"); }
    int Send(const BYTE*, DWORD n) override { return Step("send" + std::to_string(n)); }
    int Receive(BYTE* buffer, DWORD size, DWORD n, DWORD* count) override {
        *count = 0;
        if (!Step("receive") || size < n + 1) return 0;
        if (!reply.empty()) std::memcpy(buffer, reply.data(), reply.size());
        *count = static_cast<DWORD>(reply.size());
        return 1;
    }
    int DiscardPending() override { return g_log->push_back("discard"), 1; }
};

LRESULT CALLBACK EndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    // Logs each end message in the range with its wParam. In these cases 1 follows success and 2
    // follows failure.
    if (msg >= WM_SEND_END && msg <= WM_TESTPRINT_END) {
        g_log->push_back("end" + std::to_string(w));
        return 1;
    }
    return DefWindowProcW(h, msg, w, l);
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::Reset();
        // The resources must be registered before LoadStr is used in the message box handler.
        RegisterSettoolResources();
        g_log = &log;
        WNDCLASSW wc{};
        wc.lpfnWndProc = EndProc;
        wc.lpszClassName = u"EngineEnd";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, u"EngineEnd", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        param = ThreadParam{window, &theApp};
        theApp.m_pChannel = &channel;
        // Logs each progress position once. A repeat of the position just logged is dropped.
        theApp.m_progressObserver = [this](int position) {
            if (log.empty() || log.back() != "p" + std::to_string(position)) log.push_back("p" + std::to_string(position));
        };
        qx::ui::SetMessageBoxHandler([this](const qx::ui::MessageBoxRecord& r) {
            // Logs "box" plus the id of whichever failure text the box shows. Every box must use
            // the hand icon and the app caption.
            for (UINT id : {IDS_OPEN_FAILED, IDS_SEND_FAILED, IDS_CLOSE_FAILED, IDS_RECEIVE_FAILED})
                if (qx::core::ToAnsi(r.text) == std::string(static_cast<LPCSTR>(LoadStr(id))))
                    log.push_back("box" + std::to_string(id));
            EXPECT_EQ(r.Icon(), MB_ICONHAND);
            EXPECT_EQ(qx::core::ToAnsi(r.caption), std::string(static_cast<LPCSTR>(LoadStr(IDS_APP_CAPTION))));
            return IDOK;
        });
        // Sets up one three-byte command whose reply record expects 32 bytes.
        theApp.m_nCommandCount = 1;
        theApp.m_CommandList[0].Length = 3;
        theApp.m_ReplyList[0] = ReplyRecord{};
        theApp.m_ReplyList[0].Expected = 32;
    }
    void TearDown() override {
        // Points theApp back at its real channel so later tests do not use this destroyed fake.
        theApp.m_pChannel = &theApp.m_Communication;
        theApp.m_progressObserver = nullptr;
        g_log = nullptr;
        qx::ui::Reset();
    }
    std::shared_ptr<qx::core::ManualClock> clock = std::make_shared<qx::core::ManualClock>();
    qx::core::ScopedClock scoped{clock};
    std::vector<std::string> log;
    FakeChannel channel;
    HWND window = nullptr;
    ThreadParam param{};
};

std::vector<std::string> Split(const std::string& s) {
    // Splits on single spaces, turning an expected string into log entries.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        size_t sp = s.find(' ', at);
        if (sp == std::string::npos) sp = s.size();
        out.push_back(s.substr(at, sp - at));
        at = sp + 1;
    }
    return out;
}

TEST_F(Engine, EachWorkerKeepsItsOrderOfStepsOnSuccessAndFailure) {
    struct Case {
        const char* worker;
        const char* failing;
        const char* expected;
    };
    // A send failure logs its box before close, while a close failure logs close before its box.
    // The result is 1 only when no step fails.
    const Case cases[] = {
        {"send", "", "p10 open p199 send3 close p200 end1"},
        {"send", "open", "p10 open p200 box209 end2"},
        {"send", "send3", "p10 open p199 send3 p200 box210 close end2"},
        {"send", "close", "p10 open p199 send3 close p200 box211 end2"},
        {"receive", "", "p10 open send3 p50 receive p99 close p200 end1"},
        {"receive", "open", "p10 open p200 box209 end2"},
        {"receive", "send3", "p10 open send3 p200 box210 close end2"},
        {"receive", "receive", "p10 open send3 p50 receive p200 box213 close end2"},
        {"receive", "close", "p10 open send3 p50 receive p99 close p200 box211 end2"},
        {"testprint", "", "p10 open p70 send3 p140 close p200 end1"},
        {"testprint", "send3", "p10 open p70 send3 p200 box210 close end2"},
        {"testprint", "close", "p10 open p70 send3 p140 close p200 box211 end2"},
    };
    for (const Case& c : cases) {
        log.clear();
        channel.failing = c.failing;
        std::string w = c.worker;
        // Picks the worker by the row's name.
        UINT (*proc)(LPVOID) = w == "send" ? SendThread : w == "receive" ? SendReceiveThread : TestPrintThread;
        UINT code = proc(&param);
        EXPECT_EQ(log, Split(c.expected)) << c.worker << " failing " << c.failing;
        EXPECT_EQ(code, *c.failing ? 0u : 1u) << c.worker << " failing " << c.failing;
    }
}

TEST_F(Engine, SendPausesBeforeItsClose) {
    uint64_t before = clock->SleptMs();
    SendThread(&param);
    // The 200 ms pause is counted by the manual clock, not waited.
    EXPECT_EQ(clock->SleptMs() - before, 200u);
}

TEST_F(Engine, ReplyListChangesOnlyAfterASuccessfulClose) {
    channel.reply.assign(32, 0x11);
    // With close failing, the record keeps Expected 32 and its zeroed data. A successful run then
    // sets Expected to 0 and Received to 32 and copies all 32 bytes.
    channel.failing = "close";
    SendReceiveThread(&param);
    EXPECT_EQ(theApp.m_ReplyList[0].Expected, 32);
    EXPECT_EQ(theApp.m_ReplyList[0].Data[0], 0x00);

    channel.failing = "";
    SendReceiveThread(&param);
    const ReplyRecord& r = theApp.m_ReplyList[0];
    EXPECT_EQ(r.Expected, 0);
    EXPECT_EQ(r.Received, 32);
    EXPECT_EQ(std::vector<BYTE>(r.Data, r.Data + 32), std::vector<BYTE>(32, 0x11));
}

TEST_F(Engine, CommandCountOutsideTheListFailsBeforeAnythingOpens) {
    // For each count, both workers log no open. They go straight to the send-failure box and the
    // failure end message.
    for (int n : {0, -1, 7}) {
        log.clear();
        theApp.m_nCommandCount = n;
        EXPECT_EQ(SendThread(&param), 0u) << n;
        EXPECT_EQ(log, Split("p10 p200 box210 end2")) << n;
        log.clear();
        EXPECT_EQ(SendReceiveThread(&param), 0u) << n;
        EXPECT_EQ(log, Split("p10 p200 box210 end2")) << n;
    }
}

TEST_F(Engine, AReplyLongerThanItsRecordIsAReceiveFailure) {
    // The fake refuses a size below Expected plus one, so Receive fails, close still runs and the
    // worker returns 0.
    theApp.m_ReplyList[0].Expected = 64;  // no room for the terminating byte
    EXPECT_EQ(SendReceiveThread(&param), 0u);
    EXPECT_EQ(log, Split("p10 open send3 p50 receive p200 box213 close end2"));
}

}  // namespace
