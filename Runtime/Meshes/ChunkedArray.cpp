/*
 * Grows a singly linked list of byte blocks at its tail and copies the used part of each block,
 * head to tail, when a contiguous array is wanted. Append writes through m_Current while Flatten
 * walks from m_First, so the two must stay the ends of one list. The object owns the blocks and
 * the flattened copy.
 */
#include "Runtime/Meshes/ChunkedArray.h"

#include <cstring>
#include <new>

ChunkedArray::ChunkedArray(size_t firstBlockBytes)
    : m_FirstBlockBytes(firstBlockBytes < sizeof(uint32_t) ? sizeof(uint32_t) : firstBlockBytes)
{
}

ChunkedArray::~ChunkedArray()
{
    for (Block* block = m_First; block != nullptr;)
    {
        Block* next = block->next;
        delete[] block->data;
        delete block;
        block = next;
    }
    delete[] m_Flattened;
}

ChunkedArray::Block* ChunkedArray::NewBlock(size_t capacity)
{
    Block* block = new (std::nothrow) Block{nullptr, nullptr, 0, capacity};
    if (block == nullptr)
        return nullptr;
    block->data = new (std::nothrow) uint8_t[capacity];
    if (block->data == nullptr)
    {
        delete block;
        return nullptr;
    }
    return block;
}

bool ChunkedArray::Append(uint32_t value)
{
    // With a 10-byte first block two values fit; a third would need 12 bytes, so a 20-byte block
    // follows and the 2 spare bytes stay unused.
    if (m_Current == nullptr || m_Current->used + sizeof(value) > m_Current->capacity)
    {
        const size_t capacity = m_Current == nullptr ? m_FirstBlockBytes : m_Current->capacity * 2;
        Block* block = NewBlock(capacity);
        if (block == nullptr)
            return false;
        if (m_Current == nullptr)
            m_First = block;
        else
            m_Current->next = block;
        m_Current = block;
    }
    memcpy(m_Current->data + m_Current->used, &value, sizeof(value));
    m_Current->used += sizeof(value);
    m_TotalBytes += sizeof(value);
    return true;
}

const uint32_t* ChunkedArray::Flatten()
{
    // Freed before anything else, so a pointer from an earlier call is invalid even when this call
    // returns null.
    delete[] m_Flattened;
    m_Flattened = nullptr;
    if (m_TotalBytes == 0)
        return nullptr;
    m_Flattened = new (std::nothrow) uint32_t[GetCount()];
    if (m_Flattened == nullptr)
        return nullptr;
    uint8_t* out = reinterpret_cast<uint8_t*>(m_Flattened);
    for (const Block* block = m_First; block != nullptr; block = block->next)
    {
        memcpy(out, block->data, block->used);
        out += block->used;
    }
    return m_Flattened;
}
