/*
 * Tests a hash table that caches a plane and two integers per voxel cell and dominant direction.
 * Insert and Lookup both take a position, a direction and a voxel size, from which the key is
 * computed, so any point in the same cell with the same direction class finds the entry. The
 * bucket count doubles when an insert finds the table half full. One key value marks empty buckets
 * and is refused as an entry.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "Runtime/Foundation/CollisionVoxelCache.h"
#include "Runtime/Foundation/HashFunctions.h"

namespace
{
struct V3
{
    float v[3];
};
} // namespace

TEST(CollisionVoxelCache, KeyIsTheCellHashWithTheDirectionInTheLowHalf)
{
    const float p[3] = {2.5f, 9.0f, -0.5f};
    const float d[3] = {0.1f, 0.2f, -0.9f};
    // The position is divided by the cell size and floored, with cells four times as tall in y:
    // 2.5 gives 2, 9.0 / 4 = 2.25 gives 2, and -0.5 gives -1. The hash covers these three floats,
    // 12 bytes.
    const float cell[3] = {2.0f, 2.0f, -1.0f};
    const uint64_t h = MurmurHash64A(cell, 12, 0xdeadbeef186726feull);
    const CollisionVoxelKey key = ComputeCollisionVoxelKey(p, d, 1.0f);
    // The direction's largest component is -0.9 in z, which is index 5. It is XORed into the low
    // half alone.
    EXPECT_EQ(key.low, uint32_t(h) ^ 5u);
    EXPECT_EQ(key.high, uint32_t(h >> 32));
}

TEST(CollisionVoxelCache, DirectionIndexTable)
{
    struct Case
    {
        V3 d;
        int index;
    };
    // The index is twice the dominant axis, plus one when that component is not positive. On equal
    // magnitudes x wins over y and y over z, so (0.5, 1, 1) gives 2. The zero vector falls to x
    // and counts as not positive, hence 1. In the last case 0.31 just beats 0.3, giving +z.
    const Case cases[] = {
        {{{1, 0, 0}}, 0},     {{{-1, 0, 0}}, 1},     {{{0, 1, 0}}, 2},      {{{0, -1, 0}}, 3},
        {{{0, 0, 1}}, 4},     {{{0, 0, -1}}, 5},     {{{1, 1, 0.5f}}, 0},   {{{-1, 1, 0.5f}}, 1},
        {{{0.5f, 1, 1}}, 2},  {{{0.5f, -1, 1}}, 3},  {{{0, 0, 0}}, 1},      {{{0.2f, -0.3f, 0.31f}}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionVoxelDirectionIndex(c.d.v), c.index) << c.d.v[0] << "," << c.d.v[1] << "," << c.d.v[2];
}

TEST(CollisionVoxelCache, SameCellAndDirectionClassShareAKey)
{
    // Cells are 0.5 wide and 2 tall. Heights 0.05 and 1.99 therefore share cell 0, while 2.01 lies
    // in cell 1. Both dirA and dirB have +x as their largest component.
    const float v = 0.5f;
    const float a[3] = {0.01f, 0.05f, 0.2f};
    const float b[3] = {0.49f, 1.99f, 0.3f}; // cells are four times taller than wide
    const float c[3] = {0.01f, 2.01f, 0.2f}; // the next cell up
    const float dirA[3] = {0.9f, 0.1f, 0.0f};
    const float dirB[3] = {0.5f, -0.4f, 0.4f};
    const float dirFlipped[3] = {-0.9f, 0.1f, 0.0f};
    EXPECT_EQ(ComputeCollisionVoxelKey(a, dirA, v), ComputeCollisionVoxelKey(b, dirB, v));
    EXPECT_NE(ComputeCollisionVoxelKey(a, dirA, v), ComputeCollisionVoxelKey(a, dirFlipped, v));
    EXPECT_NE(ComputeCollisionVoxelKey(a, dirA, v), ComputeCollisionVoxelKey(c, dirA, v));
    // Negative coordinates floor downwards: -0.1 and 0.1 lie in different cells.
    const float neg[3] = {-0.1f, 0.05f, 0.2f};
    EXPECT_NE(ComputeCollisionVoxelKey(a, dirA, v), ComputeCollisionVoxelKey(neg, dirA, v));
}

TEST(CollisionVoxelCache, LookupMissLeavesOutputsAlone)
{
    CollisionVoxelCache cache;
    const float p[3] = {1, 2, 3};
    const float d[3] = {0, 0, 1};
    // Recognisable values, so that a miss writing to any checked output shows up.
    float plane[4] = {7, 7, 7, 7};
    int value = 9;
    int integer = 11;
    EXPECT_FALSE(cache.Lookup(p, d, plane, value, integer, 1.0f));
    EXPECT_EQ(plane[0], 7.0f);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(integer, 11);
}

TEST(CollisionVoxelCache, InsertTwiceKeepsOneEntryWithTheSecondValues)
{
    CollisionVoxelCache cache;
    const float p[3] = {1, 2, 3};
    const float d[3] = {0, 0, 1};
    const float first[4] = {0, 1, 0, -2};
    uint32_t nanBits = 0x7fc01234u; // planes come back bit for bit
    float second[4] = {1, 0, 0, 0};
    std::memcpy(&second[3], &nanBits, 4);
    EXPECT_TRUE(cache.Insert(p, d, first, 5, 100, 1.0f));
    EXPECT_TRUE(cache.Insert(p, d, second, 7, 200, 1.0f));
    EXPECT_EQ(cache.GetEntryCount(), 1u);
    float plane[4];
    int value = 0;
    int integer = 0;
    ASSERT_TRUE(cache.Lookup(p, d, plane, value, integer, 1.0f));
    // Compares bytes because the last component is a NaN, which is unequal even to itself as a
    // float.
    EXPECT_EQ(0, std::memcmp(plane, second, sizeof(plane)));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(integer, 200);
}

TEST(CollisionVoxelCache, SeventeenKeysGrowThirtyTwoBucketsToSixtyFour)
{
    CollisionVoxelCache cache;
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    const float d[3] = {1, 0, 0};
    for (int i = 0; i < 16; ++i)
    {
        const float p[3] = {float(i), 0, 0};
        const float plane[4] = {float(i), 0, 0, 0};
        ASSERT_TRUE(cache.Insert(p, d, plane, i + 1000, i, 1.0f));
    }
    // Sixteen entries in 32 buckets are exactly half full and still fit; the seventeenth insert
    // doubles the table.
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    const float p16[3] = {16, 0, 0};
    const float plane16[4] = {16, 0, 0, 0};
    ASSERT_TRUE(cache.Insert(p16, d, plane16, 1016, 16, 1.0f));
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    EXPECT_EQ(cache.GetEntryCount(), 17u);
    for (int i = 0; i < 17; ++i)
    {
        // Looks up the middle of each cell, not the inserted corner, after growth has had to carry
        // the first sixteen entries over.
        const float p[3] = {float(i) + 0.5f, 0.5f, 0.5f};
        float plane[4];
        int value = -1;
        int integer = -1;
        ASSERT_TRUE(cache.Lookup(p, d, plane, value, integer, 1.0f)) << i;
        EXPECT_EQ(plane[0], float(i));
        EXPECT_EQ(integer, i);
        EXPECT_EQ(value, i + 1000);
    }
}

TEST(CollisionVoxelCache, InsertMakesRoomBeforeLookingForTheKey)
{
    // At the load limit, even overwriting an entry grows the table.
    CollisionVoxelCache cache;
    const float d[3] = {1, 0, 0};
    const float plane[4] = {0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
    {
        const float p[3] = {float(i), 0, 0};
        cache.Insert(p, d, plane, 0, i, 1.0f);
    }
    ASSERT_EQ(cache.GetBucketCount(), 32u);
    // This key is already stored, so the entry count stays at 16, yet the buckets double because
    // the load is checked before the search.
    const float p0[3] = {0, 0, 0};
    cache.Insert(p0, d, plane, 1, 99, 1.0f);
    EXPECT_EQ(cache.GetEntryCount(), 16u);
    EXPECT_EQ(cache.GetBucketCount(), 64u);
}

TEST(CollisionVoxelCache, ManyCellsAllFound)
{
    CollisionVoxelCache cache;
    const float d[3] = {0, -1, 0};
    const float plane[4] = {0, 1, 0, 0};
    for (int i = 0; i < 2000; ++i)
    {
        // At size 0.25 a cell is 0.25 wide and 1 tall, so each i gets its own cell: i = 51 gives
        // (0.25, 1, -3), cell (1, 1, -12).
        const float p[3] = {float(i % 50) * 0.25f, float(i / 50), -3.0f};
        ASSERT_TRUE(cache.Insert(p, d, plane, 0, i, 0.25f));
    }
    EXPECT_EQ(cache.GetEntryCount(), 2000u);
    // 2048 buckets would hold 1024 entries at half load; 4096 hold 2048, enough for 2000.
    EXPECT_EQ(cache.GetBucketCount(), 4096u);
    for (int i = 0; i < 2000; ++i)
    {
        const float p[3] = {float(i % 50) * 0.25f + 0.1f, float(i / 50) + 0.2f, -2.9f};
        float out[4];
        int value;
        int integer = -1;
        ASSERT_TRUE(cache.Lookup(p, d, out, value, integer, 0.25f));
        EXPECT_EQ(integer, i);
    }
}

// The one cell whose key marks empty slots cannot be cached; it must not corrupt the table.
TEST(CollisionVoxelCache, ReservedEmptyKeyCellIsRefused)
{
    CollisionVoxelCache cache;
    const float p[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    const float d[3] = {1, 0, 0};
    // Without this match the refusal below would prove nothing about the empty marker.
    ASSERT_EQ(ComputeCollisionVoxelKey(p, d, 1.0f), CollisionVoxelCache::GetEmptyKey());
    const float plane[4] = {1, 2, 3, 4};
    EXPECT_FALSE(cache.Insert(p, d, plane, 1, 1, 1.0f));
    EXPECT_EQ(cache.GetEntryCount(), 0u);
    float out[4];
    int value;
    int integer;
    EXPECT_FALSE(cache.Lookup(p, d, out, value, integer, 1.0f));
    // The same cell with another direction is an ordinary key.
    const float down[3] = {0, -1, 0};
    EXPECT_TRUE(cache.Insert(p, down, plane, 1, 1, 1.0f));
    EXPECT_TRUE(cache.Lookup(p, down, out, value, integer, 1.0f));
}
