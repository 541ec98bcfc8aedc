// One tracked pool behind every allocator. Each block is a separate malloc so
// that a stale pointer or an overrun is caught by the sanitizers, and each is
// recorded with its family (global/local or a heap) so frees are checked.
#include "platform/core/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/error.h"

namespace {

// The record behind a movable global/local handle. The handle is this struct's address, and `data`
// is updated when the block is resized.
struct Movable {
    void* data = nullptr;
    // Raised by GlobalLockBlock and lowered by GlobalUnlockBlock; fixed blocks have no counter.
    UINT lockCount = 0;
};

// A private heap or the process heap. `blocks` holds addresses that are also keys of Pool::blocks,
// and `used` is the sum of their requested sizes.
struct Heap {
    std::unordered_set<void*> blocks;
    std::size_t used = 0;
    std::size_t maximum = 0;  // 0: growable
};

// Tracking record per allocation address. `size` is the requested size, which may be 0 even though
// one byte is allocated.
struct Block {
    std::size_t size = 0;
    Heap* heap = nullptr;        // null: global/local memory
    Movable* movable = nullptr;  // global/local movable blocks only
};

// Requests above this are refused outright instead of reaching malloc (the
// sanitizers abort on absurd sizes rather than answering null).
constexpr std::size_t kLargestBlock = std::size_t{1} << 40;

// All allocator state sits behind one mutex, and every public function holds it for its whole
// body.
struct Pool {
    std::mutex mutex;
    std::unordered_map<void*, Block> blocks;
    // Owns each Movable; erasing an entry destroys the record that its handle points at.
    std::unordered_map<void*, std::unique_ptr<Movable>> movables;  // by handle
    std::unordered_map<void*, std::unique_ptr<Heap>> heaps;         // by handle
    Heap processHeap;

    // `attempts` counts every Admit call since the last reset; the other three fields drive
    // failure injection.
    std::size_t attempts = 0;
    bool injecting = false;
    std::size_t succeedLeft = 0;
    std::size_t failLeft = 0;

    // Counts one allocation and answers whether it may go ahead.
    bool Admit() {
        ++attempts;
        if (!injecting) return true;
        if (succeedLeft > 0) {
            --succeedLeft;
            return true;
        }
        // Example: FailAllocationAfter(2, 1) lets attempts 1 and 2 through, fails attempt 3 and
        // ends injection there. kFailForever is never decremented, so it keeps failing until
        // reset.
        if (failLeft != qx::core::kFailForever && --failLeft == 0) injecting = false;
        return false;
    }

    Heap* FindHeap(HANDLE handle) {
        // The process heap is a member, not an entry of `heaps`, so it is matched by address
        // first.
        if (handle == &processHeap) return &processHeap;
        auto it = heaps.find(handle);
        return it == heaps.end() ? nullptr : it->second.get();
    }

    // A global/local handle resolved to its block's address and record.
    struct Resolved {
        void* data = nullptr;
        Block* block = nullptr;
    };
    // Accepts a movable handle or the address of a fixed global/local block. The data address of a
    // movable block, a heap block or an unknown pointer gives an empty result.
    Resolved ResolveGlobal(HANDLE handle) {
        if (auto m = movables.find(handle); m != movables.end()) {
            void* data = m->second->data;
            // at() relies on every Movable's data being a key of `blocks`, which GlobalResize
            // keeps true by updating data after a move.
            return {data, &blocks.at(data)};
        }
        if (auto b = blocks.find(handle); b != blocks.end() && !b->second.heap && !b->second.movable)
            return {handle, &b->second};
        return {};
    }
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // lives as long as the process; blocks may outlive statics
    return *pool;
}

void* RawAllocate(std::size_t bytes, bool zero) {
    if (bytes > kLargestBlock) return nullptr;
    // The size limit is checked before this minimum, so a zero-byte request passes and still gets
    // a distinct address that can key Pool::blocks.
    std::size_t n = std::max<std::size_t>(bytes, 1);
    return zero ? std::calloc(1, n) : std::malloc(n);
}

// Moves a block's contents to a new block of `bytes`, zeroing any growth when
// asked. Answers null (the old block untouched) when no memory is had.
void* RawResize(void* old, std::size_t oldSize, std::size_t bytes, bool zeroGrowth) {
    void* fresh = RawAllocate(bytes, false);
    if (!fresh) return nullptr;
    // Copies the smaller size, so a shrink truncates and growth leaves the tail unset unless
    // zeroGrowth is given.
    std::memcpy(fresh, old, std::min(oldSize, bytes));
    if (zeroGrowth && bytes > oldSize) std::memset(static_cast<char*>(fresh) + oldSize, 0, bytes - oldSize);
    std::free(old);
    return fresh;
}

HANDLE GlobalAllocate(UINT flags, SIZE_T bytes) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    // Admit runs before the allocation, so a refused attempt is still counted.
    void* data = pool.Admit() ? RawAllocate(bytes, (flags & GMEM_ZEROINIT) != 0) : nullptr;
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block& block = pool.blocks[data];
    block.size = bytes;
    // A fixed block's handle is its address, and its record needs nothing more.
    if (!(flags & GMEM_MOVEABLE)) return data;
    auto movable = std::make_unique<Movable>();
    movable->data = data;
    block.movable = movable.get();
    // The handle is the Movable's own address, distinct from the data, so GlobalLock is needed to
    // reach the bytes.
    HANDLE handle = movable.get();
    pool.movables.emplace(handle, std::move(movable));
    return handle;
}

HANDLE GlobalResize(HANDLE handle, SIZE_T bytes, UINT flags) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Pool::Resolved r = pool.ResolveGlobal(handle);
    if (!r.block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Returns before Admit, so a GMEM_MODIFY call is not counted as an allocation.
    if (flags & GMEM_MODIFY) return handle;  // attribute changes only; none are kept
    void* fresh = pool.Admit() ? RawResize(r.data, r.block->size, bytes, (flags & GMEM_ZEROINIT) != 0) : nullptr;
    if (!fresh) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Copied before erasing, because r.block points into the map entry that erase destroys.
    Block moved = *r.block;
    moved.size = bytes;
    pool.blocks.erase(r.data);
    pool.blocks[fresh] = moved;
    if (moved.movable) {
        moved.movable->data = fresh;
        return handle;
    }
    // A fixed block moves, so its handle changes and the caller must use the returned one.
    return fresh;
}

HANDLE GlobalRelease(HANDLE handle) {
    // A null handle answers null without setting an error.
    if (!handle) return nullptr;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Pool::Resolved r = pool.ResolveGlobal(handle);
    if (!r.block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    Movable* movable = r.block->movable;
    pool.blocks.erase(r.data);
    std::free(r.data);
    // The handle is the Movable's address, so this erases the owning entry and the record with it.
    if (movable) pool.movables.erase(movable);
    return nullptr;
}

LPVOID GlobalLockBlock(HANDLE handle) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Pool::Resolved r = pool.ResolveGlobal(handle);
    if (!r.block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Each lock raises the count; a fixed block's address is returned without counting.
    if (r.block->movable) ++r.block->movable->lockCount;
    return r.data;
}

BOOL GlobalUnlockBlock(HANDLE handle) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Pool::Resolved r = pool.ResolveGlobal(handle);
    if (!r.block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Movable* movable = r.block->movable;
    // Example: two locks then two unlocks answer TRUE, then FALSE with NO_ERROR; a third unlock
    // gives ERROR_NOT_LOCKED.
    if (movable && movable->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    // A fixed block's lock count is always zero, so it is unlocked already.
    if (movable && --movable->lockCount > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

SIZE_T GlobalBlockSize(HANDLE handle) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Pool::Resolved r = pool.ResolveGlobal(handle);
    if (!r.block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The requested size, not the one-byte minimum allocated for a zero request.
    return r.block->size;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return GlobalAllocate(uFlags, dwBytes); }
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) { return GlobalResize(hMem, dwBytes, uFlags); }
HGLOBAL GlobalFree(HGLOBAL hMem) { return GlobalRelease(hMem); }
LPVOID GlobalLock(HGLOBAL hMem) { return GlobalLockBlock(hMem); }
BOOL GlobalUnlock(HGLOBAL hMem) { return GlobalUnlockBlock(hMem); }
SIZE_T GlobalSize(HGLOBAL hMem) { return GlobalBlockSize(hMem); }

HGLOBAL GlobalHandle(LPCVOID pMem) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto it = pool.blocks.find(const_cast<void*>(pMem));
    // Only global/local blocks have a handle, so a heap block's address is refused. A movable
    // block found by its data address is answered with its Movable handle.
    if (it == pool.blocks.end() || it->second.heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second.movable ? static_cast<HGLOBAL>(it->second.movable) : it->first;
}

// Local memory takes the global path; the LMEM flag values equal their GMEM counterparts, so they
// are read the same way.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) { return GlobalAllocate(uFlags, uBytes); }
HLOCAL LocalFree(HLOCAL hMem) { return GlobalRelease(hMem); }
SIZE_T LocalSize(HLOCAL hMem) { return GlobalBlockSize(hMem); }

// Only the maximum size is kept; options and initial size are ignored. Creating a heap counts as
// an allocation attempt.
HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T dwMaximumSize) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.Admit()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto heap = std::make_unique<Heap>();
    heap->maximum = dwMaximumSize;
    HANDLE handle = heap.get();
    pool.heaps.emplace(handle, std::move(heap));
    return handle;
}

BOOL HeapDestroy(HANDLE hHeap) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto it = pool.heaps.find(hHeap);
    if (it == pool.heaps.end()) {  // the process heap included: it is never destroyed
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The heap's own set is not touched while it is iterated; it is destroyed with the heap right
    // after.
    for (void* data : it->second->blocks) {
        pool.blocks.erase(data);
        std::free(data);
    }
    pool.heaps.erase(it);
    return TRUE;
}

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Heap* heap = pool.FindHeap(hHeap);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Subtracting min(used, maximum) keeps the remainder from wrapping if used ever exceeds
    // maximum. Example: maximum 100 with 60 used leaves 40, so 40 bytes fit and 41 do not.
    bool fits = !heap->maximum || dwBytes <= heap->maximum - std::min(heap->used, heap->maximum);
    // Admit is evaluated before `fits`, so a request that does not fit is still counted.
    void* data = pool.Admit() && fits ? RawAllocate(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0) : nullptr;
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Recorded in both the pool and the heap, so HeapDestroy can free the heap's blocks and the
    // other calls can check ownership.
    pool.blocks[data] = Block{dwBytes, heap, nullptr};
    heap->blocks.insert(data);
    heap->used += dwBytes;
    return data;
}

LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Heap* heap = pool.FindHeap(hHeap);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto it = pool.blocks.find(lpMem);
    // An unknown address, a global block or a block of another heap is refused.
    if (it == pool.blocks.end() || it->second.heap != heap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::size_t oldSize = it->second.size;
    // The limit is checked as if this block were already gone: maximum 100 with 90 used, 30 of
    // them by this block, allows growth to 40.
    std::size_t othersUsed = heap->used - oldSize;
    bool fits = !heap->maximum || dwBytes <= heap->maximum - std::min(othersUsed, heap->maximum);
    bool admitted = pool.Admit() && fits;
    // In-place-only requests that shrink or keep the size only update the sizes and keep the
    // address; growth fails with ERROR_NOT_ENOUGH_MEMORY.
    if (admitted && (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY)) {
        if (dwBytes > oldSize) admitted = false;  // growing would have to move it
        else {
            it->second.size = dwBytes;
            heap->used = othersUsed + dwBytes;
            return lpMem;
        }
    }
    // HEAP_ZERO_MEMORY zeroes only the grown tail; the old contents are copied.
    void* fresh = admitted ? RawResize(lpMem, oldSize, dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0) : nullptr;
    if (!fresh) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pool.blocks.erase(it);
    pool.blocks[fresh] = Block{dwBytes, heap, nullptr};
    heap->blocks.erase(lpMem);
    heap->blocks.insert(fresh);
    // `used` is rebuilt from othersUsed, so it stays the sum of the heap's live sizes.
    heap->used = othersUsed + dwBytes;
    return fresh;
}

BOOL HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Heap* heap = pool.FindHeap(hHeap);
    if (!heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A null block is a successful no-op, but only after the heap handle has been checked.
    if (!lpMem) return TRUE;
    auto it = pool.blocks.find(lpMem);
    if (it == pool.blocks.end() || it->second.heap != heap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Bookkeeping is undone before the free, so the address no longer keys any record.
    heap->used -= it->second.size;
    heap->blocks.erase(lpMem);
    pool.blocks.erase(it);
    std::free(lpMem);
    return TRUE;
}

SIZE_T HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    Heap* heap = pool.FindHeap(hHeap);
    auto it = pool.blocks.find(const_cast<void*>(lpMem));
    // An unknown heap sets ERROR_INVALID_HANDLE; a known heap with a foreign or unknown block sets
    // ERROR_INVALID_PARAMETER.
    if (!heap || it == pool.blocks.end() || it->second.heap != heap) {
        SetLastError(heap ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return static_cast<SIZE_T>(-1);
    }
    return it->second.size;
}

// The member's address is stable, so every call returns the same handle, and FindHeap recognises
// it.
HANDLE GetProcessHeap() { return &ThePool().processHeap; }

namespace qx::core {

void FailAllocationAfter(std::size_t succeed, std::size_t failures) {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    // Zero failures turns injection off, and the succeed count then has no effect.
    pool.injecting = failures > 0;
    pool.succeedLeft = succeed;
    pool.failLeft = failures;
}

void ResetAllocationFailures() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.injecting = false;
    pool.succeedLeft = pool.failLeft = 0;
    // Also restarts AllocationCount, so a test can count attempts from this point.
    pool.attempts = 0;
}

std::size_t AllocationCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.attempts;
}

std::size_t LiveBlockCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    // Counts every tracked block: global, local and all heaps, the process heap included.
    return pool.blocks.size();
}

std::size_t LiveHeapCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.heaps.size();
}

}  // namespace qx::core
