#include "Runtime/Foundation/DualHeapAllocator.h"

#include <new>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/SystemMalloc.h"
#include "Runtime/Foundation/Thread.h"

DualHeapAllocator::DualHeapAllocator(const char* name, DynamicHeapAllocator* mainHeap, DynamicHeapAllocator* threadHeap)
    : Allocator(name)
    , m_MainHeap(mainHeap)
    , m_ThreadHeap(threadHeap)
{
    mainHeap->SetOwner(this);
    threadHeap->SetOwner(this);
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
    DestroySlotHeaps();
}

DynamicHeapAllocator* DualHeapAllocator::CurrentHeap()
{
    if (AllocatorOnMainThread())
        return m_MainHeap;
    const int slot = t_ThreadHeapSlot;
    return slot >= 0 ? SlotHeap(slot) : m_ThreadHeap;
}

DynamicHeapAllocator* DualHeapAllocator::SlotHeap(int slot)
{
#if KAVRA_SYSTEM_HEAPS
    // Every block is the system's own there: a heap per slot would change nothing.
    (void)slot;
    return m_ThreadHeap;
#else
    if (slot < 0 || slot >= kSlotHeapCount)
        return m_ThreadHeap;
    DynamicHeapAllocator* heap = m_SlotHeaps[slot].load(std::memory_order_acquire);
    if (heap != nullptr)
        return heap;
    MutexAutoLock lock(m_SlotHeapMutex);
    heap = m_SlotHeaps[slot].load(std::memory_order_relaxed);
    if (heap != nullptr)
        return heap;
    // Not from the manager's heaps: this is the manager's own bookkeeping.
    void* storage = SystemMalloc(sizeof(DynamicHeapAllocator));
    if (storage == nullptr)
        return m_ThreadHeap;
    // Locked: other threads free into it (the main thread, the slot's next reader).
    heap = new (storage) DynamicHeapAllocator(m_ThreadHeap->GetPoolSize(), m_ThreadHeap->GetSplitSize(), true, m_ThreadHeap->GetName());
    heap->SetOwner(this);
    m_SlotHeaps[slot].store(heap, std::memory_order_release);
    return heap;
#endif
}

DynamicHeapAllocator* DualHeapAllocator::TabledHeap(const void* ptr, bool& known) const
{
    DynamicHeapAllocator* heap = DynamicHeapAllocator::FindPoolOwner(ptr);
    known = heap != nullptr;
    return heap != nullptr && heap->GetOwner() == this ? heap : nullptr;
}

// A block whose heap is known: the main heap's blocks wait for the main thread when freed elsewhere.
void DualHeapAllocator::FreeInHeap(DynamicHeapAllocator* heap, void* ptr)
{
    if (heap != m_MainHeap)
        heap->Deallocate(ptr);
    else if (AllocatorOnMainThread())
        m_MainHeap->Deallocate(ptr);
    else
        Enqueue(ptr);
}

DynamicHeapAllocator* DualHeapAllocator::FindSlotHeap(const void* ptr)
{
    bool known;
    if (DynamicHeapAllocator* heap = TabledHeap(ptr, known))
        return heap != m_MainHeap && heap != m_ThreadHeap ? heap : nullptr;
    if (known)
        return nullptr;
    // Large blocks and pools the table does not hold.
    for (int slot = 0; slot < kSlotHeapCount; ++slot)
    {
        DynamicHeapAllocator* heap = m_SlotHeaps[slot].load(std::memory_order_acquire);
        if (heap != nullptr && heap->Contains(ptr))
            return heap;
    }
    return nullptr;
}

void DualHeapAllocator::DestroySlotHeaps()
{
    for (std::atomic<DynamicHeapAllocator*>& entry : m_SlotHeaps)
    {
        if (DynamicHeapAllocator* heap = entry.exchange(nullptr))
        {
            heap->~DynamicHeapAllocator();
            SystemFree(heap);
        }
    }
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
    return CurrentHeap()->Allocate(size, align);
}

void DualHeapAllocator::Deallocate(void* ptr)
{
    bool known;
    if (DynamicHeapAllocator* heap = TabledHeap(ptr, known))
    {
        FreeInHeap(heap, ptr);
        return;
    }
    if (AllocatorOnMainThread())
    {
        if (m_MainHeap->TryDeallocate(ptr) || m_ThreadHeap->TryDeallocate(ptr))
            return;
        if (DynamicHeapAllocator* slotHeap = FindSlotHeap(ptr))
            slotHeap->Deallocate(ptr);
        else
            m_ThreadHeap->Deallocate(ptr); // reports the stray block
        return;
    }
    // The thread's own slot heap first: a reader's blocks mostly die on the reader.
    if (DynamicHeapAllocator* own = GetSlotHeap(t_ThreadHeapSlot))
        if (own->TryDeallocate(ptr))
            return;
    if (m_MainHeap->ContainsWithoutLock(ptr) == 1)
        Enqueue(ptr);
    else if (m_ThreadHeap->TryDeallocate(ptr))
        return;
    else if (DynamicHeapAllocator* slotHeap = FindSlotHeap(ptr))
        slotHeap->Deallocate(ptr);
    else
        Enqueue(ptr);
}

bool DualHeapAllocator::TryDeallocate(void* ptr)
{
    bool known;
    if (DynamicHeapAllocator* heap = TabledHeap(ptr, known))
    {
        FreeInHeap(heap, ptr);
        return true;
    }
    if (known)
        return false; // another allocator's pool holds it
    if (AllocatorOnMainThread())
    {
        if (m_MainHeap->TryDeallocate(ptr) || m_ThreadHeap->TryDeallocate(ptr))
            return true;
        DynamicHeapAllocator* slotHeap = FindSlotHeap(ptr);
        return slotHeap != nullptr && slotHeap->TryDeallocate(ptr);
    }
    if (DynamicHeapAllocator* own = GetSlotHeap(t_ThreadHeapSlot))
        if (own->TryDeallocate(ptr))
            return true;
    // The heaps' blocks never overlap, so a block the main heap's pools hold is queued at once.
    if (m_MainHeap->ContainsWithoutLock(ptr) == 1)
    {
        Enqueue(ptr);
        return true;
    }
    if (m_ThreadHeap->TryDeallocate(ptr))
        return true;
    if (DynamicHeapAllocator* slotHeap = FindSlotHeap(ptr))
        return slotHeap->TryDeallocate(ptr);
    if (!m_MainHeap->Contains(ptr))
        return false;
    Enqueue(ptr);
    return true;
}

void* DualHeapAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    DynamicHeapAllocator* current = CurrentHeap();
    if (ptr == nullptr)
        return current->Reallocate(ptr, size, align);
    bool known;
    DynamicHeapAllocator* owner = TabledHeap(ptr, known);
    if (owner == current || (!known && current->Contains(ptr)))
        return current->Reallocate(ptr, size, align);

    // The block moves to the calling thread's heap.
    void* block = Allocate(size, align);
    if (block == nullptr)
        return nullptr;
    size_t oldSize = GetPtrSize(ptr);
    memcpy(block, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return block;
}

bool DualHeapAllocator::Contains(const void* ptr)
{
    bool known;
    if (TabledHeap(ptr, known) != nullptr)
        return true;
    if (known)
        return false;
    if (AllocatorOnMainThread())
        return m_MainHeap->Contains(ptr) || m_ThreadHeap->Contains(ptr) || FindSlotHeap(ptr) != nullptr;
    if (DynamicHeapAllocator* own = GetSlotHeap(t_ThreadHeapSlot))
        if (own->Contains(ptr))
            return true;
    return m_ThreadHeap->Contains(ptr) || m_MainHeap->Contains(ptr) || FindSlotHeap(ptr) != nullptr;
}

bool DualHeapAllocator::CheckIntegrity()
{
    bool ok = m_ThreadHeap->CheckIntegrity();
    for (int slot = 0; slot < kSlotHeapCount; ++slot)
        if (DynamicHeapAllocator* heap = GetSlotHeap(slot))
            ok = heap->CheckIntegrity() && ok;
    if (AllocatorOnMainThread())
        ok = m_MainHeap->CheckIntegrity() && ok;
    return ok;
}

size_t DualHeapAllocator::ReleaseFreePages()
{
    if (!AllocatorOnMainThread())
        return 0;
    // Blocks kept for reuse are taken in their pools: given back first, their pages go too.
    m_MainHeap->FlushCache();
    size_t released = m_MainHeap->ReleaseFreePages() + m_ThreadHeap->ReleaseFreePages();
    for (int slot = 0; slot < kSlotHeapCount; ++slot)
        if (DynamicHeapAllocator* heap = GetSlotHeap(slot))
            released += heap->ReleaseFreePages();
    return released;
}

bool DualHeapAllocator::ValidatePointer(void* ptr)
{
    return CurrentHeap()->ValidatePointer(ptr);
}

size_t DualHeapAllocator::GetAllocatedMemorySize() const
{
    size_t total = m_MainHeap->GetAllocatedMemorySize() + m_ThreadHeap->GetAllocatedMemorySize();
    for (int slot = 0; slot < kSlotHeapCount; ++slot)
        if (DynamicHeapAllocator* heap = GetSlotHeap(slot))
            total += heap->GetAllocatedMemorySize();
    return total;
}

size_t DualHeapAllocator::GetAllocatedMemorySizeWithOverhead() const
{
    size_t total = m_MainHeap->GetAllocatedMemorySizeWithOverhead() + m_ThreadHeap->GetAllocatedMemorySizeWithOverhead();
    for (int slot = 0; slot < kSlotHeapCount; ++slot)
        if (DynamicHeapAllocator* heap = GetSlotHeap(slot))
            total += heap->GetAllocatedMemorySizeWithOverhead();
    return total;
}

size_t DualHeapAllocator::GetReservedMemorySize() const
{
    size_t total = m_MainHeap->GetReservedMemorySize() + m_ThreadHeap->GetReservedMemorySize();
    for (int slot = 0; slot < kSlotHeapCount; ++slot)
        if (DynamicHeapAllocator* heap = GetSlotHeap(slot))
            total += heap->GetReservedMemorySize();
    return total;
}

// Nothing tracks the combined peak on the allocation path; the sum of the heaps' peaks is
// the closest bound that never reads below what is in use.
size_t DualHeapAllocator::GetPeakAllocatedMemorySize() const
{
    size_t total = m_MainHeap->GetPeakAllocatedMemorySize() + m_ThreadHeap->GetPeakAllocatedMemorySize();
    for (int slot = 0; slot < kSlotHeapCount; ++slot)
        if (DynamicHeapAllocator* heap = GetSlotHeap(slot))
            total += heap->GetPeakAllocatedMemorySize();
    return total;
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
