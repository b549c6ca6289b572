// The global allocation operators. Linked into every executable, so they also serve every C++
// library loaded into the process, from the first static initialiser to the last destructor,
// on any thread. Everything goes to label NewDelete.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/MemoryReports.h"

namespace
{
// Callers of the throwing forms never see null: after the out-of-memory report the process ends.
[[noreturn]] __attribute__((noinline, cold)) void OutOfMemoryAbort(std::size_t size, std::size_t align, const char* file)
{
    // Before set-up and after teardown the manager reports nothing itself.
    if (!GetMemoryManager().IsActive())
        ReportOutOfMemory(size, align, kMemNewDelete, 0, file);
    fflush(stdout);
    abort();
}

inline void* NewOrAbort(std::size_t size, std::size_t align, const char* file)
{
    if (size == 0)
        size = 4;
    void* p = GetMemoryManager().Allocate(size, align, kMemNewDelete, kAllocateOptionNone, file, 0);
    if (__builtin_expect(p == nullptr, 0))
        OutOfMemoryAbort(size, align, file);
    return p;
}

inline void* NewOrNull(std::size_t size, std::size_t align, const char* file)
{
    return GetMemoryManager().Allocate(size, align, kMemNewDelete, kAllocateOptionNone, file, 0);
}

inline void Delete(void* p)
{
    GetMemoryManager().Deallocate(p, kMemNewDelete);
}
}

void* operator new(std::size_t size) { return NewOrAbort(size, 16, "Overloaded New"); }
void* operator new[](std::size_t size) { return NewOrAbort(size, 16, "Overloaded New[]"); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size, 16, "Overloaded New"); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewOrNull(size, 16, "Overloaded New[]"); }
void* operator new(std::size_t size, std::align_val_t align) { return NewOrAbort(size, (std::size_t)align, "Overloaded New"); }
void* operator new[](std::size_t size, std::align_val_t align) { return NewOrAbort(size, (std::size_t)align, "Overloaded New[]"); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, (std::size_t)align, "Overloaded New");
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, (std::size_t)align, "Overloaded New[]");
}

void operator delete(void* p) noexcept { Delete(p); }
void operator delete[](void* p) noexcept { Delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete(void* p, std::size_t) noexcept { Delete(p); }
void operator delete[](void* p, std::size_t) noexcept { Delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete(void* p, const std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete[](void* p, const std::align_val_t, const std::nothrow_t&) noexcept { Delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Delete(p); }
