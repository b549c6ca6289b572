/*
 * Gives each allocator an identifier from one atomic counter that starts at 16.
 */
#include "Runtime/Foundation/Allocator.h"

namespace
{
std::atomic<int32_t> s_NextAllocatorIdentifier{16};
}

Allocator::Allocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(s_NextAllocatorIdentifier.fetch_add(1, std::memory_order_relaxed))
{
}
