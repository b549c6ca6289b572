// Occlusion portals and the scene settings through the deterministic occlusion kit: binding gives
// listed portals their gates and pushes their effective open states, later changes, activation and
// deactivation push again, and the scene settings load data through the kit and flag the registry
// on load and destruction.
#include <gtest/gtest.h>

#include "Lighting/LightingTestSupport.h"
#include "Runtime/Lighting/OcclusionArea.h"
#include "Runtime/Lighting/OcclusionPortal.h"
#include "Runtime/Lighting/SceneSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Support/LogCapture.h"

namespace
{
// Keeps the portals' game objects, the fake data and the settings together. Portals are made
// first, then bound; the gate words are read through the kit.
class OcclusionPortals : public testing::Test
{
protected:
    void SetUp() override
    {
        SetOcclusionKit(&kit);
        settings = NewObject<SceneSettings>();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, settings);
    }
    void TearDown() override
    {
        // The data are unbound while the portals and the settings still live, then the manager
        // slot is cleared before the settings are deleted, so it never points at a dead object.
        // The kit goes last because the steps before may still call it.
        settings->SetOcclusionData(nullptr);
        GetScene().InitializeOcclusionDataIfDirty();
        SetManagerPtrInContext(ManagerContext::kSceneSettings, nullptr);
        DeleteObjectInternal(settings);
        for (GameObject* go : made)
            DeleteGameObjectTree(go);
        SetOcclusionKit(nullptr);
    }

    // Makes a portal on its own game object and, when listed, adds one entry to the portal list
    // and one gate that names it. The nth listed portal therefore gets gate n - 1: the third call
    // gives index 2. Must run before Bind to have an effect on the gates.
    OcclusionPortal* MakePortal(const char* name, bool open, bool active = true, bool listed = true)
    {
        GameObject* go = NewGameObject(name, active);
        made.push_back(go);
        OcclusionPortal* portal = NewObject<OcclusionPortal>();
        go->AttachComponent(*portal);
        // The state is set before the post-load step, as it would be for a portal read from stored
        // data.
        portal->SetOpen(open);
        portal->PostLoad(kPostLoadDefault);
        if (listed)
        {
            settings->GetPVSPortalsArray().push_back(PPtr<OcclusionPortal>(portal));
            data.gateUserIndices.push_back((int32_t)data.gateUserIndices.size());
        }
        return portal;
    }

    // Returns void because the ASSERT macro inside needs a function without a return value. The
    // gate words must exist before Gate reads them.
    void Bind()
    {
        settings->SetOcclusionData(FakeOcclusionKit::AsData(data));
        EXPECT_TRUE(GetScene().IsOcclusionDataDirty());
        GetScene().InitializeOcclusionDataIfDirty();
        ASSERT_NE(nullptr, kit.gateWords);
    }
    // Reads one bit of the packed states: index 2 is bit 2 of word 0, index 33 would be bit 1 of
    // word 1.
    bool Gate(int32_t index) const { return (kit.gateWords[index / 32] >> (index % 32) & 1u) != 0; }

    FakeOcclusionKit kit;
    FakeOcclusionData data;
    SceneSettings* settings = nullptr;
    std::vector<GameObject*> made;
};
} // namespace

TEST_F(OcclusionPortals, BindingGivesListedPortalsTheirGatesAndEffectiveStates)
{
    OcclusionPortal* closed = MakePortal("Closed", false);
    OcclusionPortal* open = MakePortal("Open", true);
    // Closed and on an inactive object: its gate can only read open because of the inactivity, not
    // because of the portal's own field.
    OcclusionPortal* inactive = MakePortal("Inactive", false, false);
    OcclusionPortal* unlisted = MakePortal("Unlisted", false, true, false);
    Bind();
    EXPECT_EQ(0, closed->GetPortalIndex());
    EXPECT_EQ(1, open->GetPortalIndex());
    EXPECT_EQ(2, inactive->GetPortalIndex());
    EXPECT_EQ(-1, unlisted->GetPortalIndex());
    EXPECT_FALSE(Gate(0));
    EXPECT_TRUE(Gate(1));
    // An inactive portal never blocks.
    EXPECT_TRUE(Gate(2));
    // An unlisted portal changes its field only.
    const uint32_t before = kit.gateWords[0];
    // With portal index -1 there is no gate to write, so the whole word is compared and not just a
    // single bit.
    unlisted->SetOpen(true);
    EXPECT_EQ(before, kit.gateWords[0]);
}

TEST_F(OcclusionPortals, ChangesActivationAndDeactivationPushTheState)
{
    OcclusionPortal* portal = MakePortal("Door", true);
    OcclusionPortal* inactive = MakePortal("Window", true, false);
    Bind();
    EXPECT_TRUE(Gate(0));
    portal->SetOpen(false);
    EXPECT_FALSE(Gate(0));
    // Deactivating a closed portal opens its gate; m_Open stays false.
    portal->GetGameObject().Deactivate(0);
    EXPECT_TRUE(Gate(0));
    // The gate shows the effective state, the field the wanted one. Keeping them apart is what
    // lets Activate below close the gate again without another SetOpen.
    EXPECT_FALSE(portal->GetOpen());
    portal->GetGameObject().Activate();
    EXPECT_FALSE(Gate(0));
    // Closing a portal on an inactive object leaves the gate open; activating closes it.
    inactive->SetOpen(false);
    EXPECT_TRUE(Gate(1));
    inactive->GetGameObject().Activate();
    EXPECT_FALSE(Gate(1));
}

TEST_F(OcclusionPortals, UnbindingForgetsTheGates)
{
    OcclusionPortal* portal = MakePortal("Door", false);
    Bind();
    EXPECT_EQ(0, portal->GetPortalIndex());
    settings->SetOcclusionData(nullptr);
    GetScene().InitializeOcclusionDataIfDirty();
    // The stored index is reset as well as the words. A portal that kept index 0 would address a
    // gate that is no longer there.
    EXPECT_EQ(-1, portal->GetPortalIndex());
    EXPECT_EQ(nullptr, GetScene().GetGateStates());
}

TEST_F(OcclusionPortals, SceneSettingsLoadThroughTheKitAndFlagTheRegistryOnLoadAndDestruction)
{
    data.gateUserIndices = {0};
    // The fake kit hands out this object when data are loaded, so the pointer can be compared
    // directly.
    kit.loadable = {&data};
    const uint8_t bytes[] = {0, 'P', 'V', 'S'};
    settings->LoadOcclusionData(bytes, sizeof(bytes));
    ASSERT_EQ(FakeOcclusionKit::AsData(data), settings->GetOcclusionData());
    EXPECT_EQ(1, kit.loads);
    // Loading fills the settings; the registry is checked for the dirty flag after the post-load
    // step and takes the data over only in the pass that follows.
    settings->PostLoad(kPostLoadDefault);
    EXPECT_TRUE(GetScene().IsOcclusionDataDirty());
    GetScene().InitializeOcclusionDataIfDirty();
    EXPECT_EQ(settings->GetOcclusionData(), GetScene().GetOcclusionData());
    // Loading again frees the old data first.
    settings->LoadOcclusionData(bytes, sizeof(bytes));
    EXPECT_EQ(1, kit.frees);
    EXPECT_TRUE(GetScene().IsOcclusionDataDirty());
    // The registry has already let go of the old pointer before it is refreshed, so it holds no
    // freed data in between.
    EXPECT_EQ(nullptr, GetScene().GetOcclusionData());
    // Binds the reloaded data, so that the destruction below starts from settings that are in use.
    GetScene().InitializeOcclusionDataIfDirty();
    // Destroying the bound settings unbinds before the data are freed.
    SceneSettings* other = NewObject<SceneSettings>();
    // The replacement takes the manager slot before the old settings die. It is also stored in the
    // fixture, because TearDown works on that pointer.
    SetManagerPtrInContext(ManagerContext::kSceneSettings, other);
    DeleteObjectInternal(settings);
    settings = other;
    EXPECT_TRUE(GetScene().IsOcclusionDataDirty());
    EXPECT_EQ(nullptr, GetScene().GetOcclusionData());
    // One free came from the second load and one from the destruction.
    EXPECT_EQ(2, kit.frees);
    // Old-format data: a warning and no data object.
    const uint8_t old[] = {0, 'o', 'l', 'd'};
    LogCapture log(LogCapture::kQuietConsole);
    settings->LoadOcclusionData(old, sizeof(old));
    EXPECT_EQ(nullptr, settings->GetOcclusionData());
    EXPECT_EQ(1, log.Count("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data."));
}

TEST_F(OcclusionPortals, AreasResetToAUnitViewVolumeAndScaleWithTheirTransform)
{
    GameObject* go = NewGameObject("Area");
    made.push_back(go);
    GetTransform(*go)->SetPosition(Vector3f(1, 2, 3));
    // The negative y scale mirrors the centre offset but must not make the extent negative.
    GetTransform(*go)->SetLocalScale(Vector3f(2, -1, 4));
    OcclusionArea* area = NewObject<OcclusionArea>();
    area->Reset();
    go->AttachComponent(*area);
    EXPECT_EQ(Vector3f(1, 1, 1), area->GetSize());
    EXPECT_EQ(Vector3f(0, 0, 0), area->GetCenter());
    EXPECT_TRUE(area->GetIsViewVolume());
    area->SetCenter(Vector3f(1, 1, 1));
    area->SetSize(Vector3f(1, 2, 3));
    // Position plus scaled centre: (1 + 2 * 1, 2 - 1 * 1, 3 + 4 * 1) = (3, 1, 7).
    EXPECT_EQ(Vector3f(3, 1, 7), area->GetWorldCenter());
    // Half the size times the absolute scale: (0.5 * 2, 1 * 1, 1.5 * 4) = (1, 1, 6).
    EXPECT_EQ(Vector3f(1, 1, 6), area->GetWorldExtent());
}
