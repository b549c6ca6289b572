#include "Runtime/Foundation/DualHeapAllocator.h"

#include <new>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Thread.h"

DualHeapAllocator::DualHeapAllocator(const char* name, DynamicHeapAllocator* mainHeap, DynamicHeapAllocator* threadHeap)
    : Allocator(name)
    , m_MainHeap(mainHeap)
    , m_ThreadHeap(threadHeap)
{
}

DualHeapAllocator::~DualHeapAllocator()
{
    if (DeferredFreeQueue* queue = m_Queue.exchange(nullptr))
    {
        Flush(queue);
        ReleaseArrays(queue);
        queue->~DeferredFreeQueue();
        FreeWithLabel(queue, kMemManager);
    }
}

DynamicHeapAllocator* DualHeapAllocator::CurrentHeap() const
{
    return AllocatorOnMainThread() ? m_MainHeap : m_ThreadHeap;
}

// Takes the queued entries under the lock and frees them after it: every entry is a block of the
// main heap that its thread no longer uses.
void DualHeapAllocator::Flush(DeferredFreeQueue* queue)
{
    void** entries;
    uint32_t count;
    {
        MutexAutoLock lock(queue->mutex);
        m_Pending.store(0, std::memory_order_relaxed);
        count = queue->count;
        if (count == 0)
            return;
        entries = queue->entries;
        queue->entries = queue->spare;
        queue->spare = entries;
        uint32_t capacity = queue->capacity;
        queue->capacity = queue->spareCapacity;
        queue->spareCapacity = capacity;
        queue->count = 0;
    }
    // The main thread keeps small blocks for reuse; any other caller frees them outright.
    bool reuse = AllocatorOnMainThread();
    constexpr uint32_t kAhead = 8;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The headers were last touched when the blocks were handed out: fetch them ahead.
        if (i + kAhead < count)
            __builtin_prefetch(static_cast<char*>(entries[i + kAhead]) - 16, 1);
        if (!reuse || !queue->owner->TryDeallocateCached(entries[i]))
            queue->owner->Deallocate(entries[i]);
    }
}

void DualHeapAllocator::ReleaseArrays(DeferredFreeQueue* queue)
{
    MutexAutoLock lock(queue->mutex);
    m_ThreadHeap->Deallocate(queue->entries);
    m_ThreadHeap->Deallocate(queue->spare);
    queue->entries = queue->spare = nullptr;
    queue->capacity = queue->spareCapacity = 0;
}

void DualHeapAllocator::Enqueue(void* ptr)
{
    DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue == nullptr)
    {
        void* storage = MallocWithLabel(sizeof(DeferredFreeQueue), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
        if (storage == nullptr)
            return; // reported; the block stays allocated rather than touching the main heap
        DeferredFreeQueue* created = new (storage) DeferredFreeQueue(m_MainHeap, m_ThreadHeap);
        // Two threads may race to create the queue: the loser gives its copy back.
        if (m_Queue.compare_exchange_strong(queue, created, std::memory_order_acq_rel))
            queue = created;
        else
        {
            created->~DeferredFreeQueue();
            FreeWithLabel(created, kMemManager);
        }
    }

    MutexAutoLock lock(queue->mutex);
    if (queue->count == queue->capacity)
    {
        uint32_t capacity = queue->capacity * 2 > 128 ? queue->capacity * 2 : 128;
        void* entries = m_ThreadHeap->Reallocate(queue->entries, (size_t)capacity * sizeof(void*), 16);
        if (entries == nullptr)
            return; // the block stays allocated: better a leak than a race on the main heap
        queue->entries = static_cast<void**>(entries);
        queue->capacity = capacity;
    }
    queue->entries[queue->count++] = ptr;
    m_Pending.store(1, std::memory_order_relaxed);
}

void* DualHeapAllocator::Allocate(size_t size, size_t align)
{
    if (AllocatorOnMainThread())
    {
        if (HasPendingFrees())
            if (DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire))
                Flush(queue);
        return m_MainHeap->Allocate(size, align);
    }
    return m_ThreadHeap->Allocate(size, align);
}

void DualHeapAllocator::Deallocate(void* ptr)
{
    if (AllocatorOnMainThread())
    {
        if (!m_MainHeap->TryDeallocate(ptr))
            m_ThreadHeap->Deallocate(ptr);
    }
    else if (m_MainHeap->ContainsWithoutLock(ptr) == 1 || !m_ThreadHeap->TryDeallocate(ptr))
        Enqueue(ptr);
}

bool DualHeapAllocator::TryDeallocate(void* ptr)
{
    if (AllocatorOnMainThread())
        return m_MainHeap->TryDeallocate(ptr) || m_ThreadHeap->TryDeallocate(ptr);
    // The heaps' blocks never overlap, so a block the main heap's pools hold is queued at once.
    if (m_MainHeap->ContainsWithoutLock(ptr) == 1)
    {
        Enqueue(ptr);
        return true;
    }
    if (m_ThreadHeap->TryDeallocate(ptr))
        return true;
    if (!m_MainHeap->Contains(ptr))
        return false;
    Enqueue(ptr);
    return true;
}

void* DualHeapAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    DynamicHeapAllocator* current = CurrentHeap();
    if (ptr == nullptr || current->Contains(ptr))
        return current->Reallocate(ptr, size, align);

    DynamicHeapAllocator* other = current == m_MainHeap ? m_ThreadHeap : m_MainHeap;
    void* block = Allocate(size, align);
    if (block == nullptr)
        return nullptr;
    size_t oldSize = other->GetPtrSize(ptr);
    memcpy(block, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return block;
}

bool DualHeapAllocator::Contains(const void* ptr)
{
    bool mainThread = AllocatorOnMainThread();
    if (mainThread)
        return m_MainHeap->Contains(ptr) || m_ThreadHeap->Contains(ptr);
    return m_ThreadHeap->Contains(ptr) || m_MainHeap->Contains(ptr);
}

bool DualHeapAllocator::CheckIntegrity()
{
    bool ok = m_ThreadHeap->CheckIntegrity();
    if (AllocatorOnMainThread())
        ok = m_MainHeap->CheckIntegrity() && ok;
    return ok;
}

bool DualHeapAllocator::ValidatePointer(void* ptr)
{
    return CurrentHeap()->ValidatePointer(ptr);
}

size_t DualHeapAllocator::GetAllocatedMemorySize() const
{
    return m_MainHeap->GetAllocatedMemorySize() + m_ThreadHeap->GetAllocatedMemorySize();
}

size_t DualHeapAllocator::GetAllocatedMemorySizeWithOverhead() const
{
    return m_MainHeap->GetAllocatedMemorySizeWithOverhead() + m_ThreadHeap->GetAllocatedMemorySizeWithOverhead();
}

size_t DualHeapAllocator::GetReservedMemorySize() const
{
    return m_MainHeap->GetReservedMemorySize() + m_ThreadHeap->GetReservedMemorySize();
}

// Nothing tracks the combined peak on the allocation path; the sum of the two heaps' peaks is
// the closest bound that never reads below what is in use.
size_t DualHeapAllocator::GetPeakAllocatedMemorySize() const
{
    return m_MainHeap->GetPeakAllocatedMemorySize() + m_ThreadHeap->GetPeakAllocatedMemorySize();
}

uint32_t DualHeapAllocator::GetPendingFreeCount()
{
    DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue == nullptr)
        return 0;
    MutexAutoLock lock(queue->mutex);
    return queue->count;
}

void DualHeapAllocator::ThreadCleanup()
{
    if (!AllocatorOnMainThread())
        return;
    DeferredFreeQueue* queue = m_Queue.exchange(nullptr);
    if (queue == nullptr)
        return;
    Flush(queue);
    ReleaseArrays(queue);
    queue->~DeferredFreeQueue();
    FreeWithLabel(queue, kMemManager);
}

void DualHeapAllocator::FrameMaintenance(bool cleanup)
{
    if (cleanup && AllocatorOnMainThread())
        m_MainHeap->FlushCache();
    DeferredFreeQueue* queue = m_Queue.load(std::memory_order_acquire);
    if (queue == nullptr)
        return;
    Flush(queue);
    if (cleanup)
        ReleaseArrays(queue);
}
