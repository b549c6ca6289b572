// The scene registry's visibility messages and "OnWillRenderObject" delivered to real C# behaviours
// through culling with two cameras per frame.
#include <gtest/gtest.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Renderer.h"

namespace
{
constexpr int32_t kScriptSceneRendererClassID = 40;

class ScriptSceneRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS_WITH_ID(ScriptSceneRenderer, Renderer, kScriptSceneRendererClassID, false)
public:
    ScriptSceneRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    void Render(int32_t, const VertexChannelBindings&) override {}

protected:
    AABB ComputeLocalBounds() override { return AABB(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f)); }
};

void RegisterLightingTestModule()
{
    RegisterModule_Lighting();
    Object::RegisterClassCallbacks(kScriptSceneRendererClassID, &ScriptSceneRenderer::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
const bool s_LightingModuleAdded = AddBehaviourTestModule(&RegisterLightingTestModule);

void Cull(bool seen)
{
    // A camera at the origin looking down -z through an explicit identity view.
    GameObject* go = CreateGameObjectWithHideFlags("camera", true, 0, "Transform", nullptr);
    Camera* camera = static_cast<Camera*>(Object::AllocateAndAssignInstanceID(Camera::Factory(kMemBaseObject, kCreateObjectDefault)));
    camera->Reset();
    go->AttachComponent(*camera);
    camera->PostLoad(kPostLoadDefault);
    Matrix4x4f identity;
    camera->SetWorldToCameraMatrix(identity.SetIdentity());
    camera->SetAspect(1.0f);
    camera->SetFar(100.0f);
    camera->SetCullingMask(seen ? 0xffffffffu : 0u);
    {
        CullResults results;
        camera->Cull(results);
    }
    GetSceneHooks().applyPendingRemovals();
    DestroyGameObject(go);
}
} // namespace

TEST(LightingScripts, ThreeFramesWithTwoCamerasGiveOneOnBecameVisibleAndOneOnBecameInvisible)
{
    GameObject* go = NewGameObject("Seen");
    GetTransform(*go)->SetPosition(Vector3f(0, 0, -5));
    ASSERT_NE(nullptr, AddBehaviour(*go, "VisibilityLogger"));
    ScriptSceneRenderer* renderer = NewObject<ScriptSceneRenderer>(kMemRenderer);
    go->AttachComponent(*renderer);
    Renderer::ProcessPendingSceneUpdates();
    ASSERT_EQ(0, renderer->GetSceneHandle());
    TakeEvents();

    const bool seenInFrame[] = {true, true, false, false};
    std::string log;
    for (bool seen : seenInFrame)
    {
        GetPlayerFrameSteps().beginFrameVisibility();
        Cull(seen);
        Cull(seen);
        GetPlayerFrameSteps().sceneEndFrame();
        log += TakeEvents() + "|";
    }
    // "OnWillRenderObject" once per camera that sees it, after the frame's one became-visible.
    EXPECT_EQ("visible willRender willRender|willRender willRender||invisible|", log);
    DestroyGameObject(go);
    EXPECT_EQ(0, GetScene().GetNodeCount());
}

// One frame of the render manager with one camera: the camera's own behaviours hear the culling and
// rendering messages in order, the seen renderer's behaviour hears OnWillRenderObject during
// culling, and OnRenderObject comes after the camera's OnPostRender.
TEST(LightingScripts, ACameraFrameSendsItsMessagesInOrderToRealBehaviours)
{
    GameObject* seen = NewGameObject("Seen");
    GetTransform(*seen)->SetPosition(Vector3f(0, 0, 5));
    ASSERT_NE(nullptr, AddBehaviour(*seen, "VisibilityLogger"));
    ASSERT_NE(nullptr, AddBehaviour(*seen, "RenderObjectLogger"));
    ScriptSceneRenderer* renderer = NewObject<ScriptSceneRenderer>(kMemRenderer);
    seen->AttachComponent(*renderer);

    // The camera joins the render manager when it wakes.
    InitializeRenderManager();
    GameObject* go = NewGameObject("camera");
    ASSERT_NE(nullptr, AddBehaviour(*go, "CameraMessageLogger"));
    Camera* camera = static_cast<Camera*>(Object::AllocateAndAssignInstanceID(Camera::Factory(kMemBaseObject, kCreateObjectDefault)));
    camera->Reset();
    go->AttachComponent(*camera);
    camera->PostLoad(kPostLoadDefault);
    Renderer::ProcessPendingSceneUpdates();
    TakeEvents();

    GetPlayerFrameSteps().beginFrameVisibility();
    GetRenderManager().RenderCameras();
    GetPlayerFrameSteps().sceneEndFrame();
    EXPECT_EQ("preCull visible willRender preRender postRender renderObject", TakeEvents());

    camera->SetEnabled(false);
    DestroyGameObject(go);
    DestroyGameObject(seen);
}
