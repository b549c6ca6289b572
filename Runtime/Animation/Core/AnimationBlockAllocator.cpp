#include "Runtime/Animation/Core/AnimationBlockAllocator.h"

#include "Runtime/Foundation/MemoryManager.h"

#include <cstdint>

namespace
{
uintptr_t AlignUp(uintptr_t value, size_t align)
{
    return (value + (align - 1)) & ~static_cast<uintptr_t>(align - 1);
}
}

AnimationBlockAllocator::Block* AnimationBlockAllocator::NewBlock(size_t capacity)
{
    if (capacity > SIZE_MAX - kBlockSlack)
        return nullptr;
    // Blob sizes come from files: a failed block is a null result, not an out-of-memory stop.
    void* memory = MallocWithLabel(capacity + kBlockSlack, kBlockAlignment, kMemAnimation,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->data = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(memory) + sizeof(Block), kBlockAlignment));
    block->capacity = capacity;
    return block;
}

void AnimationBlockAllocator::Append(Block* block)
{
    if (m_CurrentBlock != nullptr)
        m_CurrentBlock->next = block;
    else
        m_FirstBlock = block;
    m_CurrentBlock = block;
    m_Free = block->data;
}

void* AnimationBlockAllocator::Allocate(size_t size, size_t align)
{
    if (align == 0)
        align = 1;
    if ((align & (align - 1)) != 0 || size > SIZE_MAX - align)
        return nullptr;
    if (m_FirstBlock == nullptr)
    {
        Block* first = NewBlock(m_MinimumBlockSize);
        if (first == nullptr)
            return nullptr;
        Append(first);
    }
    // The worst-case alignment gap is always reserved, as the fit rule of the blob format's sizes
    // expects; the comparison is on the room left, so it cannot wrap.
    const size_t room = static_cast<size_t>(m_CurrentBlock->data + m_CurrentBlock->capacity - m_Free);
    if (size + align - 1 > room)
    {
        // Block data is 16-aligned, so only a larger alignment can leave a gap in front of the result.
        const size_t gap = align > kBlockAlignment ? align - kBlockAlignment : 0;
        const size_t needed = size + gap;
        Block* block = NewBlock(needed > m_MinimumBlockSize ? needed : m_MinimumBlockSize);
        if (block == nullptr)
            return nullptr;
        Append(block);
    }
    uint8_t* result = reinterpret_cast<uint8_t*>(AlignUp(reinterpret_cast<uintptr_t>(m_Free), align));
    m_Free = result + size;
    return result;
}

bool AnimationBlockAllocator::AddBlock(size_t size)
{
    if (size == 0)
        return true;
    const size_t capacity = m_FirstBlock == nullptr || size > m_MinimumBlockSize ? size : m_MinimumBlockSize;
    Block* block = NewBlock(capacity);
    if (block == nullptr)
        return false;
    Append(block);
    return true;
}

void AnimationBlockAllocator::Release()
{
    Block* block = m_FirstBlock;
    while (block != nullptr)
    {
        Block* next = block->next;
        FreeWithLabel(block, kMemAnimation);
        block = next;
    }
    m_FirstBlock = nullptr;
    m_CurrentBlock = nullptr;
    m_Free = nullptr;
}

size_t AnimationBlockAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_FirstBlock; block != nullptr; block = block->next)
        ++count;
    return count;
}
