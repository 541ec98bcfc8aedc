/*
 * Tests that swap in a ManualClock with ScopedClock, so the global GetTickCount, GetTickCount64
 * and Sleep read that clock until the guard goes out of scope. Advance moves the clock by hand.
 * With auto advance on, as in the first tests, Sleep and a failed WaitUntil move the clock by the
 * requested time instead of blocking. With SetAutoAdvance(false), a waiter stays blocked until
 * another thread calls Advance or WakeWaiters, which the threaded tests use to check wake-ups.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using qx::core::ManualClock;
using qx::core::ScopedClock;

TEST(ClockTest, ManualClockDrivesTickCountsAndSleep) {
    // No SetAutoAdvance call here, so Sleep below moves the clock by its argument instead of
    // blocking; the real-time check at 23 shows it returned at once.
    auto clock = std::make_shared<ManualClock>(5000);
    ScopedClock use(clock);
    EXPECT_EQ(GetTickCount(), 5000u);
    clock->Advance(250);
    EXPECT_EQ(GetTickCount64(), 5250u);
    auto before = std::chrono::steady_clock::now();
    Sleep(60 * 60 * 1000);  // an hour passes at once
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(GetTickCount64(), 5250u + 3600000u);
    EXPECT_EQ(clock->SleptMs(), 3600000u);
}

TEST(ClockTest, TickCountWrapsAfter32Bits) {
    // Starts 11 ms before the 32-bit tick count wraps: 4294967285 + 30 = 4294967315 = 2^32 + 19,
    // so the 32-bit view reads 19 while the 64-bit view keeps the carry.
    auto clock = std::make_shared<ManualClock>(0xFFFFFFFFull - 10);
    ScopedClock use(clock);
    DWORD start = GetTickCount();
    clock->Advance(30);
    EXPECT_EQ(GetTickCount(), 19u);
    EXPECT_EQ(GetTickCount() - start, 30u);  // unsigned difference survives the wrap
    EXPECT_EQ(GetTickCount64(), 0x100000000ull + 19);
}

TEST(ClockTest, ScopedClockPutsTheRealClockBack) {
    // Captures the clock in use before the guard so the check after the block shows the guard's
    // destructor restored that same object.
    auto real = qx::core::CurrentClock();
    {
        ScopedClock use(std::make_shared<ManualClock>(7));
        EXPECT_EQ(GetTickCount64(), 7u);
    }
    EXPECT_EQ(qx::core::CurrentClock(), real);
    ULONGLONG a = GetTickCount64();
    Sleep(20);
    // One millisecond of slack below the 20 slept.
    EXPECT_GE(GetTickCount64() - a, 19u);  // the real clock moves with real sleeps
}

TEST(ClockTest, ManualWaitTimesOutByMovingTheClock) {
    ManualClock clock(100);
    // A predicate that never holds makes the wait run its full timeout, and with auto advance the
    // clock jumps from 100 to 100 + 400 = 500.
    EXPECT_FALSE(clock.WaitUntil([] { return false; }, 400));
    EXPECT_EQ(clock.NowMs(), 500u);
    EXPECT_TRUE(clock.WaitUntil([] { return true; }, 400));
    EXPECT_EQ(clock.NowMs(), 500u);  // satisfied at once: no time passes
}

TEST(ClockTest, ManualWaitWakesOnChangeAndOnAdvance) {
    ManualClock clock;
    // With auto advance off, time cannot move on its own, so the first wait can only end through
    // WakeWaiters re-checking the predicate; NowMs staying 0 proves no time was added.
    clock.SetAutoAdvance(false);
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flag = true;
        clock.WakeWaiters();
    });
    EXPECT_TRUE(clock.WaitUntil([&] { return flag.load(); }, 1000));
    setter.join();
    EXPECT_EQ(clock.NowMs(), 0u);

    std::atomic<bool> done{false};
    // Each pass adds 100 ms of clock time every 2 ms of real time, so the 500 ms wait below must
    // end after about five advances, driven only by Advance.
    std::thread advancer([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            clock.Advance(100);
        }
    });
    uint64_t start = clock.NowMs();
    EXPECT_FALSE(clock.WaitUntil([] { return false; }, 500));
    EXPECT_GE(clock.NowMs(), start + 500);
    done = true;
    advancer.join();
}

TEST(ClockTest, ManualSleepWithoutAutoAdvanceWaitsForTheClock) {
    ManualClock clock;
    clock.SetAutoAdvance(false);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.Sleep(300);
        woke = true;
    });
    while (clock.SleptMs() == 0) std::this_thread::yield();  // asleep now
    // 200 ms is short of the 300 requested; the real 20 ms pause gives the sleeper time to wake
    // wrongly if it were going to.
    clock.Advance(200);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    // Brings the total to exactly 300, which must release the sleeper.
    clock.Advance(100);
    sleeper.join();
    EXPECT_TRUE(woke);
}

}  // namespace
