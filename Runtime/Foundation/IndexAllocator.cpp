/*
 * Pushes and pops free IDs on a list threaded through the table, without searching it.
 */
#include "Runtime/Foundation/IndexAllocator.h"

#include "Runtime/Foundation/LogAssert.h"

IndexAllocator::IndexAllocator() : m_Next(kMemDynamicArray), m_FreeHead(1)
{
    // Element 0 is never an ID.
    m_Next.push_back(2);
}

int32_t IndexAllocator::Allocate()
{
    const int32_t id = m_FreeHead;
    // On the first call head and size are both 1: this appends 2, ID 1 is returned and the head
    // becomes 2.
    if (size_t(id) == m_Next.size())
        m_Next.push_back(id + 1);
    m_FreeHead = m_Next[id];
    return id;
}

void IndexAllocator::Free(int32_t id)
{
    if (id <= 0 || size_t(id) >= m_Next.size() || id == m_FreeHead)
    {
        ErrorStringFormat("IndexAllocator: cannot free ID %d", id);
        return;
    }
    m_Next[id] = m_FreeHead;
    m_FreeHead = id;
}
