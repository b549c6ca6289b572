#pragma once
// One thread's scratch memory: a single block used as a stack, without any lock. Requests that do
// not fit go to label TempOverflow; out-of-order frees are flagged and unwound once they reach
// the top.
#include "Runtime/Foundation/Allocator.h"

class StackTempAllocator;
// The calling thread's temp allocator, set by TLSAllocator::ThreadInitialize. A trivial
// thread-local, usable from a thread's first allocation to its last.
inline thread_local StackTempAllocator* t_ThreadTempAllocator = nullptr;

class StackTempAllocator final : public Allocator
{
public:
    StackTempAllocator(size_t blockSize, const char* name);
    ~StackTempAllocator() override;

    void* Allocate(size_t size, size_t align) override;
    void* Reallocate(void* ptr, size_t size, size_t align) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) override;
    size_t GetPtrSize(const void* ptr) const override { return (size_t)(HeaderOf(ptr)->sizeWord >> kSizeShift); }
    size_t GetAllocatedMemorySizeWithOverhead() const override;
    size_t GetReservedMemorySize() const override { return m_BlockSize; }

    // The common case inline: alignment up to 16, fitting in the block, nothing overflowed below.
    // Null means "take the full path", not failure.
    void* TryAllocateFast(size_t size, size_t align)
    {
#if KAVRA_SYSTEM_HEAPS
        return nullptr;
#else
        if (align > 16 || size >= kMaxAllocationSize)
            return nullptr;
        size_t start = 0;
        uint64_t depth = 0;
        uint64_t cumulative = 0;
        if (m_Top)
        {
            const Header* top = HeaderOf(m_Top);
            if (top->sizeWord & kOverflowFlag)
                return nullptr;
            start = (top->end + 15) & ~size_t(15); // the block itself is 16-byte aligned
            depth = top->depth;
            cumulative = top->cumulative;
        }
        size_t total = (sizeof(Header) + size + 15) & ~size_t(15);
        if (start > m_BlockSize || total >= m_BlockSize - start)
            return nullptr;
        char* user = m_Block + start + sizeof(Header);
        Header* h = HeaderOf(user);
        h->sizeWord = (uint64_t)size << kSizeShift;
        h->link = m_Top;
        h->start = m_Block + start;
        h->end = start + sizeof(Header) + size;
        h->depth = depth + 1;
        h->cumulative = cumulative + size;
        m_Top = user;
        Publish(h);
        return user;
#endif
    }
    // Frees ptr when it is the top of the block; false means "take the full path".
    bool TryDeallocateFast(void* ptr)
    {
#if KAVRA_SYSTEM_HEAPS
        return false;
#else
        if (ptr != m_Top || ptr == nullptr)
            return false;
        Header* h = HeaderOf(ptr);
        if (h->sizeWord & kOverflowFlag)
            return false;
        m_Top = h->link;
        if (m_Top == nullptr)
        {
            Publish(nullptr);
            return true;
        }
        Header* below = HeaderOf(m_Top);
        Publish(below);
        if (below->sizeWord & kFreedFlag)
            Deallocate(m_Top);
        return true;
#endif
    }

    bool IsTop(const void* ptr) const { return ptr == m_Top && ptr != nullptr; }
    // Whether ptr was served from the thread's block rather than from label TempOverflow.
    bool IsInBlock(const void* ptr) const { return (HeaderOf(ptr)->sizeWord & kOverflowFlag) == 0; }
    bool IsEmpty() const { return m_Top == nullptr; }
    size_t GetBlockSize() const { return m_BlockSize; }

private:
    // In front of every allocation. start is the memory to give back (the overflow block, or in
    // sanitizer builds the block's own system allocation); end is the block offset where the next
    // allocation may begin. depth and cumulative count the entries and their sizes from the
    // bottom of the stack up to this one, so the statistics follow the top without arithmetic
    // on shared counters.
    struct Header
    {
        uint64_t sizeWord; // size << 2 | overflow | freed
        void* link;        // the previous top
        void* start;
        size_t end;
        uint64_t depth;
        uint64_t cumulative;
    };
    static constexpr uint64_t kFreedFlag = 1;
    static constexpr uint64_t kOverflowFlag = 2;
    static constexpr int kSizeShift = 2;
    static_assert(sizeof(Header) % 16 == 0, "the inline path places users right after a header");

    static Header* HeaderOf(const void* ptr) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - sizeof(Header)); }
    static size_t HeaderSpace(size_t align) { return (sizeof(Header) + align - 1) & ~(align - 1); }
    size_t FreeOffset() const { return m_Top ? HeaderOf(m_Top)->end : 0; }
    // The statistics are stores only, so other threads can read them without a lock.
    void Publish(const Header* top)
    {
        m_TotalRequestedBytes.store(top ? top->cumulative : 0, std::memory_order_relaxed);
        m_EntryCount.store(top ? top->depth : 0, std::memory_order_relaxed);
    }
    // A resized entry changes the running sums of every entry above it.
    void AdjustCumulative(void* entry, int64_t delta);
    size_t AlignedOffset(size_t offset, size_t align) const;
    void Pop();

    char* m_Block;
    size_t m_BlockSize;
    void* m_Top = nullptr;
    std::atomic<size_t> m_EntryCount{0};
};
