#pragma once
// What the memory manager says about itself: the out-of-memory report, the per-heap overview,
// and the registry of memory the engine obtains outside its allocators.
#include <cstddef>

#include "Runtime/Foundation/MemoryLabels.h"
#include "Runtime/Foundation/TempString.h"

// Writes the report to the console and the log. The process goes on; the failed request returns null.
void ReportOutOfMemory(size_t size, size_t align, MemoryLabel label, int line, const char* file);
// The report's text, as ReportOutOfMemory prints it.
void AppendOutOfMemoryReport(TempString& text, size_t size, size_t align, MemoryLabel label, int line, const char* file);
// One line per dual heap: name, used, peak and reserved bytes.
void PrintMemoryOverview(TempString& text);

// External allocations, keyed by address. owner null means the address itself. Any thread.
void RegisterExternalAllocation(const void* address, size_t size, const void* owner, const char* file, int line);
void UnregisterExternalAllocation(const void* address, const char* file, int line);
// Sum of the registered sizes.
size_t GetExternalAllocationTotal();
