// Particle systems colliding with a Bullet box floor in the frame's cycle, with real C# receivers:
// "OnParticleCollision" once per body and frame both ways, the events read by GetCollisionEvents,
// and a receiver that destroys the particle system's game object while the messages go out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Objects/ComponentTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemScheduling.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsModule.h"

namespace
{
const bool s_NoPhysicsStandIns = SkipComponentStandIn(ClassID_BoxCollider);
const bool s_PhysicsModuleAdded = AddBehaviourTestModule(&RegisterModule_Physics);
const bool s_ParticlesModuleAdded = AddBehaviourTestModule(&RegisterModule_Particles);

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ParticleCollisionScripts : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        PhysicsWorldTest::SetUp();
        TakeEvents();
    }
    void TearDown() override
    {
        ParticleSystemScheduling::SyncJobs();
        PhysicsWorldTest::TearDown();
    }

    // A static floor whose top lies at y = 0.5.
    GameObject& MakeFloor()
    {
        GameObject& floor = MakeObject("Floor");
        Add<BoxCollider>(floor).SetSize(Vector3f(10, 1, 10));
        return floor;
    }
    // A world-colliding system with collision messages, its particles falling from 0.55 through
    // y = 0.5 in the next step of 0.02 s (rays that start within the kit's box margin miss).
    ParticleSystem& MakeSystem(GameObject& holder, int particles)
    {
        ParticleSystem& system = Add<ParticleSystem>(holder);
        ParticleSystemCore& core = system.GetCore();
        if (core.IsPlaying())
            core.Stop();
        core.Clear(true);
        system.GetShapeModule().SetEnabled(false);
        core.GetEmissionModule().SetEnabled(false);
        core.GetInitialModule().gravityModifier = 0.0f;
        system.collisionModule.SetEnabled(true);
        system.collisionModule.type = 1;
        system.collisionModule.quality = 0;
        system.collisionModule.collisionMessages = true;
        Drop(system, particles);
        return system;
    }
    // Plays the system with its particles falling from 0.55 through y = 0.5 in the next step.
    static void Drop(ParticleSystem& system, int particles)
    {
        ParticleSystemCore& core = system.GetCore();
        ParticleSystemEnvironment env;
        core.Play(env, false);
        core.GetState().stopEmitting = false;
        std::vector<ScriptParticle> records;
        for (int i = 0; i < particles; ++i)
        {
            ScriptParticle r{};
            r.position = Vector3f(0.1f * (float)i, 0.55f, 0.0f);
            r.velocity = Vector3f(0.0f, -5.0f, 0.0f);
            r.size = 1.0f;
            r.lifetime = r.startLifetime = 10.0f;
            records.push_back(r);
        }
        core.SetParticles(records.data(), records.size());
    }
    void Frame()
    {
        ParticleFrameInputs inputs;
        inputs.deltaTime = 0.02f;
        inputs.particleRaycastBudget = 256;
        ParticleSystemScheduling::BeginUpdateAll(inputs);
        ParticleSystemScheduling::EndUpdateAll();
    }
};
} // namespace

TEST_F(ParticleCollisionScripts, BothSidesHearOncePerBodyAndTheSystemReadsTheEvents)
{
    GameObject& floor = MakeFloor();
    GameObject& holder = MakeObject("Sparks");
    ParticleSystem& system = MakeSystem(holder, 3);
    ASSERT_NE(nullptr, AddBehaviour(holder, "ParticleCollisionLogger", "sparks"));
    ASSERT_NE(nullptr, AddBehaviour(floor, "ParticleCollisionLogger", "floor"));
    Frame();
    const std::string events = TakeEvents();
    EXPECT_EQ(1u, CountOf(events, "sparks.Hit other=Floor n=3 y=0.50 ny=1.00 vy=-5.00 collider=Floor")) << events;
    EXPECT_EQ(1u, CountOf(events, "floor.Hit other=Sparks")) << events;
    EXPECT_LT(events.find("sparks.Hit"), events.find("floor.Hit")) << events;
    // Bounced back up: no more crossings, no more messages.
    EXPECT_NEAR(system.GetCore().GetParticles().velocity[0].y, 5.0f, 1e-5f);
    Frame();
    EXPECT_EQ("", TakeEvents());
}

TEST_F(ParticleCollisionScripts, AReceiverDestroyingTheSystemsGameObjectStopsItsMessagesAndSparesTheOthers)
{
    GameObject& floor = MakeFloor();
    GameObject& first = MakeObject("First");
    GameObject& second = MakeObject("Second", Vector3f(2.0f, 0.0f, 0.0f));
    MakeSystem(first, 2);
    MakeSystem(second, 2);
    const int32_t firstID = first.GetInstanceID();
    ASSERT_NE(nullptr, AddBehaviour(first, "ParticleCollisionLogger", "first"));
    ASSERT_NE(nullptr, AddBehaviour(second, "ParticleCollisionLogger", "second"));
    ASSERT_NE(nullptr, AddBehaviour(floor, "ParticleSystemDestroyer", "floor"));
    Frame();
    const std::string events = TakeEvents();
    // The floor destroys each system's game object when told: both systems' own receivers heard
    // first, nothing reads the destroyed ones afterwards.
    EXPECT_EQ(1u, CountOf(events, "first.Hit other=Floor n=2")) << events;
    EXPECT_EQ(1u, CountOf(events, "second.Hit other=Floor n=2")) << events;
    EXPECT_EQ(1u, CountOf(events, "destroying First")) << events;
    EXPECT_EQ(1u, CountOf(events, "destroying Second")) << events;
    EXPECT_EQ(nullptr, Object::IDToPointerNoLoad(firstID));
    Frame();
    EXPECT_EQ("", TakeEvents());
}

// Stored cell sizes of 0 or less and qualities outside 0..2 are kept as stored but collide as the
// defaults (0.5, quality 0): the loaded system's particles bounce off the floor instead of falling
// through it.
TEST_F(ParticleCollisionScripts, StoredCellSizesAndQualitiesOutOfRangeCollideAsTheDefaults)
{
    MakeFloor();
    struct Case
    {
        int32_t quality;
        float voxelSize;
        int32_t usedQuality;
    };
    const Case cases[] = {{1, 0.0f, 1}, {1, -1.0f, 1}, {7, 0.0f, 0}, {7, 0.5f, 0}, {-3, -1.0f, 0}, {1, 0.5f, 1}};
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << c.quality << " voxel size " << c.voxelSize);
        ParticleSystem stored(kMemBaseObject, kCreateObjectDefault);
        stored.GetCore().GetReadOnlyState().playOnAwake = false;
        stored.GetCore().GetEmissionModule().SetEnabled(false);
        stored.GetCore().GetInitialModule().gravityModifier = 0.0f;
        stored.GetShapeModule().SetEnabled(false);
        CollisionModule& collision = stored.collisionModule;
        collision.SetEnabled(true);
        collision.type = 1;
        collision.quality = c.quality;
        collision.voxelSize = c.voxelSize;
        const std::string fileName = "collider" + std::to_string(file++);
        const std::vector<GameObject*> loaded =
            LoadStoredScene(fileName.c_str(), {}, {{"Sparks", true, {}, {{ClassID_ParticleSystem, &stored}}}});
        ASSERT_EQ(1u, loaded.size());
        ASSERT_NE(nullptr, loaded[0]);
        ParticleSystem* system = loaded[0]->QueryComponent<ParticleSystem>();
        ASSERT_NE(nullptr, system);
        EXPECT_EQ(c.quality, system->collisionModule.quality);
        EXPECT_EQ(c.voxelSize, system->collisionModule.voxelSize);
        Drop(*system, 3);
        Frame();
        EXPECT_EQ(c.usedQuality, system->GetCore().jobState.collisionQuality);
        const ParticleSystemParticles& ps = system->GetCore().GetParticles();
        ASSERT_EQ(3u, ps.array_size());
        for (size_t i = 0; i < ps.array_size(); ++i)
        {
            EXPECT_NEAR(ps.velocity[i].y, 5.0f, 1e-5f) << i;
            EXPECT_GE(ps.position[i].y, 0.5f) << i;
        }
        DestroyObjectHighLevel(loaded[0]);
    }
}
