#include "Runtime/Foundation/StackTempAllocator.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/SystemMalloc.h"

namespace
{
inline size_t AlignUp(size_t v, size_t align) { return (v + align - 1) & ~(align - 1); }
inline size_t Min(size_t a, size_t b) { return a < b ? a : b; }
}

StackTempAllocator::StackTempAllocator(size_t blockSize, const char* name)
    : Allocator(name)
    , m_BlockSize(blockSize)
{
#if KAVRA_SYSTEM_HEAPS
    // Sanitizer builds: the block is only an account; each allocation gets its own system block.
    m_Block = nullptr;
#else
    m_Block = static_cast<char*>(SystemMalloc(blockSize));
    if (m_Block == nullptr)
        m_BlockSize = 0; // every request then overflows
#endif
    m_TotalReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
}

StackTempAllocator::~StackTempAllocator()
{
    while (m_Top)
        Pop();
    SystemFree(m_Block);
}

size_t StackTempAllocator::AlignedOffset(size_t offset, size_t align) const
{
#if KAVRA_SYSTEM_HEAPS
    return AlignUp(offset, align);
#else
    return AlignUp((uintptr_t)m_Block + offset, align) - (uintptr_t)m_Block;
#endif
}

void* StackTempAllocator::Allocate(size_t size, size_t align)
{
    if (size >= kMaxAllocationSize || align >= kMaxAllocationSize)
        return nullptr;
    size_t freeOffset = FreeOffset();
    size_t start = AlignedOffset(freeOffset, align);
    size_t hdr = HeaderSpace(align);
    size_t total = AlignUp(hdr + size, align);
    // Once something has overflowed, everything above it overflows too, so the stack order holds.
    bool overflow = (m_Top != nullptr && !IsInBlock(m_Top)) || start > m_BlockSize || total >= m_BlockSize - start;

    void* memory;
    char* user;
    size_t end;
    if (overflow)
    {
        memory = MallocWithLabel(total, align, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (memory == nullptr)
            return nullptr;
        user = static_cast<char*>(memory) + hdr;
        end = freeOffset;
    }
    else
    {
#if KAVRA_SYSTEM_HEAPS
        memory = SystemMalloc(sizeof(Header) + align + size);
        if (memory == nullptr)
            return nullptr;
        user = reinterpret_cast<char*>(AlignUp((uintptr_t)memory + sizeof(Header), align));
#else
        memory = m_Block + start;
        user = m_Block + start + hdr;
#endif
        end = start + hdr + size;
    }

    const Header* below = m_Top ? HeaderOf(m_Top) : nullptr;
    Header* h = HeaderOf(user);
    h->sizeWord = ((uint64_t)size << kSizeShift) | (overflow ? kOverflowFlag : 0);
    h->link = m_Top;
    h->start = memory;
    h->end = end;
    h->depth = below ? below->depth + 1 : 1;
    h->cumulative = (below ? below->cumulative : 0) + size;
    m_Top = user;
    Publish(h);
    return user;
}

void StackTempAllocator::Pop()
{
    Header* h = HeaderOf(m_Top);
    m_Top = h->link;
    Publish(m_Top ? HeaderOf(m_Top) : nullptr);
    if (h->sizeWord & kOverflowFlag)
        FreeWithLabel(h->start, kMemTempOverflow);
#if KAVRA_SYSTEM_HEAPS
    else
        SystemFree(h->start);
#endif
}

void StackTempAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (ptr != m_Top)
    {
        HeaderOf(ptr)->sizeWord |= kFreedFlag; // its space returns when it reaches the top
        return;
    }
    Pop();
    while (m_Top && (HeaderOf(m_Top)->sizeWord & kFreedFlag))
        Pop();
}

void* StackTempAllocator::Reallocate(void* ptr, size_t size, size_t align)
{
    if (ptr == nullptr)
        return Allocate(size, align);
    if (size >= kMaxAllocationSize || align >= kMaxAllocationSize)
        return nullptr;

    Header* h = HeaderOf(ptr);
    size_t oldSize = (size_t)(h->sizeWord >> kSizeShift);
    bool inBlock = IsInBlock(ptr);
    bool aligned = ((uintptr_t)ptr & (align - 1)) == 0;

    if (inBlock && aligned && (ptr == m_Top || size <= oldSize))
    {
#if KAVRA_SYSTEM_HEAPS
        // The system block was sized for the old request: only shrinking stays in place.
        bool fits = size <= oldSize;
#else
        bool fits = size < (m_BlockSize - Min(m_BlockSize, AlignedOffset(FreeOffset(), align))) + oldSize;
#endif
        if (fits)
        {
            h->sizeWord = ((uint64_t)size << kSizeShift) | (h->sizeWord & (kFreedFlag | kOverflowFlag));
            if (ptr == m_Top)
                h->end = h->end - oldSize + size;
            AdjustCumulative(ptr, (int64_t)size - (int64_t)oldSize);
            return ptr;
        }
    }

    if (inBlock)
    {
        void* block = Allocate(size, align);
        if (block == nullptr)
            return nullptr;
        memcpy(block, ptr, Min(oldSize, size));
        Deallocate(ptr);
        return block;
    }

    // An overflow block is resized where it lives; the entry above it must then learn its new address.
    size_t oldHdr = static_cast<char*>(ptr) - static_cast<char*>(h->start);
    size_t hdr = HeaderSpace(align);
    size_t total = AlignUp((oldHdr > hdr ? oldHdr : hdr) + size, align);
    Header saved = *h;
    char* memory = static_cast<char*>(ReallocWithLabel(h->start, total, align, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (memory == nullptr)
        return nullptr;
    if (hdr != oldHdr)
        memmove(memory + hdr, memory + oldHdr, Min(oldSize, size));
    char* user = memory + hdr;
    Header* nh = HeaderOf(user);
    nh->sizeWord = ((uint64_t)size << kSizeShift) | kOverflowFlag;
    nh->link = saved.link;
    nh->start = memory;
    nh->end = saved.end;
    nh->depth = saved.depth;
    nh->cumulative = saved.cumulative;

    if (ptr == m_Top)
    {
        m_Top = user;
        AdjustCumulative(user, (int64_t)size - (int64_t)oldSize);
        return user;
    }
    for (void* cur = m_Top; cur && !IsInBlock(cur); cur = HeaderOf(cur)->link)
    {
        if (HeaderOf(cur)->link == ptr)
        {
            HeaderOf(cur)->link = user;
            AdjustCumulative(user, (int64_t)size - (int64_t)oldSize);
            return user;
        }
    }
    LogMessage("Allocation no found in temp allocation list", 0, "", 182, LogMode::Error | LogMode::Fatal | LogMode::Critical, 0, 0);
    return user;
}

bool StackTempAllocator::Contains(const void* ptr)
{
    if (ptr == nullptr || m_Top == nullptr)
        return false;
    if (ptr == m_Top)
        return true;
#if KAVRA_SYSTEM_HEAPS
    for (void* cur = m_Top; cur; cur = HeaderOf(cur)->link)
        if (cur == ptr)
            return true;
    return false;
#else
    const char* p = static_cast<const char*>(ptr);
    if (p >= m_Block && p < m_Block + m_BlockSize)
        return true;
    for (void* cur = m_Top; cur && !IsInBlock(cur); cur = HeaderOf(cur)->link)
        if (cur == ptr)
            return true;
    return false;
#endif
}

void StackTempAllocator::AdjustCumulative(void* entry, int64_t delta)
{
    for (void* cur = m_Top; cur; cur = HeaderOf(cur)->link)
    {
        HeaderOf(cur)->cumulative += (uint64_t)delta;
        if (cur == entry)
            break;
    }
    Publish(m_Top ? HeaderOf(m_Top) : nullptr);
}

size_t StackTempAllocator::GetAllocatedMemorySizeWithOverhead() const
{
    return GetAllocatedMemorySize() + Load(m_EntryCount) * sizeof(Header);
}
