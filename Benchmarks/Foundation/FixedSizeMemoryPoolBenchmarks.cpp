/*
 * Compares the fixed-size pool with the labelled general allocator on the same pattern, and times
 * an index allocator in a similar cycle. Each iteration takes a whole batch before giving anything
 * back, so the batch size is also the peak number live at once. Batches are released in the order
 * they were taken, not in reverse. The item rate therefore counts allocate and free pairs.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Foundation/FixedSizeMemoryPool.h"
#include "Runtime/Foundation/IndexAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
// Allocate and free in bursts, as event lists and intermediate renderers do per frame.
void BM_FixedSizeMemoryPoolBurst(benchmark::State& state)
{
    // Lives across iterations, so its construction is not timed and later bursts start from the
    // state earlier frees left.
    FixedSizeMemoryPool pool(false, "mempoolalloc", 24, 32768, kMemPoolAlloc);
    std::vector<void*> blocks(size_t(state.range(0)));
    for (auto _ : state)
    {
        for (void*& b : blocks)
            b = pool.Allocate();
        for (void* b : blocks)
            pool.Deallocate(b);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FixedSizeMemoryPoolBurst)->Arg(1000)->Arg(100000);

void BM_LabelledMallocBurst(benchmark::State& state)
{
    std::vector<void*> blocks(size_t(state.range(0)));
    for (auto _ : state)
    {
        for (void*& b : blocks)
            b = KAVRA_MALLOC(kMemPoolAlloc, 24);
        for (void* b : blocks)
            KAVRA_FREE(kMemPoolAlloc, b);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LabelledMallocBurst)->Arg(1000)->Arg(100000);

void BM_IndexAllocatorCycle(benchmark::State& state)
{
    IndexAllocator ids;
    std::vector<int32_t> live(1000);
    for (auto _ : state)
    {
        for (int32_t& id : live)
            id = ids.Allocate();
        for (int32_t id : live)
            ids.Free(id);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_IndexAllocatorCycle);
} // namespace
