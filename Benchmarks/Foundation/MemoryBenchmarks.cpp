// Labelled allocation against the system's malloc/free, side by side in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

namespace
{
// Times several patterns of allocating and freeing blocks, each written once as a template over an
// allocator type with static Alloc and Free, so the same loop runs against malloc/free and against
// the labelled functions. Sizes come from one shared random table, or from a seeded local one for
// the larger scratch buffers, so the allocators under comparison get the same requests in the same
// order. Each benchmark first checks that it is on the main thread and gives up if not. Only the
// cross-thread pattern starts a second thread, which does the freeing.
constexpr int kBlocks = 1024;

struct Workload
{
    std::vector<size_t> sizes;
    std::vector<int> freeOrder;
    Workload()
    {
        // The fixed seed makes the sequence repeatable, so results differ by allocator and not by
        // the sizes drawn.
        std::mt19937 rng(1234);
        std::uniform_int_distribution<size_t> size(16, 256);
        for (int i = 0; i < kBlocks; ++i)
        {
            sizes.push_back(size(rng));
            // Starts as 0 to 1023 and is only shuffled, so it stays a permutation: freeing through
            // it releases each block exactly once.
            freeOrder.push_back(i);
        }
        std::shuffle(freeOrder.begin(), freeOrder.end(), rng);
    }
};
const Workload& GetWorkload()
{
    static Workload w;
    return w;
}

// On false the benchmark is already marked as skipped, and the caller must return before its timed
// loop.
bool OnMainThread(benchmark::State& state)
{
    if (Thread::CurrentThreadIsMainThread())
        return true;
    state.SkipWithError("must run on the main thread");
    return false;
}

// A heap in use always holds some blocks; keep one so the pool is not handed back every pair.
struct Resident
{
    void* block = MallocWithLabel(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    ~Resident() { FreeWithLabel(block, kMemDefault); }
};

struct Labelled
{
    static void* Alloc(size_t n) { return MallocWithLabel(n, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__); }
    static void Free(void* p) { FreeWithLabel(p, kMemDefault); }
};
struct Temp
{
    static void* Alloc(size_t n) { return MallocWithLabel(n, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__); }
    static void Free(void* p) { FreeWithLabel(p, kMemTempAlloc); }
};
struct System
{
    static void* Alloc(size_t n) { return malloc(n); }
    static void Free(void* p) { free(p); }
};

template<typename A>
void BM_SmallPairs(benchmark::State& state)
{
    if (!OnMainThread(state))
        return;
    // Declared before the loop, so its block outlives every timed pair.
    Resident resident;
    const Workload& w = GetWorkload();
    int i = 0;
    for (auto _ : state)
    {
        void* p = A::Alloc(w.sizes[i]);
        // Makes the pointer count as used; otherwise the compiler may drop a malloc/free pair
        // whose block is never touched.
        benchmark::DoNotOptimize(p);
        A::Free(p);
        // The mask works as a modulo only because kBlocks is a power of two: 1023 + 1 = 1024, and
        // 1024 & 1023 = 0.
        i = (i + 1) & (kBlocks - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

template<typename A>
void BM_SmallRandomOrderFrees(benchmark::State& state)
{
    if (!OnMainThread(state))
        return;
    Resident resident;
    const Workload& w = GetWorkload();
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state)
    {
        for (int i = 0; i < kBlocks; ++i)
            blocks[i] = A::Alloc(w.sizes[i]);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBlocks; ++i)
            A::Free(blocks[w.freeOrder[i]]);
    }
    // One iteration handles the whole table, so items are blocks, comparable with the pair
    // benchmark.
    state.SetItemsProcessed(state.iterations() * kBlocks);
}

template<typename A>
void BM_StackOrder(benchmark::State& state)
{
    if (!OnMainThread(state))
        return;
    const Workload& w = GetWorkload();
    void* blocks[16];
    int base = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 16; ++i)
            blocks[i] = A::Alloc(w.sizes[base + i]);
        benchmark::DoNotOptimize(blocks);
        // Runs from 15 down to 0, so the newest block goes first. The test reads i before the
        // decrement, which ends the loop after index 0.
        for (int i = 16; i-- > 0;)
            A::Free(blocks[i]);
        // 16 divides 1024, so base is at most 1008 and base + 15 reaches 1023, the last entry. A
        // group size that does not divide kBlocks would read past the table.
        base = (base + 16) & (kBlocks - 1);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}

// Scratch buffers as temporary memory is used: 64 B to 8 KB, nested four deep.
template<typename A>
void BM_ScratchBuffers(benchmark::State& state)
{
    if (!OnMainThread(state))
        return;
    std::mt19937 rng(99);
    std::uniform_int_distribution<size_t> size(64, 8192);
    std::vector<size_t> sizes(kBlocks);
    for (size_t& s : sizes)
        s = size(rng);
    int base = 0;
    void* blocks[4];
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
            blocks[i] = A::Alloc(sizes[base + i]);
        benchmark::DoNotOptimize(blocks);
        for (int i = 4; i-- > 0;)
            A::Free(blocks[i]);
        base = (base + 4) & (kBlocks - 1);
    }
    state.SetItemsProcessed(state.iterations() * 4);
}

// The main thread allocates a batch, a worker frees it, the main thread allocates the next one.
template<typename A>
void BM_CrossThreadFrees(benchmark::State& state)
{
    if (!OnMainThread(state))
        return;
    Resident resident;
    const Workload& w = GetWorkload();
    constexpr int kBatch = 4096;
    std::vector<void*> batch(kBatch);
    // Batch ownership follows this value: the worker touches the batch only at 1, the main thread
    // at 0 or 2. The release stores paired with acquire loads make one side's writes to the batch
    // visible to the other.
    std::atomic<int> phase{0}; // 1: batch ready, 2: batch freed, 3: stop
    std::thread worker([&] {
        for (;;)
        {
            int p;
            while ((p = phase.load(std::memory_order_acquire)) != 1 && p != 3)
                std::this_thread::yield();
            if (p == 3)
                return;
            for (void* block : batch)
                A::Free(block);
            phase.store(2, std::memory_order_release);
        }
    });
    int base = 0;
    for (auto _ : state)
    {
        // A batch of 4096 walks the 1024 sizes four times; moving base by one each iteration
        // shifts which slot gets which size.
        for (int i = 0; i < kBatch; ++i)
            batch[i] = A::Alloc(w.sizes[(base + i) & (kBlocks - 1)]);
        base = (base + 1) & (kBlocks - 1);
        phase.store(1, std::memory_order_release);
        while (phase.load(std::memory_order_acquire) != 2)
            std::this_thread::yield();
    }
    // The last iteration ended at phase 2, so no batch is pending when the stop is sent. The join
    // must come before batch and phase go out of scope, since the worker holds references to both.
    phase.store(3, std::memory_order_release);
    worker.join();
    GetMemoryManager().FrameMaintenance(false);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
}

// Temp is registered only for the patterns that free at once or in reverse order of allocation.
BENCHMARK_TEMPLATE(BM_SmallPairs, System);
BENCHMARK_TEMPLATE(BM_SmallPairs, Labelled);
BENCHMARK_TEMPLATE(BM_SmallPairs, Temp);
BENCHMARK_TEMPLATE(BM_SmallRandomOrderFrees, System);
BENCHMARK_TEMPLATE(BM_SmallRandomOrderFrees, Labelled);
BENCHMARK_TEMPLATE(BM_StackOrder, System);
BENCHMARK_TEMPLATE(BM_StackOrder, Labelled);
BENCHMARK_TEMPLATE(BM_StackOrder, Temp);
BENCHMARK_TEMPLATE(BM_ScratchBuffers, System);
BENCHMARK_TEMPLATE(BM_ScratchBuffers, Temp);
// Much of the work happens on the worker, which the main thread's CPU time would leave out, so
// wall time is used.
BENCHMARK_TEMPLATE(BM_CrossThreadFrees, System)->UseRealTime();
BENCHMARK_TEMPLATE(BM_CrossThreadFrees, Labelled)->UseRealTime();
