#pragma once
// One thread's scratch memory: a single block used as a stack, without any lock. Requests that do
// not fit go to label TempOverflow; out-of-order frees are flagged and unwound once they reach
// the top.
#include "Runtime/Foundation/Allocator.h"
#include "Runtime/Foundation/PointerBitmap.h"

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
    size_t GetPtrSize(const void* ptr) const override { return (size_t)(SizeWord(ptr) >> kSizeShift); }
    size_t GetAllocatedMemorySize() const override;
    size_t GetAllocatedMemorySizeWithOverhead() const override;
    size_t GetNumberOfAllocations() const override;
    size_t GetReservedMemorySize() const override { return m_BlockSize; }

    // The common case inline, a pure bump: alignment up to 16, fitting in the block, nothing
    // overflowed. Null means "take the full path", not failure.
    void* TryAllocateFast(size_t size, size_t align)
    {
#if KAVRA_SYSTEM_HEAPS
        return nullptr;
#else
        char* cur = m_Cur;
        size_t avail = (size_t)(m_FastLimit - cur); // no room while overflow entries are on top
        size_t need = ((size + 15) & ~size_t(15)) + sizeof(InBlockHeader) + sizeof(Trailer);
        if (align > 16 || size >= avail || need >= avail)
            return nullptr;
        char* user = cur + sizeof(InBlockHeader);
        reinterpret_cast<InBlockHeader*>(cur)->sizeWord = (uint64_t)size << kSizeShift;
        uint64_t stats = reinterpret_cast<const Trailer*>(cur)[-1].stats + size + kOneEntry;
        Trailer* trailer = reinterpret_cast<Trailer*>(cur + need) - 1;
        trailer->user = user;
        trailer->stats = stats;
        m_Cur = cur + need;
        m_InBlockStats.store(stats, std::memory_order_relaxed);
        return user;
#endif
    }
    // Frees ptr when it is the top of the block and nothing unusual is on the stack (overflow
    // entries, entries freed out of order, wide alignments); false means "take the full path".
    bool TryDeallocateFast(void* ptr)
    {
#if KAVRA_SYSTEM_HEAPS
        return false;
#else
        char* cur = m_Cur;
        if (reinterpret_cast<const Trailer*>(cur)[-1].user != ptr || m_Unusual != 0)
            return false;
        char* start = static_cast<char*>(ptr) - sizeof(InBlockHeader);
        m_Cur = start;
        m_InBlockStats.store(reinterpret_cast<const Trailer*>(start)[-1].stats, std::memory_order_relaxed);
        return true;
#endif
    }

    bool IsTop(const void* ptr) const { return ptr != nullptr && ptr == Top(); }
    // Whether ptr was served from the thread's block rather than from label TempOverflow.
    bool IsInBlock(const void* ptr) const { return (SizeWord(ptr) & kOverflowFlag) == 0; }
    bool IsEmpty() const { return Top() == nullptr; }
    size_t GetBlockSize() const { return m_BlockSize; }

private:
    // An entry in the block: a header in front of the user memory and a trailer after it. The
    // trailer of the top entry ends at the free position, so the top is found from there and a
    // free in stack order only moves the free position back. The block starts with an empty
    // trailer that stands for the bottom of the stack.
    struct InBlockHeader
    {
        uintptr_t prevFree; // the free position before this entry; written for wide entries only
        uint64_t sizeWord;  // size << kSizeShift | flags
    };
    struct Trailer
    {
        void* user; // kBottom in the block's first trailer
        uint64_t stats; // sizes (low 32 bits) and count (high 32 bits) of the entries up to this one
    };
    // An entry with memory of its own: every overflow entry, and in sanitizer builds every entry.
    // They lie above all block entries and are chained both ways, so an entry that moves is
    // relinked without a walk.
    struct DetachedHeader
    {
        void* above;     // the detached entry above, null for the top
        void* link;      // the entry below
        uintptr_t end;   // the free position above this entry (a block offset in sanitizer builds)
        void* start;     // the memory to give back
        uint64_t tracked; // whether m_DetachedEntries holds it
        uint64_t sizeWord;
    };
    static constexpr uint64_t kFreedFlag = 1;
    static constexpr uint64_t kOverflowFlag = 2;
    static constexpr uint64_t kDetachedFlag = 4;
    static constexpr uint64_t kWideFlag = 8; // aligned above 16: the header does not start at prevFree
    static constexpr int kSizeShift = 4;
    static constexpr uint64_t kOneEntry = uint64_t(1) << 32;
    // Never a user pointer (those are 16-byte aligned), and never null, so freeing null never
    // matches the empty stack.
    static constexpr uintptr_t kBottom = 8;
    static_assert(sizeof(InBlockHeader) == 16 && sizeof(Trailer) == 16 && sizeof(DetachedHeader) % 16 == 0,
        "block entries keep the 16-byte grid");

    static uint64_t SizeWord(const void* ptr)
    {
        return reinterpret_cast<const uint64_t*>(ptr)[-1]; // the last word of both header kinds
    }
    static uint64_t& SizeWordRef(void* ptr) { return reinterpret_cast<uint64_t*>(ptr)[-1]; }
    static InBlockHeader* InBlockOf(const void* ptr) { return reinterpret_cast<InBlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr))) - 1; }
    static DetachedHeader* DetachedOf(const void* ptr) { return reinterpret_cast<DetachedHeader*>(const_cast<char*>(static_cast<const char*>(ptr))) - 1; }
    static bool IsDetached(const void* ptr) { return (SizeWord(ptr) & kDetachedFlag) != 0; }
    static Trailer* TrailerBelow(uintptr_t freePosition) { return reinterpret_cast<Trailer*>(freePosition) - 1; }

    const void* Top() const
    {
#if KAVRA_SYSTEM_HEAPS
        return m_Detached;
#else
        if (m_Detached)
            return m_Detached;
        void* top = reinterpret_cast<const Trailer*>(m_Cur)[-1].user;
        return (uintptr_t)top != kBottom ? top : nullptr;
#endif
    }
    void* Top() { return const_cast<void*>(static_cast<const StackTempAllocator*>(this)->Top()); }
    uintptr_t PrevFree(const void* entry) const;
    uintptr_t FreePosition() const;
    uintptr_t BlockEnd() const;
    void* AllocateInBlock(size_t size, size_t align);
    void* AllocateDetached(size_t size, size_t align, bool overflow);
    void* ResizeOverflow(void* ptr, size_t size, size_t align);
    bool ResizeInPlace(void* ptr, size_t size, size_t align);
    bool PushDetached(void* user, void* memory, uintptr_t end, size_t size, uint64_t flags);
    void Pop();
    void AdjustTrailers(void* entry, int64_t delta);
    void SetDetached(void* top);

    char* m_Block;
    size_t m_BlockSize;
    char* m_Cur;      // the free position in the block, right after the top entry's trailer
    char* m_BlockEnd;
    char* m_FastLimit;          // m_BlockEnd, or m_Cur while overflow entries are on top
    void* m_Detached = nullptr; // the top entry when it has memory of its own
    // Overflow entries, entries freed out of order and entries aligned above 16 on the stack: the
    // inline free leaves all of them to the full path.
    size_t m_Unusual = 0;
    // The user pointers of the detached entries: a free tells this thread's entries from anyone
    // else's without reading memory in front of a pointer it does not own, and without a walk.
    PointerBitmap m_DetachedEntries;
    size_t m_Untracked = 0; // entries the bitmap could not take (out of memory): Contains walks
    // Statistics, written by the owning thread only and read by others without a lock.
    std::atomic<uint64_t> m_InBlockStats{0};
    std::atomic<size_t> m_DetachedUsed{0};
    std::atomic<size_t> m_DetachedCount{0};
};
