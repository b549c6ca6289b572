// The wind list that the wind module gathers from real wind zones on game objects: position, the
// transform's z axis, mode, radius and the pulsed strength; then the push it gives a system.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/WindZone.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Particles/Modules/VelocityLimitForceModules.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Support/LogCapture.h"
#include "Support/ObjectModelShutdown.h"
#include "Support/TestGameObjects.h"

namespace
{
// Googletest calls SetUp once before the first test and TearDown once after the last, so every
// test in the program shares one object model. The three modules are registered before the object
// model is initialized, and the LogCapture lives until the end of SetUp, so it spans the whole
// start-up.
class WindEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterModule_Shaders();
        RegisterModule_Rendering();
        RegisterModule_Lighting();
        LogCapture startup(LogCapture::kQuietConsole);
        InitializeObjectModel();
        FinishObjectModelInitialization();
    }
    void TearDown() override { ShutDownObjectModel(); }
};
// Runs during static initialization, because an environment has to be added before the tests
// start. Googletest takes ownership of the object and deletes it, so nothing here may do so.
testing::Environment* const s_WindEnvironment = testing::AddGlobalTestEnvironment(new WindEnvironment);

// GetActiveWindZones takes no argument and sees the zones of the whole process. A zone left behind
// by one test would appear in the list of the next, so each game object made here is recorded and
// deleted after the test.
class ParticleWindZones : public testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* go : made)
            DeleteGameObjectTree(go);
    }

    // The returned pointer is only borrowed: the zone goes away with its game object, which is
    // held in the made list. The transform and the mode are set before the zone is attached and
    // post-loaded.
    WindZone* MakeZone(const Vector3f& position, const Quaternionf& rotation, int32_t mode)
    {
        GameObject* go = NewGameObject("Wind");
        GetTransform(*go)->SetPosition(position);
        GetTransform(*go)->SetRotation(rotation);
        made.push_back(go);
        WindZone* zone = NewObject<WindZone>();
        zone->SetMode(mode);
        go->AttachComponent(*zone);
        zone->PostLoad(kPostLoadDefault);
        return zone;
    }

    std::vector<GameObject*> made;
};
} // namespace

TEST_F(ParticleWindZones, TheListHoldsEachActiveZoneWithItsPulsedStrength)
{
    // Holds pi / 2 radians, which is 90 degrees or a quarter turn.
    const float kHalfTurn = 3.14159265f / 2.0f;
    WindZone* directional = MakeZone(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), kHalfTurn), kWindZoneDirectional);
    directional->SetWindMain(2.0f);
    directional->SetWindPulseMagnitude(0.5f);
    directional->SetWindPulseFrequency(0.25f);
    WindZone* sphere = MakeZone(Vector3f(0, 5, 0), Quaternionf::identity(), kWindZoneSpherical);
    sphere->SetRadius(7.0f);
    sphere->SetWindMain(-1.0f);
    sphere->SetWindPulseMagnitude(0.0f);

    ParticleSystemState state;
    const float time = 3.0f;
    ExternalForcesModule::CollectWindZones(state, GetActiveWindZones(), time);
    ASSERT_EQ(state.windZones.size(), 2u);
    const ParticleWindZoneRecord& a = state.windZones[0];
    EXPECT_NEAR(a.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(a.position.z, 3.0f, 1e-5f);
    // The z axis turned a quarter about y points along x.
    EXPECT_NEAR(a.direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(a.direction.z, 0.0f, 1e-5f);
    EXPECT_EQ(a.mode, kWindZoneDirectional);
    const float w = 0.25f * time * 3.1415927f;
    // With w about 2.356 the three cosines are -0.707, 0.634 and 0.993, which sum to 0.920. The
    // pulse factor is 1 + 0.5 * 0.333 * 0.920 = 1.153, so a main strength of 2 gives about 2.306.
    EXPECT_NEAR(a.strength, (1.0f + 0.5f * 0.333f * (std::cos(w) + std::cos(0.375f * w) + std::cos(0.05f * w))) * 2.0f, 1e-5f);
    const ParticleWindZoneRecord& b = state.windZones[1];
    EXPECT_EQ(b.mode, kWindZoneSpherical);
    EXPECT_EQ(b.radius, 7.0f);
    // A pulse magnitude of 0 makes the factor exactly 1, and the sign of the main strength is
    // kept.
    EXPECT_NEAR(b.strength, -1.0f, 1e-6f);

    // The directional zone pushes a world-space system along its axis by strength x multiplier.
    ExternalForcesModule wind;
    wind.multiplier = 0.5f;
    ParticleSystemReadOnlyState ro;
    ro.moveWithTransform = false;
    // Erasing the last element leaves the reference a valid for the checks below, but b must not
    // be read after this.
    state.windZones.erase(state.windZones.begin() + 1);
    ParticleSystemParticles ps;
    ps.Resize(1);
    ps.position[0] = Vector3f(0, 0, 0);
    ps.velocity[0] = Vector3f(0, 0, 0);
    wind.Update(ro, state, ps, 0, 1, 0.1f);
    EXPECT_NEAR(ps.velocity[0].x, a.strength * 0.5f * 0.1f, 1e-6f);
    // A multiplier of 0 cancels every wind.
    wind.multiplier = 0.0f;
    wind.Update(ro, state, ps, 0, 1, 0.1f);
    // Update adds to the velocity, so an unchanged value shows that the second call added nothing.
    EXPECT_NEAR(ps.velocity[0].x, a.strength * 0.5f * 0.1f, 1e-6f);

    ExternalForcesModule::ReleaseWindZones(state);
    EXPECT_TRUE(state.windZones.empty());
}

TEST_F(ParticleWindZones, NoZonesGiveAnEmptyList)
{
    ParticleSystemState state;
    // A leftover record shows that collecting replaces the old list instead of appending to it.
    state.windZones.push_back(ParticleWindZoneRecord{});
    ExternalForcesModule::CollectWindZones(ParticleSystemReadOnlyState(), state);
    EXPECT_TRUE(state.windZones.empty());
}

// A sphere zone pulls by (1 - (l / radius)^2) inside its radius; one of radius 0 or less holds no
// particle and pulls nothing (a negative radius pulled at full strength everywhere).
TEST_F(ParticleWindZones, ASphereOfNoRadiusPullsNothing)
{
    struct Case
    {
        float radius;
        float pull; // of a particle 2 from the centre, per unit of strength and time
    };
    // The particle is 2 from the centre, so radius 4 gives 1 - (2 / 4)^2 = 0.75 and a velocity of
    // -3 * 0.75 * 0.1 = -0.225. The square of -5 is 25, as for a radius of 5 that would reach the
    // particle, and the square of -1e-30 underflows to 0 in a float.
    const Case cases[] = {{-5.0f, 0.0f}, {0.0f, 0.0f}, {-1e-30f, 0.0f}, {4.0f, 0.75f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.radius);
        WindZone* zone = MakeZone(Vector3f(0, 0, 0), Quaternionf::identity(), kWindZoneSpherical);
        zone->SetRadius(c.radius);
        zone->SetWindMain(3.0f);
        zone->SetWindPulseMagnitude(0.0f);
        ParticleSystemState state;
        state.minMaxAABB = MinMaxAABB(Vector3f(-10, -10, -10), Vector3f(10, 10, 10));
        ExternalForcesModule::CollectWindZones(state, GetActiveWindZones(), 1.0f);
        ASSERT_EQ(state.windZones.size(), 1u);
        // The record keeps the radius as it was set, negative values included.
        EXPECT_EQ(state.windZones[0].radius, c.radius);
        ExternalForcesModule wind;
        ParticleSystemReadOnlyState ro;
        ro.moveWithTransform = false;
        ParticleSystemParticles ps;
        ps.Resize(1);
        ps.position[0] = Vector3f(2, 0, 0);
        ps.velocity[0] = Vector3f(0, 0, 0);
        wind.Update(ro, state, ps, 0, 1, 0.1f);
        EXPECT_NEAR(ps.velocity[0].x, -3.0f * c.pull * 0.1f, 1e-6f);
        EXPECT_EQ(ps.velocity[0].y, 0.0f);
        ExternalForcesModule::ReleaseWindZones(state);
        // The zone must go before the next case, which expects exactly one in the list. Popping
        // the entry keeps TearDown from deleting the object a second time.
        DeleteGameObjectTree(made.back());
        made.pop_back();
    }
}
