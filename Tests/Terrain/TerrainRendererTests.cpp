// The quadtree level selection of the terrain renderer over real terrain data: levels chosen by
// screen-space error and distance, the split threshold, the maximum LOD, the one-level rule inside
// a terrain and across neighbouring terrains (of equal resolution only), edge masks, and the patch
// vertices with normals that look across terrain borders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/PatchIndexStrips.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"

namespace
{
// A terrain data with a rough surface (every patch above level 0 has an error).
class LiveTerrain
{
public:
    LiveTerrain(int resolution, float size, float heightScale = 50.0f)
    {
        m_Data = static_cast<TerrainData*>(
            Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
        Heightmap& map = m_Data->GetHeightmap();
        map.SetResolution(resolution);
        map.SetSize(Vector3f(size, heightScale, size));
        SetHeightsFrom(map, [](int x, int z) { return 0.5f + 0.25f * std::sin(0.7f * (float)x) * std::cos(0.45f * (float)z); });
    }
    ~LiveTerrain() { DestroyObjectHighLevel(m_Data, true); }
    TerrainData& Data() { return *m_Data; }
    Heightmap& Map() { return m_Data->GetHeightmap(); }
    PPtr<TerrainData> Ref() { return PPtr<TerrainData>(m_Data->GetInstanceID()); }

private:
    TerrainData* m_Data;
};

// 60 degrees, 600 pixels, pixel error 5.
void Select(TerrainRenderer& renderer, const Vector3f& camera, int maxLOD = 0, float basemap = 1000.0f)
{
    renderer.SelectForView(camera, 60.0f, 0.3f, 600.0f, maxLOD, 5.0f, basemap);
}

std::vector<const QuadTreeNode*> Drawn(const TerrainRenderer& renderer)
{
    std::vector<const QuadTreeNode*> drawn;
    for (const QuadTreeNode& patch : renderer.GetPatches())
        if (patch.m_Visibility == kPatchDrawn)
            drawn.push_back(&patch);
    return drawn;
}

// Drawn patches tile the terrain: their areas at level 0 units sum to the whole.
int DrawnArea(const TerrainRenderer& renderer)
{
    int area = 0;
    for (const QuadTreeNode* patch : Drawn(renderer))
        area += 1 << (2 * patch->m_Level);
    return area;
}

// No drawn patch has a same-level neighbour inside a patch two or more levels coarser.
void ExpectRestricted(TerrainRenderer& renderer, const char* what)
{
    for (const QuadTreeNode* patch : Drawn(renderer))
        for (int side = 0; side < 4; ++side)
        {
            TerrainRenderer* owner = nullptr;
            QuadTreeNode* neighbor = renderer.GetNeighborAndRenderer(*patch, side, owner);
            if (neighbor == nullptr || neighbor->m_Visibility != kPatchHidden)
                continue;
            QuadTreeNode* parent = owner->GetParent(*neighbor);
            ASSERT_NE(nullptr, parent);
            EXPECT_EQ(kPatchDrawn, parent->m_Visibility)
                << what << ": patch (" << patch->m_X << ", " << patch->m_Y << ", " << patch->m_Level << ") side "
                << side;
        }
}
} // namespace

TEST(TerrainRenderer, QuadTreeCoversEveryPatchOfTheHeightmap)
{
    LiveTerrain terrain(129, 256.0f);
    TerrainRenderer renderer(terrain.Ref(), Vector3f(10.0f, 0.0f, 20.0f), -1);
    ASSERT_EQ(3, renderer.GetLevels());
    ASSERT_EQ(85u, renderer.GetPatches().size());
    const QuadTreeNode& root = renderer.GetPatches()[84];
    EXPECT_EQ(3, root.m_Level);
    EXPECT_EQ(terrain.Map().GetPatchError(0, 0, 3), root.m_LODError);
    EXPECT_GT(root.m_LODError, 0.0f);
    EXPECT_FLOAT_EQ(138.0f, root.m_Bounds.GetCenter().x);
    EXPECT_FLOAT_EQ(148.0f, root.m_Bounds.GetCenter().z);
    const QuadTreeNode* patch = renderer.GetPatch(3, 5, 0);
    ASSERT_NE(nullptr, patch);
    EXPECT_EQ(3 + 5 * 8, patch - renderer.GetPatches().data());
    EXPECT_EQ(renderer.GetPatch(1, 2, 1), renderer.GetParent(*patch));
    EXPECT_EQ(patch, renderer.GetChild(*renderer.GetPatch(1, 2, 1), 3));
    EXPECT_EQ(nullptr, renderer.GetPatch(8, 0, 0));
    EXPECT_EQ(nullptr, renderer.GetPatch(0, 0, 4));
    EXPECT_EQ(nullptr, renderer.GetNeighbor(*renderer.GetPatch(0, 0, 0), kPatchLeft));
}

TEST(TerrainRenderer, LevelsFollowTheScreenSpaceError)
{
    // Half a unit of relief: the errors let distance decide.
    LiveTerrain terrain(129, 256.0f, 2.0f);
    TerrainRenderer renderer(terrain.Ref(), Vector3f::zero, -1);
    // Far away: the root alone, beyond the basemap distance.
    Select(renderer, Vector3f(128.0f, 0.0f, 1.0e6f));
    ASSERT_EQ(1u, Drawn(renderer).size());
    EXPECT_EQ(3, Drawn(renderer)[0]->m_Level);
    EXPECT_EQ(0, Drawn(renderer)[0]->m_Flags & kPatchNear);
    // Over a corner: finest there, coarser away from it, the whole terrain covered once.
    Select(renderer, Vector3f(1.0f, 3.0f, 1.0f));
    EXPECT_EQ(kPatchDrawn, renderer.GetPatch(0, 0, 0)->m_Visibility);
    EXPECT_EQ(kPatchNear, renderer.GetPatch(0, 0, 0)->m_Flags & kPatchNear);
    EXPECT_EQ(kPatchHidden, renderer.GetPatch(7, 7, 0)->m_Visibility);
    EXPECT_EQ(64, DrawnArea(renderer));
    // A patch is split while its projected error reaches the limit: scale x error against distance.
    const QuadTreeNode& root = renderer.GetRoot();
    const float s = renderer.GetDistanceScale() * root.m_LODError;
    EXPECT_NEAR(600.0f / (2.0f * 5.0f * std::tan(30.0f * 3.14159265f / 180.0f)), renderer.GetDistanceScale(), 0.01f);
    const float maxX = root.m_Bounds.GetCenter().x + root.m_Bounds.GetExtent().x;
    const float midY = root.m_Bounds.GetCenter().y;
    Select(renderer, Vector3f(maxX + s * 0.999f, midY, 128.0f));
    EXPECT_EQ(kPatchSplit, renderer.GetRoot().m_Visibility);
    Select(renderer, Vector3f(maxX + s * 1.001f, midY, 128.0f));
    EXPECT_EQ(kPatchDrawn, renderer.GetRoot().m_Visibility);
    EXPECT_EQ(1, DrawnArea(renderer) / 64);
}

TEST(TerrainRenderer, MaximumLODLimitsTheSplitting)
{
    LiveTerrain terrain(129, 256.0f);
    TerrainRenderer renderer(terrain.Ref(), Vector3f::zero, -1);
    const Vector3f camera(1.0f, 40.0f, 1.0f);
    Select(renderer, camera, -3);
    EXPECT_EQ(0, renderer.GetMaxLOD());
    EXPECT_EQ(kPatchDrawn, renderer.GetPatch(0, 0, 0)->m_Visibility);
    Select(renderer, camera, 2);
    for (const QuadTreeNode* patch : Drawn(renderer))
        EXPECT_GE(patch->m_Level, 2);
    Select(renderer, camera, 9);
    EXPECT_EQ(3, renderer.GetMaxLOD());
    ASSERT_EQ(1u, Drawn(renderer).size());
    EXPECT_EQ(&renderer.GetRoot(), Drawn(renderer)[0]);
}

TEST(TerrainRenderer, NeighbourLevelsDifferByOneInsideATerrain)
{
    LiveTerrain terrain(257, 512.0f, 120.0f);
    TerrainRenderer renderer(terrain.Ref(), Vector3f::zero, -1);
    const Vector3f cameras[] = {{1.0f, 5.0f, 1.0f}, {256.0f, 30.0f, 3.0f}, {-40.0f, 80.0f, 500.0f}};
    for (const Vector3f& camera : cameras)
    {
        renderer.SelectForView(camera, 60.0f, 0.3f, 1080.0f, 0, 1.0f, 1000.0f);
        renderer.EnforceNeighborLevels();
        ExpectRestricted(renderer, "one terrain");
        EXPECT_EQ(256, DrawnArea(renderer));
        // Edge masks: clear exactly where the neighbour lies inside a coarser drawn patch.
        for (const QuadTreeNode* patch : Drawn(renderer))
        {
            const int mask = renderer.ComputeEdgeMask(*patch);
            for (int side = 0; side < 4; ++side)
            {
                const QuadTreeNode* neighbor = renderer.GetNeighbor(*patch, side);
                EXPECT_EQ(neighbor == nullptr || neighbor->m_Visibility != kPatchHidden, (mask & (1 << side)) != 0);
            }
        }
    }
}

TEST(TerrainRenderer, NeighbouringTerrainsSplitAlongTheirBorder)
{
    // The right terrain is almost flat: alone it would be drawn as its root.
    LiveTerrain near(129, 256.0f, 80.0f), far(129, 256.0f, 0.01f);
    TerrainRenderer a(near.Ref(), Vector3f::zero, -1);
    TerrainRenderer b(far.Ref(), Vector3f(256.0f, 0.0f, 0.0f), -1);
    // Close to a's right border: a is fine there, b would be one coarse patch.
    const Vector3f camera(250.0f, 45.0f, 128.0f);
    Select(a, camera, 0);
    Select(b, camera, 0);
    // Without neighbours b's selection alone decides.
    const int alone = (int)Drawn(b).size();
    EXPECT_EQ(1, alone);
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    EXPECT_EQ(b.GetPatch(0, 3, 0), a.GetNeighbor(*a.GetPatch(7, 3, 0), kPatchRight));
    a.EnforceNeighborLevels();
    b.EnforceNeighborLevels();
    ExpectRestricted(a, "left terrain");
    ExpectRestricted(b, "right terrain");
    EXPECT_GT((int)Drawn(b).size(), alone);
    EXPECT_EQ(64, DrawnArea(b));
    // Border patches of a next to b see b's patches: full where b is as fine, stitched where coarser.
    for (const QuadTreeNode* patch : Drawn(a))
    {
        if (patch->m_X != (8 >> patch->m_Level) - 1)
            continue;
        const QuadTreeNode* across = a.GetNeighbor(*patch, kPatchRight);
        ASSERT_NE(nullptr, across);
        EXPECT_EQ(across->m_Visibility != kPatchHidden, (a.ComputeEdgeMask(*patch) & kPatchEdgeHighX) != 0);
    }
}

TEST(TerrainRenderer, NeighboursOfAnotherResolutionCountAsNone)
{
    LiveTerrain small(129, 256.0f), large(257, 256.0f);
    TerrainRenderer a(small.Ref(), Vector3f::zero, -1);
    TerrainRenderer b(large.Ref(), Vector3f(256.0f, 0.0f, 0.0f), -1);
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, a.GetNeighbor(*a.GetPatch(7, 0, 0), kPatchRight));
    EXPECT_EQ(nullptr, b.GetNeighbor(*b.GetPatch(0, 0, 0), kPatchLeft));
    const Vector3f camera(250.0f, 45.0f, 128.0f);
    Select(a, camera);
    Select(b, camera);
    std::vector<int32_t> before;
    for (const QuadTreeNode& patch : b.GetPatches())
        before.push_back(patch.m_Visibility);
    a.EnforceNeighborLevels();
    std::vector<int32_t> after;
    for (const QuadTreeNode& patch : b.GetPatches())
        after.push_back(patch.m_Visibility);
    EXPECT_EQ(before, after);
    for (const QuadTreeNode* patch : Drawn(a))
    {
        if (patch->m_X == (8 >> patch->m_Level) - 1)
        {
            EXPECT_NE(0, a.ComputeEdgeMask(*patch) & kPatchEdgeHighX);
        }
    }
}

TEST(TerrainRenderer, PatchVerticesShareNormalsAcrossTerrainBorders)
{
    LiveTerrain left(33, 32.0f), right(33, 32.0f);
    // The shared border column: right's x = 0 equals left's x = 32.
    std::vector<float> column(33);
    left.Map().GetHeights(32, 0, 1, 33, column.data());
    right.Map().SetHeights(0, 0, 1, 33, column.data(), false);
    TerrainRenderer a(left.Ref(), Vector3f::zero, -1);
    TerrainRenderer b(right.Ref(), Vector3f(32.0f, 0.0f, 0.0f), -1);
    a.SetNeighbors(nullptr, nullptr, &b, nullptr);
    b.SetNeighbors(&a, nullptr, nullptr, nullptr);
    std::vector<TerrainPatchVertex> va(289), vb(289);
    FillPatchVertices(left.Map(), 1, 0, 0, a, va.data());
    FillPatchVertices(right.Map(), 0, 0, 0, b, vb.data());
    for (int j = 0; j < 17; ++j)
    {
        const TerrainPatchVertex& edgeA = va[16 * 17 + j];
        const TerrainPatchVertex& edgeB = vb[0 * 17 + j];
        EXPECT_FLOAT_EQ(edgeA.position.y, edgeB.position.y) << j;
        EXPECT_NEAR(edgeA.normal.x, edgeB.normal.x, 1e-6f) << j;
        EXPECT_NEAR(edgeA.normal.y, edgeB.normal.y, 1e-6f) << j;
        EXPECT_NEAR(edgeA.normal.z, edgeB.normal.z, 1e-6f) << j;
    }
    // The far corner's texture coordinate is exactly 1; positions are in terrain space.
    EXPECT_EQ(1.0f, va[16 * 17 + 16].uv.x);
    EXPECT_EQ(0.5f, va[16 * 17 + 16].uv.y);
    EXPECT_FLOAT_EQ(32.0f, va[16 * 17].position.x);
    EXPECT_FLOAT_EQ(left.Map().GetHeight(32, 5), va[16 * 17 + 5].position.y);
    // Without the neighbour the border sample repeats instead.
    std::vector<TerrainPatchVertex> alone(289);
    TerrainRenderer lonely(left.Ref(), Vector3f::zero, -1);
    FillPatchVertices(left.Map(), 1, 0, 0, lonely, alone.data());
    EXPECT_NEAR(left.Map().GetSampleNormal(32, 7).x, alone[16 * 17 + 7].normal.x, 1e-6f);
}

TEST(TerrainRenderer, CoarsePatchNormalsComeFromNeighbouringSamples)
{
    LiveTerrain terrain(129, 128.0f);
    TerrainRenderer renderer(terrain.Ref(), Vector3f::zero, -1);
    std::vector<TerrainPatchVertex> vertices(289);
    FillPatchVertices(terrain.Map(), 0, 0, 3, renderer, vertices.data());
    // Vertex (5, 9) of the root is sample (40, 72); its normal is the one-sample Sobel normal there.
    const TerrainPatchVertex& v = vertices[5 * 17 + 9];
    EXPECT_FLOAT_EQ(40.0f, v.position.x);
    EXPECT_FLOAT_EQ(72.0f, v.position.z);
    const Vector3f expected = terrain.Map().GetSampleNormal(40, 72);
    EXPECT_NEAR(expected.x, v.normal.x, 1e-6f);
    EXPECT_NEAR(expected.y, v.normal.y, 1e-6f);
    EXPECT_NEAR(expected.z, v.normal.z, 1e-6f);
}
