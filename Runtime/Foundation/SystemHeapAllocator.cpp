/*
 * Places each block behind an AllocationHeader inside a larger SystemMalloc block and marks the
 * address it hands out in a bitmap, which later answers Contains. The header keeps the requested
 * size, so freeing and resizing need only the pointer. The lock covers the bitmap and the
 * counters, which change together; SystemMalloc runs before it is taken.
 */
#include "Runtime/Foundation/SystemHeapAllocator.h"

#include "Runtime/Foundation/SystemMalloc.h"

SystemHeapAllocator::SystemHeapAllocator(const char* name)
    : Allocator(name)
{
    m_OverheadPerAllocation = AllocationHeader::kOverhead;
}

// Blocks still live are the owner's to release; only the bitmap nodes go.
SystemHeapAllocator::~SystemHeapAllocator() = default;

void* SystemHeapAllocator::Allocate(size_t size, size_t align)
{
    if (size >= kMaxAllocationSize || align >= kMaxAllocationSize)
        return nullptr;
    void* raw = SystemMalloc(AllocationHeader::GetRequiredSize(size, align));
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Set(raw, size, align);

    MutexAutoLock lock(m_Mutex);
    // Marking the address can fail. The block then goes back by its raw address, as user points
    // inside it, and no counter has changed yet.
    if (!m_Bitmap.Set(user))
    {
        SystemFree(raw);
        return nullptr;
    }
    RegisterAllocation(size);
    // Must match the sum that Deallocate and Reallocate subtract, or the total drifts.
    Add(m_TotalReservedBytes, size + AllocationHeader::kOverhead);
    return user;
}

void* SystemHeapAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (size >= kMaxAllocationSize || align >= kMaxAllocationSize)
        return nullptr;

    // A fresh block is registered before the old one is let go, so a failure at any step leaves
    // the old block registered, counted and intact.
    void* raw = SystemMalloc(AllocationHeader::GetRequiredSize(size, align));
    if (raw == nullptr)
        return nullptr;
    void* user = AllocationHeader::Set(raw, size, align);
    size_t oldSize = AllocationHeader::GetSize(ptr);
    {
        MutexAutoLock lock(m_Mutex);
        if (!m_Bitmap.Set(user))
        {
            SystemFree(raw);
            return nullptr;
        }
        m_Bitmap.Clear(ptr);
        RegisterDeallocation(oldSize);
        Sub(m_TotalReservedBytes, oldSize + AllocationHeader::kOverhead);
        RegisterAllocation(size);
        Add(m_TotalReservedBytes, size + AllocationHeader::kOverhead);
    }
    // Copies the smaller size: 100 bytes both when 100 grows to 300 and when 300 shrinks to 100.
    memcpy(user, ptr, oldSize < size ? oldSize : size);
    SystemFree(AllocationHeader::GetStart(ptr));
    return user;
}

void SystemHeapAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    size_t size = AllocationHeader::GetSize(ptr);
    {
        MutexAutoLock lock(m_Mutex);
        RegisterDeallocation(size);
        Sub(m_TotalReservedBytes, size + AllocationHeader::kOverhead);
        // Cleared before the memory is freed: afterwards malloc may give the same address to
        // another thread, whose fresh mark a late Clear would wipe.
        m_Bitmap.Clear(ptr);
    }
    SystemFree(AllocationHeader::GetStart(ptr));
}

bool SystemHeapAllocator::Contains(const void* ptr)
{
    MutexAutoLock lock(m_Mutex);
    return m_Bitmap.Test(ptr);
}

size_t SystemHeapAllocator::GetAllocatedMemorySizeWithOverhead() const
{
    return Allocator::GetAllocatedMemorySizeWithOverhead() + m_Bitmap.GetOverhead();
}
