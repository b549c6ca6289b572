// The render manager on the null device: camera order, changes queued while rendering, the scene
// library's hooks around each camera, custom render callbacks, and the immediate-draw lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "Objects/GameObjectTestSupport.h"
#include "Objects/ObjectTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Rendering/SceneHooks.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
std::vector<std::string> s_Log;

// A camera on its own game object whose pre-cull message is logged by name (and may react).
struct TestCamera
{
    GameObject* gameObject = nullptr;
    Camera* camera = nullptr;
    TestScriptLike* listener = nullptr;
};

TestCamera MakeCamera(const std::string& name, float depth, bool enabled = true)
{
    TestCamera result;
    result.gameObject = NewGameObject(name.c_str());
    result.listener = NewObject<TestScriptLike>();
    result.gameObject->AttachComponent(*result.listener);
    result.listener->onMessage = [name](int32_t messageID) {
        if (messageID == kOnPreCull.messageID)
            s_Log.push_back(name);
    };
    result.camera = NewObject<Camera>();
    result.camera->Reset();
    result.camera->SetDepth(depth);
    if (!enabled)
        result.camera->SetEnabled(false);
    result.gameObject->AttachComponent(*result.camera);
    result.camera->PostLoad(kPostLoadDefault);
    return result;
}

std::vector<int32_t> IDs(const RenderManager::CameraList& list)
{
    return std::vector<int32_t>(list.begin(), list.end());
}

class RenderManagerTest : public ::testing::Test
{
protected:
    // This program starts the object model without the engine's modules: the rendering module's
    // steps and the manager its class hook would make come here.
    static void SetUpTestSuite()
    {
        RegisterModule_Rendering();
        s_MadeRenderManager = GetRenderManagerPtr() == nullptr;
        InitializeRenderManager();
    }
    // The render manager goes again, so later tests start without one, as in a process of their own.
    static void TearDownTestSuite()
    {
        if (s_MadeRenderManager)
            CleanupRenderManager();
    }
    static inline bool s_MadeRenderManager = false;
    void SetUp() override { s_Log.clear(); }
    void TearDown() override
    {
        // Disabled first: this deletion skips the engine's destroy path.
        for (TestCamera& c : m_Cameras)
        {
            c.camera->SetEnabled(false);
            DeleteGameObjectTree(c.gameObject);
        }
        GetSceneHooks() = SceneHooks();
        GetFrameIntermediateRenderers().Clear(0);
        EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
        EXPECT_TRUE(GetRenderManager().GetOffscreenCameras().empty());
    }
    TestCamera& Add(const std::string& name, float depth, bool enabled = true)
    {
        m_Cameras.push_back(MakeCamera(name, depth, enabled));
        return m_Cameras.back();
    }
    std::deque<TestCamera> m_Cameras; // references stay valid as cameras are added
};

struct RecordingCallback : CustomRenderCallback
{
    explicit RecordingCallback(std::string n) : name(std::move(n)) {}
    void RenderCustom(CullResults&) override {}
    std::string name;
};
} // namespace

TEST_F(RenderManagerTest, CamerasRenderInDepthOrderWithTiesInOrderOfAddition)
{
    RenderManager& manager = GetRenderManager();
    TestCamera& first = Add("first", 1);
    TestCamera& zero = Add("zero", 0);
    TestCamera& second = Add("second", 1);
    EXPECT_EQ((std::vector<int32_t>{zero.camera->GetInstanceID(), first.camera->GetInstanceID(),
                                    second.camera->GetInstanceID()}),
              IDs(manager.GetOnscreenCameras()));
    manager.RenderCameras();
    EXPECT_EQ((std::vector<std::string>{"zero", "first", "second"}), s_Log);
    // The current camera stays the last one rendered.
    EXPECT_EQ(second.camera, manager.GetCurrentCamera());

    // A new depth re-sorts; a disabled camera leaves the list.
    first.camera->SetDepth(-1);
    zero.camera->SetEnabled(false);
    s_Log.clear();
    manager.RenderCameras();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), s_Log);
    // Adding twice leaves one entry; removing a camera in no list changes nothing.
    manager.AddCamera(first.camera);
    manager.AddCamera(first.camera);
    manager.RemoveCamera(zero.camera);
    EXPECT_EQ(2u, manager.GetOnscreenCameras().size());
}

TEST_F(RenderManagerTest, ATargetTextureMovesTheCameraToTheOffscreenList)
{
    RenderManager& manager = GetRenderManager();
    TestCamera& screen = Add("screen", 0);
    TestCamera& target = Add("target", 5);
    RenderTexture* texture = NewObject<RenderTexture>();
    target.camera->SetTargetTexture(texture);
    EXPECT_EQ(std::vector<int32_t>{screen.camera->GetInstanceID()}, IDs(manager.GetOnscreenCameras()));
    EXPECT_EQ(std::vector<int32_t>{target.camera->GetInstanceID()}, IDs(manager.GetOffscreenCameras()));

    // Off-screen cameras leave the current viewport as they found it.
    const int32_t before[4] = {1, 2, 3, 4};
    manager.SetCurrentViewport(before);
    manager.RenderOffscreenCameras();
    EXPECT_EQ(std::vector<std::string>{"target"}, s_Log);
    EXPECT_EQ(std::vector<int32_t>(before, before + 4),
              std::vector<int32_t>(manager.GetCurrentViewport(), manager.GetCurrentViewport() + 4));

    target.camera->SetTargetTexture(nullptr);
    EXPECT_EQ(2u, manager.GetOnscreenCameras().size());
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
    DeleteObjectInternal(texture);
}

TEST_F(RenderManagerTest, CameraChangesDuringRenderingWaitUntilTheListIsDone)
{
    RenderManager& manager = GetRenderManager();
    TestCamera& a = Add("a", 0);
    TestCamera& late = Add("late", 1, false);
    TestCamera& b = Add("b", 2);
    // a's pre-cull enables "late" and disables b: both take effect after this frame's list.
    a.listener->onMessage = [&](int32_t messageID) {
        if (messageID != kOnPreCull.messageID)
            return;
        s_Log.push_back("a");
        late.camera->SetEnabled(true);
        b.camera->SetEnabled(false);
        EXPECT_TRUE(manager.IsRendering());
    };
    manager.RenderCameras();
    // b was disabled before its turn: the list still holds it, but a disabled camera is not culled.
    EXPECT_EQ(std::vector<std::string>{"a"}, s_Log);
    a.listener->onMessage = nullptr;
    s_Log.clear();
    manager.RenderCameras();
    EXPECT_EQ(std::vector<std::string>{"late"}, s_Log);
    EXPECT_EQ(std::vector<int32_t>({a.camera->GetInstanceID(), late.camera->GetInstanceID()}),
              IDs(manager.GetOnscreenCameras()));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOnscreenCameraCurrent)
{
    RenderManager& manager = GetRenderManager();
    TestCamera& a = Add("a", 0);
    TestCamera& b = Add("b", 1);
    manager.RenderCameras();
    ASSERT_EQ(b.camera, manager.GetCurrentCamera());
    b.camera->SetEnabled(false);
    EXPECT_EQ(a.camera, manager.GetCurrentCamera());
    a.camera->SetEnabled(false);
    EXPECT_EQ(nullptr, manager.GetCurrentCamera());
}

namespace
{
// The table is empty in this program (no scene library): the recording hooks replace it per test.
void InstallRecordingSceneHooks()
{
    SceneHooks& hooks = GetSceneHooks();
    hooks.initializeOcclusionDataIfDirty = [] { s_Log.push_back("occlusion"); };
    hooks.applyPendingRemovals = [] { s_Log.push_back("removals"); };
    hooks.cullScene = [](const CullingOptions& options, RenderingPath path, CullResults& results) {
        // Fresh results for every camera, culled for the current camera with its resolved path.
        EXPECT_TRUE(results.visibleNodes.empty());
        EXPECT_FALSE(results.culled);
        Camera* camera = GetRenderManager().GetCurrentCamera();
        ASSERT_NE(nullptr, camera);
        EXPECT_EQ(camera, options.camera);
        EXPECT_EQ(camera->GetActualRenderingPath(), path);
        EXPECT_EQ(CullingOptions::kPrepareShadowCulling | CullingOptions::kUseOcclusionCulling, options.flags);
        s_Log.push_back("cull:" + std::string(camera->GetGameObject().GetName()));
    };
}
} // namespace

// The scene library's steps run around every camera; off-screen cameras apply the queued removals
// once after their loop, so removed renderers leave the scene without any on-screen camera.
TEST_F(RenderManagerTest, SceneHooksRunAroundEachCameraAndAfterTheOffscreenLoop)
{
    RenderManager& manager = GetRenderManager();
    InstallRecordingSceneHooks();
    TestCamera& screen = Add("screen", 0);
    TestCamera& off1 = Add("off1", 0);
    TestCamera& off2 = Add("off2", 1);
    RenderTexture* texture = NewObject<RenderTexture>();
    off1.camera->SetTargetTexture(texture);
    off2.camera->SetTargetTexture(texture);
    (void)screen;

    manager.UpdateAllRenderers();
    manager.RenderOffscreenCameras();
    manager.RenderCameras();
    EXPECT_EQ((std::vector<std::string>{"off1", "cull:off1", "off2", "cull:off2", "removals", "occlusion",
                                        "screen", "cull:screen", "removals"}),
              s_Log);

    // Only off-screen cameras: the removals are still applied every frame.
    screen.camera->SetEnabled(false);
    s_Log.clear();
    manager.RenderOffscreenCameras();
    manager.RenderCameras();
    EXPECT_EQ((std::vector<std::string>{"off1", "cull:off1", "off2", "cull:off2", "removals"}), s_Log);

    DeleteObjectInternal(texture);
}

// An entry whose camera is destroyed during the loop is visited with no camera current, the scene
// steps still run for it, and its queued removal clears it from the list afterwards.
TEST_F(RenderManagerTest, ACameraDestroyedDuringTheLoopIsSkippedAndDropped)
{
    RenderManager& manager = GetRenderManager();
    InstallRecordingSceneHooks();
    TestCamera& a = Add("a", 0);
    Add("b", 1);
    a.listener->onMessage = [&](int32_t messageID) {
        if (messageID != kOnPreCull.messageID)
            return;
        s_Log.push_back("a");
        TestCamera& b = m_Cameras.back();
        b.camera->SetEnabled(false); // queued: the loop still holds b's ID
        DeleteGameObjectTree(b.gameObject);
        m_Cameras.pop_back();
    };
    manager.RenderCameras();
    EXPECT_EQ((std::vector<std::string>{"occlusion", "a", "cull:a", "removals", "occlusion", "removals"}), s_Log);
    EXPECT_EQ(0, manager.GetCurrentCameraID());
    EXPECT_EQ(std::vector<int32_t>{a.camera->GetInstanceID()}, IDs(manager.GetOnscreenCameras()));
}


TEST_F(RenderManagerTest, CustomRenderCallbacksKeepQueueOrderThenRegistrationOrder)
{
    RenderManager& manager = GetRenderManager();
    RecordingCallback halo("halo"), projectorA("projectorA"), projectorB("projectorB");
    manager.AddCustomRenderCallback(&halo, 3000);
    manager.AddCustomRenderCallback(&projectorA, 2501);
    manager.AddCustomRenderCallback(&projectorB, 2501);
    manager.AddCustomRenderCallback(&halo, 2501);
    std::vector<std::string> order;
    for (const auto& entry : manager.GetCustomRenderCallbacks())
        order.push_back(std::to_string(entry.first) + ":" + static_cast<RecordingCallback*>(entry.second)->name);
    EXPECT_EQ((std::vector<std::string>{"2501:projectorA", "2501:projectorB", "2501:halo", "3000:halo"}), order);
    manager.RemoveCustomRenderCallbacks(&halo);
    EXPECT_EQ(2u, manager.GetCustomRenderCallbacks().size());
    manager.RemoveCustomRenderCallbacks(&projectorA);
    manager.RemoveCustomRenderCallbacks(&projectorB);
    EXPECT_TRUE(manager.GetCustomRenderCallbacks().empty());
}

TEST_F(RenderManagerTest, ThePlayerLoopStepsAndTheWindowRectReachTheManager)
{
    PlayerFrameSteps& steps = GetPlayerFrameSteps();
    ASSERT_NE(nullptr, steps.renderCameras);
    ASSERT_NE(nullptr, steps.renderOffscreenCameras);
    ASSERT_NE(nullptr, steps.renderManagerEndFrameUpdate);
    ASSERT_NE(nullptr, steps.sceneEndFrame);
    InstallRecordingSceneHooks();
    Add("screen", 0);
    steps.renderManagerEndFrameUpdate();
    steps.renderOffscreenCameras();
    steps.renderCameras();
    EXPECT_EQ((std::vector<std::string>{"occlusion", "screen", "cull:screen", "removals"}), s_Log);

    RenderManager& manager = GetRenderManager();
    const Rectf saved = manager.GetWindowRect();
    manager.SetWindowRect(Rectf(0, 0, 200, 100));
    m_Cameras.front().camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    EXPECT_EQ(Rectf(100, 0, 100, 50), m_Cameras.front().camera->GetScreenViewportRect());
    manager.SetWindowRect(saved);
}

TEST_F(RenderManagerTest, GraphicsSettingsAnswerForListedShaderIDs)
{
    GraphicsSettings* settings = NewObject<GraphicsSettings>(kMemRenderer);
    EXPECT_FALSE(settings->IsAlwaysIncludedShader(0));
    dynamic_array<ShaderReference> shaders;
    shaders.push_back(ShaderReference(4242)); // no such object: kept, still listed
    shaders.push_back(ShaderReference(settings->GetInstanceID()));
    settings->SetAlwaysIncludedShaders(shaders);
    EXPECT_TRUE(settings->IsAlwaysIncludedShader(4242));
    EXPECT_FALSE(settings->IsAlwaysIncludedShader(4243));
    // Resolution is lazy and by class: a missing object or one of another class resolves to null.
    EXPECT_EQ(nullptr, settings->GetAlwaysIncludedShader(0));
    EXPECT_EQ(nullptr, settings->GetAlwaysIncludedShader(1));
    EXPECT_EQ(nullptr, settings->GetAlwaysIncludedShader(2));
    DeleteObjectInternal(settings);
}

// --- Immediate-draw renderers ---

namespace
{
Mesh* MakeTwoSubMeshMesh()
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f corners[] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    EXPECT_TRUE(mesh->SetVertices(corners, 4));
    mesh->SetSubMeshCount(2);
    const uint32_t triangles[] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles));
    EXPECT_TRUE(mesh->SetIndices(triangles, 3, 1, kMeshTopologyTriangles));
    mesh->RecalculateBounds();
    return mesh;
}
} // namespace

TEST_F(RenderManagerTest, ImmediateDrawsGoToTheFrameListOrTheCamerasList)
{
    TestCamera& a = Add("a", 0);
    Mesh* mesh = MakeTwoSubMeshMesh();
    Matrix4x4f at;
    at.SetTranslate(Vector3f(5, 0, 0));

    struct Case
    {
        int32_t layer, subMesh;
        int32_t storedLayer, storedSubMesh;
    };
    const Case cases[] = {{3, 1, 3, 1}, {32, 2, 0, 0}, {-1, -4, 0, 0}, {31, 0, 31, 0}};
    IntermediateRenderers& frame = GetFrameIntermediateRenderers();
    std::vector<const MeshIntermediateRenderer*> made;
    for (const Case& c : cases)
    {
        MeshIntermediateRenderer* r = DrawMeshIntermediate(at, mesh, 77, c.layer, false, true, c.subMesh, nullptr);
        ASSERT_NE(nullptr, r);
        made.push_back(r);
        EXPECT_EQ(c.storedLayer, r->GetLayer());
        EXPECT_EQ(c.storedSubMesh, r->GetSubsetIndex(0));
        EXPECT_EQ(77, r->GetMaterial(0).GetInstanceID());
        EXPECT_EQ(kRendererIntermediate, r->GetRendererType());
        EXPECT_TRUE(r->IsVisibleInScene());
        EXPECT_FALSE(r->GetCastShadows());
        EXPECT_EQ(1u << c.storedLayer, r->GetLayerMask());
    }
    ASSERT_EQ(4u, frame.GetRendererCount());
    EXPECT_EQ(3, frame.GetNodes()[0].layer);
    EXPECT_EQ(-1, frame.GetNodes()[0].bakedIndex);
    // World bounds: the mesh's box moved by the matrix.
    EXPECT_FLOAT_EQ(5.0f, frame.GetBounds()[0].GetCenter().x);
    EXPECT_FLOAT_EQ(1.0f, frame.GetBounds()[0].GetExtent().x);

    // Without a mesh: a zero box at the translation, and a negative index becomes 0.
    MeshIntermediateRenderer* empty = DrawMeshIntermediate(at, nullptr, 0, 0, true, true, -2, a.camera);
    EXPECT_EQ(0, empty->GetSubsetIndex(0));
    ASSERT_EQ(1u, a.camera->GetIntermediateRenderers().GetRendererCount());
    EXPECT_FLOAT_EQ(5.0f, a.camera->GetIntermediateRenderers().GetBounds()[0].GetCenter().x);
    EXPECT_FLOAT_EQ(0.0f, a.camera->GetIntermediateRenderers().GetBounds()[0].GetExtent().x);

    // The camera empties its own list when it has rendered; the frame's list waits for the end of
    // the frame.
    GetRenderManager().RenderCameras();
    EXPECT_EQ(0u, a.camera->GetIntermediateRenderers().GetRendererCount());
    EXPECT_EQ(4u, frame.GetRendererCount());
    GetPlayerFrameSteps().sceneEndFrame();
    EXPECT_EQ(0u, frame.GetRendererCount());

    // Blocks are reused between frames.
    made.push_back(empty);
    MeshIntermediateRenderer* again = DrawMeshIntermediate(at, mesh, 0, 0, true, true, 0, nullptr);
    EXPECT_NE(made.end(), std::find(made.begin(), made.end(), again));
    frame.Clear(0);
    DeleteObjectInternal(mesh);
}

TEST_F(RenderManagerTest, AMeshDestroyedWhileQueuedLeavesItsRenderersWithoutAMesh)
{
    Mesh* mesh = MakeTwoSubMeshMesh();
    Matrix4x4f identity;
    identity.SetIdentity();
    MeshIntermediateRenderer* first = DrawMeshIntermediate(identity, mesh, 0, 0, true, true, 0, nullptr);
    MeshIntermediateRenderer* second = DrawMeshIntermediate(identity, mesh, 0, 0, true, true, 0, nullptr);
    ASSERT_EQ(mesh, first->GetMesh());
    DeleteObjectInternal(mesh);
    EXPECT_EQ(nullptr, first->GetMesh());
    EXPECT_EQ(nullptr, second->GetMesh());
    // Drawing and clearing no longer touch the mesh.
    TestCamera& a = Add("a", 0);
    (void)a;
    GetRenderManager().RenderCameras();
    GetFrameIntermediateRenderers().Clear(0);

    // A renderer cleared before its mesh dies has left the mesh's user list.
    Mesh* other = MakeTwoSubMeshMesh();
    MeshIntermediateRenderer* third = DrawMeshIntermediate(identity, other, 0, 0, true, true, 0, nullptr);
    (void)third;
    GetFrameIntermediateRenderers().Clear(0);
    DeleteObjectInternal(other);
}
