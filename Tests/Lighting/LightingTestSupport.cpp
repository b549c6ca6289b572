/*
 * Starts the object model once for the whole test program and supplies the objects that the
 * culling tests work on. Start-up registers two test classes and their message handlers, which
 * send each visibility message through one recording function into a log shared by all receivers.
 * The helpers build a renderer with its receiver, a camera or a LOD group, and they run the
 * scene's pending passes so that a test sees a settled registry. A listener empties the log
 * between tests.
 */
#include "Lighting/LightingTestSupport.h"

#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"

std::vector<std::string>& VisibilityReceiver::Log()
{
    // Built on first use and shared by every receiver, so entries from different objects keep the
    // order in which their messages came.
    static std::vector<std::string> s_Log;
    return s_Log;
}

namespace
{
void Record(VisibilityReceiver& receiver, const char* what, std::function<void()>& handler)
{
    // Logged before the handler runs, because the receiver's name may be gone afterwards. An
    // object named "Seen" that becomes visible adds "visible:Seen".
    VisibilityReceiver::Log().push_back(std::string(what) + ":" + receiver.GetGameObject().GetName());
    if (handler)
    {
        // A handler may destroy the receiver with its game object: run a copy.
        std::function<void()> copy = handler;
        // Nothing after this call may touch the receiver or the handler reference, since both may
        // have been destroyed.
        copy();
    }
}

void OnVisible(Object* o, int32_t, MessageData&)
{
    // The cast holds because InitializeTestClasses registers this handler under the receiver's
    // class ID alone.
    VisibilityReceiver& r = *static_cast<VisibilityReceiver*>(o);
    Record(r, "visible", r.onVisible);
}

void OnInvisible(Object* o, int32_t, MessageData&)
{
    VisibilityReceiver& r = *static_cast<VisibilityReceiver*>(o);
    Record(r, "invisible", r.onInvisible);
}

void OnWillRender(Object* o, int32_t, MessageData&)
{
    VisibilityReceiver& r = *static_cast<VisibilityReceiver*>(o);
    Record(r, "willrender", r.onWillRender);
}

void RegisterTestClasses()
{
    TestSceneRenderer::RegisterClass();
    VisibilityReceiver::RegisterClass();
}

void InitializeTestClasses()
{
    GameObject::RegisterMessageHandler(kVisibilityReceiverClassID, kOnBecameVisible, &OnVisible, ParamNone);
    GameObject::RegisterMessageHandler(kVisibilityReceiverClassID, kOnBecameInvisible, &OnInvisible, ParamNone);
    GameObject::RegisterMessageHandler(kVisibilityReceiverClassID, kOnWillRenderObject, &OnWillRender, ParamNone);
}

class LightingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The module registration the player does, then the object model's start-up: the scene
        // settings class callbacks create the registry.
        RegisterModule_Shaders();
        RegisterModule_Rendering();
        RegisterModule_Lighting();
        Object::RegisterClassCallbacks(kTestSceneRendererClassID, &RegisterTestClasses, &InitializeTestClasses,
                                       nullptr, nullptr);
        // Lives to the end of SetUp, so it covers both start-up calls below.
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    void TearDown() override { ShutDownObjectModel(); }
};

// Runs during static initialization, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
testing::Environment* const s_LightingEnvironment = testing::AddGlobalTestEnvironment(new LightingEnvironment);

// The visibility log is one test's: emptied after each (tests compare it whole), whether or not the
// test's fixture empties it.
class ClearVisibilityLog : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo&) override { VisibilityReceiver::Log().clear(); }
};
testing::TestEventListener* const s_ClearVisibilityLog = [] {
    testing::TestEventListener* listener = new ClearVisibilityLog();
    // Append hands the listener to GoogleTest, which deletes it.
    testing::UnitTest::GetInstance()->listeners().Append(listener);
    return listener;
}();
} // namespace

SceneObject MakeSceneObject(const char* name, const Vector3f& position, int32_t layer, bool wantsWillRender)
{
    SceneObject object;
    object.gameObject = NewGameObject(name);
    object.gameObject->SetLayer(layer);
    GetTransform(*object.gameObject)->SetPosition(position);
    object.receiver = NewObject<VisibilityReceiver>();
    // Set before the receiver is attached, because CalculateSupportedMessages reads this flag.
    object.receiver->wantsWillRender = wantsWillRender;
    object.gameObject->AttachComponent(*object.receiver);
    object.renderer = NewObject<TestSceneRenderer>(kMemRenderer);
    object.gameObject->AttachComponent(*object.renderer);
    // Layer, position and both components are in place by now, so the renderer enters the scene
    // complete.
    Renderer::ProcessPendingSceneUpdates();
    return object;
}

void MoveSceneObject(SceneObject& object, const Vector3f& position)
{
    // Changes the transform only; unlike MakeSceneObject, it does not run the pending scene
    // updates.
    GetTransform(*object.gameObject)->SetPosition(position);
}

TestCamera::TestCamera()
{
    m_GameObject = NewGameObject("TestCamera");
    m_Camera = NewObject<Camera>();
    m_Camera->Reset();
    m_GameObject->AttachComponent(*m_Camera);
    m_Camera->PostLoad(kPostLoadDefault);
    Matrix4x4f identity;
    m_Camera->SetWorldToCameraMatrix(identity.SetIdentity());
    m_Camera->SetAspect(1.0f);
    m_Camera->SetFar(100.0f);
}

TestCamera::~TestCamera()
{
    // Must come before the deletion, which takes the camera component with its game object.
    m_Camera->SetEnabled(false);
    DeleteGameObjectTree(m_GameObject);
}

void TestCamera::SetLayerCullDistance(int layer, float distance)
{
    float distances[Camera::kLayerCount];
    // The setter takes the whole array, so the current distances are copied first and one entry is
    // replaced. The layer is not checked and must lie from 0 to kLayerCount - 1.
    std::copy(m_Camera->GetLayerCullDistances(), m_Camera->GetLayerCullDistances() + Camera::kLayerCount, distances);
    distances[layer] = distance;
    m_Camera->SetLayerCullDistances(distances);
}

std::vector<std::string> CullNames(Camera& camera)
{
    CullResults results;
    camera.Cull(results);
    std::vector<std::string> names;
    // Every visible renderer must be a TestSceneRenderer, or the cast is invalid.
    for (const VisibleNode& node : results.visibleNodes)
        names.push_back(static_cast<TestSceneRenderer*>(node.renderer)->GetGameObject().GetName());
    // The names are already copied into strings, so removals applied here cannot change the
    // returned list.
    GetScene().ApplyPendingRemovals();
    return names;
}

void DestroySceneObject(SceneObject& object)
{
    if (object.gameObject != nullptr)
        DeleteGameObjectTree(object.gameObject);
    // Clears the pointers, so a second call on the same entry does nothing.
    object = SceneObject();
}

void DestroySceneObjects(std::deque<SceneObject>& objects)
{
    for (SceneObject& object : objects)
        DestroySceneObject(object);
    objects.clear();
    // Runs once after all the objects are gone, leaving no pending work for the next test.
    // DestroySceneObject alone does not do this.
    Renderer::ProcessPendingSceneUpdates();
    GetScene().ApplyPendingRemovals();
}

GameObject* MakeForcedLODGroup(int32_t level)
{
    GameObject* gameObject = NewGameObject("ForcedLODGroup");
    LODGroup* group = NewObject<LODGroup>();
    group->Reset();
    gameObject->AttachComponent(*group);
    LOD lods[2];
    lods[0].screenRelativeHeight = 0.6f;
    lods[1].screenRelativeHeight = 0.3f;
    group->SetLODs(lods, 2);
    group->PostLoad(kPostLoadDefault);
    // Forced last, once both levels exist: 0 picks the level with height 0.6 and 1 the one with
    // 0.3.
    group->ForceLOD(level);
    return gameObject;
}
