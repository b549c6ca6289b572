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

class DynamicHeapAllocator final : public Allocator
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
    size_t GetNumberOfAllocations() const override { return m_System.GetNumberOfAllocations(); }
#endif
    // Gives the blocks kept for reuse back to their pools (main-thread heaps only keep any).
    void FlushCache();

    // The owning thread's fast paths, for heaps without locking: reuse a block of the request's
    // class freed a moment ago, and keep a freed small block for reuse. Null or false means
    // "take the full path"; size and align are below kMaxAllocationSize.
    void* TryAllocateCached(size_t size, size_t align)
    {
#if KAVRA_SYSTEM_HEAPS
        return nullptr;
#else
        size_t req = AllocationHeader::GetRequiredSize(size, align);
        if (m_UseLocking || req > kMaxCachedRequest)
            return nullptr;
        size_t cls = (req + kCacheGranule - 1) / kCacheGranule;
        HeapPool* pool = cls * kCacheGranule < m_SplitSize ? m_SmallPools : m_LargePools;
        if (pool == nullptr)
            return nullptr;
        CachedBlock* block = pool->cache[cls];
        if (block == nullptr)
            return nullptr;
        pool->cache[cls] = block->next;
        --pool->cacheCount[cls];
        --pool->cachedCount;
        RegisterAllocation(size);
        return AllocationHeader::Set(block, size, align, (uint32_t)cls);
#endif
    }
    bool TryDeallocateCached(void* ptr)
    {
#if KAVRA_SYSTEM_HEAPS
        return false;
#else
        if (m_UseLocking)
            return false;
        HeapPool* pool = PoolContaining(m_SmallPools, ptr);
        if (pool == nullptr && (pool = PoolContaining(m_LargePools, ptr)) == nullptr)
            return false;
        uint32_t cls = AllocationHeader::GetClass(ptr);
        if (cls == 0 || pool->cacheCount[cls] >= kMaxCachedPerClass || pool->allocationCount - pool->cachedCount <= 1)
            return false;
        RegisterDeallocation(AllocationHeader::GetSize(ptr));
        CachedBlock* block = static_cast<CachedBlock*>(AllocationHeader::GetStart(ptr));
        block->next = pool->cache[cls];
        pool->cache[cls] = block;
        ++pool->cacheCount[cls];
        ++pool->cachedCount;
        return true;
#endif
    }

    // Inspection, for statistics and tests.
    int GetPoolCount() const;
    int GetLargeAllocationCount() const;
    size_t GetPoolSize() const { return m_PoolSize; }
    size_t GetSplitSize() const { return m_SplitSize; }
    bool UsesLocking() const { return m_UseLocking; }

private:
    static constexpr size_t kCacheGranule = 16;
    static constexpr size_t kMaxCachedRequest = 512;
    static constexpr int kCacheClasses = kMaxCachedRequest / kCacheGranule + 1;
    static constexpr int kMaxCachedPerClass = 64;
    // A freed small block kept for reuse by the heap's own thread. It stays taken in its pool.
    struct CachedBlock
    {
        CachedBlock* next;
    };
    struct HeapPool
    {
        HeapPool* prev;
        HeapPool* next;
        void* tlsf;
        char* memory;
        size_t size;
        size_t allocationCount; // blocks taken from the TLSF instance, cached ones included
        size_t cachedCount;
        // Heaps without locking belong to one thread: small freed blocks wait in their pool's
        // lists for the next request of their size class instead of going through TLSF.
        CachedBlock* cache[kCacheClasses];
        uint16_t cacheCount[kCacheClasses];
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* raw;
        void* user;
        size_t size;
    };

    static size_t RoundRequest(size_t req);
    static HeapPool* PoolContaining(HeapPool* list, const void* address)
    {
        const char* p = static_cast<const char*>(address);
        for (HeapPool* pool = list; pool; pool = pool->next)
            if (p >= pool->memory && p < pool->memory + pool->size)
                return pool;
        return nullptr;
    }
    HeapPool* CreatePool(HeapPool*& list, size_t size);
    void UnlinkPool(HeapPool*& list, HeapPool* pool);
    void DestroyPool(HeapPool*& list, HeapPool* pool);
    void MoveToFront(HeapPool*& list, HeapPool* pool);
    HeapPool* FindPool(const void* address, HeapPool**& list);
    LargeAllocation* UnlinkLargeAllocation(const void* user);
    size_t RequestFor(size_t size, size_t align, uint32_t& cls) const;
    void* AllocateLocked(size_t size, size_t align);
    void* AllocateFromPools(HeapPool*& list, size_t req, size_t size, HeapPool*& pool);
    void* AllocateFromOtherPools(HeapPool*& list, size_t req, HeapPool*& pool);
    void* AllocateFromNewPool(HeapPool*& list, size_t req, size_t size, HeapPool*& pool);
    void* AllocateLarge(size_t size, size_t align, size_t req);
    void FreeInPool(HeapPool** list, HeapPool* pool, void* ptr);
    void FreeLarge(LargeAllocation* record);
    void ReleaseBlock(HeapPool** list, HeapPool* pool, void* start);
    void FlushPoolCache(HeapPool* pool);
    bool UsesCache() const { return !m_UseLocking; }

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
