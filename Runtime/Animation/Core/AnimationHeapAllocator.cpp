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
