#pragma once
// A standard-container allocator that takes single nodes from one FixedSizeMemoryPool (bubbles of
// 0x4000 bytes, label PoolAlloc), for the maps and lists that loading fills with thousands of
// entries. The pool is made on the first node request, sized for that node; anything else (arrays,
// other sizes) comes from the labelled heap. The pool holder must outlive the container.
#include <cstddef>
#include <cstdlib>
#include <type_traits>

#include "Runtime/Foundation/FixedSizeMemoryPool.h"
#include "Runtime/Foundation/MemoryManager.h"

class NodePool
{
public:
    explicit NodePool(const char* name) : m_Name(name) {}
    ~NodePool() { KAVRA_DELETE(m_Pool, kMemPoolAlloc); }
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    void* Allocate(size_t size)
    {
        if (m_Pool == nullptr)
            m_Pool = KAVRA_NEW(FixedSizeMemoryPool, kMemPoolAlloc)(true, m_Name, (int)RoundUp(size), 0x4000, kMemPoolAlloc);
        if (size <= (size_t)m_Pool->GetBlockSize())
            return m_Pool->Allocate((int)size);
        return nullptr;
    }
    bool Owns(size_t size) const { return m_Pool != nullptr && size <= (size_t)m_Pool->GetBlockSize(); }
    void Deallocate(void* block) { m_Pool->Deallocate(block); }
    // Gives every bubble back once the containers using the pool hold no node: a loaded level's
    // thousands of entries would otherwise stay reserved until the next load.
    void Release()
    {
        KAVRA_DELETE(m_Pool, kMemPoolAlloc);
        m_Pool = nullptr;
    }

private:
    static size_t RoundUp(size_t size)
    {
        const size_t unit = sizeof(void*);
        return size < unit ? unit : (size + unit - 1) / unit * unit;
    }
    const char* m_Name;
    FixedSizeMemoryPool* m_Pool = nullptr;
};

template<typename T>
class NodePoolAllocator
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;
    template<typename U>
    struct rebind
    {
        using other = NodePoolAllocator<U>;
    };

    explicit NodePoolAllocator(NodePool* pool) noexcept : m_Pool(pool) {}
    template<typename U>
    NodePoolAllocator(const NodePoolAllocator<U>& other) noexcept : m_Pool(other.GetPool()) {}

    T* allocate(size_t n)
    {
        if (n == 1 && alignof(T) <= alignof(void*))
        {
            if (void* block = m_Pool->Allocate(sizeof(T)))
                return static_cast<T*>(block);
        }
        void* p = MallocWithLabel(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), kMemPoolAlloc, kAllocateOptionNone,
                                  __FILE__, __LINE__);
        if (p == nullptr)
            abort();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n == 1 && alignof(T) <= alignof(void*) && m_Pool->Owns(sizeof(T)))
            m_Pool->Deallocate(p);
        else
            FreeWithLabel(p, kMemPoolAlloc);
    }

    NodePool* GetPool() const { return m_Pool; }
    template<typename U>
    bool operator==(const NodePoolAllocator<U>& other) const { return m_Pool == other.GetPool(); }
    template<typename U>
    bool operator!=(const NodePoolAllocator<U>& other) const { return m_Pool != other.GetPool(); }

private:
    NodePool* m_Pool;
};
