/*
 * Tests the Global, Local and Heap allocators, which share one bookkeeping: live block and heap
 * counts, a running allocation count, and an injected failure set with FailAllocationAfter. The
 * fixture resets failures and records the live counts in SetUp, then checks them in TearDown, so
 * each test must free or destroy everything it makes. Tests cover zero-filling, failure injection,
 * reallocation, heap limits, refused frees, lock counts on movable blocks and exact counts under
 * threads.
 */
#include "platform/core/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/core/error.h"

namespace {

// Fixture whose TearDown fails any test that leaves blocks or heaps alive.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting first keeps a failure left armed by another test from hitting this one.
        qx::core::ResetAllocationFailures();
        blocks_ = qx::core::LiveBlockCount();
        heaps_ = qx::core::LiveHeapCount();
    }
    void TearDown() override {
        qx::core::ResetAllocationFailures();
        EXPECT_EQ(qx::core::LiveBlockCount(), blocks_) << "blocks leaked";
        EXPECT_EQ(qx::core::LiveHeapCount(), heaps_) << "heaps leaked";
    }
    std::size_t blocks_ = 0;
    std::size_t heaps_ = 0;
};

bool AllZero(const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

TEST_F(MemoryTest, ZeroInitialisedOnRequestByEveryAllocator) {
    constexpr std::size_t n = 64 * 1024;
    void* g = GlobalAlloc(GMEM_ZEROINIT, n);
    void* gp = GlobalAlloc(GPTR, n);
    void* l = LocalAlloc(LMEM_ZEROINIT, n);
    void* h = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, n);
    for (void* p : {g, gp, l, h}) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(AllZero(p, n));
    }
    EXPECT_EQ(GlobalSize(g), n);
    EXPECT_EQ(LocalSize(l), n);
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, h), n);
    // Four live blocks more, one from each request; all are freed below.
    EXPECT_EQ(qx::core::LiveBlockCount(), blocks_ + 4);
    EXPECT_EQ(GlobalFree(g), nullptr);
    EXPECT_EQ(GlobalFree(gp), nullptr);
    EXPECT_EQ(LocalFree(l), nullptr);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, h));
}

TEST_F(MemoryTest, NthAllocationFailsOverAllAllocators) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    // HeapCreate above already ran, so counting starts here: two requests succeed, the third
    // fails, and with one failure only the fourth succeeds again.
    qx::core::FailAllocationAfter(2);
    void* a = GlobalAlloc(GPTR, 16);
    void* b = HeapAlloc(heap, 0, 16);
    SetLastError(0);
    void* c = LocalAlloc(LPTR, 16);  // the third: fails
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    void* d = GlobalAlloc(GMEM_FIXED, 16);  // one failure only
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    // The count includes HeapCreate and the failed request: 1 + 4 = 5.
    EXPECT_EQ(qx::core::AllocationCount(), 5u);  // HeapCreate and the four requests
    // Three blocks live, because the failed request made none and a heap is counted apart from
    // blocks.
    EXPECT_EQ(qx::core::LiveBlockCount(), blocks_ + 3);
    GlobalFree(a);
    GlobalFree(d);
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(MemoryTest, FailingForeverStopsEveryAllocationUntilReset) {
    // With kFailForever even HeapCreate fails, so no heap is added until the reset.
    qx::core::FailAllocationAfter(0, qx::core::kFailForever);
    EXPECT_EQ(HeapCreate(0, 0, 0), nullptr);
    EXPECT_EQ(GlobalAlloc(GHND, 8), nullptr);
    EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(qx::core::LiveHeapCount(), heaps_);
    qx::core::ResetAllocationFailures();
    void* p = LocalAlloc(LPTR, 8);
    EXPECT_NE(p, nullptr);
    LocalFree(p);
}

TEST_F(MemoryTest, FailedReAllocLeavesTheBlockIntact) {
    auto* p = static_cast<char*>(GlobalAlloc(GMEM_FIXED, 4));
    std::memcpy(p, "abc", 4);
    qx::core::FailAllocationAfter(0);
    // The failed move must leave the old block, its contents and its size of 4 unchanged.
    EXPECT_EQ(GlobalReAlloc(p, 4096, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_STREQ(p, "abc");
    EXPECT_EQ(GlobalSize(p), 4u);
    auto* q = static_cast<char*>(GlobalReAlloc(p, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT));
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(q, "abc");
    // GMEM_ZEROINIT fills the 4092 new bytes, 4 to 4095, while the first 4 keep their contents.
    EXPECT_TRUE(AllZero(q + 4, 4092));
    EXPECT_EQ(GlobalSize(q), 4096u);
    EXPECT_EQ(GlobalFree(q), nullptr);
}

TEST_F(MemoryTest, HeapDestroyFreesItsBlocks) {
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(qx::core::LiveHeapCount(), heaps_ + 1);
    for (int i = 0; i < 3; ++i) ASSERT_NE(HeapAlloc(heap, 0, 100), nullptr);
    void* other = HeapAlloc(GetProcessHeap(), 0, 100);
    EXPECT_EQ(qx::core::LiveBlockCount(), blocks_ + 4);
    EXPECT_TRUE(HeapDestroy(heap));
    // Destroying the heap frees its three blocks, taking the count from blocks_ + 4 to blocks_ +
    // 1.
    EXPECT_EQ(qx::core::LiveBlockCount(), blocks_ + 1);  // the process heap's block stays
    EXPECT_EQ(qx::core::LiveHeapCount(), heaps_);
    // A second destroy fails with ERROR_INVALID_HANDLE, and the process heap can never be
    // destroyed.
    EXPECT_FALSE(HeapDestroy(heap));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, other));
}

TEST_F(MemoryTest, FreesOfForeignOrFreedBlocksAreRefused) {
    HANDLE heap = HeapCreate(0, 0, 0);
    void* h = HeapAlloc(heap, 0, 8);
    void* g = GlobalAlloc(GPTR, 8);
    EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, h));  // another heap's block
    // A refused GlobalFree returns the pointer it was given; success returns null, as at 859.
    EXPECT_EQ(GlobalFree(h), h);                      // not global memory
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // HeapSize reports failure as (SIZE_T)-1 for a block of another heap.
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, h), static_cast<SIZE_T>(-1));
    EXPECT_EQ(GlobalFree(g), nullptr);
    EXPECT_EQ(GlobalFree(g), g);  // twice
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
    // Freeing null from a heap succeeds.
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    EXPECT_TRUE(HeapFree(heap, 0, h));
    HeapDestroy(heap);
}

TEST_F(MemoryTest, MovableBlockLocksThroughItsHandle) {
    HGLOBAL h = GlobalAlloc(GHND, 32);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h);
    EXPECT_TRUE(AllZero(p, 32));
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalLock(h), p);
    // Two locks, so the first unlock returns TRUE, still held once.
    EXPECT_TRUE(GlobalUnlock(h));  // still locked once
    // Setting 99 first proves the call itself writes NO_ERROR when the last lock is released; one
    // more unlock then fails with ERROR_NOT_LOCKED.
    SetLastError(99);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    std::memcpy(GlobalLock(h), "xyz", 4);
    GlobalUnlock(h);
    // The contents move with the block while the handle stays the same.
    EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), h);  // the handle survives a move
    EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "xyz");
    EXPECT_EQ(GlobalSize(h), 64u);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(MemoryTest, FixedBlockLockAnswersItsAddress) {
    void* p = GlobalAlloc(GMEM_FIXED, 8);
    // A fixed block's lock returns its own address, and unlock returns FALSE with NO_ERROR.
    EXPECT_EQ(GlobalLock(p), p);
    SetLastError(99);
    EXPECT_FALSE(GlobalUnlock(p));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_EQ(GlobalHandle(p), p);
    GlobalFree(p);
}

TEST_F(MemoryTest, HeapReAllocAndLimits) {
    HANDLE heap = HeapCreate(0, 0, 1000);
    auto* p = static_cast<char*>(HeapAlloc(heap, 0, 600));
    ASSERT_NE(p, nullptr);
    // The heap's maximum is 1000 bytes and 600 are in use, so 500 more is refused.
    EXPECT_EQ(HeapAlloc(heap, 0, 500), nullptr);  // over the heap's maximum
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    std::memset(p, 'a', 600);
    // Growing in place to 700 is refused while shrinking to 300 keeps the address.
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 700), nullptr);
    EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 300), p);
    EXPECT_EQ(HeapSize(heap, 0, p), 300u);
    // 300 + 500 = 800 fits under the 1000 maximum.
    void* q = HeapAlloc(heap, 0, 500);  // fits now that the first shrank
    ASSERT_NE(q, nullptr);
    // Byte 299 keeps the old content while the 100 new bytes, 300 to 399, are zeroed.
    auto* r = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 400));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[299], 'a');
    EXPECT_TRUE(AllZero(r + 300, 100));
    EXPECT_EQ(HeapSize(heap, 0, r), 400u);
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST_F(MemoryTest, CountsStayRightUnderThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            HANDLE heap = HeapCreate(0, 0, 0);
            for (int i = 0; i < 500; ++i) {
                void* a = GlobalAlloc(GPTR, 24);
                void* b = HeapAlloc(heap, 0, 24);
                GlobalFree(a);
                // Only odd passes free b; the other 250 blocks of each thread are freed by
                // HeapDestroy, which TearDown's leak check confirms.
                if (i % 2) HeapFree(heap, 0, b);
            }
            HeapDestroy(heap);
        });
    }
    for (auto& t : threads) t.join();
    // Each thread makes one heap and 500 pairs of requests: 4 × (1 + 2 × 500) = 4004, with frees
    // adding nothing.
    EXPECT_EQ(qx::core::AllocationCount(), 4u * (1 + 2 * 500));
}

}  // namespace
