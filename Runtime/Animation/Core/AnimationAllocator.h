#pragma once
// The one allocation interface of the animation core: every record is made through one and released
// through the same one. Blobs use a block allocator (never frees singly), per-instance records a
// labelled heap.
#include <cstddef>
#include <cstdint>
#include <new>

class AnimationAllocator
{
public:
    // size bytes at a power-of-two alignment; null when no memory is left.
    virtual void* Allocate(size_t size, size_t align) = 0;
    virtual void Deallocate(void* address) = 0;

    static void DeallocateIfNotNull(void* address, AnimationAllocator& allocator)
    {
        if (address != nullptr)
            allocator.Deallocate(address);
    }

protected:
    ~AnimationAllocator() = default;
};

// Records and arrays are sized and aligned from their types: a record stated as "words and
// pointers, alignment 4" holds 64-bit pointers here and needs their alignment.
constexpr size_t AnimationAlignment(size_t stated, size_t natural) { return stated > natural ? stated : natural; }

// One default-constructed record, or null when the allocator has no memory.
template<typename T>
T* AllocateAnimationRecord(AnimationAllocator& allocator, size_t statedAlign = 4)
{
    void* p = allocator.Allocate(sizeof(T), AnimationAlignment(statedAlign, alignof(T)));
    return p != nullptr ? new (p) T() : nullptr;
}

// count uninitialised elements; null for a count of 0 or when the allocator has no memory. The size is
// computed in 64 bits from a 32-bit count, so it cannot wrap.
template<typename T>
T* AllocateAnimationArray(AnimationAllocator& allocator, uint32_t count, size_t statedAlign = 4)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(allocator.Allocate(static_cast<size_t>(count) * sizeof(T), AnimationAlignment(statedAlign, alignof(T))));
}
