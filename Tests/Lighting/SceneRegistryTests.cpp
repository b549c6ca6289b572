/*
 * Exercises the scene's node registry through renderers that are enabled, disabled, moved, culled
 * and destroyed. A renderer's handle is its index into parallel arrays of nodes, bounds and
 * visibility, so each change is checked both on the renderer and in the arrays. Joining waits for
 * a pending pass and leaving is immediate, unless changes are blocked, when removals queue until
 * they are applied. Visibility messages depend on the order of a frame: the invisible pass first,
 * then the cameras' culling. The scene is shared by all tests, so the fixture checks that it is
 * empty before and after each one.
 */
#include <gtest/gtest.h>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Support/LogCapture.h"

namespace
{
class SceneRegistry : public testing::Test
{
protected:
    void SetUp() override
    {
        VisibilityReceiver::Log().clear();
        ASSERT_NE(nullptr, GetScenePtr());
        // Tests compare literal handles, which holds only if numbering starts from an empty
        // registry.
        ASSERT_EQ(0, GetScene().GetNodeCount());
    }
    void TearDown() override
    {
        DestroySceneObjects(objects);
        EXPECT_EQ(0, GetScene().GetNodeCount());
        // Leave no frame cycle state behind for the next test.
        GetScene().NotifyInvisible();
        GetScene().NotifyInvisible();
    }
    // The object has already joined the scene on return: the first one added in a test has handle
    // 0, the third handle 2.
    SceneObject& Add(const char* name, const Vector3f& position, int32_t layer = 0, bool willRender = false)
    {
        objects.push_back(MakeSceneObject(name, position, layer, willRender));
        return objects.back();
    }
    // A deque keeps references to its elements valid across push_back, so the references Add
    // returned earlier survive later calls.
    std::deque<SceneObject> objects;
};
} // namespace

TEST_F(SceneRegistry, TheSceneSettingsClassMadeTheRegistryAndTheModuleFilledTheHooksAndFrameSteps)
{
    // Only presence is checked here. The tests below call applyPendingRemovals and both frame
    // steps and check their effects.
    EXPECT_NE(nullptr, GetSceneHooks().addRenderer);
    EXPECT_NE(nullptr, GetSceneHooks().applyPendingRemovals);
    EXPECT_NE(nullptr, GetSceneHooks().refreshQueuedBounds);
    EXPECT_NE(nullptr, GetSceneHooks().cullScene);
    EXPECT_NE(nullptr, GetSceneHooks().executeCulling);
    EXPECT_NE(nullptr, GetPlayerFrameSteps().beginFrameVisibility);
    EXPECT_NE(nullptr, GetPlayerFrameSteps().sceneEndFrame);
}

TEST_F(SceneRegistry, RenderersJoinAtThePendingPassAndLeaveAtOnce)
{
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    EXPECT_EQ(0, a.renderer->GetSceneHandle());
    EXPECT_EQ(1, GetScene().GetNodeCount());
    EXPECT_EQ(a.renderer, GetScene().GetNodes()[0].renderer);
    EXPECT_EQ(Vector3f(0, 0, -5), GetScene().GetBounds()[0].GetCenter());

    a.renderer->SetEnabled(false);
    EXPECT_EQ(-1, a.renderer->GetSceneHandle());
    EXPECT_EQ(0, GetScene().GetNodeCount());
    a.renderer->SetEnabled(true);
    EXPECT_EQ(0, GetScene().GetNodeCount()); // only the next pass adds it
    EXPECT_TRUE(a.renderer->IsPendingSceneUpdate());
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(0, a.renderer->GetSceneHandle());

    // Deactivating the game object must take the renderer out just as disabling it does, and
    // reactivating it again needs a pending pass.
    a.gameObject->SetActive(false);
    EXPECT_EQ(-1, a.renderer->GetSceneHandle());
    a.gameObject->SetActive(true);
    Renderer::ProcessPendingSceneUpdates();
    EXPECT_EQ(0, a.renderer->GetSceneHandle());
}

TEST_F(SceneRegistry, RemovingAMiddleNodeMovesTheLastOneAndTellsItsRenderer)
{
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    SceneObject& b = Add("B", Vector3f(1, 0, -5), 3);
    SceneObject& c = Add("C", Vector3f(2, 0, -5), 4);
    ASSERT_EQ(2, c.renderer->GetSceneHandle());
    // Handles are A 0, B 1, C 2. Removing 1 moves C into the gap, so C's handle must become 1, and
    // its layer 4 and bounds must move along with it. A stale handle 2 would point past the end.
    b.renderer->SetEnabled(false);
    EXPECT_EQ(-1, b.renderer->GetSceneHandle());
    EXPECT_EQ(2, GetScene().GetNodeCount());
    EXPECT_EQ(1, c.renderer->GetSceneHandle());
    EXPECT_EQ(c.renderer, GetScene().GetNodes()[1].renderer);
    EXPECT_EQ(4, GetScene().GetNodes()[1].layer);
    EXPECT_EQ(Vector3f(2, 0, -5), GetScene().GetBounds()[1].GetCenter());
    EXPECT_EQ(0, a.renderer->GetSceneHandle());
    // The last node just shrinks the arrays.
    c.renderer->SetEnabled(false);
    EXPECT_EQ(1, GetScene().GetNodeCount());
    EXPECT_EQ(0, a.renderer->GetSceneHandle());
}

TEST_F(SceneRegistry, InvalidHandlesAreReportedAndChangeNothing)
{
    Add("A", Vector3f(0, 0, -5));
    // With one node only handle 0 is valid, so these are the nearest values on either side; 1
    // equals the node count.
    for (int32_t handle : {-1, 1})
    {
        LogCapture log(LogCapture::kQuietConsole);
        EXPECT_EQ(nullptr, GetScene().RemoveRenderer(handle));
        ASSERT_EQ(1u, log.Texts().size());
        EXPECT_EQ("Invalid SceneHandle", log.Texts()[0]);
        EXPECT_EQ(1, GetScene().GetNodeCount());
    }
}

TEST_F(SceneRegistry, MovedRenderersQueueTheirBoundsOnceAndCullingRefreshesThem)
{
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    EXPECT_EQ(0, GetScene().GetDirtyBoundsCount());
    MoveSceneObject(a, Vector3f(0, 1, -5));
    MoveSceneObject(a, Vector3f(0, 2, -5));
    // Two moves and a new local box are three changes to one node, yet its boundsDirty flag leaves
    // a single queue entry.
    a.renderer->SetLocalBounds(AABB(Vector3f::zero, Vector3f(2, 2, 2)));
    EXPECT_EQ(1, GetScene().GetDirtyBoundsCount());
    EXPECT_EQ(1, GetScene().GetNodes()[0].boundsDirty);
    EXPECT_EQ(Vector3f(0, 0, -5), GetScene().GetBounds()[0].GetCenter()); // lazily
    GetScene().RecalculateDirtyBounds();
    EXPECT_EQ(0, GetScene().GetDirtyBoundsCount());
    EXPECT_EQ(0, GetScene().GetNodes()[0].boundsDirty);
    // The refresh uses the latest state: the second position plus the local box centred on zero.
    EXPECT_EQ(AABB(Vector3f(0, 2, -5), Vector3f(2, 2, 2)), GetScene().GetBounds()[0]);
}

TEST_F(SceneRegistry, ThreeFramesWithTwoCamerasGiveOneBecameVisibleAndOneBecameInvisible)
{
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    TestCamera camera;
    TestCamera away;
    // An empty mask matches no layer, so this camera culls without seeing A.
    away->SetCullingMask(0);
    // Culling twice per frame shows that a second camera seeing A adds no second message.
    auto frame = [&](bool seen) {
        GetPlayerFrameSteps().beginFrameVisibility();
        CullNames(seen ? *camera : *away);
        CullNames(seen ? *camera : *away);
        GetPlayerFrameSteps().sceneEndFrame();
    };
    frame(true);
    EXPECT_TRUE(a.renderer->IsVisibleInScene());
    frame(true);
    // A was seen in the frame before, so the invisible pass at the start of this one stays silent
    // although neither cull sees A now.
    frame(false);
    EXPECT_EQ((std::vector<std::string>{"visible:A"}), VisibilityReceiver::Log());
    // Invisible at the start of the first frame after a whole frame without it.
    frame(false);
    EXPECT_EQ((std::vector<std::string>{"visible:A", "invisible:A"}), VisibilityReceiver::Log());
    EXPECT_FALSE(a.renderer->IsVisibleInScene());
    frame(true);
    EXPECT_EQ(3u, VisibilityReceiver::Log().size());
}

TEST_F(SceneRegistry, ABecameInvisibleHandlerThatRemovesNodesNeverReachesARemovedRenderer)
{
    // Four visible renderers; A's handler disables itself and D (the last node), so the walk's
    // node count shrinks under it.
    SceneObject& a = Add("A", Vector3f(-1, 0, -5));
    SceneObject& b = Add("B", Vector3f(0, 0, -5));
    SceneObject& c = Add("C", Vector3f(1, 0, -5));
    SceneObject& d = Add("D", Vector3f(2, 0, -5));
    (void)b;
    (void)c;
    CullNames(*TestCamera());
    GetScene().NotifyInvisible(); // seen last frame
    TestSceneRenderer* self = a.renderer;
    TestSceneRenderer* last = d.renderer;
    // Disabling A during the walk moves another node into its slot, which the walk must still
    // visit.
    a.receiver->onInvisible = [self, last] {
        self->SetEnabled(false);
        last->SetEnabled(false);
    };
    VisibilityReceiver::Log().clear();
    GetScene().NotifyInvisible(); // nobody saw them: became-invisible for each remaining node
    std::vector<std::string> log = VisibilityReceiver::Log();
    // Sorting removes the dependence on walk order but keeps duplicates, so a second call to D
    // would show as a fifth entry.
    std::sort(log.begin(), log.end());
    // D leaves while visible and says so itself, once; the walk never calls it again.
    EXPECT_EQ((std::vector<std::string>{"invisible:A", "invisible:B", "invisible:C", "invisible:D"}), log);
    EXPECT_EQ(2, GetScene().GetNodeCount());
    EXPECT_FALSE(d.renderer->IsVisibleInScene());
    for (int32_t i = 0; i < GetScene().GetNodeCount(); ++i)
        EXPECT_EQ(0, GetScene().GetVisibility()[i]);
}

TEST_F(SceneRegistry, RemovalsWaitAndAdditionsAreRefusedWhileBlocked)
{
    SceneObject& a = Add("A", Vector3f(0, 0, -5));
    SceneObject& b = Add("B", Vector3f(1, 0, -5));
    GetScene().SetPreventAddRemoveRenderer(true);
    a.renderer->SetEnabled(false);
    // The renderer loses its handle at once, while its node stays in place marked pendingRemoval,
    // so indices do not shift while blocked.
    EXPECT_EQ(-1, a.renderer->GetSceneHandle());
    EXPECT_EQ(2, GetScene().GetNodeCount());
    EXPECT_EQ(1, GetScene().GetNodes()[0].pendingRemoval);
    EXPECT_EQ(1, GetScene().GetPendingRemovalCount());
    EXPECT_EQ(-1, GetScene().AddRenderer(*a.renderer));
    GetScene().SetPreventAddRemoveRenderer(false);
    GetScene().ApplyPendingRemovals();
    EXPECT_EQ(1, GetScene().GetNodeCount());
    // Applying the queue frees slot 0, and B moves there from slot 1.
    EXPECT_EQ(0, b.renderer->GetSceneHandle());
    EXPECT_EQ(0, GetScene().GetPendingRemovalCount());
}

TEST_F(SceneRegistry, ARemovalQueuedByAnOffscreenCameraIsAppliedThroughTheHookBeforeTheNextFrame)
{
    // Off-screen cameras run no on-screen step; the render manager applies the queue after its
    // off-screen loop through the hook, so the next frame's invisible pass never sees the node.
    SceneObject& a = Add("A", Vector3f(0, 0, -5), 0, true);
    Add("B", Vector3f(1, 0, -5));
    a.receiver->onWillRender = [&a] { DestroyObjectHighLevel(a.renderer, true); };
    CullResults results;
    TestCamera camera;
    camera->Cull(results);
    // The handler destroyed the renderer during the cull, so the pointer is cleared before
    // TearDown goes over the objects.
    a.renderer = nullptr;
    EXPECT_EQ(1, GetScene().GetPendingRemovalCount());
    GetSceneHooks().applyPendingRemovals();
    EXPECT_EQ(1, GetScene().GetNodeCount());
    VisibilityReceiver::Log().clear();
    // The first pass only ages what the cull saw; the second reports it. B alone is logged because
    // A's node has already gone.
    GetScene().NotifyInvisible();
    GetScene().NotifyInvisible();
    EXPECT_EQ((std::vector<std::string>{"invisible:B"}), VisibilityReceiver::Log());
}
