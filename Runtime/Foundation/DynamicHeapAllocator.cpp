/*
 * Serves allocations from TLSF pools kept in two lists, split by request size, and takes blocks
 * straight from the system when no pool can serve them. A free finds its pool through a
 * process-wide address table, or by searching the lists when some pool is not in the table, and a
 * pool is destroyed when its last counted block goes. Pool ranges are also mirrored in versioned
 * slots, so ownership can be tested without the lock. Pool list changes take the mutex even in a
 * heap without locking, and nested calls take it again, so it must be recursive.
 */
#include "Runtime/Foundation/DynamicHeapAllocator.h"

#include <algorithm>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/SystemMalloc.h"
#include "Runtime/Foundation/Thread.h"
#include "TLSF/tlsf.h"

namespace
{
// Locks only when the heap is shared between threads.
class OptionalLock
{
public:
    // A null m_Mutex stands for "nothing to unlock". Release sets it to null as well, so an early
    // Release followed by the destructor unlocks once.
    OptionalLock(Mutex& m, bool lock) : m_Mutex(lock ? &m : nullptr)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~OptionalLock() { Release(); }
    void Release()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
        m_Mutex = nullptr;
    }

private:
    Mutex* m_Mutex;
};

// v must not be zero, for which the builtin's result is undefined. For 1000 there are 54 leading
// zeros, giving 9, since 512 <= 1000 < 1024.
int FloorLog2(size_t v)
{
    return 63 - __builtin_clzll((unsigned long long)v);
}

// Constant-initialized: the first pool may be made before any constructor has run.
pthread_mutex_t s_PoolRangeTableMutex = PTHREAD_MUTEX_INITIALIZER;
}

// Returns false when the range cannot be registered. CreatePool then still uses the pool but
// counts it in m_UntabledPools, which makes FindPool search the lists after a failed lookup.
bool PoolRangeTable::Add(const void* begin, size_t size, void* pool)
{
    const uintptr_t first = (uintptr_t)begin;
    const uintptr_t end = first + size;
    // An entry has one slot for a range that covers the granule's start and one for a range that
    // begins inside it. A range shorter than a granule could begin and end within one, and the
    // slot for a beginning has no place for the end. The pool pointer and the range must also fit
    // in kAddressBits, because the bits above the pointer hold a length or an offset.
    if (size < kGranule || end < first || (end - 1) >> kAddressBits || ((uintptr_t)pool >> kAddressBits) != 0)
        return false;
    pthread_mutex_lock(&s_PoolRangeTableMutex);
    // Every leaf the range needs first, so a failure leaves nothing half registered. Leaves are
    // never given back: readers may hold them at any time.
    for (uintptr_t leaf = first >> kLeafShift; leaf <= (end - 1) >> kLeafShift; ++leaf)
    {
        if (s_Leaves[leaf].load(std::memory_order_relaxed) != nullptr)
            continue;
        // Anonymous pages read as zero, and a zero entry means no pool, so a new leaf needs no
        // further setup.
        void* memory = mmap(nullptr, sizeof(Entry) * kLeafEntries, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED)
        {
            pthread_mutex_unlock(&s_PoolRangeTableMutex);
            return false;
        }
        // The release store makes the leaf pointer visible only together with what was written
        // before it, as readers follow it without the mutex.
        s_Leaves[leaf].store(static_cast<Entry*>(memory), std::memory_order_release);
    }
    Store(begin, size, pool, true);
    pthread_mutex_unlock(&s_PoolRangeTableMutex);
    return true;
}

// Takes the same begin and size that a successful Add was given: Store then visits the same
// granules and finds a leaf for each of them.
void PoolRangeTable::Remove(const void* begin, size_t size, void* pool)
{
    pthread_mutex_lock(&s_PoolRangeTableMutex);
    Store(begin, size, pool, false);
    pthread_mutex_unlock(&s_PoolRangeTableMutex);
}

// Needs the table mutex held and the leaves of the whole range in place. A range from a quarter
// into granule 5 to halfway into granule 7 writes the quarter offset to the high word of 5, a full
// granule to the low word of 6 and half a granule to the low word of 7.
void PoolRangeTable::Store(const void* begin, size_t size, void* pool, bool add)
{
    const uintptr_t first = (uintptr_t)begin;
    const uintptr_t end = first + size;
    for (uintptr_t granule = first >> kGranuleShift; granule <= (end - 1) >> kGranuleShift; ++granule)
    {
        // The upper bits of the granule number pick the leaf, the lower bits the entry in it.
        Entry& entry = s_Leaves[granule >> (kLeafShift - kGranuleShift)].load(std::memory_order_relaxed)[granule & (kLeafEntries - 1)];
        const uintptr_t start = granule << kGranuleShift;
        if (first <= start)
        {
            // The last granule may be covered in part, so the low word records how far from the
            // granule's start the range reaches.
            const uint64_t reach = std::min<uintptr_t>(end - start, kGranule);
            // Pointer and length share one word, so a reader gets both from a single load and
            // never a pointer with another pool's length.
            entry.low.store(add ? (uint64_t)(uintptr_t)pool | reach << kAddressBits : 0, std::memory_order_release);
        }
        else
            entry.high.store(add ? (uint64_t)(uintptr_t)pool | (uint64_t)(first - start) << kAddressBits : 0, std::memory_order_release);
    }
}

DynamicHeapAllocator::DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name)
    : Allocator(name)
    , m_SplitSize(splitSize)
    , m_UseLocking(useLocking)
    , m_PoolSize(poolSize)
#if KAVRA_SYSTEM_HEAPS
    , m_System(name)
#endif
{
    m_OverheadPerAllocation = AllocationHeader::kOverhead;
}

DynamicHeapAllocator::~DynamicHeapAllocator()
{
    MutexAutoLock lock(m_Mutex);
    // DestroyPool receives the head twice: by reference, so that unlinking advances it and ends
    // the loop, and by value, so that the pool pointer survives that change.
    while (m_SmallPools)
        DestroyPool(m_SmallPools, m_SmallPools);
    while (m_LargePools)
        DestroyPool(m_LargePools, m_LargePools);
}

// Rounds to the size class: a multiple of one thirty-second of the request's highest power of two.
size_t DynamicHeapAllocator::RoundRequest(size_t req)
{
    // The shift below would be negative for less than 32, and up to 63 the mask comes out as zero,
    // so the smallest requests keep their exact size.
    if (req <= 32)
        return req;
    // For 1000 the highest power of two is 512, a thirty-second of it is 16 and the mask is 15, so
    // the request becomes 1008.
    size_t mask = (size_t(1) << (FloorLog2(req) - 5)) - 1;
    return (req + mask) & ~mask;
}

// Returns the new pool at the front of the list with no blocks counted, or null with everything
// given back.
DynamicHeapAllocator::HeapPool* DynamicHeapAllocator::CreatePool(HeapPool*& list, size_t size)
{
    size_t amount = m_PoolSize;
    // A heap that has filled a pool of this list is being filled (a level's objects read one after
    // another): its next pool comes with its pages in place instead of faulting them in one by one.
    // Not for a big block that did not fit: it may be alone in the pool for long, and the pages it
    // does not cover would be resident for nothing.
    const bool populated = list != nullptr && size <= m_PoolSize / kPopulateRequestDivisor;
    auto take = [populated](size_t bytes) { return populated ? SystemMallocPopulated(bytes) : SystemMalloc(bytes); };
    auto give = [populated](void* memory) { populated ? SystemFreePopulated(memory) : SystemFree(memory); };
    void* memory = take(amount);
    // When the system refuses, half the amount is tried, as long as that is more than twice the
    // request. With 16 MB pools and a 3 MB request, 16 and 8 MB are tried; 4 MB is not above 6 MB,
    // so the call fails.
    while (memory == nullptr)
    {
        amount /= 2;
        if (amount <= 2 * size)
            return nullptr;
        memory = take(amount);
    }
    // Halving can bring the amount below what TLSF accepts, so the limits are tested on the final
    // amount and not on m_PoolSize.
    void* tlsf = amount >= TLSF_MIN_POOL_BYTES && amount <= TLSF_MAX_POOL_BYTES ? tlsf_create(memory, amount) : nullptr;
    HeapPool* pool = tlsf ? static_cast<HeapPool*>(SystemMalloc(sizeof(HeapPool))) : nullptr;
    if (pool == nullptr)
    {
        give(memory);
        return nullptr;
    }
    // Kept in the pool because its memory must go back through the call that matches the one it
    // came from.
    pool->populated = populated;
    pool->heap = this;
    pool->large = &list == &m_LargePools;
    pool->prev = nullptr;
    pool->tlsf = tlsf;
    pool->memory = static_cast<char*>(memory);
    pool->size = amount;
    pool->allocationCount = 0;
    pool->cachedCount = 0;
    Add(m_TotalReservedBytes, amount);

    // In the table before any of its blocks is handed out.
    pool->tabled = PoolRangeTable::Add(pool->memory, pool->size, pool);
    // Needed even without m_UseLocking: other threads may walk the lists or the range slots under
    // this mutex, in Contains for example.
    MutexAutoLock lock(m_Mutex);
    if (!pool->tabled)
        ++m_UntabledPools;
    // Reads the pool's memory and size, so both must be set by now.
    PublishPoolRange(pool);
    pool->next = list;
    if (list)
        list->prev = pool;
    list = pool;
    return pool;
}

// Only takes the pool out of its list. The list reference must be the one the pool is in, since
// the head changes when the pool is first.
void DynamicHeapAllocator::UnlinkPool(HeapPool*& list, HeapPool* pool)
{
    MutexAutoLock lock(m_Mutex);
    if (pool->prev)
        pool->prev->next = pool->next;
    else
        list = pool->next;
    if (pool->next)
        pool->next->prev = pool->prev;
}

// The one way a pool goes back to the system.
void DynamicHeapAllocator::DestroyPool(HeapPool*& list, HeapPool* pool)
{
    {
        // Both the range slots and the count of untabled pools belong to the mutex. The range goes
        // first, so that lock-free readers stop matching it before the memory is released.
        MutexAutoLock lock(m_Mutex);
        WithdrawPoolRange(pool);
        if (!pool->tabled)
            --m_UntabledPools;
    }
    // Out of the table before its memory can be anyone else's.
    if (pool->tabled)
        PoolRangeTable::Remove(pool->memory, pool->size, pool);
    UnlinkPool(list, pool);
    Sub(m_TotalReservedBytes, pool->size);
    tlsf_destroy(pool->tlsf);
    if (pool->populated)
        SystemFreePopulated(pool->memory);
    else
        SystemFree(pool->memory);
    SystemFree(pool);
}

// Makes the pool that served last the first one tried next time. Past the early return the pool is
// not the head, so its prev is not null.
void DynamicHeapAllocator::MoveToFront(HeapPool*& list, HeapPool* pool)
{
    if (list == pool)
        return;
    MutexAutoLock lock(m_Mutex);
    pool->prev->next = pool->next;
    if (pool->next)
        pool->next->prev = pool->prev;
    pool->prev = nullptr;
    pool->next = list;
    list->prev = pool;
    list = pool;
}

// A block's user pointer and its start lie in the same pool.
DynamicHeapAllocator::HeapPool* DynamicHeapAllocator::FindPool(const void* address, HeapPool**& list)
{
    // The table covers the pools of all heaps, so a hit on another heap's pool settles the
    // question without a search. On success, list receives the head the pool hangs from, which
    // DestroyPool needs.
    if (HeapPool* pool = static_cast<HeapPool*>(PoolRangeTable::Find(address)))
    {
        if (pool->heap != this)
            return nullptr;
        list = ListOf(pool);
        return pool;
    }
    // With all pools in the table, a failed lookup proves that the address is in none of them.
    // Only an untabled pool makes the two searches necessary.
    if (m_UntabledPools == 0)
        return nullptr;
    if (HeapPool* pool = PoolContaining(m_SmallPools, address))
    {
        list = &m_SmallPools;
        return pool;
    }
    if (HeapPool* pool = PoolContaining(m_LargePools, address))
    {
        list = &m_LargePools;
        return pool;
    }
    return nullptr;
}

void* DynamicHeapAllocator::Allocate(size_t size, size_t align)
{
#if KAVRA_SYSTEM_HEAPS
    return m_System.Allocate(size, align);
#else
    // Refusing huge values here keeps the later sums of size, alignment and header from
    // overflowing.
    if (size >= kMaxAllocationSize || align >= kMaxAllocationSize)
        return nullptr;
    if (m_UseLocking)
    {
        MutexAutoLock lock(m_Mutex);
        return AllocateLocked(size, align);
    }
    // The reuse lists are tried only on this path, which holds no lock.
    if (void* p = TryAllocateCached(size, align))
        return p;
    // In spite of its name this runs without the mutex here; the functions below it lock where
    // they change shared lists.
    return AllocateLocked(size, align);
#endif
}

// The request's size class; blocks of the reuse classes are taken at the class size, so any of
// them serves any request of the class.
size_t DynamicHeapAllocator::RequestFor(size_t size, size_t align, uint32_t& cls) const
{
    // Starts from the size with header and alignment included, so the class describes the whole
    // block and not the caller's bytes.
    size_t req = AllocationHeader::GetRequiredSize(size, align);
    cls = 0;
    if (UsesCache() && req <= kMaxCachedRequest)
    {
        // Rounds up to whole cache granules: a request of two granules and one byte gets class 3
        // and takes three granules. Class 0 marks a block outside the reuse classes.
        cls = (uint32_t)((req + kCacheGranule - 1) / kCacheGranule);
        req = cls * kCacheGranule;
    }
    return RoundRequest(req);
}

void* DynamicHeapAllocator::AllocateLocked(size_t size, size_t align)
{
    uint32_t cls;
    size_t req = RequestFor(size, align, cls);
    // Chosen by the padded and rounded request, so a size just below m_SplitSize can still land in
    // the large list.
    HeapPool*& list = req < m_SplitSize ? m_SmallPools : m_LargePools;
    HeapPool* pool = nullptr;
    void* raw = AllocateFromPools(list, req, size, pool);
    if (raw == nullptr)
        return AllocateLarge(size, align, req);
    // pool is set whenever raw is not null. The count is what keeps the pool alive until
    // ReleaseBlock brings it to zero.
    ++pool->allocationCount;
    RegisterAllocation(size);
    // The class goes into the header along with the size, so that it can be told from the block
    // itself later.
    return AllocationHeader::Set(raw, size, align, cls);
}

// The front pool first; requests of a quarter of the pool size or more never search further.
void* DynamicHeapAllocator::AllocateFromPools(HeapPool*& list, size_t req, size_t size, HeapPool*& pool)
{
    if (list != nullptr)
    {
        if (void* raw = tlsf_malloc(list->tlsf, req))
        {
            pool = list;
            return raw;
        }
    }
    // The test uses the caller's size, not req. With 16 MB pools a 4 MB request gets one try in
    // the front pool, and the null returned here sends it on to AllocateLarge.
    if (size >= m_PoolSize / 4)
        return nullptr;
    if (void* raw = AllocateFromOtherPools(list, req, pool))
        return raw;
    return AllocateFromNewPool(list, req, size, pool);
}

// Every pool behind the front one, from the last; the one that serves moves to the front.
void* DynamicHeapAllocator::AllocateFromOtherPools(HeapPool*& list, size_t req, HeapPool*& pool)
{
    if (list == nullptr)
        return nullptr;
    // The list keeps no tail pointer, so the walk to the last pool comes first.
    HeapPool* last = list;
    while (last->next)
        last = last->next;
    // Stops before the front pool, which AllocateFromPools has already tried. MoveToFront relinks
    // p, but the loop is left right after it.
    for (HeapPool* p = last; p != list; p = p->prev)
    {
        void* raw = tlsf_malloc(p->tlsf, req);
        if (raw == nullptr)
            continue;
        pool = p;
        MoveToFront(list, p);
        return raw;
    }
    return nullptr;
}

void* DynamicHeapAllocator::AllocateFromNewPool(HeapPool*& list, size_t req, size_t size, HeapPool*& pool)
{
    // CreatePool bounds the shrinking by size, while the block needs the larger req, which is why
    // the allocation can still fail in a new pool.
    HeapPool* created = CreatePool(list, size);
    if (created == nullptr)
        return nullptr;
    void* raw = tlsf_malloc(created->tlsf, req);
    if (raw == nullptr)
    {
        // A shrunken pool too small for its first request is no use to anyone.
        DestroyPool(list, created);
        return nullptr;
    }
    pool = created;
    return raw;
}

// Straight from the system, recorded in the large-allocation list.
void* DynamicHeapAllocator::AllocateLarge(size_t size, size_t align, size_t req)
{
    // Block and record are two system allocations; if the second fails, the first is given back,
    // so no block exists without a record.
    void* raw = SystemMalloc(req);
    LargeAllocation* record = raw ? static_cast<LargeAllocation*>(SystemMalloc(sizeof(LargeAllocation))) : nullptr;
    if (record == nullptr)
    {
        SystemFree(raw);
        ConsolePrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation\n");
        return nullptr;
    }
    void* user = AllocationHeader::Set(raw, size, align);
    record->raw = raw;
    record->user = user;
    record->size = size;
    // Counts the caller's size rather than req. FreeLarge subtracts the same value, so the total
    // stays balanced.
    Add(m_TotalReservedBytes, size);
    RegisterAllocation(size);
    MutexAutoLock lock(m_Mutex);
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    // A separate load and store are enough because writers hold the mutex. The count is atomic for
    // ContainsWithoutLock, which reads it without.
    m_LargeCount.store(m_LargeCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return user;
}

void DynamicHeapAllocator::FreeInPool(HeapPool** list, HeapPool* pool, void* ptr)
{
    // Blocks waiting in the reuse lists still count in allocationCount. With 5 counted and 4 of
    // them cached, the block being freed is the last in use: the flush leaves 1 and 0, and
    // ReleaseBlock then destroys the pool.
    if (UsesCache())
    {
        if (CacheBlock(pool, ptr))
            return;
        // The pool's last block in use: whatever waits in the reuse lists goes back, so the pool empties.
        if (pool->cachedCount != 0 && pool->allocationCount - pool->cachedCount == 1)
            FlushPoolCache(pool);
    }
    // Size and start come from the header inside the block, so both are read before TLSF gets the
    // memory back.
    RegisterDeallocation(AllocationHeader::GetSize(ptr));
    ReleaseBlock(list, pool, AllocationHeader::GetStart(ptr));
}

// The pool may be gone when this returns, so callers must not touch it afterwards.
void DynamicHeapAllocator::ReleaseBlock(HeapPool** list, HeapPool* pool, void* start)
{
    tlsf_free(pool->tlsf, start);
    // Empty pools go straight back to the system.
    if (--pool->allocationCount == 0)
        DestroyPool(*list, pool);
}

// Leaves the pool's cached blocks free in TLSF.
void DynamicHeapAllocator::FlushPoolCache(HeapPool* pool)
{
    // Stops as soon as none of the pool's blocks is left. The pool itself is not destroyed here,
    // even at a count of zero; FreeInPool still holds one counted block when it calls this.
    for (int cls = 0; cls < kCacheClasses && pool->cachedCount != 0; ++cls)
    {
        // link points at the pointer leading to the current block, so a block is taken out in the
        // same way at the head and in the middle.
        for (CachedBlock** link = &m_Cache[cls]; *link;)
        {
            // The list node lies in the cached block itself, so it is unlinked before tlsf_free
            // may overwrite it.
            CachedBlock* block = *link;
            if (block->pool != pool)
            {
                link = &block->next;
                continue;
            }
            *link = block->next;
            --pool->cachedCount;
            --pool->allocationCount;
            tlsf_free(pool->tlsf, block);
        }
    }
}

void DynamicHeapAllocator::FlushCache()
{
    if (!UsesCache())
        return;
    for (CachedBlock*& head : m_Cache)
    {
        while (CachedBlock* block = head)
        {
            // Read before the free below, because next is stored in the block being freed.
            head = block->next;
            --block->pool->cachedCount;
            --block->pool->allocationCount;
            tlsf_free(block->pool->tlsf, block);
        }
    }
    // The loop above frees blocks without ReleaseBlock, so pools it has emptied are still listed
    // and are destroyed here.
    for (HeapPool** list : {&m_SmallPools, &m_LargePools})
    {
        for (HeapPool* pool = *list; pool;)
        {
            // DestroyPool frees the pool record, so its successor is fetched first.
            HeapPool* next = pool->next;
            if (pool->allocationCount == 0)
                DestroyPool(*list, pool);
            pool = next;
        }
    }
}

// Writers hold the lock; the version is odd while the view changes.
void DynamicHeapAllocator::PublishPoolRange(HeapPool* pool)
{
    // Looks for a slot whose end is zero, the mark of a free one. If all are taken the pool stays
    // at -1 and is counted as unpublished, and ContainsWithoutLock can then no longer answer a
    // plain no.
    pool->rangeSlot = -1;
    for (int i = 0; i < kMaxPoolRanges; ++i)
    {
        if (m_RangeEnd[i].load(std::memory_order_relaxed) == 0)
        {
            pool->rangeSlot = i;
            break;
        }
    }
    if (pool->rangeSlot < 0)
    {
        m_UnpublishedPools.store(m_UnpublishedPools.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return;
    }
    // A change takes the version from 6 to 7 and then to 8. A reader that meets 7, or finds a
    // different number after its scan, discards what it saw.
    uint32_t version = m_RangeVersion.load(std::memory_order_relaxed);
    m_RangeVersion.store(version + 1, std::memory_order_relaxed);
    // Release stores keep the odd version ahead of every change; readers load with acquire.
    m_RangeBegin[pool->rangeSlot].store((uintptr_t)pool->memory, std::memory_order_release);
    // Stored after the beginning, while readers load the end first: whoever sees the new end also
    // sees the beginning that belongs to it.
    m_RangeEnd[pool->rangeSlot].store((uintptr_t)pool->memory + pool->size, std::memory_order_release);
    if (pool->rangeSlot >= m_RangeSlots.load(std::memory_order_relaxed))
        m_RangeSlots.store(pool->rangeSlot + 1, std::memory_order_release);
    m_RangeVersion.store(version + 2, std::memory_order_release);
}

// Frees the slot for a later pool. m_RangeSlots is not lowered; a zero end matches no address, so
// scanning an empty slot is harmless.
void DynamicHeapAllocator::WithdrawPoolRange(HeapPool* pool)
{
    if (pool->rangeSlot < 0)
    {
        m_UnpublishedPools.store(m_UnpublishedPools.load(std::memory_order_relaxed) - 1, std::memory_order_release);
        return;
    }
    uint32_t version = m_RangeVersion.load(std::memory_order_relaxed);
    m_RangeVersion.store(version + 1, std::memory_order_relaxed);
    m_RangeBegin[pool->rangeSlot].store(0, std::memory_order_release);
    m_RangeEnd[pool->rangeSlot].store(0, std::memory_order_release);
    m_RangeVersion.store(version + 2, std::memory_order_release);
    pool->rangeSlot = -1;
}

// Returns 1 for an address in one of this heap's pools, 0 when it is surely not in this heap and
// -1 when only a search under the lock can tell.
int DynamicHeapAllocator::ContainsWithoutLock(const void* ptr) const
{
    // A pool in the table answers for certain: pools and large blocks never overlap.
    if (const HeapPool* pool = static_cast<const HeapPool*>(PoolRangeTable::Find(ptr)))
        return pool->heap == this ? 1 : 0;
    uintptr_t p = (uintptr_t)ptr;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        uint32_t version = m_RangeVersion.load(std::memory_order_acquire);
        // A writer is at work. The attempt is used up without waiting, so the call stays bounded.
        if (version & 1)
            continue;
        bool found = false;
        int slots = m_RangeSlots.load(std::memory_order_acquire);
        // The slot that matched last is only a first guess; it passes the same range and version
        // checks as the others.
        const int hint = m_LastRangeSlot.load(std::memory_order_relaxed);
        if (hint < slots && hint < kMaxPoolRanges)
        {
            uintptr_t end = m_RangeEnd[hint].load(std::memory_order_acquire);
            found = p < end && p >= m_RangeBegin[hint].load(std::memory_order_acquire);
        }
        for (int i = 0; !found && i < slots && i < kMaxPoolRanges; ++i)
        {
            // Acquire loads keep the second look at the version behind them.
            uintptr_t end = m_RangeEnd[i].load(std::memory_order_acquire);
            if (p < end && p >= m_RangeBegin[i].load(std::memory_order_acquire))
            {
                // Ranges never overlap: the rest need not be looked at (the version check follows).
                found = true;
                if (i != hint)
                    m_LastRangeSlot.store(i, std::memory_order_relaxed);
            }
        }
        // A changed version means that a slot may have been rewritten during the scan, which
        // spoils a hit as much as a miss.
        if (m_RangeVersion.load(std::memory_order_relaxed) != version)
            continue;
        if (found)
            return 1;
        // The slots know nothing of unpublished pools or large blocks, so while either exists a
        // miss is only "unknown".
        return m_UnpublishedPools.load(std::memory_order_acquire) != 0 || m_LargeCount.load(std::memory_order_acquire) != 0 ? -1 : 0;
    }
    return -1;
}

// Matches only the exact pointer handed out, not an address inside the block. The caller takes
// over the record and must pass it to FreeLarge.
DynamicHeapAllocator::LargeAllocation* DynamicHeapAllocator::UnlinkLargeAllocation(const void* user)
{
    MutexAutoLock lock(m_Mutex);
    for (LargeAllocation** link = &m_LargeAllocations; *link; link = &(*link)->next)
    {
        if ((*link)->user == user)
        {
            LargeAllocation* found = *link;
            *link = found->next;
            m_LargeCount.store(m_LargeCount.load(std::memory_order_relaxed) - 1, std::memory_order_release);
            return found;
        }
    }
    return nullptr;
}

// The record goes last, since its raw pointer and size are needed until then.
void DynamicHeapAllocator::FreeLarge(LargeAllocation* record)
{
    RegisterDeallocation(record->size);
    SystemFree(record->raw);
    Sub(m_TotalReservedBytes, record->size);
    SystemFree(record);
}

void DynamicHeapAllocator::Deallocate(void* ptr)
{
#if KAVRA_SYSTEM_HEAPS
    m_System.Deallocate(ptr);
#else
    if (ptr == nullptr)
        return;
    // Taken before the search, so in a locking heap the pool found cannot be destroyed before the
    // block is freed.
    OptionalLock lock(m_Mutex, m_UseLocking);
    HeapPool** list = nullptr;
    if (HeapPool* pool = FindPool(ptr, list))
        FreeInPool(list, pool, ptr);
    else if (LargeAllocation* record = UnlinkLargeAllocation(ptr))
        FreeLarge(record);
    else
        // Not ours: report it and leave the statistics alone, they never counted it.
        LogMessage("Could not find reallocpointer in LargeAllocationlist", 0, "", 307, LogMode::Error, 0, 0);
#endif
}

bool DynamicHeapAllocator::TryDeallocate(void* ptr)
{
#if KAVRA_SYSTEM_HEAPS
    return m_System.TryDeallocate(ptr);
#else
    if (ptr == nullptr)
        return false;
    // A heap without locking still takes the mutex here when the caller is not on the main thread.
    bool shared = m_UseLocking || !AllocatorOnMainThread();
    // A block of another heap is turned away without the lock.
    HeapPool* tabled = static_cast<HeapPool*>(PoolRangeTable::Find(ptr));
    if (tabled != nullptr)
    {
        if (tabled->heap != this)
            return false;
        // Its pool stays while the block lives: no search under the lock.
        OptionalLock lock(m_Mutex, shared);
        FreeInPool(ListOf(tabled), tabled, ptr);
        return true;
    }
    // Only a certain no ends here. Both 1 and -1 go on to the search under the lock, which also
    // supplies the list and the record.
    if (shared && ContainsWithoutLock(ptr) == 0)
        return false;
    OptionalLock lock(m_Mutex, shared);
    HeapPool** list = nullptr;
    if (HeapPool* pool = FindPool(ptr, list))
    {
        FreeInPool(list, pool, ptr);
        return true;
    }
    if (LargeAllocation* record = UnlinkLargeAllocation(ptr))
    {
        FreeLarge(record);
        return true;
    }
    return false;
#endif
}

void* DynamicHeapAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
#if KAVRA_SYSTEM_HEAPS
    return m_System.Reallocate(ptr, size, align);
#else
    if (ptr == nullptr)
        return Allocate(size, align);
    // A refused size returns null and leaves the old block valid, as realloc does.
    if (size >= kMaxAllocationSize || align >= kMaxAllocationSize)
        return nullptr;

    // Read now because tlsf_realloc may move the block, after which the old header cannot be
    // relied on.
    size_t oldSize = AllocationHeader::GetSize(ptr);
    {
        OptionalLock lock(m_Mutex, m_UseLocking);
        size_t oldPad = AllocationHeader::GetPaddingOf(ptr);
        char* start = static_cast<char*>(AllocationHeader::GetStart(ptr));
        HeapPool** list = nullptr;
        if (HeapPool* pool = FindPool(ptr, list))
        {
            // The request also covers the old data's offset, so the bytes TLSF carries over
            // include everything that must move when the padding changes.
            size_t dataOffset = oldPad + AllocationHeader::kSizeWordBytes;
            // If the old data begins 24 bytes into the block and the new size is 100, at least 124
            // bytes are requested, even when the new alignment needs less padding.
            size_t req = AllocationHeader::GetRequiredSize(size, align);
            if (req < dataOffset + size)
                req = dataOffset + size;
            req = RoundRequest(req);
            char* raw = static_cast<char*>(tlsf_realloc(pool->tlsf, start, req));
            if (raw)
            {
                // The block may have moved to an address aligned differently, so the padding is
                // worked out again. The data must shift before Set writes the new header, which
                // could otherwise land on it, and the two ranges may overlap, hence memmove.
                size_t newPad = AllocationHeader::GetPadding(raw, align);
                if (newPad != oldPad)
                    memmove(raw + newPad + AllocationHeader::kSizeWordBytes, raw + dataOffset, std::min(oldSize, size));
                void* user = AllocationHeader::Set(raw, size, align);
                // Booked as a free and a new allocation. The pool's allocationCount stays, as the
                // block remains in the same pool.
                RegisterDeallocation(oldSize);
                RegisterAllocation(size);
                return user;
            }
        }
    }

    // Reached for large blocks and when the pool could not resize. The lock is released by now,
    // and on failure the old block is untouched.
    void* block = Allocate(size, align);
    if (block == nullptr)
        return nullptr;
    memcpy(block, ptr, std::min(oldSize, size));
    Deallocate(ptr);
    return block;
#endif
}

// Any address inside a pool counts as contained, even in a free block, while a large block matches
// only by its user pointer.
bool DynamicHeapAllocator::Contains(const void* ptr)
{
#if KAVRA_SYSTEM_HEAPS
    return m_System.Contains(ptr);
#else
    if (const HeapPool* pool = static_cast<const HeapPool*>(PoolRangeTable::Find(ptr)))
        return pool->heap == this;
    bool shared = m_UseLocking || !AllocatorOnMainThread();
    if (shared)
    {
        // A negative answer falls through to the full search under the lock.
        int known = ContainsWithoutLock(ptr);
        if (known >= 0)
            return known != 0;
    }
    OptionalLock lock(m_Mutex, shared);
    const char* p = static_cast<const char*>(ptr);
    for (HeapPool* pool = m_SmallPools; pool; pool = pool->next)
        if (p >= pool->memory && p < pool->memory + pool->size)
            return true;
    for (HeapPool* pool = m_LargePools; pool; pool = pool->next)
        if (p >= pool->memory && p < pool->memory + pool->size)
            return true;
    for (LargeAllocation* a = m_LargeAllocations; a; a = a->next)
        if (a->user == ptr)
            return true;
    return false;
#endif
}

#if !KAVRA_SYSTEM_HEAPS
namespace
{
// State for CountBlock: used selects whether occupied or free blocks are counted, and n is the
// length of counts.
struct BlockCounter
{
    uint32_t* counts;
    int n;
    int used;
};

void CountBlock(void* ptr, size_t size, int used, void* user)
{
    BlockCounter* c = static_cast<BlockCounter*>(user);
    // Size zero is skipped because FloorLog2 has no result for it.
    if ((used != 0) != (c->used != 0) || size == 0)
        return;
    int bucket = FloorLog2(size);
    // The last bucket collects everything larger: with n = 8, a block of 100 bytes goes to bucket
    // 6 and one of 5000 bytes, whose logarithm is 12, to bucket 7.
    c->counts[bucket < c->n - 1 ? bucket : c->n - 1]++;
}

// Does nothing with the blocks; CheckIntegrity passes it so that the walk visits every block
// header.
void VisitBlock(void*, size_t, int, void*) {}

struct PageRelease
{
    uintptr_t pageMask;
    size_t released;
};

// Gives back only whole pages inside a free block. With 4096-byte pages and links of 16 bytes, a
// block at 0x10010 of size 0x3000 yields 0x11000 to 0x13000, or 8192 bytes.
void ReleaseBlockPages(void* ptr, size_t size, int used, void* user)
{
    if (used != 0)
        return;
    PageRelease* release = static_cast<PageRelease*>(user);
    // Rounds up from behind the free-list links, which TLSF still needs while the block is free.
    const uintptr_t begin = ((uintptr_t)ptr + TLSF_FREE_LINK_BYTES + release->pageMask) & ~release->pageMask;
    const uintptr_t end = ((uintptr_t)ptr + size) & ~release->pageMask;
    // The addresses stay mapped; private anonymous pages dropped this way read as zero when next
    // touched.
    if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0)
        release->released += end - begin;
}
}
#endif

bool DynamicHeapAllocator::CheckIntegrity()
{
#if !KAVRA_SYSTEM_HEAPS
    // The reuse lists are flushed only from the main thread, because flushing them takes no lock
    // of its own.
    if (UsesCache() && AllocatorOnMainThread())
        FlushCache();
    MutexAutoLock lock(m_Mutex);
    for (HeapPool* list : {m_SmallPools, m_LargePools})
        for (HeapPool* pool = list; pool; pool = pool->next)
        {
            tlsf_check(pool->tlsf);
            tlsf_walk_pool(pool->tlsf, VisitBlock, nullptr);
        }
#endif
    return true;
}

void DynamicHeapAllocator::CountFreeBlocksBySize(uint32_t* counts, int n)
{
    if (counts == nullptr || n <= 0)
        return;
    for (int i = 0; i < n; ++i)
        counts[i] = 0;
#if !KAVRA_SYSTEM_HEAPS
    // Cached blocks were never returned to TLSF, which sees them as used. Without the flush they
    // would be missing from the free counts.
    if (UsesCache() && AllocatorOnMainThread())
        FlushCache();
    BlockCounter counter{counts, n, 0};
    MutexAutoLock lock(m_Mutex);
    for (HeapPool* list : {m_SmallPools, m_LargePools})
        for (HeapPool* pool = list; pool; pool = pool->next)
            tlsf_walk_pool(pool->tlsf, CountBlock, &counter);
#endif
}

// Adds to the values already in counts, whereas CountFreeBlocksBySize sets them to zero first.
void DynamicHeapAllocator::CountUsedBlocksBySize(uint32_t* counts, int n)
{
    if (counts == nullptr || n <= 0)
        return;
#if !KAVRA_SYSTEM_HEAPS
    if (UsesCache() && AllocatorOnMainThread())
        FlushCache();
    BlockCounter counter{counts, n, 1};
    MutexAutoLock lock(m_Mutex);
    for (HeapPool* list : {m_SmallPools, m_LargePools})
        for (HeapPool* pool = list; pool; pool = pool->next)
            tlsf_walk_pool(pool->tlsf, CountBlock, &counter);
#endif
}

int DynamicHeapAllocator::GetPoolCount() const
{
    MutexAutoLock lock(m_Mutex);
    int n = 0;
    for (HeapPool* list : {m_SmallPools, m_LargePools})
        for (HeapPool* pool = list; pool; pool = pool->next)
            ++n;
    return n;
}

size_t DynamicHeapAllocator::ReleaseFreePages()
{
#if KAVRA_SYSTEM_HEAPS
    return 0;
#else
    // The mask works because page sizes are powers of two: 4096 gives 0xfff.
    PageRelease release{(uintptr_t)sysconf(_SC_PAGESIZE) - 1, 0};
    // Only a free block of a page past its links can hold a whole page: the free lists give those
    // without walking the used blocks (every object of a loaded level).
    const size_t smallest = (size_t)release.pageMask + 1 + TLSF_FREE_LINK_BYTES;
    MutexAutoLock lock(m_Mutex);
    for (HeapPool* list : {m_SmallPools, m_LargePools})
        for (HeapPool* pool = list; pool; pool = pool->next)
            tlsf_walk_free(pool->tlsf, smallest, ReleaseBlockPages, &release);
    // Counts the bytes advised, not the memory gained: pages released by an earlier call and
    // untouched since are counted again. Blocks in the reuse lists are left out, as TLSF holds
    // them as used.
    return release.released;
#endif
}

int DynamicHeapAllocator::GetPopulatedPoolCount() const
{
    MutexAutoLock lock(m_Mutex);
    int n = 0;
    for (HeapPool* list : {m_SmallPools, m_LargePools})
        for (HeapPool* pool = list; pool; pool = pool->next)
            n += pool->populated ? 1 : 0;
    return n;
}

int DynamicHeapAllocator::GetLargeAllocationCount() const
{
    MutexAutoLock lock(m_Mutex);
    int n = 0;
    for (LargeAllocation* a = m_LargeAllocations; a; a = a->next)
        ++n;
    return n;
}
