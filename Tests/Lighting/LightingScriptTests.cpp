// The scene registry's visibility messages and "OnWillRenderObject" delivered to real C# behaviours
// through culling with two cameras per frame.
#include <gtest/gtest.h>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/Scene.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/CullResults.h"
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
    CameraCullingInput camera;
    camera.worldToCamera.SetIdentity();
    camera.projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    camera.cullingMask = seen ? 0xffffffffu : 0u;
    CullResults results;
    GetSceneHooks().cullCamera(camera, results);
    GetSceneHooks().applyPendingRemovals();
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
