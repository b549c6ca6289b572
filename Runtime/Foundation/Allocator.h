#pragma once
// The interface every allocator behind the memory manager implements, and the block header the
// heap allocators put in front of each block.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <pthread.h>

#include "Runtime/Foundation/Thread.h"

// The allocation paths ask on every request whether they run on the main thread; the calling
// thread's identity is kept in a thread-local so the answer costs one load and a compare.
inline thread_local pthread_t t_AllocatorCurrentThread = 0;
inline bool AllocatorOnMainThread()
{
    pthread_t self = t_AllocatorCurrentThread;
    if (__builtin_expect(self == 0, 0))
        self = t_AllocatorCurrentThread = pthread_self();
    return pthread_equal(self, MainThreadID) != 0;
}

// Requests of this size or more fail cleanly: sizes are 32-bit quantities in the engine's
// interfaces and must never be truncated.
constexpr size_t kMaxAllocationSize = size_t(1) << 32;

class Allocator
{
public:
    explicit Allocator(const char* name);
    virtual ~Allocator() {}
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    virtual void* Allocate(size_t size, size_t align) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t align) { return nullptr; }
    virtual void Deallocate(void* ptr) = 0;
    virtual bool Contains(const void* ptr) = 0;
    // Frees ptr and answers true when this allocator holds it; one search instead of two.
    virtual bool TryDeallocate(void* ptr)
    {
        if (!Contains(ptr))
            return false;
        Deallocate(ptr);
        return true;
    }
    // Whether the allocator serves the calling thread.
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual bool ValidatePointer(void* ptr) { return true; }

    virtual size_t GetAllocatedMemorySize() const { return Load(m_TotalRequestedBytes); }
    virtual size_t GetAllocatedMemorySizeWithOverhead() const
    {
        return Load(m_TotalRequestedBytes) + Load(m_BookKeepingMemoryUsage) + Load(m_NumAllocations) * m_OverheadPerAllocation;
    }
    virtual size_t GetReservedMemorySize() const { return Load(m_TotalReservedBytes); }
    virtual size_t GetPeakAllocatedMemorySize() const { return Load(m_PeakRequestedBytes); }
    // counts[min(floor(log2 size), n - 1)] per block.
    virtual void CountFreeBlocksBySize(uint32_t* counts, int n) {}
    virtual void CountUsedBlocksBySize(uint32_t* counts, int n) {}
    virtual size_t GetPtrSize(const void* ptr) const { return 0; }
    virtual void* GetHeader(const void* ptr) const { return nullptr; }
    virtual const char* GetName() const { return m_Name; }

    virtual void ThreadInitialize(Allocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    int32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }
    virtual size_t GetNumberOfAllocations() const { return Load(m_NumAllocations); }

protected:
    // Statistics have a single writer at a time (the owning thread or the holder of the
    // allocator's lock); readers take a snapshot without locking.
    static size_t Load(const std::atomic<size_t>& v) { return v.load(std::memory_order_relaxed); }
    static void Add(std::atomic<size_t>& v, size_t n) { v.store(v.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
    static void Sub(std::atomic<size_t>& v, size_t n) { v.store(v.load(std::memory_order_relaxed) - n, std::memory_order_relaxed); }

    // Per-block bookkeeping is counted as m_OverheadPerAllocation per live block.
    void RegisterAllocation(size_t size)
    {
        size_t used = Load(m_TotalRequestedBytes) + size;
        m_TotalRequestedBytes.store(used, std::memory_order_relaxed);
        Add(m_NumAllocations, 1);
        if (used > Load(m_PeakRequestedBytes))
            m_PeakRequestedBytes.store(used, std::memory_order_relaxed);
    }
    void RegisterDeallocation(size_t size)
    {
        Sub(m_TotalRequestedBytes, size);
        Sub(m_NumAllocations, 1);
    }

    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    size_t m_OverheadPerAllocation = 0;
    std::atomic<size_t> m_TotalRequestedBytes{0};
    std::atomic<size_t> m_TotalReservedBytes{0};
    std::atomic<size_t> m_BookKeepingMemoryUsage{0};
    std::atomic<size_t> m_PeakRequestedBytes{0};
    std::atomic<size_t> m_NumAllocations{0};
};

// The header of the heap allocators. A block is taken as size + align bytes from an 8-aligned
// source; the user pointer is placed at the first aligned address that leaves room for the
// 64-bit size word (size * 2, plus 1 when there is padding; the top byte holds the block's
// reuse class, 0 for none). With padding, the 32-bit word before the size word holds the
// padding, so the start of the memory can be found again.
struct AllocationHeader
{
    static constexpr size_t kSizeWordBytes = 8;
    // Bookkeeping charged per block: the size word and the worst padding at the minimum alignment.
    static constexpr size_t kOverhead = 16 + kSizeWordBytes;

    static size_t GetRequiredSize(size_t size, size_t align) { return size + align; }

    static size_t GetPadding(const void* raw, size_t align)
    {
        return (size_t)(-(intptr_t)raw - (intptr_t)kSizeWordBytes) & (align - 1);
    }

    // Writes the header into raw and returns the user pointer.
    static constexpr int kClassShift = 56;
    static constexpr uint64_t kSizeMask = (uint64_t(1) << kClassShift) - 1;

    static void* Set(void* raw, size_t size, size_t align, uint32_t sizeClass = 0)
    {
        size_t pad = GetPadding(raw, align);
        char* base = static_cast<char*>(raw) + pad;
        uint64_t word = (uint64_t)size * 2 + (pad != 0 ? 1 : 0) + ((uint64_t)sizeClass << kClassShift);
        memcpy(base, &word, sizeof(word));
        if (pad != 0)
        {
            uint32_t p = (uint32_t)pad;
            memcpy(base - sizeof(p), &p, sizeof(p));
        }
        return base + kSizeWordBytes;
    }

    static uint64_t GetWord(const void* user)
    {
        uint64_t word;
        memcpy(&word, static_cast<const char*>(user) - kSizeWordBytes, sizeof(word));
        return word;
    }
    static size_t GetSize(const void* user) { return (size_t)((GetWord(user) & kSizeMask) >> 1); }
    static uint32_t GetClass(const void* user) { return (uint32_t)(GetWord(user) >> kClassShift); }
    static size_t GetPaddingOf(const void* user)
    {
        if ((GetWord(user) & 1) == 0)
            return 0;
        uint32_t p;
        memcpy(&p, static_cast<const char*>(user) - kSizeWordBytes - sizeof(p), sizeof(p));
        return p;
    }
    static void* GetStart(const void* user)
    {
        return const_cast<char*>(static_cast<const char*>(user)) - kSizeWordBytes - GetPaddingOf(user);
    }
};
