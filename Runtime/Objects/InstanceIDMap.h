#pragma once
// The process-wide map from instance ID to live object: open addressing over a power-of-two bucket
// array with triangular probing, empty key -1 and deleted key -2 (neither is ever a valid ID, since
// IDs are even), Robert Jenkins' 32-bit integer hash, doubling at half load and shrinking under 20 %.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/SparseHashAllocator.h"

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

constexpr int32_t kInstanceIDMapEmptyKey = -1;
constexpr int32_t kInstanceIDMapDeletedKey = -2;
// Created this large so that loading an ordinary scene never rehashes.
constexpr size_t kInstanceIDMapInitialBuckets = 131072;

// Bucket arrays carry label STL, 16-byte aligned.
typedef google::dense_hash_map<int32_t, Object*, InstanceIDHash, std::equal_to<int32_t>,
                               SparseHashAllocator<std::pair<const int32_t, Object*>, kMemSTL>>
    InstanceIDMapBase;

class InstanceIDMap : public InstanceIDMapBase
{
public:
    // bucketCount is rounded up to a power of two of at least 32.
    explicit InstanceIDMap(size_t bucketCount = kInstanceIDMapInitialBuckets);
};

// Also used by other ID-keyed tables (the asset collector's ID-to-index map).
typedef google::dense_hash_map<int32_t, int32_t, InstanceIDHash, std::equal_to<int32_t>,
                               SparseHashAllocator<std::pair<const int32_t, int32_t>, kMemSTL>>
    InstanceIDToIndexMap;
