/*
 * Hands out scratch memory by moving a free position up one block and takes it back by moving it
 * down. Each block entry ends in a trailer with its user pointer and the running sums of sizes and
 * counts, so the top and the totals are read from just in front of m_Cur. Requests the block
 * refuses become detached entries, chained above it through m_Detached. Pop undoes one entry of
 * either kind. The inline fast paths step aside through m_FastLimit and m_Unusual, which the
 * methods here keep exact.
 */
#include "Runtime/Foundation/StackTempAllocator.h"

#include <algorithm>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/SystemMalloc.h"

namespace
{
// align must be a power of two for the mask to work: 20 aligned to 16 is (20 + 15) & ~15 = 32.
inline uintptr_t StackAlignUp(uintptr_t v, size_t align) { return (v + align - 1) & ~(uintptr_t)(align - 1); }

// A block that could not be had: an empty bottom trailer and no room above it, so every request
// overflows.
alignas(16) uint64_t s_NoBlock[2] = {8, 0};

// Entry sizes and counts of the block are packed into one word; the block keeps both below 2^32.
constexpr size_t kMaxBlockSize = 0xFFFFFFF0u;
}

StackTempAllocator::StackTempAllocator(size_t blockSize, const char* name)
    : Allocator(name)
    , m_BlockSize(std::min(blockSize, kMaxBlockSize))
{
#if KAVRA_SYSTEM_HEAPS
    // Sanitizer builds: the block is only an account; each allocation gets its own system block.
    m_Block = nullptr;
#else
    m_Block = m_BlockSize > sizeof(Trailer) ? static_cast<char*>(SystemMalloc(m_BlockSize)) : nullptr;
#endif
    if (m_Block)
    {
        Trailer* bottom = reinterpret_cast<Trailer*>(m_Block);
        bottom->user = reinterpret_cast<void*>(kBottom);
        bottom->stats = 0;
        m_Cur = m_Block + sizeof(Trailer);
        m_BlockEnd = m_Block + m_BlockSize;
    }
    else
    {
        // m_Cur sits just past s_NoBlock, so the trailer in front of it reads as kBottom and Top
        // needs no test for a missing block. In ordinary builds the room is then 0, which the size
        // check refuses.
        m_Cur = m_BlockEnd = reinterpret_cast<char*>(s_NoBlock + 2);
        static_assert(sizeof(s_NoBlock) == sizeof(Trailer), "an empty bottom trailer");
#if !KAVRA_SYSTEM_HEAPS
        m_BlockSize = 0;
#endif
    }
    m_FastLimit = m_BlockEnd;
    m_TotalReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
}

// Keeps m_FastLimit in step with m_Detached. With a detached entry on top the limit equals m_Cur,
// so TryAllocateFast sees 0 bytes available; m_Cur does not move until those entries are gone.
void StackTempAllocator::SetDetached(void* top)
{
    m_Detached = top;
    m_FastLimit = top ? m_Cur : m_BlockEnd;
}

StackTempAllocator::~StackTempAllocator()
{
    while (Top())
        Pop();
    SystemFree(m_Block);
}

// Positions are addresses in the block; sanitizer builds keep the same arithmetic on offsets.
uintptr_t StackTempAllocator::FreePosition() const
{
#if KAVRA_SYSTEM_HEAPS
    // Each entry recorded the offset where it would have ended in a real block; an empty stack
    // begins after the bottom trailer.
    return m_Detached ? DetachedOf(m_Detached)->end : sizeof(Trailer);
#else
    return (uintptr_t)m_Cur;
#endif
}

uintptr_t StackTempAllocator::BlockEnd() const
{
#if KAVRA_SYSTEM_HEAPS
    return m_BlockSize;
#else
    return (uintptr_t)m_BlockEnd;
#endif
}

uintptr_t StackTempAllocator::PrevFree(const void* entry) const
{
    // A wide entry has padding in front of its header, so its old free position is stored. For
    // others the header's own address is that position, and TryAllocateFast leaves prevFree
    // unwritten.
    return (SizeWord(entry) & kWideFlag) ? InBlockOf(entry)->prevFree : (uintptr_t)InBlockOf(entry);
}

void* StackTempAllocator::Allocate(size_t size, size_t align)
{
    if (size >= kMaxAllocationSize || align >= kMaxAllocationSize)
        return nullptr;
    // Once something has overflowed, everything above it overflows too, so the stack order holds.
    if (m_Detached == nullptr || !(SizeWord(m_Detached) & kOverflowFlag))
        if (void* p = AllocateInBlock(size, align))
            return p;
    return AllocateDetached(size, align, true);
}

// Null when the request does not fit the rest of the block.
void* StackTempAllocator::AllocateInBlock(size_t size, size_t align)
{
    uintptr_t cur = FreePosition();
    uintptr_t end = BlockEnd();
    // Bounding size and align by the remaining room first keeps the sums below from wrapping.
    if (size >= end - cur || align >= end - cur)
        return nullptr;
    // With cur at 0x1010, size 20 and align 16: header 0x1010, user 0x1020, trailer 0x1040, next
    // 0x1050. With align 64 the user address becomes 0x1040 and the header 0x1030, and that gap
    // makes the entry wide.
    uintptr_t header = StackAlignUp(cur + sizeof(InBlockHeader), align) - sizeof(InBlockHeader);
    uintptr_t user = header + sizeof(InBlockHeader);
    uintptr_t trailer = StackAlignUp(user + size, 16);
    uintptr_t next = trailer + sizeof(Trailer);
    // An exact fit is refused too, as in TryAllocateFast, so m_Cur stays below m_BlockEnd.
    if (next >= end)
        return nullptr;
#if KAVRA_SYSTEM_HEAPS
    void* memory = SystemMalloc(sizeof(DetachedHeader) + align + size);
    if (memory == nullptr)
        return nullptr;
    void* p = reinterpret_cast<void*>(StackAlignUp((uintptr_t)memory + sizeof(DetachedHeader), align));
    // Flags of 0 make IsInBlock treat it as a block entry, and next carries the simulated free
    // position on.
    if (!PushDetached(p, memory, next, size, 0))
    {
        SystemFree(memory);
        return nullptr;
    }
    return p;
#else
    InBlockHeader* h = reinterpret_cast<InBlockHeader*>(header);
    h->prevFree = cur;
    h->sizeWord = (uint64_t)size << kSizeShift;
    if (header != cur)
    {
        h->sizeWord |= kWideFlag;
        ++m_Unusual;
    }
    // The sums are cumulative: a 20-byte entry above one of 100 bytes stores 120 in the low half
    // and 2 in the high half. Pop restores the totals by reading the trailer below.
    uint64_t stats = TrailerBelow(cur)->stats + size + kOneEntry;
    Trailer* t = reinterpret_cast<Trailer*>(trailer);
    t->user = reinterpret_cast<void*>(user);
    t->stats = stats;
    m_Cur = reinterpret_cast<char*>(next);
    m_InBlockStats.store(stats, std::memory_order_relaxed);
    return t->user;
#endif
}

void* StackTempAllocator::AllocateDetached(size_t size, size_t align, bool overflow)
{
    // At least one byte of user memory: no other block can start where an empty one ends, so
    // the entry's address is its own.
    size_t hdr = StackAlignUp(sizeof(DetachedHeader), align);
    // Padding goes in front of the header, which still ends at the user address. With 8-byte
    // pointers, align 16 gives hdr 48, and size 20 then gives total 80.
    size_t total = StackAlignUp(hdr + (size ? size : 1), align);
    void* memory = MallocWithLabel(total, align, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    void* user = static_cast<char*>(memory) + hdr;
    if (!PushDetached(user, memory, FreePosition(), size, overflow ? kOverflowFlag : 0))
    {
        FreeWithLabel(memory, kMemTempOverflow);
        return nullptr;
    }
    return user;
}

bool StackTempAllocator::PushDetached(void* user, void* memory, uintptr_t end, size_t size, uint64_t flags)
{
    // This step can fail, so it comes before any change to the stack; the caller still owns the
    // memory and frees it.
    if (!m_DetachedEntries.Set(user))
        return false;
    DetachedHeader* h = DetachedOf(user);
    h->above = nullptr;
    h->link = Top();
    h->end = end;
    h->start = memory;
    h->tracked = 1;
    h->sizeWord = ((uint64_t)size << kSizeShift) | kDetachedFlag | flags;
    if (h->link && IsDetached(h->link))
        DetachedOf(h->link)->above = user;
    SetDetached(user);
    ++m_Unusual;
    m_DetachedUsed.store(m_DetachedUsed.load(std::memory_order_relaxed) + size, std::memory_order_relaxed);
    m_DetachedCount.store(m_DetachedCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
}

void StackTempAllocator::Pop()
{
    void* top = Top();
    uint64_t word = SizeWord(top);
    // Each condition was counted when it arose, so an entry that is both wide and freed out of
    // order takes off 2.
    m_Unusual -= ((word & kFreedFlag) != 0) + ((word & kWideFlag) != 0) + ((word & kDetachedFlag) != 0);
    if (word & kDetachedFlag)
    {
        DetachedHeader* h = DetachedOf(top);
        void* below = h->link && IsDetached(h->link) ? h->link : nullptr;
        if (below)
            DetachedOf(below)->above = nullptr;
        SetDetached(below);
        if (h->tracked)
            m_DetachedEntries.Clear(top);
        else
            --m_Untracked;
        m_DetachedUsed.store(m_DetachedUsed.load(std::memory_order_relaxed) - (size_t)(word >> kSizeShift), std::memory_order_relaxed);
        m_DetachedCount.store(m_DetachedCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        if (word & kOverflowFlag)
            FreeWithLabel(h->start, kMemTempOverflow);
        else
            SystemFree(h->start);
        return;
    }
    uintptr_t prevFree = PrevFree(top);
    m_Cur = reinterpret_cast<char*>(prevFree);
    m_InBlockStats.store(TrailerBelow(prevFree)->stats, std::memory_order_relaxed);
}

void StackTempAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (ptr != Top())
    {
        // Its space returns when it reaches the top.
        if (!(SizeWord(ptr) & kFreedFlag))
        {
            // Counting only the first time matches Pop, which subtracts once for this flag.
            SizeWordRef(ptr) |= kFreedFlag;
            ++m_Unusual;
        }
        return;
    }
    Pop();
    // With A, B and C stacked, freeing B only flags it; freeing C pops C and then B, leaving A on
    // top.
    for (void* top = Top(); top && (SizeWord(top) & kFreedFlag); top = Top())
        Pop();
}

// Block entries change size where they are: the top grows or shrinks, others only shrink.
bool StackTempAllocator::ResizeInPlace(void* ptr, size_t size, size_t align)
{
    uint64_t word = SizeWord(ptr);
    size_t oldSize = (size_t)(word >> kSizeShift);
    bool isTop = ptr == Top();
    // A lower entry cannot grow because the next entry follows its trailer. When it shrinks, the
    // trailer stays where it is and the gap returns on Pop.
    if (((uintptr_t)ptr & (align - 1)) != 0 || !(isTop || size <= oldSize))
        return false;
#if KAVRA_SYSTEM_HEAPS
    // The system block was sized for the old request: only shrinking stays in place.
    if (size > oldSize)
        return false;
    SizeWordRef(ptr) = ((uint64_t)size << kSizeShift) | (word & ((uint64_t(1) << kSizeShift) - 1));
    m_DetachedUsed.store(m_DetachedUsed.load(std::memory_order_relaxed) - oldSize + size, std::memory_order_relaxed);
    return true;
#else
    if (isTop)
    {
        uintptr_t trailer = StackAlignUp((uintptr_t)ptr + size, 16);
        if (size >= BlockEnd() - (uintptr_t)ptr || trailer + sizeof(Trailer) >= BlockEnd())
            return false;
        // Read from the old trailer before the new one is written, since both can have the same
        // address. The count is unchanged.
        uint64_t stats = reinterpret_cast<Trailer*>(m_Cur)[-1].stats - oldSize + size;
        Trailer* t = reinterpret_cast<Trailer*>(trailer);
        t->user = ptr;
        t->stats = stats;
        m_Cur = reinterpret_cast<char*>(trailer + sizeof(Trailer));
        m_InBlockStats.store(stats, std::memory_order_relaxed);
    }
    else
        AdjustTrailers(ptr, (int64_t)size - (int64_t)oldSize);
    SizeWordRef(ptr) = ((uint64_t)size << kSizeShift) | (word & ((uint64_t(1) << kSizeShift) - 1));
    return true;
#endif
}

// A resized block entry changes the running sums of every block entry from it up.
void StackTempAllocator::AdjustTrailers(void* entry, int64_t delta)
{
    // Sizes 10, 20 and 30 carry sums 10, 30 and 60. Shrinking the second to 5 walks down from the
    // top, leaves 10, 15 and 45, and stops after the entry's own trailer.
    uintptr_t free = (uintptr_t)m_Cur;
    for (;;)
    {
        Trailer* t = TrailerBelow(free);
        t->stats += (uint64_t)delta; // the low half never goes below 0, so nothing borrows from the count
        if (t->user == entry || (uintptr_t)t->user == kBottom)
            break;
        free = PrevFree(t->user);
    }
    m_InBlockStats.store(reinterpret_cast<Trailer*>(m_Cur)[-1].stats, std::memory_order_relaxed);
}

void* StackTempAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (size >= kMaxAllocationSize || align >= kMaxAllocationSize)
        return nullptr;

    size_t oldSize = GetPtrSize(ptr);
    if (IsInBlock(ptr))
    {
        if (ResizeInPlace(ptr, size, align))
            return ptr;
        void* block = Allocate(size, align);
        if (block == nullptr)
            return nullptr;
        memcpy(block, ptr, std::min(oldSize, size));
        // The new entry lies above the old one, so this only flags the old one until everything
        // above it is popped.
        Deallocate(ptr);
        return block;
    }
    return ResizeOverflow(ptr, size, align);
}

// An overflow entry is resized where it lives; the entry above it must then learn its new address.
void* StackTempAllocator::ResizeOverflow(void* ptr, size_t size, size_t align)
{
    DetachedHeader* h = DetachedOf(ptr);
    size_t oldSize = GetPtrSize(ptr);
    size_t oldHdr = static_cast<char*>(ptr) - static_cast<char*>(h->start);
    size_t hdr = StackAlignUp(sizeof(DetachedHeader), align);
    // The larger header size leaves room for the kept contents at both their old and new place.
    // Going from align 16 to 64, hdr grows from 48 to 64, and size 100 needs 164, rounded up to
    // 192.
    size_t total = StackAlignUp((oldHdr > hdr ? oldHdr : hdr) + (size ? size : 1), align);
    // Copied now because the reallocation may release the old header and the memmove may overwrite
    // the moved one.
    DetachedHeader saved = *h;
    bool wasTop = ptr == m_Detached;
    char* memory = static_cast<char*>(ReallocWithLabel(h->start, total, align, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
        return nullptr;
    // Contents move before the header is written, because the new header can overlap their old
    // place.
    if (hdr != oldHdr)
        memmove(memory + hdr, memory + oldHdr, std::min(oldSize, size));
    char* user = memory + hdr;
    DetachedHeader* nh = DetachedOf(user);
    nh->above = saved.above;
    nh->link = saved.link;
    nh->end = saved.end;
    nh->start = memory;
    nh->tracked = saved.tracked;
    nh->sizeWord = ((uint64_t)size << kSizeShift) | (saved.sizeWord & ((uint64_t(1) << kSizeShift) - 1));
    m_DetachedUsed.store(m_DetachedUsed.load(std::memory_order_relaxed) - oldSize + size, std::memory_order_relaxed);
    if (user == ptr)
        return user;

    if (nh->tracked)
    {
        m_DetachedEntries.Clear(ptr);
        // The entry already lives at its new address, so a failed Set does not undo the resize;
        // Contains finds it by walking.
        if (!m_DetachedEntries.Set(user))
        {
            nh->tracked = 0;
            ++m_Untracked;
        }
    }
    if (saved.link && IsDetached(saved.link))
        DetachedOf(saved.link)->above = user;
    if (wasTop)
        SetDetached(user);
    else
        DetachedOf(saved.above)->link = user;
    return user;
}

bool StackTempAllocator::Contains(const void* ptr)
{
    const void* top = Top();
    if (ptr == nullptr || top == nullptr)
        return false;
    if (ptr == top)
        return true;
#if !KAVRA_SYSTEM_HEAPS
    // Any address in the used part of the block counts, not just an entry's start.
    const char* p = static_cast<const char*>(ptr);
    if (m_Block != nullptr && p >= m_Block && p < m_Cur)
        return true;
#endif
    if (m_DetachedEntries.Test(ptr))
        return true;
    if (m_Untracked != 0)
        for (const void* cur = m_Detached; cur && IsDetached(cur); cur = DetachedOf(cur)->link)
            if (cur == ptr)
                return true;
    return false;
}

size_t StackTempAllocator::GetAllocatedMemorySize() const
{
    // A value of 0x0000000300000050 means 3 entries with 80 bytes. Entries freed out of order
    // still count until they are popped.
    return (size_t)(m_InBlockStats.load(std::memory_order_relaxed) & 0xFFFFFFFFu) + m_DetachedUsed.load(std::memory_order_relaxed);
}

size_t StackTempAllocator::GetNumberOfAllocations() const
{
    return (size_t)(m_InBlockStats.load(std::memory_order_relaxed) >> 32) + m_DetachedCount.load(std::memory_order_relaxed);
}

size_t StackTempAllocator::GetAllocatedMemorySizeWithOverhead() const
{
    return GetAllocatedMemorySize() + (size_t)(m_InBlockStats.load(std::memory_order_relaxed) >> 32) * (sizeof(InBlockHeader) + sizeof(Trailer))
        + m_DetachedCount.load(std::memory_order_relaxed) * sizeof(DetachedHeader);
}
