#pragma once
// Thin wrappers over the system's malloc family. Every piece of memory the heaps take from the
// system goes through these; each block carries a 16-byte prefix that remembers its size.
#include <cstddef>

void* SystemMalloc(size_t size);
void* SystemCalloc(size_t count, size_t size);
void* SystemRealloc(void* ptr, size_t size);
void SystemFree(void* ptr);
// The size the block was last requested with.
size_t SystemMallocSize(const void* ptr);
// A block mapped with all its pages already in place, for memory about to be filled at once (a
// growing heap's next pool): one system call instead of a page fault per page. Freed only with
// SystemFreePopulated; SystemMallocSize works on it.
void* SystemMallocPopulated(size_t size);
void SystemFreePopulated(void* ptr);
// For a caller about to take up to count populated blocks of size bytes one after another (a heap
// filled by a level's read): a thread of its own maps each one ahead of its use, so the kernel's
// work on the pages leaves the caller's path. SystemMallocPopulated of that size takes them first,
// waiting for the one being mapped rather than mapping another; past the count, or when the thread
// cannot map, the caller maps as before. The end frees the blocks not taken. One such run at a
// time: a begin inside a run changes nothing, and only the end that matches the first begin ends it.
void SystemBeginPopulatingAhead(size_t size, size_t count);
void SystemEndPopulatingAhead();
// Blocks SystemMallocPopulated has taken from such runs so far, for statistics and tests.
size_t SystemPopulatedAheadTaken();
// Makes the whole pages inside [data, data + bytes) resident at once, their contents unchanged, for
// memory about to be written all over: one call instead of a fault per page. Where the kernel lacks
// the advice, the pages fault in as before.
void SystemPopulatePages(void* data, size_t bytes);

// Test aid: requests above this many bytes fail as if the system were out of memory (0 = no limit).
void SetSystemMallocFailureThreshold(size_t bytes);
