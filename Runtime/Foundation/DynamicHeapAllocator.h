#pragma once
// Pooled heap: requests are carved out of large pools, each run by a TLSF instance; requests of a
// quarter of the pool size or more that the front pool cannot take come straight from the system.
// Without locking the heap belongs to one thread; even then pool-list changes take the lock, and
// Contains takes it when asked from another thread than the main thread.
#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/Mutex.h"
#if KAVRA_SYSTEM_HEAPS
#include "Runtime/Foundation/SystemHeapAllocator.h"
#endif

class DynamicHeapAllocator : public Allocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool CheckIntegrity() override;
    void CountFreeBlocksBySize(uint32_t* counts, int n) override;
    void CountUsedBlocksBySize(uint32_t* counts, int n) override;
    size_t GetPtrSize(const void* ptr) const override { return AllocationHeader::GetSize(ptr); }
    void* GetHeader(const void* ptr) const override { return const_cast<void*>(ptr); }

#if KAVRA_SYSTEM_HEAPS
    size_t GetAllocatedMemorySize() const override { return m_System.GetAllocatedMemorySize(); }
    size_t GetAllocatedMemorySizeWithOverhead() const override { return m_System.GetAllocatedMemorySizeWithOverhead(); }
    size_t GetReservedMemorySize() const override { return m_System.GetReservedMemorySize(); }
    size_t GetPeakAllocatedMemorySize() const override { return m_System.GetPeakAllocatedMemorySize(); }
#endif

    // Inspection, for statistics and tests.
    int GetPoolCount() const;
    int GetLargeAllocationCount() const;
    size_t GetPoolSize() const { return m_PoolSize; }
    size_t GetSplitSize() const { return m_SplitSize; }
    bool UsesLocking() const { return m_UseLocking; }

private:
    struct HeapPool
    {
        HeapPool* prev;
        HeapPool* next;
        void* tlsf;
        char* memory;
        size_t size;
        size_t allocationCount;
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t size;
    };

    static size_t RoundRequest(size_t req);
    HeapPool* CreatePool(HeapPool*& list, size_t size);
    void UnlinkPool(HeapPool*& list, HeapPool* pool);
    void MoveToFront(HeapPool*& list, HeapPool* pool);
    HeapPool* FindPool(const void* address, HeapPool**& list);
    LargeAllocation* UnlinkLargeAllocation(const void* user);
    void* AllocateLocked(size_t size, size_t align);
    void FreeInPool(HeapPool** list, HeapPool* pool, void* ptr);
    void FreeLarge(LargeAllocation* record);

    size_t m_SplitSize;
    HeapPool* m_SmallPools = nullptr;
    HeapPool* m_LargePools = nullptr;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations = nullptr;
#if KAVRA_SYSTEM_HEAPS
    // Sanitizer builds: every block is its own system allocation, so the tools see each one.
    SystemHeapAllocator m_System;
#endif
};
