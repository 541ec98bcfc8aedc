// Processes of the host opened by their id: a handle waits for its process
// to end and keeps naming it after its parent has reaped it; an id that no
// process has is refused.
#include "platform/core/process.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/wait.h"
#include "tests/platform/core/host_child.h"

namespace {

TEST(OpenProcessTest, AHandleIsSignalledWhenItsProcessEndsAndOutlivesItsId) {
    qxtest::HostChild child;
    ASSERT_GT(child.Pid(), 0);
    const DWORD id = static_cast<DWORD>(child.Pid());
    HANDLE running = OpenProcess(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(running, nullptr);
    {
        qx::core::ScopedClock clock(std::make_shared<qx::core::ManualClock>());
        EXPECT_EQ(WaitForSingleObject(running, 0), static_cast<DWORD>(WAIT_TIMEOUT));
        EXPECT_EQ(WaitForSingleObject(running, 5000), static_cast<DWORD>(WAIT_TIMEOUT));
    }

    // Ended, not yet reaped: the id still opens it, and it has ended.
    child.Kill();
    HANDLE ended = OpenProcess(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(WaitForSingleObject(ended, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(running, INFINITE), WAIT_OBJECT_0);

    // Reaped: no process has the id, and the handle still names the ended one.
    child.Reap();
    SetLastError(0);
    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, id), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForSingleObject(running, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(running));
    EXPECT_TRUE(CloseHandle(ended));
}

TEST(OpenProcessTest, ThisProcessRunsAndIdsOfNoProcessAreRefused) {
    HANDLE self = OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(WaitForSingleObject(self, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(CloseHandle(self));
    for (const DWORD id : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        SetLastError(0);
        EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, id), nullptr) << id;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << id;
    }
}

}  // namespace
