#pragma once
// Recycling source of small positive integer IDs: 1, 2, 3, ... and, once IDs are freed, the most
// recently freed first. 0 is never handed out, so users take 0 as "no ID". No locks.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"

class IndexAllocator
{
public:
    IndexAllocator();

    int32_t Allocate();
    // An ID that was never handed out, or that is already the next to be handed out, is refused
    // with an error: freeing it would give one ID to two owners.
    void Free(int32_t id);

private:
    // The free IDs form a chain from the free head through the table (m_Next[id] = next free ID);
    // a head equal to the table size means the chain is used up and the table grows.
    dynamic_array<int32_t> m_Next;
    int32_t m_FreeHead;
};
