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

// Test aid: requests above this many bytes fail as if the system were out of memory (0 = no limit).
void SetSystemMallocFailureThreshold(size_t bytes);
