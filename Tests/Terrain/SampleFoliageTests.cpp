// The sample game's grass and trees written into a small terrain, through the data writer and read
// back through the asset file manager with the tree prefab and the grass texture of the same file:
// the layer counts and tree places follow the placement rules, the trees stand on the surface, the
// prototype records come from the loaded prefab and the tree renderer takes every tree. Hostile
// tree records from the data writer are skipped by the tree renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreePartition.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Support/GameObjectLevelWriter.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Support/TreePrefabs.h"
#include "Tools/SampleGame/SampleFoliage.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
int CountLeafTrees(const TreePartitionNode& node)
{
    return node.IsLeaf() ? (int)node.indices.size() : CountLeafTrees(*node.left) + CountLeafTrees(*node.right);
}
} // namespace

class SampleFoliageTest : public ::testing::Test
{
protected:
    ScopedDataFiles m_Data;
};

TEST_F(SampleFoliageTest, GrassAndTreesRoundTripThroughTheDataWriter)
{
    Mesh* mesh = NewUprightQuadMesh(2.0f, 4.0f);
    Material* material = NewObject<Material>();
    material->Reset();
    Texture2D* grass = NewObject<Texture2D>();
    grass->Reset();
    ASSERT_TRUE(grass->CreateImage(8, 8, kTexFormatRGBA32, 1));
    GameObject* prefab = NewTreePrefab("Fir", *mesh, *material);
    TerrainData* data = NewObject<TerrainData>();
    data->SetName("Meadow");
    data->GetHeightmap().SetResolution(65);
    data->GetHeightmap().SetSize(Vector3f(100.0f, 20.0f, 100.0f));
    SetHeightsFrom(data->GetHeightmap(), [](int x, int z) { return 0.1f + 0.004f * (float)x + 0.002f * (float)z; });

    SampleFoliage::AddGrassAndTrees(*data, PPtr<Texture2D>(grass->GetInstanceID()),
                                    PPtr<GameObject>(prefab->GetInstanceID()));
    const std::string path = m_Data.Path("meadow");
    // Assets at path IDs 1 to 4 (the terrain data last), then the prefab and its components.
    ASSERT_TRUE(WriteGameObjectLevel(path, {prefab}, {mesh, material, grass, data}));
    DestroyObjectHighLevel(prefab, true);
    for (Object* object : std::vector<Object*>{data, grass, material, mesh})
        DeleteObjectInternal(object);

    LogCapture log(LogCapture::kQuietConsole);
    TerrainData* loaded = ReadBack<TerrainData>(m_Data, path, 4);
    ASSERT_NE(nullptr, loaded);
    DetailDatabase& details = loaded->GetDetailDatabase();
    ASSERT_EQ(SampleFoliage::kDetailResolution, details.GetDetailResolution());
    const int32_t side = SampleFoliage::kDetailResolution;
    // Patches without the layer leave their samples as they were: zero.
    std::vector<int32_t> counts((size_t)side * side, 0);
    details.GetLayer(0, 0, side, side, 0, counts.data());
    int wrong = 0, grassSamples = 0;
    for (int32_t z = 0; z < side; ++z)
        for (int32_t x = 0; x < side; ++x)
        {
            wrong += counts[(size_t)z * side + x] != SampleFoliage::GrassCount(x, z) ? 1 : 0;
            grassSamples += SampleFoliage::GrassCount(x, z) > 0 ? 1 : 0;
        }
    EXPECT_EQ(0, wrong);
    EXPECT_GT(grassSamples, 1000);
    ASSERT_EQ(1u, details.m_DetailPrototypes.size());
    EXPECT_EQ(kDetailBillboard, details.m_DetailPrototypes[0].renderMode);
    Texture2D* loadedGrass = details.m_DetailPrototypes[0].prototypeTexture.Get();
    ASSERT_NE(nullptr, loadedGrass);
    // A patch wholly inside the band's thick part: three quads per sample, four vertices each.
    details.RefreshPrototypesIfDirty();
    Mesh* patch = details.BuildPatchMesh(1, 1, loaded->GetHeightmap().GetSize(), -1, kDetailBillboard, 1.0f);
    ASSERT_NE(nullptr, patch);
    EXPECT_EQ(16u * 16u * 3u * 4u, patch->GetVertexCount());
    DeleteObjectInternal(patch);

    ASSERT_EQ(1u, loaded->GetTreePrototypes().size());
    EXPECT_EQ(SampleFoliage::kTreeBendFactor, loaded->GetTreePrototypes()[0].bendFactor);
    GameObject* loadedPrefab = loaded->GetTreePrototypes()[0].prefab.Get();
    ASSERT_NE(nullptr, loadedPrefab);
    EXPECT_STREQ("Fir", loadedPrefab->GetName());
    const dynamic_array<TreeInstance>& trees = loaded->GetTreeInstances();
    ASSERT_EQ((size_t)SampleFoliage::kTreeCount, trees.size());
    const Heightmap& map = loaded->GetHeightmap();
    for (int32_t i = 0; i < SampleFoliage::kTreeCount; ++i)
    {
        const Vector3f p = SampleFoliage::TreePosition(i);
        ASSERT_EQ(p.x, trees[(size_t)i].position.x) << i;
        ASSERT_EQ(p.z, trees[(size_t)i].position.z) << i;
        ASSERT_NEAR(map.GetInterpolatedHeight(p.x, p.z) / map.GetSize().y, trees[(size_t)i].position.y, 1e-5f) << i;
        ASSERT_EQ(SampleFoliage::TreeScale(i), trees[(size_t)i].heightScale) << i;
        ASSERT_GE(p.z, 0.55f);
        ASSERT_LE(p.z, 0.95f);
    }
    // The record from the loaded prefab (its material names no billboard shader: a warning only).
    const std::vector<TreeInstanceDatabase::Prototype*>& records = loaded->GetTreeDatabase().GetPrototypeRecords();
    ASSERT_EQ(1u, records.size());
    EXPECT_NE(nullptr, records[0]->mesh.Get());
    EXPECT_EQ(1u, records[0]->materials.size());
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();

    TreeRenderer trees3D(loaded->GetTreeDatabase(), Vector3f::zero, -1);
    ASSERT_FALSE(trees3D.DrawsNothing());
    ASSERT_NE(nullptr, trees3D.GetPartition());
    EXPECT_EQ(SampleFoliage::kTreeCount, CountLeafTrees(*trees3D.GetPartition()));
    ASSERT_EQ((size_t)SampleFoliage::kTreeCount, trees3D.GetInstanceRenderers().size());
    for (const TreeRenderer::InstanceRenderers& entry : trees3D.GetInstanceRenderers())
        EXPECT_EQ(1, entry.count);
    DeleteLoadedObjects(m_Data, path);
}

// Trees naming prototype 7 of 3 or -1, and a prototype whose prefab has no mesh, as a damaged file
// holds them: the loaded data keeps them, the tree renderer gives them no renderers, rebuilds and
// takes an added tree without reading past the prototype records.
TEST_F(SampleFoliageTest, HostileTreeRecordsFromTheDataWriterAreSkipped)
{
    Mesh* mesh = NewUprightQuadMesh(2.0f, 3.0f);
    Material* material = NewObject<Material>();
    material->Reset();
    GameObject* good = NewTreePrefab("Good", *mesh, *material);
    GameObject* bare = NewGameObject("Bare");
    TerrainData* data = NewObject<TerrainData>();
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(50.0f, 10.0f, 50.0f));
    DetailDatabase& details = data->GetDetailDatabase();
    details.m_TreePrototypes.resize_initialized(3, TreePrototype());
    details.m_TreePrototypes[0].prefab = PPtr<GameObject>(good->GetInstanceID());
    details.m_TreePrototypes[1].prefab = PPtr<GameObject>(bare->GetInstanceID());
    details.m_TreePrototypes[2].prefab = PPtr<GameObject>(good->GetInstanceID());
    for (int32_t index : {7, -1, 0, 1, 2})
    {
        TreeInstance tree;
        tree.position = Vector3f(0.2f + 0.1f * (float)details.m_TreeInstances.size(), 0.0f, 0.5f);
        tree.index = index;
        details.m_TreeInstances.push_back(tree);
    }
    const std::string path = m_Data.Path("hostile trees");
    ASSERT_TRUE(WriteGameObjectLevel(path, {good, bare}, {mesh, material, data}));
    DestroyObjectHighLevel(good, true);
    DestroyObjectHighLevel(bare, true);
    for (Object* object : std::vector<Object*>{data, material, mesh})
        DeleteObjectInternal(object);

    LogCapture log(LogCapture::kQuietConsole);
    TerrainData* loaded = ReadBack<TerrainData>(m_Data, path, 3);
    ASSERT_NE(nullptr, loaded);
    TreeInstanceDatabase& database = loaded->GetTreeDatabase();
    ASSERT_EQ(5u, database.GetInstances().size());
    EXPECT_EQ(7, database.GetInstances()[0].index);
    EXPECT_EQ(1, log.Count("The tree Bare couldn't be instanced because the prefab contains no valid mesh renderer"));
    TreeRenderer trees(database, Vector3f::zero, -1);
    ASSERT_FALSE(trees.DrawsNothing());
    const dynamic_array<TreeRenderer::InstanceRenderers>& entries = trees.GetInstanceRenderers();
    ASSERT_EQ(5u, entries.size());
    const int32_t expected[5] = {-1, -1, 0, -1, 1};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], entries[i].first) << i;
    trees.RebuildAllTrees();
    EXPECT_EQ(5u, trees.GetInstanceRenderers().size());
    TreeInstance extra;
    extra.position = Vector3f(0.9f, 0.0f, 0.9f);
    extra.index = 7;
    database.GetInstances().push_back(extra);
    trees.AddLastTree();
    ASSERT_EQ(6u, trees.GetInstanceRenderers().size());
    EXPECT_EQ(-1, trees.GetInstanceRenderers()[5].first);
    EXPECT_EQ(6, CountLeafTrees(*trees.GetPartition()));
    // Clamping puts them back onto the prototypes.
    database.ClampTreeInstances();
    EXPECT_EQ(2, database.GetInstances()[0].index);
    EXPECT_EQ(0, database.GetInstances()[1].index);
    DeleteLoadedObjects(m_Data, path);
}

// Trees standing on one point never split into smaller leaves, however many: a billboard mesh of
// 16-bit indices keeps the first 16,383 quads (65,532 vertices) and refuses nothing.
TEST_F(SampleFoliageTest, BillboardMeshesHoldAtMostSixteenBitIndicesOfQuads)
{
    Mesh* mesh = NewUprightQuadMesh(2.0f, 4.0f);
    Material* material = NewObject<Material>();
    material->Reset();
    GameObject* prefab = NewTreePrefab("Crowded", *mesh, *material);
    TerrainData* data = NewObject<TerrainData>();
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(50.0f, 10.0f, 50.0f));
    dynamic_array<TreePrototype> prototypes;
    prototypes.resize_initialized(1, TreePrototype());
    prototypes[0].prefab = PPtr<GameObject>(prefab->GetInstanceID());
    LogCapture log(LogCapture::kQuietConsole);
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    std::vector<int32_t> all;
    for (int32_t i = 0; i < TreeRenderer::kMaxBillboardQuads + 100; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0.0f, 0.5f);
        data->GetTreeDatabase().GetInstances().push_back(tree);
        all.push_back(i);
    }
    {
        TreeRenderer trees(data->GetTreeDatabase(), Vector3f::zero, -1);
        ASSERT_NE(nullptr, trees.GetPartition());
        EXPECT_TRUE(trees.GetPartition()->IsLeaf());
        Mesh* billboard = NewObject<Mesh>();
        trees.BuildBillboardMesh(*billboard, all, true);
        EXPECT_EQ(4u * TreeRenderer::kMaxBillboardQuads, billboard->GetVertexCount());
        EXPECT_EQ(6u * TreeRenderer::kMaxBillboardQuads, billboard->GetTotalIndexCount());
        DeleteObjectInternal(billboard);
    }
    // No built-in shaders here: the renderer's one report of them is the only error.
    EXPECT_EQ(1, log.Count(LogType::Error)) << log.Text();
    EXPECT_EQ(1, log.Count("Unable to find shaders used for the terrain engine."));
    DestroyObjectHighLevel(data, true);
    DestroyObjectHighLevel(prefab, true);
    DeleteObjectInternal(material);
    DeleteObjectInternal(mesh);
}
