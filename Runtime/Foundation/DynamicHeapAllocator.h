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

// Every heap's pools by address, for a look-up from any thread without a lock: the address space
// is cut in 64 KB granules, and each granule names the pool that covers its start and the one that
// starts inside it (pools of at least a granule never share a granule otherwise). Writers (a pool
// made or given back) hold one lock; a block's pool is in the table before the block is handed out
// and leaves it after its last block is freed, so a look-up of a live block always sees its pool.
class PoolRangeTable
{
public:
    static constexpr int kGranuleShift = 16;
    static constexpr uintptr_t kGranule = uintptr_t(1) << kGranuleShift;
    static constexpr int kAddressBits = 47; // user space; a word keeps the pool and an offset
    static constexpr int kLeafShift = 32;
    static constexpr int kLeafCount = 1 << (kAddressBits - kLeafShift);
    static constexpr int kLeafEntries = 1 << (kLeafShift - kGranuleShift);

    // The pool registered for the range holding p, or null.
    static void* Find(const void* p)
    {
        const uintptr_t a = (uintptr_t)p;
        if (a >> kAddressBits)
            return nullptr;
        const Entry* leaf = s_Leaves[a >> kLeafShift].load(std::memory_order_acquire);
        if (leaf == nullptr)
            return nullptr;
        const Entry& entry = leaf[(a >> kGranuleShift) & (kLeafEntries - 1)];
        const uintptr_t offset = a & (kGranule - 1);
        // The low word's pool covers the granule up to its offset, the high word's from its offset.
        const uint64_t low = entry.low.load(std::memory_order_acquire);
        if (offset < (low >> kAddressBits))
            return reinterpret_cast<void*>(low & kPointerMask);
        const uint64_t high = entry.high.load(std::memory_order_acquire);
        if (high != 0 && offset >= (high >> kAddressBits))
            return reinterpret_cast<void*>(high & kPointerMask);
        return nullptr;
    }
    // False when the range cannot be registered (smaller than a granule, outside user space, or no
    // memory for the table): look-ups then find nothing for it.
    static bool Add(const void* begin, size_t size, void* pool);
    static void Remove(const void* begin, size_t size, void* pool);

private:
    static constexpr uint64_t kPointerMask = (uint64_t(1) << kAddressBits) - 1;
    struct Entry
    {
        std::atomic<uint64_t> low;
        std::atomic<uint64_t> high;
    };
    static void Store(const void* begin, size_t size, void* pool, bool add);
    static inline std::atomic<Entry*> s_Leaves[kLeafCount] = {};
};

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
    // Gives the whole pages inside free blocks back to the system, the pools staying in place (the
    // pages read as zeros when next used): a level's load leaves holes between the objects that
    // stay. A heap without locking only from its own thread. The bytes given back.
    size_t ReleaseFreePages();

    // The owning thread's fast paths, for heaps without locking: reuse a block of the request's
    // class freed a moment ago, and keep a freed small block for reuse. Null or false means
    // "take the full path".
    void* TryAllocateCached(size_t size, size_t align)
    {
#if KAVRA_SYSTEM_HEAPS
        return nullptr;
#else
        size_t req = size + align; // no wrap: both are below kMaxAllocationSize here
        if (req > kMaxCachedRequest || size >= kMaxAllocationSize || align >= kMaxAllocationSize)
            return nullptr;
        size_t cls = (req + kCacheGranule - 1) / kCacheGranule;
        CachedBlock* block = m_Cache[cls];
        if (block == nullptr)
            return nullptr;
        m_Cache[cls] = block->next;
        --block->pool->cachedCount;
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
        HeapPool* pool = static_cast<HeapPool*>(PoolRangeTable::Find(ptr));
        if (pool != nullptr)
        {
            // Another heap's block costs one look-up, whatever the number of pools.
            if (pool->heap != this)
                return false;
        }
        else if (m_UntabledPools == 0)
            return false;
        else if ((pool = PoolContaining(m_SmallPools, ptr)) == nullptr && (pool = PoolContaining(m_LargePools, ptr)) == nullptr)
            return false;
        return CacheBlock(pool, ptr);
#endif
    }

    // Whether ptr lies in one of the heap's pools or is one of its large blocks, answered without
    // the lock where the lock-free view of the pools is enough: 1 yes, 0 no, -1 ask under the lock.
    int ContainsWithoutLock(const void* ptr) const;

    // The heap whose pool holds ptr, from any thread without a lock; null when no pool in the
    // table holds it (a large block, a small pool, or not a heap's block at all).
    static DynamicHeapAllocator* FindPoolOwner(const void* ptr)
    {
        HeapPool* pool = static_cast<HeapPool*>(PoolRangeTable::Find(ptr));
        return pool != nullptr ? pool->heap : nullptr;
    }
    // The allocator that answers for this heap (its dual heap), if any.
    Allocator* GetOwner() const { return m_Owner; }
    void SetOwner(Allocator* owner) { m_Owner = owner; }

    // Inspection, for statistics and tests.
    int GetPoolCount() const;
    // Pools mapped with their pages in place: the next pool of a list that small blocks filled.
    int GetPopulatedPoolCount() const;
    int GetLargeAllocationCount() const;
    size_t GetPoolSize() const { return m_PoolSize; }
    size_t GetSplitSize() const { return m_SplitSize; }
    bool UsesLocking() const { return m_UseLocking; }

private:
    static constexpr size_t kCacheGranule = 16;
    static constexpr size_t kMaxCachedRequest = 512;
    static constexpr int kCacheClasses = kMaxCachedRequest / kCacheGranule + 1;
    // Blocks a pool may have waiting for reuse, one per KB of pool: they stay taken in TLSF until
    // reused or flushed, so a pool lends at most half of itself to the reuse lists.
    static constexpr int kCachedPerPoolShift = 10;
    static constexpr int kMaxPoolRanges = 32;
    // A new pool is populated only for a request of at most this fraction of the pool size.
    static constexpr size_t kPopulateRequestDivisor = 16;
    struct HeapPool;
    // A freed small block kept for reuse by the heap's own thread. It stays taken in its pool.
    struct CachedBlock
    {
        CachedBlock* next;
        HeapPool* pool;
    };
    struct HeapPool
    {
        DynamicHeapAllocator* heap;
        HeapPool* prev;
        HeapPool* next;
        void* tlsf;
        char* memory;
        size_t size;
        size_t allocationCount; // blocks taken from the TLSF instance, cached ones included
        size_t cachedCount;
        int rangeSlot;          // its entry in the lock-free view, or -1
        bool populated;         // mapped with its pages in place (SystemMallocPopulated)
        bool large;             // in the list of pools for requests above the split size
        bool tabled;            // registered in the PoolRangeTable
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
    HeapPool** ListOf(HeapPool* pool) { return pool->large ? &m_LargePools : &m_SmallPools; }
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
    // Keeps a freed block of a reuse class for the next request of its class.
    bool CacheBlock(HeapPool* pool, void* ptr)
    {
        uint64_t word = AllocationHeader::GetWord(ptr);
        uint32_t cls = (uint32_t)(word >> AllocationHeader::kClassShift);
        if (cls == 0 || pool->cachedCount >= (pool->size >> kCachedPerPoolShift) || pool->allocationCount - pool->cachedCount <= 1)
            return false;
        RegisterDeallocation((size_t)((word & AllocationHeader::kSizeMask) >> 1));
        CachedBlock* block = static_cast<CachedBlock*>(AllocationHeader::GetStart(ptr));
        block->next = m_Cache[cls];
        block->pool = pool;
        m_Cache[cls] = block;
        ++pool->cachedCount;
        return true;
    }
    void PublishPoolRange(HeapPool* pool);
    void WithdrawPoolRange(HeapPool* pool);

    size_t m_SplitSize;
    HeapPool* m_SmallPools = nullptr;
    HeapPool* m_LargePools = nullptr;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations = nullptr;
    // Reuse lists by size class, for heaps without locking.
    CachedBlock* m_Cache[kCacheClasses] = {};
    // A view of the pool ranges that other threads read without the lock, so asking a heap about
    // a block it does not hold costs no lock. Writers hold the lock and make the version odd
    // while they change it.
    std::atomic<uint32_t> m_RangeVersion{0};
    std::atomic<uintptr_t> m_RangeBegin[kMaxPoolRanges] = {};
    std::atomic<uintptr_t> m_RangeEnd[kMaxPoolRanges] = {};
    std::atomic<int> m_RangeSlots{0}; // slots ever used; empty ones have an end of 0
    // The slot the last look-up found: blocks asked about come mostly from the pool being filled,
    // often the last slot of many. Only a hint: the range is read under the version as any other.
    mutable std::atomic<int> m_LastRangeSlot{0};
    std::atomic<int> m_UnpublishedPools{0};
    std::atomic<size_t> m_LargeCount{0};
    // Pools missing from the PoolRangeTable: only then are the lists searched for a block the table
    // does not know.
    int m_UntabledPools = 0;
    Allocator* m_Owner = nullptr;
#if KAVRA_SYSTEM_HEAPS
    // Sanitizer builds: every block is its own system allocation, so the tools see each one.
    SystemHeapAllocator m_System;
#endif
};
