// Interim: labels are accepted and every block goes to the system allocator.
// The labelled heaps replace this file.
#include "Runtime/Foundation/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* MallocWithLabel(size_t size, size_t align, MemoryLabel, int, const char*, int)
{
    if (align < 16)
        align = 16;
    void* p = nullptr;
    if (posix_memalign(&p, align, size ? size : 1) != 0)
        return nullptr;
    return p;
}

void* CallocWithLabel(size_t count, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    void* p = MallocWithLabel(count * size, align, label, options, file, line);
    if (p)
        memset(p, 0, count * size);
    return p;
}

void* ReallocWithLabel(void* ptr, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line)
{
    if (!ptr)
        return MallocWithLabel(size, align, label, options, file, line);
    void* n = MallocWithLabel(size, align, label, options, file, line);
    if (!n)
        return nullptr;
    size_t old = malloc_usable_size(ptr);
    memcpy(n, ptr, old < size ? old : size);
    free(ptr);
    return n;
}

void FreeWithLabel(void* ptr, MemoryLabel) { free(ptr); }
void FreeByOwner(void* ptr) { free(ptr); }

void* NewWithLabel(size_t size, MemoryLabel label, bool, size_t align, const char* file, int line)
{
    return MallocWithLabel(size, align, label, 0, file, line);
}

void InitializeMemory() {}

void MemoryManager::ThreadInitialize(uint32_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}
