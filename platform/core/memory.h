// Memory: global, local and heap allocators with Windows' contracts, all
// drawing on one tracked pool so tests can count live blocks and heaps and make
// a chosen allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/core/wintypes.h"

// Global and local memory flags.
inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_MOVEABLE = 0x0002;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LMEM_MODIFY = 0x0080;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;
inline constexpr UINT LHND = LMEM_MOVEABLE | LMEM_ZEROINIT;

// Heap flags.
inline constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
inline constexpr DWORD HEAP_GROWABLE = 0x00000002;
inline constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
inline constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
inline constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x00000010;

inline constexpr DWORD ERROR_NOT_LOCKED = 158;

// Global memory. A fixed block's handle is its address; a movable block has a
// separate handle that GlobalLock turns into the address. Global and local
// memory come from the same pool, so either family's functions accept both.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);
// Answers null on success, the handle itself (error 6) when it is not a block.
HGLOBAL GlobalFree(HGLOBAL hMem);
LPVOID GlobalLock(HGLOBAL hMem);
// Nonzero while the block stays locked; 0 with NO_ERROR once unlocked, 0 with
// ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
// The handle of the block at this address (the address itself when fixed).
HGLOBAL GlobalHandle(LPCVOID pMem);

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
HLOCAL LocalFree(HLOCAL hMem);
SIZE_T LocalSize(HLOCAL hMem);

// Private heaps. dwMaximumSize 0 makes a growable heap; otherwise the heap's
// blocks together never exceed that size. Destroying a heap frees its blocks.
HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize);
BOOL HeapDestroy(HANDLE hHeap);
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes);
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
// The block's size, or (SIZE_T)-1 when it is not a block of this heap.
SIZE_T HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem);
// The process's own heap: always there, never destroyed.
HANDLE GetProcessHeap();

namespace qx::core {

inline constexpr std::size_t kFailForever = std::numeric_limits<std::size_t>::max();

// Lets the next `succeed` allocations through and makes the `failures` after
// them fail (null, error 8); kFailForever keeps failing until reset. Every
// allocation counts: GlobalAlloc, LocalAlloc, HeapAlloc, the three ReAllocs
// and HeapCreate.
void FailAllocationAfter(std::size_t succeed, std::size_t failures = 1);
// Ends failure injection and sets the allocation counter back to 0.
void ResetAllocationFailures();
// Allocations attempted since the last reset (to find the N to fail).
std::size_t AllocationCount();
// Blocks not yet freed, over all allocators and heaps.
std::size_t LiveBlockCount();
// Heaps created and not yet destroyed (the process heap is not counted).
std::size_t LiveHeapCount();

}  // namespace qx::core
