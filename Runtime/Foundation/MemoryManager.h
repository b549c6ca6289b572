#pragma once
// The labelled allocation entry points. Every engine allocation goes through these (or the global
// operator new/delete, which use label NewDelete).
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/MemoryLabels.h"

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1, // the caller accepts null: no out-of-memory report
};

void* MallocWithLabel(size_t size, size_t align, MemoryLabel label, int options, const char* file, int line);
void* CallocWithLabel(size_t count, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line);
void* ReallocWithLabel(void* ptr, size_t size, size_t align, MemoryLabel label, int options, const char* file, int line);
void FreeWithLabel(void* ptr, MemoryLabel label);
// Storage behind the labelled placement new; flag is ignored.
void* NewWithLabel(size_t size, MemoryLabel label, bool flag, size_t align, const char* file, int line);
void FreeByOwner(void* ptr);

// Sets up temporary memory for the calling thread (and, on the main thread, the default heaps).
void InitializeMemory();

// The process-wide memory manager (interim declaration: the labelled heaps fill it out).
class MemoryManager
{
public:
    // Every thread that uses temporary memory calls this once; 0 picks the default block size.
    void ThreadInitialize(uint32_t tempSize);
    void ThreadCleanup();
    void FrameMaintenance(bool cleanup);
};
MemoryManager& GetMemoryManager();

#define KAVRA_MALLOC(label, size) MallocWithLabel((size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define KAVRA_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define KAVRA_MALLOC_NULL(label, size) MallocWithLabel((size), 16, (label), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
#define KAVRA_REALLOC(label, ptr, size) ReallocWithLabel((ptr), (size), 16, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define KAVRA_REALLOC_ALIGNED(label, ptr, size, align) ReallocWithLabel((ptr), (size), (align), (label), kAllocateOptionNone, __FILE__, __LINE__)
#define KAVRA_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Labelled object construction: KAVRA_NEW(Foo, kMemDefault)(args...), destroyed with KAVRA_DELETE.
#define KAVRA_NEW(type, label) new (NewWithLabel(sizeof(type), (label), true, alignof(type) < 16 ? 16 : alignof(type), __FILE__, __LINE__)) type
template<typename T>
inline void KavraDeleteWithLabel(T* ptr, MemoryLabel label)
{
    if (ptr == nullptr)
        return;
    ptr->~T();
    FreeWithLabel((void*)ptr, label);
}
#define KAVRA_DELETE(ptr, label) do { KavraDeleteWithLabel((ptr), (label)); (ptr) = nullptr; } while (0)
