#pragma once
// The labelled allocation entry points. Every engine allocation goes through these (or the global
// operator new/delete, which use label NewDelete).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/DualHeapAllocator.h"
#include "Runtime/Foundation/MemoryLabels.h"
#include "Runtime/Foundation/StackTempAllocator.h"

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // the caller accepts null: no out-of-memory report
};

// Heap slots for threads allocating side by side (a file read in ranges on several threads).
constexpr int kMaxThreadHeapSlots = 16;
static_assert(kMaxThreadHeapSlots == DualHeapAllocator::kSlotHeapCount, "one slot heap per slot");

// While alive on a thread other than the main thread, that thread's allocations from every dual
// heap come from the dual heap's own heap for the slot (made on first use), so threads with
// different slots never share a heap lock; their blocks may be freed from any thread. Nests: the
// destructor restores the slot before it. On the main thread it changes nothing.
class ScopedThreadHeapSlot
{
public:
    explicit ScopedThreadHeapSlot(int slot);
    ~ScopedThreadHeapSlot();
    ScopedThreadHeapSlot(const ScopedThreadHeapSlot&) = delete;
    ScopedThreadHeapSlot& operator=(const ScopedThreadHeapSlot&) = delete;

private:
    int m_Previous;
};

inline void* MallocWithLabel(size_t size, size_t align, MemoryLabel label, int options, const char* file, int line);
void* CallocWithLabel(size_t count, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line);
void* ReallocWithLabel(void* ptr, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line);
inline void FreeWithLabel(void* ptr, MemoryLabel label);
// Storage behind the labelled placement new; flag is ignored.
void* NewWithLabel(size_t size, MemoryLabel label, bool flag, size_t align, const char* file, int line);
void FreeByOwner(void* ptr);

// Sets up temporary memory for the calling thread (and, on the main thread, the default heaps).
void InitializeMemory();

class Allocator;
class TLSAllocator;

// The process-wide memory manager. It routes each request by its label to one of a few
// allocators. It exists from the first allocation of the process (in a static bootstrap area,
// with one locked fallback heap); the labelled heaps are set up by the first ThreadInitialize
// on the main thread. It is never destroyed, so allocation keeps working until the process ends.
class MemoryManager
{
public:
    static constexpr int kMaxDualHeaps = 16;

    MemoryManager();

    // align is rounded up to a multiple of 16. options: kAllocateOptionReturnNullIfOutOfMemory.
    // file and line only name the call site in the out-of-memory report.
    void* Allocate(size_t size, size_t align, MemoryLabel label, int options = kAllocateOptionNone, const char* file = "", int line = 0);
    void* Reallocate(void* ptr, size_t size, size_t align, MemoryLabel label, int options = kAllocateOptionNone, const char* file = "", int line = 0);
    // The block returns to the allocator that holds it, whatever the label.
    void Deallocate(void* ptr, MemoryLabel label);
    void Deallocate(void* ptr);
    void DeallocateByOwner(void* ptr);

    Allocator* FindOwner(const void* ptr);
    Allocator* GetAllocator(MemoryLabel label);

    void InitializeDefaultAllocators();
    // Every thread that uses temporary memory calls this once; 0 picks the default block size.
    void ThreadInitialize(uint32_t tempSize);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);

    // Custom allocators get labels 4096, 4097, ... Register and remove them on the main thread.
    MemoryLabel AddCustomAllocator(Allocator* allocator);
    void RemoveCustomAllocator(Allocator* allocator);

    int GetAllocatorCount() const { return m_NumAllocators; }
    Allocator* GetAllocatorAt(int index);
    int GetAllocatorIndex(Allocator* allocator) const;
    const char* GetAllocatorName(int index) const;
    static const char* GetMemoryLabelName(MemoryLabel label);
    bool CheckIntegrity(MemoryLabel label);

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();
    size_t GetProfilerAllocatedMemory();
    // Main thread, after a level load: the pages of the free blocks in every heap and the C
    // library's free memory go back to the system (the load's passing blocks leave holes between
    // the objects that stay). The bytes the heaps gave back.
    size_t ReleaseFreePages();
    // A loading thread about to make about this many bytes of small blocks (a level's objects): the
    // thread heaps' next pools are mapped, resident, on a thread of their own meanwhile instead of
    // on its path. The end frees the pools not taken; calls nest (the outer pair counts).
    void BeginBulkThreadAllocation(size_t bytes);
    void EndBulkThreadAllocation();

    // The main thread's common case for a built-in label served by a dual heap: a block of the
    // request's class at hand. Null or false means "take the full path". The routes of an
    // inactive manager carry no main heap.
    void* TryAllocateOnMainThread(size_t size, MemoryLabel label)
    {
        if ((unsigned)label >= (unsigned)kMemLabelCount)
            return nullptr;
        const LabelRoute& route = m_AllocatorMap[label];
        if (route.mainHeap == nullptr || !AllocatorOnMainThread() || route.dual->HasPendingFrees())
            return nullptr;
        return route.mainHeap->TryAllocateCached(size, 16);
    }
    bool TryDeallocateOnMainThread(void* ptr, MemoryLabel label)
    {
        if ((unsigned)label >= (unsigned)kMemLabelCount)
            return false;
        const LabelRoute& route = m_AllocatorMap[label];
        return route.mainHeap != nullptr && AllocatorOnMainThread() && route.mainHeap->TryDeallocateCached(ptr);
    }

    bool IsActive() const { return __atomic_load_n(&m_IsActive, __ATOMIC_ACQUIRE); }
    bool AreAllocatorsSetUp() const { return m_AllocatorsSetUp; }
    DynamicHeapAllocator* GetFallbackAllocator() const { return m_FallbackAllocator; }
    TLSAllocator* GetTempAllocator() const { return m_TempAllocator; }
    DualHeapAllocator* GetDualHeap(int index) const { return index >= 0 && index < m_NumAllocators ? m_DualHeaps[index] : nullptr; }

private:
    friend void FreeWithLabel(void* ptr, MemoryLabel label);
    __attribute__((noinline)) void* AllocateFull(size_t size, size_t align, MemoryLabel label, int options, const char* file, int line);
    __attribute__((noinline)) void DeallocateFull(void* ptr, MemoryLabel label);
    void TearDown();

    TLSAllocator* m_TempAllocator = nullptr;
    DynamicHeapAllocator* m_FallbackAllocator = nullptr;
    DualHeapAllocator* m_DualHeaps[kMaxDualHeaps] = {};
    DynamicHeapAllocator* m_MainHeaps[kMaxDualHeaps] = {};
    DynamicHeapAllocator* m_ThreadHeaps[kMaxDualHeaps] = {};
    int32_t m_NumAllocators = 0;
    bool m_AllocatorsSetUp = false;
    bool m_IsActive = false;
    // One entry per built-in label; dual and mainHeap are set when the allocator is a dual heap,
    // so the common path reaches the main thread's heap in one step.
    struct LabelRoute
    {
        Allocator* allocator;
        DualHeapAllocator* dual;
        DynamicHeapAllocator* mainHeap;
    };
    void Route(MemoryLabel label, Allocator* allocator) { m_AllocatorMap[label] = {allocator, nullptr, nullptr}; }
    void Route(MemoryLabel label, DualHeapAllocator* dual);
    LabelRoute m_AllocatorMap[kMemLabelCount] = {};
};
namespace MemoryManagerDetail
{
extern std::atomic<MemoryManager*> g_Instance;
MemoryManager& Create();
}

// The one manager; the first call of the process creates it, from whichever thread it comes.
inline MemoryManager& GetMemoryManager()
{
    MemoryManager* manager = MemoryManagerDetail::g_Instance.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return MemoryManagerDetail::Create();
}

// Temporary memory of the calling thread, and small blocks the main thread freed a moment ago,
// are served inline in the common case.
inline void* MallocWithLabel(size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    if (label == kMemTempAlloc)
    {
        if (StackTempAllocator* temp = t_ThreadTempAllocator)
            if (void* p = temp->TryAllocateFast(size, align))
                return p;
    }
    else if (align <= 16)
    {
        if (MemoryManager* manager = MemoryManagerDetail::g_Instance.load(std::memory_order_acquire))
            if (void* p = manager->TryAllocateOnMainThread(size, label))
                return p;
    }
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

inline void FreeWithLabel(void* ptr, MemoryLabel label)
{
    if (label == kMemTempAlloc)
    {
        if (StackTempAllocator* temp = t_ThreadTempAllocator)
            if (temp->TryDeallocateFast(ptr))
                return;
    }
    else if (MemoryManager* manager = MemoryManagerDetail::g_Instance.load(std::memory_order_acquire))
    {
        if (manager->TryDeallocateOnMainThread(ptr, label))
            return;
        manager->DeallocateFull(ptr, label);
        return;
    }
    GetMemoryManager().Deallocate(ptr, label);
}

#define KAVRA_MALLOC(label, size) MallocWithLabel((size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define KAVRA_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define KAVRA_MALLOC_NULL(label, size) MallocWithLabel((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define KAVRA_REALLOC(label, ptr, size) ReallocWithLabel((ptr), (size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define KAVRA_REALLOC_ALIGNED(label, ptr, size, align) ReallocWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define KAVRA_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Labelled object construction: KAVRA_NEW(Foo, kMemDefault)(args...), destroyed with KAVRA_DELETE.
#define KAVRA_NEW(type, label) new (NewWithLabel(sizeof(type), (label), true, alignof(type) < 16 ? 16 : alignof(type), __FILE__, __LINE__)) type
template<typename T>
inline void KavraDeleteWithLabel(T* ptr, MemoryLabel label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    FreeWithLabel((void*)ptr, label);
}
#define KAVRA_DELETE(ptr, label) do { KavraDeleteWithLabel((ptr), (label)); (ptr) = nullptr; } while (0)
