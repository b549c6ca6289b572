#include "Runtime/Foundation/SystemMalloc.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
constexpr size_t kPrefix = 16;
std::atomic<size_t> s_FailureThreshold{0};

bool RefusedForTest(size_t size)
{
    size_t limit = s_FailureThreshold.load(std::memory_order_relaxed);
    return limit != 0 && size > limit;
}
}

void SetSystemMallocFailureThreshold(size_t bytes)
{
    s_FailureThreshold.store(bytes, std::memory_order_relaxed);
}

void* SystemMalloc(size_t size)
{
    if (size > SIZE_MAX - kPrefix || RefusedForTest(size))
        return nullptr;
    char* raw = static_cast<char*>(malloc(size + kPrefix));
    if (raw == nullptr)
        return nullptr;
    *reinterpret_cast<size_t*>(raw) = size;
    return raw + kPrefix;
}

void* SystemCalloc(size_t count, size_t size)
{
    if (size != 0 && count > (SIZE_MAX - kPrefix) / size)
        return nullptr;
    size_t total = count * size;
    if (RefusedForTest(total))
        return nullptr;
    char* raw = static_cast<char*>(calloc(1, total + kPrefix));
    if (raw == nullptr)
        return nullptr;
    *reinterpret_cast<size_t*>(raw) = total;
    return raw + kPrefix;
}

void* SystemRealloc(void* ptr, size_t size)
{
    if (ptr == nullptr)
        return SystemMalloc(size);
    if (size > SIZE_MAX - kPrefix || RefusedForTest(size))
        return nullptr;
    char* raw = static_cast<char*>(realloc(static_cast<char*>(ptr) - kPrefix, size + kPrefix));
    if (raw == nullptr)
        return nullptr;
    *reinterpret_cast<size_t*>(raw) = size;
    return raw + kPrefix;
}

void SystemFree(void* ptr)
{
    if (ptr == nullptr)
        return;
    free(static_cast<char*>(ptr) - kPrefix);
}

size_t SystemMallocSize(const void* ptr)
{
    return ptr ? *reinterpret_cast<const size_t*>(static_cast<const char*>(ptr) - kPrefix) : 0;
}

void* SystemMallocPopulated(size_t size)
{
    if (size > SIZE_MAX - kPrefix || RefusedForTest(size))
        return nullptr;
    void* raw = mmap(nullptr, size + kPrefix, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    *static_cast<size_t*>(raw) = size;
    return static_cast<char*>(raw) + kPrefix;
}

void SystemFreePopulated(void* ptr)
{
    if (ptr == nullptr)
        return;
    char* raw = static_cast<char*>(ptr) - kPrefix;
    munmap(raw, *reinterpret_cast<size_t*>(raw) + kPrefix);
}

void SystemPopulatePages(void* data, size_t bytes)
{
    const uintptr_t pageMask = (uintptr_t)sysconf(_SC_PAGESIZE) - 1;
    const uintptr_t begin = ((uintptr_t)data + pageMask) & ~pageMask;
    const uintptr_t end = ((uintptr_t)data + bytes) & ~pageMask;
    if (data != nullptr && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}
