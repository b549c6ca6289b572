#pragma once
// Per-cell, per-direction cache of particle collision ray results. Particles close together and
// travelling the same way tend to hit the same surface, so a cached hit is reused instead of
// casting again. Cells are voxelSize wide and four times as tall. Cells are keyed by hash alone:
// two cells whose 64-bit keys collide share one entry.
#include <cstddef>
#include <cstdint>
#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/SparseHashAllocator.h"

struct CollisionVoxelKey
{
    uint32_t low;
    uint32_t high;

    bool operator==(const CollisionVoxelKey& o) const { return low == o.low && high == o.high; }
    bool operator!=(const CollisionVoxelKey& o) const { return !(*this == o); }
};

// 0/1: +x/-x, 2/3: +y/-y, 4/5: +z/-z by the dominant component; ties go to x, then y.
int CollisionVoxelDirectionIndex(const float direction[3]);
// The key of the cell holding position and of the direction's class.
CollisionVoxelKey ComputeCollisionVoxelKey(const float position[3], const float direction[3], float voxelSize);
// The key of given cell coordinates (already divided and floored) and a direction index.
CollisionVoxelKey CollisionVoxelKeyFromCell(const float cell[3], int directionIndex);

class CollisionVoxelCache
{
public:
    CollisionVoxelCache();

    // Copies out the cached plane (4 words, bit for bit) and the hit's collider and body instance
    // IDs and returns true when the cell and direction are cached; otherwise returns false and
    // leaves the outputs untouched.
    bool Lookup(const float position[3], const float direction[3], float outPlane[4], int& outColliderInstanceID,
                int& outBodyInstanceID, float voxelSize) const;
    // Caches the result for the cell and direction, overwriting an earlier one. Returns false only
    // for the one cell whose key is reserved for empty slots (a position at the float limit).
    bool Insert(const float position[3], const float direction[3], const float plane[4], int colliderInstanceID,
                int bodyInstanceID, float voxelSize);

    size_t GetEntryCount() const { return m_Map.size(); }
    size_t GetBucketCount() const { return m_Map.bucket_count(); }

    static CollisionVoxelKey GetEmptyKey();

    struct Entry
    {
        float plane[4];
        int32_t colliderInstanceID;
        int32_t bodyInstanceID;
    };

private:
    struct KeyHash
    {
        size_t operator()(const CollisionVoxelKey& key) const { return key.high; }
    };
    typedef std::pair<const CollisionVoxelKey, Entry> Pair;
    typedef google::dense_hash_map<CollisionVoxelKey, Entry, KeyHash, std::equal_to<CollisionVoxelKey>,
                                   SparseHashAllocator<Pair, kMemSTL>>
        Map;

    Map m_Map;
};
