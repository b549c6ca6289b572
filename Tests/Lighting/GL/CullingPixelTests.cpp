// Camera culling seen on screen (llvmpipe): a level of four coloured cubes on layers 0-3 written by
// the data writer and loaded as an additive level (the asset-file manager reads it on the loading
// thread). Each row culls with a culling mask, planar or radial layer distances or a LOD mask
// and reads the pixel at every cube's projected centre: the cube's colour or the clear colour. The
// level also holds an inactive LOD group whose levels 0, 1 and 2 are the first three cubes; once
// activated, the player's frame shows the level each camera distance selects.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Gfx/GL/GLTestSupport.h"
#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Serialization/AssetFileManager.h"
#include "Runtime/Shaders/Material.h"
#include "Support/UnlitColorShader.h"
#include "Runtime/Shaders/ShaderLang/ShaderLangGlobals.h"
#include "Runtime/Shaders/Shader.h"
#include "Support/BuiltinMeshFiles.h"
#include "Support/ConsoleOnStandardOutput.h"
#include "Support/TempFiles.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
constexpr int kWidth = 64, kHeight = 32;
constexpr int kCubeCount = 4;
constexpr float kFieldOfView = 60.0f, kFar = 100.0f;
const ColorRGBAf kColors[kCubeCount] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                        ColorRGBAf(1, 1, 0, 1)};
const ColorRGBAf kClear(0, 0, 0, 1);

// Path IDs in the level file: cube i's game object, transform, filter and renderer at 10 + 4i..,
// its material at 50 + i, the shared cube mesh at 100 and the materials' shader at 101.
int32_t GameObjectPathID(int i) { return 10 + 4 * i; }
int32_t MaterialPathID(int i) { return 50 + i; }
constexpr int32_t kMeshPathID = 100, kShaderPathID = 101;
// The LOD group's game object, transform and group.
constexpr int32_t kLODGroupObjectPathID = 200;

class CullingPixels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A level test makes default player settings: their player log must not take the output.
        KeepConsoleOnStandardOutput();
        TestGLDevice();
        // Passes read material values through the device's lookups.
        ShaderLang::InstallDeviceValueLookups();
        ResetTestDeviceState();
        ASSERT_NE(nullptr, GetRenderManagerPtr());
        GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
        Mesh* cube = nullptr;
        for (const BuiltinMeshFiles::Entry& entry : m_Builtins.meshes)
            if (entry.name == "Cube.fbx")
                cube = entry.mesh;
        ASSERT_NE(nullptr, cube);
        // A shader that declares _Color and draws it unlit, so the stored colour reaches the loaded
        // material and the screen.
        Shader* shader = NewUnlitColorShader();
        ASSERT_NE(nullptr, shader);
        ASSERT_NO_FATAL_FAILURE(WriteLevel(*cube, *shader));
        DeleteObjectInternal(shader); // the level holds its own copy
        ASSERT_NO_FATAL_FAILURE(LoadLevel());
        AddCamera();
        // The end-of-frame step runs the pending pass that registers the woken renderers.
        GetPlayerFrameSteps().renderManagerEndFrameUpdate();
        for (MeshRenderer* renderer : m_Renderers)
            ASSERT_TRUE(renderer->IsInScene());
    }
    void TearDown() override
    {
        if (m_Camera != nullptr)
        {
            m_Camera->SetEnabled(false);
            DeleteGameObjectTree(&m_Camera->GetGameObject());
        }
        for (int32_t id : m_LevelObjects)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteGameObjectTree(static_cast<GameObject*>(object));
        GetPlayerFrameSteps().sceneEndFrame();
        GetSceneHooks().applyPendingRemovals();
        Renderer::ProcessPendingSceneUpdates();
        // The level's materials and mesh left the file with the rest of the level.
        for (int32_t id : m_LevelAssets)
            if (Object* object = Object::IDToPointerNoLoad(id))
                DeleteObjectInternal(object);
        ShutdownPreloadManager();
    }

    // The level as the data writer stores it, made from objects built in code that go again at once.
    void WriteLevel(Mesh& cube, Shader& shader)
    {
        SerializedFileWriter writer;
        writer.MapReference(cube.GetInstanceID(), 0, kMeshPathID);
        writer.MapReference(shader.GetInstanceID(), 0, kShaderPathID);
        ASSERT_TRUE(writer.AddObject(kMeshPathID, ClassID_Mesh, cube));
        ASSERT_TRUE(writer.AddObject(kShaderPathID, ClassID_Shader, shader));
        std::vector<GameObject*> made;
        std::vector<Material*> materials;
        for (int i = 0; i < kCubeCount; ++i)
        {
            GameObject* gameObject = NewGameObject(("Cube" + std::to_string(i)).c_str());
            gameObject->SetLayer(i);
            MeshFilter* filter = NewObject<MeshFilter>();
            MeshRenderer* renderer = NewObject<MeshRenderer>(kMemRenderer);
            gameObject->AttachComponent(*filter);
            gameObject->AttachComponent(*renderer);
            Material* material = NewObject<Material>();
            material->SetShaderReference(PPtr<Shader>(&shader));
            // The stored colour, as authored data holds it (a runtime set alone is not saved).
            material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = kColors[i];
            filter->SetSharedMesh(PPtr<Mesh>(&cube));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
            const int32_t first = GameObjectPathID(i);
            writer.MapReference(gameObject->GetInstanceID(), 0, first);
            writer.MapReference(GetTransform(*gameObject)->GetInstanceID(), 0, first + 1);
            writer.MapReference(filter->GetInstanceID(), 0, first + 2);
            writer.MapReference(renderer->GetInstanceID(), 0, first + 3);
            writer.MapReference(material->GetInstanceID(), 0, MaterialPathID(i));
            made.push_back(gameObject);
            materials.push_back(material);
        }
        // Inactive: the other tests see no LOD group.
        GameObject* groupObject = NewGameObject("LODGroup", false);
        LODGroup* group = NewObject<LODGroup>();
        group->Reset();
        groupObject->AttachComponent(*group);
        std::vector<LOD> lods(3);
        const float heights[3] = {0.6f, 0.3f, 0.1f};
        for (int i = 0; i < 3; ++i)
        {
            lods[i].screenRelativeHeight = heights[i];
            LODRenderer entry;
            entry.renderer = static_cast<MeshRenderer*>(made[i]->QueryComponent(ClassID_MeshRenderer));
            lods[i].renderers.push_back(entry);
        }
        group->SetLODs(lods.data(), 3);
        writer.MapReference(groupObject->GetInstanceID(), 0, kLODGroupObjectPathID);
        writer.MapReference(GetTransform(*groupObject)->GetInstanceID(), 0, kLODGroupObjectPathID + 1);
        writer.MapReference(group->GetInstanceID(), 0, kLODGroupObjectPathID + 2);
        bool added = writer.AddObject(kLODGroupObjectPathID, ClassID_GameObject, *groupObject) &&
                     writer.AddObject(kLODGroupObjectPathID + 1, ClassID_Transform, *GetTransform(*groupObject)) &&
                     writer.AddObject(kLODGroupObjectPathID + 2, ClassID_LODGroup, *group);
        made.push_back(groupObject);
        for (int i = 0; i < kCubeCount; ++i)
        {
            GameObject& gameObject = *made[i];
            const int32_t first = GameObjectPathID(i);
            added = added && writer.AddObject(first, ClassID_GameObject, gameObject);
            added = added && writer.AddObject(first + 1, ClassID_Transform, *GetTransform(gameObject));
            added = added && writer.AddObject(first + 2, ClassID_MeshFilter, *gameObject.QueryComponent(ClassID_MeshFilter));
            added = added && writer.AddObject(first + 3, ClassID_MeshRenderer, *gameObject.QueryComponent(ClassID_MeshRenderer));
            added = added && writer.AddObject(MaterialPathID(i), ClassID_Material, *materials[i]);
        }
        m_Path = m_Folder.Path("culling-level");
        const bool written = added && writer.WriteToFile(m_Path);
        for (GameObject* gameObject : made)
            DeleteGameObjectTree(gameObject);
        for (Material* material : materials)
            DeleteObjectInternal(material);
        Renderer::ProcessPendingSceneUpdates();
        ASSERT_TRUE(added);
        ASSERT_TRUE(written);
    }

    // Loaded as an additive level through the preload manager: read on the loading thread by the
    // asset-file manager, then registered, taken off the file and woken on the main thread, which
    // activates the game objects.
    void LoadLevel()
    {
        LevelLoadOperation* operation = LoadLevelAsync(m_Path, std::string(), 1, kLoadLevelAdditive, true);
        ASSERT_NE(nullptr, operation);
        GetPreloadManager().RunFrameStep();
        const bool done = operation->IsDone();
        operation->Release();
        ASSERT_TRUE(done);
        dynamic_array<Object*> found;
        Object::FindObjectsOfType(ClassID_LODGroup, &found, false);
        ASSERT_EQ(1u, found.size());
        m_LODGroup = static_cast<LODGroup*>(found[0]);
        ASSERT_NE(nullptr, m_LODGroup->GetGameObjectPtr());
        ASSERT_FALSE(m_LODGroup->GetGameObject().IsActive());
        ASSERT_EQ(-1, m_LODGroup->GetLODGroupIndex());
        m_LevelObjects.push_back(m_LODGroup->GetGameObject().GetInstanceID());
        found.clear();
        Object::FindObjectsOfType(ClassID_MeshRenderer, &found, false);
        m_Renderers.assign(kCubeCount, nullptr);
        for (Object* object : found)
        {
            MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
            GameObject* gameObject = renderer->GetGameObjectPtr();
            ASSERT_NE(nullptr, gameObject);
            const std::string name = gameObject->GetName();
            for (int i = 0; i < kCubeCount; ++i)
                if (name == "Cube" + std::to_string(i))
                    m_Renderers[i] = renderer;
        }
        for (int i = 0; i < kCubeCount; ++i)
        {
            ASSERT_NE(nullptr, m_Renderers[i]) << "cube " << i;
            GameObject& gameObject = m_Renderers[i]->GetGameObject();
            m_LevelObjects.push_back(gameObject.GetInstanceID());
            MeshFilter* filter = static_cast<MeshFilter*>(gameObject.QueryComponent(ClassID_MeshFilter));
            ASSERT_NE(nullptr, filter);
            Material* material = m_Renderers[i]->GetMaterial(0).Get();
            ASSERT_NE(nullptr, material);
            m_LevelAssets.insert(material->GetInstanceID());
            Mesh* mesh = filter->GetSharedMesh().Get();
            ASSERT_NE(nullptr, mesh);
            m_LevelAssets.insert(mesh->GetInstanceID());
            // The filter handed its mesh to the renderer when it was woken.
            ASSERT_EQ(PPtr<Mesh>(mesh), m_Renderers[i]->GetSharedMesh());
            if (Shader* shader = material->GetShaderNoDefault())
                m_LevelAssets.insert(shader->GetInstanceID());
            ASSERT_FALSE(gameObject.IsPersistent());
            ASSERT_TRUE(gameObject.IsActive());
            ASSERT_EQ(i, gameObject.GetLayer());
            ASSERT_EQ(kColors[i], material->GetColor(FastPropertyName("_Color")));
            // Woken, but the pending pass registers it.
            ASSERT_FALSE(m_Renderers[i]->IsInScene());
        }
    }

    // A perspective camera at the origin looking along +z over the whole window.
    void AddCamera()
    {
        GameObject* gameObject = NewGameObject("camera");
        m_Camera = NewObject<Camera>();
        m_Camera->Reset();
        m_Camera->SetBackgroundColor(kClear);
        m_Camera->SetOrthographic(false);
        m_Camera->SetFov(kFieldOfView);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(kFar);
        gameObject->AttachComponent(*m_Camera);
        m_Camera->PostLoad(kPostLoadDefault);
    }

    // Where a point lands in the window (pixel column and row), from the field of view and aspect.
    static void ScreenPixel(const Vector3f& p, int& x, int& y)
    {
        const float tanHalf = std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
        const float aspect = (float)kWidth / (float)kHeight;
        x = (int)std::floor(kWidth * 0.5f * (1.0f + p.x / (p.z * tanHalf * aspect)));
        y = (int)std::floor(kHeight * 0.5f * (1.0f + p.y / (p.z * tanHalf)));
    }

    TempFolder m_Folder;
    BuiltinMeshFiles m_Builtins;
    std::string m_Path;
    std::vector<int32_t> m_LevelObjects;
    std::set<int32_t> m_LevelAssets;
    std::vector<MeshRenderer*> m_Renderers;
    Camera* m_Camera = nullptr;
    LODGroup* m_LODGroup = nullptr;
};

// A node in a LOD group: its group index and level mask, with the camera's mask for groups 0 and 1.
struct LODEntry
{
    int cube;
    int32_t group;
    uint32_t mask;
};

struct Row
{
    const char* name;
    uint32_t cullingMask;
    bool spherical;
    float distances[kCubeCount]; // per layer; 0 is the far plane (planar) or no limit (radial)
    std::vector<LODEntry> lod;   // the camera shows level 0 of group 1
    Vector3f positions[kCubeCount];
    bool drawn[kCubeCount];
};

const Vector3f kSpread[kCubeCount] = {Vector3f(-8, 0, 10), Vector3f(-3, 0, 10), Vector3f(3, 0, 10), Vector3f(8, 0, 10)};
} // namespace

TEST_F(CullingPixels, EachCubeShowsItsColourOrTheClearColour)
{
    const Row rows[] = {
        {"everything", ~0u, false, {}, {}, {kSpread[0], kSpread[1], kSpread[2], kSpread[3]}, {true, true, true, true}},
        {"culling mask of layers 0 and 2", 0x5u, false, {}, {},
         {kSpread[0], kSpread[1], kSpread[2], kSpread[3]}, {true, false, true, false}},
        // Planar: the near face (z 9.5) is inside 10 and outside 9; layers without a distance end at
        // the far plane.
        {"planar 10 and 9", ~0u, false, {0, 10, 0, 9}, {},
         {kSpread[0], kSpread[1], kSpread[2], kSpread[3]}, {true, true, true, false}},
        // Off the axis: 10.8 from the camera but in front of the plane at 10.
        {"planar keeps what radial drops", ~0u, false, {0, 10, 0, 0}, {},
         {kSpread[0], Vector3f(-6, 0, 9), kSpread[2], kSpread[3]}, {true, true, true, true}},
        {"radial drops the same cube", ~0u, true, {0, 10, 0, 0}, {},
         {kSpread[0], Vector3f(-6, 0, 9), kSpread[2], kSpread[3]}, {true, false, true, true}},
        // Radial distances measure to the bounds centre; other layers have no limit.
        {"radial 10, centre at 10.0", ~0u, true, {0, 0, 10, 0}, {},
         {kSpread[0], kSpread[1], Vector3f(0, 0, 10.0f), Vector3f(8, 0, 20)}, {true, true, true, true}},
        {"radial 10, centre at 10.01", ~0u, true, {0, 0, 10, 0}, {},
         {kSpread[0], kSpread[1], Vector3f(0, 0, 10.01f), Vector3f(8, 0, 20)}, {true, true, false, true}},
        {"LOD mask excludes a node", ~0u, false, {}, {{0, 1, 1u}, {3, 1, 2u}},
         {kSpread[0], kSpread[1], kSpread[2], kSpread[3]}, {true, true, true, false}},
    };
    const SceneHooks& hooks = GetSceneHooks();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        for (int i = 0; i < kCubeCount; ++i)
            GetTransform(m_Renderers[i]->GetGameObject())->SetPosition(row.positions[i]);
        for (const LODEntry& entry : row.lod)
        {
            SceneNode* node = hooks.getNode(m_Renderers[entry.cube]->GetSceneHandle());
            ASSERT_NE(nullptr, node);
            node->lodGroupIndex = entry.group;
            node->lodMask = entry.mask;
        }

        // The row's mask and layer distances on the camera, which culls through the scene hooks.
        m_Camera->SetCullingMask(row.cullingMask);
        m_Camera->SetLayerCullSpherical(row.spherical);
        float distances[Camera::kLayerCount] = {};
        for (int i = 0; i < kCubeCount; ++i)
            distances[i] = row.distances[i];
        m_Camera->SetLayerCullDistances(distances);
        // Group 1 shows level 0.
        GameObject* group = row.lod.empty() ? nullptr : MakeForcedLODGroup(0);
        {
            CullResults results;
            m_Camera->Cull(results);
            ASSERT_TRUE(results.culled);
            m_Camera->Render(results, Camera::kRenderFlagSetRenderTarget);
        }
        hooks.applyPendingRemovals();
        DeleteGameObjectTree(group);

        for (int i = 0; i < kCubeCount; ++i)
        {
            SCOPED_TRACE("cube " + std::to_string(i));
            int x = 0, y = 0;
            ScreenPixel(row.positions[i], x, y);
            const ColorRGBAf& c = row.drawn[i] ? kColors[i] : kClear;
            EXPECT_TRUE(PixelNear(ReadPixel(x, y), (int)(c.r * 255), (int)(c.g * 255), (int)(c.b * 255), 255));
        }
        for (const LODEntry& entry : row.lod)
        {
            SceneNode* node = hooks.getNode(m_Renderers[entry.cube]->GetSceneHandle());
            node->lodGroupIndex = 0;
            node->lodMask = 0;
        }
    }
}

// The player's own frame steps: the camera culls with its culling mask and draws what it found.
TEST_F(CullingPixels, TheFrameStepsCullWithTheCameraMask)
{
    for (int i = 0; i < kCubeCount; ++i)
        GetTransform(m_Renderers[i]->GetGameObject())->SetPosition(kSpread[i]);
    m_Camera->SetCullingMask(0xau);
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    steps.beginFrameVisibility();
    steps.renderManagerEndFrameUpdate();
    steps.renderOffscreenCameras();
    steps.renderCameras();
    for (int i = 0; i < kCubeCount; ++i)
    {
        SCOPED_TRACE("cube " + std::to_string(i));
        int x = 0, y = 0;
        ScreenPixel(kSpread[i], x, y);
        const ColorRGBAf& c = (i % 2) == 1 ? kColors[i] : kClear;
        EXPECT_TRUE(PixelNear(ReadPixel(x, y), (int)(c.r * 255), (int)(c.g * 255), (int)(c.b * 255), 255));
        EXPECT_EQ((i % 2) == 1, m_Renderers[i]->IsVisibleInScene());
    }
}

// Levels 0.6, 0.3 and 0.1 of a unit group at 60 degrees switch at 1.4433757, 2.8867514 and
// 8.6602545: the group and its three cubes (red, green, blue side by side) at each distance, drawn
// by the player's frame steps.
TEST_F(CullingPixels, TheLODGroupShowsTheLevelOfEachCameraDistance)
{
    m_LODGroup->GetGameObject().Activate();
    ASSERT_EQ(1, m_LODGroup->GetLODGroupIndex());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(m_LODGroup, m_Renderers[i]->GetLODGroup());
    // The yellow cube stays out of view.
    GetTransform(m_Renderers[3]->GetGameObject())->SetPosition(Vector3f(0, 100, 10));
    LODGroupManager& manager = *GetLODGroupManager();
    struct LODRow
    {
        const char* name;
        float distance;
        float fadeBand;
        int32_t forced;  // -1: none
        int32_t maximum; // maximum LOD level
        bool drawn[3];
    };
    const LODRow rows[] = {
        {"1.40: level 0", 1.40f, 0.0f, -1, 0, {true, false, false}},
        {"2.0: level 1", 2.0f, 0.0f, -1, 0, {false, true, false}},
        {"5.0: level 2", 5.0f, 0.0f, -1, 0, {false, false, true}},
        {"9.0: nothing", 9.0f, 0.0f, -1, 0, {false, false, false}},
        {"fade band 0.05 at 1.35: levels 0 and 1", 1.35f, 0.05f, -1, 0, {true, true, false}},
        {"fade band 0.05 at 1.2: level 0", 1.2f, 0.05f, -1, 0, {true, false, false}},
        {"forced level 1 at 9.0", 9.0f, 0.0f, 1, 0, {false, true, false}},
        {"forced level 1 at 1.40", 1.40f, 0.0f, 1, 0, {false, true, false}},
        {"maximum level 1 at 1.40", 1.40f, 0.0f, -1, 1, {false, true, false}},
        {"maximum level 3 at 1.40", 1.40f, 0.0f, -1, 3, {false, false, false}},
    };
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    for (const LODRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        const Vector3f centre(0, 0, row.distance);
        const Vector3f positions[3] = {centre + Vector3f(-1.2f, 0, 0), centre, centre + Vector3f(1.2f, 0, 0)};
        GetTransform(m_LODGroup->GetGameObject())->SetPosition(centre);
        for (int i = 0; i < 3; ++i)
            GetTransform(m_Renderers[i]->GetGameObject())->SetPosition(positions[i]);
        // A size change re-registers with the band and releases any forced level.
        m_LODGroup->SetScreenRelativeTransitionHeight(row.fadeBand);
        m_LODGroup->SetSize(1.0f);
        if (row.forced >= 0)
            m_LODGroup->ForceLOD(row.forced);
        manager.SetMaximumLODLevel(row.maximum);
        steps.beginFrameVisibility();
        steps.renderManagerEndFrameUpdate();
        steps.renderOffscreenCameras();
        steps.renderCameras();
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE("cube " + std::to_string(i));
            int x = 0, y = 0;
            ScreenPixel(positions[i], x, y);
            const ColorRGBAf& c = row.drawn[i] ? kColors[i] : kClear;
            EXPECT_TRUE(PixelNear(ReadPixel(x, y), (int)(c.r * 255), (int)(c.g * 255), (int)(c.b * 255), 255));
        }
    }
    manager.SetMaximumLODLevel(0);
    m_LODGroup->GetGameObject().Deactivate(0);
    EXPECT_EQ(-1, m_LODGroup->GetLODGroupIndex());
    EXPECT_EQ(nullptr, m_Renderers[0]->GetLODGroup());
}
