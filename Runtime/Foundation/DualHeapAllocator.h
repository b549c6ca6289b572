#pragma once
// Pooled heaps behind one label: an unlocked heap for the main thread and a locked heap for
// every other thread, plus a locked heap per slot for threads that set one (ScopedThreadHeapSlot). Other threads never free into the main heap: they queue the block, and
// the main thread frees the queue at its next allocation from this heap or at the next frame.
#include <atomic>

#include "Runtime/Foundation/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Mutex.h"

struct DeferredFreeQueue
{
    DeferredFreeQueue(DynamicHeapAllocator* owner, DynamicHeapAllocator* arrayAllocator)
        : owner(owner), arrayAllocator(arrayAllocator) {}

    void** entries = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    // The flush swaps the two arrays and frees outside the lock, so other threads never wait
    // for a whole batch of frees.
    void** spare = nullptr;
    uint32_t spareCapacity = 0;
    DynamicHeapAllocator* owner;          // frees the entries
    DynamicHeapAllocator* arrayAllocator; // holds the entries arrays
    Mutex mutex;
};

// The heap slot the calling thread allocates from (-1: the shared thread heap); set through
// ScopedThreadHeapSlot.
inline thread_local int t_ThreadHeapSlot = -1;

class DualHeapAllocator final : public Allocator
{
public:
    // Threads working side by side each take a slot, so they never wait on one heap's lock.
    static constexpr int kSlotHeapCount = 16;

    DualHeapAllocator(const char* name, DynamicHeapAllocator* mainHeap, DynamicHeapAllocator* threadHeap);
    ~DualHeapAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    // The main thread's common case, a recently freed block of the right class; null or false
    // means "take the full path".
    // Whether other threads have queued blocks the main thread has not freed yet.
    bool HasPendingFrees() const { return m_Pending.load(std::memory_order_relaxed) != 0; }
    // The main thread's common case inline, then the full path.
    void* AllocateFast(size_t size, size_t align)
    {
        if (AllocatorOnMainThread() && !HasPendingFrees())
            if (void* p = m_MainHeap->TryAllocateCached(size, align))
                return p;
        return Allocate(size, align);
    }
    bool TryDeallocateFast(void* ptr)
    {
        if (AllocatorOnMainThread() && m_MainHeap->TryDeallocateCached(ptr))
            return true;
        return TryDeallocate(ptr);
    }
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    // Frees ptr when one of the two heaps holds it.
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    bool CheckIntegrity() override;
    bool ValidatePointer(void* ptr) override;
    // Every heap of the pair keeps the same block header.
    size_t GetPtrSize(const void* ptr) const override { return m_MainHeap->GetPtrSize(ptr); }
    void* GetHeader(const void* ptr) const override { return m_MainHeap->GetHeader(ptr); }

    size_t GetAllocatedMemorySize() const override;
    size_t GetAllocatedMemorySizeWithOverhead() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetPeakAllocatedMemorySize() const override;

    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    DynamicHeapAllocator* GetMainHeap() const { return m_MainHeap; }
    DynamicHeapAllocator* GetThreadHeap() const { return m_ThreadHeap; }
    // The slot's heap if a thread has made it, else null.
    DynamicHeapAllocator* GetSlotHeap(int slot) const
    {
        return slot >= 0 && slot < kSlotHeapCount ? m_SlotHeaps[slot].load(std::memory_order_acquire) : nullptr;
    }
    // Main thread: the free pages of every heap of the pair and of the slot heaps go back.
    size_t ReleaseFreePages();
    // Blocks other threads have queued for the main thread.
    uint32_t GetPendingFreeCount();

private:
    DynamicHeapAllocator* CurrentHeap();
    void Enqueue(void* ptr);
    void Flush(DeferredFreeQueue* queue);
    void ReleaseArrays(DeferredFreeQueue* queue);
    // The calling thread's slot heap, made on first use; the shared thread heap when it cannot be.
    DynamicHeapAllocator* SlotHeap(int slot);
    // The heap of this allocator whose pool holds ptr, in one look-up from any thread. known: some
    // heap's pool holds it (if not ours, the block is another allocator's). Null and not known: a
    // large block or a pool the table lacks, for which the heaps are asked in turn.
    DynamicHeapAllocator* TabledHeap(const void* ptr, bool& known) const;
    void FreeInHeap(DynamicHeapAllocator* heap, void* ptr);
    // The slot heap that holds ptr, or null.
    DynamicHeapAllocator* FindSlotHeap(const void* ptr);
    void DestroySlotHeaps();

    DynamicHeapAllocator* m_MainHeap;
    DynamicHeapAllocator* m_ThreadHeap;
    std::atomic<DynamicHeapAllocator*> m_SlotHeaps[kSlotHeapCount] = {};
    Mutex m_SlotHeapMutex; // serializes the slot heaps' creation
    std::atomic<DeferredFreeQueue*> m_Queue{nullptr};
    std::atomic<int> m_Pending{0}; // 1 while queued entries wait; set and cleared under the queue's lock
};
