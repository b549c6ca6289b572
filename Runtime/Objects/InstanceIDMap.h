#pragma once
// The process-wide map from instance ID to live object: open addressing over a power-of-two bucket
// array with triangular probing, empty key -1 and deleted key -2 (neither is ever a valid ID, since
// IDs are even), Robert Jenkins' 32-bit integer hash, doubling at half load and shrinking under 20 %.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/MemoryManager.h"

class Object;

// Robert Jenkins' six-step 32-bit integer mix.
inline uint32_t JenkinsIntegerHash(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

struct InstanceIDHash
{
    size_t operator()(int32_t id) const { return JenkinsIntegerHash((uint32_t)id); }
};

// Bucket arrays of the object maps carry a label like every engine allocation, 16-byte aligned.
template<typename T, MemoryLabel Label>
class ObjectMapAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    template<typename U>
    struct rebind
    {
        typedef ObjectMapAllocator<U, Label> other;
    };

    ObjectMapAllocator() = default;
    template<typename U>
    ObjectMapAllocator(const ObjectMapAllocator<U, Label>&) {}

    pointer address(reference x) const { return &x; }
    const_pointer address(const_reference x) const { return &x; }
    pointer allocate(size_type n, const void* = nullptr)
    {
        return static_cast<pointer>(MallocWithLabel(n * sizeof(T), alignof(T) < 16 ? 16 : alignof(T), Label,
                                                    kAllocateOptionNone, __FILE__, __LINE__));
    }
    void deallocate(pointer p, size_type) { FreeWithLabel(p, Label); }
    size_type max_size() const { return size_t(-1) / sizeof(T); }
    void construct(pointer p, const T& value) { new (p) T(value); }
    void destroy(pointer p) { p->~T(); }
    template<typename U>
    bool operator==(const ObjectMapAllocator<U, Label>&) const { return true; }
    template<typename U>
    bool operator!=(const ObjectMapAllocator<U, Label>&) const { return false; }
};

constexpr int32_t kInstanceIDMapEmptyKey = -1;
constexpr int32_t kInstanceIDMapDeletedKey = -2;
// Created this large so that loading an ordinary scene never rehashes.
constexpr size_t kInstanceIDMapInitialBuckets = 131072;

typedef google::dense_hash_map<int32_t, Object*, InstanceIDHash, std::equal_to<int32_t>,
                               ObjectMapAllocator<std::pair<const int32_t, Object*>, kMemSTL>>
    InstanceIDMapBase;

class InstanceIDMap : public InstanceIDMapBase
{
public:
    // bucketCount is rounded up to a power of two of at least 32.
    explicit InstanceIDMap(size_t bucketCount = kInstanceIDMapInitialBuckets);
};

// Also used by other ID-keyed tables (the asset collector's ID-to-index map).
typedef google::dense_hash_map<int32_t, int32_t, InstanceIDHash, std::equal_to<int32_t>,
                               ObjectMapAllocator<std::pair<const int32_t, int32_t>, kMemSTL>>
    InstanceIDToIndexMap;
