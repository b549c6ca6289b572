#pragma once
// One node of the description of a stored layout: name, type name, byte size, meta flags and the
// children in transfer order. The root describes a whole object.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "Runtime/Foundation/MemoryManager.h"

// Allocates nodes and their strings under the "TypeTree" label, 16-byte aligned.
template<class T>
struct TypeTreeAllocator
{
    using value_type = T;
    TypeTreeAllocator() noexcept {}
    template<class U>
    TypeTreeAllocator(const TypeTreeAllocator<U>&) noexcept {}
    T* allocate(size_t count)
    {
        void* p = MallocWithLabel(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, kMemTypeTree, kAllocateOptionNone, __FILE__, __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, kMemTypeTree); }
    template<class U>
    bool operator==(const TypeTreeAllocator<U>&) const noexcept { return true; }
    template<class U>
    bool operator!=(const TypeTreeAllocator<U>&) const noexcept { return false; }
};

using TypeTreeString = std::basic_string<char, std::char_traits<char>, TypeTreeAllocator<char>>;

class TypeTree
{
public:
    using TypeTreeList = std::list<TypeTree, TypeTreeAllocator<TypeTree>>;
    using iterator = TypeTreeList::iterator;
    using const_iterator = TypeTreeList::const_iterator;

    TypeTree() {}
    // Copies every member and the children deeply; the copy's children point at the copy, the
    // copy's own father link is taken over unchanged.
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);
    // Out of line, like ClearChildren: the node list's destruction is then compiled once, with the
    // library's optimisation, rather than wherever a tree goes out of scope (test code is built
    // without optimisation, and the linker keeps the first copy of an inline function it sees).
    ~TypeTree();

    // Destroys every child, depth first.
    void ClearChildren();
    // Appends a default node whose father is this one.
    TypeTree& AddChild();

    TypeTreeList m_Children;
    TypeTree* m_Father = nullptr;
    TypeTreeString m_Type;
    TypeTreeString m_Name;
    int32_t m_ByteSize = -1;
    int32_t m_Index = -1;
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    uint32_t m_MetaFlag = 0;
    int32_t m_ByteOffset = -1;
    void* m_DirectPtr = nullptr;

private:
    void AdoptChildren();
};
