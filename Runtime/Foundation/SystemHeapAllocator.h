#pragma once
// Passes every request to the system's malloc and answers ownership from a bitmap of the
// addresses it handed out. Every operation is serialised on its lock.
#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Foundation/PointerBitmap.h"

class SystemHeapAllocator : public Allocator
{
public:
    explicit SystemHeapAllocator(const char* name);
    ~SystemHeapAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override { return AllocationHeader::GetSize(ptr); }
    void* GetHeader(const void* ptr) const override { return const_cast<void*>(ptr); }
    size_t GetAllocatedMemorySizeWithOverhead() const override;

private:
    Mutex m_Mutex;
    PointerBitmap m_Bitmap;
};
