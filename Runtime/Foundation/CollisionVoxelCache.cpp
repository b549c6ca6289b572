/*
 * Remembers collision results, a plane and two instance IDs, per voxel of space and main
 * direction. Insert and Lookup derive the key the same way, so a result is found again only with
 * the same voxelSize. The map holds the 64-bit key and not the cell itself, so cells whose keys
 * coincide share one entry.
 */
#include "Runtime/Foundation/CollisionVoxelCache.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/HashFunctions.h"

namespace
{
const uint64_t kCollisionVoxelSeed = 0xdeadbeef186726feull;
}

static_assert(sizeof(std::pair<const CollisionVoxelKey, CollisionVoxelCache::Entry>) == 32,
              "an entry is the key, a plane and two instance IDs: 32 bytes");

// Picks the axis with the largest magnitude, then its sign: (0.2, -0.9, 0.1) gives 3. Ties go to x
// before y before z, and a zero vector gives 1.
int CollisionVoxelDirectionIndex(const float d[3])
{
    const float ax = std::fabs(d[0]);
    const float ay = std::fabs(d[1]);
    const float az = std::fabs(d[2]);
    if (ax >= ay && ax >= az)
        return d[0] > 0.0f ? 0 : 1;
    if (ay >= az)
        return d[1] > 0.0f ? 2 : 3;
    return d[2] > 0.0f ? 4 : 5;
}

CollisionVoxelKey CollisionVoxelKeyFromCell(const float cell[3], int directionIndex)
{
    const uint64_t h = MurmurHash64A(cell, 12, kCollisionVoxelSeed);
    CollisionVoxelKey key;
    // The index is 0 to 5, so it alters only the low three bits and gives the six directions of
    // one cell six different keys.
    key.low = uint32_t(h) ^ uint32_t(directionIndex);
    key.high = uint32_t(h >> 32);
    return key;
}

CollisionVoxelKey ComputeCollisionVoxelKey(const float p[3], const float d[3], float voxelSize)
{
    // Cells are four times as tall in y. With voxelSize 0.5, (1.2, 3.0, -0.1) falls in cell (2, 1,
    // -1); floor keeps the cells on both sides of zero the same size.
    const float cell[3] = {std::floor(p[0] / voxelSize), std::floor(p[1] / (4.0f * voxelSize)), std::floor(p[2] / voxelSize)};
    return CollisionVoxelKeyFromCell(cell, CollisionVoxelDirectionIndex(d));
}

// Hashes a cell at the far end of the float range. A real cell could still hash to this value,
// which is why Lookup and Insert both test for it.
CollisionVoxelKey CollisionVoxelCache::GetEmptyKey()
{
    const float cell[3] = {FLT_MAX, FLT_MAX / 4.0f, FLT_MAX};
    return CollisionVoxelKeyFromCell(cell, 0);
}

CollisionVoxelCache::CollisionVoxelCache()
{
    // No deleted-slot key: entries are never removed one by one.
    m_Map.set_empty_key(GetEmptyKey());
}

bool CollisionVoxelCache::Lookup(const float position[3], const float direction[3], float outPlane[4],
                                 int& outColliderInstanceID, int& outBodyInstanceID, float voxelSize) const
{
    const CollisionVoxelKey key = ComputeCollisionVoxelKey(position, direction, voxelSize);
    // Insert never stores this key, so it counts as a miss. On a miss the output arguments stay
    // untouched.
    if (key == m_Map.empty_key())
        return false;
    Map::const_iterator it = m_Map.find(key);
    if (it == m_Map.end())
        return false;
    std::memcpy(outPlane, it->second.plane, sizeof(it->second.plane));
    outColliderInstanceID = it->second.colliderInstanceID;
    outBodyInstanceID = it->second.bodyInstanceID;
    return true;
}

bool CollisionVoxelCache::Insert(const float position[3], const float direction[3], const float plane[4],
                                 int colliderInstanceID, int bodyInstanceID, float voxelSize)
{
    const CollisionVoxelKey key = ComputeCollisionVoxelKey(position, direction, voxelSize);
    // The empty-slot key cannot be stored: the table would lose the entry and miscount.
    if (key == m_Map.empty_key())
        return false;
    // Room for one more entry first, as for a new key, even when the key turns out to be present.
    m_Map.resize(m_Map.size() + 1);
    // Finds or creates the entry; a repeated key is overwritten, so the latest result wins.
    Entry& entry = m_Map[key];
    std::memcpy(entry.plane, plane, sizeof(entry.plane));
    entry.colliderInstanceID = colliderInstanceID;
    entry.bodyInstanceID = bodyInstanceID;
    return true;
}
