#pragma once
// A dual heap of its own for allocator tests: a main-thread heap and a locked thread heap of 1 MB
// pools, cleaned up with the test.
#include "Runtime/Foundation/DualHeapAllocator.h"
#include "Runtime/Foundation/DynamicHeapAllocator.h"

struct TestDualHeap
{
    static constexpr size_t kPoolSize = 1024 * 1024;
    DynamicHeapAllocator main{kPoolSize, 0, false, "TEST_MAIN"};
    DynamicHeapAllocator thread{kPoolSize, 0, true, "TEST_THREAD"};
    DualHeapAllocator dual{"TEST_DUAL", &main, &thread};
    ~TestDualHeap() { dual.ThreadCleanup(); }
};
