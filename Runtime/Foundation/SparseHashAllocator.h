/*
 * Adapts the labelled memory functions to the allocator interface that the containers expect. It
 * has no state: type and label are template arguments, so any copy or rebound form with the same
 * label can stand in for another.
 */
#pragma once
// Labelled allocator for the sparsehash containers, which want the older allocator interface
// (pointer and reference typedefs, rebind). Every bucket array is allocated with the label.
#include <cstddef>
#include <new>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

template<typename T, MemoryLabel Label>
class SparseHashAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;

    // Lets a container that was given an allocator for one type obtain one for another type under
    // the same label.
    template<typename U>
    struct rebind
    {
        typedef SparseHashAllocator<U, Label> other;
    };

    SparseHashAllocator() = default;
    template<typename U>
    SparseHashAllocator(const SparseHashAllocator<U, Label>&) {}

    pointer address(reference x) const { return &x; }
    const_pointer address(const_reference x) const { return &x; }

    pointer allocate(size_type n, const void* = nullptr)
    {
        // Checked before the multiplication below, which would otherwise wrap and yield a block
        // far too small. Callers get null, not an exception.
        if (n > max_size())
        {
            ErrorString("Hash table bucket array too large");
            return nullptr;
        }
        // Alignment is at least 16: a 4-byte type gets 16, a type aligned to 32 keeps 32.
        return static_cast<pointer>(MallocWithLabel(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), Label,
                                                    kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(pointer p, size_type) { FreeWithLabel(p, Label); }
    size_type max_size() const { return size_t(-1) / sizeof(T); }

    // Construction is separate from allocation: allocate returns raw memory, and destroy ends an
    // object without freeing it.
    void construct(pointer p, const T& value) { new (p) T(value); }
    void destroy(pointer p) { p->~T(); }

    // Always equal, so memory taken through one instance may be released through another.
    template<typename U>
    bool operator==(const SparseHashAllocator<U, Label>&) const { return true; }
    template<typename U>
    bool operator!=(const SparseHashAllocator<U, Label>&) const { return false; }
};
