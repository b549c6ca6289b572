// The trees of a terrain: instances clamped into the terrain and onto prototypes, placed on the
// surface, removed in a circle; prototype records read from the prefabs with the reports of those
// that cannot be drawn; the partition of the instances that the tree renderer culls by.
#include <gtest/gtest.h>

#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreePartition.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Support/TestGameObjects.h"
#include "Support/UnlitColorShader.h"

namespace
{
TerrainData* NewTreeTerrain(int32_t prototypes)
{
    TerrainData* data = static_cast<TerrainData*>(
        Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(100.0f, 20.0f, 100.0f));
    SetHeightsFrom(data->GetHeightmap(), [](int, int) { return 0.5f; });
    data->GetDetailDatabase().m_TreePrototypes.resize_initialized(prototypes, TreePrototype());
    return data;
}

TreeInstance TreeAt(float x, float z, int32_t index)
{
    TreeInstance tree;
    tree.position = Vector3f(x, 0.0f, z);
    tree.index = index;
    return tree;
}
} // namespace

TEST(TreeDatabase, InstancesAreClampedOntoTheTerrainAndItsPrototypes)
{
    TerrainData* data = NewTreeTerrain(3);
    TreeInstanceDatabase& trees = data->GetTreeDatabase();
    dynamic_array<TreeInstance>& instances = trees.GetInstances();
    instances.push_back(TreeAt(1.5f, -0.5f, 7));
    instances.push_back(TreeAt(0.25f, 0.75f, -1));
    instances.back().position.y = std::nanf("");
    trees.ClampTreeInstances();
    EXPECT_EQ(Vector3f(1.0f, 0.0f, 0.0f), instances[0].position);
    EXPECT_EQ(2, instances[0].index);
    EXPECT_EQ(0, instances[1].index);
    EXPECT_EQ(0.0f, instances[1].position.y);
    // No prototypes: every index becomes -1 (min(index, -1)), naming none.
    dynamic_array<TreePrototype> none;
    trees.SetTreePrototypes(none);
    EXPECT_EQ(-1, instances[0].index);
    EXPECT_EQ(-1, instances[1].index);
    DestroyObjectHighLevel(data, true);
}

// A tree added at height 0 stands on the surface (half the terrain's height here); removal takes
// the trees within the circle (of the prototype when one is named), radius 0 only those exactly on
// the point.
TEST(TreeDatabase, TreesArePlacedOnTheSurfaceAndRemovedInACircle)
{
    TerrainData* data = NewTreeTerrain(3);
    GameObject* holder = NewGameObject("Terrain");
    NativeTerrain terrain(holder);
    terrain.m_TerrainData = PPtr<TerrainData>(data->GetInstanceID());
    terrain.AddTreeInstance(TreeAt(0.5f, 0.5f, 0));
    terrain.AddTreeInstance(TreeAt(0.52f, 0.5f, 2));
    terrain.AddTreeInstance(TreeAt(0.5f, 0.53f, 1));
    terrain.AddTreeInstance(TreeAt(0.9f, 0.9f, 2));
    TreeInstanceDatabase& trees = data->GetTreeDatabase();
    ASSERT_EQ(4u, trees.GetInstances().size());
    EXPECT_NEAR(0.5f, trees.GetInstances()[0].position.y, 1e-4f);
    EXPECT_EQ(1, terrain.RemoveTrees(Vector2f(0.5f, 0.5f), 0.0f, -1));
    EXPECT_EQ(0, terrain.RemoveTrees(Vector2f(0.5f, 0.5f), 0.0f, -1));
    EXPECT_EQ(1, terrain.RemoveTrees(Vector2f(0.5f, 0.5f), 0.1f, 2));
    ASSERT_EQ(2u, trees.GetInstances().size());
    EXPECT_EQ(1, trees.GetInstances()[0].index);
    EXPECT_EQ(2, trees.GetInstances()[1].index);
    // Without terrain data nothing happens.
    NativeTerrain bare(holder);
    bare.AddTreeInstance(TreeAt(0.5f, 0.5f, 0));
    EXPECT_EQ(0, bare.RemoveTrees(Vector2f(0.5f, 0.5f), 1.0f, -1));
    DestroyObjectHighLevel(data, true);
    DestroyObjectHighLevel(holder, true);
}

// Records from prefabs: a complete one gets its mesh's size (2 x 4 x 1 box at height 2), material
// copies and colours; a missing prefab, a prefab without mesh renderer and one with a missing
// material are reported and stay without materials; a shader without billboard shader is reported
// but the record is complete.
TEST(TreeDatabase, PrototypeRecordsComeFromThePrefabs)
{
    Shader* shader = NewUnlitColorShader();
    ASSERT_NE(nullptr, shader);
    Material* material = NewObject<Material>();
    material->Reset();
    material->SetShader(shader);
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f vertices[3] = {Vector3f(-1, 0, -0.5f), Vector3f(1, 4, 0.5f), Vector3f(0, 2, 0)};
    mesh->SetVertices(vertices, 3);
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles);
    mesh->RecalculateBounds();
    auto prefab = [&](const char* name, bool withRenderer, Material* slot) {
        GameObject* object = NewGameObject(name);
        MeshFilter* filter = NewObject<MeshFilter>();
        object->AttachComponent(*filter);
        filter->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
        if (withRenderer)
        {
            MeshRenderer* renderer = NewObject<MeshRenderer>();
            object->AttachComponent(*renderer);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(slot != nullptr ? slot->GetInstanceID() : 0), 0);
        }
        return object;
    };
    GameObject* good = prefab("Good", true, material);
    GameObject* noRenderer = prefab("Bare", false, nullptr);
    GameObject* noMaterial = prefab("Lost", true, nullptr);
    TerrainData* data = NewTreeTerrain(0);
    data->SetName("Forest");
    dynamic_array<TreePrototype> prototypes;
    prototypes.resize_initialized(4, TreePrototype());
    prototypes[0].prefab = PPtr<GameObject>(good->GetInstanceID());
    prototypes[0].bendFactor = 0.25f;
    prototypes[1].prefab = PPtr<GameObject>(noRenderer->GetInstanceID());
    prototypes[2].prefab = PPtr<GameObject>(noMaterial->GetInstanceID());
    LogCapture log(LogCapture::kQuietConsole);
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    const std::vector<TreeInstanceDatabase::Prototype*>& records = data->GetTreeDatabase().GetPrototypeRecords();
    ASSERT_EQ(4u, records.size());
    const TreeInstanceDatabase::Prototype& record = *records[0];
    EXPECT_EQ(mesh->GetInstanceID(), record.mesh.GetInstanceID());
    EXPECT_FLOAT_EQ(4.0f, record.height);
    EXPECT_FLOAT_EQ(4.0f, record.top);
    EXPECT_FLOAT_EQ(1.9f, record.width);
    EXPECT_FLOAT_EQ(1.9f / 4.0f, record.aspect);
    EXPECT_EQ(0.25f, record.bendFactor);
    ASSERT_EQ(1u, record.materials.size());
    ASSERT_NE(nullptr, record.materials[0]);
    EXPECT_NE(material, record.materials[0]);
    EXPECT_EQ(kHideAndDontSave, record.materials[0]->GetHideFlags());
    EXPECT_EQ(shader, record.billboardMaterials[0]->GetShader());
    EXPECT_NEAR(0.4f, record.colors[0].g, 1e-5f);
    EXPECT_EQ(1.0f, record.halfOverCutoff[0]);
    EXPECT_EQ(1, log.Count("The tree Good must use the Nature/Soft Occlusion shader.")) << log.Text();
    EXPECT_EQ(1, log.Count("The tree Bare couldn't be instanced because the prefab contains no valid mesh renderer"));
    EXPECT_EQ(1, log.Count("The tree Lost couldn't be instanced because one of the materials is missing"));
    EXPECT_EQ(1, log.Count("A tree couldn't be loaded because the prefab is missing.\nPlease select any instance of the "
                           "Forest asset"));
    EXPECT_TRUE(records[1]->materials.empty());
    EXPECT_TRUE(records[2]->materials.empty());
    EXPECT_TRUE(records[3]->materials.empty());
    data->GetTreeDatabase().RemoveTreePrototype(0);
    EXPECT_EQ(1, log.Count("only implemented in editor"));
    DestroyObjectHighLevel(data, true);
    for (GameObject* object : {good, noRenderer, noMaterial})
        DestroyObjectHighLevel(object, true);
    DeleteObjectInternal(mesh);
    DeleteObjectInternal(material);
    DeleteObjectInternal(shader);
}

namespace
{
// n trees of prototype 0 along x (and z), on a 100 x 20 x 100 terrain at position.
void PlaceTrees(TerrainData& data, int n, bool alongZ)
{
    dynamic_array<TreeInstance>& instances = data.GetTreeDatabase().GetInstances();
    instances.clear();
    for (int i = 0; i < n; ++i)
    {
        const float t = (float)i / (float)std::max(n - 1, 1);
        instances.push_back(TreeAt(alongZ ? 0.5f : t, alongZ ? t : 0.5f, 0));
    }
}

int CountLeaves(const TreePartitionNode& node)
{
    return node.IsLeaf() ? 1 : CountLeaves(*node.left) + CountLeaves(*node.right);
}
} // namespace

// 500 trees stay in one leaf; 501 along x split at the centre of their positions; equal extents
// split along z; trees on one vertical line never split; a tree on the plane goes right.
TEST(TreePartition, NodesSplitAlongTheLongerExtentAtTheCentre)
{
    TerrainData* data = NewTreeTerrain(1);
    TreeInstanceDatabase& trees = data->GetTreeDatabase();
    trees.RefreshPrototypes();
    const Vector3f position(10.0f, 0.0f, -20.0f), size(100.0f, 20.0f, 100.0f);
    {
        dynamic_array<TreeInstance> none;
        TreeInstanceDatabase empty(nullptr, data->GetDetailDatabase().m_TreePrototypes, none);
        TreePartitionNode* root = BuildTreePartition(empty, position, size, 500);
        EXPECT_TRUE(root->IsLeaf());
        EXPECT_TRUE(root->indices.empty());
        DestroyTreePartitionNode(*root);
        delete root;
    }
    PlaceTrees(*data, 500, false);
    TreePartitionNode* root = BuildTreePartition(trees, position, size, 500);
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(500u, root->indices.size());
    EXPECT_EQ(std::vector<int32_t>{0}, root->prototypes);
    DestroyTreePartitionNode(*root);
    delete root;

    PlaceTrees(*data, 501, false);
    root = BuildTreePartition(trees, position, size, 500);
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(Vector3f(1, 0, 0), root->splitPlane.normal);
    EXPECT_FLOAT_EQ(-(10.0f + 50.0f), root->splitPlane.distance);
    EXPECT_TRUE(root->indices.empty());
    // Tree 250 stands on the plane: right.
    EXPECT_EQ(250u, root->left->indices.size());
    EXPECT_EQ(251u, root->right->indices.size());
    EXPECT_EQ(250, root->right->indices[250]);
    // A tree added on the far side goes left; its leaf takes it.
    trees.GetInstances().push_back(TreeAt(0.9f, 0.1f, 0));
    EXPECT_TRUE(InsertLastTreeInstance(*root, position, size, 500));
    EXPECT_EQ(251u, root->left->indices.size());
    EXPECT_EQ(501, root->left->indices.back());
    DestroyTreePartitionNode(*root);
    delete root;

    // A square of trees: equal extents split along z.
    dynamic_array<TreeInstance>& instances = trees.GetInstances();
    instances.clear();
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            instances.push_back(TreeAt((float)i / 29.0f, (float)j / 29.0f, 0));
    root = BuildTreePartition(trees, position, size, 500);
    ASSERT_FALSE(root->IsLeaf());
    EXPECT_EQ(Vector3f(0, 0, 1), root->splitPlane.normal);
    DestroyTreePartitionNode(*root);
    delete root;

    // 2000 trees on one point never split.
    instances.clear();
    for (int i = 0; i < 2000; ++i)
        instances.push_back(TreeAt(0.3f, 0.3f, 0));
    root = BuildTreePartition(trees, position, size, 500);
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(1, CountLeaves(*root));
    // A full leaf (2 x 500) refuses another tree and keeps its indices.
    instances.resize_initialized(1000, TreeAt(0.3f, 0.3f, 0));
    root->indices.resize(1000);
    instances.push_back(TreeAt(0.3f, 0.3f, 0));
    EXPECT_FALSE(InsertLastTreeInstance(*root, position, size, 500));
    EXPECT_EQ(1000u, root->indices.size());
    EXPECT_EQ(-1, root->builtForRegion);
    DestroyTreePartitionNode(*root);
    delete root;
    DestroyObjectHighLevel(data, true);
}

// The tree component of a prefab placed as an ordinary object: before its mesh renderer draws, the
// renderer's own properties hold "_Wind" (no wind zone here: zero); without a mesh renderer
// nothing happens.
TEST(TreeComponent, GivesItsRendererTheWind)
{
    Object* made = Object::Produce(ClassID_Tree, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(16u, static_cast<Tree*>(made)->CalculateSupportedMessages());
    DeleteObjectInternal(made);

    GameObject* object = NewGameObject("Tree");
    Tree* tree = NewObject<Tree>();
    object->AttachComponent(*tree);
    tree->OnWillRenderObject();
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    object->AttachComponent(*renderer);
    EXPECT_EQ(nullptr, renderer->GetCustomProperties());
    MessageData data;
    object->SendMessageToComponents(kOnWillRenderObject, data);
    ASSERT_NE(nullptr, renderer->GetCustomProperties());
    const Vector4f* wind = renderer->GetCustomProperties()->FindVector(FastPropertyName("_Wind"));
    ASSERT_NE(nullptr, wind);
    EXPECT_EQ(Vector4f(0, 0, 0, 0), *wind);
    DestroyObjectHighLevel(object, true);
}
