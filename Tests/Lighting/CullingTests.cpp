/*
 * Places box renderers in the scene, culls them through a test camera and compares the visible
 * nodes with what the frustum, layer masks, layer distances and LOD masks should leave. Handlers
 * that run during the cull move, disable or destroy renderers, and the tests check how the results
 * and the scene follow. Removal is deferred: a node taken out during a cull still counts in the
 * scene until pending removals are applied. Visibility messages gather in one shared log, which
 * has to be cleared before each test.
 */
#include <gtest/gtest.h>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

namespace
{
// Owns the scene objects of a test: Add creates and keeps them, TearDown destroys them. Anything a
// test creates by other means it must clean up itself.
class Culling : public testing::Test
{
protected:
    void SetUp() override { VisibilityReceiver::Log().clear(); }
    void TearDown() override { DestroySceneObjects(objects); }
    SceneObject& Add(const char* name, const Vector3f& position, int32_t layer = 0, bool willRender = false)
    {
        objects.push_back(MakeSceneObject(name, position, layer, willRender));
        return objects.back();
    }
    // A deque, because tests hold the references Add returns while adding more objects. push_back
    // leaves references into a deque valid, whereas a growing vector would move its elements.
    std::deque<SceneObject> objects;
};
} // namespace

TEST_F(Culling, FrustumMaskAndLayerDistances)
{
    // Unit boxes (extent 0.5) on layers 0-3; the camera looks down -z from the origin.
    Add("L0", Vector3f(0, 0, -5), 0);
    Add("L1", Vector3f(0, 0, -20), 1);
    Add("L2", Vector3f(0, 0, -40), 2);
    Add("L3", Vector3f(0, 0, -80), 3);
    Add("Behind", Vector3f(0, 0, 5), 0);
    // At depth 5 an x of -50 is far outside the view, so neither this box nor the one behind the
    // camera appears in any case's list.
    Add("Left", Vector3f(-50, 0, -5), 0);

    struct Case
    {
        const char* name;
        uint32_t mask;
        bool spherical;
        float distances[4];
        std::vector<std::string> visible;
    };
    // Mask 0xa is binary 1010, layers 1 and 3. In the planar cases a box stays if its near side is
    // within the limit: 80.0 reaches layer 3's box, which starts at 79.5, and 79.4 does not. In
    // the radial case L1 at 20 exceeds 19.9, while L2 at exactly 40 stays, so the limit is
    // inclusive.
    const Case cases[] = {
        {"all", 0xffffffffu, false, {0, 0, 0, 0}, {"L0", "L1", "L2", "L3"}},
        {"mask 0", 0u, false, {0, 0, 0, 0}, {}},
        {"mask layers 1 and 3", 0xau, false, {0, 0, 0, 0}, {"L1", "L3"}},
        // Planar: layer 2 ends 30 units out; layer 3's box spans depths 79.5 to 80.5.
        {"planar", 0xffffffffu, false, {0, 0, 30, 80.0f}, {"L0", "L1", "L3"}},
        {"planar cut", 0xffffffffu, false, {0, 0, 30, 79.4f}, {"L0", "L1"}},
        // Radial: 0 is no limit; the centre distance counts.
        {"radial", 0xffffffffu, true, {0, 19.9f, 40.0f, 0}, {"L0", "L2", "L3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new camera for each case, so no mask or distance carries over from the previous one.
        TestCamera camera;
        camera->SetCullingMask(c.mask);
        camera->SetLayerCullSpherical(c.spherical);
        for (int i = 0; i < 4; ++i)
            camera.SetLayerCullDistance(i, c.distances[i]);
        EXPECT_EQ(c.visible, CullNames(*camera));
    }
}

TEST_F(Culling, RadialDistanceTenKeepsACentreAtTenAndDropsOneAtTenPointZeroOne)
{
    Add("At10", Vector3f(0, 0, -10.0f), 1);
    // The box's near face is at depth 9.51, inside the limit of 10, so a test against the box
    // would keep it; only the distance to the centre drops it.
    Add("At10.01", Vector3f(0.5f, 0, -10.01f), 1);
    TestCamera camera;
    camera->SetLayerCullSpherical(true);
    camera.SetLayerCullDistance(1, 10.0f);
    // Measured from the bounds centre: (0.5, 0, -10.01) is 10.0225 away.
    EXPECT_EQ((std::vector<std::string>{"At10"}), CullNames(*camera));
}

TEST_F(Culling, LODMasksCullNodesOutsideTheCurrentLevelAndIgnoreGroupsWithoutAnEntry)
{
    SceneObject& a = Add("InLevel0", Vector3f(-1, 0, -5));
    SceneObject& b = Add("InLevel1", Vector3f(0, 0, -5));
    SceneObject& c = Add("NewGroup", Vector3f(1, 0, -5));
    Add("NoLOD", Vector3f(2, 0, -5));
    SceneNode* nodeA = GetSceneHooks().getNode(a.renderer->GetSceneHandle());
    SceneNode* nodeB = GetSceneHooks().getNode(b.renderer->GetSceneHandle());
    SceneNode* nodeC = GetSceneHooks().getNode(c.renderer->GetSceneHandle());
    nodeA->lodGroupIndex = 1;
    // The mask has one bit per level: 1 is level 0 and 2 is level 1. With level 0 showing, nodeA
    // stays and nodeB goes.
    nodeA->lodMask = 1;
    nodeB->lodGroupIndex = 1;
    nodeB->lodMask = 2;
    // A group enabled during culling: its index lies past this camera's mask array.
    nodeC->lodGroupIndex = 2;
    nodeC->lodMask = 2;

    GameObject* group = MakeForcedLODGroup(0); // group 1 shows level 0
    CullResults results;
    TestCamera camera;
    camera->Cull(results);
    std::vector<std::string> names;
    for (const VisibleNode& node : results.visibleNodes)
        names.push_back(static_cast<TestSceneRenderer*>(node.renderer)->GetGameObject().GetName());
    // Two masks cover the indices 0 and 1, so nodeC's index 2 has no entry. Such a node counts as
    // visible instead of being looked up past the end.
    EXPECT_EQ(2u, results.lodMasks.size());
    EXPECT_EQ((std::vector<std::string>{"InLevel0", "NewGroup", "NoLOD"}), names);
    // The fixture does not own this group, so it is deleted here.
    DeleteGameObjectTree(group);
}

TEST_F(Culling, VisibleNodesCarryTheTransformThatOnWillRenderObjectLeft)
{
    SceneObject& a = Add("Mover", Vector3f(0, 0, -5), 0, true);
    // Runs inside Cull, after the object was found visible at depth 5. The node must carry the
    // position set here, not the one it was culled with.
    a.receiver->onWillRender = [&a] { MoveSceneObject(a, Vector3f(0, 1, -6)); };
    CullResults results;
    TestCamera camera;
    camera->Cull(results);
    ASSERT_EQ(1u, results.visibleNodes.size());
    const VisibleNode& node = results.visibleNodes[0];
    EXPECT_EQ(Vector3f(0, 1, -6), node.worldMatrix.GetPosition());
    EXPECT_EQ(Vector3f(0, 1, -6), node.worldAABB.GetCenter());
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), node.localAABB.GetExtent());
    EXPECT_EQ(0u, node.lodFade);
    // Became-visible first, then the will-render message, once for this camera.
    EXPECT_EQ((std::vector<std::string>{"visible:Mover", "willrender:Mover"}), VisibilityReceiver::Log());
    // No lights yet: every visible node has an empty light run.
    ASSERT_EQ(2u, results.lightOffsets.size());
    // There is one more offset than there are nodes, so node i's lights run from offset i to
    // offset i + 1. Here both ends are 0.
    EXPECT_EQ(0, results.lightOffsets[1]);
}

TEST_F(Culling, ARendererDestroyedOrDisabledInOnWillRenderObjectLeavesTheVisibleNodes)
{
    SceneObject& a = Add("Destroyed", Vector3f(-1, 0, -5), 0, true);
    SceneObject& b = Add("Kept", Vector3f(0, 0, -5), 0, true);
    SceneObject& c = Add("Disabled", Vector3f(1, 0, -5), 0, true);
    // A's handler destroys A's renderer at once; B's handler disables C before C's turn.
    a.receiver->onWillRender = [&a] { DestroyObjectHighLevel(a.renderer, true); };
    TestSceneRenderer* rendererC = c.renderer;
    b.receiver->onWillRender = [rendererC] { rendererC->SetEnabled(false); };
    {
        // The results and the camera live in this inner scope, so they are gone before the pending
        // removals are applied.
        CullResults results;
        TestCamera camera;
    camera->Cull(results);
        ASSERT_EQ(1u, results.visibleNodes.size());
        EXPECT_EQ(b.renderer, results.visibleNodes[0].renderer);
        EXPECT_EQ(2, GetScene().GetPendingRemovalCount());
        EXPECT_EQ(3, GetScene().GetNodeCount()); // removal waits for the camera to finish
    }
    // The handler has already destroyed this renderer, so the pointer is cleared before TearDown
    // goes through the objects.
    a.renderer = nullptr;
    GetScene().ApplyPendingRemovals();
    EXPECT_EQ(1, GetScene().GetNodeCount());
    // Removal renumbers the survivor: added second, it now has handle 0. A handle read before the
    // removals must not be used after them.
    EXPECT_EQ(0, b.renderer->GetSceneHandle());
    // Both leave visible, so both say so as they go; the disabled one gets no will-render message.
    const std::vector<std::string> expected = {"visible:Destroyed",    "visible:Kept",    "visible:Disabled",
                                               "willrender:Destroyed", "invisible:Destroyed", "willrender:Kept",
                                               "invisible:Disabled"};
    EXPECT_EQ(expected, VisibilityReceiver::Log());
}

TEST_F(Culling, TheFramesImmediateDrawsAreCulledForEveryCameraAndDroppedAtTheFrameEnd)
{
    // Pooled immediate-draw renderers (no mesh): unit boxes on layer 2 in front of and behind the camera.
    const AABB unitBox(Vector3f::zero, Vector3f(0.5f, 0.5f, 0.5f));
    MeshIntermediateRenderer* renderers[2];
    const Vector3f positions[2] = {Vector3f(0, 0, -5), Vector3f(0, 0, 5)};
    for (int i = 0; i < 2; ++i)
    {
        Matrix4x4f matrix;
        matrix.SetTranslate(positions[i]);
        renderers[i] = AddMeshIntermediateRenderer(matrix, nullptr, unitBox, 0, 2, false, false, 0, nullptr);
        ASSERT_NE(nullptr, renderers[i]);
    }
    const IntermediateRenderers& frame = GetFrameIntermediateRenderers();
    ASSERT_EQ(2u, frame.GetRendererCount());
    TestCamera camera;
    // ~4u clears bit 2, the layer of both draws. The same renderers are culled twice, which shows
    // that a cull does not use them up.
    for (uint32_t mask : {0xffffffffu, ~4u})
    {
        CullResults results;
        camera->SetCullingMask(mask);
        camera->Cull(results);
        ASSERT_EQ(mask == ~4u ? 0u : 1u, results.visibleNodes.size());
        if (!results.visibleNodes.empty())
        {
            EXPECT_EQ(renderers[0], results.visibleNodes[0].renderer);
            EXPECT_EQ(Vector3f(0, 0, -5), results.visibleNodes[0].worldMatrix.GetPosition());
            // Nodes of this list are indices into the frame's renderers; the box in front was
            // added first, hence 0.
            EXPECT_EQ(0, results.output.lists[kFrameIntermediateNodes].indices[0]);
        }
    }
    // Ends the lifetime of the pooled renderers, so the pointers in renderers must not be used
    // after this call.
    GetPlayerFrameSteps().sceneEndFrame();
    EXPECT_EQ(0u, frame.GetRendererCount());
}
