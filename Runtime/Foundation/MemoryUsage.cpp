/*
 * Forwards the total to the memory manager, creating it if needed.
 */
#include "Runtime/Foundation/MemoryUsage.h"

#include "Runtime/Foundation/MemoryManager.h"

size_t GetTotalAllocatedMemory()
{
    return GetMemoryManager().GetTotalAllocatedMemory();
}
