/*
 * Runs the scene registry against a deterministic occlusion kit and checks which nodes and shadow
 * casters survive culling. The fixture installs the kit and a settings object; a test adds
 * renderers, lists some of them as baked, fills the fake data and calls Bind, which lays the
 * registry's nodes out again with the baked ones first. Lists and data therefore have to be filled
 * before Bind. Later steps steer the kit's answers by changing its fields between culls. The
 * shadow tests continue from a finished camera cull, whose parameters or shadow block feed the
 * light's caster query.
 */
#include <gtest/gtest.h>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/CullingExecution.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ShadowCulling.h"
#include "Runtime/Math/Rotations.h"
#include "Support/MathNear.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/SceneSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/LogCapture.h"

namespace
{
class OcclusionCulling : public testing::Test
{
protected:
    void SetUp() override
    {
        VisibilityReceiver::Log().clear();
        // The kit is a member of the fixture and is handed over by address, so it has to be
        // uninstalled in TearDown before the fixture goes away.
        SetOcclusionKit(&kit);
        settings = NewObject<SceneSettings>();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, settings);
    }
    void TearDown() override
    {
        // Unbinding comes first, while the settings, the kit and the renderers all still exist.
        // Bound data keep the slots of departed baked renderers, so the node count below could not
        // fall to 0 with the data still in place.
        settings->SetOcclusionData(nullptr);
        GetScene().InitializeOcclusionDataIfDirty();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
        DeleteObjectInternal(settings);
        DestroySceneObjects(objects);
        EXPECT_EQ(0, GetScene().GetNodeCount());
        SetOcclusionKit(nullptr);
        // Later suites read the log from empty.
        VisibilityReceiver::Log().clear();
    }
    SceneObject& Add(const char* name, const Vector3f& position)
    {
        objects.push_back(MakeSceneObject(name, position));
        // The returned reference stays good across later calls because push_back on a deque does
        // not move existing elements. With a vector, the references a test collects could dangle
        // after the next Add.
        return objects.back();
    }
    void Bind()
    {
        // Setting the data only has to mark the registry dirty; the new node layout is there after
        // the hook has run. The hook table is used here, so its wiring is tested along with the
        // binding.
        settings->SetOcclusionData(FakeOcclusionKit::AsData(data));
        EXPECT_TRUE(GetScene().IsOcclusionDataDirty());
        GetSceneHooks().initializeOcclusionDataIfDirty();
    }
    FakeOcclusionKit kit;
    FakeOcclusionData data;
    SceneSettings* settings = nullptr;
    std::deque<SceneObject> objects;
};
} // namespace

TEST_F(OcclusionCulling, BakedObjectsTakeTheFirstNodesAndObjectsPastTheListGetAnEmptySlot)
{
    // Added first on purpose: binding still has to place it behind the baked range, at handle 3.
    SceneObject& dyn = Add("Dynamic", Vector3f(3, 0, -5));
    SceneObject& b0 = Add("Baked0", Vector3f(-1, 0, -5));
    SceneObject& b2 = Add("Baked2", Vector3f(1, 0, -5));
    // The position in this list is the user index the data refer to: Baked0 is entry 0 and Baked2
    // is entry 1. The digits in the names are the node indices expected after binding, not list
    // positions.
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(b0.renderer->GetInstanceID()));
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(b2.renderer->GetInstanceID()));
    // Object 1's user index names no list entry; object 2 is the list's second renderer.
    data.objectUserIndices = {0, 7, 1};
    Bind();
    // Three baked objects give three static nodes even though the middle one has no renderer. The
    // one dynamic renderer follows them, which makes 4 nodes in all.
    EXPECT_EQ(3, GetScene().GetStaticNodeCount());
    EXPECT_EQ(4, GetScene().GetNodeCount());
    EXPECT_EQ(1, GetScene().GetDynamicNodeCount());
    EXPECT_EQ(0, b0.renderer->GetSceneHandle());
    EXPECT_EQ(nullptr, GetScene().GetNodes()[1].renderer);
    EXPECT_EQ(2, b2.renderer->GetSceneHandle());
    EXPECT_EQ(3, dyn.renderer->GetSceneHandle());
    EXPECT_EQ(dyn.renderer, GetScene().GetDynamicNodes()[0].renderer);

    // The kit reports objects 1 and 2 (the empty slot is never visible) and boxes right of x = 0.
    data.visibleObjects = {1, 2};
    kit.boxCutX = 0.0f;
    // Baked0 stands in front of the camera too, but the kit does not report object 0, so it is
    // culled. Dynamic at x = 3 passes the box cut at 0.
    EXPECT_EQ((std::vector<std::string>{"Baked2", "Dynamic"}), CullNames(*TestCamera()));
    EXPECT_EQ(1, kit.queries);

    // A baked renderer that leaves keeps its slot empty; the static range stays.
    b2.renderer->SetEnabled(false);
    EXPECT_EQ(3, GetScene().GetStaticNodeCount());
    EXPECT_EQ(nullptr, GetScene().GetNodes()[2].renderer);
    // The data still report object 2, so the cull has to skip a visible index whose slot no longer
    // holds a renderer.
    EXPECT_EQ((std::vector<std::string>{"Dynamic"}), CullNames(*TestCamera()));

    // Unbinding drops the empty slots; registered renderers stay, all dynamic.
    settings->SetOcclusionData(nullptr);
    EXPECT_EQ(0, GetScene().GetStaticNodeCount());
    // Baked0 and Dynamic remain; the disabled Baked2 is not registered any more. The checks below
    // go through the handles because the order after unbinding is not fixed by this test.
    EXPECT_EQ(2, GetScene().GetNodeCount());
    EXPECT_EQ(dyn.renderer, GetScene().GetNodes()[dyn.renderer->GetSceneHandle()].renderer);
    EXPECT_EQ(b0.renderer, GetScene().GetNodes()[b0.renderer->GetSceneHandle()].renderer);
}

TEST_F(OcclusionCulling, AFailedPortalQueryFallsBackToTheFrustumForThisCamera)
{
    SceneObject& b0 = Add("Baked0", Vector3f(-1, 0, -5));
    Add("Dynamic", Vector3f(1, 0, -5));
    // The camera looks along negative z, so z = 5 lies behind it. This object shows that the
    // fallback still culls by the frustum instead of letting everything through.
    Add("Behind", Vector3f(1, 0, 5));
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(b0.renderer->GetInstanceID()));
    data.objectUserIndices = {0};
    data.failQuery = true;
    Bind();
    kit.boxCutX = 1e30f; // the box test would hide everything
    CullResults results;
    TestCamera camera;
    camera->Cull(results);
    // The flags are cleared in the results, so shadow culling that starts from these parameters
    // does not ask for occlusion either.
    EXPECT_FALSE(results.parameters.useOcclusionCulling);
    EXPECT_FALSE(results.parameters.useOcclusionForShadowCasters);
    std::vector<std::string> names;
    for (const VisibleNode& node : results.visibleNodes)
        names.push_back(static_cast<TestSceneRenderer*>(node.renderer)->GetGameObject().GetName());
    // Static nodes come before dynamic ones, and Behind is missing.
    EXPECT_EQ((std::vector<std::string>{"Baked0", "Dynamic"}), names);
    // The same as without occlusion culling.
    camera->SetOcclusionCulling(false);
    EXPECT_EQ(names, CullNames(*camera));
}

TEST_F(OcclusionCulling, PortalsSetTheirGateBitsAndBadIndicesAreReported)
{
    // Without data nothing happens and nothing is logged.
    {
        LogCapture log(LogCapture::kQuietConsole);
        GetScene().SetPortalState(0, true);
        EXPECT_TRUE(log.Texts().empty());
    }
    // A single null portal reference stands against 34 gates, so binding has to cope with an entry
    // that resolves to nothing and with gate indices past the end of the list.
    settings->GetPVSPortalsArray().push_back(PPtr<OcclusionPortal>(0));
    data.gateUserIndices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                            25, 26, 27, 28, 29, 30, 31, 32, 33};
    Bind();
    ASSERT_NE(nullptr, GetScene().GetGateStates());
    // Scene and kit share the same words, so a later state change shows in kit.gateWords without
    // another call.
    EXPECT_EQ(GetScene().GetGateStates(), kit.gateWords);
    EXPECT_EQ(0u, kit.gateWords[0]); // every gate starts closed
    GetScene().SetPortalState(1, true);
    GetScene().SetPortalState(33, true);
    // Gate states are bits in 32-bit words. Gate 1 is bit 1 of word 0, value 2; gate 33 is word 33
    // / 32 = 1, bit 33 % 32 = 1, again value 2.
    EXPECT_EQ(2u, kit.gateWords[0]);
    EXPECT_EQ(2u, kit.gateWords[1]);
    GetScene().SetPortalState(1, false);
    EXPECT_EQ(0u, kit.gateWords[0]);
    LogCapture log(LogCapture::kQuietConsole);
    // 34 is the first index past the 34 gates but still falls inside word 1, as bit 2. The bound
    // is thus the gate count and not the size of the words; a write would turn word 1 from 2 into
    // 6.
    GetScene().SetPortalState(34, true);
    ASSERT_EQ(1u, log.Texts().size());
    EXPECT_EQ("Invalid portal index", log.Texts()[0]);
    EXPECT_EQ(2u, kit.gateWords[1]);
}

TEST_F(OcclusionCulling, DirectionalShadowCastersComeFromTheKitAndPassTheLightsNodeTest)
{
    SceneObject& b0 = Add("Baked0", Vector3f(-1, 0, -5));
    SceneObject& b1 = Add("Baked1", Vector3f(-2, 0, -5));
    SceneObject& d0 = Add("DynamicLeft", Vector3f(-3, 0, -5));
    SceneObject& d1 = Add("DynamicRight", Vector3f(3, 0, -5));
    // Behind the camera but right of the later cut, so only the light's layer mask can keep it out
    // of the casters.
    SceneObject& d2 = Add("DynamicBehind", Vector3f(4, 0, 5));
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(b0.renderer->GetInstanceID()));
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(b1.renderer->GetInstanceID()));
    data.objectUserIndices = {0, 1};
    data.visibleObjects = {0, 1};
    Bind();
    d2.gameObject->SetLayer(5);

    CullResults camera;
    TestCamera view;
    view->Cull(camera);
    ASSERT_TRUE(camera.parameters.useOcclusionCulling);

    // The light starts from the camera's culled parameters, which carry the node lists and the
    // occlusion state. The kit's cut is set only after the camera cull and so affects the casters
    // alone.
    CullingParameters light = camera.parameters;
    light.lightDirection = Vector3f(0, -1, 0);
    light.cullingMask = ~(1u << 5); // the light's layers leave layer 5 out
    // Only static nodes 0 and 1 exist. The 7 is out of range and has to be dropped, which leaves a
    // static list of one entry.
    kit.staticCasters = {1, 7};
    kit.boxCutX = 0.0f;
    CullingOutput casters;
    AllocateCullingOutputLists(light.nodeLists, casters);
    OcclusionCullShadowCasters(light, casters);
    // With occlusion the camera's dynamic nodes pass the kit's box test alone (no planes): all
    // three are visible, handed over as global indices.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), kit.shadowVisibleDynamic);
    ASSERT_EQ(1, casters.lists[kStaticSceneNodes].size);
    EXPECT_EQ(1, casters.lists[kStaticSceneNodes].indices[0]);
    // Right of the cut: DynamicRight, and DynamicBehind whose layer the light excludes.
    ASSERT_EQ(1, casters.lists[kDynamicSceneNodes].size);
    const int32_t staticCount = GetScene().GetStaticNodeCount();
    // Entries of the dynamic list count from the first dynamic node, while a scene handle counts
    // from the first static one. With two static nodes a handle of 3 would be dynamic index 1.
    EXPECT_EQ(d1.renderer->GetSceneHandle() - staticCount, casters.lists[kDynamicSceneNodes].indices[0]);
    (void)d0;
    FreeCullingOutputLists(casters);
}

TEST_F(OcclusionCulling, TheShadowBlockPointsBackAndDirectionalLightsAskTheKitForCasters)
{
    SceneObject& b0 = Add("Baked0", Vector3f(-1, 0, -5));
    SceneObject& b1 = Add("Baked1", Vector3f(-2, 0, -5));
    Add("DynamicLeft", Vector3f(-3, 0, -5));
    SceneObject& d1 = Add("DynamicRight", Vector3f(3, 0, -5));
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(b0.renderer->GetInstanceID()));
    settings->GetPVSObjectsArray().push_back(PPtr<Renderer>(b1.renderer->GetInstanceID()));
    data.objectUserIndices = {0, 1};
    data.visibleObjects = {0, 1};
    Bind();

    CullResults camera;
    TestCamera view;
    view->Cull(camera);
    ASSERT_TRUE(camera.parameters.useOcclusionCulling);
    const ShadowCullData* block = static_cast<const ShadowCullData*>(camera.shadowCullData);
    ASSERT_NE(nullptr, block);
    // The block holds the address of these results, so they must stay alive and in place for as
    // long as the block is used.
    EXPECT_EQ(&camera, block->occlusionCullResults);

    GameObject* lightObject = NewGameObject("Sun");
    Light* light = NewObject<Light>();
    light->Reset();
    light->SetType(kLightDirectional);
    lightObject->AttachComponent(*light);
    light->PostLoad(kPostLoadDefault);
    // A quarter turn about x takes the forward axis (0, 0, 1) to (0, -1, 0), so the light shines
    // straight down.
    GetTransform(*lightObject)->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707963f));

    kit.staticCasters = {1, 7};
    kit.boxCutX = 0.0f;
    CullingOutput casters;
    AllocateCullingOutputLists(camera.parameters.nodeLists, casters);
    CullShadowCasters(*light, *block, false, casters);
    // The kit hears the direction towards the light (the sun shines down).
    EXPECT_TRUE(VectorsNear(Vector3f(0, 1, 0), kit.shadowDirection, 1e-5f));
    ASSERT_EQ(1, casters.lists[kStaticSceneNodes].size);
    EXPECT_EQ(1, casters.lists[kStaticSceneNodes].indices[0]);
    ASSERT_EQ(1, casters.lists[kDynamicSceneNodes].size);
    EXPECT_EQ(d1.renderer->GetSceneHandle() - GetScene().GetStaticNodeCount(),
              casters.lists[kDynamicSceneNodes].indices[0]);

    // Other lights cull by their planes: the kit is not asked.
    kit.shadowVisibleDynamic.clear();
    // The kit's record was cleared just above, so it stays empty only if the point light never
    // reaches the kit's dynamic caster query. The output lists are reused from the directional
    // pass.
    light->SetType(kLightPoint);
    CullShadowCasters(*light, *block, false, casters);
    EXPECT_TRUE(kit.shadowVisibleDynamic.empty());
    FreeCullingOutputLists(casters);
    // The light object was not made through Add, so TearDown would not delete it.
    DeleteGameObjectTree(lightObject);
}
