// The legacy world particle collider over a Bullet box floor (a BoxCollider through the physics
// module's ray queries), driven by a legacy emitter's update: reflection and the bounce factor, the
// 0.51 x size offset, the ray that reaches half a size beyond the motion, energy loss and kills,
// the layer mask, local space on a turned and moved game object, "OnParticleCollision" to both
// game objects (the collider's own first), and receivers that clear, refill or destroy the emitter
// while the messages go out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Particles/Legacy/TestLegacyEmitter.h"
#include "Physics/PhysicsTestSupport.h"
#include "Objects/GameObjectTestSupport.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Objects/BuiltinMessages.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/MessageDescriptor.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Player/ModuleInterfaces.h"

namespace
{
const bool s_ColliderModules = [] {
    RegisterModule_Particles();
    return RegisterTestLegacyEmitterClass();
}();

// Counts the single rays on their way to the real queries.
class CountingRaycasts : public PhysicsQueryService
{
public:
    explicit CountingRaycasts(PhysicsQueryService* real) : m_Real(real) {}
    uint32_t RaycastSegments(const PhysicsQuerySegment* segments, uint32_t count, dynamic_array<PhysicsQueryHit>& hits,
                             uint32_t layerMask, bool staticOnly) override
    {
        return m_Real->RaycastSegments(segments, count, hits, layerMask, staticOnly);
    }
    bool Raycast(const Ray& ray, float maxDistance, uint32_t layerMask, PhysicsQueryHit& hit) override
    {
        ++rays;
        return m_Real->Raycast(ray, maxDistance, layerMask, hit);
    }
    int rays = 0;

private:
    PhysicsQueryService* m_Real;
};

EmitterParticle Falling(const Vector3f& position, const Vector3f& velocity, float size, float energy = 2.0f)
{
    EmitterParticle p{};
    p.position = position;
    p.velocity = velocity;
    p.size = size;
    p.energy = p.startEnergy = energy;
    p.color = ColorRGBA32(255, 255, 255, 255);
    return p;
}

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

class WorldParticleColliderTest : public PhysicsWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_ColliderModules);
        PhysicsWorldTest::SetUp();
        m_Real = GetRaycastInterface();
        ASSERT_NE(nullptr, m_Real);
        m_Counting = new CountingRaycasts(m_Real);
        SetRaycastInterface(m_Counting);
        // A static box whose top face is y = 0.
        floor = &MakeObject("Floor", Vector3f(0.0f, -0.5f, 0.0f));
        Add<BoxCollider>(*floor).SetSize(Vector3f(10.0f, 1.0f, 10.0f));
        sparks = &MakeObject("Sparks");
        emitter = &Add<TestLegacyEmitter>(*sparks);
        emitter->m_Emit = false;
        collider = &Add<WorldParticleCollider>(*sparks);
    }
    void TearDown() override
    {
        SetRaycastInterface(m_Real);
        delete m_Counting;
        PhysicsWorldTest::TearDown();
    }
    ParticleArray& Particles() { return emitter->GetParticles(); }
    // One emitter update of 0.1 s: no emission, no animator, the collider.
    void Update() { emitter->UpdateEmitter(0.1f); }

    GameObject* floor = nullptr;
    GameObject* sparks = nullptr;
    TestLegacyEmitter* emitter = nullptr;
    WorldParticleCollider* collider = nullptr;
    PhysicsQueryService* m_Real = nullptr;
    CountingRaycasts* m_Counting = nullptr;
};

struct ResponseCase
{
    const char* what;
    float bounce;
    float energyLoss;
    float minKillVelocity;
    Vector3f position; // after this frame's motion of 0.1 s
    Vector3f velocity;
    float size;
    bool survives;
    Vector3f expectedPosition;
    Vector3f expectedVelocity;
    float expectedEnergy; // from 2
};
} // namespace

TEST_F(WorldParticleColliderTest, HitsReflectScaleLoseEnergyAndKillAsTheFieldsSay)
{
    const ResponseCase cases[] = {
        {"head-on, bounce 1", 1.0f, 0.0f, 0.0f, Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f, true,
         Vector3f(0.0f, 0.51f * 0.4f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 2.0f},
        // From (0.8, 0.2) along (2, -1): the floor at x = 1.2.
        {"slanted, bounce 0.5", 0.5f, 0.0f, 0.0f, Vector3f(1.0f, 0.1f, 0.0f), Vector3f(2.0f, -1.0f, 0.0f), 0.6f, true,
         Vector3f(1.2f, 0.51f * 0.6f, 0.0f), Vector3f(1.0f, 0.5f, 0.0f), 2.0f},
        {"within half a size beyond the motion", 1.0f, 0.0f, 0.0f, Vector3f(0.0f, 0.15f, 0.0f),
         Vector3f(0.0f, -1.0f, 0.0f), 0.4f, true, Vector3f(0.0f, 0.51f * 0.4f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 2.0f},
        {"short of the surface", 1.0f, 0.0f, 0.0f, Vector3f(0.0f, 0.15f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.2f, true,
         Vector3f(0.0f, 0.15f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 2.0f},
        {"energy loss", 1.0f, 0.5f, 0.0f, Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f, true,
         Vector3f(0.0f, 0.204f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 1.5f},
        {"energy loss to exactly 0", 1.0f, 2.0f, 0.0f, Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f,
         false, Vector3f::zero, Vector3f::zero, 0.0f},
        {"bounce 0 stops it at the offset", 0.0f, 0.0f, 0.0f, Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
         0.4f, true, Vector3f(0.0f, 0.204f, 0.0f), Vector3f::zero, 2.0f},
        {"bounce 0 with a kill velocity", 0.0f, 0.0f, 0.01f, Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f),
         0.4f, false, Vector3f::zero, Vector3f::zero, 0.0f},
        {"slower than the kill velocity after the hit", 0.5f, 0.0f, 0.6f, Vector3f(0.0f, 0.1f, 0.0f),
         Vector3f(0.0f, -1.0f, 0.0f), 0.4f, false, Vector3f::zero, Vector3f::zero, 0.0f},
    };
    for (const ResponseCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        collider->SetBounceFactor(c.bounce);
        collider->SetCollisionEnergyLoss(c.energyLoss);
        collider->SetMinKillVelocity(c.minKillVelocity);
        emitter->ClearParticles();
        Particles().push_back(Falling(c.position, c.velocity, c.size));
        // A second particle far above, for the box and the slot order.
        Particles().push_back(Falling(Vector3f(3.0f, 5.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 0.4f));
        emitter->GetInfo().aabb.Init();
        Update();
        ASSERT_EQ(c.survives ? 2u : 1u, Particles().size());
        if (!c.survives)
        {
            // The last particle took the slot.
            EXPECT_EQ(Vector3f(3.0f, 5.0f, 0.0f), Particles()[0].position);
            continue;
        }
        const EmitterParticle& p = Particles()[0];
        ExpectNear(c.expectedPosition, p.position);
        ExpectNear(c.expectedVelocity, p.velocity, 1e-5f);
        EXPECT_NEAR(c.expectedEnergy, p.energy, 1e-6f);
        // The size itself is not changed.
        EXPECT_EQ(c.size, p.size);
        // Only a particle that hit grows the box, by its new position.
        const bool hit = c.expectedVelocity != c.velocity;
        EXPECT_EQ(hit, emitter->GetInfo().aabb.IsValid());
        if (hit)
            ExpectNear(c.expectedPosition, emitter->GetInfo().aabb.GetMax());
    }
}

TEST_F(WorldParticleColliderTest, OnlyMovingParticlesCastRaysAndTheMaskOrAMissingPhysicsModuleStopsAllHits)
{
    collider->SetBounceFactor(1.0f);
    auto fill = [&]() {
        emitter->ClearParticles();
        Particles().push_back(Falling(Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f));
        Particles().push_back(Falling(Vector3f(1.0f, 0.1f, 0.0f), Vector3f::zero, 0.4f));
        Particles().push_back(Falling(Vector3f(2.0f, 0.1f, 0.0f), Vector3f(0.0f, -0.00005f, 0.0f), 0.4f));
        // Values a script may write: no ray is cast for them.
        Particles().push_back(Falling(Vector3f(kNaN, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f));
        Particles().push_back(Falling(Vector3f(3.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), kNaN));
        Particles().push_back(Falling(Vector3f(4.0f, 0.1f, 0.0f), Vector3f(0.0f, kNaN, 0.0f), 0.4f));
    };
    fill();
    Update();
    EXPECT_EQ(1, m_Counting->rays);
    ASSERT_EQ(6u, Particles().size());
    EXPECT_EQ(-1.0f, Particles()[4].velocity.y);
    EXPECT_NEAR(1.0f, Particles()[0].velocity.y, 1e-5f);

    // No layer, or every layer but the floor's (layer 0): no ray hits.
    for (uint32_t mask : {0u, 0xFFFFFFFEu})
    {
        collider->SetCollidesWith(mask);
        fill();
        Update();
        EXPECT_EQ(-1.0f, Particles()[0].velocity.y) << mask;
    }
    collider->SetCollidesWith(0xFFFFFFFFu);

    // Without the physics module's queries particles pass through everything.
    SetRaycastInterface(nullptr);
    fill();
    Update();
    SetRaycastInterface(m_Counting);
    EXPECT_EQ(-1.0f, Particles()[0].velocity.y);
    EXPECT_EQ(Vector3f(0.0f, 0.1f, 0.0f), Particles()[0].position);
}

// Turned 90 degrees about z (local x is world y) and moved up by 2: the particle's world position
// is (0.5, 0.1, 0) falling at 1.
TEST_F(WorldParticleColliderTest, LocalSpaceParticlesCollideWithTheWorldAndStayInLocalSpace)
{
    Transform& transform = TransformOf(*sparks);
    transform.SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f));
    emitter->m_UseWorldSpace = false;
    collider->SetBounceFactor(1.0f);
    Particles().push_back(Falling(Vector3f(-1.9f, -0.5f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f), 0.4f));
    // A particle that would hit in world space (local y falling) but falls sideways here.
    Particles().push_back(Falling(Vector3f(-1.9f, -0.5f, 1.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f));
    Update();
    ASSERT_EQ(2u, Particles().size());
    // World (0.5, 0.204, 0) and velocity (0, 1, 0), carried back.
    ExpectNear(Vector3f(-1.796f, -0.5f, 0.0f), Particles()[0].position);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), Particles()[0].velocity, 1e-5f);
    EXPECT_EQ(Vector3f(0.0f, -1.0f, 0.0f), Particles()[1].velocity);
    ExpectNear(Vector3f(-1.796f, -0.5f, 0.0f), emitter->GetInfo().aabb.GetMax());
}

namespace
{
// Receivers on both game objects that note who heard what, and may act on the emitter.
struct MessageLog
{
    std::vector<std::string> lines;
};

TestScriptLike& AddReceiver(GameObject& gameObject, MessageLog& log, std::function<void()> act = nullptr)
{
    std::string error;
    TestScriptLike* receiver = AddComponent<TestScriptLike>(gameObject, &error);
    EXPECT_NE(nullptr, receiver) << error;
    const std::string name = gameObject.GetName();
    receiver->onMessage = [receiver, name, &log, act](int32_t messageID) {
        if (messageID != kOnParticleCollision.messageID)
            return;
        GameObject* argument = reinterpret_cast<GameObject*>(receiver->receivedData.back());
        log.lines.push_back(name + " <- " + (argument != nullptr ? argument->GetName() : "null"));
        if (act)
            act();
    };
    return *receiver;
}
} // namespace

TEST_F(WorldParticleColliderTest, BothGameObjectsHearEveryCollisionTheCollidersOwnFirst)
{
    collider->SetBounceFactor(1.0f);
    collider->SetSendCollisionMessage(true);
    MessageLog log;
    AddReceiver(*sparks, log);
    AddReceiver(*floor, log);
    Particles().push_back(Falling(Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f));
    Particles().push_back(Falling(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f)); // no hit
    Particles().push_back(Falling(Vector3f(1.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f));
    Update();
    const std::vector<std::string> expected = {"Sparks <- Floor", "Floor <- Sparks", "Sparks <- Floor", "Floor <- Sparks"};
    EXPECT_EQ(expected, log.lines);
    ASSERT_EQ(3u, Particles().size());
    EXPECT_NEAR(1.0f, Particles()[2].velocity.y, 1e-5f);

    // Without the flag nobody hears anything.
    collider->SetSendCollisionMessage(false);
    log.lines.clear();
    Particles()[0] = Falling(Vector3f(0.0f, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f);
    Update();
    EXPECT_TRUE(log.lines.empty());
}

struct ReceiverCase
{
    const char* what;
    int action; // 0 clear the particles, 1 destroy the emitter's game object, 2 destroy the emitter, 3 refill
    bool onFloor; // the hit game object's receiver acts instead of the collider's own
    size_t particlesAfter;
    size_t messages;
};

// Every particle would hit. A receiver that empties or frees the array ends the pass without the
// collider touching what is gone; one that grows it past its storage moves it under the collider.
TEST_F(WorldParticleColliderTest, AReceiverThatClearsRefillsOrDestroysTheEmitterStopsThePassSafely)
{
    const ReceiverCase cases[] = {
        // The hit in hand is still told to the floor; no later particle is looked at.
        {"own receiver clears", 0, false, 0, 2},
        {"floor clears", 0, true, 0, 2},
        // The collider's game object is gone: the floor hears nothing of it.
        {"own receiver destroys the game object", 1, false, 0, 1},
        {"floor destroys the emitter's game object", 1, true, 0, 2},
        {"own receiver destroys the emitter", 2, false, 0, 2},
        // All eight hit and are told both ways; the 3992 new ones rise.
        {"own receiver refills with many", 3, false, 4000, 16},
    };
    for (const ReceiverCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject& holder = MakeObject("Holder");
        const int32_t holderID = holder.GetInstanceID();
        TestLegacyEmitter& own = Add<TestLegacyEmitter>(holder);
        own.m_Emit = false;
        const int32_t emitterID = own.GetInstanceID();
        WorldParticleCollider& hits = Add<WorldParticleCollider>(holder);
        hits.SetBounceFactor(1.0f);
        hits.SetSendCollisionMessage(true);
        for (int i = 0; i < 8; ++i)
            own.GetParticles().push_back(Falling(Vector3f(0.1f * (float)i, 0.1f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 0.4f));

        int acted = 0;
        std::function<void()> act = [&]() {
            if (acted++ > 0 && c.action != 3)
                return;
            TestLegacyEmitter* e = static_cast<TestLegacyEmitter*>(Object::IDToPointerNoLoad(emitterID));
            if (e == nullptr)
                return;
            switch (c.action)
            {
            case 0:
                e->ClearParticles();
                break;
            case 1:
                DestroyObjectHighLevel(Object::IDToPointerNoLoad(holderID), true);
                break;
            case 2:
                DestroyObjectHighLevel(e, true);
                break;
            case 3:
                // Past the capacity: the storage moves; the new ones rise and never hit.
                if (e->GetParticles().size() < 4000)
                {
                    const size_t from = e->GetParticles().size();
                    e->GetParticles().resize_uninitialized(4000);
                    for (size_t i = from; i < 4000; ++i)
                        e->GetParticles()[i] = Falling(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 0.4f);
                }
                break;
            }
        };
        MessageLog log;
        AddReceiver(holder, log, c.onFloor ? nullptr : act);
        TestScriptLike& floorReceiver = AddReceiver(*floor, log, c.onFloor ? act : nullptr);
        own.UpdateEmitter(0.1f);
        EXPECT_EQ(c.messages, log.lines.size());
        TestLegacyEmitter* left = static_cast<TestLegacyEmitter*>(Object::IDToPointerNoLoad(emitterID));
        if (c.action == 1 || c.action == 2)
        {
            EXPECT_EQ(nullptr, left);
        }
        else
        {
            ASSERT_NE(nullptr, left);
            EXPECT_EQ(c.particlesAfter, left->GetParticles().size());
        }
        EXPECT_EQ(c.action == 1, Object::IDToPointerNoLoad(holderID) == nullptr);
        DestroyObjectHighLevel(&floorReceiver, true);
    }
}
