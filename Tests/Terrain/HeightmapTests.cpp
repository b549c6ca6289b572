// The heightmap on its own layer: resolutions and patch counts, height quantisation, the two
// triangles of a cell, normals and steepness, patch indices, errors and bounds, delayed LOD edits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Terrain/Heightmap.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// World height of a stored sample value.
float World(const Heightmap& map, int sample)
{
    return (float)sample * map.GetScale().y / 32766.0f;
}

int16_t Sample(const Heightmap& map, int x, int z)
{
    return map.GetRawHeights()[(size_t)x * map.GetHeight() + z];
}

} // namespace

TEST(Heightmap, ResolutionGivesSidesLevelsAndZeroPatchData)
{
    struct Case
    {
        int requested, side, levels;
    };
    const Case cases[] = {{0, 33, 1}, {33, 33, 1}, {50, 33, 1}, {51, 65, 2}, {129, 129, 3}, {500, 513, 5},
                          {513, 513, 5}, {514, 513, 5}, {560, 513, 5}, {561, 1025, 6}, {4097, 4097, 8}};
    for (const Case& c : cases)
    {
        Heightmap map(nullptr);
        map.SetResolution(c.requested);
        EXPECT_EQ(c.side, map.GetWidth()) << c.requested;
        EXPECT_EQ(c.side, map.GetHeight()) << c.requested;
        EXPECT_EQ(c.levels, map.GetLevels()) << c.requested;
        EXPECT_EQ(c.side, Heightmap::GetAdjustedSize(c.requested)) << c.requested;
        const size_t patches = (size_t)Heightmap::GetTotalPatchCount(c.levels);
        ASSERT_EQ((size_t)c.side * c.side, map.GetRawHeights().size());
        ASSERT_EQ(patches, map.GetPrecomputedErrors().size());
        ASSERT_EQ(2 * patches, map.GetMinMaxPatchHeights().size());
        for (float e : map.GetPrecomputedErrors())
            ASSERT_EQ(0.0f, e);
    }
    const int totals[] = {5, 21, 85, 341, 1365, 5461, 21845};
    for (int levels = 1; levels <= 7; ++levels)
        EXPECT_EQ(totals[levels - 1], Heightmap::GetTotalPatchCount(levels));
}

TEST(Heightmap, SetHeightsQuantisesAndClamps)
{
    Heightmap map(nullptr);
    map.SetResolution(0);
    struct Case
    {
        float value;
        int16_t stored;
    };
    const Case cases[] = {{0.5f, 16383}, {0.25f, 8192}, {0.0f, 0}, {1.0f, 32766}, {1.5f, 32766}, {1000000.0f, 32766},
                          {-0.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1.0f / 32766.0f, 1}};
    for (const Case& c : cases)
    {
        map.SetHeights(3, 5, 1, 1, &c.value, false);
        EXPECT_EQ(c.stored, Sample(map, 3, 5)) << c.value;
        float back = -1.0f;
        map.GetHeights(3, 5, 1, 1, &back);
        EXPECT_FLOAT_EQ((float)c.stored / 32766.0f, back);
    }
    // Block layout: values[j * width + i] is sample (xBase + i, zBase + j).
    const float block[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    map.SetHeights(10, 20, 3, 2, block, false);
    EXPECT_EQ(Sample(map, 12, 20), (int16_t)(0.3f * 32766.0f + 0.5f));
    EXPECT_EQ(Sample(map, 10, 21), (int16_t)(0.4f * 32766.0f + 0.5f));
    float out[6];
    map.GetHeights(10, 20, 3, 2, out);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(block[k], out[k], 0.5f / 32766.0f);
}

TEST(Heightmap, InterpolationFollowsTheTwoTrianglesOfACell)
{
    Heightmap map(nullptr);
    map.SetResolution(0);
    map.SetSize(Vector3f(32.0f, 32766.0f, 32.0f)); // one world unit per stored step, one per cell
    // Cell (4, 7): only corner (5, 7) is raised, by 1000.
    const float raised = 1000.0f / 32766.0f;
    map.SetHeights(5, 7, 1, 1, &raised, false);
    ASSERT_EQ(1000, Sample(map, 5, 7));
    const float cell = 1.0f / 32.0f;
    struct Case
    {
        float tx, tz, expected;
    };
    // Below the diagonal (tx > tz) the plane through (4,7), (5,7), (5,8) gives 1000 (tx - tz); above
    // it the plane through (4,7), (4,8), (5,8) is flat.
    const Case cases[] = {{0.75f, 0.25f, 500.0f}, {0.5f, 0.0f, 500.0f}, {1.0f, 0.0f, 1000.0f},
                          {0.25f, 0.75f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, map.GetInterpolatedHeight((4.0f + c.tx) * cell, (7.0f + c.tz) * cell), 0.05f)
            << c.tx << " " << c.tz;
    // The far corner reads the last sample; outside the grid the border samples are read.
    map.SetHeights(32, 32, 1, 1, &raised, false);
    EXPECT_FLOAT_EQ(1000.0f, map.GetInterpolatedHeight(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(1000.0f, map.GetInterpolatedHeight(1.5f, 2.0f));
    EXPECT_FLOAT_EQ(0.0f, map.GetInterpolatedHeight(-0.5f, -3.0f));
    EXPECT_FLOAT_EQ(1000.0f, map.GetHeight(40, 99));
}

TEST(Heightmap, NormalsAndSteepnessOfPlanes)
{
    Heightmap map(nullptr);
    map.SetResolution(0);
    map.SetSize(Vector3f(32.0f, 32766.0f / 512.0f, 32.0f));
    const Vector3f up = map.GetSampleNormal(10, 10);
    EXPECT_FLOAT_EQ(1.0f, up.y);
    EXPECT_FLOAT_EQ(0.0f, map.GetSteepness(0.3f, 0.6f));
    // A ramp along x rising one world unit per sample: 45 degrees, the normal leaning to -x.
    SetHeightsFrom(map, [](int x, int) { return (float)(512 * x) / 32766.0f; });
    ASSERT_EQ(512 * 7, Sample(map, 7, 3));
    const Vector3f n = map.GetSampleNormal(10, 10);
    EXPECT_NEAR(-std::sqrt(0.5f), n.x, 1e-4f);
    EXPECT_NEAR(std::sqrt(0.5f), n.y, 1e-4f);
    EXPECT_NEAR(0.0f, n.z, 1e-6f);
    EXPECT_NEAR(45.0f, map.GetSteepness(0.4f, 0.45f), 1e-3f);
    const Vector3f in = map.GetInterpolatedNormal(0.4f, 0.45f);
    EXPECT_NEAR(1.0f, Magnitude(in), 1e-5f);
    // At the border the clamped samples halve the difference.
    const Vector3f edge = map.GetSampleNormal(0, 10);
    EXPECT_NEAR(-1.0f / std::sqrt(5.0f), edge.x, 1e-5f);
}

TEST(Heightmap, PatchIndicesRunFinestLevelFirst)
{
    Heightmap map(nullptr);
    map.SetResolution(513);
    ASSERT_EQ(5, map.GetLevels());
    EXPECT_EQ(0, map.GetPatchIndex(0, 0, 0));
    EXPECT_EQ(1 + 32 * 2, map.GetPatchIndex(1, 2, 0));
    EXPECT_EQ(1023, map.GetPatchIndex(31, 31, 0));
    EXPECT_EQ(1024, map.GetPatchIndex(0, 0, 1));
    EXPECT_EQ(1024 + 256 + 64 + 16 + 4, map.GetPatchIndex(0, 0, 5));
    EXPECT_EQ(1364, map.GetPatchIndex(0, 0, 5));
}

TEST(Heightmap, PatchErrorOfATentIsItsPeakAboveTheCoarseGrid)
{
    Heightmap map(nullptr);
    map.SetResolution(0);
    map.SetSize(Vector3f(320.0f, 100.0f, 320.0f));
    // A ridge along z peaking at the odd column 17: the level-1 grid (stride 2) misses the peak.
    SetHeightsFrom(map, [](int x, int) { return std::max(0.0f, 1.0f - std::fabs((float)x - 17.0f) / 4.0f) * 0.5f; });
    const float peak = World(map, Sample(map, 17, 0));
    const float coarse = 0.5f * (World(map, Sample(map, 16, 0)) + World(map, Sample(map, 18, 0)));
    EXPECT_NEAR(peak - coarse, map.GetPatchError(0, 0, 1), 1e-4f);
    EXPECT_NEAR(12.5f, map.GetPatchError(0, 0, 1), 0.01f);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(0.0f, map.GetPatchError(p % 2, p / 2, 0));
    // Min/max come from the patch's own grid samples only.
    const AABB top = map.GetPatchBounds(0, 0, 1);
    EXPECT_NEAR(World(map, Sample(map, 16, 0)), top.GetMax().y, 1e-4f);
    EXPECT_EQ(0.0f, top.GetMin().y);
    EXPECT_FLOAT_EQ(160.0f, top.GetCenter().x);
    EXPECT_FLOAT_EQ(160.0f, top.GetExtent().z);
    const AABB corner = map.GetPatchBounds(1, 0, 0);
    EXPECT_FLOAT_EQ(240.0f, corner.GetCenter().x);
    EXPECT_FLOAT_EQ(80.0f, corner.GetCenter().z);
    EXPECT_NEAR(peak, corner.GetMax().y, 1e-4f);
    // A flat terrain has no error at any level.
    SetHeightsFrom(map, [](int, int) { return 0.3f; });
    for (float e : map.GetPrecomputedErrors())
        EXPECT_EQ(0.0f, e);
}

TEST(Heightmap, DelayedEditsWaitForRecomputation)
{
    Heightmap delayed(nullptr), direct(nullptr);
    for (Heightmap* map : {&delayed, &direct})
    {
        map->SetResolution(129);
        map->SetSize(Vector3f(128.0f, 50.0f, 128.0f));
    }
    std::vector<float> bump(9 * 9);
    for (int k = 0; k < 81; ++k)
        bump[k] = 0.1f * (float)((k * 7) % 10);
    delayed.SetHeights(40, 70, 9, 9, bump.data(), true);
    direct.SetHeights(40, 70, 9, 9, bump.data(), false);

    // The touched patches of every level wait, with their min/max already current.
    std::vector<int32_t> waiting;
    for (size_t i = 0; i < delayed.GetPrecomputedErrors().size(); ++i)
        if (delayed.GetPrecomputedErrors()[i] == kInfinity)
            waiting.push_back((int32_t)i);
    // x 40..49 and z 70..79 reach x patches 2 and 3 (48 <= 49) and z patch 4 at level 0; one
    // stride beyond a patch counts as touching it.
    const std::vector<int32_t> expected = {direct.GetPatchIndex(2, 4, 0), direct.GetPatchIndex(3, 4, 0),
                                           direct.GetPatchIndex(1, 2, 1),
                                           direct.GetPatchIndex(0, 1, 2), direct.GetPatchIndex(0, 0, 3)};
    EXPECT_EQ(expected, waiting);
    EXPECT_EQ(direct.GetMinMaxPatchHeights().size(), delayed.GetMinMaxPatchHeights().size());
    for (size_t i = 0; i < direct.GetMinMaxPatchHeights().size(); ++i)
        ASSERT_EQ(direct.GetMinMaxPatchHeights()[i], delayed.GetMinMaxPatchHeights()[i]) << i;

    dynamic_array<int32_t> recomputed;
    delayed.RecomputeInvalidatedPatches(recomputed);
    EXPECT_EQ(expected, std::vector<int32_t>(recomputed.begin(), recomputed.end()));
    for (size_t i = 0; i < direct.GetPrecomputedErrors().size(); ++i)
        ASSERT_EQ(direct.GetPrecomputedErrors()[i], delayed.GetPrecomputedErrors()[i]) << i;
    EXPECT_GT(direct.GetPatchError(0, 0, 3), 0.0f);
    delayed.RecomputeInvalidatedPatches(recomputed);
    EXPECT_TRUE(recomputed.empty());
}

TEST(Heightmap, SizeSetsTheScaleAndKeepsTheResolution)
{
    Heightmap map(nullptr);
    map.SetResolution(513);
    map.SetSize(Vector3f(1000.0f, 600.0f, 1000.0f));
    EXPECT_FLOAT_EQ(1.953125f, map.GetScale().x);
    EXPECT_FLOAT_EQ(600.0f, map.GetScale().y);
    EXPECT_FLOAT_EQ(1.953125f, map.GetScale().z);
    const Vector3f size = map.GetSize();
    EXPECT_FLOAT_EQ(1000.0f, size.x);
    EXPECT_FLOAT_EQ(600.0f, size.y);
    EXPECT_FLOAT_EQ(1000.0f, size.z);
    // The scale stays through a new resolution: the world size follows.
    map.SetResolution(129);
    EXPECT_FLOAT_EQ(250.0f, map.GetSize().x);
    const AABB bounds = map.GetBounds();
    EXPECT_FLOAT_EQ(125.0f, bounds.GetCenter().x);
    EXPECT_FLOAT_EQ(125.0f, bounds.GetExtent().z);
}
