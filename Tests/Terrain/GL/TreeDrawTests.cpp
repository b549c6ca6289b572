// Terrain trees drawn by the tree renderer through the terrain manager on the OpenGL device
// (llvmpipe) with the built-in tree and billboard shaders: a tree within the mesh distance draws
// its mesh, one beyond the billboard distance a quad of the imposter picture, each against the same
// geometry drawn with plain GL calls; the imposter repaints only when the camera turns by 0.1
// degree or more; the distances, squash, regions, leaf meshes, lights and hostile indices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/TerrainManagerInterface.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLang/PropertySheet.h"
#include "Runtime/Shaders/ShaderLang/RuntimeShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Terrain/NativeTerrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeImposter.h"
#include "Runtime/Terrain/TreePartition.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Support/LogCapture.h"
#include "Tools/SerializedFileWriter/StoredTerrain.h"
#include "Support/TreePrefabs.h"
#include "Terrain/GL/TerrainGLTest.h"
#include "Tools/SampleGame/BuiltinResourceFiles.h"
#include "Tools/SampleGame/SampleFoliage.h"

namespace treedraw
{
namespace
{
const ColorRGBAf kLeafColor(0.2f, 0.8f, 0.4f, 1.0f);

float FindFloat(const MaterialPropertyBlock& block, const char* name)
{
    const float* value = block.FindFloat(FastPropertyName(name));
    return value != nullptr ? *value : -1000.0f;
}

class TreeDrawTest : public TerrainShaderGLTest
{
protected:
    void SetUp() override
    {
        TerrainShaderGLTest::SetUp();
        // A dependency is looked up when its shader is parsed: the billboard variant comes first.
        AddBuiltinShaders({"TerrainEngine-BillboardTree.shader", "Nature-TreeSoftOcclusionLeavesRendertex.shader",
                           "Nature-TreeSoftOcclusionLeaves.shader",
                           "TerrainEngine-Details-BillboardWavingDoublePass.shader",
                           "TerrainEngine-Details-Vertexlit.shader", "TerrainEngine-Details-WavingDoublePass.shader"});
        // Looking along +z, 48 pixels a unit; the trees stand 20 units ahead.
        m_Camera = NewSideCamera(m_CameraObject, Vector3f(0.0f, 2.0f, -10.0f), 5.0f);
        m_Prefab = NewTreePrefab();
    }
    void TearDown() override
    {
        m_Camera->SetEnabled(false);
        DeleteGameObjectTree(m_CameraObject);
        DestroyObjectHighLevel(m_Prefab, true);
        TerrainShaderGLTest::TearDown();
    }
    // A prefab whose mesh is an upright quad 2 wide and 4 high facing -z, its foot at the origin.
    GameObject* NewTreePrefab()
    {
        Shader* shader = m_Mapper->FindShader("Nature/Tree Soft Occlusion Leaves");
        EXPECT_NE(nullptr, shader);
        Material* material = NewObject<Material>();
        material->Reset();
        material->SetShader(shader);
        material->SetColor(FastPropertyName("_Color"), kLeafColor);
        m_Objects.push_back(material);
        Mesh* mesh = NewUprightQuadMesh(2.0f, 4.0f);
        m_Objects.push_back(mesh);
        return ::NewTreePrefab("Fir", *mesh, *material);
    }
    // A flat 100 x 10 x 100 terrain at (-50, 0, 0) with trees of prototype index at normalized
    // (x, z); the prefab list is {the tree prefab} unless given.
    TerrainData* NewForest(const std::vector<Vector3f>& trees, int32_t index = 0, int32_t prototypes = 1,
                           float side = 100.0f)
    {
        TerrainData* data = static_cast<TerrainData*>(
            Object::AllocateAndAssignInstanceID(TerrainData::Factory(kMemBaseObject, kCreateObjectDefault)));
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(side, 10.0f, side));
        dynamic_array<TreePrototype> list;
        list.resize_initialized(prototypes, TreePrototype());
        for (TreePrototype& prototype : list)
            prototype.prefab = PPtr<GameObject>(m_Prefab->GetInstanceID());
        data->GetTreeDatabase().SetTreePrototypes(list);
        for (const Vector3f& p : trees)
        {
            TreeInstance tree;
            tree.position = p;
            tree.index = index;
            data->GetTreeDatabase().GetInstances().push_back(tree);
        }
        return data;
    }
    template<class Body>
    void WithTerrain(TerrainData& data, float billboardDistance, float crossFade, Body body, float x = -50.0f)
    {
        WithEnabledTerrain(data, Vector3f(x, 0.0f, 0.0f), kRenderTrees, [&](NativeTerrain& terrain) {
            terrain.m_TreeBillboardDistance = billboardDistance;
            terrain.m_TreeCrossFadeLength = crossFade;
            body(terrain);
        });
    }
    static TreeRenderer* Trees(NativeTerrain& terrain)
    {
        return terrain.GetRenderers().empty() ? nullptr : terrain.GetRenderers()[0].trees;
    }
    // A flat quad of the colour over [x0, x1] x [y0, y1] at depth z, seen by the test camera.
    std::vector<Pixel> DrawReferenceQuad(float x0, float x1, float y0, float y1, float z, const ColorRGBAf& color)
    {
        const Vector3f corners[4] = {Vector3f(x0, y0, z), Vector3f(x0, y1, z), Vector3f(x1, y1, z), Vector3f(x1, y0, z)};
        return DrawRawQuad(m_Camera->GetWorldToClipMatrix(), corners, color);
    }
    static void Compare(const std::vector<Pixel>& engine, const std::vector<Pixel>& reference, int expectedCovered,
                        int allowedDifferent)
    {
        int covered = 0, different = 0;
        for (size_t i = 0; i < engine.size(); ++i)
        {
            covered += reference[i].g > 60 ? 1 : 0;
            if (std::abs(engine[i].r - reference[i].r) > 2 || std::abs(engine[i].g - reference[i].g) > 2 ||
                std::abs(engine[i].b - reference[i].b) > 2)
                ++different;
        }
        EXPECT_NEAR(expectedCovered, covered, expectedCovered / 50);
        EXPECT_LE(different, allowedDifferent);
    }
    void Frame() { GetPlayerFrameSteps().renderCameras(); }

    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    GameObject* m_Prefab = nullptr;
};

// Unlit (no light reaches the terrain): both tree shaders give 0.45 of the colour.
ColorRGBAf Unlit(const ColorRGBAf& c)
{
    return ColorRGBAf(c.r * 0.45f, c.g * 0.45f, c.b * 0.45f, 1.0f);
}
} // namespace

TEST(TreeImposterSizes, TextureWidthsAndRectangles)
{
    struct Case
    {
        std::vector<float> aspects;
        int32_t width;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, 512},    // 387: 131 from 256 is not below 125 to 512
        {{1.0f, 1.0f}, 512},          // 514: 2 from 512
        {{3.0f}, 256},                // wide prototypes count as aspect 1: 257
        {std::vector<float>(20, 1.0f), 2048},
        {{}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.width, TreeImposter::ComputeTextureWidth(c.aspects)) << c.aspects.size();
    const std::vector<Rectf> rects = TreeImposter::ComputeRectangles({0.5f, 1.0f}, 512);
    ASSERT_EQ(2u, rects.size());
    const float sum = 129.0f + 257.0f, h = 1.0f / 512.0f;
    EXPECT_FLOAT_EQ(h, rects[0].x);
    EXPECT_FLOAT_EQ(128.0f / sum - 2 * h, rects[0].width);
    EXPECT_FLOAT_EQ(128.0f / sum + h, rects[1].x);
    EXPECT_FLOAT_EQ(256.0f / sum - 2 * h, rects[1].width);
    EXPECT_EQ(0.0f, rects[1].y);
    EXPECT_EQ(1.0f, rects[1].height);
}

TEST(TreeImposterSizes, FadeFromPitch)
{
    struct Case
    {
        float degrees, fade;
    };
    for (const Case& c : {Case{30.0f, 0.1f}, Case{65.0f, 0.5f}, Case{90.0f, 1.0f}, Case{0.0f, 0.1f},
                          Case{330.0f, 0.1f}, Case{295.0f, 0.5f}})
    {
        float squash = 0.0f, fade = 0.0f;
        TreeImposter::ComputeBillboardFade(c.degrees * 0.017453292f, squash, fade);
        EXPECT_NEAR(c.fade, fade, 1e-5f) << c.degrees;
        EXPECT_NEAR(1.0f - std::cos(c.degrees * 0.017453292f), squash, 1e-5f) << c.degrees;
    }
}

// At 20 units with a billboard distance of 50 the tree draws its mesh: the quad 2 wide and 4 high
// at the tree's foot, unsquashed and unbent, in the same pixels as a plain GL quad.
TEST_F(TreeDrawTest, AMeshTreeMatchesARawGLQuad)
{
    TerrainData* data = NewForest({Vector3f(0.5f, 0.0f, 0.1f)});
    std::vector<Pixel> engine;
    LogCapture log(LogCapture::kQuietConsole);
    WithTerrain(*data, 50.0f, 5.0f, [&](NativeTerrain& terrain) {
        Frame();
        engine = ReadScreen();
        TreeRenderer* trees = Trees(terrain);
        ASSERT_NE(nullptr, trees);
        ASSERT_FALSE(trees->DrawsNothing());
        EXPECT_EQ(std::vector<int32_t>{0}, trees->GetMeshTrees());
        EXPECT_TRUE(trees->GetListedLeaves().empty());
        EXPECT_FLOAT_EQ(400.0f, data->GetTreeDatabase().GetInstances()[0].cameraDistanceSqr);
        MeshIntermediateRenderer* renderer = trees->GetTreeRenderer(0);
        ASSERT_NE(nullptr, renderer);
        EXPECT_TRUE(renderer->GetCastShadows());
        const MaterialPropertyBlock* block = renderer->GetCustomProperties();
        ASSERT_NE(nullptr, block);
        EXPECT_FLOAT_EQ(1.0f, FindFloat(*block, "_SquashAmount"));
    });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    const std::vector<Pixel> reference = DrawReferenceQuad(-1.0f, 1.0f, 0.0f, 4.0f, 10.0f, Unlit(kLeafColor));
    // 96 x 192 pixels; the shared edges may round either way.
    Compare(engine, reference, 96 * 192, 2 * (96 + 192));
    DestroyObjectHighLevel(data, true);
}

// Beyond the billboard distance of 5 the tree's leaf draws as one billboard quad of the imposter
// picture: 1.9 wide (the prototype's width) and 4 high, in the prototype's colour where the
// picture holds the tree.
TEST_F(TreeDrawTest, ABillboardTreeMatchesARawGLQuadOfItsPicture)
{
    TerrainData* data = NewForest({Vector3f(0.5f, 0.0f, 0.1f)});
    std::vector<Pixel> engine;
    LogCapture log(LogCapture::kQuietConsole);
    WithTerrain(*data, 5.0f, -1.0f, [&](NativeTerrain& terrain) {
        Frame();
        engine = ReadScreen();
        TreeRenderer* trees = Trees(terrain);
        ASSERT_NE(nullptr, trees);
        ASSERT_NE(nullptr, trees->GetImposter());
        ASSERT_TRUE(trees->GetImposter()->IsAvailable());
        EXPECT_EQ(1, trees->GetImposter()->GetRepaintCount());
        EXPECT_EQ("Tree Imposter Texture", std::string(trees->GetImposter()->GetTexture()->GetName()));
        // 0.475 x 256 + 1 rounds to 123: nearer 128 than 64.
        EXPECT_EQ(128, trees->GetImposter()->GetTexture()->GetWidth());
        EXPECT_TRUE(trees->GetMeshTrees().empty());
        ASSERT_EQ(1u, trees->GetListedLeaves().size());
        const TreePartitionNode& leaf = *trees->GetListedLeaves()[0];
        ASSERT_NE(nullptr, leaf.mesh);
        EXPECT_EQ(1, leaf.meshInUse);
        EXPECT_EQ(std::string("tree billboard"), leaf.mesh->GetName());
        EXPECT_EQ(4u, leaf.mesh->GetVertexCount());
        EXPECT_FLOAT_EQ(0.0f, trees->GetFadeLength());
        // Camera at x 0 over the leaf, in front of it in z: region 1 + 6.
        EXPECT_EQ(7, leaf.builtForRegion);
    });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    const std::vector<Pixel> reference = DrawReferenceQuad(-0.95f, 0.95f, 0.0f, 4.0f, 10.0f, Unlit(kLeafColor));
    // 91 x 192 pixels; the picture's inset texels and filtered edges differ along the border.
    Compare(engine, reference, 91 * 192, 3 * (91 + 192));
    DestroyObjectHighLevel(data, true);
}
// The imposter keeps its pictures while the camera turns by less than 0.1 degree or only moves,
// and repaints all of them on a turn of 0.2 degree.
TEST_F(TreeDrawTest, TheImposterRepaintsOnlyOnATurn)
{
    TerrainData* data = NewForest({Vector3f(0.5f, 0.0f, 0.1f)});
    LogCapture log(LogCapture::kQuietConsole);
    WithTerrain(*data, 5.0f, -1.0f, [&](NativeTerrain& terrain) {
        Frame();
        TreeImposter* imposter = Trees(terrain)->GetImposter();
        ASSERT_NE(nullptr, imposter);
        EXPECT_EQ(1, imposter->GetRepaintCount());
        Frame();
        EXPECT_EQ(1, imposter->GetRepaintCount());
        Transform* transform = GetTransform(*m_CameraObject);
        transform->SetLocalEulerAngles(Vector3f(0.0f, 0.05f, 0.0f));
        Frame();
        EXPECT_EQ(1, imposter->GetRepaintCount());
        transform->SetPosition(Vector3f(1.0f, 2.5f, -12.0f));
        Frame();
        EXPECT_EQ(1, imposter->GetRepaintCount());
        transform->SetLocalEulerAngles(Vector3f(0.0f, 0.2f, 0.0f));
        Frame();
        EXPECT_EQ(2, imposter->GetRepaintCount());
        EXPECT_NEAR(0.2f * 0.017453292f, imposter->GetLastYaw(), 1e-6f);
        // The billboards' axes are the imposter camera's at the repaint.
        const Vector3f right = imposter->GetCameraMatrix().GetAxisX();
        EXPECT_NEAR(std::cos(0.2f * 0.017453292f), right.x, 1e-5f);
        EXPECT_NEAR(-std::sin(0.2f * 0.017453292f), right.z, 1e-5f);
    });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyObjectHighLevel(data, true);
}

// Distances of the three settings, and the squash across the fade zone: a tree at the mesh distance
// is whole (squash amount 1, shadows on), one at the end of a fade of 4 is flat (0.04, no shadows).
TEST_F(TreeDrawTest, DistancesAndTheFadeZone)
{
    // A 128-unit terrain: the trees stand 20 and 24 units from the camera, exactly.
    GetTransform(*m_CameraObject)->SetPosition(Vector3f(0.0f, 2.0f, -4.0f));
    TerrainData* data = NewForest({Vector3f(0.5f, 0.0f, 0.125f), Vector3f(0.5f, 0.0f, 0.15625f)}, 0, 1, 128.0f);
    LogCapture log(LogCapture::kQuietConsole);
    WithTerrain(
        *data, 20.0f, 4.0f,
        [&](NativeTerrain& terrain) {
            Frame();
            TreeRenderer* trees = Trees(terrain);
            ASSERT_NE(nullptr, trees);
            EXPECT_FLOAT_EQ(5000.0f * 5000.0f, trees->GetMaxDistanceSqr());
            EXPECT_FLOAT_EQ(400.0f, trees->GetMeshDistanceSqr());
            EXPECT_FLOAT_EQ(4.0f, trees->GetFadeLength());
            EXPECT_FLOAT_EQ(576.0f, trees->GetBillboardStartSqr());
            EXPECT_EQ((std::vector<int32_t>{0, 1}), trees->GetMeshTrees());
            MeshIntermediateRenderer* near = trees->GetTreeRenderer(trees->GetInstanceRenderers()[0].first);
            MeshIntermediateRenderer* far = trees->GetTreeRenderer(trees->GetInstanceRenderers()[1].first);
            ASSERT_TRUE(near != nullptr && far != nullptr);
            EXPECT_FLOAT_EQ(1.0f, FindFloat(*near->GetCustomProperties(), "_SquashAmount"));
            EXPECT_FLOAT_EQ(0.04f, FindFloat(*far->GetCustomProperties(), "_SquashAmount"));
            EXPECT_TRUE(near->GetCastShadows() && near->GetReceiveShadows());
            EXPECT_FALSE(far->GetCastShadows() || far->GetReceiveShadows());
            EXPECT_FLOAT_EQ(0.5f, FindFloat(*near->GetCustomProperties(), "_Cutoff"));

            // No fade zone: meshes end and billboards begin at the billboard distance.
            terrain.m_TreeCrossFadeLength = -1.0f;
            Frame();
            EXPECT_FLOAT_EQ(0.0f, trees->GetFadeLength());
            EXPECT_FLOAT_EQ(400.0f, trees->GetBillboardStartSqr());
            EXPECT_EQ(std::vector<int32_t>{0}, trees->GetMeshTrees());
            EXPECT_EQ(std::vector<int32_t>{1}, trees->GetLooseBillboards());
            ASSERT_NE(nullptr, trees->GetLooseBillboardMesh());
            EXPECT_EQ(4u, trees->GetLooseBillboardMesh()->GetVertexCount());

            // A billboard distance above the tree distance: meshes only, up to the tree distance.
            terrain.m_TreeBillboardDistance = 6000.0f;
            Frame();
            EXPECT_FLOAT_EQ(5000.0f * 5000.0f, trees->GetMeshDistanceSqr());
            EXPECT_FLOAT_EQ(0.0f, trees->GetFadeLength());
            EXPECT_TRUE(trees->GetLooseBillboards().empty());
            EXPECT_EQ((std::vector<int32_t>{0, 1}), trees->GetMeshTrees());
        },
        -64.0f);
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyObjectHighLevel(data, true);
}

// A leaf in billboard range keeps its mesh from frame to frame and re-sorts its quads only when the
// camera enters another region around it: back to front for the camera in front (region 7: larger
// z first), left to right for the camera beside it on +x (region 5). When the leaf comes into mesh
// range its mesh goes at the end of that frame.
TEST_F(TreeDrawTest, LeafBillboardsSortPerRegionAndGoInMeshRange)
{
    TerrainData* data = NewForest({Vector3f(0.50f, 0.0f, 0.30f), Vector3f(0.52f, 0.0f, 0.40f),
                                   Vector3f(0.48f, 0.0f, 0.35f)});
    LogCapture log(LogCapture::kQuietConsole);
    auto quadOrder = [](const Mesh& mesh) {
        dynamic_array<uint32_t> indices;
        mesh.GetIndices(indices, 0);
        std::vector<uint32_t> order;
        for (size_t i = 0; i < indices.size(); i += 6)
            order.push_back(indices[i] / 4);
        return order;
    };
    WithTerrain(*data, 5.0f, -1.0f, [&](NativeTerrain& terrain) {
        Frame();
        TreeRenderer* trees = Trees(terrain);
        ASSERT_NE(nullptr, trees);
        ASSERT_EQ(1u, trees->GetListedLeaves().size());
        TreePartitionNode& leaf = *trees->GetListedLeaves()[0];
        Mesh* mesh = leaf.mesh;
        ASSERT_NE(nullptr, mesh);
        EXPECT_EQ(7, leaf.builtForRegion);
        EXPECT_EQ((std::vector<uint32_t>{1, 2, 0}), quadOrder(*mesh));
        Frame();
        EXPECT_EQ(mesh, leaf.mesh);
        EXPECT_EQ(1, leaf.meshInUse);

        // Beside the leaf on +x, looking back along -x.
        GetTransform(*m_CameraObject)->SetPosition(Vector3f(40.0f, 2.0f, 35.0f));
        GetTransform(*m_CameraObject)->SetLocalEulerAngles(Vector3f(0.0f, -90.0f, 0.0f));
        Frame();
        ASSERT_EQ(1u, trees->GetListedLeaves().size());
        EXPECT_EQ(mesh, leaf.mesh);
        EXPECT_EQ(5, leaf.builtForRegion);
        EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), quadOrder(*mesh));

        terrain.m_TreeBillboardDistance = 100.0f;
        Frame();
        EXPECT_TRUE(trees->GetListedLeaves().empty());
        EXPECT_EQ(nullptr, leaf.mesh);
        EXPECT_EQ(0, leaf.meshInUse);
        EXPECT_EQ(3u, trees->GetMeshTrees().size());
    });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyObjectHighLevel(data, true);
}

// Instances whose index names no prototype record (index 7 of 3 or -1, as a file may hold them
// before any clamping) and a prototype whose prefab has no mesh get no renderers and are never
// drawn, as meshes or billboards; the others still draw.
TEST_F(TreeDrawTest, TreesNamingNoUsablePrototypeAreSkipped)
{
    GameObject* bare = NewGameObject("Bare");
    TerrainData* data = NewForest({Vector3f(0.5f, 0.0f, 0.1f), Vector3f(0.45f, 0.0f, 0.1f), Vector3f(0.55f, 0.0f, 0.1f),
                                   Vector3f(0.6f, 0.0f, 0.1f)},
                                  0, 3);
    dynamic_array<TreePrototype> prototypes = data->GetTreeDatabase().GetTreePrototypes();
    prototypes[2].prefab = PPtr<GameObject>(bare->GetInstanceID());
    LogCapture log(LogCapture::kQuietConsole);
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    dynamic_array<TreeInstance>& instances = data->GetTreeDatabase().GetInstances();
    instances[1].index = 7;
    instances[2].index = -1;
    instances[3].index = 2;
    for (float billboardDistance : {50.0f, 5.0f})
        WithTerrain(*data, billboardDistance, -1.0f, [&](NativeTerrain& terrain) {
            Frame();
            TreeRenderer* trees = Trees(terrain);
            ASSERT_NE(nullptr, trees);
            ASSERT_EQ(4u, trees->GetInstanceRenderers().size());
            EXPECT_EQ(0, trees->GetInstanceRenderers()[0].first);
            EXPECT_EQ(1, trees->GetInstanceRenderers()[0].count);
            for (int i = 1; i < 4; ++i)
                EXPECT_EQ(-1, trees->GetInstanceRenderers()[(size_t)i].first) << i;
            dynamic_array<SceneNode> nodes;
            dynamic_array<AABB> bounds;
            trees->CollectMeshTreeNodes(nodes, bounds);
            if (billboardDistance > 20.0f)
            {
                EXPECT_EQ(1u, nodes.size());
                EXPECT_EQ((std::vector<int32_t>{0, 3}), trees->GetMeshTrees());
            }
            else
            {
                EXPECT_TRUE(nodes.empty());
                ASSERT_EQ(1u, trees->GetListedLeaves().size());
                // Quads of nameless trees collapse to their foot.
                Vector3f corners[16];
                ASSERT_EQ(16u, trees->GetListedLeaves()[0]->mesh->GetVertexCount());
                dynamic_array<Vector2f> offsets;
                trees->GetListedLeaves()[0]->mesh->ExtractUv(1, offsets);
                (void)corners;
                for (size_t v = 4; v < 12; ++v)
                    EXPECT_EQ(Vector2f(0, 0), offsets[v]) << v;
            }
        });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyObjectHighLevel(data, true);
    DestroyObjectHighLevel(bare, true);
}

// The first four directional lights reaching the terrain's layer set the tree lights; the slots
// beyond the lights are black. A wind zone bends the mesh trees and reaches them as "_Wind".
TEST_F(TreeDrawTest, TreeLightsAndWind)
{
    GameObject* sun = NewGameObject("sun");
    Light* light = NewObject<Light>();
    light->Reset();
    light->SetType(kLightDirectional);
    light->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    light->SetIntensity(0.5f);
    sun->AttachComponent(*light);
    light->PostLoad(kPostLoadDefault);
    GetTransform(*sun)->SetLocalEulerAngles(Vector3f(90.0f, 0.0f, 0.0f));
    GameObject* gust = NewGameObject("gust");
    WindZone* zone = NewObject<WindZone>();
    zone->SetMode(kWindZoneDirectional);
    gust->AttachComponent(*zone);
    zone->PostLoad(kPostLoadDefault);
    GetTransform(*gust)->SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    TerrainData* data = NewForest({Vector3f(0.5f, 0.0f, 0.1f)});
    data->GetTreeDatabase().SetTreePrototypes(data->GetTreeDatabase().GetTreePrototypes());
    dynamic_array<TreePrototype> prototypes = data->GetTreeDatabase().GetTreePrototypes();
    prototypes[0].bendFactor = 1.0f;
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
    LogCapture log(LogCapture::kQuietConsole);
    WithTerrain(*data, 50.0f, 5.0f, [&](NativeTerrain& terrain) {
        Frame();
        ShaderLang::PropertySheet& global = ShaderLang::GetGlobalPropertySheet();
        const Vector4f* direction = global.FindVector(FastPropertyName("_TerrainTreeLightDirections0").index);
        ASSERT_NE(nullptr, direction);
        EXPECT_NEAR(0.0f, direction->x, 1e-5f);
        EXPECT_NEAR(1.0f, direction->y, 1e-5f);
        EXPECT_NEAR(0.0f, direction->z, 1e-5f);
        const Vector4f* color = global.FindVector(FastPropertyName("_TerrainTreeLightColors0").index);
        ASSERT_NE(nullptr, color);
        EXPECT_NEAR(0.25f, color->x, 1e-5f);
        EXPECT_NEAR(0.125f, color->y, 1e-5f);
        EXPECT_NEAR(0.5f, color->z, 1e-5f);
        for (const char* slot : {"_TerrainTreeLightColors1", "_TerrainTreeLightColors2", "_TerrainTreeLightColors3"})
        {
            const Vector4f* black = global.FindVector(FastPropertyName(slot).index);
            ASSERT_NE(nullptr, black) << slot;
            EXPECT_EQ(Vector4f(0, 0, 0, 0), *black) << slot;
        }
        TreeRenderer* trees = Trees(terrain);
        MeshIntermediateRenderer* renderer = trees->GetTreeRenderer(0);
        ASSERT_NE(nullptr, renderer);
        const Vector4f* wind = renderer->GetCustomProperties()->FindVector(FastPropertyName("_Wind"));
        ASSERT_NE(nullptr, wind);
        // Blowing along +x.
        EXPECT_GT(wind->x, 0.1f);
        EXPECT_NEAR(0.0f, wind->z, 1e-4f);
        const Matrix4x4f* bend = renderer->GetCustomProperties()->FindMatrix(FastPropertyName("_TerrainEngineBendTree"));
        ASSERT_NE(nullptr, bend);
        // Leaning over towards +x: the up axis gains x.
        EXPECT_GT(bend->GetAxisY().x, 0.01f);
        (void)terrain;
    });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    DestroyObjectHighLevel(data, true);
    DestroyObjectHighLevel(gust, true);
    DestroyObjectHighLevel(sun, true);
}
// The sample game's grass and trees on a flat terrain, seen from the side: the grass band stands
// in front (its quads 0.8 high), every tree behind it beyond the billboard distance draws as a
// billboard of the prototype's picture, and the pixel over a tree's place at half its height is the
// tree's colour, the pixel over the grass band at its foot is grass, the sky above both is clear.
TEST_F(TreeDrawTest, TheSampleGrassAndTreesDraw)
{
    Texture2D* grass = static_cast<Texture2D*>(
        Object::AllocateAndAssignInstanceID(Texture2D::Factory(kMemBaseObject, kCreateObjectDefault)));
    grass->Reset();
    grass->PostLoad(kPostLoadDefault);
    ASSERT_TRUE(grass->CreateImage(8, 8, kTexFormatRGBA32, 1));
    FillTextureWithColor(*grass, ColorRGBAf(0.3f, 0.9f, 0.2f, 1.0f));
    m_Objects.push_back(grass);
    TerrainData* data = NewForest({});
    SampleFoliage::AddGrassAndTrees(*data, PPtr<Texture2D>(grass->GetInstanceID()),
                                    PPtr<GameObject>(m_Prefab->GetInstanceID()));
    data->GetTreeDatabase().RefreshPrototypes();
    data->GetDetailDatabase().SetDetailPrototypesDirty();
    std::vector<Pixel> screen;
    LogCapture log(LogCapture::kQuietConsole);
    WithEnabledTerrain(*data, Vector3f(-50.0f, 0.0f, 0.0f), kRenderTrees | kRenderDetails, [&](NativeTerrain& terrain) {
        Frame();
        screen = ReadScreen();
        TreeRenderer* trees = Trees(terrain);
        ASSERT_NE(nullptr, trees);
        EXPECT_TRUE(trees->GetMeshTrees().empty());
        size_t billboards = trees->GetLooseBillboards().size();
        for (const TreePartitionNode* leaf : trees->GetListedLeaves())
            billboards += leaf->indices.size();
        EXPECT_EQ((size_t)SampleFoliage::kTreeCount, billboards);
    });
    EXPECT_EQ(0, log.Count(LogType::Error)) << log.Text();
    // World (x, y) to the pixel of the side view (48 pixels a unit, the camera at (0, 2)).
    auto at = [&](float x, float y) {
        const int px = (int)std::floor(320.0f + x * 48.0f), py = (int)std::floor(240.0f + (y - 2.0f) * 48.0f);
        return screen[(size_t)py * kScreenWidth + px];
    };
    const ColorRGBAf leaf = Unlit(kLeafColor);
    int treesSeen = 0, treesInView = 0;
    for (int32_t i = 0; i < SampleFoliage::kTreeCount; ++i)
    {
        const float x = SampleFoliage::TreePosition(i).x * 100.0f - 50.0f;
        if (std::fabs(x) > 6.0f)
            continue;
        ++treesInView;
        const float half = 2.0f * SampleFoliage::TreeScale(i);
        const Pixel p = at(x, half);
        // A nearer tree's filtered edge may cover it: within a quarter of the way to the background.
        treesSeen += std::abs(p.r - (int)(leaf.r * 255.0f + 0.5f)) <= 12 &&
                             std::abs(p.g - (int)(leaf.g * 255.0f + 0.5f)) <= 12 &&
                             std::abs(p.b - (int)(leaf.b * 255.0f + 0.5f)) <= 12
                         ? 1
                         : 0;
    }
    EXPECT_GT(treesInView, 0);
    EXPECT_EQ(treesInView, treesSeen);
    // Grass: green over red and blue at its foot across the band; clear sky far above the trees.
    int grassSeen = 0;
    for (float x = -5.0f; x <= 5.0f; x += 1.0f)
    {
        const Pixel p = at(x, 0.1f);
        grassSeen += p.g > 40 && p.g > p.r && p.g > p.b ? 1 : 0;
        const Pixel sky = at(x, 6.5f);
        EXPECT_EQ(0, sky.r + sky.g + sky.b) << x;
    }
    EXPECT_GE(grassSeen, 9);
    DestroyObjectHighLevel(data, true);
}
} // namespace treedraw
