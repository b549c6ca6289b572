#pragma once
// Process-wide memory figures for reports.
#include <cstddef>

// The sum of the allocated sizes that the memory manager's allocators report.
size_t GetTotalAllocatedMemory();
