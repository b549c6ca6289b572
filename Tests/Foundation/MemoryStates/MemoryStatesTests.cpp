// The memory manager's one-way states: bootstrap before set-up, and teardown after it. This
// program has its own main and never sets memory up itself; each test runs in a forked child, so
// every test starts from the bootstrap state.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/DualHeapAllocator.h"
#include "Runtime/Foundation/DynamicHeapAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

// gtest assertions do not travel back from a death-test child: a failed check exits with 1.
#define STATE_CHECK(cond)                                                              \
    do                                                                                 \
    {                                                                                  \
        if (!(cond))                                                                   \
        {                                                                              \
            fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #cond);         \
            fflush(stderr);                                                            \
            _exit(1);                                                                  \
        }                                                                              \
    } while (0)

namespace
{
// Runs in the forked child and answers through its exit code. It goes from bootstrap through
// set-up to show that a block keeps the owner it was allocated from, whatever its label resolves
// to later.
void BootstrapServesEverythingFromTheFallbackHeap()
{
    MemoryManager& m = GetMemoryManager();
    STATE_CHECK(!m.IsActive());
    STATE_CHECK(!m.AreAllocatorsSetUp());
    STATE_CHECK(m.GetAllocatorCount() == 0);
    DynamicHeapAllocator* fallback = m.GetFallbackAllocator();
    STATE_CHECK(fallback != nullptr);
    STATE_CHECK(fallback->UsesLocking());
    STATE_CHECK(fallback->GetPoolSize() == 1024 * 1024);

    const MemoryLabel labels[] = {kMemDefault, kMemTexture, kMemTempAlloc, kMemNewDelete, kMemThread, kMemProfiler};
    void* blocks[std::size(labels)];
    for (size_t i = 0; i < std::size(labels); ++i)
    {
        STATE_CHECK(m.GetAllocator(labels[i]) == fallback);
        // Each block gets its own size, 100 to 105 bytes, so that the frees further down can be
        // told apart by how far the heap's total falls. The alignment of 4 is raised to 16, as the
        // check below shows.
        blocks[i] = MallocWithLabel(100 + i, 4, labels[i], kAllocateOptionNone, __FILE__, __LINE__);
        STATE_CHECK(blocks[i] != nullptr);
        STATE_CHECK((uintptr_t)blocks[i] % 16 == 0);
        STATE_CHECK(fallback->Contains(blocks[i]));
        STATE_CHECK(m.FindOwner(blocks[i]) == fallback);
    }
    // Failures before set-up return null without a report.
    STATE_CHECK(MallocWithLabel(size_t(1) << 32, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__) == nullptr);

    // Set-up happens once, on the main thread.
    InitializeMainThreadID();
    InitializeMemory();
    STATE_CHECK(m.IsActive());
    STATE_CHECK(m.AreAllocatorsSetUp());
    STATE_CHECK(m.GetAllocatorCount() == 5);
    DualHeapAllocator* gfx = m.GetDualHeap(1);
    STATE_CHECK(m.GetAllocator(kMemTexture) == gfx);

    // Blocks from before set-up stay in the fallback heap and are freed there under any label.
    size_t fallbackUsed = fallback->GetAllocatedMemorySize();
    STATE_CHECK(m.FindOwner(blocks[1]) == fallback);
    // kMemTexture now resolves to the gfx heap, but the free looks for the block's real owner.
    // Going by the label would leave the fallback total unchanged instead of lowering it by 101.
    FreeWithLabel(blocks[1], kMemTexture);
    STATE_CHECK(fallback->GetAllocatedMemorySize() == fallbackUsed - 101);
    FreeWithLabel(blocks[2], kMemTempAlloc);
    STATE_CHECK(fallback->GetAllocatedMemorySize() == fallbackUsed - 101 - 102);
    // Reallocation is the way out of the fallback heap: the larger block comes from the heap the
    // label has now, and blocks[0] must not be used again.
    void* moved = ReallocWithLabel(blocks[0], 300, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    STATE_CHECK(m.FindOwner(moved) == m.GetDualHeap(0));
    FreeWithLabel(moved, kMemDefault);
    // Block 0 was moved and blocks 1 and 2 are freed, so 3 to 5 are left.
    for (size_t i = 3; i < std::size(labels); ++i)
        FreeWithLabel(blocks[i], kMemDefault);

    void* texture = MallocWithLabel(100, 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
    STATE_CHECK(m.FindOwner(texture) == gfx);
    FreeWithLabel(texture, kMemTexture);

    // A second InitializeMemory on the main thread sets nothing up again.
    InitializeMemory();
    // The same pointer as before shows that the heap was not built a second time.
    STATE_CHECK(m.GetDualHeap(1) == gfx);
    // _exit skips static destructors and exit handlers, so the child ends here with the code the
    // parent expects.
    _exit(0);
}

void CustomLabelsStartAt4096()
{
    InitializeMainThreadID();
    InitializeMemory();
    // The manager serves requests from this very object, so it has to outlive its registration.
    DynamicHeapAllocator heap(1024 * 1024, 0, true, "Custom");
    MemoryManager& m = GetMemoryManager();
    STATE_CHECK(m.AddCustomAllocator(&heap) == 4096);
    // Adding the same heap again is allowed and gives it a second label, the next number up.
    STATE_CHECK(m.AddCustomAllocator(&heap) == 4097);
    void* p = MallocWithLabel(64, 16, 4097, kAllocateOptionNone, __FILE__, __LINE__);
    STATE_CHECK(heap.Contains(p));
    // The label does not match the heap here either; the zero total below proves that the block
    // went back to its owner.
    FreeWithLabel(p, kMemDefault);
    STATE_CHECK(heap.GetAllocatedMemorySize() == 0);
    m.RemoveCustomAllocator(&heap);
    m.RemoveCustomAllocator(&heap);
    // A removed custom label resolves to null, not to the fallback heap as the built-in labels do
    // without their allocators.
    STATE_CHECK(m.GetAllocator(4096) == nullptr);
    _exit(0);
}

void ThreadsShareTheFallbackHeapBeforeSetUp()
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Four threads allocate and free at once, which works only because the fallback heap
            // locks. A failed check on any of them ends the whole child through _exit(1).
            for (int i = 0; i < 2000; ++i)
            {
                // 40 to 239 characters are too long for the small-string buffer, so each string
                // takes two blocks: the object and its text.
                std::string* s = new std::string(40 + i % 200, 'k');
                std::vector<int>* v = new std::vector<int>(i % 50 + 1, i);
                STATE_CHECK(GetMemoryManager().GetFallbackAllocator()->Contains(s));
                delete s;
                delete v;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Using the global operators must not set memory up by itself.
    STATE_CHECK(!GetMemoryManager().IsActive());
    _exit(0);
}

void TeardownIsOneWay()
{
    InitializeMainThreadID();
    InitializeMemory();
    MemoryManager& m = GetMemoryManager();
    STATE_CHECK(m.IsActive());
    DynamicHeapAllocator* fallback = m.GetFallbackAllocator();
    void* inDefault = MallocWithLabel(100, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    // This label is served by the fallback heap even after set-up, so the block outlives the
    // teardown, while inDefault loses its heap.
    void* inFallback = MallocWithLabel(100, 16, kMemStaticString, kAllocateOptionNone, __FILE__, __LINE__);
    STATE_CHECK(fallback->Contains(inFallback));
    size_t fallbackUsed = fallback->GetAllocatedMemorySize();

    m.ThreadCleanup(); // on the main thread: the heaps go
    STATE_CHECK(!m.IsActive());
    // This stays true after teardown, which tells a manager that was shut down from one that was
    // never set up; IsActive is false for both.
    STATE_CHECK(m.AreAllocatorsSetUp());
    STATE_CHECK(m.GetAllocatorCount() == 0);
    STATE_CHECK(m.GetTempAllocator() == nullptr);
    STATE_CHECK(m.GetAllocator(kMemTexture) == fallback);
    STATE_CHECK(m.GetAllocator(kMemTempAlloc) == fallback);

    void* after = MallocWithLabel(64, 16, kMemTexture, kAllocateOptionNone, __FILE__, __LINE__);
    STATE_CHECK(fallback->Contains(after));
    FreeWithLabel(after, kMemTexture);
    FreeWithLabel(inFallback, kMemDefault);
    // The block in after came and went, so only the 100 bytes of inFallback are missing from the
    // earlier total.
    STATE_CHECK(fallback->GetAllocatedMemorySize() == fallbackUsed - 100);
    FreeWithLabel(inDefault, kMemDefault); // its heap is gone: nothing owns it, nothing happens
    FreeByOwner(inDefault);

    InitializeMemory(); // set-up is not repeated
    STATE_CHECK(!m.IsActive());

    // The global operators keep working on every thread after shutdown.
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 1000; ++i)
            {
                // 100 to 399 characters always need heap storage, so each round goes through
                // operator new and delete.
                std::string s(100 + i % 300, 'z');
                STATE_CHECK(s.back() == 'z');
            }
        });
    for (std::thread& t : threads)
        t.join();
    _exit(0);
}

// The slot heaps go with the rest; their blocks are nobody's afterwards, and a slot thread is
// served by the fallback heap.
void TeardownTakesLiveSlotHeaps()
{
    InitializeMainThreadID();
    InitializeMemory();
    MemoryManager& m = GetMemoryManager();
    const MemoryLabel labels[] = {kMemDefault, kMemTexture, kMemTypeTree};
    // Filled by the slot thread and read here only after join, which makes its writes visible to
    // this thread.
    void* blocks[std::size(labels)] = {};
    std::thread([&] {
        // While this object lives, the thread's requests go to slot 2 of each dual heap. It ends
        // with the thread, before the checks below, and the blocks stay allocated.
        ScopedThreadHeapSlot slot(2);
        for (size_t i = 0; i < std::size(labels); ++i)
            blocks[i] = MallocWithLabel(300, 16, labels[i], kAllocateOptionNone, __FILE__, __LINE__);
    }).join();
    for (size_t i = 0; i < std::size(labels); ++i)
    {
        DualHeapAllocator* dual = static_cast<DualHeapAllocator*>(m.GetAllocator(labels[i]));
        STATE_CHECK(m.FindOwner(blocks[i]) == dual);
#if !KAVRA_SYSTEM_HEAPS
        // Ownership has two levels: FindOwner names the dual heap, while FindPoolOwner names the
        // slot heap inside it.
        STATE_CHECK(dual->GetSlotHeap(2) != nullptr && dual->GetSlotHeap(2)->Contains(blocks[i]));
        STATE_CHECK(DynamicHeapAllocator::FindPoolOwner(blocks[i]) == dual->GetSlotHeap(2));
#endif
    }
    // A lower bound of 900 bytes, since other live allocations count towards the total as well.
    STATE_CHECK(m.GetTotalAllocatedMemory() >= 3 * 300);
    m.ReleaseFreePages();

    m.ThreadCleanup(); // on the main thread: the heaps go, slot heaps and all
    STATE_CHECK(!m.IsActive());
    for (size_t i = 0; i < std::size(labels); ++i)
    {
        // Both lookups have to forget the blocks. If one still named an owner, the free below
        // would reach into a heap that no longer exists.
        STATE_CHECK(DynamicHeapAllocator::FindPoolOwner(blocks[i]) == nullptr);
        STATE_CHECK(m.FindOwner(blocks[i]) == nullptr);
        FreeWithLabel(blocks[i], labels[i]); // nothing owns it, nothing happens
    }
    DynamicHeapAllocator* fallback = m.GetFallbackAllocator();
    std::thread([&] {
        // Taking a slot after teardown must not lead the thread back to the slot heaps that are
        // gone.
        ScopedThreadHeapSlot slot(2);
        void* p = MallocWithLabel(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
        STATE_CHECK(fallback->Contains(p));
        FreeWithLabel(p, kMemDefault);
    }).join();
    _exit(0);
}

// Ends in abort when operator new behaves as expected, so the parent waits for a signal here and
// not for an exit code.
void ThrowingNewAbortsAfterTheReport(bool setUp)
{
    if (setUp)
    {
        InitializeMainThreadID();
        InitializeMemory();
    }
    // Goes to stderr too, so the parent can match it.
    dup2(2, 1);
    // 1 << 40 is 1099511627776 bytes, the number the parent looks for in the report.
    void* p = ::operator new(size_t(1) << 40);
    // Reached only if operator new returns; the exit code 0 that follows then fails the parent's
    // check for SIGABRT.
    fprintf(stderr, "operator new returned %p\n", p);
    _exit(0);
}
}

TEST(MemoryStates, BootstrapServesEverythingFromTheFallbackHeap)
{
    // The empty pattern matches any stderr text, so the exit code alone decides. The message of a
    // failed STATE_CHECK still goes to the child's stderr.
    EXPECT_EXIT(BootstrapServesEverythingFromTheFallbackHeap(), testing::ExitedWithCode(0), "");
}

TEST(MemoryStates, CustomLabelsStartAt4096)
{
    EXPECT_EXIT(CustomLabelsStartAt4096(), testing::ExitedWithCode(0), "");
}

TEST(MemoryStates, ThreadsShareTheFallbackHeapBeforeSetUp)
{
    EXPECT_EXIT(ThreadsShareTheFallbackHeapBeforeSetUp(), testing::ExitedWithCode(0), "");
}

TEST(MemoryStates, TeardownIsOneWay)
{
    EXPECT_EXIT(TeardownIsOneWay(), testing::ExitedWithCode(0), "");
}

TEST(MemoryStates, TeardownTakesLiveSlotHeaps)
{
    EXPECT_EXIT(TeardownTakesLiveSlotHeaps(), testing::ExitedWithCode(0), "");
}

TEST(MemoryStates, ThrowingNewNeverReturnsNull)
{
    const char* report = "Could not allocate memory: System out of memory!\nTrying to allocate: 1099511627776B with 16 alignment. MemoryLabel: NewDelete";
    // Before set-up a failing MallocWithLabel returns null silently, but a failing operator new
    // has to report and abort in that state too, so both states are tried.
    EXPECT_EXIT(ThrowingNewAbortsAfterTheReport(false), testing::KilledBySignal(SIGABRT), report);
    EXPECT_EXIT(ThrowingNewAbortsAfterTheReport(true), testing::KilledBySignal(SIGABRT), report);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The fast style forks and runs the statement at once in the child, which inherits the
    // parent's memory as it stands. Neither main nor a test body may therefore set memory up, or
    // the children would no longer start from bootstrap. Set after InitGoogleTest, so it overrides
    // a style given on the command line.
    testing::GTEST_FLAG(death_test_style) = "fast";
    return RUN_ALL_TESTS();
}
