#pragma once
// The memory manager's temp allocator: serves label TempAlloc from the calling thread's own
// StackTempAllocator, found through a thread-local slot.
#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/StackTempAllocator.h"

class TLSAllocator final : public Allocator
{
public:
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t align) override
    {
        StackTempAllocator* a = GetCurrentAllocator();
        return a ? a->Allocate(size, align) : nullptr;
    }
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override
    {
        if (StackTempAllocator* a = GetCurrentAllocator())
            a->Deallocate(ptr);
    }
    // Frees ptr when the calling thread's block holds it.
    bool TryDeallocate(void* ptr) override
    {
        StackTempAllocator* a = GetCurrentAllocator();
        if (a == nullptr || !(a->IsTop(ptr) || a->Contains(ptr)))
            return false;
        a->Deallocate(ptr);
        return true;
    }
    bool Contains(const void* ptr) override
    {
        StackTempAllocator* a = GetCurrentAllocator();
        return a != nullptr && a->Contains(ptr);
    }
    bool IsAssigned() const override { return GetCurrentAllocator() != nullptr; }
    size_t GetPtrSize(const void* ptr) const override;

    size_t GetAllocatedMemorySize() const override;
    size_t GetAllocatedMemorySizeWithOverhead() const override;
    size_t GetReservedMemorySize() const override;

    // Binds allocator (a StackTempAllocator) to the calling thread.
    void ThreadInitialize(Allocator* allocator) override;
    // Releases the calling thread's StackTempAllocator.
    void ThreadCleanup() override;

    static StackTempAllocator* GetCurrentAllocator() { return t_ThreadTempAllocator; }

private:
    mutable Mutex m_SlotMutex;
    StackTempAllocator* m_Slots[kMaxThreads] = {};
};
