/*
 * Forwards each request to the StackTempAllocator bound to the calling thread, so the allocation
 * path takes no lock here. ThreadInitialize has to run on a thread first; until then Allocate
 * returns null. The slot table exists for the statistics, which sum over the threads under
 * m_SlotMutex.
 */
#include "Runtime/Foundation/TLSAllocator.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
std::atomic<int> s_TLSAllocatorCount{0};
}

TLSAllocator::TLSAllocator(const char* name)
    : Allocator(name)
{
    // fetch_add returns the count before the addition, so the first instance sees 0. A second one
    // logs the error but is still constructed.
    if (s_TLSAllocatorCount.fetch_add(1) > 0)
        LogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 19, LogMode::Error, 0, 0);
}

TLSAllocator::~TLSAllocator()
{
    s_TLSAllocatorCount.fetch_sub(1);
}

void* TLSAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    StackTempAllocator* a = GetCurrentAllocator();
    if (a == nullptr || !(a->IsTop(ptr) || a->Contains(ptr)))
        return nullptr;
    return a->Reallocate(ptr, size, align);
}

size_t TLSAllocator::GetPtrSize(const void* ptr) const
{
    StackTempAllocator* a = GetCurrentAllocator();
    return a ? a->GetPtrSize(ptr) : 0;
}

size_t TLSAllocator::GetAllocatedMemorySize() const
{
    MutexAutoLock lock(m_SlotMutex);
    size_t total = 0;
    // Slots empty in whatever order threads end, so the scan skips nulls instead of stopping at
    // the first.
    for (StackTempAllocator* a : m_Slots)
        if (a)
            total += a->GetAllocatedMemorySize();
    return total;
}

size_t TLSAllocator::GetAllocatedMemorySizeWithOverhead() const
{
    MutexAutoLock lock(m_SlotMutex);
    size_t total = 0;
    for (StackTempAllocator* a : m_Slots)
        if (a)
            total += a->GetAllocatedMemorySizeWithOverhead();
    return total;
}

size_t TLSAllocator::GetReservedMemorySize() const
{
    MutexAutoLock lock(m_SlotMutex);
    size_t total = 0;
    for (StackTempAllocator* a : m_Slots)
        if (a)
            total += a->GetReservedMemorySize();
    return total;
}

void TLSAllocator::ThreadInitialize(Allocator* allocator)
{
    StackTempAllocator* a = static_cast<StackTempAllocator*>(allocator);
    // The cast is unchecked: the argument must really be a StackTempAllocator.
    t_ThreadTempAllocator = a;
    MutexAutoLock lock(m_SlotMutex);
    for (StackTempAllocator*& slot : m_Slots)
    {
        if (slot == nullptr)
        {
            slot = a;
            return;
        }
    }
    // All slots taken: the thread is served but not counted in the statistics.
}

void TLSAllocator::ThreadCleanup()
{
    StackTempAllocator* a = t_ThreadTempAllocator;
    if (a == nullptr)
        return;
    t_ThreadTempAllocator = nullptr;
    {
        // The slot is emptied before the object is destroyed. The statistics call through the
        // slots under this same lock, so they can't reach a dead allocator.
        MutexAutoLock lock(m_SlotMutex);
        for (StackTempAllocator*& slot : m_Slots)
            if (slot == a)
                slot = nullptr;
    }
    a->~StackTempAllocator();
    // The destructor ran by hand above, so the object's memory must have come from label
    // kMemManager.
    FreeWithLabel(a, kMemManager);
}
