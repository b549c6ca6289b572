#pragma once
// One thread's scratch memory: a single block used as a stack, without any lock. Requests that do
// not fit go to label TempOverflow; out-of-order frees are flagged and unwound once they reach
// the top.
#include "Runtime/Foundation/Allocator.h"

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

    bool IsTop(const void* ptr) const { return ptr == m_Top && ptr != nullptr; }
    // Whether ptr was served from the thread's block rather than from label TempOverflow.
    bool IsInBlock(const void* ptr) const { return (HeaderOf(ptr)->sizeWord & kOverflowFlag) == 0; }
    bool IsEmpty() const { return m_Top == nullptr; }
    size_t GetBlockSize() const { return m_BlockSize; }

private:
    // In front of every allocation. start is the memory to give back (the overflow block, or in
    // sanitizer builds the block's own system allocation); end is the block offset where the next
    // allocation may begin.
    struct Header
    {
        uint64_t sizeWord; // size << 2 | overflow | freed
        void* link;        // the previous top
        void* start;
        size_t end;
    };
    static constexpr uint64_t kFreedFlag = 1;
    static constexpr uint64_t kOverflowFlag = 2;
    static constexpr int kSizeShift = 2;

    static Header* HeaderOf(const void* ptr) { return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - sizeof(Header)); }
    static size_t HeaderSpace(size_t align) { return (sizeof(Header) + align - 1) & ~(align - 1); }
    size_t FreeOffset() const { return m_Top ? HeaderOf(m_Top)->end : 0; }
    size_t AlignedOffset(size_t offset, size_t align) const;
    void Pop();

    char* m_Block;
    size_t m_BlockSize;
    void* m_Top = nullptr;
    std::atomic<size_t> m_EntryCount{0};
};
