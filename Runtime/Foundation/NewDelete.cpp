// The global allocation operators. Linked into every executable, so they also serve every C++
// library loaded into the process, from the first static initialiser to the last destructor.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Runtime/Foundation/MemoryManager.h"

static void* NewOrAbort(std::size_t size, const char* file)
{
    void* p = MallocWithLabel(size == 0 ? 4 : size, 16, kMemNewDelete, kAllocateOptionNone, file, 0);
    if (p == nullptr)
        abort(); // the out-of-memory report has been written; callers of the throwing form never see null
    return p;
}

void* operator new(std::size_t size) { return NewOrAbort(size, "Overloaded New"); }
void* operator new[](std::size_t size) { return NewOrAbort(size, "Overloaded New[]"); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    void* p = MallocWithLabel(size == 0 ? 4 : size, (size_t)align, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
    if (p == nullptr)
        abort();
    return p;
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return MallocWithLabel(size, (size_t)align, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t& t) noexcept
{
    return operator new(size, align, t);
}

void operator delete(void* p) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete(void* p, const std::nothrow_t&) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete(void* p, std::size_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, std::size_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete(void* p, std::align_val_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeWithLabel(p, kMemNewDelete); }
