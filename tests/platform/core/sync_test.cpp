/*
 * Checks the critical section. The owning thread may enter again, with RecursionCount tracking the
 * depth, and another thread gets in only after the owner has left once per entry. Four threads
 * incrementing a plain counter under it must lose no increments.
 */
#include "platform/core/sync.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Tries the lock from a new thread and joins it, so ownership is tested against a real second
// thread; if it got in, it leaves again, so the section is left as it was.
BOOL TryFromOtherThread(CRITICAL_SECTION* cs) {
    BOOL entered = FALSE;
    std::thread([&] {
        entered = TryEnterCriticalSection(cs);
        if (entered) LeaveCriticalSection(cs);
    }).join();
    return entered;
}

TEST(CriticalSectionTest, OwnerReentersAndOthersWaitForTheLastLeave) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner again
    EXPECT_EQ(cs.RecursionCount, 3);
    EXPECT_FALSE(TryFromOtherThread(&cs));
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(TryFromOtherThread(&cs));  // one entry still held
    LeaveCriticalSection(&cs);
    EXPECT_EQ(cs.RecursionCount, 0);
    EXPECT_TRUE(TryFromOtherThread(&cs));
    DeleteCriticalSection(&cs);
}

TEST(CriticalSectionTest, ExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    int counter = 0;  // a plain int: only the lock keeps the increments whole
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&cs);
                ++counter;
                LeaveCriticalSection(&cs);
            }
        });
    }
    for (auto& t : threads) t.join();
    // 4 threads times 10000 increments each.
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&cs);
}

}  // namespace
