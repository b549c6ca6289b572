/*
 * Passes records straight to the labelled heap, and adds an arena that bumps through one lazily
 * made block and turns to the same heap for what does not fit. Deallocate tells the two apart by
 * address, and the block starts over once its last live record has come back.
 */
#include "Runtime/Animation/Core/AnimationHeapAllocator.h"

#include "Runtime/Foundation/MemoryManager.h"

void* AnimationHeapAllocator::Allocate(size_t size, size_t align)
{
    return MallocWithLabel(size, align, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void AnimationHeapAllocator::Deallocate(void* address)
{
    FreeWithLabel(address, m_Label);
}

AnimationArenaAllocator::~AnimationArenaAllocator()
{
    if (m_Block != nullptr)
        m_Heap.Deallocate(m_Block);
}

void* AnimationArenaAllocator::Allocate(size_t size, size_t align)
{
    if (m_Block == nullptr && m_BlockSize != 0)
        m_Block = static_cast<uint8_t*>(m_Heap.Allocate(m_BlockSize, 64));
    if (m_Block != nullptr && align != 0 && (align & (align - 1)) == 0 && align <= 64)
    {
        const size_t start = (m_Used + align - 1) & ~(align - 1);
        // The start is checked first, so the subtraction cannot wrap.
        if (start <= m_BlockSize && size <= m_BlockSize - start)
        {
            m_Used = start + size;
            ++m_Live;
            return m_Block + start;
        }
    }
    return m_Heap.Allocate(size, align);
}

void AnimationArenaAllocator::Deallocate(void* address)
{
    if (!OwnsAddress(address))
    {
        m_Heap.Deallocate(address);
        return;
    }
    if (m_Live != 0 && --m_Live == 0)
        m_Used = 0;
}
