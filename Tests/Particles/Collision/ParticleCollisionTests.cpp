// Particle collision: planes from scene transforms with the closed-form response, kills, and world
// collision through the physics module's queries on Bullet (box floors), with the ray budget, the
// quality cadence, the plane cache and the events sorted by body.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Foundation/JobScheduler.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleSystemCore.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
// Counts the rays of every batch on their way to the real queries.
class CountingQueries : public PhysicsQueryService
{
public:
    explicit CountingQueries(PhysicsQueryService* real) : m_Real(real) {}
    uint32_t RaycastSegments(const PhysicsQuerySegment* segments, uint32_t count, dynamic_array<PhysicsQueryHit>& hits,
        uint32_t layerMask, bool staticOnly) override
    {
        rays += count;
        ++batches;
        lastStaticOnly = staticOnly;
        return m_Real->RaycastSegments(segments, count, hits, layerMask, staticOnly);
    }
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, PhysicsQueryHit& hit) override
    {
        return m_Real->Raycast(ray, maxDistance, layerMask, hit);
    }

    // Jobs cast from several workers at once.
    std::atomic<uint32_t> rays{0};
    std::atomic<uint32_t> batches{0};
    std::atomic<bool> lastStaticOnly{false};

private:
    PhysicsQueryService* m_Real;
};

ScriptParticle MakeRecord(const Vector3f& position, const Vector3f& velocity, float lifetime = 5.0f, float startLifetime = 5.0f)
{
    ScriptParticle r{};
    r.position = position;
    r.velocity = velocity;
    r.size = 1.0f;
    r.color = ColorRGBA32(255, 255, 255, 255);
    r.lifetime = lifetime;
    r.startLifetime = startLifetime;
    return r;
}


class ParticleCollisionTest : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        roState.moveWithTransform = false;
    }
    void TearDown() override { PhysicsWorldTest::TearDown(); }

    Transform& PlaneAt(const Vector3f& position)
    {
        return TransformOf(MakeObject("Plane", position));
    }
    // A static box whose top face is at y = 0, centred on x.
    BoxCollider& FloorAt(float x, float width)
    {
        GameObject& floor = MakeObject("Floor", Vector3f(x, -0.5f, 0.0f));
        BoxCollider& box = Add<BoxCollider>(floor);
        box.SetSize(Vector3f(width, 1.0f, 4.0f));
        return box;
    }

    ParticleSystemReadOnlyState roState;
    ParticleSystemState state;
    ParticleSystemParticles ps;
    CollisionModule module;
};

struct PlaneResponseCase
{
    float bounce;
    float dampen;
    Vector3f position;
    Vector3f velocity;
};

// A particle 0.1 below the plane y = 0 moving (1, -2, 0): it touches at radius 0.01 in front of
// the plane at t = -0.055, the contact (-0.055, 0.01, 0); its offset (0.055, -0.11, 0) is mirrored.
TEST_F(ParticleCollisionTest, PlaneResponseFollowsBounceAndDampen)
{
    const PlaneResponseCase cases[] = {
        {1.0f, 0.0f, Vector3f(0.0f, 0.12f, 0.0f), Vector3f(1.0f, 2.0f, 0.0f)},       // mirrored
        {1.0f, 0.5f, Vector3f(-0.0275f, 0.065f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f)},  // half the speed
        {0.0f, 0.0f, Vector3f(0.0f, 0.01f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)},       // normal part gone
        {2.0f, 0.0f, Vector3f(0.0f, 0.23f, 0.0f), Vector3f(1.0f, 4.0f, 0.0f)},     // normal part doubled
    };
    module.planes[0] = &PlaneAt(Vector3f(0.0f, 0.0f, 0.0f));
    for (const PlaneResponseCase& c : cases)
    {
        module.bounce = c.bounce;
        module.dampen = c.dampen;
        ps.Resize(0);
        ps.AddParticle(MakeRecord(Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f)));
        module.PreparePlanes(roState, state);
        ASSERT_EQ(state.collisionPlanes.size(), 1u);
        module.Update(roState, state, ps, 0, 0.1f);
        ASSERT_EQ(ps.array_size(), 1u);
        const Vector3f p = ps.position[0], v = ps.velocity[0];
        EXPECT_NEAR(p.x, c.position.x, 1e-5f) << c.bounce << " " << c.dampen;
        EXPECT_NEAR(p.y, c.position.y, 1e-5f) << c.bounce << " " << c.dampen;
        EXPECT_NEAR(v.x, c.velocity.x, 1e-5f) << c.bounce << " " << c.dampen;
        EXPECT_NEAR(v.y, c.velocity.y, 1e-5f) << c.bounce << " " << c.dampen;
        EXPECT_NEAR(ps.lifetime[0], 5.0f, 1e-6f);
        // Planes have no collider: no events even when asked for.
        EXPECT_TRUE(ps.collisionEvents[0].empty());
    }
}

TEST_F(ParticleCollisionTest, PlanesFollowTheTransformsUpAxisAndTheFirstTouchingPlaneWins)
{
    Transform& tilted = PlaneAt(Vector3f(0.0f, 2.0f, 0.0f));
    tilted.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 3.14159265f)); // facing down
    module.planes[1] = &tilted;
    module.planes[3] = &PlaneAt(Vector3f(0.0f, 0.0f, 0.0f));
    module.PreparePlanes(roState, state);
    ASSERT_EQ(state.collisionPlanes.size(), 2u);
    EXPECT_NEAR(state.collisionPlanes[0].normal.y, -1.0f, 1e-5f);
    EXPECT_NEAR(state.collisionPlanes[0].distance, 2.0f, 1e-5f);
    EXPECT_NEAR(state.collisionPlanes[1].normal.y, 1.0f, 1e-5f);

    // Above the ceiling plane and below the floor one: the first in order (the ceiling) counts.
    ps.AddParticle(MakeRecord(Vector3f(0.0f, 2.5f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)));
    // Between the two, moving along: neither touches.
    ps.AddParticle(MakeRecord(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)));
    module.Update(roState, state, ps, 0, 0.1f);
    ASSERT_EQ(ps.array_size(), 2u);
    EXPECT_NEAR(ps.velocity[0].y, -1.0f, 1e-5f);
    EXPECT_NEAR(ps.position[0].y, 2.0f - 0.01f - 0.51f, 1e-5f);
    EXPECT_EQ(ps.position[1], Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(ps.velocity[1], Vector3f(1.0f, 0.0f, 0.0f));
}

// A collapsed plane transform has no up axis: it is left out instead of spreading NaN.
TEST_F(ParticleCollisionTest, ZeroScalePlaneIsSkipped)
{
    Transform& collapsed = PlaneAt(Vector3f(0.0f, 0.0f, 0.0f));
    collapsed.SetLocalScale(Vector3f(0.0f, 0.0f, 0.0f));
    module.planes[0] = &collapsed;
    module.planes[1] = &PlaneAt(Vector3f(0.0f, -5.0f, 0.0f));
    module.PreparePlanes(roState, state);
    ASSERT_EQ(state.collisionPlanes.size(), 1u);
    EXPECT_NEAR(state.collisionPlanes[0].distance, 5.0f, 1e-5f);
    ps.AddParticle(MakeRecord(Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f)));
    module.Update(roState, state, ps, 0, 0.1f);
    ASSERT_EQ(ps.array_size(), 1u);
    EXPECT_EQ(ps.position[0], Vector3f(0.0f, -0.1f, 0.0f));
    EXPECT_EQ(ps.velocity[0], Vector3f(1.0f, -2.0f, 0.0f));

    // Only the collapsed one: no planes, nothing collides.
    module.planes[1] = PPtr<Transform>();
    module.PreparePlanes(roState, state);
    EXPECT_EQ(state.collisionPlanes.size(), 0u);
}

struct KillCase
{
    float energyLoss;
    float minKillSpeed;
    bool dies;
};

TEST_F(ParticleCollisionTest, LifetimeLossAndMinimumSpeedKill)
{
    // After the bounce the particle moves at |(1, 2, 0)| = 2.236.
    const KillCase cases[] = {
        {1.0f, 0.0f, true},   // a whole start lifetime: below 0
        {0.5f, 0.0f, false},
        {0.0f, 3.0f, true},   // slower than the kill speed
        {0.0f, 2.0f, false},
    };
    module.planes[0] = &PlaneAt(Vector3f(0.0f, 0.0f, 0.0f));
    for (const KillCase& c : cases)
    {
        module.energyLossOnCollision = c.energyLoss;
        module.minKillSpeed = c.minKillSpeed;
        ps.Resize(0);
        // The step's ageing already took 0.1 of the start lifetime of 2.
        ps.AddParticle(MakeRecord(Vector3f(0.0f, -0.1f, 0.0f), Vector3f(1.0f, -2.0f, 0.0f), 1.9f, 2.0f));
        ps.AddParticle(MakeRecord(Vector3f(5.0f, 3.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 1.9f, 2.0f));
        module.PreparePlanes(roState, state);
        module.Update(roState, state, ps, 0, 0.1f);
        ASSERT_EQ(ps.array_size(), c.dies ? 1u : 2u) << c.energyLoss << " " << c.minKillSpeed;
        if (c.dies)
            EXPECT_EQ(ps.position[0], Vector3f(5.0f, 3.0f, 0.0f)); // the last particle took the slot
        else
            EXPECT_NEAR(ps.lifetime[0], 1.9f - 2.0f * c.energyLoss, 1e-6f);
    }
}

// ---- World collision on Bullet ----

class ParticleWorldCollisionTest : public ParticleCollisionTest
{
protected:
    void SetUp() override
    {
        ParticleCollisionTest::SetUp();
        m_Real = GetRaycastInterface();
        ASSERT_NE(nullptr, m_Real);
        m_Counting = new CountingQueries(m_Real);
        SetRaycastInterface(m_Counting);
        module.type = 1;
    }
    void TearDown() override
    {
        SetRaycastInterface(m_Real);
        delete m_Counting;
        ParticleCollisionTest::TearDown();
    }
    // n particles at x = 0.1 + 0.05 i (one cache cell), 0.05 above nothing: they crossed y = 0
    // this step of 0.1 s, falling at 1.
    void AddFallingParticles(int n)
    {
        for (int i = 0; i < n; ++i)
            ps.AddParticle(MakeRecord(Vector3f(0.1f + 0.05f * (float)i, -0.05f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)));
    }
    void ExpectBounced(size_t i)
    {
        EXPECT_NEAR(ps.position[i].y, 0.05f, 1e-4f) << i;
        EXPECT_NEAR(ps.velocity[i].y, 1.0f, 1e-5f) << i;
    }

    PhysicsQueryService* m_Real = nullptr;
    CountingQueries* m_Counting = nullptr;
};

TEST_F(ParticleWorldCollisionTest, QualityZeroCastsEveryParticleAgainstAllCollidersAndRecordsEvents)
{
    BoxCollider& floor = FloorAt(0.0f, 10.0f);
    module.quality = 0;
    module.collisionMessages = true;
    AddFallingParticles(5);
    ps.AddParticle(MakeRecord(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f))); // far above
    state.rayBudget = 6;
    module.Update(roState, state, ps, 0, 0.1f);
    EXPECT_EQ(m_Counting->rays, 6u);
    EXPECT_FALSE(m_Counting->lastStaticOnly);
    for (size_t i = 0; i < 5; ++i)
        ExpectBounced(i);
    EXPECT_EQ(ps.position[5], Vector3f(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(state.rayBudget, 0);
    const dynamic_array<ParticleCollisionEvent>& events = ps.collisionEvents[ps.currentCollisionEventList];
    ASSERT_EQ(events.size(), 5u);
    for (const ParticleCollisionEvent& e : events)
    {
        EXPECT_EQ(e.colliderInstanceID, floor.GetInstanceID());
        EXPECT_EQ(e.bodyInstanceID, floor.GetInstanceID());
        EXPECT_NEAR(e.normal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(e.intersection.y, 1e-5f, 1e-4f);
        EXPECT_NEAR(e.velocity.y, -1.0f, 1e-6f); // before the response
    }
}

TEST_F(ParticleWorldCollisionTest, CachedQualityCastsTheBudgetAndTheCacheServesTheOthers)
{
    FloorAt(0.0f, 10.0f);
    module.quality = 1;
    AddFallingParticles(4);
    state.rayBudget = 1;
    state.raycastCursor = 0;
    module.Update(roState, state, ps, 0, 0.1f);
    EXPECT_EQ(m_Counting->rays, 1u);
    EXPECT_TRUE(m_Counting->lastStaticOnly);
    EXPECT_EQ(state.raycastCursor, 1);
    EXPECT_EQ(state.rayBudget, 0);
    EXPECT_EQ(module.GetPlaneCache().GetEntryCount(), 1u);
    // The one ray's plane was cached before the others looked it up: all four bounced.
    for (size_t i = 0; i < 4; ++i)
        ExpectBounced(i);

    // A budget of 0: no rays, the cache alone.
    ps.Resize(0);
    AddFallingParticles(4);
    state.rayBudget = 0;
    module.Update(roState, state, ps, 0, 0.1f);
    EXPECT_EQ(m_Counting->rays, 1u);
    for (size_t i = 0; i < 4; ++i)
        ExpectBounced(i);
}

// Through the core and the frame's budget sharing: quality 0 casts a ray per particle every frame,
// quality 1 its share of the budget through a cycling cursor, quality 2 only every fifth frame.
TEST_F(ParticleWorldCollisionTest, PerFrameRayCountsFollowTheBudgetAndTheQualityCadence)
{
    FloorAt(0.0f, 40.0f);
    struct Case
    {
        int quality;
        int32_t budget;
        std::vector<uint32_t> rays; // per frame
    };
    const Case cases[] = {
        {0, 3, {10, 10, 10, 10, 10, 10}},
        {1, 4, {4, 4, 2, 4, 4, 2}},
        {2, 4, {0, 0, 0, 0, 4, 0, 0, 0, 0, 4}}, // the countdown starts at 4
    };
    for (const Case& c : cases)
    {
        ParticleSystemCore core;
        CollisionModule collision;
        collision.SetEnabled(true);
        collision.type = 1;
        collision.quality = c.quality;
        core.SetCollisionModule(&collision);
        core.GetEmissionModule().SetEnabled(false);
        core.GetInitialModule().gravityModifier = 0.0f;
        ParticleSystemEnvironment env;
        core.Play(env, false);
        std::vector<ScriptParticle> records;
        for (int i = 0; i < 10; ++i) // high above the floor, still: no hits, only the counts
            records.push_back(MakeRecord(Vector3f(-10.0f + 2.0f * (float)i, 0.5f, 0.0f), Vector3f(0.0f, -0.1f, 0.0f), 100.0f, 100.0f));
        core.SetParticles(records.data(), records.size());
        core.jobState.environment = env;
        core.jobState.collisionEnabled = true;
        core.jobState.collisionType = 1;
        core.jobState.collisionQuality = c.quality;
        core.AddToList();
        for (size_t frame = 0; frame < c.rays.size(); ++frame)
        {
            m_Counting->rays = 0;
            ParticleSystemScheduling::DistributeRaycastBudget(c.budget);
            core.PrepareForUpdate(env, 0.02f, false);
            core.Update(0.02f, false, false, core.jobState.rayBudget);
            core.FinishUpdate();
            EXPECT_EQ(m_Counting->rays, c.rays[frame]) << "quality " << c.quality << " frame " << frame;
        }
        core.RemoveFromList();
    }
}

// Two floors side by side, particles over them interleaved: the events of one body lie together,
// in ascending body order.
TEST_F(ParticleWorldCollisionTest, EventsAreSortedByBody)
{
    BoxCollider& left = FloorAt(-2.0f, 4.0f);
    BoxCollider& right = FloorAt(2.0f, 4.0f);
    module.quality = 0;
    module.collisionMessages = true;
    for (int i = 0; i < 8; ++i)
    {
        const float x = (i % 2 == 0 ? -2.0f : 2.0f) + 0.1f * (float)i;
        ps.AddParticle(MakeRecord(Vector3f(x, -0.05f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)));
    }
    module.Update(roState, state, ps, 0, 0.1f);
    const dynamic_array<ParticleCollisionEvent>& events = ps.collisionEvents[ps.currentCollisionEventList];
    ASSERT_EQ(events.size(), 8u);
    const int32_t low = std::min(left.GetInstanceID(), right.GetInstanceID());
    const int32_t high = std::max(left.GetInstanceID(), right.GetInstanceID());
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(events[i].bodyInstanceID, i < 4 ? low : high) << i;

    // Switching the messages off discards the events.
    module.collisionMessages = false;
    module.Update(roState, state, ps, 0, 0.1f);
    EXPECT_TRUE(ps.collisionEvents[0].empty());
    EXPECT_TRUE(ps.collisionEvents[1].empty());
}
} // namespace

namespace
{
// A system simulating in the space of an emitter at (0, 2, 0): rays and cache keys are in world
// space, the planes and contacts in the system's own, and the events in world space again.
TEST_F(ParticleWorldCollisionTest, LocalSpaceSystemsCastInWorldSpaceAndCollideInTheirOwn)
{
    BoxCollider& floor = FloorAt(0.0f, 10.0f);
    roState.moveWithTransform = true;
    state.localToWorld.SetTranslate(Vector3f(0.0f, 2.0f, 0.0f));
    Matrix4x4f::InvertAffine(state.localToWorld, state.worldToLocal);
    module.collisionMessages = true;
    for (int quality = 0; quality < 2; ++quality)
    {
        module.quality = quality;
        ps.Resize(0);
        ps.collisionEvents[0].clear();
        ps.collisionEvents[1].clear();
        // World y 0.05 -> -0.05 in this step.
        for (int i = 0; i < 3; ++i)
            ps.AddParticle(MakeRecord(Vector3f(0.1f + 0.05f * (float)i, -2.05f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)));
        state.rayBudget = quality == 0 ? 3 : 1;
        state.raycastCursor = 0;
        module.Update(roState, state, ps, 0, 0.1f);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(ps.position[i].y, -1.95f, 1e-4f) << quality << " " << i;
            EXPECT_NEAR(ps.velocity[i].y, 1.0f, 1e-5f) << quality << " " << i;
        }
        const dynamic_array<ParticleCollisionEvent>& events = ps.collisionEvents[ps.currentCollisionEventList];
        ASSERT_EQ(events.size(), 3u) << quality;
        EXPECT_NEAR(events[0].intersection.y, 1e-5f, 1e-4f);
        EXPECT_EQ(events[0].colliderInstanceID, floor.GetInstanceID());
    }
    // The cache holds the world cell of the ray's start.
    float plane[4];
    int32_t collider = 0, body = 0;
    const float start[3] = {0.1f, 0.05f, 0.0f};
    const float down[3] = {0.0f, -1.0f, 0.0f};
    ASSERT_TRUE(module.GetPlaneCache().Lookup(start, down, plane, collider, body, module.voxelSize));
    EXPECT_EQ(collider, floor.GetInstanceID());
    EXPECT_NEAR(plane[1], 1.0f, 1e-5f);
    EXPECT_NEAR(plane[3], 2.0f, 1e-4f); // y = -2 in the system's space

    // Planes come into the system's space too.
    module.type = 0;
    module.planes[0] = &PlaneAt(Vector3f(0.0f, 0.0f, 0.0f));
    module.PreparePlanes(roState, state);
    ASSERT_EQ(state.collisionPlanes.size(), 1u);
    EXPECT_NEAR(state.collisionPlanes[0].distance, 2.0f, 1e-5f);
}
} // namespace

namespace
{
struct ScheduledCollider
{
    ParticleSystemCore core;
    CollisionModule collision;
};

// Eight systems colliding with the floor (qualities 0, 1 and 2 and planes), stepped through the
// frame cycle: on four workers the positions are bit for bit those of the main thread alone.
std::vector<Vector3f> RunScheduledColliders(JobScheduler* scheduler, Transform& plane, int frames, uint32_t& rays,
    CountingQueries& counting)
{
    std::vector<std::unique_ptr<ScheduledCollider>> systems;
    for (int s = 0; s < 8; ++s)
    {
        auto system = std::make_unique<ScheduledCollider>();
        system->collision.SetEnabled(true);
        system->collision.type = s % 4 == 3 ? 0 : 1;
        system->collision.quality = s % 4 == 3 ? 0 : s % 4;
        system->collision.planes[0] = &plane;
        system->collision.collisionMessages = true;
        ParticleSystemCore& core = system->core;
        core.SetCollisionModule(&system->collision);
        core.GetEmissionModule().SetEnabled(false);
        core.GetInitialModule().gravityModifier = 1.0f;
        ParticleSystemEnvironment env;
        core.Play(env, false);
        std::vector<ScriptParticle> records;
        for (int i = 0; i < 200; ++i)
            records.push_back(MakeRecord(Vector3f(-4.0f + 0.04f * (float)i, 0.3f + 0.01f * (float)(i % 7), 0.1f * (float)s),
                Vector3f(0.0f, -1.0f - 0.01f * (float)i, 0.0f), 100.0f, 100.0f));
        core.SetParticles(records.data(), records.size());
        core.jobState.environment = env;
        core.jobState.collisionEnabled = true;
        core.jobState.collisionType = system->collision.type;
        core.jobState.collisionQuality = system->collision.quality;
        core.jobState.collisionMessages = true;
        core.AddToList();
        systems.push_back(std::move(system));
    }
    counting.rays = 0;
    ParticleFrameInputs inputs;
    inputs.deltaTime = 0.02f;
    inputs.particleRaycastBudget = 300;
    inputs.scheduler = scheduler;
    for (int f = 0; f < frames; ++f)
    {
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
    }
    rays = counting.rays;
    std::vector<Vector3f> positions;
    for (const auto& system : systems)
    {
        const ParticleSystemParticles& ps = system->core.GetParticles();
        for (size_t i = 0; i < ps.array_size(); ++i)
            positions.push_back(ps.position[i]);
    }
    return positions;
}

TEST_F(ParticleWorldCollisionTest, CollidingSystemsOnFourWorkersEqualTheMainThread)
{
    FloorAt(0.0f, 20.0f);
    Transform& plane = PlaneAt(Vector3f(0.0f, 0.0f, 0.0f));
    JobScheduler mainOnly(0, JobScheduler::kGroupCount, -1);
    JobScheduler workers(4, JobScheduler::kGroupCount, -1);
    uint32_t raysMain = 0, raysWorkers = 0;
    const std::vector<Vector3f> expected = RunScheduledColliders(&mainOnly, plane, 40, raysMain, *m_Counting);
    const std::vector<Vector3f> actual = RunScheduledColliders(&workers, plane, 40, raysWorkers, *m_Counting);
    ASSERT_EQ(expected.size(), 1600u);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << i;
    EXPECT_EQ(raysWorkers, raysMain);
    EXPECT_GT(raysMain, 0u);
}
} // namespace

namespace
{
// Values a script or a file put out of range: a NaN particle gets no ray (the others still
// collide), and a NaN cell size leaves the cached quality without rays instead of casting NaN.
TEST_F(ParticleWorldCollisionTest, NotANumberGivesNoRayAndSparesTheOthers)
{
    FloorAt(0.0f, 10.0f);
    module.quality = 0;
    AddFallingParticles(3);
    ps.position[1] = Vector3f(kNaN, 0.0f, 0.0f);
    state.rayBudget = 3;
    module.Update(roState, state, ps, 0, 0.1f);
    EXPECT_EQ(m_Counting->rays, 2u);
    ASSERT_EQ(ps.array_size(), 3u);
    ExpectBounced(0);
    ExpectBounced(2);

    module.quality = 1;
    module.voxelSize = kNaN;
    ps.Resize(0);
    AddFallingParticles(3);
    m_Counting->rays = 0;
    state.rayBudget = 3;
    state.raycastCursor = 0;
    module.Update(roState, state, ps, 0, 0.1f);
    EXPECT_EQ(m_Counting->rays, 0u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(ps.position[i].y, -0.05f, 1e-6f) << i;
}
} // namespace

namespace
{
// Collisions cannot be replayed: an enabled collision module keeps the system out of the
// procedural mode.
TEST(ParticleCollisionCore, AnEnabledCollisionModuleRulesOutTheProceduralMode)
{
    ParticleSystemCore core;
    CollisionModule collision;
    core.GetReadOnlyState().moveWithTransform = true;
    core.SetCollisionModule(&collision);
    EXPECT_TRUE(core.CheckSupportsProcedural());
    collision.SetEnabled(true);
    EXPECT_FALSE(core.CheckSupportsProcedural());
}
} // namespace
