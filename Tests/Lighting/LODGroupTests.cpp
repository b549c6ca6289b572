// LOD groups on real game objects: the levels each camera distance selects (switch distances of
// levels 0.6, 0.3 and 0.1 at size 1 and 60 degrees: 1.4433757, 2.8867514 and 8.6602545), fade bands,
// the maximum level and the bias, forced levels, disabled groups, re-registration after every
// change, removal re-pointing the last group's renderers, orthographic cameras and bounds refits.
#include <gtest/gtest.h>

#include <cmath>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/LODGroup.h"
#include "Runtime/Player/QualitySettings.h"
#include "Support/LogCapture.h"

namespace
{
// Fixture that owns the game objects of each test and checks that the shared group manager ends as
// it began. Renderers go in through Add and groups through MakeGroup, then MoveAll shifts the
// scene while CullNames reports what the camera draws. Many tests read record 1 directly, which
// holds only while the group under test is the first one registered.
class LODGroups : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, GetLODGroupManager());
        // One record exists before any group does, so the first registered group gets index 1.
        // Index 0 is what a disabled group reports.
        ASSERT_EQ(1, GetLODGroupManager()->GetRecordCount());
        GetLODGroupManager()->SetLODBias(1.0f);
        GetLODGroupManager()->SetMaximumLODLevel(0);
    }
    // Bias and maximum level live in the manager, not in the groups, so they are put back here or
    // they would leak into the next test. The final count proves that every group's record was
    // released.
    void TearDown() override
    {
        for (GameObject* go : groups)
            DeleteGameObjectTree(go);
        DestroySceneObjects(objects);
        GetLODGroupManager()->SetLODBias(1.0f);
        GetLODGroupManager()->SetMaximumLODLevel(0);
        EXPECT_EQ(1, GetLODGroupManager()->GetRecordCount());
    }

    // The reference stays valid across later Add calls because a deque's push_back does not move
    // its existing elements.
    SceneObject& Add(const char* name, const Vector3f& position)
    {
        objects.push_back(MakeSceneObject(name, position));
        return objects.back();
    }

    // A group at position with the levels' heights, level i listing the renderers of lists[i].
    LODGroup* MakeGroup(const char* name, const Vector3f& position, const std::vector<float>& heights,
                        const std::vector<std::vector<Renderer*>>& lists, float fade = 0.0f)
    {
        GameObject* go = NewGameObject(name);
        GetTransform(*go)->SetPosition(position);
        groups.push_back(go);
        LODGroup* group = NewObject<LODGroup>();
        group->Reset();
        go->AttachComponent(*group);
        std::vector<LOD> lods(heights.size());
        for (size_t i = 0; i < heights.size(); ++i)
        {
            // Levels beyond the end of lists simply get no renderers, so a test can pass heights
            // alone.
            lods[i].screenRelativeHeight = heights[i];
            if (i < lists.size())
                for (Renderer* renderer : lists[i])
                {
                    LODRenderer entry;
                    entry.renderer = renderer;
                    lods[i].renderers.push_back(entry);
                }
        }
        // Levels and fade height are both in place before PostLoad runs. The fade is one value for
        // the whole group, not one per level.
        group->SetLODs(lods.data(), (int32_t)lods.size());
        group->SetScreenRelativeTransitionHeight(fade);
        group->PostLoad(kPostLoadDefault);
        return group;
    }

    // Three levels, one renderer each, all at (0, 0, -distance) in front of the test camera.
    LODGroup* MakeThreeLevels(float fade = 0.0f)
    {
        Add("L0", Vector3f(0, 0, -1));
        Add("L1", Vector3f(0, 0, -1));
        Add("L2", Vector3f(0, 0, -1));
        // Takes objects[0] to objects[2], so it must be called before any other Add in the test.
        // Otherwise the levels would list the wrong renderers.
        return MakeGroup("Group", Vector3f(0, 0, -1), {0.6f, 0.3f, 0.1f},
                         {{objects[0].renderer}, {objects[1].renderer}, {objects[2].renderer}}, fade);
    }

    void MoveAll(float distance)
    {
        // Only the most recently made group moves, but all the objects do. The group's position
        // decides the level, and the renderers have to follow to stay with it.
        GetTransform(*groups.back())->SetPosition(Vector3f(0, 0, -distance));
        for (SceneObject& object : objects)
            MoveSceneObject(object, Vector3f(0, 0, -distance));
    }

    std::vector<GameObject*> groups;
    std::deque<SceneObject> objects;
};

typedef std::vector<std::string> Names;
} // namespace

TEST_F(LODGroups, RecordsHoldTheSwitchDistancesOfTheLevels)
{
    LODGroup* group = MakeThreeLevels();
    ASSERT_EQ(1, group->GetLODGroupIndex());
    const LODGroupRecord& record = GetLODGroupManager()->GetRecord(1);
    EXPECT_EQ(3, record.lodCount);
    // Records store size / height without the field of view: level 0 holds 1 / 0.6 = 1.6667.
    // Dividing by k = 1.1547 turns that into the camera distance 1.4434.
    EXPECT_EQ(group, record.group);
    // In camera distances at 60 degrees: S / (2 tan 30 h).
    const float k = 2.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(1.4433757f, record.switchDistances[0] / k, 1e-5f);
    EXPECT_NEAR(2.8867514f, record.switchDistances[1] / k, 1e-5f);
    EXPECT_NEAR(8.6602545f, record.switchDistances[2] / k, 1e-5f);
    // The cull distance equals the last level's switch distance, 1 / 0.1 = 10, and is kept
    // squared.
    EXPECT_FLOAT_EQ(10.0f * 10.0f, record.cullDistanceSqr);
    EXPECT_EQ(0.0f, record.fadeDistance);
    EXPECT_EQ(Vector3f(0, 0, -1), record.worldReferencePoint);
    // Every listed renderer's node carries the group and its level.
    for (int i = 0; i < 3; ++i)
    {
        const SceneNode* node = GetSceneHooks().getNode(objects[i].renderer->GetSceneHandle());
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(1, node->lodGroupIndex);
        // One bit per level: the three renderers get masks 1, 2 and 4.
        EXPECT_EQ(1u << i, node->lodMask);
        EXPECT_EQ(group, objects[i].renderer->GetLODGroup());
    }
}

TEST_F(LODGroups, EachCameraDistanceShowsOneLevelOrNothing)
{
    MakeThreeLevels();
    TestCamera camera;
    const struct
    {
        float distance;
        // The rows straddle each switch. Distance 1.40 gives 1.40 x 1.1547 = 1.617, under 1.667,
        // so level 0; 1.45 gives 1.674, so level 1. At 9.0 the value 10.39 is past 10 and nothing
        // is drawn.
        Names visible;
    } rows[] = {
        {1.40f, {"L0"}}, {1.45f, {"L1"}}, {2.0f, {"L1"}}, {2.88f, {"L1"}},
        {2.89f, {"L2"}}, {5.0f, {"L2"}}, {8.66f, {"L2"}}, {9.0f, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.distance);
        MoveAll(row.distance);
        EXPECT_EQ(row.visible, CullNames(*camera));
    }
}

TEST_F(LODGroups, AFadeBandDrawsTheNextLevelToo)
{
    // Band 0.05 below 0.6: 1 / 0.55 - 1 / 0.6 switch units.
    MakeThreeLevels(0.05f);
    EXPECT_NEAR(1.0f / 0.55f - 1.0f / 0.6f, GetLODGroupManager()->GetRecord(1).fadeDistance, 1e-6f);
    TestCamera camera;
    const struct
    {
        float distance;
        // The band is 0.1515 switch units wide and lies on the near side of each switch. At 1.35
        // the rest to the switch is 1.6667 - 1.5588 = 0.108, inside the band, so both levels show;
        // at 1.0 it is 0.512, so only L0 does. At 8.6 the rest is 0.07, but no level follows L2.
        Names visible;
    } rows[] = {
        {1.0f, {"L0"}}, {1.35f, {"L0", "L1"}}, {1.5f, {"L1"}}, {2.8f, {"L1", "L2"}}, {8.6f, {"L2"}}, {9.0f, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.distance);
        MoveAll(row.distance);
        EXPECT_EQ(row.visible, CullNames(*camera));
    }
    // The fade of a two-level band is the rest over the band; one level gives 1.
    MoveAll(1.35f);
    CullResults results;
    camera->Cull(results);
    // Fades are indexed like the records, so entry 1 belongs to this group. Here it is 0.1078 /
    // 0.1515, about 0.71, and falls towards 0 as the switch comes nearer.
    ASSERT_EQ(2u, results.lodFades.size());
    const float k = 2.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const float rest = 1.0f / 0.6f - k * 1.35f;
    EXPECT_NEAR(rest / GetLODGroupManager()->GetRecord(1).fadeDistance, results.lodFades[1], 1e-4f);
    GetScene().ApplyPendingRemovals();
}

TEST_F(LODGroups, TheMaximumLevelAndTheBiasMoveTheChoice)
{
    MakeThreeLevels();
    TestCamera camera;
    LODGroupManager& manager = *GetLODGroupManager();
    MoveAll(1.40f);
    // The maximum level acts as a lower bound on the level index: distance 1.40 would pick level 0
    // and is raised to 1. At 5.0 the choice is already 2 and stays.
    manager.SetMaximumLODLevel(1);
    EXPECT_EQ(Names{"L1"}, CullNames(*camera));
    MoveAll(5.0f);
    EXPECT_EQ(Names{"L2"}, CullNames(*camera));
    // At or above the level count nothing of the group is drawn.
    manager.SetMaximumLODLevel(3);
    MoveAll(1.40f);
    EXPECT_EQ(Names{}, CullNames(*camera));
    manager.SetMaximumLODLevel(0);
    // A bias of 2 doubles every switch distance.
    manager.SetLODBias(2.0f);
    // 2.8 x 1.1547 = 3.233 is under the doubled first switch of 3.333, so level 0 shows where a
    // bias of 1 would give level 1.
    MoveAll(2.8f);
    EXPECT_EQ(Names{"L0"}, CullNames(*camera));
    // The quality settings push both values through their hooks.
    GetQualitySettingsHooks().setLODBias(1.0f);
    GetQualitySettingsHooks().setMaximumLODLevel(2);
    EXPECT_EQ(1.0f, manager.GetLODBias());
    EXPECT_EQ(2, manager.GetMaximumLODLevel());
}

TEST_F(LODGroups, ForcedLevelsShowEverywhereUntilReleasedOrReregistered)
{
    LODGroup* group = MakeThreeLevels();
    TestCamera camera;
    group->ForceLOD(1);
    // Distance 50 is far past the cull distance of 8.66, so a forced level overrides distance
    // culling as well as the choice of level.
    for (float distance : {1.0f, 5.0f, 50.0f})
    {
        SCOPED_TRACE(distance);
        MoveAll(distance);
        EXPECT_EQ(Names{"L1"}, CullNames(*camera));
    }
    group->ForceLOD(-1);
    MoveAll(1.0f);
    EXPECT_EQ(Names{"L0"}, CullNames(*camera));
    // Changing the size re-registers: a fresh record without the force.
    group->ForceLOD(2);
    EXPECT_EQ(Names{"L2"}, CullNames(*camera));
    // The size was already 1, so setting even an unchanged value re-registers the group and drops
    // the force.
    group->SetSize(1.0f);
    EXPECT_EQ(Names{"L0"}, CullNames(*camera));
    // Outside the levels: a warning and no change.
    LogCapture log(LogCapture::kQuietConsole);
    // With three levels the valid indices are 0 to 2, and -1 releases the force.
    group->ForceLOD(3);
    EXPECT_EQ(1, log.Count("SetLODs: Attempting to force a LOD outside the number available LODs"));
    EXPECT_EQ(Names{"L0"}, CullNames(*camera));
}

TEST_F(LODGroups, ADisabledGroupHidesItsRenderersAndEnablingRestoresTheChoice)
{
    LODGroup* group = MakeThreeLevels();
    TestCamera camera;
    MoveAll(2.0f);
    group->SetEnabled(false);
    // Disabled and unregistered are different states. Index 0 keeps the renderers hidden, while
    // -1, after deactivation below, cuts the link and lets them all draw.
    EXPECT_EQ(0, group->GetLODGroupIndex());
    EXPECT_EQ(1, GetLODGroupManager()->GetRecordCount());
    EXPECT_EQ(Names{}, CullNames(*camera));
    group->SetEnabled(true);
    EXPECT_EQ(1, group->GetLODGroupIndex());
    EXPECT_EQ(Names{"L1"}, CullNames(*camera));
    // Deactivation unregisters: the renderers are no longer LOD-culled.
    groups.back()->Deactivate(0);
    EXPECT_EQ(-1, group->GetLODGroupIndex());
    EXPECT_EQ(nullptr, objects[0].renderer->GetLODGroup());
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the commas inside the braces.
    EXPECT_EQ((Names{"L0", "L1", "L2"}), CullNames(*camera));
}

TEST_F(LODGroups, ARendererInTwoLevelsShowsInBothAndSetLODsRelinks)
{
    Add("Shared", Vector3f(0, 0, -2));
    Add("Far", Vector3f(0, 0, -2));
    LODGroup* group = MakeGroup("Group", Vector3f(0, 0, -2), {0.6f, 0.3f, 0.1f},
                                {{objects[0].renderer}, {objects[0].renderer}, {objects[1].renderer}});
    // Levels 0 and 1 combine to mask 1 | 2 = 3 on a single node, so the shared renderer also
    // counts once in the registered list: two entries for three listings.
    EXPECT_EQ(3u, GetSceneHooks().getNode(objects[0].renderer->GetSceneHandle())->lodMask);
    EXPECT_EQ(2u, group->GetRegisteredRenderers().size());
    TestCamera camera;
    for (float distance : {1.0f, 2.0f})
    {
        MoveAll(distance);
        EXPECT_EQ(Names{"Shared"}, CullNames(*camera));
    }
    MoveAll(5.0f);
    EXPECT_EQ(Names{"Far"}, CullNames(*camera));
    // Dropped from the lists: no longer LOD-culled after the re-registration.
    LOD lod;
    lod.screenRelativeHeight = 0.6f;
    // The new level lists no renderers, so both old ones must lose their group and mask. At
    // distance 5 they are then drawn together, whatever level would have applied.
    group->SetLODs(&lod, 1);
    EXPECT_EQ(nullptr, objects[0].renderer->GetLODGroup());
    EXPECT_EQ(0u, GetSceneHooks().getNode(objects[0].renderer->GetSceneHandle())->lodMask);
    EXPECT_EQ((Names{"Shared", "Far"}), CullNames(*camera));
}

TEST_F(LODGroups, ARendererListedByTwoGroupsKeepsTheFirst)
{
    Add("R", Vector3f(0, 0, -1));
    LODGroup* first = MakeGroup("First", Vector3f(0, 0, -1), {0.6f}, {{objects[0].renderer}});
    // Takes the warning raised while the second group is built. The capture below starts
    // afterwards, so its count covers only the re-registration caused by SetSize.
    LogCapture quiet(LogCapture::kQuietConsole);
    LODGroup* second = MakeGroup("Second", Vector3f(0, 0, -1), {0.3f}, {{objects[0].renderer}});
    // Each registration of the second group warns again.
    LogCapture log(LogCapture::kQuietConsole);
    second->SetSize(2.0f);
    EXPECT_EQ(1, log.Count("Renderer 'R' is registered with more than one LODGroup ('Second' and 'First')."));
    EXPECT_EQ(first, objects[0].renderer->GetLODGroup());
    // The second group still lists R in its level, but a renderer that belongs to another group is
    // not registered with it.
    EXPECT_TRUE(second->GetRegisteredRenderers().empty());
}

TEST_F(LODGroups, RemovingAGroupRepointsTheLastGroupsRenderers)
{
    Add("A", Vector3f(-1, 0, -1));
    Add("B", Vector3f(1, 0, -1));
    LODGroup* a = MakeGroup("A", Vector3f(-1, 0, -1), {0.6f}, {{objects[0].renderer}});
    LODGroup* b = MakeGroup("B", Vector3f(1, 0, -1), {0.6f}, {{objects[1].renderer}});
    ASSERT_EQ(1, a->GetLODGroupIndex());
    ASSERT_EQ(2, b->GetLODGroupIndex());
    // Removal fills the gap with the last record, so B moves from index 2 to 1. The index stored
    // in B's scene node has to change with it, or the node would refer to a slot that no longer
    // exists.
    a->SetEnabled(false);
    EXPECT_EQ(1, b->GetLODGroupIndex());
    EXPECT_EQ(1, GetSceneHooks().getNode(objects[1].renderer->GetSceneHandle())->lodGroupIndex);
    EXPECT_EQ(b, GetLODGroupManager()->GetRecord(1).group);
    TestCamera camera;
    // A is hidden because its group is disabled. B's straight-line distance is sqrt(2) = 1.414,
    // just under the 1.443 limit of its only level.
    EXPECT_EQ(Names{"B"}, CullNames(*camera));
    // A renderer that goes leaves its group's list.
    DestroySceneObject(objects[1]);
    EXPECT_TRUE(b->GetRegisteredRenderers().empty());
}

TEST_F(LODGroups, MovingAndScalingTheGroupUpdateItsRecord)
{
    LODGroup* group = MakeThreeLevels();
    Transform* transform = GetTransform(*groups.back());
    transform->SetPosition(Vector3f(0, 0, -4));
    EXPECT_EQ(Vector3f(0, 0, -4), GetLODGroupManager()->GetRecord(group->GetLODGroupIndex()).worldReferencePoint);
    // The world size uses the largest absolute scale component: |-3| = 3, so the first switch is
    // at 3 / 0.6 = 5. A signed maximum would have given 2.
    transform->SetLocalScale(Vector3f(1, -3, 2));
    EXPECT_FLOAT_EQ(3.0f / 0.6f, GetLODGroupManager()->GetRecord(group->GetLODGroupIndex()).switchDistances[0]);
}

TEST_F(LODGroups, OrthographicCamerasHaveNoCullDistance)
{
    MakeThreeLevels();
    TestCamera camera;
    camera->SetOrthographic(true);
    // Distance 50 would cull the group under a perspective camera. Here only the orthographic size
    // counts: 2 x 0.8 = 1.6 is below 1.667, 2 x 4.9 = 9.8 is below 10, and 2 x 5.1 = 10.2 is past
    // the last level.
    MoveAll(50.0f);
    // k = 2 x size: below 1 / 0.6 level 0, below 1 / 0.1 still level 2.
    camera->SetOrthographicSize(0.8f);
    EXPECT_EQ(Names{"L0"}, CullNames(*camera));
    camera->SetOrthographicSize(4.9f);
    EXPECT_EQ(Names{"L2"}, CullNames(*camera));
    camera->SetOrthographicSize(5.1f);
    EXPECT_EQ(Names{}, CullNames(*camera));
}

TEST_F(LODGroups, RecalculateBoundsFitsTheRenderersOrFallsBackToAUnitSize)
{
    LODGroup* empty = MakeGroup("Empty", Vector3f(5, 0, 0), {0.5f}, {});
    GetTransform(*groups.back())->SetLocalScale(Vector3f(2, 4, 1));
    empty->SetLocalReferencePoint(Vector3f(1, 1, 1));
    empty->RecalculateBounds();
    EXPECT_EQ(Vector3f(0, 0, 0), empty->GetLocalReferencePoint());
    // Without renderers the world size becomes 1, and the local size is that divided by the
    // largest scale: 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(0.25f, empty->GetSize());

    Add("Left", Vector3f(-2, 0, -5));
    Add("Right", Vector3f(3, 1, -5));
    LODGroup* fitted =
        MakeGroup("Fitted", Vector3f(0, 0, -5), {0.5f, 0.2f}, {{objects[0].renderer}, {objects[1].renderer}});
    fitted->RecalculateBounds();
    // Unit boxes at x -2 and 3: x from -2.5 to 3.5, y from -0.5 to 1.5.
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.0f), fitted->GetLocalReferencePoint());
    // The size is the largest side of the combined box: 6 in x, against 2 in y and 1 in z. The
    // reference point is its centre, stored relative to the group at z -5.
    EXPECT_FLOAT_EQ(6.0f, fitted->GetSize());
    EXPECT_EQ(Vector3f(0.5f, 0.5f, -5.0f), GetLODGroupManager()->GetRecord(fitted->GetLODGroupIndex()).worldReferencePoint);
}

TEST_F(LODGroups, ResetAndSmartResetGiveTheDefaultLevels)
{
    // A bare object with no game object, so this covers the level data alone, apart from any scene
    // registration.
    LODGroup group(kMemBaseObject, kCreateObjectDefault);
    group.Reset();
    EXPECT_EQ(0, group.GetLODCount());
    EXPECT_EQ(1.0f, group.GetSize());
    // Reset leaves the group without levels; SmartReset is what fills in the three defaults.
    group.SmartReset();
    ASSERT_EQ(3, group.GetLODCount());
    EXPECT_EQ(0.6f, group.GetLOD(0).screenRelativeHeight);
    EXPECT_EQ(0.1f, group.GetLOD(2).screenRelativeHeight);
    std::vector<LOD> many(10);
    group.SetLODs(many.data(), 10);
    group.CheckConsistency();
    // Ten levels go in and eight remain, the most a group can hold.
    EXPECT_EQ(8, group.GetLODCount());
}
