#pragma once
// Standard-container allocator bound to one memory label, so container nodes and string storage
// carry a label like every other engine allocation.
#include <cstddef>
#include <cstdlib>

#include "Runtime/Foundation/MemoryManager.h"

template<typename T, MemoryLabel Label = kMemSTL>
class LabelledStlAllocator
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;
    template<typename U>
    struct rebind
    {
        using other = LabelledStlAllocator<U, Label>;
    };

    static constexpr MemoryLabel kLabel = Label;

    LabelledStlAllocator() noexcept = default;
    template<typename U>
    LabelledStlAllocator(const LabelledStlAllocator<U, Label>&) noexcept {}

    T* allocate(std::size_t n)
    {
        // Containers cannot take null: like operator new, a failure ends the process after the report.
        std::size_t bytes = n > SIZE_MAX / sizeof(T) ? SIZE_MAX : n * sizeof(T);
        void* p = MallocWithLabel(bytes, alignof(T) < 16 ? 16 : alignof(T), Label, kAllocateOptionNone, __FILE__, __LINE__);
        if (p == nullptr)
            abort();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { FreeWithLabel(p, Label); }

    template<typename U>
    bool operator==(const LabelledStlAllocator<U, Label>&) const noexcept { return true; }
    template<typename U>
    bool operator!=(const LabelledStlAllocator<U, Label>&) const noexcept { return false; }
};
