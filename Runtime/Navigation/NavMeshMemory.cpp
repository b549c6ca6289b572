/*
 * Forwards each hook to the labelled memory manager; a block must be freed under the label it was
 * taken with, so temporary blocks go back through NavMeshFreeTemp and the others through
 * NavMeshFree.
 */
#include "Runtime/Navigation/NavMeshMemory.h"

#include "Runtime/Foundation/MemoryManager.h"

void* NavMeshAllocate(size_t size)
{
    return MallocWithLabel(size, 16, kMemNavigation, kAllocateOptionNone, "", 0);
}

void* NavMeshReallocate(void* block, size_t size)
{
    return ReallocWithLabel(block, size, 16, kMemNavigation, kAllocateOptionNone, "", 0);
}

void NavMeshFree(void* block)
{
    FreeWithLabel(block, kMemNavigation);
}

void* NavMeshAllocateTemp(size_t size)
{
    return MallocWithLabel(size, 16, kMemTempAlloc, kAllocateOptionNone, "", 0);
}

void NavMeshFreeTemp(void* block)
{
    FreeWithLabel(block, kMemTempAlloc);
}
